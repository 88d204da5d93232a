/*
 * Checks how CServerSettings combines a settings store with an installation's values, brings
 * stored texts into range and writes the result back. Each test parses a small in-memory store,
 * constructs the settings from it together with a CInstallationConfig and a flag for the presence
 * of a dial-up manager, and then looks at the members or at the keys Save wrote. Loading happens
 * entirely in the constructor, so the store must be filled before it runs. The expected texts come
 * either from the built-in defaults or from Installation(), which makes the source of a fallback
 * visible.
 */
#include "session/ServerSettings.h"

#include <gtest/gtest.h>
#include <wx/fileconf.h>
#include <wx/sstream.h>

#include <memory>
#include <string>

namespace {

// An in-memory settings store holding the given file text.
std::unique_ptr<wxFileConfig> MakeStore(const std::string& text = std::string())
{
    // The store parses the stream during construction, so this local stream may end with the
    // function.
    wxStringInputStream input(wxString::FromUTF8(text));
    auto store = std::make_unique<wxFileConfig>(input);
    // With expansion on, a value containing a dollar sign and a name would be replaced from the
    // environment when read, and a result could depend on the machine.
    store->SetExpandEnvVars(false);
    return store;
}

// Missing keys give a marker text, so an absent key can be told from one that holds an empty text.
std::string StoredText(const wxConfigBase& store, const char* key)
{
    wxString value;
    return store.Read(key, &value) ? value.utf8_string() : std::string("<absent>");
}

// Most values differ from the built-in defaults on purpose: routing port 4300 against 4200, punch
// port 5000 against 0, group 42 against 0. m_Force is left as constructed; the test of a forced
// installation sets it.
CInstallationConfig Installation()
{
    CInstallationConfig installation;
    installation.m_LoginServer = "login.example.org";
    installation.m_UseNetwork = true;
    installation.m_NetworkId = "42";
    installation.m_UseRoutingServer = false;
    installation.m_RoutingServerAddress = "10.0.0.1";
    installation.m_RoutingServerPort = "4300";
    installation.m_PunchPort = "5000";
    installation.m_UPnPWorldAddress = "203.0.113.9";
    return installation;
}

TEST(ServerSettings, EmptyStoreWithoutInstallationFileGivesBuiltInDefaults)
{
    auto store = MakeStore();
    const CServerSettings settings(*store, CInstallationConfig(), true);
    EXPECT_EQ(settings.m_LoginServer, kDefaultLoginServer);
    EXPECT_EQ(settings.m_PrivateGroup, "0");
    EXPECT_EQ(settings.m_AttemptInterval, "120");
    EXPECT_EQ(settings.m_MaxAttempts, "10");
    EXPECT_EQ(settings.m_RoutingServerPort, "4200");
    EXPECT_EQ(settings.m_PunchPort, "0");
    EXPECT_TRUE(settings.m_ReconnectAutomatically);
    EXPECT_TRUE(settings.m_StartShowLogin);
    EXPECT_TRUE(settings.m_UsePunchPort);
    EXPECT_TRUE(settings.m_UseUPnP);
    EXPECT_FALSE(settings.m_UsePrivateGroup);
    EXPECT_FALSE(settings.m_ShowGroupOnLogin);
    EXPECT_FALSE(settings.m_ManageDialUp);
    EXPECT_FALSE(settings.m_ForceFile);
    EXPECT_FALSE(settings.m_UseRoutingServer);
    EXPECT_FALSE(settings.m_ShowDetachedLogin);
    EXPECT_TRUE(settings.m_RoutingServerAddress.empty());
    EXPECT_TRUE(settings.m_UPnPWorldAddress.empty());
}

TEST(ServerSettings, EmptyStoreTakesTheInstallationsValues)
{
    auto store = MakeStore();
    const CServerSettings settings(*store, Installation(), false);
    EXPECT_EQ(settings.m_LoginServer, "login.example.org");
    // The installation's m_UseNetwork and m_NetworkId arrive here as m_UsePrivateGroup and
    // m_PrivateGroup.
    EXPECT_TRUE(settings.m_UsePrivateGroup);
    EXPECT_EQ(settings.m_PrivateGroup, "42");
    EXPECT_EQ(settings.m_RoutingServerAddress, "10.0.0.1");
    EXPECT_EQ(settings.m_RoutingServerPort, "4300");
    EXPECT_EQ(settings.m_PunchPort, "5000");
    EXPECT_EQ(settings.m_UPnPWorldAddress, "203.0.113.9");
}

// Out-of-range input is handled in different ways. The interval is clamped to 30..999 and the
// attempts to 1..99, and an interval that is no number or overflows gives 30, neither the default
// 120 nor the upper limit. A bad group number becomes 0, not the installation's 42. A bad port
// takes the installation's port: 70000 gives 5000 for the punch port, 65536 gives 4300 for the
// routing port.
TEST(ServerSettings, LoadBringsStoredTextsIntoRange)
{
    struct Case {
        const char* stored;
        // A pointer to member lets one table cover several text fields; it is applied to the
        // loaded object in the loop below.
        std::string CServerSettings::*field;
        const char* expected;
    };
    const Case kCases[] = {
        {"AttemptInterval=5", &CServerSettings::m_AttemptInterval, "30"},
        {"AttemptInterval=5000", &CServerSettings::m_AttemptInterval, "999"},
        {"AttemptInterval=abc", &CServerSettings::m_AttemptInterval, "30"},
        {"AttemptInterval=60", &CServerSettings::m_AttemptInterval, "60"},
        {"AttemptInterval=99999999999999999999999", &CServerSettings::m_AttemptInterval, "30"},
        {"MaxAttempts=0", &CServerSettings::m_MaxAttempts, "1"},
        {"MaxAttempts=150", &CServerSettings::m_MaxAttempts, "99"},
        {"MaxAttempts=-4", &CServerSettings::m_MaxAttempts, "1"},
        {"PrivateGroup=-3", &CServerSettings::m_PrivateGroup, "0"},
        {"PrivateGroup=12", &CServerSettings::m_PrivateGroup, "12"},
        {"PrivateGroup=007", &CServerSettings::m_PrivateGroup, "7"},
        {"PrivateGroup=x", &CServerSettings::m_PrivateGroup, "0"},
        {"PrivateGroup=2147483648", &CServerSettings::m_PrivateGroup, "0"},
        {"TalveraServer=", &CServerSettings::m_LoginServer, "login.example.org"},
        {"TalveraServer=im.talvera.net", &CServerSettings::m_LoginServer, "login.example.org"},
        {"TalveraServer=chat.example.com", &CServerSettings::m_LoginServer, "chat.example.com"},
        {"PunchPort=-5", &CServerSettings::m_PunchPort, "5000"},
        {"PunchPort=70000", &CServerSettings::m_PunchPort, "5000"},
        {"PunchPort=none", &CServerSettings::m_PunchPort, "5000"},
        {"PunchPort=6000", &CServerSettings::m_PunchPort, "6000"},
        {"RoutingServerPort=4400", &CServerSettings::m_RoutingServerPort, "4400"},
        {"RoutingServerPort=65536", &CServerSettings::m_RoutingServerPort, "4300"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.stored);
        // Each case gets a new store with a single key, so the other settings come from the
        // installation and nothing carries over between cases.
        auto store = MakeStore(std::string(c.stored) + "\n");
        const CServerSettings settings(*store, Installation(), false);
        EXPECT_EQ(settings.*c.field, c.expected);
    }
}

// The three stored keys are not treated alike. Port -1 discards the stored port and also the
// stored flag 1, giving 4300 and false, while the stored address survives.
TEST(ServerSettings, NegativeRoutingPortResetsPortAndFlagToTheInstallations)
{
    auto store = MakeStore("UseRoutingServer=1\nRoutingServerIP=192.0.2.7\nRoutingServerPort=-1\n");
    const CServerSettings settings(*store, Installation(), false);
    EXPECT_FALSE(settings.m_UseRoutingServer);
    EXPECT_EQ(settings.m_RoutingServerPort, "4300");
    EXPECT_EQ(settings.m_RoutingServerAddress, "192.0.2.7");
}

TEST(ServerSettings, ForcedInstallationReplacesStoredServerValuesAndSavesThemBack)
{
    CInstallationConfig installation = Installation();
    installation.m_Force = true;
    // The store below says UPnP=1, so the installation has to say false for the replacement to be
    // visible.
    installation.m_UseUPnP = false;
    auto store = MakeStore("TalveraServer=mine.example.net\nUsePrivateGroup=0\nPrivateGroup=9\n"
                           "UseRoutingServer=1\nRoutingServerIP=192.0.2.7\nRoutingServerPort=4500\n"
                           "UPnP=1\nUPnPWorldIP=198.51.100.1\nAttemptInterval=300\n");
    CServerSettings settings(*store, installation, false);
    EXPECT_EQ(settings.m_LoginServer, "login.example.org");
    EXPECT_TRUE(settings.m_UsePrivateGroup);
    EXPECT_EQ(settings.m_PrivateGroup, "42");
    EXPECT_FALSE(settings.m_UseRoutingServer);
    EXPECT_EQ(settings.m_RoutingServerAddress, "10.0.0.1");
    EXPECT_EQ(settings.m_RoutingServerPort, "4300");
    EXPECT_FALSE(settings.m_UseUPnP);
    EXPECT_EQ(settings.m_UPnPWorldAddress, "203.0.113.9");
    // Keys the installation does not force stay the user's.
    EXPECT_EQ(settings.m_AttemptInterval, "300");

    // Before this call the forced values exist only in the settings object; the store still holds
    // the user's texts, such as group 9.
    ASSERT_TRUE(settings.Save(*store));
    EXPECT_EQ(StoredText(*store, "/TalveraServer"), "login.example.org");
    EXPECT_EQ(StoredText(*store, "/UseRoutingServer"), "0");
    EXPECT_EQ(StoredText(*store, "/RoutingServerIP"), "10.0.0.1");
    EXPECT_EQ(StoredText(*store, "/PrivateGroup"), "42");
}

TEST(ServerSettings, DialUpKeyIsOnlyReadAndWrittenWithADialUpManager)
{
    // The flag given to the constructor governs both directions. Without a manager a stored 1 is
    // ignored, and Save leaves the key out even though the member is set to true.
    for (const bool hasDialUpManager : {false, true}) {
        SCOPED_TRACE(hasDialUpManager);
        auto store = MakeStore("TRManageISP=1\n");
        CServerSettings settings(*store, CInstallationConfig(), hasDialUpManager);
        EXPECT_EQ(settings.m_ManageDialUp, hasDialUpManager);

        // Saving needs a second, empty store, because the first already contains the key and
        // HasEntry would be true whatever Save did.
        auto saved = MakeStore();
        settings.m_ManageDialUp = true;
        ASSERT_TRUE(settings.Save(*saved));
        EXPECT_EQ(saved->HasEntry("/TRManageISP"), hasDialUpManager);
    }
}

TEST(ServerSettings, ShowDetachedLoginIsReadButNeverWritten)
{
    auto store = MakeStore("ShowDetachedLogin=1\n");
    CServerSettings settings(*store, CInstallationConfig(), true);
    EXPECT_TRUE(settings.m_ShowDetachedLogin);

    auto saved = MakeStore();
    ASSERT_TRUE(settings.Save(*saved));
    EXPECT_FALSE(saved->HasEntry("/ShowDetachedLogin"));
    // A key that is written shows that Save did run, so the missing one was left out deliberately.
    EXPECT_TRUE(saved->HasEntry("/UPnP"));
}

TEST(ServerSettings, SaveValidatesAndRoundTrips)
{
    auto store = MakeStore();
    CServerSettings settings(*store, Installation(), true);
    settings.m_LoginServer = "chat.example.com";
    settings.m_UsePrivateGroup = true;
    // Leading zeros are dropped on the way through the store: "0017" comes back as "17".
    settings.m_PrivateGroup = "0017";
    settings.m_ShowGroupOnLogin = true;
    settings.m_AttemptInterval = "1";
    settings.m_MaxAttempts = "5";
    settings.m_ReconnectAutomatically = false;
    settings.m_ManageDialUp = true;
    settings.m_ForceFile = true;
    settings.m_UseRoutingServer = true;
    settings.m_RoutingServerAddress = "192.0.2.7";
    settings.m_RoutingServerPort = "4201";
    settings.m_UPnPWorldAddress = "198.51.100.1";
    settings.m_StartShowLogin = false;
    settings.m_UseUPnP = false;
    settings.m_UsePunchPort = false;
    settings.m_PunchPort = "6001";
    // The store's current group is the caller's; the keys still go to the root.
    store->SetPath("/Somewhere");
    ASSERT_TRUE(settings.Save(*store));
    EXPECT_EQ(store->GetPath(), "/Somewhere");
    // Loading raises 1 to 30 as well, so only the stored text shows that Save had already
    // corrected it.
    EXPECT_EQ(StoredText(*store, "/AttemptInterval"), "30");

    // The store's current group is still "/Somewhere", so this also requires loading to read its
    // keys from the root.
    const CServerSettings loaded(*store, Installation(), true);
    EXPECT_EQ(loaded.m_LoginServer, "chat.example.com");
    EXPECT_TRUE(loaded.m_UsePrivateGroup);
    EXPECT_EQ(loaded.m_PrivateGroup, "17");
    EXPECT_TRUE(loaded.m_ShowGroupOnLogin);
    EXPECT_EQ(loaded.m_AttemptInterval, "30");
    EXPECT_EQ(loaded.m_MaxAttempts, "5");
    EXPECT_FALSE(loaded.m_ReconnectAutomatically);
    EXPECT_TRUE(loaded.m_ManageDialUp);
    EXPECT_TRUE(loaded.m_ForceFile);
    EXPECT_TRUE(loaded.m_UseRoutingServer);
    EXPECT_EQ(loaded.m_RoutingServerAddress, "192.0.2.7");
    EXPECT_EQ(loaded.m_RoutingServerPort, "4201");
    EXPECT_EQ(loaded.m_UPnPWorldAddress, "198.51.100.1");
    EXPECT_FALSE(loaded.m_StartShowLogin);
    EXPECT_FALSE(loaded.m_UseUPnP);
    EXPECT_FALSE(loaded.m_UsePunchPort);
    EXPECT_EQ(loaded.m_PunchPort, "6001");
}

// "maybe" cannot be read as a number and leaves the default true, 0 switches its flag off, and 2
// gives true.
TEST(ServerSettings, StoredFlagThatIsNotANumberKeepsTheDefault)
{
    auto store = MakeStore("ReconnectAutomatically=maybe\nStartShowLogin=0\nUsePunchPort=2\n");
    const CServerSettings settings(*store, CInstallationConfig(), false);
    EXPECT_TRUE(settings.m_ReconnectAutomatically);
    EXPECT_FALSE(settings.m_StartShowLogin);
    EXPECT_TRUE(settings.m_UsePunchPort);
}

} // namespace
