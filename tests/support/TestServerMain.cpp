// talvera-test-server: the test server as a program, so that a person can try the client on one
// machine. Users come from the command line ("--user name:password:id") or from a file with one
// "name password id [contacts]" per line; a user's contacts from "--contacts name:contacts" or
// that fourth column ("sam,kim,Work/lee": users, in the group "Contacts" unless one is named).
#include "support/TestServer.h"
#include "support/TestServerContacts.h"
#include "support/TestServerPush.h"
#include "support/TestServerOffline.h"
#include "support/TestServerState.h"
#include "support/StunResponder.h"

#include <arpa/inet.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

// Written by the signal handler and polled by main's waiting loop, so the handler does one atomic
// store and all stopping work stays on the main thread.
std::atomic<bool> g_Quit{false};

void OnSignal(int)
{
    g_Quit = true;
}

void PrintUsage()
{
    std::cout << "Usage: talvera-test-server [--port N] [--address A] [--user name:password:id]... [--users FILE]\n"
                 "                           [--contacts name:contact,Group/contact,...]... [--greeting XY]\n"
                 "                           [--key FILE] [--state FILE] [--seconds N] [--stun PORT]\n"
                 "Listens on 127.0.0.1 port 4038 unless told otherwise; runs until interrupted or for N seconds.\n"
                 "A users FILE has lines \"name password id [contacts]\", contacts as with --contacts.\n"
                 "--key keeps the server's login key in FILE, so the client's configuration stays valid.\n"
                 "--state keeps the users' contact lists and waiting offline messages in FILE from run to run;\n"
                 "a list kept there replaces the one --contacts gives.\n"
                 "--stun also answers STUN Binding Requests on that UDP port of the same address, so that the\n"
                 "clients' \"STUNServer\" can name it (address:PORT).\n";
}

// Splits at the first two colons and takes everything after the second as the id: "sam:pw:7" has
// them at 3 and 6, so the password is the 6 - 3 - 1 = 2 characters between. A password therefore
// cannot hold a colon: in "sam:a:b:7" the id text is "b:7", which is refused. On false, user may
// already be partly filled.
bool ParseUser(const std::string& text, TestSupport::TestUser& user)
{
    const size_t first = text.find(':');
    const size_t second = first == std::string::npos ? std::string::npos : text.find(':', first + 1);
    if (second == std::string::npos)
        return false;
    user.Name = text.substr(0, first);
    user.Password = text.substr(first + 1, second - first - 1);
    char* end = nullptr;
    user.UserId = static_cast<int32_t>(std::strtol(text.c_str() + second + 1, &end, 10));
    // The id text must be used up to its end, which refuses "7x". An empty id text also ends at
    // once but reads as 0, so the test for a positive id is what refuses "sam:pw:". An empty
    // password is accepted.
    return !user.Name.empty() && end && *end == '\0' && user.UserId > 0;
}

} // namespace

int main(int argc, char** argv)
{
    uint16_t port = 4038;
    std::string address = "127.0.0.1";
    std::string greeting = "+L";
    long seconds = 0;
    std::string statePath;
    // Stays -1 unless --stun is given; the option accepts only 1 to 65535, so a positive value
    // later means that STUN was asked for.
    long stunPort = -1;
    TestSupport::CTestServer server;
    int users = 0;
    // (user, contacts), given once every user is known.
    std::vector<std::pair<std::string, std::string>> contactLists;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        // An option that needs a value but stands last on the command line matches none of the
        // branches below and ends in the usage text with exit code 2.
        const bool hasValue = i + 1 < argc;
        if (argument == "--port" && hasValue) {
            port = static_cast<uint16_t>(std::strtoul(argv[++i], nullptr, 10));
        } else if (argument == "--address" && hasValue) {
            address = argv[++i];
        } else if (argument == "--greeting" && hasValue) {
            greeting = argv[++i];
        } else if (argument == "--key" && hasValue) {
            // The increment moves i on to the value, so argv[i] in the error message names the
            // file and the loop then goes on behind it. The other options with a value work the
            // same way.
            if (!server.UseKeyFile(argv[++i])) {
                std::cerr << "Cannot use the key file " << argv[i] << "\n";
                return 2;
            }
        } else if (argument == "--state" && hasValue) {
            statePath = argv[++i];
        } else if (argument == "--stun" && hasValue) {
            char* end = nullptr;
            stunPort = std::strtol(argv[++i], &end, 10);
            // The end pointer refuses trailing characters such as "3478x"; an empty value reads as
            // 0 and fails the lower bound.
            if (!end || *end != '\0' || stunPort < 1 || stunPort > 65535) {
                std::cerr << "Bad STUN port \"" << argv[i] << "\"\n";
                return 2;
            }
        } else if (argument == "--seconds" && hasValue) {
            seconds = std::strtol(argv[++i], nullptr, 10);
        } else if (argument == "--user" && hasValue) {
            TestSupport::TestUser user;
            if (!ParseUser(argv[++i], user)) {
                std::cerr << "Bad user \"" << argv[i] << "\": expected name:password:id\n";
                return 2;
            }
            server.AddUser(user);
            ++users;
        } else if (argument == "--contacts" && hasValue) {
            const std::string value = argv[++i];
            const size_t colon = value.find(':');
            // Only a missing colon or an empty name is refused here. "sam:kim,Work/lee" is split
            // into "sam" and "kim,Work/lee"; the list itself is examined later by GiveContacts.
            if (colon == std::string::npos || colon == 0) {
                std::cerr << "Bad contacts \"" << value << "\": expected name:contact,contact,...\n";
                return 2;
            }
            contactLists.emplace_back(value.substr(0, colon), value.substr(colon + 1));
        } else if (argument == "--users" && hasValue) {
            std::ifstream file(argv[++i]);
            if (!file) {
                std::cerr << "Cannot read " << argv[i] << "\n";
                return 2;
            }
            std::string line;
            while (std::getline(file, line)) {
                std::istringstream fields(line);
                TestSupport::TestUser user;
                // Empty lines, lines starting with '#' and lines without a name, a password and a
                // numeric id are passed over silently, while a malformed --user ends the program.
                if (line.empty() || line[0] == '#' || !(fields >> user.Name >> user.Password >> user.UserId))
                    continue;
                server.AddUser(user);
                ++users;
                std::string contacts;
                // The fourth column is read as one word, so a contact list in the file ends at the
                // first space. A line without it still adds its user.
                if (fields >> contacts)
                    contactLists.emplace_back(user.Name, contacts);
            }
        } else {
            // An unknown argument prints the same text as --help but exits with 2, the code used
            // here for bad arguments; 1 stands for a service or state that could not be brought
            // up.
            PrintUsage();
            return argument == "--help" || argument == "-h" ? 0 : 2;
        }
    }
    if (greeting.size() != 2) {
        std::cerr << "The greeting is two characters\n";
        return 2;
    }
    server.SetGreeting(greeting);
    // Contact lists, presence and directory entries live as long as the server runs.
    TestSupport::CTestContactService contacts(server);
    for (const auto& entry : contactLists) {
        const std::string& name = entry.first;
        const std::string& list = entry.second;
        // A copy of the users, which must outlive the iterator found in it. Names are compared
        // exactly, case included, and the first match gets the list.
        const std::vector<TestSupport::TestUser> known = server.GetUsers();
        const auto user = std::find_if(known.begin(), known.end(), [&name](const TestSupport::TestUser& candidate) {
            return candidate.Name == name;
        });
        // An empty optional means success. Testing for the end first keeps the iterator from being
        // dereferenced when the name is unknown.
        const std::optional<std::string> error =
            user == known.end() ? std::optional<std::string>("there is no such user")
                                : contacts.GiveContacts(user->UserId, list, known);
        if (error) {
            std::cerr << "Bad contacts of \"" << name << "\": " << *error << "\n";
            return 2;
        }
    }
    // The push service on a port of its own, which the login reply names; every user's session
    // (the login reply's session value) may register.
    TestSupport::CTestPushServer push;
    // Started before the login reply is filled in, because GetPort has to supply the port that the
    // reply names.
    if (!push.Start(0, address.c_str())) {
        std::cerr << "Cannot start the push service\n";
        return 1;
    }
    // Presence changes reach the users whose lists hold the user.
    contacts.SetPushService(&push);
    TestSupport::LoginReplyFields reply;
    reply.PushPort = push.GetPort();
    reply.PushAddress = ntohl(::inet_addr(address.c_str()));
    server.SetLoginReply(reply);
    for (const TestSupport::TestUser& user : server.GetUsers())
        push.AllowSession(user.UserId, reply.SessionValue);
    // Messages relayed for users who are not logged in wait for their next login.
    TestSupport::CTestOfflineStore offline(server);
    // Lists and waiting messages of earlier runs, kept after every change from here on.
    std::unique_ptr<TestSupport::CTestServerState> state;
    if (!statePath.empty()) {
        state = std::make_unique<TestSupport::CTestServerState>(statePath, contacts, offline);
        std::string message;
        using ELoad = TestSupport::CTestServerState::ELoad;
        // Loading follows the --contacts lists, so that a kept list can replace the given one, and
        // precedes SaveOnChanges, so that saving on change begins only with the restored data in
        // place.
        const ELoad loaded = state->Load(message);
        // Both outcomes are reported on the error stream, but only Failed ends the program; after
        // MovedAside it runs on and saves to the given path.
        const bool trouble = loaded == ELoad::MovedAside || loaded == ELoad::Failed;
        (trouble ? std::cerr : std::cout) << message << "\n";
        if (loaded == ELoad::Failed)
            return 1;
        state->SaveOnChanges();
    }
    // Comes after the contacts, push service, login reply, offline store and state are set up, so
    // the first client to connect already finds them all.
    if (!server.Start(port, address)) {
        std::cerr << "Cannot listen on " << address << " port " << port << "\n";
        return 1;
    }
    TestSupport::CStunResponder stun;
    if (stunPort > 0) {
        if (!stun.Start(address, static_cast<uint16_t>(stunPort))) {
            std::cerr << "Cannot answer STUN on " << address << " UDP port " << stunPort << "\n";
            return 1;
        }
        std::cout << "STUN server on " << stun.GetServerText() << "\n";
    }
    // Installed once everything is running. Until then an interrupt has its default effect and
    // ends the process at once, without the orderly stop below.
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    // Flushed explicitly because the program now sits in the waiting loop; with output going to a
    // pipe or file, these lines could otherwise stay in the buffer until the end.
    std::cout << "Talvera test server on " << address << " port " << server.GetPort() << " with " << users
              << " user(s).\n"
                 "Put these lines in TalveraConfig.ini beside the client:\n"
                 "  TalveraServer="
              << address << "\n  ServerPublicKey=" << server.GetPublicKeyHex() << "\n"
              << std::flush;
    // The steady clock keeps the run length right when the system time is changed meanwhile.
    const auto start = std::chrono::steady_clock::now();
    while (!g_Quit) {
        // Zero, the default, or a negative value sets no limit. With 3 seconds the loop ends on
        // the first pass at or after that time, so up to about 100 ms late.
        if (seconds > 0 && std::chrono::steady_clock::now() - start >= std::chrono::seconds(seconds))
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    stun.Stop();
    // The server stops before the last save, so that changes made by its exchanges are included in
    // what is written.
    server.Stop();
    if (state && !state->Save())
        std::cerr << "The last changes could not be written to " << statePath << "\n";
    // push is declared after contacts and so destroyed first; clearing the pointer keeps contacts
    // from holding on to a push service that is stopped and then gone.
    contacts.SetPushService(nullptr);
    push.Stop();
    std::cout << "Stopped after " << server.GetHeaders().size() << " request(s).\n";
    return 0;
}
