// "File Transfer" and "File Sharing" in the Preferences window with their real controls: what they
// show and store, their defaults, the limits of the counts, and the folders they need.
#include "tests/preferences/ClientPagesFixture.h"

namespace {

// Takes two preference pages through a full cycle with real controls: a test fills an account's
// group, opens the page, reads or changes controls by id, leaves, and compares the group with what
// it expects. The group is held by reference, so whatever the page writes is seen at once, even
// before the page is left. Leave returns false when the page refuses to go. Questions are answered
// from m_Answers and recorded in m_Asked, folder choosers take m_ChosenFolder and are recorded in
// m_FolderRequests, and both records grow for the whole length of a test.
class FilePagesTest : public ClientPagesFixture
{
protected:
    // The control is dereferenced straight away, so the id has to belong to a wxTextCtrl on that
    // page. UTF-8 lets the result be compared with std::to_string and plain literals.
    static std::string Text(wxWindow* page, int id) { return Control<wxTextCtrl>(page, id)->GetValue().utf8_string(); }
};

// One row of the round trip below. Rows are filled by position, so the order of the members is
// part of the table: swapping two bools would still compile and test the wrong fields.
struct CTransferState
{
    int ChunkSize;
    bool Compression;
    int MaxUploads;
    int MaxDownloads;
    bool ShowManager;
    bool Prompt;
    bool AutoReceive;
    // True stands for the folder the test makes, false for an empty path; the real path is known
    // only once the test runs.
    bool Folder;
    int RetryTimes;
    int RetryInterval;
    bool RetryLogsIn;
};

TEST_F(FilePagesTest, FileTransferShowsAndStoresTheGroupAsItIs)
{
    const std::string downloads = MakeFolder("incoming files");
    CClientCore& alice = MakeAccount("alice", 7);
    CFileTransferPreferences& transfer = alice.GetPreferences().m_FileTransfer;
    // The counts reach their ends, 0 and 99 for uploads, downloads and retries, 10 and 999 for the
    // interval, so a limit set too tight fails here. Each row with AutoReceive on also has a
    // folder; without one the page would switch it off or ask, and the row would not come back as
    // it was.
    const CTransferState kStates[] = {
        {8192, false, 4, 4, true, true, false, true, 3, 60, true},
        {2048, true, 0, 99, false, false, true, true, 0, 10, false},
        {8192, true, 99, 0, true, false, true, true, 99, 999, true},
        {2048, false, 1, 2, false, true, false, false, 5, 11, false},
    };
    for (const CTransferState& state : kStates) {
        transfer.m_ChunkSize = state.ChunkSize;
        transfer.m_Compression = state.Compression;
        transfer.m_MaxUploads = state.MaxUploads;
        transfer.m_MaxDownloads = state.MaxDownloads;
        transfer.m_ShowManager = state.ShowManager;
        transfer.m_PromptForDescription = state.Prompt;
        transfer.m_AutoReceive = state.AutoReceive;
        transfer.m_DefaultReceivePath = state.Folder ? wxString::FromUTF8(downloads) : wxString();
        transfer.m_RetryTimes = state.RetryTimes;
        transfer.m_RetryInterval = state.RetryInterval;
        transfer.m_RetryLogsIn = state.RetryLogsIn;
        // These two fields have no control on the page. They get values of their own so that a
        // page storing a fresh group, instead of changing only its own fields, is caught below.
        transfer.m_RecentSendPath = "/elsewhere";
        transfer.m_Speed = 17;
        wxWindow* page = OpenPage(alice, "File Transfer");
        // The group holds a size but the list shows a connection kind: 2048 reads as Dial-up, 8192
        // as Broadband.
        EXPECT_EQ(Control<wxChoice>(page, ID_TRANSFER_CHUNK_SIZE)->GetStringSelection(),
                  state.ChunkSize == 2048 ? "Dial-up" : "Broadband");
        EXPECT_EQ(Text(page, ID_TRANSFER_MAX_UPLOADS), std::to_string(state.MaxUploads));
        EXPECT_EQ(Text(page, ID_TRANSFER_RETRY_INTERVAL), std::to_string(state.RetryInterval));
        EXPECT_EQ(Checked(page, ID_TRANSFER_AUTO_RECEIVE), state.AutoReceive);
        EXPECT_EQ(Label(page, ID_TRANSFER_RECEIVE_FOLDER), state.Folder ? downloads : "");
        // An assertion and not an expectation: if the page refused to go, the next row would start
        // from a page still open with the old values.
        ASSERT_TRUE(Leave(alice));
        // The trace covers only the checks from here to the end of the loop body. Two rows share
        // each size, so it narrows a failure to two rows.
        SCOPED_TRACE(state.ChunkSize);
        EXPECT_EQ(transfer.m_ChunkSize, state.ChunkSize);
        EXPECT_EQ(transfer.m_Compression, state.Compression);
        EXPECT_EQ(transfer.m_MaxUploads, state.MaxUploads);
        EXPECT_EQ(transfer.m_MaxDownloads, state.MaxDownloads);
        EXPECT_EQ(transfer.m_ShowManager, state.ShowManager);
        EXPECT_EQ(transfer.m_PromptForDescription, state.Prompt);
        EXPECT_EQ(transfer.m_AutoReceive, state.AutoReceive);
        EXPECT_EQ(transfer.m_DefaultReceivePath.utf8_string(), state.Folder ? downloads : "");
        EXPECT_EQ(transfer.m_RetryTimes, state.RetryTimes);
        EXPECT_EQ(transfer.m_RetryInterval, state.RetryInterval);
        EXPECT_EQ(transfer.m_RetryLogsIn, state.RetryLogsIn);
        // Not on this page.
        EXPECT_EQ(transfer.m_RecentSendPath, "/elsewhere");
        EXPECT_EQ(transfer.m_Speed, 17);
    }
    // No row may raise a question, since each one is a valid state.
    EXPECT_TRUE(m_Asked.empty());
}

// Types a text into one field, leaves the page and reads the matching count from the group.
// Leaving is never refused for a bad number; the page stores the nearest limit or the lowest value
// instead.
TEST_F(FilePagesTest, CountsAreStoredWithinTheirLimits)
{
    CClientCore& alice = MakeAccount("alice", 7);
    CFileTransferPreferences& transfer = alice.GetPreferences().m_FileTransfer;
    struct Case
    {
        int Id;
        const char* Typed;
        // A pointer to member lets one loop check different fields: transfer.*c.Count reads
        // whichever count the row names.
        int CFileTransferPreferences::*Count;
        int Stored;
    };
    // The interval has a floor of 10, so "5", "0" and the unreadable "x" all end as 10. The other
    // counts have a floor of 0, which is where "-1" and an empty field end.
    const Case kCases[] = {
        {ID_TRANSFER_RETRY_INTERVAL, "5", &CFileTransferPreferences::m_RetryInterval, 10},
        {ID_TRANSFER_RETRY_INTERVAL, "0", &CFileTransferPreferences::m_RetryInterval, 10},
        {ID_TRANSFER_RETRY_INTERVAL, "x", &CFileTransferPreferences::m_RetryInterval, 10},
        {ID_TRANSFER_RETRY_INTERVAL, "999", &CFileTransferPreferences::m_RetryInterval, 999},
        {ID_TRANSFER_MAX_UPLOADS, "0", &CFileTransferPreferences::m_MaxUploads, 0},
        {ID_TRANSFER_MAX_UPLOADS, "", &CFileTransferPreferences::m_MaxUploads, 0},
        {ID_TRANSFER_MAX_DOWNLOADS, "99", &CFileTransferPreferences::m_MaxDownloads, 99},
        {ID_TRANSFER_RETRY_TIMES, "-1", &CFileTransferPreferences::m_RetryTimes, 0},
        {ID_TRANSFER_RETRY_TIMES, "12", &CFileTransferPreferences::m_RetryTimes, 12},
    };
    // All rows use one account, so each page opens with what the rows before it stored. The
    // interval goes from 10 to 999 this way, which shows that a valid number does replace the
    // stored one.
    for (const Case& c : kCases) {
        wxWindow* page = OpenPage(alice, "File Transfer");
        SetText(page, c.Id, c.Typed);
        ASSERT_TRUE(Leave(alice));
        EXPECT_EQ(transfer.*c.Count, c.Stored) << c.Id << " typed \"" << c.Typed << '"';
    }

    // Longer numbers cannot be typed at all: four digits of an interval become three.
    wxWindow* page = OpenPage(alice, "File Transfer");
    // "1000" is longer than any of the limits, so each field must end exactly full: two characters
    // for the counts, three for the interval. The lengths are unsigned to match the type that
    // length() returns.
    for (const auto& [id, length] : {std::pair{ID_TRANSFER_MAX_UPLOADS, 2u}, std::pair{ID_TRANSFER_MAX_DOWNLOADS, 2u},
                                     std::pair{ID_TRANSFER_RETRY_TIMES, 2u}, std::pair{ID_TRANSFER_RETRY_INTERVAL, 3u}}) {
        auto* field = Control<wxTextCtrl>(page, id);
        // The field opens with its stored number. The interval still holds 999 from the rows
        // above, so without clearing it the length would be 3 before a digit was typed, and the
        // check would prove nothing.
        field->Clear();
        for (const char digit : std::string("1000"))
            field->WriteText(wxString(digit));
        EXPECT_EQ(field->GetValue().length(), length) << id;
    }
    // Only the two limits filter what is typed.
    EXPECT_NE(Control<wxTextCtrl>(page, ID_TRANSFER_MAX_UPLOADS)->GetValidator(), nullptr);
    EXPECT_NE(Control<wxTextCtrl>(page, ID_TRANSFER_MAX_DOWNLOADS)->GetValidator(), nullptr);
    // With no validator the retry count accepts a typed minus sign, so a text such as "-1" can
    // reach the storing step, which turns it into 0.
    EXPECT_EQ(Control<wxTextCtrl>(page, ID_TRANSFER_RETRY_TIMES)->GetValidator(), nullptr);
}

// Checks the mapping in the storing direction, from the picked name to the size, once each way.
TEST_F(FilePagesTest, TheBlockSizeIsChosenByConnectionKind)
{
    CClientCore& alice = MakeAccount("alice", 7);
    CFileTransferPreferences& transfer = alice.GetPreferences().m_FileTransfer;
    // Starting from Broadband makes the pick of Dial-up a real change; the second half then starts
    // from the stored 2048, so picking Broadband is one too.
    transfer.m_ChunkSize = 8192;
    wxWindow* page = OpenPage(alice, "File Transfer");
    auto* choice = Control<wxChoice>(page, ID_TRANSFER_CHUNK_SIZE);
    ASSERT_EQ(choice->GetCount(), 2u);
    EXPECT_EQ(choice->GetString(0), "Dial-up");
    EXPECT_EQ(choice->GetString(1), "Broadband");
    PickChoice(page, ID_TRANSFER_CHUNK_SIZE, "Dial-up");
    ASSERT_TRUE(Leave(alice));
    EXPECT_EQ(transfer.m_ChunkSize, 2048);
    // The page is fetched again for the second visit. The choice pointer belongs to the first
    // visit and is not used after this.
    page = OpenPage(alice, "File Transfer");
    PickChoice(page, ID_TRANSFER_CHUNK_SIZE, "Broadband");
    ASSERT_TRUE(Leave(alice));
    EXPECT_EQ(transfer.m_ChunkSize, 8192);
}

// Follows a missing folder through the three moments when the page looks for it: on opening, on
// leaving and on closing the window. Only opening settles the matter without a question.
TEST_F(FilePagesTest, AutomaticReceivingNeedsAFolder)
{
    const std::string downloads = MakeFolder("incoming files");
    CClientCore& alice = MakeAccount("alice", 7);
    CFileTransferPreferences& transfer = alice.GetPreferences().m_FileTransfer;
    // A folder that has gone turns automatic receiving off at once.
    transfer.m_AutoReceive = true;
    // This path is set but no folder is made for it, so the group names a folder that does not
    // exist.
    transfer.m_DefaultReceivePath = wxString::FromUTF8(Path("gone"));
    wxWindow* page = OpenPage(alice, "File Transfer");
    // Read before any Leave: opening the page has already changed the group itself, not just the
    // tick on the screen.
    EXPECT_FALSE(transfer.m_AutoReceive);
    EXPECT_FALSE(Checked(page, ID_TRANSFER_AUTO_RECEIVE));
    EXPECT_EQ(Label(page, ID_TRANSFER_RECEIVE_FOLDER), "");

    // Switched on without a folder: leaving asks; Yes opens the chooser once the question is over.
    Toggle(page, ID_TRANSFER_AUTO_RECEIVE);
    m_Answers = {true};
    m_ChosenFolder = downloads;
    // The refusal keeps the page open, so the page pointer stays good for the label check further
    // down.
    EXPECT_FALSE(Leave(alice));
    ASSERT_EQ(m_Asked.size(), 1u);
    EXPECT_EQ(m_Asked[0].Caption, "Error: Default Receive Folder Error");
    EXPECT_EQ(m_Asked[0].Text, "You have enabled file auto recieve but have not specified a valid default folder for "
                               "receiving files. Do you want to specify a folder now?");
    EXPECT_EQ(m_Asked[0].Icon, wxICON_ERROR);
    // The chooser is not opened from inside Leave but put off as posted work, which RunPosted
    // carries out. Before that call the request list must still be empty.
    EXPECT_TRUE(m_FolderRequests.empty());
    RunPosted();
    ASSERT_EQ(m_FolderRequests.size(), 1u);
    EXPECT_EQ(m_FolderRequests[0].first, "Default Receive Files Folder");
    EXPECT_EQ(Label(page, ID_TRANSFER_RECEIVE_FOLDER), downloads);
    // The chosen folder exists, so the same Leave that was refused before now goes through and
    // asks nothing.
    ASSERT_TRUE(Leave(alice));
    EXPECT_TRUE(transfer.m_AutoReceive);
    EXPECT_EQ(transfer.m_DefaultReceivePath.utf8_string(), downloads);

    // The same on closing the window; No lets it close and stores receiving off.
    page = OpenPage(alice, "File Transfer");
    // The folder is removed only after the page has opened. Removed earlier, it would have been
    // noticed on opening, receiving would already be off and closing would have nothing to ask.
    ASSERT_TRUE(wxFileName::Rmdir(wxString::FromUTF8(downloads)));
    m_Answers = {false};
    EXPECT_TRUE(CloseByUser(DialogOf(alice)));
    // The list still holds the question from Leave, so two means that closing asked exactly once.
    EXPECT_EQ(m_Asked.size(), 2u);
    EXPECT_FALSE(transfer.m_AutoReceive);
    EXPECT_EQ(transfer.m_DefaultReceivePath, "");
}

// Restoring works on the whole group, beyond the fields that have a control here, and writes it at
// once; no Leave is needed before the group is read.
TEST_F(FilePagesTest, FileTransferRestoresTheWholeGroupsDefaults)
{
    // The default receive path is expected to be this folder, so its name is not free to change.
    const std::string downloads = MakeFolder("Downloads");
    CClientCore& alice = MakeAccount("alice", 7);
    CFileTransferPreferences& transfer = alice.GetPreferences().m_FileTransfer;
    // The values set here differ from the defaults checked below, for example 9 against 4, 4 and 3
    // for the counts and 99 against 60 for the interval, so a field that is not restored shows up.
    transfer.m_ChunkSize = 2048;
    transfer.m_Compression = transfer.m_AutoReceive = true;
    transfer.m_ShowManager = transfer.m_PromptForDescription = transfer.m_RetryLogsIn = false;
    transfer.m_MaxUploads = transfer.m_MaxDownloads = transfer.m_RetryTimes = 9;
    transfer.m_RetryInterval = 99;
    transfer.m_RecentSendPath = "/elsewhere";
    wxWindow* page = OpenPage(alice, "File Transfer");
    // The button belongs to the dialog and not to the page, so the click goes to the dialog.
    Click(DialogOf(alice), ID_PREFERENCES_RESTORE_DEFAULTS);
    EXPECT_EQ(Control<wxChoice>(page, ID_TRANSFER_CHUNK_SIZE)->GetStringSelection(), "Broadband");
    EXPECT_FALSE(Checked(page, ID_TRANSFER_COMPRESSION));
    EXPECT_FALSE(Checked(page, ID_TRANSFER_AUTO_RECEIVE));
    EXPECT_TRUE(Checked(page, ID_TRANSFER_SHOW_MANAGER));
    EXPECT_TRUE(Checked(page, ID_TRANSFER_PROMPT_DESCRIPTION));
    EXPECT_TRUE(Checked(page, ID_TRANSFER_RETRY_LOGS_IN));
    EXPECT_EQ(Text(page, ID_TRANSFER_MAX_UPLOADS), "4");
    EXPECT_EQ(Text(page, ID_TRANSFER_MAX_DOWNLOADS), "4");
    EXPECT_EQ(Text(page, ID_TRANSFER_RETRY_TIMES), "3");
    EXPECT_EQ(Text(page, ID_TRANSFER_RETRY_INTERVAL), "60");
    EXPECT_EQ(Label(page, ID_TRANSFER_RECEIVE_FOLDER), downloads);
    // Leaving the page keeps this field as it is, while restoring the defaults clears it.
    EXPECT_EQ(transfer.m_RecentSendPath, "");
    EXPECT_EQ(transfer.m_Speed, 3);
}

// One row of the sharing round trip, filled by position like CTransferState. Folder again picks
// between the folder made by the test and an empty path.
struct CSharingState
{
    bool Disable;
    bool Enable;
    bool Folder;
    bool Subfolders;
    bool Approve;
    bool NonContacts;
};

TEST_F(FilePagesTest, FileSharingShowsAndStoresTheGroupAsItIs)
{
    const std::string shared = MakeFolder("Shared with friends");
    CClientCore& alice = MakeAccount("alice", 7);
    CFileSharingPreferences& sharing = alice.GetPreferences().m_FileSharing;
    // Rows with Enable on also have a folder, so neither opening nor leaving has a reason to
    // change them. The third row has Disable and Enable on together.
    const CSharingState kStates[] = {
        {true, false, false, true, true, false},   {false, true, true, false, false, true},
        {true, true, true, true, false, true},     {false, false, true, false, true, false},
    };
    for (const CSharingState& state : kStates) {
        sharing.m_DisableFileSharing = state.Disable;
        sharing.m_EnableFileSharing = state.Enable;
        sharing.m_ShareFolder = state.Folder ? wxString::FromUTF8(shared) : wxString();
        sharing.m_ShareSubfolders = state.Subfolders;
        sharing.m_IMustApprove = state.Approve;
        sharing.m_AllowNonContacts = state.NonContacts;
        wxWindow* page = OpenPage(alice, "File Sharing");
        // One switch decides for the whole list, captions included: in the third row Enable is
        // ticked, yet its box is greyed because Disable is on.
        for (int id : {ID_SHARING_ENABLE, ID_SHARING_NOTE, ID_SHARING_FOLDER_CAPTION, ID_SHARING_FOLDER,
                       ID_SHARING_BROWSE, ID_SHARING_SUBFOLDERS, ID_SHARING_APPROVE, ID_SHARING_NON_CONTACTS})
            EXPECT_EQ(Enabled(page, id), !state.Disable) << id;
        // The switch itself must stay usable, or sharing could not be turned on again from the
        // page.
        EXPECT_TRUE(Enabled(page, ID_SHARING_DISABLE));
        ASSERT_TRUE(Leave(alice));
        // Both switches on is possible (sharing greyed, not cleared) and kept.
        EXPECT_EQ(sharing.m_DisableFileSharing, state.Disable);
        EXPECT_EQ(sharing.m_EnableFileSharing, state.Enable);
        EXPECT_EQ(sharing.m_ShareFolder.utf8_string(), state.Folder ? shared : "");
        EXPECT_EQ(sharing.m_ShareSubfolders, state.Subfolders);
        EXPECT_EQ(sharing.m_IMustApprove, state.Approve);
        EXPECT_EQ(sharing.m_AllowNonContacts, state.NonContacts);
    }
    EXPECT_TRUE(m_Asked.empty());
}

// Walks one account through greying, a missing folder, a folder that disappears and the defaults.
// Each part starts from what the part before it stored, so their order matters.
TEST_F(FilePagesTest, FileSharingGreysWithDoNotShareAndNeedsAFolder)
{
    const std::string shared = MakeFolder("Shared with friends");
    CClientCore& alice = MakeAccount("alice", 7);
    CFileSharingPreferences& sharing = alice.GetPreferences().m_FileSharing;
    // The defaults have Disable ticked, so the first Toggle below clears it and the controls come
    // alive at once, without leaving the page.
    sharing.ResetDefaults();
    wxWindow* page = OpenPage(alice, "File Sharing");
    EXPECT_FALSE(Enabled(page, ID_SHARING_BROWSE));
    Toggle(page, ID_SHARING_DISABLE);
    EXPECT_TRUE(Enabled(page, ID_SHARING_BROWSE));
    EXPECT_TRUE(Enabled(page, ID_SHARING_ENABLE));

    // Sharing on with no folder: Yes keeps the page and opens no chooser by itself.
    Toggle(page, ID_SHARING_ENABLE);
    m_Answers = {true};
    EXPECT_FALSE(Leave(alice));
    ASSERT_EQ(m_Asked.size(), 1u);
    EXPECT_EQ(m_Asked[0].Caption, "Error: File Share Folder Error");
    EXPECT_EQ(m_Asked[0].Text,
              "You have enabled file sharing but have not specified a valid share folder. Do you want to specify a "
              "share folder now?");
    EXPECT_EQ(m_Asked[0].Icon, wxICON_ERROR);
    // Run so that a chooser put off by the page would appear in the list. On this page Yes only
    // keeps the user here, unlike on "File Transfer".
    RunPosted();
    EXPECT_TRUE(m_FolderRequests.empty());
    m_ChosenFolder = shared;
    Click(page, ID_SHARING_BROWSE);
    ASSERT_EQ(m_FolderRequests.size(), 1u);
    EXPECT_EQ(m_FolderRequests[0].first, "Shared Files Folder");
    ASSERT_TRUE(Leave(alice));
    EXPECT_TRUE(sharing.m_EnableFileSharing);
    EXPECT_FALSE(sharing.m_DisableFileSharing);
    EXPECT_EQ(sharing.m_ShareFolder.utf8_string(), shared);

    // A folder that has gone: sharing with contacts off at once; stored disabled.
    ASSERT_TRUE(wxFileName::Rmdir(wxString::FromUTF8(shared)));
    // Opening clears only the Enable switch. Disable is off at this point and becomes true through
    // Leave, although nobody ticked it.
    page = OpenPage(alice, "File Sharing");
    EXPECT_FALSE(sharing.m_EnableFileSharing);
    EXPECT_FALSE(Checked(page, ID_SHARING_ENABLE));
    ASSERT_TRUE(Leave(alice));
    EXPECT_TRUE(sharing.m_DisableFileSharing);
    EXPECT_EQ(sharing.m_ShareFolder, "");

    // Restore Defaults.
    sharing.m_DisableFileSharing = false;
    sharing.m_AllowNonContacts = true;
    sharing.m_ShareSubfolders = false;
    // The page takes its values from the group when it opens, so the changes above have to come
    // first.
    page = OpenPage(alice, "File Sharing");
    Click(DialogOf(alice), ID_PREFERENCES_RESTORE_DEFAULTS);
    EXPECT_TRUE(Checked(page, ID_SHARING_DISABLE));
    EXPECT_FALSE(Checked(page, ID_SHARING_ENABLE));
    EXPECT_TRUE(Checked(page, ID_SHARING_SUBFOLDERS));
    EXPECT_TRUE(Checked(page, ID_SHARING_APPROVE));
    EXPECT_FALSE(Checked(page, ID_SHARING_NON_CONTACTS));
    // Greyed and ticked at once: the restored Disable switch greys the box, while its own default
    // stays on.
    EXPECT_FALSE(Enabled(page, ID_SHARING_SUBFOLDERS));
}

} // namespace
