// wxHyperLink under Xvfb: label, colours, underline, clicks and the account it belongs to.
#include "WindowTestSupport.h"

#include "core/HyperLink.h"
#include "layouts/CoreLayouts.h"
#include "support/FakeLauncher.h"

#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/frame.h>
#include <wx/panel.h>

#include <gtest/gtest.h>

namespace {

using WindowTest::CAccountsFixture;
using WindowTest::DestroyNow;

TEST(HyperLinkColours, HoverColourIsDerivedPerComponent)
{
    struct Case {
        wxColour m_Link;
        wxColour m_Hover;
    };
    // Each component is shifted by 100 on its own: values up to 127 go up and values from 128 go
    // down, so the result stays within 0 to 255. Thus 127 becomes 227 and 128 becomes 28. Zero is
    // the exception and stays 0, which keeps a pure blue link blue.
    const Case kCases[] = {
        {wxColour(0, 0, 255), wxColour(0, 0, 155)},
        {wxColour(255, 0, 0), wxColour(155, 0, 0)},
        {wxColour(100, 100, 100), wxColour(200, 200, 200)},
        {wxColour(1, 127, 128), wxColour(101, 227, 28)},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(DeriveHoverColour(c.m_Link), c.m_Hover) << c.m_Link.GetAsString().ToStdString();
}

class HyperLinkTest : public ::testing::Test
{
protected:
    HyperLinkTest() : m_Scope(m_Launcher)
    {
        m_Frame = new wxFrame(nullptr, wxID_ANY, "Links", wxPoint(10, 10), wxSize(300, 200));
        m_Panel = new wxPanel(m_Frame);
        m_Frame->Show();
    }
    // The links are children of the panel, so destroying the frame deletes them too. The pointers
    // from MakeLink must not be deleted by the tests.
    ~HyperLinkTest() override { DestroyNow(m_Frame); }

    wxHyperLink* MakeLink(const wxString& label, const wxString& url)
    {
        return new wxHyperLink(m_Panel, wxID_ANY, label, wxDefaultPosition, wxDefaultSize, 0, url);
    }
    // Calls the link's handlers directly without moving the real pointer, so the outcome doesn't
    // depend on where the windows lie on the screen.
    static void Mouse(wxHyperLink* link, wxEventType type)
    {
        wxMouseEvent event(type);
        event.SetEventObject(link);
        link->GetEventHandler()->ProcessEvent(event);
    }

    CFakeLauncher m_Launcher;
    // Declared after m_Launcher because it is built from it. Members are destroyed in reverse
    // order, so the scope ends while the launcher still exists.
    CFakeLauncher::CScope m_Scope;
    CAccountsFixture m_Accounts;
    wxFrame* m_Frame = nullptr;
    wxPanel* m_Panel = nullptr;
};

TEST_F(HyperLinkTest, LabelFallsBackToTheUrl)
{
    // An empty label is treated in two ways. At creation there is nothing to keep, so the URL is
    // shown; later, SetURL without a label changes the target and leaves the text alone.
    wxHyperLink* link = MakeLink("", "http://example.org/");
    EXPECT_EQ(link->GetLabel(), "http://example.org/");
    link->SetURL("http://example.org/other");
    EXPECT_EQ(link->GetLabel(), "http://example.org/") << "an empty label keeps the current one";
    link->SetURL("http://example.org/third", "Third");
    EXPECT_EQ(link->GetLabel(), "Third");
    EXPECT_EQ(link->GetURL(), "http://example.org/third");
    EXPECT_STREQ(link->GetClassInfo()->GetClassName(), wxT("wxHyperLink"));
}

TEST_F(HyperLinkTest, HoverChangesColourAndUnderline)
{
    wxHyperLink* link = MakeLink("Link", "http://example.org/");
    EXPECT_EQ(link->GetForegroundColour(), wxColour(0, 0, 255));
    // The first flag asks for an underline while hovering, the second for a fixed one. With the
    // first alone, the underline must come on entering and go on leaving.
    link->SetLinkStyle(true, false);
    EXPECT_FALSE(link->GetFont().GetUnderlined()) << "underlined only while the pointer is over it";
    Mouse(link, wxEVT_ENTER_WINDOW);
    EXPECT_TRUE(link->IsHovering());
    EXPECT_EQ(link->GetForegroundColour(), wxColour(0, 0, 155));
    EXPECT_TRUE(link->GetFont().GetUnderlined());
    Mouse(link, wxEVT_LEAVE_WINDOW);
    EXPECT_EQ(link->GetForegroundColour(), wxColour(0, 0, 255));
    EXPECT_FALSE(link->GetFont().GetUnderlined());

    link->SetLinkStyle(true, true);
    EXPECT_TRUE(link->GetFont().GetUnderlined());
    // The same enter and leave pair that removed the underline before must now leave it in place,
    // so leaving has to take the fixed flag into account.
    Mouse(link, wxEVT_ENTER_WINDOW);
    Mouse(link, wxEVT_LEAVE_WINDOW);
    EXPECT_TRUE(link->GetFont().GetUnderlined()) << "a fixed underline stays";

    // Setting the link colour derives the hover colour anew, 255 - 100 = 155 for red, so the pair
    // can't drift apart.
    link->SetForegroundColour(wxColour(255, 0, 0));
    EXPECT_EQ(link->GetHoverColour(), wxColour(155, 0, 0));
    auto* given = new wxHyperLink(m_Panel, wxID_ANY, "Given", wxDefaultPosition, wxDefaultSize, 0, "http://x.org",
                                  wxColour(10, 20, 30), wxColour(40, 50, 60));
    EXPECT_EQ(given->GetHoverColour(), wxColour(40, 50, 60)) << "a given hover colour is used as it is";
}

TEST_F(HyperLinkTest, PressOnOneReleaseOnAnotherOpensTheSecond)
{
    wxHyperLink* first = MakeLink("First", "http://first.example.org/");
    wxHyperLink* second = MakeLink("Second", "http://second.example.org/");
    // The press is remembered for the links together, not by the link that got it. A press on the
    // first therefore arms a release on the second, and the URL comes from the link under the
    // release. That release uses up the press, which is why the last one opens nothing.
    Mouse(first, wxEVT_LEFT_UP);
    EXPECT_TRUE(m_Launcher.m_OpenedUrls.empty()) << "a release without press opens nothing";
    Mouse(first, wxEVT_LEFT_DOWN);
    Mouse(second, wxEVT_LEFT_UP);
    ASSERT_EQ(m_Launcher.m_OpenedUrls.size(), 1u);
    EXPECT_EQ(m_Launcher.m_OpenedUrls[0], "http://second.example.org/");
    Mouse(second, wxEVT_LEFT_UP);
    EXPECT_EQ(m_Launcher.m_OpenedUrls.size(), 1u);
}

TEST_F(HyperLinkTest, AccountBrowserAppliesUntilLogOff)
{
    WindowTest::CTestAccount& account = m_Accounts.AddAccount(9, "erin");
    // With the default browser switched off, the account's own program is started and the URL is
    // passed as a separate argument, so no shell splitting is involved. The list of opened URLs
    // belongs to the default route and stays empty throughout this test.
    account.m_Preferences.m_Helpers.m_WebBrowserDefault = false;
    account.m_Preferences.m_Helpers.m_WebBrowser = "/bin/true";
    wxHyperLink* link = MakeLink("Erin's page", "https://example.org/erin");
    link->SetClient(9);
    Mouse(link, wxEVT_LEFT_DOWN);
    Mouse(link, wxEVT_LEFT_UP);
    ASSERT_EQ(m_Launcher.m_StartedPrograms.size(), 1u);
    EXPECT_EQ(m_Launcher.m_StartedPrograms[0], (CArgumentVector{"/bin/true", "https://example.org/erin"}));

    // An empty program name with the default switched off is reported in an error box. There is no
    // fallback to the default browser, as the empty URL list at the end confirms.
    account.m_Preferences.m_Helpers.m_WebBrowser = "";
    Mouse(link, wxEVT_LEFT_DOWN);
    Mouse(link, wxEVT_LEFT_UP);
    ASSERT_EQ(m_Accounts.m_ErrorBoxes.size(), 1u);
    EXPECT_EQ(m_Launcher.m_StartedPrograms.size(), 1u) << "no browser started";

    // The link still holds the id 9, but no account answers to it. The click must then do nothing
    // at all: no program, no URL and no further error box, so the counts stay at 1, 0 and 1.
    m_Accounts.LogOff(9);
    Mouse(link, wxEVT_LEFT_DOWN);
    Mouse(link, wxEVT_LEFT_UP);
    EXPECT_EQ(m_Launcher.m_StartedPrograms.size(), 1u);
    EXPECT_TRUE(m_Launcher.m_OpenedUrls.empty());
    EXPECT_EQ(m_Accounts.m_ErrorBoxes.size(), 1u);
}

TEST_F(HyperLinkTest, CopyPutsTheUrlOnTheClipboard)
{
    wxHyperLink* link = MakeLink("Copy me", "http://example.org/copied");
    // The menu command is sent directly to the link, since opening the real popup menu would wait
    // for a user.
    wxCommandEvent copy(wxEVT_MENU, ID_MENU_COPY_URL);
    copy.SetEventObject(link);
    link->GetEventHandler()->ProcessEvent(copy);
    if (!wxTheClipboard->Open())
        GTEST_SKIP() << "no clipboard";
    wxTextDataObject text;
    const bool got = wxTheClipboard->GetData(text);
    // The clipboard is closed before the assertion, because a failing ASSERT leaves the function
    // at once and would keep it open.
    wxTheClipboard->Close();
    ASSERT_TRUE(got);
    EXPECT_EQ(text.GetText(), "http://example.org/copied");
}

} // namespace
