// A call as a user starts it: two copies of the program, bob's and alice's, logged in to the
// test server with each other on their lists; alice chooses "Voice Chat..." on bob in her contact
// menu, or in her conversation with him. Her program asks his for the call over their direct
// connection, and his program shows the invitation. Both event logs (written to disk) say so.
// Two copies on one machine need the peer port: when another program holds it, those tests are
// skipped, unless the copies run in network namespaces of their own (PrivateNetworks.h), where
// each has port 4137 for TCP and UDP, as the whole call with its sound needs.
#include "app/PrivateNetworks.h"
#include "app/ProgramTest.h"
#include "support/StunResponder.h"
#include "support/TestServer.h"
#include "support/TestServerContacts.h"
#include "support/TestServerPush.h"
#include "voice/AudioStreams.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <cmath>

namespace {

using namespace AppTest;
using namespace std::chrono_literals;

constexpr std::int32_t kAliceId = 1301;
constexpr std::int32_t kBobId = 1302;

class VoiceCallProgramTest : public ProgramTest
{
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        m_InOwnNetworks = m_Networks.Make();
        if (m_InOwnNetworks)
            m_ServerAddress = CPrivateNetworks::Address(0);
        else if (m_NeedsOwnNetworks)
            GTEST_SKIP() << "no network namespaces can be made here (they need root)";
        else if (!IsPeerPortFree())
            GTEST_SKIP() << "another program holds port 4137, which the copies of this test need";
        m_Server.AddUser({"alice", "amber-river", kAliceId, {}});
        m_Server.AddUser({"bob", "quiet-harbour", kBobId, {}});
        m_Contacts.SetGroups(kAliceId, {"Friends"});
        m_Contacts.SetContacts(kAliceId, {{kBobId, "bob", "Bob", 'D', 0, 0}});
        m_Contacts.SetGroups(kBobId, {"Friends"});
        m_Contacts.SetContacts(kBobId, {{kAliceId, "alice", "Alice", 'D', 0, 0}});
        bool started = false;
        const auto startServers = [this, &started] {
            const char* address = m_InOwnNetworks ? m_ServerAddress.c_str() : "127.0.0.1";
            started = m_Push.Start(0, address) && m_Server.Start(4038, m_ServerAddress) &&
                      (!m_InOwnNetworks || m_Stun.Start(m_ServerAddress, 3478));
        };
        if (m_InOwnNetworks)
            ASSERT_TRUE(m_Networks.RunInside(0, startServers));
        else
            startServers();
        ASSERT_TRUE(started) << "the servers cannot listen on " << m_ServerAddress;
        m_Contacts.SetPushService(&m_Push);
        TestSupport::LoginReplyFields reply;
        reply.PushPort = m_Push.GetPort();
        if (m_InOwnNetworks)
            reply.PushAddress = ntohl(::inet_addr(m_ServerAddress.c_str()));
        m_Server.SetLoginReply(reply);
        for (const std::int32_t id : {kAliceId, kBobId})
            m_Push.AllowSession(id, reply.SessionValue);
        ASSERT_TRUE(WriteFile(ProgramFile("TalveraConfig.ini"),
                              "TalveraServer=" + m_ServerAddress + "\nServerPublicKey=" + m_Server.GetPublicKeyHex() + "\n"));
    }

    void TearDown() override
    {
        ProgramTest::TearDown();
        m_Contacts.SetPushService(nullptr);
        m_Push.Stop();
        m_Server.Stop();
        m_Stun.Stop();
    }

    // A copy of the program in a world of its own (home, settings, runtime folder), logging its
    // events to disk, with `settings` added to its user settings. Bob's copy uses the test's own
    // folders. In the test's own networks alice's copy runs in the first, bob's in the second.
    pid_t StartCopy(const std::string& user, const std::string& settings = {},
                    const std::vector<std::string>& environment = {})
    {
        const std::string prefix = user == "bob" ? "" : user + "-";
        const std::string home = m_Folder / (prefix + "home");
        const std::string config = m_Folder / (prefix + "config");
        const std::string run = m_Folder / (prefix + "run");
        const std::string logs = m_Folder / (user + "-logs");
        for (const std::string& folder : {home, config, run, config + "/talvera", logs})
            ::mkdir(folder.c_str(), 0700);
        // Not asked for the interface style at the first login.
        EXPECT_TRUE(WriteFile(config + "/talvera/talvera.conf",
                              "[" + user + "]\nUIPrompt=0\n[" + user + "/Preferences/Logging Preferences]\nChatLocation=" +
                                  logs + "\nLogEventsToDisk=1\n" + settings));
        m_EventFiles[user] = logs + "/" + user + "Events.txt";
        const std::string output = m_Folder / ("output-" + user);
        std::vector<std::string> command{"/usr/bin/env", "HOME=" + home, "XDG_CONFIG_HOME=" + config,
                                         "XDG_RUNTIME_DIR=" + run};
        command.insert(command.end(), environment.begin(), environment.end());
        command.insert(command.end(), {m_Program, "-d", "-s"});
        if (m_InOwnNetworks)
            command = m_Networks.Inside(user == "alice" ? 0 : 1, command);
        const pid_t pid = Spawn(command, output);
        m_Outputs[pid] = output;
        return pid;
    }

    AssertionResult WaitForEvent(const std::string& user, const std::string& text, pid_t writer,
                                 std::chrono::milliseconds timeout = kWindowTimeout)
    {
        return WaitForText(m_EventFiles[user], text, timeout, writer);
    }

    void ExpectCleanEnd(pid_t pid)
    {
        ::kill(pid, SIGTERM);
        EXPECT_EQ(WaitForExit(pid), std::optional<int>(0)) << Output(pid);
        for (const char* report : {"AddressSanitizer", "runtime error", "LeakSanitizer", "ThreadSanitizer"})
            EXPECT_EQ(Output(pid).find(report), std::string::npos) << Output(pid);
    }

    // Bob's copy first: it takes the peer port, and alice's reaches him there. Both logged in
    // with their lists up: their main windows take keys.
    void StartBoth(const std::map<std::string, std::string>& settings = {},
                   const std::map<std::string, std::vector<std::string>>& environment = {})
    {
        const auto of = [](const auto& map, const std::string& user) {
            const auto found = map.find(user);
            return found == map.end() ? typename std::decay_t<decltype(map)>::mapped_type() : found->second;
        };
        m_Bob = StartCopy("bob", of(settings, "bob"), of(environment, "bob"));
        ASSERT_TRUE(WaitForWindow(kLoginTitle, kStartTimeout, m_Bob));
        ASSERT_NO_FATAL_FAILURE(LogInToMainWindow("bob", "quiet-harbour", m_Bob));
        m_Alice = StartCopy("alice", of(settings, "alice"), of(environment, "alice"));
        ASSERT_TRUE(WaitForWindow(kLoginTitle, kStartTimeout, m_Alice));
        ASSERT_NO_FATAL_FAILURE(LogInToMainWindow("alice", "amber-river", m_Alice));
    }

    // Alice's program asks bob's for a call, from Bob's menu in her contact list (where "V" is
    // "&Voice Chat...") or with "&Voice Chat...\tCtrl-J" of her conversation with him.
    enum class ECallFrom
    {
        ContactMenu,
        Conversation
    };

    // The call from alice to bob is asked for: her program asks his, and his takes the request
    // down its invitation path; neither has a call window yet to show, so both event logs tell.
    void ExpectCallRequested(ECallFrom from)
    {
        ASSERT_NO_FATAL_FAILURE(RequestCall(from));
        EXPECT_TRUE(WaitForEvent("bob", "Voice chat requested", m_Bob)) << ReadFile(m_EventFiles["bob"]).value_or("");
        // Ending either program ends its side of the call with it.
        ExpectCleanEnd(m_Alice);
        ExpectCleanEnd(m_Bob);
    }

    void RequestCall(ECallFrom from)
    {
        if (from == ECallFrom::ContactMenu) {
            // Bob is the only contact, the last row below his group.
            ASSERT_TRUE(SelectLastContact("alice"));
            ASSERT_TRUE(OpenMenu("Menu"));
            ASSERT_TRUE(Key("v"));
        } else {
            ASSERT_TRUE(OpenConversationWithLastContact("alice", "Bob (alice)", m_Alice));
            ASSERT_TRUE(FocusWindow("Bob (alice)"));
            ASSERT_TRUE(Key("ctrl+j"));
        }
        ASSERT_TRUE(WaitForEvent("alice", "Request voice chat", m_Alice))
            << ReadFile(m_EventFiles["alice"]).value_or("");
    }

    // The copies run in networks of their own where they can be made; a fixture that needs them
    // (both copies' UDP port) sets this before SetUp, else the copies share the loopback network.
    bool m_NeedsOwnNetworks = false;
    bool m_InOwnNetworks = false;
    CPrivateNetworks m_Networks;
    std::string m_ServerAddress = OwnLoopbackAddress(36);
    TestSupport::CTestServer m_Server;
    TestSupport::CTestContactService m_Contacts{m_Server};
    TestSupport::CTestPushServer m_Push;
    TestSupport::CStunResponder m_Stun;
    std::map<std::string, std::string> m_EventFiles;
    pid_t m_Alice = -1;
    pid_t m_Bob = -1;
};

TEST_F(VoiceCallProgramTest, VoiceChatFromTheContactMenuCallsTheOtherCopy)
{
    StartBoth();
    ExpectCallRequested(ECallFrom::ContactMenu);
}

TEST_F(VoiceCallProgramTest, VoiceChatOfAConversationCallsTheOtherCopy)
{
    StartBoth();
    ExpectCallRequested(ECallFrom::Conversation);
}

class VoiceCallBetweenCopiesTest : public VoiceCallProgramTest
{
protected:
    VoiceCallBetweenCopiesTest() { m_NeedsOwnNetworks = true; }

    static std::string VoiceSettings(const std::string& user, const std::string& stunServer)
    {
        return "[" + user + "/Preferences/Voice Preferences]\nSTUNServer=" + stunServer + "\n";
    }
    // The sizes of a WAV file written by a call are set when the call lets it go.
    bool WaitUntilFileReads(const std::string& path, std::vector<std::int16_t>& samples, int& rate)
    {
        return WaitFor([&] { return ReadWaveSamples(path, samples, rate); });
    }
    static std::size_t FileSize(const std::string& path)
    {
        struct stat info {};
        return ::stat(path.c_str(), &info) == 0 ? static_cast<std::size_t>(info.st_size) : 0;
    }
};

// Alice's copy sends a tone from a WAV file in place of a microphone; bob's copy writes what it
// plays to a WAV file in place of speakers (TALVERA_VOICE_INPUT, TALVERA_VOICE_OUTPUT).
TEST_F(VoiceCallBetweenCopiesTest, ACallIsHeardOnTheOtherSideUntilItIsHungUp)
{
    const std::string tone = m_Folder / "tone.wav";
    std::vector<std::int16_t> samples(16000 * 3);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<std::int16_t>(8000 * std::sin(2 * 3.14159265 * 440 * static_cast<double>(i) / 16000));
    ASSERT_TRUE(WriteWaveSamples(tone, samples, 16000));
    const std::string heard = m_Folder / "bob-heard.wav";
    const std::string stun = m_ServerAddress + ":3478";
    StartBoth({{"alice", VoiceSettings("alice", stun)},
               {"bob", VoiceSettings("bob", stun) + "[bob/Preferences/Chat Preferences]\nStealFocus=1\n"}},
              {{"alice", {"TALVERA_VOICE_INPUT=" + tone, "TALVERA_VOICE_OUTPUT=null"}},
               {"bob", {"TALVERA_VOICE_INPUT=null", "TALVERA_VOICE_OUTPUT=" + heard}}});

    // Alice calls bob from her contact menu; her call window opens.
    ASSERT_NO_FATAL_FAILURE(RequestCall(ECallFrom::ContactMenu));
    ASSERT_TRUE(WaitForWindow("Voice Chat with Bob (alice)", kWindowTimeout, m_Alice));
    // Bob's copy shows the invitation; he accepts.
    ASSERT_TRUE(WaitForWindow("Voice Invitation (bob)", kWindowTimeout, m_Bob));
    ASSERT_TRUE(FocusWindow("Voice Invitation (bob)"));
    ASSERT_TRUE(Key("Return"));
    for (const auto& [user, pid] : {std::pair{"alice", m_Alice}, std::pair{"bob", m_Bob}})
        ASSERT_TRUE(WaitForEvent(user, "Voice chat begun", pid, 30s)) << ReadFile(m_EventFiles[user]).value_or("");

    // A second of alice's tone reaches bob's speakers.
    ASSERT_TRUE(WaitFor([&] { return FileSize(heard) >= 44u + 2 * 16000; }))
        << "waited in vain for a second of sound in " << heard << " (" << FileSize(heard) << " bytes)"
        << ProgramOutputs();

    // She closes her call window, which only hides it during the call, and brings it back with
    // "Voice Info / Settings..." of her main window.
    const std::string window = "Voice Chat with Bob (alice)";
    ASSERT_TRUE(FocusWindow("Voice Chat with Bob (alice)"));
    ASSERT_TRUE(Key("Escape"));
    ASSERT_TRUE(WaitForWindowToGo(window));
    ASSERT_TRUE(FocusWindow("alice"));
    ASSERT_TRUE(Key("ctrl+k"));
    ASSERT_TRUE(WaitForWindow(window, kWindowTimeout, m_Alice));

    // Alice hangs up in her call window: both calls end.
    ASSERT_TRUE(FocusWindow("Voice Chat with Bob (alice)"));
    ASSERT_TRUE(Key("alt+u"));
    for (const auto& [user, pid] : {std::pair{"alice", m_Alice}, std::pair{"bob", m_Bob}})
        ASSERT_TRUE(WaitForEvent(user, "Voice chat ended", pid, 30s)) << ReadFile(m_EventFiles[user]).value_or("");
    std::vector<std::int16_t> played;
    int rate = 0;
    ASSERT_TRUE(WaitUntilFileReads(heard, played, rate)) << "waited in vain for " << heard << " to read whole";
    EXPECT_EQ(rate, 16000);
    double sum = 0;
    for (std::size_t i = 1600; i < played.size(); ++i)
        sum += static_cast<double>(played[i]) * played[i];
    const double rms = played.size() > 1600 ? std::sqrt(sum / static_cast<double>(played.size() - 1600)) : 0;
    EXPECT_GT(rms, 1000.0) << played.size() << " samples";
    ExpectCleanEnd(m_Alice);
    ExpectCleanEnd(m_Bob);
}

} // namespace
