/*
 * Checks the client core through its public calls, with an in-memory configuration and a local
 * resolver in place of a settings file and DNS. The fixture fills one environment object, and each
 * test changes that object before it makes a core, because construction already resolves the
 * server and loads the user's settings. From there the tests follow the core's state into its
 * results: feature bits, request headers, scope marks, key sizes and saved keys. The configuration
 * is shared by the cores of a test and has a current path, so many checks depend on it being back
 * at the root. The last groups cover functions that need no core, such as status texts and system
 * letters.
 */
#include "session/ClientCore.h"
#include "session/RequestCodes.h"
#include "session/ServerNotice.h"
#include "session/ServerRequest.h"

#include <gtest/gtest.h>
#include <wx/log.h>
#include <wx/memconf.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// GoogleTest builds a new fixture for each test, so the configuration and the list of resolved
// hosts start empty every time.
class ClientCoreTest : public ::testing::Test
{
protected:
    // Runs before each test body, so a test can still change m_Environment as long as it does so
    // before calling Make.
    ClientCoreTest()
    {
        m_Environment.m_Config = &m_Config;
        m_Environment.m_Resolve = [this](const std::string& host, wxIPV4address& address) {
            // The host is recorded before the verdict, so failed lookups appear in m_Resolved too
            // and tests can check which names were tried and in what order.
            m_Resolved.push_back(host);
            // Only "unknown.invalid" fails. Any other name becomes the loopback address, so no
            // test depends on a name server.
            return host != "unknown.invalid" && address.Hostname("127.0.0.1");
        };
    }

    // The defaults describe an attached account "alice" on network 0 with a server that resolves.
    // The caller owns the core, and its destruction matters where a test checks what was saved.
    std::unique_ptr<CClientCore> Make(bool detached = false, std::int32_t network = 0,
                                      const std::string& username = "alice", const std::string& host = "login.test")
    {
        return std::make_unique<CClientCore>(username, "secret", detached, false, host, network, true, 10, 120,
                                             m_Environment);
    }

    // Expects an absolute path and leaves the configuration at the root, whatever its path was
    // before. A check of the current path must therefore come before this call.
    bool HasKey(const wxString& path, const wxString& key)
    {
        // wxFileConfig, the base of wxMemoryConfig, creates a path that does not exist, so asking
        // about a missing key can leave an empty group behind.
        m_Config.SetPath(path);
        const bool has = m_Config.HasEntry(key);
        m_Config.SetPath("/");
        return has;
    }

    // The root's path reads as empty text.
    bool AtRoot() const { return m_Config.GetPath().empty() || m_Config.GetPath() == "/"; }

    // The environment holds a plain pointer to this object, so it has to outlive every core a test
    // makes.
    wxMemoryConfig m_Config;
    CClientCoreEnvironment m_Environment;
    std::vector<std::string> m_Resolved;
};

// Gives 16 zero bytes with one of them set. The byte index must be below 16, since the array
// access is unchecked.
std::array<std::uint8_t, 16> MaskWith(std::size_t byte, std::uint8_t bits)
{
    std::array<std::uint8_t, 16> mask{};
    mask[byte] = bits;
    return mask;
}

} // namespace

// Bit n is bit n % 8 of byte n / 8, counted from the lowest. Bit 36 is thus byte 4, bit 4, which
// is the value 0x10. Bit 0 is special: when it is set, the other features count as enabled as
// well.
TEST_F(ClientCoreTest, FeatureBitsByMask)
{
    struct Case
    {
        const char* m_Name;
        std::array<std::uint8_t, 16> m_Mask;
        int m_Bit;
        bool m_Expected;
    };
    // The last two rows step just outside the 128 bits of the mask, at 128 and -1. They fill byte
    // 15 and leave bit 0 clear, so neither a neighbouring bit nor the enable-all bit can explain
    // the answer.
    const Case kCases[] = {
        {"empty mask, bit 0", {}, 0, false},
        {"empty mask, bit 3", {}, 3, false},
        {"empty mask, bit 36", {}, 36, false},
        {"bit 3 alone", MaskWith(0, 0x08), 3, true},
        {"bit 3 does not enable everything", MaskWith(0, 0x08), 36, false},
        {"bit 36 is byte 4, bit 4", MaskWith(4, 0x10), 36, true},
        {"byte 4 bit 4 is not bit 35", MaskWith(4, 0x10), 35, false},
        {"byte 4 bit 4 is not bit 37", MaskWith(4, 0x10), 37, false},
        {"bit 0 enables bit 36", MaskWith(0, 0x01), 36, true},
        {"bit 0 enables bit 3", MaskWith(0, 0x01), 3, true},
        {"bit outside the mask", MaskWith(15, 0xFF), 128, false},
        {"negative bit", MaskWith(15, 0xFF), -1, false},
    };
    const auto core = Make();
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.m_Name);
        core->SetFeatureMask(c.m_Mask);
        EXPECT_EQ(core->IsFeatureEnabled(c.m_Bit), c.m_Expected);
    }
}

// A detached core reports features as enabled without having received a mask, yet it refuses every
// request tried here except the login.
TEST_F(ClientCoreTest, DetachedAccountEnablesEverythingAndSendsOnlyTheLogin)
{
    const auto core = Make(true);
    EXPECT_TRUE(core->IsFeatureEnabled(3));
    EXPECT_TRUE(core->IsFeatureEnabled(36));
    EXPECT_TRUE(core->CanSendRequest(REQ_LOGIN));
    // SendRequest needs a handler for the reply. A null result means that no request was started.
    wxEvtHandler sink;
    for (const std::int32_t code : {REQ_HEARTBEAT, REQ_CONTACT_LIST_GET, REQ_SET_AWAY, REQ_LOG_OFF}) {
        SCOPED_TRACE(code);
        EXPECT_FALSE(core->CanSendRequest(code));
        EXPECT_EQ(core->CreateRequest(code), nullptr);
        EXPECT_EQ(core->SendRequest(&sink, code), nullptr);
    }
    const std::unique_ptr<CServerRequest> login = core->CreateRequest(REQ_LOGIN, 0, 0);
    ASSERT_NE(login, nullptr);
    EXPECT_EQ(login->GetHeader().m_Code, REQ_LOGIN);

    const auto attached = Make(false, 7);
    attached->SetUserId(4321);
    // No mask was set on this core, so the feature is off, unlike on the detached core above.
    EXPECT_FALSE(attached->IsFeatureEnabled(36));
    EXPECT_TRUE(attached->CanSendRequest(REQ_HEARTBEAT));
    // The header combines two sources: user id 4321 and network 7 come from the core, while
    // argument 99 and flag 3 come from this call.
    const std::unique_ptr<CServerRequest> request = attached->CreateRequest(REQ_SET_AWAY, 99, 3);
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(request->GetHeader().m_UserId, 4321);
    EXPECT_EQ(request->GetHeader().m_Argument, 99);
    EXPECT_EQ(request->GetHeader().m_Network, 7);
    EXPECT_EQ(request->GetHeader().m_Flag, 3);
}

// Without a server address even the login is refused, which a detached account would still be
// allowed to send.
TEST_F(ClientCoreTest, UnresolvedServerSendsNothing)
{
    const auto core = Make(false, 0, "alice", "unknown.invalid");
    EXPECT_FALSE(core->IsServerResolved());
    EXPECT_FALSE(core->CanSendRequest(REQ_LOGIN));
    wxEvtHandler sink;
    EXPECT_EQ(core->SendRequest(&sink, REQ_LOGIN), nullptr);
    EXPECT_EQ(core->SendRequest(&sink, REQ_HEARTBEAT), nullptr);
    EXPECT_FALSE(core->IsUsingBackupServer());
    EXPECT_EQ(m_Resolved, std::vector<std::string>{"unknown.invalid"}); // no host the user did not name
}

// The backup host is tried only after the named one failed, and the core then reports that it is
// using it.
TEST_F(ClientCoreTest, BackupServerOnlyWhenConfiguredAndSaidSo)
{
    // Has to be set before Make, because the core resolves its server while it is constructed.
    m_Environment.m_BackupServerHost = "backup.test";
    {
        const auto core = Make(false, 0, "alice", "login.test");
        EXPECT_TRUE(core->IsServerResolved());
        EXPECT_FALSE(core->IsUsingBackupServer());
    }
    // Drops the lookup of "login.test" made by the first core, as the comparison below expects the
    // exact list.
    m_Resolved.clear();
    // Silences wxWidgets logging until the end of the test, including anything logged about the
    // failed lookup.
    wxLogNull quiet;
    const auto core = Make(false, 0, "alice", "unknown.invalid");
    EXPECT_TRUE(core->IsServerResolved());
    EXPECT_TRUE(core->IsUsingBackupServer());
    EXPECT_EQ(m_Resolved, (std::vector<std::string>{"unknown.invalid", "backup.test"}));
    // The fixture's resolver sets only the host, so the port has to come from the core, for the
    // backup server too.
    EXPECT_EQ(core->GetServerAddress().Service(), 4038);
}

// The mark says how many leading parts of the two addresses must agree: one for 'A', two for 'B',
// three for 'C'. '*' passes without comparing, and the other letters tried pass nothing, even for
// equal addresses.
TEST_F(ClientCoreTest, ScopeMarksOnAddressTexts)
{
    struct Case
    {
        const char* m_Own;
        const char* m_Peer;
        char m_Mark;
        bool m_Expected;
    };
    const Case kCases[] = {
        {"10.1.2.3", "10.9.9.9", 'A', true},
        {"10.1.2.3", "10.9.9.9", 'B', false},
        {"10.1.2.3", "10.1.9.9", 'B', true},
        {"10.1.2.3", "10.1.2.99", 'C', true},
        {"10.1.2.3", "10.1.3.3", 'C', false},
        {"10.1.2.3", "11.1.2.3", 'A', false},
        {"10.1.2.3", "10.1.2.3", 'Z', false},
        {"10.1.2.3", "10.1.2", '*', true},
        {"10.1.2.3", "10.1.2", 'A', false},
        {"10.1.2.3", "10.1.2", 'C', false},
        {"10.1.2", "10.1.2.3", 'A', false},
        {"10.1.2.3", "10.1.2.3.4", 'A', false},
        {"10.1.2.3", "10.1.2.3", 'X', false},
        {"", "", '*', true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.m_Own) + " / " + c.m_Peer + " / " + c.m_Mark);
        EXPECT_EQ(CClientCore::PassesNetworkScope(c.m_Own, c.m_Peer, c.m_Mark), c.m_Expected);
    }
}

TEST_F(ClientCoreTest, ScopeTestsUseTheMarkOfTheirKind)
{
    const auto core = Make();
    // The lowest byte is the first part of the address: 0x0A is 10, then 1, 2 and 3.
    core->SetLanAddress(0x0302010A); // 10.1.2.3
    CContact near(5, "bob", "", 'D', 0x0909010A, false, 'D', 'D', -1, 0); // 10.1.9.9
    CContact unknown(6, "carol", "", 'D', 0, false, 'D', 'D', -1, 0);

    CLoginValues values = TakeLoginValues(CLoginReply(), core->GetLoginAccountBefore(), 0);
    values.m_Marks = {{'A', 'B', 'C', 'X'}};
    core->TakeLoginValues(values);
    EXPECT_TRUE(core->PassesPeerFileScope(near));
    EXPECT_TRUE(core->PassesPeerChatScope(near));
    EXPECT_FALSE(core->PassesOwnFileScope(near));
    EXPECT_FALSE(core->PassesOwnChatScope(near));
    // An address nobody knows agrees with no mark but '*'.
    EXPECT_FALSE(core->PassesPeerFileScope(unknown));
    // Replaces one mark only. '*' needs no address, so the contact with address 0 passes now.
    core->SetScopeMark(CClientCore::SCOPE_PEER_FILES, '*');
    EXPECT_TRUE(core->PassesPeerFileScope(unknown));
}

// Level 5 gives no more than level 4 on network 0. Network 7 gets half the size of network 0 at
// the same level: 512 against 1024 at level 1, and 2048 against 4096 at level 4.
TEST_F(ClientCoreTest, MaxKeyBitsByNetworkAndLevel)
{
    struct Case
    {
        std::int32_t m_Network;
        std::int32_t m_Level;
        std::int32_t m_Expected;
    };
    const Case kCases[] = {
        {0, 1, 1024}, {0, 4, 4096}, {0, 5, 4096}, {7, 1, 512}, {7, 4, 2048}, {-1, 2, 2048},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::to_string(c.m_Network) + "/" + std::to_string(c.m_Level));
        const auto core = Make(false, c.m_Network);
        core->SetRsaKeyLevel(c.m_Level);
        EXPECT_EQ(core->GetMaxKeyBits(), c.m_Expected);
    }
}

// Network 0 adds no level to the path, while network 7 puts its number above the user. Slashes and
// backslashes in a user name become underscores, and a bare ".." gets one in front, because the
// configuration would otherwise read them as path steps and leave the user's node.
TEST_F(ClientCoreTest, UserNodeLiesBelowTheNetwork)
{
    struct Case
    {
        std::int32_t m_Network;
        const char* m_Username;
        const char* m_Path;
    };
    const Case kCases[] = {
        {0, "alice", "/alice"},
        {7, "alice", "/7/alice"},
        {0, "../admin", "/.._admin"},
        {7, "a/b\\c", "/7/a_b_c"},
        {0, "..", "/_.."},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.m_Username);
        const auto core = Make(false, c.m_Network, c.m_Username);
        EXPECT_EQ(core->GetUserNodePath(), c.m_Path);
        wxConfigBase* config = core->GetUserConfig();
        // The result is the shared configuration itself, moved to the user's node, and not a copy.
        ASSERT_EQ(config, &m_Config);
        EXPECT_EQ(config->GetPath(), c.m_Path);
        // With expansion on, wxWidgets would replace text such as $HOME in a stored value when
        // reading it.
        EXPECT_FALSE(config->IsExpandingEnvVars());
        // The caller has to undo the path change; the next row uses the same configuration.
        config->SetPath("/");
    }
}

// The settings are written first because constructing the core reads them; no separate load call
// follows.
TEST_F(ClientCoreTest, LoadsTheUserSettings)
{
    m_Config.SetPath("/alice");
    m_Config.Write("UserID", 42L);
    m_Config.Write("ExternalIP", 0x0100007FL);
    m_Config.Write("AwayTitle", wxString::FromUTF8("Caf\xC3\xA9"));
    m_Config.Write("Chatty", true);
    m_Config.Write("UIPrompt", false);
    m_Config.SetPath("/");

    const auto attached = Make(false);
    EXPECT_EQ(attached->GetUserId(), 42);
    EXPECT_EQ(attached->GetExternalAddress(), 0); // read only while detached
    // The text goes in as a wxString and comes back as UTF-8 bytes.
    EXPECT_EQ(attached->GetAwayTitle(), "Caf\xC3\xA9");
    EXPECT_TRUE(attached->IsChatty());
    EXPECT_FALSE(attached->GetUIPrompt());
    // This key was not written above, so the value seen is the default.
    EXPECT_TRUE(attached->GetDisplayDetachedInfo());
    EXPECT_TRUE(AtRoot());

    EXPECT_EQ(Make(true)->GetExternalAddress(), 0x0100007F);
}

// A core saves only once its preferences have been loaded. Otherwise its defaults could overwrite
// stored settings it has never read.
TEST_F(ClientCoreTest, NothingIsSavedBeforeThePreferencesLoaded)
{
    {
        const auto core = Make();
        core->SetAwayTitle("Lunch");
        // Skipping the save still counts as success, so the result does not tell whether anything
        // was written.
        EXPECT_TRUE(core->SaveUserSettings());
    }
    // The core is already destroyed here, so this also covers what its destructor does.
    EXPECT_FALSE(HasKey("/alice", "Username"));
    EXPECT_FALSE(HasKey("/alice", "AwayTitle"));
    EXPECT_FALSE(m_Config.HasGroup("/alice/Preferences"));

    {
        const auto core = Make();
        EXPECT_TRUE(core->LoadPreferences());
        EXPECT_TRUE(AtRoot());
        // No save is called in this block. The values must have reached the configuration by the
        // time the core is gone.
        core->SetUserId(77);
        core->SetAwayTitle("Lunch");
    }
    // Must come before the HasKey calls, which set the path back to the root themselves and would
    // hide a path left elsewhere.
    EXPECT_TRUE(AtRoot());
    EXPECT_TRUE(HasKey("/alice", "Username"));
    EXPECT_FALSE(HasKey("/alice", "ExternalIP")); // 0 is not written
    m_Config.SetPath("/alice");
    EXPECT_EQ(m_Config.Read("AwayTitle", ""), "Lunch");
    EXPECT_EQ(m_Config.ReadLong("UserID", 0), 77);
    m_Config.SetPath("/");
    EXPECT_TRUE(m_Config.HasGroup("/alice/Preferences"));
}

// A line is posted only if status events are logged and no presence refresh is running. The
// contact's state changes in either case.
TEST_F(ClientCoreTest, PresenceLinesFollowTheLoggingChoice)
{
    const auto core = Make();
    std::vector<wxString> lines;
    core->SetEventLogPoster([&](CClientCore&, CContact* contact, const wxString& event, const wxString& detail) {
        EXPECT_NE(contact, nullptr);
        EXPECT_TRUE(detail.empty());
        lines.push_back(event);
    });
    CContactList& list = core->GetContactList();
    ASSERT_TRUE(list.AddContact("bob", 5, "Friends", "", false, 'D', 0, false, 'D', 'D', -1, 0));

    struct Case
    {
        bool m_LogStatusEvents;
        bool m_PresenceRefresh;
        bool m_Logged;
    };
    const Case kCases[] = {{true, false, true}, {false, false, false}, {true, true, false}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::to_string(c.m_LogStatusEvents) + std::to_string(c.m_PresenceRefresh));
        // Also removes a line that the log-off at the end of the previous row may have posted.
        lines.clear();
        core->GetPreferences().m_Logging.m_LogStatusEvents = c.m_LogStatusEvents;
        core->SetPresenceRefresh(c.m_PresenceRefresh);
        ServerNotice record;
        record.m_ContactId = 5;
        record.m_Kind = ServerNotice::PRESENCE_LOGGED_IN;
        EXPECT_TRUE(list.ApplyPresence(record));
        EXPECT_TRUE(list.FindContact(5)->IsOnline()); // applied either way
        EXPECT_EQ(lines.size(), c.m_Logged ? 1u : 0u);
        if (c.m_Logged) {
            EXPECT_EQ(lines.front(), "Logged In");
        }
        // Takes the contact offline again, so that the next row is a real login and not a repeated
        // online record, which would log nothing.
        record.m_Kind = ServerNotice::PRESENCE_LOGGED_OFF;
        list.ApplyPresence(record);
    }
}

// Server values replace the core's own, within limits: key level 9 is lowered to 4, session key
// level 0 becomes 2, and a mark of 0 becomes '*'. The server's spelling of the user name also wins
// over the typed one.
TEST_F(ClientCoreTest, TakesTheLoginValues)
{
    const auto core = Make(false, 0, "ALICE");
    core->SetInvisible(true);
    CLoginReply reply;
    reply.m_UserId = 1234;
    reply.m_SessionValue = 55;
    reply.m_Username = "Alice";
    reply.m_ListTimestamp = 1000;
    reply.m_GroupsTimestamp = 2000;
    reply.m_RsaKeyLevel = 9;
    reply.m_SessionKeyLevel = 0;
    reply.m_Marks = {{0, 'A', 0, 'X'}};
    reply.m_Whitelist = 1;
    // The free function turns the reply into checked values, using the account state from before
    // the login, and the method then stores them. The 5000 passed here returns as a time offset of
    // 4998.
    core->TakeLoginValues(TakeLoginValues(reply, core->GetLoginAccountBefore(), 5000));
    EXPECT_EQ(core->GetUserId(), 1234);
    EXPECT_EQ(core->GetSessionValue(), 55);
    EXPECT_EQ(core->GetUsername(), "Alice");
    EXPECT_EQ(core->GetContactList().GetServerTimestamp(), 1000);
    EXPECT_EQ(core->GetContactList().GetServerGroupsTimestamp(), 2000);
    EXPECT_EQ(core->GetRsaKeyLevel(), 4);
    EXPECT_EQ(core->GetSessionKeyLevel(), 2);
    EXPECT_EQ(core->GetScopeMark(CClientCore::SCOPE_PEER_FILES), '*');
    EXPECT_EQ(core->GetScopeMark(CClientCore::SCOPE_PEER_CHATS), 'A');
    EXPECT_EQ(core->GetScopeMark(CClientCore::SCOPE_OWN_CHATS), 'X');
    EXPECT_TRUE(core->IsWhitelist());
    EXPECT_FALSE(core->IsInvisible()); // feature bit 3 is off
    EXPECT_EQ(core->GetServerTimeOffset(), 5000 - 2);
}

// An unusable server key yields an empty optional instead of a request. Building a request also
// changes the core, as the last check shows.
TEST_F(ClientCoreTest, BuildsTheLoginRequest)
{
    CCryptoKeys serverKeys;
    ASSERT_TRUE(serverKeys.GenerateSessionKeyPair(512));

    m_Environment.m_LoginServerKey = "not a key";
    EXPECT_FALSE(Make()->BuildLoginRequest());

    m_Environment.m_LoginServerKey = serverKeys.GetSessionPublicKey();
    const auto core = Make(false, 12);
    core->SetChatty(true);
    const std::optional<CLoginRequest> request = core->BuildLoginRequest();
    ASSERT_TRUE(request);
    // Reads up to the first zero byte, so this also checks that the name is terminated within its
    // field.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(request->m_Bytes.data())), "alice");
    // The length is given explicitly because the next byte, 291, already holds another letter and
    // no zero ends the text.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&request->m_Bytes[288]), 3), "+L1");
    EXPECT_EQ(request->m_Bytes[291], 'L');
    EXPECT_FALSE(core->IsChatty()); // a chatty login on a network above 9 stops being chatty
}

TEST(ClientCoreTexts, OsLetters)
{
    struct Case
    {
        COsDescription m_Os;
        char m_Letter;
    };
    // On Windows NT 5.1 the first flag wins over the second: both set give 'T', the second alone
    // 'x', neither 'X'. On Mac OS X the minor number decides, and 47 and 48 already fall on
    // different sides of a limit.
    const Case kCases[] = {
        {{EOsFamily::LinuxGtk, 6, 1, false, false}, 'L'},
        {{EOsFamily::WindowsNT, 6, 1, false, false}, 'V'},
        {{EOsFamily::WindowsNT, 5, 2, false, false}, '3'},
        {{EOsFamily::WindowsNT, 5, 1, true, true}, 'T'},
        {{EOsFamily::WindowsNT, 5, 1, false, true}, 'x'},
        {{EOsFamily::WindowsNT, 5, 1, false, false}, 'X'},
        {{EOsFamily::WindowsNT, 5, 0, false, false}, 'K'},
        {{EOsFamily::WindowsNT, 4, 0, false, false}, 'N'},
        {{EOsFamily::Windows9x, 4, 0, false, false}, '5'},
        {{EOsFamily::Windows9x, 4, 10, false, false}, '8'},
        {{EOsFamily::Windows9x, 4, 90, false, false}, 'E'},
        {{EOsFamily::MacOSX, 10, 64, false, false}, 'i'},
        {{EOsFamily::MacOSX, 10, 48, false, false}, 'M'},
        {{EOsFamily::MacOSX, 10, 47, false, false}, 'm'},
        {{EOsFamily::Other, 1, 0, false, false}, 'U'},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.m_Letter);
        EXPECT_EQ(OsCodeLetter(c.m_Os), c.m_Letter);
    }
    // Holds only where the tests run on Linux.
    EXPECT_EQ(CurrentOsCodeLetter(), 'L');
}

TEST(ClientCoreTexts, StatusTexts)
{
    EXPECT_EQ(FormatDisabledByAdmin("Voice"), "Voice is disabled by your Talvera Administrator");
    EXPECT_EQ(FormatDisabled("Voice"), "Voice is disabled");
    EXPECT_EQ(FormatServerUnreachable("Upload"), "Upload failed because the server could not be reached");
    EXPECT_EQ(GetServerUnreachableText(), "The server could not be reached, try again later");
    EXPECT_EQ(FormatSucceeded("Upload"), "Upload succeeded");
    // The percent sign has to come through unchanged, so the name must not be read as a format
    // string.
    EXPECT_EQ(FormatSending("100%"), "Sending 100% to server, please wait");
    EXPECT_EQ(FormatRetrieving("contacts"), "Retrieving contacts from server, please wait");
}

// While the account is idle, the idle message takes the place of the normal one.
TEST_F(ClientCoreTest, AwayMessageAndSuffix)
{
    const auto core = Make();
    core->SetAwayMessage("At lunch");
    core->SetIdleAwayMessage("Idle");
    EXPECT_EQ(core->GetAwayMessage(), "At lunch");
    core->SetIdle(true);
    EXPECT_EQ(core->GetAwayMessage(), "Idle");
    EXPECT_EQ(core->FormatAccountSuffix(), " (alice)");

    core->GetPreferences().m_Macros.Add("brb", "be right back");
    core->SetIdleAwayMessage("brb %na");
    // Rewrites the stored idle message itself, so both getters below return the expanded text
    // while the account is still idle.
    core->ExpandStatusMacros();
    EXPECT_EQ(core->GetIdleAwayMessage(), "be right back %na"); // no contact: %na stays
    EXPECT_EQ(core->GetAwayMessage(), "be right back %na");
}
