// The shared Window and Help menus and the shared handlers.
#include "WindowTestSupport.h"

#include "core/SharedHandlers.h"
#include "core/WindowMenu.h"
#include "layouts/CoreLayouts.h"
#include "support/FakeLauncher.h"

#include <wx/frame.h>
#include <wx/menu.h>

#include <gtest/gtest.h>

namespace {

using WindowTest::CAccountsFixture;
using WindowTest::DestroyNow;

TEST(WindowMenuEntries, ListsTitledShownWindowsAndEveryMainWindow)
{
    // The fields are the title, whether the window is shown, and whether it is a main window. A
    // main window is listed even when hidden, another one must be shown, and an untitled one is
    // left out. Of the six candidates, numbers 0, 1, 4 and 5 remain, in their original order.
    const std::vector<CWindowMenuCandidate> candidates = {
        {"alice - Contacts", false, true}, // hidden in the tray, still listed
        {"Conversation", true, false},
        {"", true, false},                  // no title: never listed
        {"Hidden conversation", false, false},
        {"bob - Contacts", true, true},
        {"Tom & Jerry\tTab", true, false},
    };
    const std::vector<CWindowMenuEntry> entries = BuildWindowMenuEntries(candidates);
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0].m_Candidate, 0u);
    // Shortcut numbers count main windows, not menu positions: bob's window is the third entry but
    // gets Ctrl-2.
    EXPECT_EQ(entries[0].m_Label, "alice - Contacts\tCtrl-1");
    EXPECT_EQ(entries[1].m_Label, "Conversation");
    EXPECT_EQ(entries[2].m_Label, "bob - Contacts\tCtrl-2");
    // In a wxWidgets menu label, a single ampersand marks the next letter as a mnemonic and a tab
    // starts the shortcut text. The ampersand is doubled and the tab turned into a space so that
    // neither is taken as markup.
    EXPECT_EQ(entries[3].m_Label, "Tom && Jerry Tab") << "a title is shown as it is";
}

class WindowMenuTest : public ::testing::Test
{
protected:
    // Destroying a top-level window is deferred, so idle processing and a short run of the event
    // loop follow to let the frames really go before the next test walks the windows. A test that
    // destroys a frame itself must first take it out of m_Frames.
    ~WindowMenuTest() override
    {
        for (wxFrame* frame : m_Frames)
            if (frame)
                frame->Destroy();
        wxTheApp->ProcessIdle();
        TestSupport::PumpFor(std::chrono::milliseconds(20));
    }
    wxFrame* MakeFrame(const wxString& title, bool shown, wxWindowID id = wxID_ANY)
    {
        auto* frame = new wxFrame(nullptr, id, title, wxPoint(10, 10), wxSize(200, 100));
        if (shown)
            frame->Show();
        m_Frames.push_back(frame);
        return frame;
    }
    // The labels of the listed windows that this test made.
    static std::vector<wxString> ListedLabels(wxMenu& menu)
    {
        std::vector<wxString> labels;
        // Other windows of the process may be listed as well, so just the titles with this suite's
        // prefix count. The id check leaves out the menu's fixed entries. The labels include the
        // shortcut text after the tab.
        for (const wxMenuItem* item : menu.GetMenuItems())
            if (item->GetId() >= ID_MENU_WINDOW_FIRST && item->GetItemLabel().StartsWith("WM "))
                labels.push_back(item->GetItemLabel());
        return labels;
    }

    std::vector<wxFrame*> m_Frames;
};

TEST_F(WindowMenuTest, TwoHiddenMainWindowsGetShortcuts)
{
    // Of the four frames, three must be listed: both main windows although they are hidden, and
    // the conversation that is shown. The hidden conversation is missing.
    wxFrame* first = MakeFrame("WM alice", false, ID_MAIN_WINDOW);
    wxFrame* second = MakeFrame("WM bob", false, ID_MAIN_WINDOW);
    MakeFrame("WM conversation", true);
    MakeFrame("WM hidden conversation", false);

    wxMenu menu;
    UpdateWindowMenu(&menu, false);
    EXPECT_EQ(menu.GetLabel(ID_MENU_WINDOW_CLOSE), "Close\tCtrl-W");
    EXPECT_EQ(menu.GetLabel(ID_MENU_WINDOW_BRING_ALL), "Bring All to Front");
    const std::vector<wxString> labels = ListedLabels(menu);
    ASSERT_EQ(labels.size(), 3u);
    // Walking order is the toolkit's; the shortcuts follow it among main windows.
    std::vector<wxString> mains;
    for (const wxString& label : labels)
        if (label.Contains("\tCtrl-"))
            mains.push_back(label.AfterFirst('\t'));
    ASSERT_EQ(mains.size(), 2u);
    EXPECT_EQ(mains[0], "Ctrl-1");
    EXPECT_EQ(mains[1], "Ctrl-2");

    wxMenu shifted;
    UpdateWindowMenu(&shifted, true);
    EXPECT_EQ(shifted.GetLabel(ID_MENU_WINDOW_CLOSE), "Close\tCtrl-Shift-W");

    // Choosing the first main window shows it.
    for (std::size_t n = 0; wxWindow* window = GetWindowMenuEntry(n); ++n) {
        // The toolkit decides the order, so the index of the wanted window has to be looked up.
        // The command id is the first window id plus that index, which is how the handler finds
        // the window again. The loop also ends when the entries run out.
        if (window == second) {
            OnWindowMenuCommand(ID_MENU_WINDOW_FIRST + static_cast<int>(n));
            break;
        }
    }
    // Showing just the chosen window proves that the id was mapped to the right entry and not
    // simply to the first main window.
    EXPECT_TRUE(second->IsShown());
    EXPECT_FALSE(first->IsShown());
}

TEST_F(WindowMenuTest, BringAllToFrontShowsHiddenMainWindows)
{
    wxFrame* main = MakeFrame("WM main", false, ID_MAIN_WINDOW);
    wxFrame* hidden = MakeFrame("WM hidden", false);
    // This test builds no menu first, so the command can't rely on a list made for one and must
    // find the new frames itself.
    OnWindowMenuCommand(ID_MENU_WINDOW_BRING_ALL);
    EXPECT_TRUE(main->IsShown());
    EXPECT_FALSE(hidden->IsShown()) << "a hidden ordinary window stays hidden";
}

TEST_F(WindowMenuTest, ClosedWindowEntryDoesNothing)
{
    wxFrame* gone = MakeFrame("WM gone", true);
    wxMenu menu;
    UpdateWindowMenu(&menu, false);
    std::size_t index = 0;
    // The loop also stops at the end of the list, so the assertion below must confirm that the
    // frame was really found before its index is used.
    while (GetWindowMenuEntry(index) && GetWindowMenuEntry(index) != gone)
        ++index;
    ASSERT_EQ(GetWindowMenuEntry(index), gone);
    // Taken out of m_Frames first, or the fixture's destructor would call Destroy on a deleted
    // frame.
    m_Frames.erase(std::find(m_Frames.begin(), m_Frames.end(), gone));
    DestroyNow(gone);
    // The menu has not been rebuilt, so a command for this entry can still arrive. The list must
    // notice the destruction by itself and give null at that index.
    EXPECT_EQ(GetWindowMenuEntry(index), nullptr);
    OnWindowMenuCommand(ID_MENU_WINDOW_FIRST + static_cast<int>(index)); // must not touch the dead window
    OnWindowMenuCommand(ID_MENU_WINDOW_LAST);
}

TEST_F(WindowMenuTest, NoMenuShowsTheDonateItem)
{
    // This menu bar is not attached to a frame that would delete it, so the test has to own it.
    std::unique_ptr<wxMenuBar> eventLog(EventLogMenuBar());
    RemoveHelpDonateItem(eventLog.get());
    EXPECT_EQ(eventLog->FindItem(ID_MENU_HELP_DONATE), nullptr);
    EXPECT_NE(eventLog->FindItem(ID_MENU_HELP_SUPPORT), nullptr);

    // A frame that built its own Help menu with the item loses it.
    wxMenuBar bar;
    // Append passes ownership to the menu bar, so the menus must be made with new even though the
    // bar lives on the stack.
    auto* help = CreateHelpMenu();
    help->Insert(2, ID_MENU_HELP_DONATE, "&Donate (Web)...");
    bar.Append(new wxMenu, "&File");
    bar.Append(help, "&Help");
    RemoveHelpDonateItem(&bar, 7);
    EXPECT_EQ(bar.FindItem(ID_MENU_HELP_DONATE), nullptr);
    EXPECT_NE(bar.FindItem(ID_MENU_ABOUT), nullptr);

    wxMenuBar noHelp;
    noHelp.Append(new wxMenu, "&File");
    // A bar without a Help menu and a null bar must both be accepted quietly, so callers needn't
    // check what their frame has.
    RemoveHelpDonateItem(&noHelp);
    RemoveHelpDonateItem(nullptr);
}

TEST_F(WindowMenuTest, HelpLinksOpenWithTheAccountsBrowser)
{
    CAccountsFixture accounts;
    WindowTest::CTestAccount& account = accounts.AddAccount(77, "carol");
    CFakeLauncher launcher;
    CFakeLauncher::CScope scope(launcher);

    // The account number 0 stands for no account, so the link takes the default route and lands in
    // the opened URLs. With account 77 and a browser of its own, the same function starts that
    // program instead.
    OnHelpWebLink(ID_MENU_HELP_SUPPORT, 0);
    ASSERT_EQ(launcher.m_OpenedUrls.size(), 1u);
    EXPECT_EQ(launcher.m_OpenedUrls[0], GetHelpWebLinkUrl(ID_MENU_HELP_SUPPORT));

    account.m_Preferences.m_Helpers.m_WebBrowserDefault = false;
    account.m_Preferences.m_Helpers.m_WebBrowser = "/bin/true";
    OnHelpWebLink(ID_MENU_HELP_FORUMS, 77);
    ASSERT_EQ(launcher.m_StartedPrograms.size(), 1u);
    EXPECT_EQ(launcher.m_StartedPrograms[0], (CArgumentVector{"/bin/true", GetHelpWebLinkUrl(ID_MENU_HELP_FORUMS)}));

    // Neither id belongs to a web link. The count of 1 comes from the first call of this test and
    // must not grow.
    OnHelpWebLink(ID_MENU_ABOUT, 0);
    OnHelpWebLink(10517, 0);
    EXPECT_EQ(launcher.m_OpenedUrls.size(), 1u) << "ids outside the links open nothing";
    // Counting through the ids relies on the help links having consecutive values from the first
    // to the last.
    for (int id = ID_MENU_HELP_SUPPORT; id <= ID_MENU_HELP_WHATS_NEW; ++id)
        EXPECT_TRUE(GetHelpWebLinkUrl(id).StartsWith("https://")) << id;
}

TEST_F(WindowMenuTest, SharedHandlersFindTheirWindow)
{
    wxFrame* frame = MakeFrame("WM handlers", true);
    // The handlers are free functions and are bound without a window. They have to find their
    // frame through the event, which is why each event below needs SetEventObject.
    frame->Bind(wxEVT_MENU, &OnCloseHide, ID_MENU_CLOSE);
    frame->Bind(wxEVT_CHAR_HOOK, &OnCharHook);
    frame->Bind(wxEVT_BUTTON, &SkipEvent, wxID_APPLY);
    int closeRequests = 0;
    frame->Bind(wxEVT_CLOSE_WINDOW, [&](wxCloseEvent& event) {
        ++closeRequests;
        // The veto keeps the frame alive, as the later events and the fixture's destructor still
        // need it.
        event.Veto();
    });

    wxCommandEvent hide(wxEVT_MENU, ID_MENU_CLOSE);
    hide.SetEventObject(frame);
    frame->GetEventHandler()->ProcessEvent(hide);
    EXPECT_FALSE(frame->IsShown());

    wxKeyEvent escape(wxEVT_CHAR_HOOK);
    escape.m_keyCode = WXK_ESCAPE;
    escape.SetEventObject(frame);
    frame->GetEventHandler()->ProcessEvent(escape);
    // The count is 1 and not 2, which also shows that hiding the frame earlier sent no close
    // request.
    EXPECT_EQ(closeRequests, 1) << "Escape asks to close; the window may veto";

    wxKeyEvent letter(wxEVT_CHAR_HOOK);
    letter.m_keyCode = 'A';
    letter.SetEventObject(frame);
    EXPECT_FALSE(frame->GetEventHandler()->ProcessEvent(letter)) << "other keys go on";
    EXPECT_EQ(closeRequests, 1);

    wxCommandEvent apply(wxEVT_BUTTON, wxID_APPLY);
    apply.SetEventObject(frame);
    EXPECT_FALSE(frame->GetEventHandler()->ProcessEvent(apply)) << "SkipEvent lets it go on";
}

TEST_F(WindowMenuTest, AccountHandlersTakeTheAccountOnlyFromAPersistentFrame)
{
    CAccountsFixture accounts;
    accounts.AddAccount(77, "carol");
    std::vector<std::pair<std::int32_t, wxWindow*>> shown;
    // The recorder replaces the real About window, so nothing opens and the test can compare the
    // account and the parent it was given. It refers to a local vector and is therefore good for
    // this test only.
    GetAccountServices().m_ShowAbout = [&](std::int32_t account, wxWindow* parent) {
        shown.emplace_back(account, parent);
    };
    auto* persistent = new CPersistentFrame(77, wxString(), nullptr, wxID_ANY, "WM persistent");
    m_Frames.push_back(persistent);
    auto* menuBar = new wxMenuBar;
    auto* help = new wxMenu;
    menuBar->Append(help, "&Help");
    // Attaching the menu bar is what links the menu to a frame. When the event comes from the
    // menu, this is the path by which the handler gets back to the persistent frame and its
    // account.
    persistent->SetMenuBar(menuBar);
    wxFrame* plain = MakeFrame("WM plain", false);
    wxEvtHandler neither;

    struct Case
    {
        const char* Label;
        wxObject* Object;
        std::int32_t Account;
        wxWindow* Parent;
    };
    // The account is known only to a persistent frame, reached directly or through its menu. A
    // plain frame still serves as the parent but gives account 0, and an object that is neither
    // window nor menu gives neither.
    const Case kCases[] = {
        {"a persistent frame", persistent, 77, persistent},
        {"a menu of a persistent frame", help, 77, persistent},
        {"a frame of another class", plain, 0, plain},
        {"an object that is no window and no menu", &neither, 0, nullptr},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.Label);
        shown.clear();
        wxCommandEvent about(wxEVT_MENU, ID_MENU_ABOUT);
        about.SetEventObject(c.Object);
        OnMenuAbout(about);
        // The list was cleared for this row, so exactly one call must have been recorded. The
        // check is an assertion because the next lines read the first element.
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].first, c.Account);
        EXPECT_EQ(shown[0].second, c.Parent);
    }
}

} // namespace
