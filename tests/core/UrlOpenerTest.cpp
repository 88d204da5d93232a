// OpenUrl: which links open, through what, and what the user is told.
#include "WindowTestSupport.h"

#include "core/UrlOpener.h"
#include "support/FakeLauncher.h"

#include <gtest/gtest.h>

namespace {

using WindowTest::CAccountsFixture;

TEST(UrlOpener, OnlyWebFtpAndMailLinksOpen)
{
    struct Case {
        const char* m_Url;
        const char* m_Opened; // empty: refused
    };
    const Case kCases[] = {
        {"http://example.org/a?b=c", "http://example.org/a?b=c"},
        {"HTTPS://example.org", "HTTPS://example.org"},
        {"ftp://files.example.org/x", "ftp://files.example.org/x"},
        {"mailto:someone@example.org", "mailto:someone@example.org"},
        {"www.example.org/page", "http://www.example.org/page"},
        {"  http://example.org  ", "http://example.org"},
        {"file:///etc/passwd", ""},
        {"javascript:alert(1)", ""},
        {"-remote openURL(http://x)", ""},
        {"--help", ""},
        {"http://", ""},
        {"www.", ""},
        {"", ""},
        {"http://example.org/\nsecond", ""},
        {"smb://server/share", ""},
        {"/usr/bin/xterm", ""},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(NormaliseOpenableUrl(wxString::FromUTF8(c.m_Url)), wxString::FromUTF8(c.m_Opened)) << c.m_Url;
}

// Every test here calls the real OpenUrl while CFakeLauncher records what would have been started
// and the accounts fixture collects the error boxes.
class UrlOpenerTest : public ::testing::Test
{
protected:
    // Members are set up in the order of their declaration, not of this list: the scope needs the
    // launcher to exist, and the account reference comes out of m_Accounts. Keep the declarations
    // below in that order.
    UrlOpenerTest() : m_Scope(m_Launcher), m_Account(m_Accounts.AddAccount(42, "dave")) {}
    // Hands out the account's own preferences by reference, so a change made here is what OpenUrl
    // finds for account 42.
    CHelpersPreferences& Helpers() { return m_Account.m_Preferences.m_Helpers; }

    CFakeLauncher m_Launcher;
    CFakeLauncher::CScope m_Scope;
    CAccountsFixture m_Accounts;
    WindowTest::CTestAccount& m_Account;
};

TEST_F(UrlOpenerTest, SystemBrowserWithoutAccountOrChoice)
{
    EXPECT_TRUE(OpenUrl("http://example.org"));
    // The account is given here, but its helper preferences are untouched, so the link still goes
    // to the system browser.
    EXPECT_TRUE(OpenUrl("www.example.org", 42));
    ASSERT_EQ(m_Launcher.m_OpenedUrls.size(), 2u);
    EXPECT_EQ(m_Launcher.m_OpenedUrls[1], "http://www.example.org");
    EXPECT_TRUE(m_Launcher.m_StartedPrograms.empty());
    EXPECT_TRUE(m_Accounts.m_ErrorBoxes.empty());
}

TEST_F(UrlOpenerTest, ChosenBrowserGetsTheLinkAsItsOnlyArgument)
{
    // The flag has to be off as well; the program name alone does not select the chosen browser.
    Helpers().m_WebBrowserDefault = false;
    Helpers().m_WebBrowser = "/bin/true";
    // The blank, the semicolon and the $() would be split or run by a shell. The link must arrive
    // as one unchanged argument.
    const wxString link = "http://example.org/a b;$(reboot)";
    EXPECT_TRUE(OpenUrl(link, 42));
    ASSERT_EQ(m_Launcher.m_StartedPrograms.size(), 1u);
    EXPECT_EQ(m_Launcher.m_StartedPrograms[0], (CArgumentVector{"/bin/true", link}));
    EXPECT_TRUE(m_Launcher.m_OpenedUrls.empty());
}

TEST_F(UrlOpenerTest, HelperProblemsAreExplained)
{
    struct Case {
        const char* m_Browser;
        bool m_Fails;
        const char* m_Text;
    };
    const Case kCases[] = {
        {"", false,
         "You have not defined what program to use as your web browser.  Please specify a web browser from the "
         "Helper preferences page."},
        {"/nonexistent/browser", false,
         "The web helper that you specified no longer exists or cannot be used in this way.  Please specify a "
         "different web browser from the Helper preferences page."},
        {"/bin/true", true,
         "The web helper that you specified no longer exists or cannot be used in this way.  Please specify a "
         "different web browser from the Helper preferences page."},
    };
    Helpers().m_WebBrowserDefault = false;
    for (const Case& c : kCases) {
        // Boxes pile up in the fixture, so each row starts empty for the count of one below to
        // hold.
        m_Accounts.m_ErrorBoxes.clear();
        m_Launcher.m_FailingPrograms.clear();
        // "/bin/true" is made to fail in the launcher, so a program that does not start gives the
        // same text as one that does not exist.
        if (c.m_Fails)
            m_Launcher.m_FailingPrograms.push_back(c.m_Browser);
        Helpers().m_WebBrowser = c.m_Browser;
        // True means the request was dealt with, here by a message, and not that a page was
        // opened.
        EXPECT_TRUE(OpenUrl("http://example.org", 42)) << "the user was told";
        ASSERT_EQ(m_Accounts.m_ErrorBoxes.size(), 1u) << c.m_Browser;
        EXPECT_EQ(m_Accounts.m_ErrorBoxes[0].m_Caption, "Error: Helper Program Missing");
        EXPECT_EQ(m_Accounts.m_ErrorBoxes[0].m_Text, c.m_Text);
    }
    EXPECT_TRUE(m_Launcher.m_OpenedUrls.empty()) << "no fallback to another browser";
}

TEST_F(UrlOpenerTest, RefusedLinksStartNothing)
{
    Helpers().m_WebBrowserDefault = false;
    Helpers().m_WebBrowser = "/bin/true";
    for (const char* link : {"-new-window", "file:///etc/shadow", "javascript:x"}) {
        m_Accounts.m_ErrorBoxes.clear();
        EXPECT_TRUE(OpenUrl(link, 42));
        EXPECT_TRUE(OpenUrl(link, 0));
        // One box for the call with the account and one for the call without.
        ASSERT_EQ(m_Accounts.m_ErrorBoxes.size(), 2u);
        EXPECT_TRUE(m_Accounts.m_ErrorBoxes[0].m_Caption.StartsWith("Error: "));
    }
    // A usable browser is set above, so the empty lists show that the link itself was refused
    // before any launch.
    EXPECT_TRUE(m_Launcher.m_StartedPrograms.empty());
    EXPECT_TRUE(m_Launcher.m_OpenedUrls.empty());
}

TEST_F(UrlOpenerTest, FailedDesktopBrowserFallsBackToTheRegisteredProgram)
{
    m_Launcher.m_BrowserResult = false;
    // The link takes the place of the placeholder as a single argument: the blank in "x y" does
    // not split it, and the program gets two arguments in all.
    m_Launcher.m_OpenCommands["html"] = wxString("firefox --new-tab ") + kOpenCommandPlaceholder;
    EXPECT_TRUE(OpenUrl("http://example.org/x y"));
    ASSERT_EQ(m_Launcher.m_StartedPrograms.size(), 1u);
    EXPECT_EQ(m_Launcher.m_StartedPrograms[0], (CArgumentVector{"firefox", "--new-tab", "http://example.org/x y"}));
    EXPECT_TRUE(m_Accounts.m_ErrorBoxes.empty());
}

TEST_F(UrlOpenerTest, WithoutAnyBrowserTheUserIsToldSo)
{
    struct Case {
        const char* m_Name;
        const char* m_Registered; // the registered program for web pages, or none
    };
    const Case kCases[] = {
        {"nothing registered", nullptr},
        {"the registered program does not start", "nobrowser"},
    };
    m_Launcher.m_BrowserResult = false;
    // Stays listed for both rows; it matters only to the second, which registers this program.
    m_Launcher.m_FailingPrograms.push_back("nobrowser");
    for (const Case& c : kCases) {
        m_Accounts.m_ErrorBoxes.clear();
        // Takes away the command of the row before, so that a row without a program really has
        // none.
        m_Launcher.m_OpenCommands.clear();
        if (c.m_Registered)
            m_Launcher.m_OpenCommands["html"] = wxString(c.m_Registered) + " " + kOpenCommandPlaceholder;
        EXPECT_TRUE(OpenUrl("http://example.org", 42)) << c.m_Name << ": the user was told";
        ASSERT_EQ(m_Accounts.m_ErrorBoxes.size(), 1u) << c.m_Name;
        EXPECT_EQ(m_Accounts.m_ErrorBoxes[0].m_Caption, "Error: No Web Browser");
        EXPECT_NE(m_Accounts.m_ErrorBoxes[0].m_Text.Find("No web browser could be started"), wxNOT_FOUND);
    }
}

TEST_F(UrlOpenerTest, NothingOpensAfterLogOff)
{
    m_Accounts.LogOff(42);
    // False with no box sets this case apart from the failures above, which return true after
    // telling the user.
    EXPECT_FALSE(OpenUrl("http://example.org", 42));
    EXPECT_TRUE(m_Launcher.m_OpenedUrls.empty());
    EXPECT_TRUE(m_Accounts.m_ErrorBoxes.empty());
}

} // namespace
