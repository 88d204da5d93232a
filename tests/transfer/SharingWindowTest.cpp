// The file-sharing windows under Xvfb with real controls: the shared-files browser (opened and
// raised, the list arriving by queued events, the placeholder rows, search, requests and their
// lock-out) and the "Shared File Request" window (Allow, Always Allow, Deny, Always Deny, close
// and Escape). What would go to bob is recorded; offers reach the manager's fake engine.
#include "TransferWindowFixture.h"

#include "contacts/ContactListController.h"
#include "contacts/ContactWindowServices.h"
#include "core/XmlDocument.h"
#include "layouts/SharingLayouts.h"
#include "session/DispatchHandlers.h"
#include "tests/session/DispatcherFixture.h"
#include "transfer/FileTransferSeams.h"
#include "transfer/SharedFileRequestDlg.h"
#include "transfer/SharedFilesFrame.h"

#include <wx/checkbox.h>
#include <wx/listbox.h>
#include <wx/splitter.h>
#include <wx/statusbr.h>
#include <wx/treectrl.h>

namespace {

// Drives the file-sharing windows from command to outgoing message for one account with one
// contact, bob, user id 202. Windows are opened through the hooks in GetContactWindowServices()
// and GetDispatchHandlers(), not constructed by the tests, and are then looked up by account and
// user id. Incoming lists enter through Deliver() and take effect once Settle() has run the queued
// events. Timers are fakes that a test fires by hand, and the send hook turns every outgoing
// message into a string in m_Messages, which the tests compare whole.
class SharingWindowTest : public TransferWindowFixture
{
public:
    // The send hook is assigned last, after the base set-up and InstallFileTransfer(), so the
    // recording lambda is the one in place when a test body starts. A failed ASSERT in here makes
    // GoogleTest skip the body, so tests may use m_Bob without checking it.
    void SetUp() override
    {
        TransferWindowFixture::SetUp();
        InstallFileTransfer();
        m_Controller = std::make_unique<CContactListController>(*m_Account, nullptr);
        ASSERT_TRUE(m_Controller->AddGroup("Friends"));
        ASSERT_EQ(m_Controller->AddContact("bob", 202, "Friends", "Bobby", 'D', 0, false, 'D', 'D', -1, 0),
                  EContactAddResult::Added);
        m_Bob = m_Account->GetContactList().FindContact(202);
        m_Bob->SetOnline(true, 0);
        // The hook takes ownership of the message and keeps just its text, so the message may die
        // on return. An entry is the receiver's user id, a space and the described element, as in
        // "202 FileReq=/two.txt".
        GetFileTransferPlatform().m_Send = [this](CClientCore&, const ContactPtr& contact,
                                                  std::unique_ptr<CXmlMessage> message) {
            m_Messages.push_back(std::to_string(contact->GetUserId()) + " " +
                                 DispatchTest::Describe(*message->GetElement()));
        };
    }

    // The base fixture is taken down while the controller still exists. Both hook tables are
    // process-wide, so they are replaced with default-constructed ones at the end; otherwise
    // handlers of this test would still be installed when the next one starts.
    void TearDown() override
    {
        TransferWindowFixture::TearDown();
        m_Controller.reset();
        GetContactWindowServices() = CContactWindowServices();
        GetDispatchHandlers() = CDispatchHandlers();
    }

    // Goes through the same hook for a first opening and for a repeated command, then looks the
    // window up, since the result of the hook is not used. Null means that no browser exists for
    // bob, which is what the switched-off feature test expects.
    CSharedFilesFrame* Open()
    {
        GetContactWindowServices().m_ShowSharedFiles(*m_Account, m_Bob, nullptr);
        return FindSharedFilesFrame(*m_Account, 202);
    }

    // A "FileList" as bob's connection stamps it, through the dispatcher's door.
    void Deliver(const std::string& text, std::int32_t stampedId = 202)
    {
        // The text becomes element content, so an ampersand or a less-than sign in it is escaped;
        // left raw, either would make the XML unparsable. A stampedId other than 202 plays a list
        // coming from somebody else's connection.
        std::string xml = "<FileList BuddyID=\"" + std::to_string(stampedId) + "\">";
        for (char c : text)
            xml += c == '&' ? std::string("&amp;") : c == '<' ? std::string("&lt;") : std::string(1, c);
        xml += "</FileList>";
        auto document = std::make_unique<CXmlDocument>();
        // A failure here leaves only this helper: the list is not delivered and the calling test
        // carries on with its next statement.
        ASSERT_TRUE(document->LoadFromMemory(xml.data(), xml.size(), "UTF-8"));
        GetDispatchHandlers().m_DeliverSharedFileList(*m_Account, std::move(document));
    }

    // Picks a timer by its interval, the one thing that tells the answer timer from the lock timer
    // here. Stopped timers are skipped, so null means that no timer of that length is running at
    // the moment.
    CFakeChatTimer* RunningTimer(int milliseconds)
    {
        for (CFakeChatTimer* timer : m_Timers.m_Live)
            if (timer->IsRunning() && timer->m_Milliseconds == milliseconds)
                return timer;
        return nullptr;
    }

    // Joins name and size column as "name=size". A placeholder row has an empty size, which is why
    // it reads "<None>=" with nothing after the sign.
    static std::vector<std::string> Rows(CSharedFilesFrame* frame)
    {
        std::vector<std::string> rows;
        wxListCtrl* list = frame->GetFileList();
        for (long item = 0; item < list->GetItemCount(); ++item)
            rows.push_back((list->GetItemText(item, 0) + "=" + list->GetItemText(item, 1)).utf8_string());
        return rows;
    }

    static std::vector<long> SelectedRows(CSharedFilesFrame* frame)
    {
        std::vector<long> rows;
        wxListCtrl* list = frame->GetFileList();
        // GetNextItem() searches after the row it is given, so -1 starts at the top, and it
        // returns -1 when no selected row is left. The result is therefore in ascending row order.
        for (long item = -1; (item = list->GetNextItem(item, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED)) != -1;)
            rows.push_back(item);
        return rows;
    }

    // Clears every row first because setting the state of one row leaves the others as they were.
    // The order of the given rows has no effect: {2, 0, 1} selects the same as {0, 1, 2}.
    static void SelectRows(CSharedFilesFrame* frame, const std::vector<long>& rows)
    {
        wxListCtrl* list = frame->GetFileList();
        for (long item = 0; item < list->GetItemCount(); ++item)
            list->SetItemState(item, 0, wxLIST_STATE_SELECTED);
        for (long item : rows)
            list->SetItemState(item, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    }

    static std::string Status(CSharedFilesFrame* frame)
    {
        return frame->GetStatusBar()->GetStatusText().utf8_string();
    }

    static std::string SelectedFolder(CSharedFilesFrame* frame)
    {
        const wxTreeItemId item = frame->GetTree()->GetSelection();
        return item.IsOk() ? frame->GetTree()->GetItemText(item).utf8_string() : std::string("<none>");
    }

    // Names must start with a slash, because the first character is cut off to get the name of the
    // local file. Names and paths run in parallel: entry i of one belongs to entry i of the other.
    // The second argument of MakeFile() is 100, 101, 102 for three names, so it differs from file
    // to file.
    CSharedFileRequestDlg* OpenApproval(const std::vector<std::string>& names)
    {
        std::vector<std::string> paths;
        for (const std::string& name : names)
            paths.push_back(MakeFile(name.substr(1), 100 + paths.size()));
        GetDispatchHandlers().m_OpenSharedFileRequest(*m_Account, m_Bob, names, paths, nullptr);
        return CSharedFileRequestDlg::Find(*m_Account, 202);
    }

    std::unique_ptr<CContactListController> m_Controller;
    // Messages in sending order. Tests that loop over cases or care about positions clear it
    // first.
    std::vector<std::string> m_Messages;
};

// What opening the browser sends, and what Refresh sends again.
const std::string kListRequest = "202 FileListReq=sendlist";

} // namespace

TEST_F(SharingWindowTest, ASecondCommandRaisesTheSameWindow)
{
    CSharedFilesFrame* frame = Open();
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->IsShown());
    EXPECT_EQ(frame->GetTitle(), "Bobby's Shared Files (alice)");
    EXPECT_EQ(frame->GetName(), "_FileShareList");
    EXPECT_EQ(GetDispatchHandlers().m_FindSharedFilesBrowser(*m_Account, 202), frame);
    EXPECT_EQ(Status(frame), "Please wait, retrieving file list... 0");
    EXPECT_EQ(m_Messages, std::vector<std::string>{kListRequest});
    frame->Iconize(true);
    EXPECT_EQ(Open(), frame);
    EXPECT_FALSE(frame->IsIconized());
    EXPECT_EQ(OpenWindows<CSharedFilesFrame>().size(), 1u);
    // Raising asks nothing again.
    EXPECT_EQ(m_Messages.size(), 1u);
    // The splitter stands where the layout put it, the tree's root is the contact.
    EXPECT_EQ(frame->GetSplitter()->GetSashPosition(), frame->FromDIP(kSharedFilesSash));
    EXPECT_EQ(frame->GetTree()->GetItemText(frame->GetTree()->GetRootItem()), "Bobby");

    // Closing a top-level window defers its destruction to the event loop, so the lookups below
    // are meaningful only after Settle().
    frame->Close();
    Settle();
    EXPECT_EQ(FindSharedFilesFrame(*m_Account, 202), nullptr);
    EXPECT_EQ(GetDispatchHandlers().m_FindSharedFilesBrowser(*m_Account, 202), nullptr);
}

TEST_F(SharingWindowTest, FeatureSwitchedOffShowsNoWindow)
{
    // The mask is emptied after set-up and before the command, so the check has to happen when the
    // command runs. The expected outcome is one error box, no window and no request to bob.
    m_Account->SetFeatureMask({});
    EXPECT_EQ(Open(), nullptr);
    EXPECT_TRUE(OpenWindows<CSharedFilesFrame>().empty());
    ASSERT_EQ(m_Boxes.size(), 1u);
    EXPECT_EQ(m_Boxes[0].Caption, "Feature Disabled");
    EXPECT_EQ(m_Boxes[0].Text, "Getting shared file lists has been disabled by your Talvera administrator.");
    EXPECT_TRUE(m_Boxes[0].Style & wxICON_ERROR);
    EXPECT_TRUE(m_Messages.empty());
}

TEST_F(SharingWindowTest, TheListArrivesByQueuedEventsAndFillsTreeAndList)
{
    CSharedFilesFrame* frame = Open();
    ASSERT_NE(frame, nullptr);
    // Entries are separated by a bar, and a star parts the path from the size text. The third
    // entry uses backslashes and must still land in the folder "old" below "docs".
    Deliver("/b.txt*2 bytes|/docs/a.txt*1.00 kB|\\docs\\old\\c.txt*3 bytes");
    // Queued, not handled on the spot.
    EXPECT_EQ(frame->GetList().GetCount(), 0u);
    Settle();
    EXPECT_EQ(Status(frame), "Please wait, retrieving file list... 3");
    // Only the contact the connection stamped has a say in this window.
    Deliver("/forged.txt*1 bytes", 303);
    Settle();
    EXPECT_EQ(frame->GetList().GetCount(), 3u);
    // An empty text does not end the list; "**" does. On that marker the status changes from
    // counting to the browsing hint, the root folder is selected and its first file with it.
    Deliver("");
    Deliver("**");
    Settle();
    EXPECT_EQ(Status(frame), "Navigate the files using the tree; files are requested from the list on the right.");
    EXPECT_EQ(SelectedFolder(frame), "Bobby");
    EXPECT_EQ(Rows(frame), std::vector<std::string>{"b.txt=2 bytes"});
    EXPECT_EQ(SelectedRows(frame), std::vector<long>{0});

    wxTreeCtrl* tree = frame->GetTree();
    // Folder 1 is "docs" and folder 2 is "docs/old", so the items follow the order in which the
    // folders turned up in the list.
    tree->SelectItem(frame->GetFolderItem(1));
    Settle();
    EXPECT_EQ(SelectedFolder(frame), "docs");
    EXPECT_EQ(Rows(frame), std::vector<std::string>{"a.txt=1.00 kB"});
    tree->SelectItem(frame->GetFolderItem(2));
    EXPECT_EQ(tree->GetItemText(tree->GetItemParent(frame->GetFolderItem(2))), "docs");
    // Read without a Settle() in between: selecting a folder has to refill the file list during
    // SelectItem() itself.
    EXPECT_EQ(Rows(frame), std::vector<std::string>{"c.txt=3 bytes"});

    // Refresh forgets what was shown and asks again.
    Click(frame, ID_SHARED_REFRESH);
    EXPECT_EQ(m_Messages, (std::vector<std::string>{kListRequest, kListRequest}));
    EXPECT_EQ(tree->GetChildrenCount(tree->GetRootItem()), 0u);
    EXPECT_TRUE(Rows(frame).empty());
    EXPECT_EQ(Status(frame), "Please wait, retrieving file list... 0");

    // A list for a contact whose browser is closed goes nowhere.
    frame->Close();
    Settle();
    Deliver("/late.txt*1 bytes");
    Settle();
    EXPECT_TRUE(OpenWindows<CSharedFilesFrame>().empty());
}

TEST_F(SharingWindowTest, PlaceholderRows)
{
    struct Case
    {
        const char* Label;
        std::vector<std::string> Texts;
        // True where the wait ends by the answer timer, false where the end marker has already
        // settled the outcome.
        bool TimerRunsOut;
        std::string Row;
        std::string Status;
    };
    // When the timer runs out, the row depends on whether anything arrived: nothing at all gives
    // "<Unavailable>", while an empty list gives "<None>". The third case reaches "<None>" through
    // the end marker alone.
    const Case cases[] = {
        {"no answer in time", {}, true, "<Unavailable>=", "Unable to connect; file list unavailable."},
        {"an owner sharing nothing", {""}, true, "<None>=", "No shared files are available."},
        {"a list without entries", {"**"}, false, "<None>=", "No shared files are available."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Label);
        CSharedFilesFrame* frame = Open();
        ASSERT_NE(frame, nullptr);
        CFakeChatTimer* answer = RunningTimer(CSharedFilesFrame::AnswerMilliseconds);
        ASSERT_NE(answer, nullptr);
        EXPECT_TRUE(answer->m_OneShot);
        for (const std::string& text : c.Texts)
            Deliver(text);
        // Queued lists must be handled before the timer fires, or the case with an empty answer
        // would not differ from the one with no answer.
        Settle();
        if (c.TimerRunsOut && answer->IsRunning())
            answer->Fire();
        EXPECT_EQ(Rows(frame), std::vector<std::string>{c.Row});
        EXPECT_EQ(Status(frame), c.Status);
        // A placeholder is never requested.
        SelectRows(frame, {0});
        Click(frame, ID_SHARED_REQUEST);
        EXPECT_EQ(m_Messages, std::vector<std::string>{kListRequest});
        EXPECT_FALSE(frame->IsRequestLocked());
        // The window must be gone before the next round, since Open() would otherwise raise it and
        // send no new request. With the messages cleared as well, each case can expect exactly
        // one.
        frame->Destroy();
        Settle();
        m_Messages.clear();
    }
}

TEST_F(SharingWindowTest, RequestsAreOneMessageAndLockTheListForAWhile)
{
    CSharedFilesFrame* frame = Open();
    ASSERT_NE(frame, nullptr);
    Deliver("/one.txt*1 bytes|/two.txt*2 bytes|/three.txt*3 bytes|/sub/four.txt*4 bytes");
    Deliver("**");
    Settle();
    // Drops the list request made on opening, so index 0 is the first file request and index 1 the
    // second.
    m_Messages.clear();

    SelectRows(frame, {1});
    Click(frame, ID_SHARED_REQUEST);
    EXPECT_EQ(m_Messages, std::vector<std::string>{"202 FileReq=/two.txt"});
    EXPECT_TRUE(frame->IsRequestLocked());
    EXPECT_FALSE(frame->GetFileList()->IsEnabled());
    // Locked: a second request (button or an activated row) sends nothing.
    Click(frame, ID_SHARED_REQUEST);
    // Built by hand and sent to the control's own handler, which runs it at once and lets it
    // propagate to the parent windows. The same event serves again after the lock has ended.
    wxListEvent activated(wxEVT_LIST_ITEM_ACTIVATED, ID_SHARED_FILES);
    activated.m_itemIndex = 0;
    activated.SetEventObject(frame->GetFileList());
    frame->GetFileList()->GetEventHandler()->ProcessEvent(activated);
    EXPECT_EQ(m_Messages.size(), 1u);
    CFakeChatTimer* lock = RunningTimer(CSharedFilesFrame::RequestLockMilliseconds);
    ASSERT_NE(lock, nullptr);
    EXPECT_TRUE(lock->m_OneShot);
    lock->Fire();
    EXPECT_FALSE(frame->IsRequestLocked());
    EXPECT_TRUE(frame->GetFileList()->IsEnabled());

    // The activated event names row 0, yet the request covers the whole selection, in row order
    // and not in the order given here. "/sub/four.txt" lies in another folder, so it is not among
    // the rows.
    SelectRows(frame, {2, 0, 1});
    frame->GetFileList()->GetEventHandler()->ProcessEvent(activated);
    EXPECT_EQ(m_Messages[1], "202 FileReqMultiple{FileReq=/one.txt,FileReq=/two.txt,FileReq=/three.txt}");
    EXPECT_TRUE(frame->IsRequestLocked());

    // Each request waits in the manager with where the file lives on bob's side (two.txt was
    // asked for twice).
    const std::pair<std::string, std::vector<std::string>> kRemembered[] = {
        {"one.txt", {"/one.txt"}}, {"two.txt", {"/two.txt", "/two.txt"}}, {"three.txt", {"/three.txt"}}};
    // Waiting requests are found by user id and bare file name, and the value is the list of full
    // paths. A repeated request adds another entry: "two.txt" was asked for alone and then with
    // the others, hence two equal paths.
    const CRequestedFiles& requested = m_Model->GetRequestedFiles();
    for (const auto& [name, paths] : kRemembered) {
        EXPECT_EQ(requested.GetWaiting(202, name), paths) << name;
        EXPECT_TRUE(requested.GetWaiting(303, name).empty());
    }
    EXPECT_TRUE(requested.GetWaiting(202, "four.txt").empty());
}

TEST_F(SharingWindowTest, SearchSelectsTheFolderAndTheFile)
{
    CSharedFilesFrame* frame = Open();
    ASSERT_NE(frame, nullptr);
    Deliver("/readme.txt*1 bytes|/Music/intro.mp3*1 bytes|/Music/Rock/song.mp3*1 bytes|/Music/Rock/Song2.mp3*1 bytes");
    Deliver("**");
    Settle();
    auto* field = wxDynamicCast(frame->FindWindow(ID_SHARED_SEARCH_TEXT), wxTextCtrl);
    wxWindow* search = frame->FindWindow(ID_SHARED_SEARCH);
    EXPECT_FALSE(search->IsEnabled());
    // SetValue() on a text control emits a text event, which lets the button follow the field
    // without typing. The capitals check that case is ignored: "SONG" has to find "song.mp3" in
    // row 0 and, on the second click, go on to "Song2.mp3" in row 1.
    field->SetValue("SONG");
    EXPECT_TRUE(search->IsEnabled());
    Click(frame, ID_SHARED_SEARCH);
    EXPECT_EQ(SelectedFolder(frame), "Rock");
    EXPECT_EQ(SelectedRows(frame), std::vector<long>{0});
    Click(frame, ID_SHARED_SEARCH);
    EXPECT_EQ(SelectedRows(frame), std::vector<long>{1});

    // "rock" occurs in a folder name but in no file name, so it finds nothing until folder names
    // are included.
    field->SetValue("rock");
    Click(frame, ID_SHARED_SEARCH);
    EXPECT_EQ(SelectedFolder(frame), "Rock"); // nothing found: the selection stays
    // Setting a check box from code emits no event, so this works only if the search reads the box
    // when it runs.
    wxDynamicCast(frame->FindWindow(ID_SHARED_FOLDER_NAMES), wxCheckBox)->SetValue(true);
    SelectRows(frame, {});
    // Moves away from "Rock" first; the selection would otherwise already be there and the search
    // would prove nothing. A folder match selects the folder and leaves its files unselected.
    frame->GetTree()->SelectItem(frame->GetTree()->GetRootItem());
    Click(frame, ID_SHARED_SEARCH);
    EXPECT_EQ(SelectedFolder(frame), "Rock");
    EXPECT_TRUE(SelectedRows(frame).empty());
    field->SetValue("");
    EXPECT_FALSE(search->IsEnabled());
}

TEST_F(SharingWindowTest, AllowOffersTheSelectedFilesOrAll)
{
    struct Case
    {
        const char* Label;
        // Row numbers in the dialog's list. An empty vector leaves nothing selected, and Allow
        // then offers every file.
        std::vector<int> Selected;
        std::vector<std::string> Offered;
    };
    const Case cases[] = {
        {"none selected: all", {}, {"a.txt: No description provided", "b.txt: No description provided",
                                    "c.txt: No description provided"}},
        {"two of three", {0, 2}, {"a.txt: No description provided", "c.txt: No description provided"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Label);
        // Entries of the previous case would otherwise show up in Offers() and spoil the
        // comparison.
        m_Engine->m_Entries.clear();
        CSharedFileRequestDlg* dialog = OpenApproval({"/a.txt", "/b.txt", "/c.txt"});
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->GetTitle(), "Shared File Request (alice)");
        EXPECT_EQ(dialog->GetName(), "FileApprove");
        EXPECT_EQ(dialog->GetFileList()->GetCount(), 3u);
        EXPECT_EQ(dialog->GetFileList()->GetString(1), "/b.txt");
        for (int row : c.Selected)
            dialog->GetFileList()->SetSelection(row);
        Click(dialog, ID_APPROVE_ALLOW);
        Settle();
        EXPECT_EQ(Offers(), c.Offered);
        for (const auto& [id, entry] : m_Engine->m_Entries)
            EXPECT_TRUE(entry.m_Transfer->m_Header.m_Requested) << id;
        // Offered once: bob's next request of these needs no approval.
        for (const std::string& offered : c.Offered) {
            // Cuts the description off to get back to the file: "a.txt: No description provided"
            // becomes "a.txt", which is then joined to the test folder.
            const std::string path = m_Folder + "/" + offered.substr(0, offered.find(':'));
            EXPECT_TRUE(GetDispatchHandlers().m_IsFileOfferedToPeer(*m_Account, 202, path)) << path;
            EXPECT_FALSE(GetDispatchHandlers().m_IsFileOfferedToPeer(*m_Account, 303, path)) << path;
        }
        EXPECT_TRUE(OpenWindows<CSharedFileRequestDlg>().empty());
        // Allowing answers through the transfer engine, so nothing passes the recorded send hook.
        EXPECT_TRUE(m_Messages.empty());
    }
}

TEST_F(SharingWindowTest, DenyCloseAndEscapeAnswerTheRefusal)
{
    struct Case
    {
        const char* Label;
        std::vector<std::string> Names;
        std::function<void(CSharedFileRequestDlg*)> Act;
        std::string Sent;
    };
    // The %s is expected literally in what is sent; the name travels separately in File. With
    // several files, File holds just the first and the wording changes to "and others", so there
    // is still one message.
    const std::string one = "202 FileReqResp{File=/a.txt,Response=Your request to receive %s was denied.}";
    const std::string many =
        "202 FileReqResp{File=/a.txt,Response=Your request to receive %s and others was denied.}";
    const Case cases[] = {
        {"Deny", {"/a.txt"}, [](CSharedFileRequestDlg* dialog) { Click(dialog, ID_APPROVE_DENY); }, one},
        {"Deny of several", {"/a.txt", "/b.txt"}, [](CSharedFileRequestDlg* dialog) { Click(dialog, ID_APPROVE_DENY); },
         many},
        {"the close box", {"/a.txt"}, [](CSharedFileRequestDlg* dialog) { dialog->Close(); }, one},
        {"Escape", {"/a.txt", "/b.txt"}, [](CSharedFileRequestDlg* dialog) { Key(dialog, WXK_ESCAPE); }, many},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Label);
        m_Messages.clear();
        CSharedFileRequestDlg* dialog = OpenApproval(c.Names);
        ASSERT_NE(dialog, nullptr);
        c.Act(dialog);
        Settle();
        EXPECT_EQ(m_Messages, std::vector<std::string>{c.Sent});
        EXPECT_TRUE(OpenWindows<CSharedFileRequestDlg>().empty());
        EXPECT_TRUE(m_Engine->m_Entries.empty());
        // A single refusal must not touch the contact's stored letter; the Always buttons are the
        // ones that change it.
        EXPECT_EQ(m_Bob->GetFileSharing(), 'D');
    }
}

TEST_F(SharingWindowTest, AlwaysButtonsKeepTheContactsLetterWithTheList)
{
    CSharedFileRequestDlg* dialog = OpenApproval({"/a.txt", "/b.txt"});
    ASSERT_NE(dialog, nullptr);
    Click(dialog, ID_APPROVE_ALWAYS_ALLOW);
    Settle();
    EXPECT_EQ(m_Bob->GetFileSharing(), 'A');
    EXPECT_EQ(Offers().size(), 2u);
    EXPECT_TRUE(m_Messages.empty());

    // Saved with the list and read back.
    m_Account->GetContactList().SetListTimestamp(1000);
    m_Account->GetContactList().SetGroupsTimestamp(1000);
    wxMemoryConfig store;
    ASSERT_TRUE(m_Controller->SaveContactList(store));
    // Set back to 'D' after saving, so an 'A' found after loading can have come only from the
    // store.
    m_Bob->SetFileSharing('D');
    ASSERT_TRUE(m_Controller->LoadStoredList(store, true));
    // Looked up again by id and not read through m_Bob, so the check holds even if loading
    // replaces the contact object.
    EXPECT_EQ(m_Account->GetContactList().FindContact(202)->GetFileSharing(), 'A');

    // The window opens although the letter is now 'A', so this hook does not consult the letter
    // itself.
    dialog = OpenApproval({"/c.txt"});
    ASSERT_NE(dialog, nullptr);
    Click(dialog, ID_APPROVE_ALWAYS_DENY);
    Settle();
    EXPECT_EQ(m_Account->GetContactList().FindContact(202)->GetFileSharing(), 'N');
    EXPECT_EQ(m_Messages,
              std::vector<std::string>{"202 FileReqResp{File=/c.txt,Response=Your request to receive %s was denied.}"});
    // Still the two offers from Always Allow: refusing "/c.txt" added none.
    EXPECT_EQ(Offers().size(), 2u);
}

TEST_F(SharingWindowTest, AFurtherRequestJoinsTheOpenWindow)
{
    CSharedFileRequestDlg* dialog = OpenApproval({"/a.txt", "/b.txt"});
    ASSERT_NE(dialog, nullptr);
    // The second call shares "/b.txt" with the open window. That name is not added twice, "/c.txt"
    // goes to the end, and the rows already there keep their places.
    EXPECT_EQ(OpenApproval({"/b.txt", "/c.txt"}), dialog);
    EXPECT_EQ(dialog->GetNames(), (std::vector<std::string>{"/a.txt", "/b.txt", "/c.txt"}));
    EXPECT_EQ(dialog->GetFileList()->GetCount(), 3u);
    EXPECT_EQ(OpenWindows<CSharedFileRequestDlg>().size(), 1u);
    // The account's end closes it without an answer.
    GetContactWindowServices().m_CloseFileTransferManager(*m_Account);
    Settle();
    EXPECT_TRUE(OpenWindows<CSharedFileRequestDlg>().empty());
    EXPECT_TRUE(m_Messages.empty());
}

TEST_F(SharingWindowTest, ALinkIsOfferedUnderTheNameAskedFor)
{
    // Listed twice: as the link "/notes.txt" and as its target "/drafts/report.txt".
    const std::string target = MakeFile("report.txt", 300);
    // One path under two names: duplicates are judged by name and not by path, so both rows stay.
    const std::vector<std::string> paths = {target, target};
    GetDispatchHandlers().m_OpenSharedFileRequest(*m_Account, m_Bob, {"/notes.txt", "/drafts/report.txt"}, paths,
                                                  nullptr);
    CSharedFileRequestDlg* dialog = CSharedFileRequestDlg::Find(*m_Account, 202);
    ASSERT_NE(dialog, nullptr);
    // Asked for again: no second row.
    GetDispatchHandlers().m_OpenSharedFileRequest(*m_Account, m_Bob, {"notes.txt"}, {target}, nullptr);
    // The repeated request came as "notes.txt" without the slash and still counted as
    // "/notes.txt", so a leading slash makes no difference to the comparison.
    EXPECT_EQ(dialog->GetNames(), (std::vector<std::string>{"/notes.txt", "/drafts/report.txt"}));
    Click(dialog, ID_APPROVE_ALLOW);
    Settle();
    // The offered name is the last part of the name asked for, while the path is the real file.
    // "/notes.txt" therefore goes out as "notes.txt", although its content comes from report.txt.
    std::vector<std::string> offered;
    for (const auto& [id, entry] : m_Engine->m_Entries) {
        offered.push_back(entry.m_Transfer->m_Header.m_FileName);
        EXPECT_EQ(entry.m_Transfer->GetPath(), target) << id;
    }
    EXPECT_EQ(offered, (std::vector<std::string>{"notes.txt", "report.txt"}));
}
