// The Preferences window of a logged-in account: the doors through which the main window, the
// tray, the event log and the conversations open it, whose child it is, and what closing it brings
// up to date in the account's other windows.
#include "core/AccountServices.h"
#include "core/ModalWindows.h"
#include "core/PersistentFrame.h"
#include "core/SharedHandlers.h"
#include "layouts/PreferencesClientPagesLayouts.h"
#include "layouts/PreferencesLayouts.h"
#include "preferences/PageControls.h"
#include "preferences/PreferencesDlg.h"
#include "preferences/PreferencesPage.h"
#include "preferences/PreferencesPageTable.h"
#include "preferences/PreferencesPrompts.h"
#include "session/AccountServicesBinding.h"
#include "tests/preferences/PreferencesFixture.h"
#include "tests/session/SessionFixture.h"

namespace {

// The account's main window as the Preferences window sees it: it counts the two refresh events.
class CMainWindowDouble : public wxFrame
{
public:
    // Both events are handled by the frame itself, so they are counted whether they are sent at
    // once or posted and delivered when events are pumped.
    CMainWindowDouble() : wxFrame(nullptr, wxID_ANY, "Alice")
    {
        Bind(EVT_CONTACT_LIST_REFRESH, [this](wxCommandEvent&) { ++m_Refreshes; });
        Bind(EVT_CONTACT_FILTER, [this](wxCommandEvent&) { ++m_Filters; });
    }
    int m_Refreshes = 0;
    int m_Filters = 0;
};

// Built on a real login, so the prompts and error boxes are not replaced here; a test that would
// open one has to put in its own. Of the other fixture's header it borrows only the page with
// counters.
class PreferencesSessionTest : public SessionFixture
{
protected:
    void SetUp() override
    {
        SessionFixture::SetUp();
        // Copies are taken before the installs below, so TearDown brings back the state from
        // before this test.
        m_SavedAccountServices = GetAccountServices();
        m_SavedWindowServices = GetContactWindowServices();
        m_SavedConversations = GetConversationImplementations();
        InstallAccountServices();
        InstallPreferencesWindow();
        // Set after InstallPreferencesWindow, so the counters are what the window finds.
        GetContactWindowServices().m_RefreshFileTransferManager = [this](CClientCore&) { ++m_ManagerRefreshes; };
        for (CConversationWindows* windows :
             {&GetConversationImplementations().m_Single, &GetConversationImplementations().m_Grouped}) {
            windows->m_RefreshToolbars = [this](CClientCore&) { ++m_ToolbarRefreshes; };
            windows->m_Show = [this](CClientCore&, bool show) { m_Shown.push_back(show); };
        }
        m_Session = MakeSession("Alice", "wonderland", m_Status);
        ASSERT_TRUE(Login(m_Session, m_Status));
        ASSERT_EQ(m_Status.Count(EVT_LOGGED_IN), 1);
        // Never deleted by hand: as a top-level window it is destroyed by the loop in TearDown.
        m_Main = new CMainWindowDouble;
        SetSessionMainFrame(&Account(), m_Main);
    }

    void TearDown() override
    {
        // Windows go first, while the session and its account still exist; the base fixture is
        // torn down last. The hooks are put back in between, since the fakes capture this object.
        for (wxWindow* window : wxTopLevelWindows)
            window->Destroy();
        wxTheApp->ProcessIdle();
        TestSupport::PumpFor(std::chrono::milliseconds(20));
        for (const auto& entry : m_SavedMakers)
            SetPreferencesPageMaker(entry.first, entry.second);
        GetConversationImplementations() = m_SavedConversations;
        GetContactWindowServices() = m_SavedWindowServices;
        GetAccountServices() = m_SavedAccountServices;
        SessionFixture::TearDown();
    }

    CClientCore& Account() { return *m_Session->GetClientCore(); }

    void UseTestPage(const wxString& text, CTestPage::CCounts& counts)
    {
        // The new maker is installed in any case, but emplace keeps an entry that is already
        // there, so the maker from before the first call is the one restored.
        m_SavedMakers.emplace(text, SetPreferencesPageMaker(text, [&counts](CClientCore& account, wxWindow* page) {
                                  return std::make_unique<CTestPage>(account, page, wxSize(80, 80), counts);
                              }));
    }

    CStatusRecorder m_Status;
    CServerSession* m_Session = nullptr;
    CMainWindowDouble* m_Main = nullptr;
    int m_ManagerRefreshes = 0;
    int m_ToolbarRefreshes = 0;
    std::vector<bool> m_Shown;

private:
    CAccountServices m_SavedAccountServices;
    CContactWindowServices m_SavedWindowServices;
    CConversationImplementations m_SavedConversations;
    std::map<wxString, CPreferencesPageMaker> m_SavedMakers;
};

TEST_F(PreferencesSessionTest, AConversationOpensTheWindowAsAChildOfTheMainWindow)
{
    const std::int32_t id = Account().GetUserId();
    auto* conversation = new CPersistentFrame(id, wxString(), m_Main, wxID_ANY, "bob");
    // The same number is bound and sent, so the event reaches the handler that a conversation's
    // menu would call.
    conversation->Bind(wxEVT_MENU, &OnMenuPreferences, 5019);
    wxCommandEvent command(wxEVT_MENU, 5019);
    command.SetEventObject(conversation);
    conversation->GetEventHandler()->ProcessEvent(command);
    CPreferencesDlg* dialog = CPreferencesDlg::Find(id);
    ASSERT_TRUE(dialog);
    // The event came from the conversation, but the parent is the main window; the next step
    // depends on that.
    EXPECT_EQ(dialog->GetParent(), m_Main);
    EXPECT_TRUE(dialog->IsShown());
    EXPECT_EQ(dialog->GetTitle(), "Preferences (Alice)");

    // Destroying a window takes its children with it. A dialog that was a child of the
    // conversation would vanish here.
    conversation->Destroy();
    wxTheApp->ProcessIdle();
    EXPECT_EQ(CPreferencesDlg::Find(id), dialog);

    // The doors of the main window and the tray raise the same window, at the asked page.
    GetAccountServices().m_ShowPreferences(id, m_Main);
    GetContactWindowServices().m_ShowAwayPreferences(Account(), m_Main);
    EXPECT_EQ(CPreferencesDlg::Find(id), dialog);
    EXPECT_EQ(dialog->GetSelectedPageName(), "Away / Idle");
    GetContactWindowServices().m_ShowContactIconPreferences(Account(), m_Main);
    // When feature 24 is off there is no such page to go to, and the window stays on the page
    // chosen just before.
    EXPECT_EQ(dialog->GetSelectedPageName(), Account().IsFeatureEnabled(24) ? "Contact Icons" : "Away / Idle");

    // Log-off closes it.
    GetContactWindowServices().m_ClosePreferences(Account());
    EXPECT_EQ(CPreferencesDlg::Find(id), nullptr);
}

TEST_F(PreferencesSessionTest, ClosingBringsUpToDateWhatThePagesOpenedConcern)
{
    CTestPage::CCounts themes;
    CTestPage::CCounts contactList;
    UseTestPage("Themes", themes);
    UseTestPage("Contact List", contactList);
    // Turns on all 128 feature bits, whatever the login granted, so no page is left out because
    // its feature is off.
    Account().SetFeatureMask({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                              0xFF, 0xFF});
    struct Case
    {
        std::vector<const char*> pages;
        int refreshes, filters, toolbars, managers;
    };
    // Opening "Themes" asks for a full refresh plus the toolbars and the transfer manager, while
    // "Contact List" alone asks only for the filter. The last row shows that the full refresh
    // takes the place of the filter: 1 and 0, not 1 and 1.
    const Case kCases[] = {
        {{}, 0, 0, 0, 0},
        {{"Contact List"}, 0, 1, 0, 0},
        {{"Themes"}, 1, 0, 1, 1},
        {{"Contact List", "Themes"}, 1, 0, 1, 1},
    };
    for (const Case& test : kCases) {
        // The counters belong to the fixture and run on, so each row starts them from zero.
        m_Main->m_Refreshes = m_Main->m_Filters = m_ToolbarRefreshes = m_ManagerRefreshes = 0;
        CPreferencesDlg* dialog = ShowPreferencesDlg(&Account(), nullptr);
        for (const char* page : test.pages)
            dialog->GetTree()->SelectItem(dialog->FindItem(page));
        dialog->Close(false);
        // Gives events that were posted rather than sent the chance to arrive before the counters
        // are read.
        TestSupport::PumpFor(std::chrono::milliseconds(20));
        SCOPED_TRACE(test.pages.size());
        EXPECT_EQ(CPreferencesDlg::Find(Account().GetUserId()), nullptr);
        EXPECT_EQ(m_Main->m_Refreshes, test.refreshes);
        EXPECT_EQ(m_Main->m_Filters, test.filters);
        EXPECT_EQ(m_ToolbarRefreshes, test.toolbars);
        EXPECT_EQ(m_ManagerRefreshes, test.managers);
    }
    // Never cleared in the loop, so this speaks for all four closings: an account that has not
    // been set to away leaves its conversations as they are.
    EXPECT_TRUE(m_Shown.empty());
}

TEST_F(PreferencesSessionTest, ClosingWhileAwayShowsOrHidesTheConversationsAsTheAwayPageSays)
{
    Account().SetPresenceState(CClientCore::PRESENCE_AWAY);
    // Hiding comes first, so the expected record is false and then true, with one call for each
    // closing although two kinds of conversation windows are hooked.
    for (const bool hide : {true, false}) {
        Account().GetPreferences().m_Away.SetHideWhenAway(hide);
        ShowPreferencesDlg(&Account(), nullptr)->Close(false);
    }
    // The parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(m_Shown, (std::vector<bool>{false, true}));
}

// The log-off (a dropped connection, say) reaches the window while a page's box is open. The box
// runs its own loop, idle time included, on the stack of the page code that asked; when it
// returns that code goes on, so the window and its page must still be there and close after.
TEST_F(PreferencesSessionTest, ALogOffWhileABoxIsOpenClosesTheWindowOnceTheBoxHasReturned)
{
    const std::int32_t id = Account().GetUserId();
    // The fixture does not restore the prompts, so each pass of the loop puts this copy back
    // before the next window opens.
    const CPreferencesPrompts saved = GetPreferencesPrompts();
    const wxString exportPath = wxString::FromUTF8(::testing::TempDir()) + "quit-export.txt";
    struct Case
    {
        const char* name;
        std::function<void(CPreferencesDlg&)> act;
    };
    const auto click = [](int button) {
        // The event goes to the dialog itself and the handler is picked by id alone, so no button
        // has to be found.
        return [button](CPreferencesDlg& dialog) {
            wxCommandEvent event(wxEVT_BUTTON, button);
            dialog.GetEventHandler()->ProcessEvent(event);
        };
    };
    const Case kCases[] = {
        {"Restore Defaults", click(ID_PREFERENCES_RESTORE_DEFAULTS)},
        {"Undo Changes", click(ID_PREFERENCES_UNDO)},
        // Auto-receive without a folder: leaving asks whether to choose one now.
        {"leaving a page that asks",
         [](CPreferencesDlg& dialog) {
             CPreferencesPage& page = *dialog.GetCurrentPage();
             page.SetChecked(ID_TRANSFER_AUTO_RECEIVE, true);
             SetLabelText(page, ID_TRANSFER_RECEIVE_FOLDER, "/no/such/folder");
             dialog.GetTree()->SelectItem(dialog.FindItem("Alerts"));
         }},
        {"the export's file chooser", [](CPreferencesDlg& dialog) { dialog.Export(); }},
    };
    for (const Case& test : kCases) {
        SCOPED_TRACE(test.name);
        CPreferencesDlg* dialog = ShowPreferencesDlg(&Account(), nullptr);
        // Each case starts on this page, because the one about leaving needs its controls.
        dialog->GetTree()->SelectItem(dialog->FindItem("File Transfer"));
        ASSERT_TRUE(dialog->GetCurrentPage());
        int asked = 0;
        int choosers = 0;
        // Both flags start as the opposite of what is expected, so a box that never opened cannot
        // pass the checks.
        bool keptWhileOpen = false;
        bool secondAnswer = true;
        // Plays the part of the box's own loop: the log-off asks for the close, and the idle pass
        // then deletes whatever was already queued. A window destroyed too early would be gone by
        // the next line.
        const auto logOffWhileOpen = [&] {
            ++asked;
            GetContactWindowServices().m_ClosePreferences(Account());
            wxTheApp->ProcessIdle();
            // The dialog is touched only after Find has confirmed that it still exists.
            keptWhileOpen = CPreferencesDlg::Find(id) == dialog && dialog->GetCurrentPage();
            // Nothing more is asked over a window that is to close.
            secondAnswer = AskPreferencesQuestion(dialog->GetHostPanel(), "Second", "Again?", wxICON_QUESTION);
        };
        CPreferencesPrompts& prompts = GetPreferencesPrompts();
        prompts.m_AskYesNo = [&](wxWindow*, const wxString&, const wxString&, long) {
            logOffWhileOpen();
            // Yes makes the page code carry on with its action after the box, on a window that is
            // due to close.
            return true;
        };
        // A real path is returned, so the export goes on to its file after the log-off has come
        // in.
        prompts.m_ChooseExportFile = [&](wxWindow*, const wxString&, bool, bool&) {
            logOffWhileOpen();
            return exportPath;
        };
        prompts.m_ChooseFolder = [&](wxWindow*, const wxString&, const wxString&) {
            ++choosers;
            return wxString();
        };

        test.act(*dialog);
        EXPECT_EQ(asked, 1);
        EXPECT_TRUE(keptWhileOpen);
        // The fake would have answered yes, so false means that the second question never reached
        // it; the count of one above says the same.
        EXPECT_FALSE(secondAnswer);
        EXPECT_EQ(CPreferencesDlg::Find(id), dialog) << "closes only after the code after the box ran";
        // The close waits for the event loop, which runs only after the page code has left the
        // stack.
        EXPECT_TRUE(TestSupport::PumpUntil([id] { return CPreferencesDlg::Find(id) == nullptr; }));
        // The yes to choosing a folder now would otherwise lead straight to this chooser.
        EXPECT_EQ(choosers, 0) << "the folder chooser that leaving asked for is not shown";
        // The mark has to go with the window, since the next case opens a new one for the same
        // account id.
        EXPECT_FALSE(CModalWindows::Get().IsClosing(id));
        GetPreferencesPrompts() = saved;
    }
    // Only the export case can leave a file here, and the fixture's clean-up does not cover it.
    if (wxFileExists(exportPath))
        wxRemoveFile(exportPath);
}

} // namespace
