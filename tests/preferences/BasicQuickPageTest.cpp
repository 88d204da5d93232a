// "Basic / Quick" in the Preferences window with its real controls: what it shows, what leaving
// it stores, the conversation windows it closes, its folders and their choosers, and the URL
// history that a log folder brings along.
#include "conversations/URLHistory.h"
#include "preferences/BasicQuickPage.h"
#include "tests/preferences/PreferencesFixture.h"

namespace {

// Runs the page inside the real preferences dialog: a test fills an account's preference groups,
// opens the dialog, works the controls by id and compares the groups afterwards. Values reach the
// controls when the page opens and return to the groups when it is left, be it by selecting
// another page, closing the dialog or exporting, so checks on stored values have to follow one of
// these steps. The fixture stands in for the choosers, answering with m_ChosenFolder or
// m_ChosenFile and recording folder requests, and counts closed conversations by grouped mode.
class BasicQuickPageTest : public PreferencesFixture
{
protected:
    // Relies on the dialog opening with this page selected. A different page is recorded as a
    // failure, but the dialog is still returned.
    CPreferencesDlg* Open(CClientCore& account)
    {
        CPreferencesDlg* dialog = ShowPreferencesDlg(&account, nullptr);
        EXPECT_EQ(dialog->GetSelectedPageName(), "Basic / Quick");
        return dialog;
    }
    // Asks for the host panel on each call instead of keeping a pointer, so the helpers built on
    // it work on the current page after switching away and back.
    static wxWindow* Page(CPreferencesDlg* dialog) { return dialog->GetHostPanel(); }
    static wxChoice* Bandwidth(CPreferencesDlg* dialog) { return Control<wxChoice>(Page(dialog), ID_BASIC_BANDWIDTH); }
    static wxString Label(CPreferencesDlg* dialog, int id) { return Page(dialog)->FindWindow(id)->GetLabel(); }
    static bool Checked(CPreferencesDlg* dialog, int id) { return Control<wxCheckBox>(Page(dialog), id)->GetValue(); }
    // Adds up the counts of both modes, the map being keyed by the grouped flag: one closing under
    // false and none under true gives 1.
    int ClosedConversations() const
    {
        int total = 0;
        for (const auto& entry : m_ConversationsClosed)
            total += entry.second;
        return total;
    }
};

TEST_F(BasicQuickPageTest, ShowsTheGroupsAndStoresThemWhenLeft)
{
    CClientCore& alice = MakeAccount("alice", 7);
    CPreferenceStore& store = alice.GetPreferences();
    const std::string logs = MakeFolder("Logs");
    store.m_Chat.m_Grouped = false;
    store.m_Chat.m_ShowSend = true;
    store.m_ContactListClient.m_DisplayInTaskbar = false;
    store.m_Logging.m_ChatLocation = wxString::FromUTF8(logs);
    // All three have to be on for the box to show as checked; with only some of them on it shows
    // unchecked.
    store.m_Logging.m_ChatLogging = store.m_Logging.m_RoomLogging = store.m_Logging.m_URLHistory = true;
    store.m_StatusProfile.SetStatusProfile("Boat builder");

    CPreferencesDlg* dialog = Open(alice);
    EXPECT_FALSE(Checked(dialog, ID_BASIC_GROUPED));
    EXPECT_TRUE(Checked(dialog, ID_BASIC_SHOW_SEND));
    EXPECT_FALSE(Checked(dialog, ID_BASIC_TASKBAR));
    EXPECT_TRUE(Checked(dialog, ID_BASIC_LOG));
    EXPECT_EQ(Label(dialog, ID_BASIC_LOG_FOLDER).utf8_string(), logs);
    EXPECT_TRUE(Page(dialog)->FindWindow(ID_BASIC_LOG_BROWSE)->IsEnabled());
    EXPECT_FALSE(Checked(dialog, ID_BASIC_SHARE));
    // Sharing was not set above, so these checks rest on a new account starting with it off.
    EXPECT_FALSE(Page(dialog)->FindWindow(ID_BASIC_SHARE_BROWSE)->IsEnabled());
    EXPECT_FALSE(Page(dialog)->FindWindow(ID_BASIC_SHARE_FOLDER)->IsEnabled());
    EXPECT_EQ(Control<wxTextCtrl>(Page(dialog), ID_PROFILE_TEXT)->GetValue(), "Boat builder");
    EXPECT_FALSE(dialog->GetUndoButton()->IsEnabled());
    EXPECT_TRUE(dialog->GetRestoreDefaultsButton()->IsEnabled());

    // The folder's controls follow their box.
    Toggle(Page(dialog), ID_BASIC_SHARE);
    EXPECT_TRUE(Page(dialog)->FindWindow(ID_BASIC_SHARE_BROWSE)->IsEnabled());
    // The second toggle puts the box back to the value it was shown with, so sharing counts as
    // unchanged when the page goes.
    Toggle(Page(dialog), ID_BASIC_SHARE);

    Toggle(Page(dialog), ID_BASIC_SHOW_SEND);
    Toggle(Page(dialog), ID_BASIC_TASKBAR);
    Control<wxTextCtrl>(Page(dialog), ID_PROFILE_TEXT)->SetValue("Boat builder, Springfield");
    EXPECT_TRUE(store.m_Chat.m_ShowSend); // nothing is stored before the page goes
    Select(*dialog, "Client");
    EXPECT_FALSE(store.m_Chat.m_ShowSend);
    EXPECT_TRUE(store.m_ContactListClient.m_DisplayInTaskbar);
    EXPECT_EQ(store.m_StatusProfile.GetStatusProfile(), "Boat builder, Springfield");
    // m_ShowSend changed in the same group as m_Grouped, yet only a change of m_Grouped may close
    // conversations.
    EXPECT_EQ(ClosedConversations(), 0);
}

TEST_F(BasicQuickPageTest, MixedBandwidthStaysUntilAPresetIsPicked)
{
    CClientCore& alice = MakeAccount("alice", 7);
    CPreferenceStore& store = alice.GetPreferences();
    // Chunk size 2048 belongs with connection 0, and connection 2 with 8192, so this pair matches
    // no preset and "Mixed" joins the three presets as a fourth choice.
    store.m_FileTransfer.m_ChunkSize = 2048;
    store.m_Voice.m_Connection = 2;

    CPreferencesDlg* dialog = Open(alice);
    ASSERT_EQ(Bandwidth(dialog)->GetCount(), 4u);
    EXPECT_EQ(Bandwidth(dialog)->GetStringSelection(), "Mixed");
    // "Mixed" stands for no numbers of its own, so leaving with it selected has to keep both
    // values as they were.
    Select(*dialog, "Client");
    EXPECT_EQ(store.m_FileTransfer.m_ChunkSize, 2048);
    EXPECT_EQ(store.m_Voice.m_Connection, 2);

    Select(*dialog, "Basic / Quick");
    Bandwidth(dialog)->SetStringSelection("LAN");
    // Restore Defaults only shows the groups again: "Mixed" comes back once.
    Click(dialog, ID_PREFERENCES_RESTORE_DEFAULTS);
    EXPECT_EQ(Bandwidth(dialog)->GetStringSelection(), "Mixed");
    // Still 4 and not 5: showing the groups a second time must not append another "Mixed".
    EXPECT_EQ(Bandwidth(dialog)->GetCount(), 4u);
    Bandwidth(dialog)->SetStringSelection("LAN");
    Select(*dialog, "Client");
    EXPECT_EQ(store.m_FileTransfer.m_ChunkSize, 8192);
    // "LAN" is the pair 8192 and 2. The connection already was 2, so only the chunk size moves.
    EXPECT_EQ(store.m_Voice.m_Connection, 2);

    Select(*dialog, "Basic / Quick");
    // The stored pair now matches a preset, so the reopened page offers the three presets without
    // "Mixed".
    EXPECT_EQ(Bandwidth(dialog)->GetCount(), 3u);
    EXPECT_EQ(Bandwidth(dialog)->GetStringSelection(), "LAN");
}

TEST_F(BasicQuickPageTest, ChangingGroupedClosesTheConversationsOfTheOldModeOnce)
{
    CClientCore& alice = MakeAccount("alice", 7);
    alice.GetPreferences().m_Chat.m_Grouped = false;
    CPreferencesDlg* dialog = Open(alice);
    Toggle(Page(dialog), ID_BASIC_GROUPED);

    // The export stores the new value; leaving afterwards closes nothing more.
    m_ChosenFile = Path("alice.txt");
    Click(dialog, ID_PREFERENCES_EXPORT);
    // The key is the mode being left: going from ungrouped to grouped closes the windows counted
    // under false.
    EXPECT_EQ(m_ConversationsClosed[false], 1);
    EXPECT_TRUE(alice.GetPreferences().m_Chat.m_Grouped);
    EXPECT_TRUE(CloseByUser(dialog));
    // The export has to renew the values the page compares with. Were they still the ones from
    // opening, closing would see the change from false to true again and count 2.
    EXPECT_EQ(m_ConversationsClosed[false], 1);
    EXPECT_EQ(m_ConversationsClosed[true], 0);

    // Leaving without a change closes nothing.
    dialog = Open(alice);
    Select(*dialog, "Client");
    // The counts are not reset between dialogs, so 1 is the earlier closing and nothing was added.
    EXPECT_EQ(ClosedConversations(), 1);
}

TEST_F(BasicQuickPageTest, FoldersAreChosenAndStoredOnlyWhenTheyExist)
{
    CClientCore& alice = MakeAccount("alice", 7);
    CPreferenceStore& store = alice.GetPreferences();
    const std::string shared = MakeFolder("Shared files");
    CPreferencesDlg* dialog = Open(alice);

    // A chooser that is cancelled leaves the label alone.
    Toggle(Page(dialog), ID_BASIC_SHARE);
    // m_ChosenFolder has not been set yet, which the fixture's chooser takes as a cancel.
    Click(Page(dialog), ID_BASIC_SHARE_BROWSE);
    ASSERT_EQ(m_FolderRequests.size(), 1u);
    EXPECT_EQ(m_FolderRequests[0].first, "Shared Files Folder");
    EXPECT_EQ(m_FolderRequests[0].second, "");
    EXPECT_EQ(Label(dialog, ID_BASIC_SHARE_FOLDER), "");

    m_ChosenFolder = shared;
    Click(Page(dialog), ID_BASIC_SHARE_BROWSE);
    EXPECT_EQ(Label(dialog, ID_BASIC_SHARE_FOLDER).utf8_string(), shared);
    // Starting again from the folder shown.
    Click(Page(dialog), ID_BASIC_SHARE_BROWSE);
    // Nothing has been stored at this point, so the starting folder must come from the label and
    // not from the preferences.
    EXPECT_EQ(m_FolderRequests.back().second, shared);

    // The log folder was chosen, then removed before the page went.
    Toggle(Page(dialog), ID_BASIC_LOG);
    m_ChosenFolder = MakeFolder("Logs soon gone");
    Click(Page(dialog), ID_BASIC_LOG_BROWSE);
    EXPECT_EQ(m_FolderRequests.back().first, "Logging Folder");
    // Were the folder still there, the checks below would run against a valid log folder, so the
    // test stops if removal fails.
    ASSERT_TRUE(wxFileName::Rmdir(wxString::FromUTF8(m_ChosenFolder)));
    // Set straight in the store while the page is open. Finding it off afterwards shows that a
    // missing folder clears this switch too, not just the ones behind the box.
    store.m_Logging.m_LogEventsToDisk = true;

    Select(*dialog, "Client");
    // Sharing is kept as two opposite flags, and switching it on has to write both. The valid
    // share folder is stored even though the log folder in the same pass is refused.
    EXPECT_TRUE(store.m_FileSharing.m_EnableFileSharing);
    EXPECT_FALSE(store.m_FileSharing.m_DisableFileSharing);
    EXPECT_EQ(store.m_FileSharing.m_ShareFolder.utf8_string(), shared);
    EXPECT_EQ(store.m_Logging.m_ChatLocation, "");
    EXPECT_FALSE(store.m_Logging.m_ChatLogging);
    EXPECT_FALSE(store.m_Logging.m_LogEventsToDisk);
}

TEST_F(BasicQuickPageTest, UncheckingLoggingTurnsOffTheEventLogOnDiskToo)
{
    CClientCore& alice = MakeAccount("alice", 7);
    CLoggingPreferences& logging = alice.GetPreferences().m_Logging;
    logging.m_ChatLocation = wxString::FromUTF8(MakeFolder("Logs"));
    logging.m_ChatLogging = logging.m_RoomLogging = logging.m_URLHistory = logging.m_LogEventsToDisk = true;
    CPreferencesDlg* dialog = Open(alice);
    Toggle(Page(dialog), ID_BASIC_LOG);
    EXPECT_FALSE(Page(dialog)->FindWindow(ID_BASIC_LOG_BROWSE)->IsEnabled());
    EXPECT_TRUE(CloseByUser(dialog));
    EXPECT_FALSE(logging.m_ChatLogging || logging.m_RoomLogging || logging.m_URLHistory || logging.m_LogEventsToDisk);
    // Unchecking the box clears the switches but keeps the folder.
    EXPECT_FALSE(logging.m_ChatLocation.empty());
    // Closing saved it.
    EXPECT_FALSE(m_Config->ReadBool("/alice/Preferences/Logging Preferences/LogEventsToDisk", true));
}

TEST_F(BasicQuickPageTest, TakingALogFolderMergesTheUrlHistoryKeptThere)
{
    const std::string logs = MakeFolder("Logs");
    // Installed before either account is made, so that both work with a real CURLHistory.
    m_Environment.m_MakeUrlHistory = [](CClientCore& account) { return std::make_unique<CURLHistory>(account); };
    CClientCore& earlier = MakeAccount("alice", 7);
    earlier.GetPreferences().m_Logging.m_ChatLocation = wxString::FromUTF8(logs);
    earlier.GetPreferences().m_Logging.m_URLHistory = true;
    ASSERT_TRUE(GetAccountURLHistory(earlier)->GetList().Add("http://harbour.example/", "", "bob", 1700000000));
    // The second account can only meet this link through the folder, so it has to be on disk
    // before that folder is chosen.
    ASSERT_TRUE(GetAccountURLHistory(earlier)->SaveFile());

    CClientCore& alice = MakeAccount("alice", 8);
    alice.GetPreferences().m_Logging.m_ChatLocation.clear();
    CURLHistory* history = GetAccountURLHistory(alice);
    // Starts the list empty, so a link found at the end can only have come from the merge.
    history->GetList().Clear();
    CPreferencesDlg* dialog = Open(alice);
    Toggle(Page(dialog), ID_BASIC_LOG);
    m_ChosenFolder = logs;
    Click(Page(dialog), ID_BASIC_LOG_BROWSE);
    Select(*dialog, "Client");
    EXPECT_TRUE(alice.GetPreferences().m_Logging.m_ChatLogging);
    // The pointer was taken before the folder was chosen, so the link has to be added to this same
    // history object rather than to a replacement.
    EXPECT_NE(history->GetList().Find("http://harbour.example/"), nullptr);
}

} // namespace
