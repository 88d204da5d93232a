/*
 * Checks how the installation settings are read from an ini-style file in the program folder, and
 * how number and port text is judged. Most tests write a file into a temporary folder of their own
 * through one helper, load it and compare the fields of the resulting configuration. Together they
 * pin down one rule: a value that is absent or unreadable leaves its default standing, and loading
 * reports no error. The last test calls the number parsers directly, without a file.
 */
#include "core/InstallationConfig.h"

#include "app/AppTestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using AppTest::CTempFolder;

// The caller owns the folder, so it outlives the load and a test can read the file back
// afterwards.
CInstallationConfig LoadFrom(const CTempFolder& folder, const std::string& text)
{
    AppTest::WriteFile(folder / kInstallationFileName, text);
    return LoadInstallationConfig(folder.Path());
}

TEST(InstallationConfig, MissingFileOrUnknownFolderGivesDefaults)
{
    CTempFolder folder;
    // The first pass has a folder without the file, the second no folder name at all; both must
    // give the same defaults.
    for (const std::string& programFolder : {folder.Path(), std::string()}) {
        const CInstallationConfig config = LoadInstallationConfig(programFolder);
        EXPECT_FALSE(config.m_WithProgram);
        EXPECT_EQ(config.m_LoginServer, kDefaultLoginServer);
        EXPECT_FALSE(config.m_UseNetwork);
        EXPECT_EQ(config.m_NetworkId, "0");
        EXPECT_TRUE(config.m_UseUPnP);
        EXPECT_FALSE(config.m_UseRoutingServer);
        EXPECT_EQ(config.m_RoutingServerAddress, "");
        EXPECT_EQ(config.m_RoutingServerPort, "4200");
        EXPECT_FALSE(config.m_Force);
        EXPECT_TRUE(config.m_UsePunchPort);
        EXPECT_EQ(config.m_PunchPort, "0");
        EXPECT_EQ(config.m_UPnPWorldAddress, "");
    }
}

TEST(InstallationConfig, ReadsEveryKeyOfTheRootGroup)
{
    CTempFolder folder;
    // Each switch is set opposite to its default, so a key that is not read shows up. The second
    // TalveraServer stands in a group and must not replace the root one.
    const CInstallationConfig config =
        LoadFrom(folder, "WithProgram=1\nTalveraServer=login.example.org\nUseNetwork=1\nNetworkID=77\n"
                         "UseUPnP=0\nUseRoutingServer=1\nRoutingServerIP=10.1.2.3\nRoutingServerPort=4300\n"
                         "Force=1\nUsePunchPort=0\nPunchPort=5000\nUPnPWorldIP=203.0.113.9\n"
                         "[Other]\nTalveraServer=ignored.example.org\n");
    EXPECT_TRUE(config.m_WithProgram);
    EXPECT_EQ(config.m_LoginServer, "login.example.org");
    EXPECT_TRUE(config.m_UseNetwork);
    EXPECT_EQ(config.m_NetworkId, "77");
    EXPECT_FALSE(config.m_UseUPnP);
    EXPECT_TRUE(config.m_UseRoutingServer);
    EXPECT_EQ(config.m_RoutingServerAddress, "10.1.2.3");
    EXPECT_EQ(config.m_RoutingServerPort, "4300");
    EXPECT_TRUE(config.m_Force);
    EXPECT_FALSE(config.m_UsePunchPort);
    EXPECT_EQ(config.m_PunchPort, "5000");
    EXPECT_EQ(config.m_UPnPWorldAddress, "203.0.113.9");
}

TEST(InstallationConfig, NewerNamesWinOverOlderOnes)
{
    struct Case {
        const char* text;
        bool useNetwork;
        const char* networkId;
    };
    // The second row has both names of each setting: UseNetwork=0 beats UsePrivateGroup=1 and
    // NetworkID=6 beats PrivateGroup=5, giving false and "6". The third puts the newer names
    // first, so a reader that simply let the last line win would fail it.
    const Case kCases[] = {
        {"UsePrivateGroup=1\nPrivateGroup=5\n", true, "5"},
        {"UsePrivateGroup=1\nUseNetwork=0\nPrivateGroup=5\nNetworkID=6\n", false, "6"},
        {"UseNetwork=1\nUsePrivateGroup=0\nNetworkID=6\nPrivateGroup=5\n", true, "6"},
        // An unreadable newer value leaves the older one standing.
        {"UsePrivateGroup=1\nUseNetwork=yes\nPrivateGroup=5\nNetworkID=-2\n", true, "5"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        // A new folder for each row keeps one row's file from reaching the next.
        CTempFolder folder;
        const CInstallationConfig config = LoadFrom(folder, c.text);
        EXPECT_EQ(config.m_UseNetwork, c.useNetwork);
        EXPECT_EQ(config.m_NetworkId, c.networkId);
    }
}

TEST(InstallationConfig, UnreadableValuesKeepTheirDefaults)
{
    struct Case {
        // A std::string, not a char pointer: one row holds a zero byte, and its explicit length of
        // 14 keeps the bytes behind it.
        std::string text;
    };
    // Besides bad values, the rows cover broken structure: an unclosed group line, a key without
    // "=", a commented-out key, and a group that appears twice, whose WithProgram=1 still isn't a
    // root key.
    const Case kCases[] = {
        {"WithProgram=yes\nUseUPnP=abc\nUsePunchPort=\nForce=1x\n"},
        {"RoutingServerPort=-1\nPunchPort=70000\nNetworkID=99999999999\nTalveraServer=\n"},
        {"[unterminated\nWithProgram=1\n"},
        {std::string("\xff\xfe\x00\x01garbage=\x80\n", 14)},
        {"=1\n\t=\nWithProgram\n;WithProgram=1\n"},
        {"[a]\nx=1\n[a]\nWithProgram=1\n"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        CTempFolder folder;
        const CInstallationConfig config = LoadFrom(folder, c.text);
        EXPECT_FALSE(config.m_WithProgram);
        EXPECT_TRUE(config.m_UseUPnP);
        EXPECT_TRUE(config.m_UsePunchPort);
        EXPECT_FALSE(config.m_Force);
        EXPECT_EQ(config.m_RoutingServerPort, "4200");
        EXPECT_EQ(config.m_PunchPort, "0");
        EXPECT_EQ(config.m_NetworkId, "0");
        EXPECT_EQ(config.m_LoginServer, kDefaultLoginServer);
    }
}

TEST(InstallationConfig, ValuesAreTakenLiterallyAndTheFileIsNeverWritten)
{
    CTempFolder folder;
    // Dollar signs must survive unexpanded, while the number is normalised: " 0012 " becomes "12".
    const std::string text = "TalveraServer=$HOME.example.org\nUPnPWorldIP=${USER}\nNetworkID= 0012 \n";
    const CInstallationConfig config = LoadFrom(folder, text);
    EXPECT_EQ(config.m_LoginServer, "$HOME.example.org");
    EXPECT_EQ(config.m_UPnPWorldAddress, "${USER}");
    EXPECT_EQ(config.m_NetworkId, "12");
    // Comparing the whole text shows that the normalised number was not written back.
    EXPECT_EQ(AppTest::ReadFile(folder / kInstallationFileName), text);
}

TEST(InstallationConfig, DecimalNumbers)
{
    struct Case {
        const char* text;
        // Empty means the text is no number, which keeps a failure apart from a real 0.
        std::optional<long long> value;
    };
    // Blanks around a number are accepted, blanks or letters within or after it are not. The last
    // row exceeds what a long long holds and must be refused, not wrapped or clamped.
    const Case kCases[] = {
        {"0", 0},       {"007", 7},          {" -3 ", -3},     {"+12", 12}, {"", std::nullopt},
        {"x", std::nullopt}, {"12abc", std::nullopt}, {"1 2", std::nullopt},
        {"99999999999999999999", std::nullopt},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseDecimalNumber(c.text), c.value);
    }
    // 65535 is the highest port; -1 is a readable number yet no port.
    EXPECT_TRUE(IsPortNumber("65535"));
    EXPECT_FALSE(IsPortNumber("65536"));
    EXPECT_FALSE(IsPortNumber("-1"));
}

} // namespace
