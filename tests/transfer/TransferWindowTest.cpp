// The File Transfer Manager, the "Send file to" window, dropped files and the incoming-file
// window under Xvfb, driven through their real controls.
#include "TransferWindowFixture.h"

#include "layouts/TransferLayouts.h"
#include "peer/FileTransferEvents.h"
#include "peer/FileTransferPaths.h"
#include "core/AccountServices.h"
#include "session/SessionServices.h"
#include "support/FakeLauncher.h"
#include "transfer/FileTransferSeams.h"

#include <wx/slider.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace FileTransferTest;
using TestSupport::PumpUntil;

namespace {

// ---- the manager ----

class ManagerWindowTest : public TransferWindowFixture
{
};

// Each button starts disabled because the list holds no transfer yet. The manager is looked up
// through GetFileTransferManager as well as through the fixture's pointer, so a second window made
// by mistake would show up as a different address.
TEST_F(ManagerWindowTest, HiddenAtStartAndHiddenAgainByEscapeCloseAndCancel)
{
    EXPECT_FALSE(m_Manager->IsShown());
    EXPECT_EQ(m_Manager->GetTitle(), "File Transfer Manager (alice)");
    EXPECT_EQ(m_Manager->GetName(), "_FileTransferManager");
    EXPECT_EQ(GetFileTransferManager(m_Account.get(), false), m_Manager);
    wxListCtrl* list = m_Manager->GetList();
    ASSERT_EQ(list->GetColumnCount(), 7);
    wxListItem column;
    // GetColumn fills in only what the mask asks for, so without wxLIST_MASK_TEXT the header text
    // would come back empty.
    column.SetMask(wxLIST_MASK_TEXT);
    // Columns count from 0, so 6 is the last of the seven.
    list->GetColumn(6, column);
    EXPECT_EQ(column.GetText(), "To / From");
    for (int id : {ID_TRANSFER_DESCRIPTION, ID_TRANSFER_PAUSE, ID_TRANSFER_CANCEL, ID_TRANSFER_OPEN,
                   ID_TRANSFER_FORWARD, ID_TRANSFER_CLEAN_UP})
        EXPECT_FALSE(m_Manager->FindWindow(id)->IsEnabled()) << id;

    // Three separate routes to the same end: the key, the window's close event, and the
    // wxID_CANCEL command sent straight to the window's event handler.
    const std::function<void()> kHides[] = {
        [this] { Key(m_Manager, WXK_ESCAPE); },
        [this] { m_Manager->Close(); },
        [this] {
            wxCommandEvent cancel(wxEVT_MENU, wxID_CANCEL);
            m_Manager->GetEventHandler()->ProcessEvent(cancel);
        },
    };
    // Every round shows the window first, so each route is tried on a visible window and not on
    // one that the route before it already hid.
    for (const auto& hide : kHides) {
        ShowFileTransferManager(*m_Account);
        Settle(); // as the user sees it
        EXPECT_TRUE(m_Manager->IsShown());
        hide();
        Settle();
        EXPECT_FALSE(m_Manager->IsShown());
        // The user never destroys it.
        EXPECT_EQ(GetFileTransferManager(m_Account.get(), false), m_Manager);
    }
}

TEST_F(ManagerWindowTest, ShownFromAWorkerThread)
{
    // The call is made and finished on another thread before the first check. The join also makes
    // sure that the thread no longer uses the account when the test goes on.
    std::thread worker([this] { ShowFileTransferManager(*m_Account); });
    worker.join();
    EXPECT_FALSE(m_Manager->IsShown()); // nothing of it was touched off the main thread
    // The showing is handed over to the main thread, so it takes effect only once this thread runs
    // its event loop. A plain check without pumping would keep failing.
    EXPECT_TRUE(PumpUntil([this] { return m_Manager->IsShown(); }));
}

TEST_F(ManagerWindowTest, ClosingTheTransfersKeepsWhereTheManagerStood)
{
    // Both service tables are shared by the whole program. They are copied here and put back
    // before the results are checked, and nothing in between can leave the test early through an
    // ASSERT.
    const CSessionServices saved = GetSessionServices();
    const CAccountServices savedAccounts = GetAccountServices();
    // The replacement knows one account id and answers nullopt for others. The view it returns
    // holds pointers into the account and to m_Config, so what gets stored lands in the settings
    // that the test reads afterwards.
    GetAccountServices().m_FindAccount = [this](std::int32_t id) -> std::optional<CAccountView> {
        if (id != kAccountId)
            return std::nullopt;
        CAccountView view;
        view.m_UserId = id;
        view.m_Username = m_Account->GetUsername();
        view.m_Preferences = &m_Account->GetPreferences();
        view.m_Config = &m_Config;
        view.m_NodePath = m_Account->GetUserNodePath();
        return view;
    };
    // The table is emptied first, so the m_CloseTransferConnections called below can only be the
    // one that InstallFileTransfer put there.
    GetSessionServices() = CSessionServices();
    InstallFileTransfer();
    m_Manager->Show();
    // The size is set while the window is shown and given time to settle. What is stored is later
    // compared with the size the window reports, not with 640 and 360, because a window manager
    // may adjust it.
    m_Manager->SetSize(60, 70, 640, 360);
    Settle();
    GetSessionServices().m_CloseTransferConnections(*m_Account);
    GetSessionServices() = saved;
    GetAccountServices() = savedAccounts;

    // The position is kept under the account's node and the window's name, "_FileTransferManager".
    // The reads fall back to 0, so an entry that was not written fails the comparison.
    m_Config.SetPath(m_Account->GetUserNodePath() + "/WindowPositions/_FileTransferManager");
    EXPECT_EQ(m_Config.ReadLong("w", 0), m_Manager->GetSize().GetWidth());
    EXPECT_EQ(m_Config.ReadLong("h", 0), m_Manager->GetSize().GetHeight());
    // Keys are read relative to the current path, so it goes back to the root for whoever uses
    // this object next.
    m_Config.SetPath("/");
}

TEST_F(ManagerWindowTest, EveryScrollStoresTheSpeedAndHandsItToTheTransfers)
{
    auto* slider = wxDynamicCast(m_Manager->FindWindow(ID_TRANSFER_SPEED), wxSlider);
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->GetValue(), 3);
    EXPECT_EQ(slider->GetMax(), 40);
    // A drag, a single step and both ends of the range, 0 and 40. Each raises its own event type,
    // so a handler bound to only one of them would miss the others.
    for (const auto& [type, value] : std::vector<std::pair<wxEventType, int>>{
             {wxEVT_SCROLL_THUMBTRACK, 25}, {wxEVT_SCROLL_LINEDOWN, 26}, {wxEVT_SCROLL_TOP, 0}, {wxEVT_SCROLL_BOTTOM, 40}}) {
        // SetValue on a slider raises no event, so the scroll event is built by hand. The slider
        // and the event carry the same value, whichever of the two the handler reads.
        slider->SetValue(value);
        wxScrollEvent scroll(type, ID_TRANSFER_SPEED, value, wxVERTICAL);
        scroll.SetEventObject(slider);
        slider->GetEventHandler()->ProcessEvent(scroll);
        // One scroll has two effects: the preference keeps the speed for later, and the engine
        // gets it at once for the transfers already running.
        EXPECT_EQ(m_Account->GetPreferences().m_FileTransfer.GetSpeed(), value);
        EXPECT_EQ(m_Engine->m_Speed, value);
    }
}

TEST_F(ManagerWindowTest, RowsAndButtonsFollowTheTransfers)
{
    const std::string path = MakeFile("notes.txt", 5000);
    // OfferFile does the work of the send window without its controls. It gives the engine an
    // entry and the manager a row, and brings the window up.
    ASSERT_EQ(OfferFile(*m_Account, m_Bob, path, "notes", false), CFileTransferModel::EOfferResult::Offered);
    EXPECT_TRUE(m_Manager->IsShown()); // "ShowManager" is on
    wxListCtrl* list = m_Manager->GetList();
    ASSERT_EQ(list->GetItemCount(), 1);
    EXPECT_EQ(list->GetItemText(0, ColumnFileName), "notes.txt");
    EXPECT_EQ(list->GetItemText(0, ColumnStatus), "Connecting");
    // Sizes are counted in units of 1024 with two decimals: 5000 / 1024 = 4.8828, shown as 4.88
    // kB.
    EXPECT_EQ(list->GetItemText(0, ColumnSize), "4.88 kB");
    EXPECT_EQ(list->GetItemText(0, ColumnPeer), "Bobby");

    // The engine's events arrive queued, by id.
    const int id = m_Engine->m_Entries.begin()->first;
    // The event posted below carries nothing but the id, so the entry itself must say that it is
    // connected before the event is handled.
    m_Engine->Find(id)->m_Connected = true;
    // wxQueueEvent takes over the event and deletes it after delivery, hence the plain new.
    // Delivery happens in the event loop, so each post needs a Settle before its result can be
    // checked.
    auto post = [&](wxEventType type) {
        auto* event = new wxCommandEvent(type);
        event->SetInt(id);
        wxQueueEvent(m_Manager, event);
    };
    post(EVT_FT_CONNECTED);
    Settle();
    EXPECT_EQ(list->GetItemText(0, ColumnStatus), "Connected");

    // The buttons depend on the selection: an unselected row leaves Stop and Open with nothing to
    // act on.
    list->SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    Settle();
    EXPECT_TRUE(m_Manager->FindWindow(ID_TRANSFER_CANCEL)->IsEnabled());
    // One button serves two purposes under the same id. It reads "S&top" while the transfer runs
    // and "&Remove" once it has ended, as the check after the click shows.
    EXPECT_EQ(m_Manager->FindWindow(ID_TRANSFER_CANCEL)->GetLabel(), "S&top");
    EXPECT_TRUE(m_Manager->FindWindow(ID_TRANSFER_OPEN)->IsEnabled());
    Click(m_Manager, ID_TRANSFER_CANCEL);
    EXPECT_EQ(list->GetItemText(0, ColumnStatus), "Canceled");
    EXPECT_EQ(m_Manager->FindWindow(ID_TRANSFER_CANCEL)->GetLabel(), "&Remove");
    EXPECT_TRUE(m_Manager->FindWindow(ID_TRANSFER_CLEAN_UP)->IsEnabled());

    // Delete on an ended row removes it.
    wxListEvent key(wxEVT_LIST_KEY_DOWN, ID_TRANSFER_LIST);
    key.m_code = WXK_DELETE;
    key.SetEventObject(list);
    list->GetEventHandler()->ProcessEvent(key);
    EXPECT_EQ(list->GetItemCount(), 0);
    // With the last row gone there is no ended transfer left to clear, so Clean Up is disabled
    // again.
    EXPECT_FALSE(m_Manager->FindWindow(ID_TRANSFER_CLEAN_UP)->IsEnabled());
}

// The record of parts lives in the account's settings: a file received without asking and cut
// is there when the manager is made anew (the program started again), and the same file offered
// again goes on with it.
TEST_F(ManagerWindowTest, APartIsKeptInTheAccountsSettingsAcrossARestart)
{
    const std::string part = m_Folder + "/report.pdf";
    // The test plays the engine's part by hand from here: an offer of 10000 bytes, accepted
    // without a dialog, opened, filled with 3072 bytes and then cut off.
    const int cut = m_Engine->Incoming(m_Bob, "report.pdf", 10000);
    m_Engine->GetTransfer(cut)->SetPath(part);
    // Path and decision are set before OnStarting, since that call is where the model deals with
    // the file that the download is to be written to.
    m_Engine->GetTransfer(cut)->m_Decision = CFileTransfer::DecisionAccepted;
    m_Model->OnStarting(cut);
    ASSERT_TRUE(WriteTestFile(part, 3072));
    m_Engine->Opened(cut);
    m_Model->OnQueued(cut);
    // The position agrees with the 3072 bytes written to disk above, as it would after a real
    // receive loop had stored them.
    m_Engine->GetTransfer(cut)->m_Position = 3072;
    // The end of a run takes three steps in this order: the engine records how it ended, marks
    // that end as delivered, and then the model is told.
    ASSERT_TRUE(m_Engine->TakeEnd(cut, CFakeTransferEngine::EEnd::Disconnected));
    m_Engine->Delivered(cut);
    m_Model->OnDisconnected(cut);
    // Parts are numbered groups below the account's node, here the first one. Path and size
    // together let a later offer be matched to the file on disk.
    EXPECT_EQ(m_Config.Read("/alice/PartialDownloads/1/Path", wxString()), wxString::FromUTF8(part));
    EXPECT_EQ(m_Config.Read("/alice/PartialDownloads/1/Size", 0L), 10000L);
    EXPECT_EQ(m_Config.GetPath(), wxString()) << "the settings are left at their root";

    // Destroy on a top-level window only marks it for deletion, and the event loop carries that
    // out. Settle lets the old manager go completely before a new one is made for the same
    // account.
    m_Manager->Destroy();
    Settle();
    auto engine = std::make_unique<CFakeTransferEngine>();
    // The plain pointer is taken before std::move empties the unique_ptr. The manager owns the
    // engine from then on, and the fixture's pointer only looks at it.
    m_Engine = engine.get();
    m_Manager = new CFileTransferManager(*m_Account, std::move(engine));
    // The old model went away with the old manager, so this pointer has to be renewed before
    // anything uses it.
    m_Model = m_Manager->GetModel();
    // The new manager starts without rows, so the match found below can come only from the
    // settings.
    ASSERT_TRUE(m_Model->GetRows().empty());
    const int again = m_Engine->Incoming(m_Bob, "report.pdf", 10000);
    // The second offer arrives with a different, timestamped path. OnStarting has to replace it
    // with the path of the part and set the offset to the 3072 bytes already there.
    m_Engine->GetTransfer(again)->SetPath(m_Folder + "/report221320.pdf");
    m_Engine->GetTransfer(again)->m_Decision = CFileTransfer::DecisionAccepted;
    m_Model->OnStarting(again);
    EXPECT_EQ(m_Engine->GetTransfer(again)->GetPath(), part);
    EXPECT_EQ(m_Engine->GetTransfer(again)->m_ResumeOffset.load(), 3072u);
}

TEST_F(ManagerWindowTest, OpenGoesToTheDesktopAndNeverRunsAReceivedFile)
{
    CFakeLauncher launcher;
    // The fake stands in for the desktop while this scope lives, so opening a file is noted in a
    // list instead of starting a real program.
    CFakeLauncher::CScope scope(launcher);
    const std::string path = MakeFile("report.pdf", 100);
    ASSERT_EQ(OfferFile(*m_Account, m_Bob, path, "", false), CFileTransferModel::EOfferResult::Offered);
    m_Model->Select(0);
    Click(m_Manager, ID_TRANSFER_OPEN);
    EXPECT_EQ(launcher.m_OpenedWithDefault, std::vector<wxString>({wxString::FromUTF8(path)}));

    // The script really exists with 100 bytes, so its refusal cannot be put down to a missing
    // file.
    const std::string script = MakeFile("tool.sh", 100);
    const int id = m_Engine->Incoming(m_Bob, "tool.sh", 100);
    m_Model->OnIncoming(id);
    m_Engine->GetTransfer(id)->SetPath(script);
    // The row is looked up by id because the list already holds the upload of report.pdf.
    m_Model->Select(m_Model->FindRowById(id));
    m_Model->OpenSelected();
    // The one entry is still the report opened before, so the script was passed neither to the
    // desktop nor to the launcher as a program, and the user gets a box instead.
    EXPECT_EQ(launcher.m_OpenedWithDefault.size(), 1u);
    EXPECT_TRUE(launcher.m_StartedPrograms.empty());
    EXPECT_EQ(Captions(), std::vector<std::string>({"Error: Cannot Open/Run"}));
}

// A received file completes in report.pdf; afterwards the user edits it in place, or in an editor
// that saves a new file and renames it over the old one, or moves or removes it. Open shows the
// regular file at the download's path, whatever the user did to it; with nothing there it says so.
TEST_F(ManagerWindowTest, OpenShowsTheFileAtTheDownloadsPath)
{
    // What becomes of the finished file before Open is clicked. The first two leave a regular file
    // at the path, the other three do not.
    enum class EAfter
    {
        EditedInPlace,
        SavedByAnEditor, // a new file renamed over it
        MovedAway,
        Removed,
        FolderInItsPlace
    };
    struct Case
    {
        const char* Name;
        EAfter After;
        // True when Open must hand the path to the desktop, false when it must show the error box
        // and hand over nothing.
        bool Opened;
    };
    const Case kCases[] = {
        {"edited in place", EAfter::EditedInPlace, true},
        {"saved again by an editor", EAfter::SavedByAnEditor, true},
        {"moved away", EAfter::MovedAway, false},
        {"removed", EAfter::Removed, false},
        {"a folder of that name in its place", EAfter::FolderInItsPlace, false},
    };
    CFakeLauncher launcher;
    CFakeLauncher::CScope scope(launcher);
    const std::string path = m_Folder + "/report.pdf";
    const std::string elsewhere = m_Folder + "/elsewhere.pdf";
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.Name);
        // The launcher and the boxes collect entries across cases, so both are emptied. The path
        // is cleared with unlink and rmdir together because unlink does not remove a folder and
        // rmdir does not remove a file.
        launcher.m_OpenedWithDefault.clear();
        m_Boxes.clear();
        ::unlink(path.c_str());
        ::rmdir(path.c_str());
        const int id = m_Engine->Incoming(m_Bob, "report.pdf", 100);
        m_Model->OnIncoming(id);
        CFileTransfer& record = *m_Engine->GetTransfer(id);
        record.SetPath(path);
        record.m_Decision = CFileTransfer::DecisionAccepted;
        m_Model->OnAccepted(id);
        ASSERT_TRUE(FileTransferTest::WriteTestFile(path, 100));
        // The position reaches the offered size of 100 bytes before the end is taken as Complete.
        record.m_Position = 100;
        m_Engine->Opened(id);
        m_Model->OnQueued(id);
        ASSERT_TRUE(m_Engine->TakeEnd(id, CFakeTransferEngine::EEnd::Complete));
        m_Engine->Delivered(id);
        m_Model->OnComplete(id);
        switch (c.After) {
        case EAfter::EditedInPlace:
            // The file now has 200 bytes although 100 were received, so Open must not insist on
            // the size of the download.
            ASSERT_TRUE(FileTransferTest::WriteTestFile(path, 200, 9));
            break;
        case EAfter::SavedByAnEditor:
            // After the rename the path leads to a different file than the one the download wrote.
            // A check that remembered the file itself, and not its path, would refuse it.
            ASSERT_TRUE(FileTransferTest::WriteTestFile(path + ".tmp", 200, 9));
            ASSERT_EQ(::rename((path + ".tmp").c_str(), path.c_str()), 0);
            break;
        case EAfter::MovedAway:
            ASSERT_EQ(::rename(path.c_str(), elsewhere.c_str()), 0);
            break;
        case EAfter::Removed:
            ASSERT_EQ(::unlink(path.c_str()), 0);
            break;
        case EAfter::FolderInItsPlace:
            // The file has to go first, since mkdir fails when the name is already taken.
            ASSERT_EQ(::unlink(path.c_str()), 0);
            ASSERT_EQ(::mkdir(path.c_str(), 0755), 0);
            break;
        }
        m_Model->Select(m_Model->FindRowById(id));
        Click(m_Manager, ID_TRANSFER_OPEN);
        const std::vector<wxString> opened =
            c.Opened ? std::vector<wxString>({wxString::FromUTF8(path)}) : std::vector<wxString>();
        EXPECT_EQ(launcher.m_OpenedWithDefault, opened);
        const std::vector<std::string> boxes =
            c.Opened ? std::vector<std::string>() : std::vector<std::string>({"Error: Cannot Open/Run"});
        EXPECT_EQ(Captions(), boxes);
        // The row is removed so that the next case, which offers the same name from the same peer,
        // does not meet an earlier download of it.
        m_Model->RemoveSelected();
    }
}

// ---- Send File ----

class SendFileTest : public TransferWindowFixture
{
protected:
    // A helper that returns a value cannot use ASSERT, which returns nothing. It only records the
    // failure, and callers check for null again before they use the window.
    CSendFileDlg* OpenFor(const std::string& path)
    {
        CSendFileDlg* window = CSendFileDlg::Open(nullptr, *m_Account, m_Bob, path, false);
        EXPECT_NE(window, nullptr);
        return window;
    }
};

TEST_F(SendFileTest, DescriptionUpTo500CharactersIsSent)
{
    struct Case
    {
        std::size_t Length;
        bool Sent;
    };
    const std::string path = MakeFile("photo.jpg", 3000);
    // The refused length comes first. The single engine entry checked after the loop therefore
    // belongs to the 500 characters, and the 501 left none behind.
    for (const Case c : {Case{501, false}, Case{500, true}}) {
        CSendFileDlg* window = OpenFor(path);
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->GetTitle(), "Send file to Bobby (alice)");
        EXPECT_TRUE(window->IsShown());
        // Characters, not bytes.
        std::string text;
        // Each character appended is two bytes long in UTF-8. The 500 that are allowed take 1000
        // bytes, which is the size checked in the header below, so a limit counted in bytes would
        // refuse them.
        for (std::size_t i = 0; i < c.Length; ++i)
            text += "\xc3\xa9";
        // ChangeValue raises no text event, unlike SetValue, so the handling of typed text plays
        // no part in this test.
        window->GetDescriptionBox()->ChangeValue(wxString::FromUTF8(text));
        Click(window, ID_SEND_FILE_SEND);
        Settle();
        // A successful send closes the window by itself, while a refusal leaves it open with the
        // user's text.
        EXPECT_EQ(OpenWindows<CSendFileDlg>().empty(), c.Sent);
        // The refused window stays, so it is destroyed here. Otherwise the next round would still
        // find a window open after its own had closed.
        if (!c.Sent) {
            EXPECT_EQ(Captions(), std::vector<std::string>({"Error: File Description Too Long"}));
            window->Destroy();
            Settle();
        }
    }
    ASSERT_EQ(m_Engine->m_Entries.size(), 1u);
    const CFileTransfer& sent = *m_Engine->m_Entries.begin()->second.m_Transfer;
    EXPECT_EQ(sent.m_Header.m_Description.size(), 1000u);
    EXPECT_EQ(sent.m_Header.m_Requested, 0);
}

TEST_F(SendFileTest, FilesThatCannotBeSentKeepTheWindowOpen)
{
    struct Case
    {
        const char* Name;
        // Builds the file for one case when its turn comes and returns its path. The fixture is
        // passed in because the table's lambdas capture nothing.
        std::function<std::string(SendFileTest&)> Make;
        const char* Caption;
    };
    const Case kCases[] = {
        {"empty", [](SendFileTest& t) { return t.MakeFile("empty.txt", 0); }, "Error: File Is Empty"},
        {"unreadable",
         [](SendFileTest& t) {
             // Whoever runs the test, a link to nothing does not open.
             const std::string path = t.m_Folder + "/gone.txt";
             EXPECT_EQ(::symlink((t.m_Folder + "/nothing").c_str(), path.c_str()), 0);
             return path;
         },
         "Error: File Is Locked"},
        {"4 GiB",
         [](SendFileTest& t) {
             const std::string path = t.m_Folder + "/huge.iso";
             const int file = ::open(path.c_str(), O_WRONLY | O_CREAT, 0644);
             // 0x100000000 is 4294967296 bytes, one more than 32 bits can hold. Extending the file
             // with ftruncate gives it that length without writing the data.
             EXPECT_EQ(::ftruncate(file, 0x100000000ll), 0);
             ::close(file);
             return path;
         },
         "Error: File Is Too Large"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.Name);
        m_Boxes.clear();
        CSendFileDlg* window = OpenFor(c.Make(*this));
        ASSERT_NE(window, nullptr);
        Click(window, ID_SEND_FILE_SEND);
        Settle();
        EXPECT_EQ(Captions(), std::vector<std::string>({c.Caption}));
        // The user can still correct the problem or choose to give up, so the window must survive
        // the error box. The test then destroys it to keep the next count at one.
        EXPECT_EQ(OpenWindows<CSendFileDlg>().size(), 1u);
        window->Destroy();
        Settle();
    }
    EXPECT_TRUE(m_Engine->m_Entries.empty());
}

TEST_F(SendFileTest, MacrosAreReplacedAsTheyAreTyped)
{
    // Macros belong to the account's preferences, so they are added there before the window opens.
    m_Account->GetPreferences().m_Macros.Add("brb", "be right back");
    CSendFileDlg* window = OpenFor(MakeFile("a.txt", 10));
    ASSERT_NE(window, nullptr);
    // SetValue raises the text event that typing would raise, and the replacement hangs on that
    // event. ChangeValue would leave "brb" as it is.
    window->GetDescriptionBox()->SetValue("brb");
    EXPECT_EQ(window->GetDescriptionBox()->GetValue(), "be right back");
    Click(window, ID_SEND_FILE_SEND);
    // Offers lists each entry as file name and description, so this also shows that the replaced
    // text is what gets sent.
    EXPECT_EQ(Offers(), std::vector<std::string>({"a.txt: be right back"}));
}

TEST_F(SendFileTest, EnterSendsAsTheKeysPreferencesSay)
{
    struct Case
    {
        const char* Name;
        bool EnterSends, CtrlEnterSends;
        bool Control;
        bool Sent;
    };
    // The two switches are set together in each case. The middle row has plain Enter pressed while
    // only Ctrl+Enter sends, so the key must stay an ordinary line break.
    const Case kCases[] = {{"Enter sends", true, false, false, true},
                           {"Enter makes a line", false, true, false, false},
                           {"Ctrl+Enter sends", false, true, true, true}};
    const std::string path = MakeFile("a.txt", 10);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.Name);
        m_Account->GetPreferences().m_Keys.m_EnterSends = c.EnterSends;
        m_Account->GetPreferences().m_Keys.m_CtrlEnterSends = c.CtrlEnterSends;
        // Entries from earlier cases stay in the engine, so the case looks at how many were added
        // and not at the total.
        const std::size_t before = m_Engine->m_Entries.size();
        CSendFileDlg* window = OpenFor(path);
        ASSERT_NE(window, nullptr);
        Key(window, WXK_RETURN, c.Control);
        EXPECT_EQ(m_Engine->m_Entries.size() - before, c.Sent ? 1u : 0u);
        // Only the window that did not send is still open. The others closed themselves, and
        // touching them here would use a window that is already on its way out.
        if (!c.Sent)
            window->Destroy();
        Settle();
    }
}

TEST_F(SendFileTest, ChoosingTheFileFirst)
{
    // The folder remembered from the last send is where the chooser starts, as its record below
    // shows.
    m_Account->GetPreferences().m_FileTransfer.SetRecentSendPath(wxString::FromUTF8(m_Folder));
    // The user gives up: no window is left.
    EXPECT_EQ(CSendFileDlg::Open(nullptr, *m_Account, m_Bob, std::string(), false), nullptr);
    Settle();
    EXPECT_TRUE(OpenWindows<CSendFileDlg>().empty());
    // No choice was queued, so the chooser was shown once and returned nothing.
    ASSERT_EQ(m_Choosers.size(), 1u);
    // The record holds the title, the starting folder and the proposed name, divided by bars. The
    // name is empty because nothing is suggested when sending.
    EXPECT_EQ(m_Choosers[0], "Select File to Send|" + m_Folder + "|");

    // Without "PromptForDescription" the chosen file goes at once, unseen.
    const std::string other = m_Temp.MakeFolder("other");
    // The file lies in a folder other than the remembered one, so the last check can tell whether
    // the remembered folder was really updated.
    const std::string path = other + "/b.txt";
    ASSERT_TRUE(WriteTestFile(path, 10));
    m_Account->GetPreferences().m_FileTransfer.m_PromptForDescription = false;
    m_Choices.push_back(path);
    // Null is the result here as well, though the file is sent. A caller cannot tell from the
    // pointer whether the user gave up or the offer has already gone out.
    EXPECT_EQ(CSendFileDlg::Open(nullptr, *m_Account, m_Bob, std::string(), false), nullptr);
    Settle();
    EXPECT_TRUE(OpenWindows<CSendFileDlg>().empty());
    // A file sent without asking still carries a description, this fixed text, in place of an
    // empty one.
    EXPECT_EQ(Offers(), std::vector<std::string>({"b.txt: No description provided"}));
    EXPECT_EQ(m_Account->GetPreferences().m_FileTransfer.GetRecentSendPath(), wxString::FromUTF8(other));
}

// ---- dropped files ----

class DroppedFilesTest : public TransferWindowFixture
{
};

TEST_F(DroppedFilesTest, AFolderAloneIsRefused)
{
    // With the folder left out nothing remains to send, so the user is told and neither a window
    // nor an offer appears.
    SendDroppedFiles(nullptr, *m_Account, m_Bob, {m_Folder});
    EXPECT_EQ(Captions(), std::vector<std::string>({"Error: Cannot Send File Folder"}));
    EXPECT_TRUE(OpenWindows<CSendFileDlg>().empty());
    EXPECT_TRUE(m_Engine->m_Entries.empty());
}

TEST_F(DroppedFilesTest, SeveralFilesAsTheUserAnswers)
{
    // Answer is used only when Prompt is on. Offers and Windows say how many files went out at
    // once and how many are waiting in a window of their own.
    struct Case
    {
        const char* Name;
        bool Prompt;
        int Answer;
        std::size_t Offers;
        std::size_t Windows;
    };
    const Case kCases[] = {{"Yes sends them all at once", true, wxYES, 3, 0},
                           {"No opens a window for each", true, wxNO, 0, 3},
                           {"Cancel sends nothing", true, wxCANCEL, 0, 0},
                           {"no prompting sends at once", false, 0, 3, 0}};
    // Four paths are dropped but one is a folder, which is why the cases expect three. Among other
    // files a folder is passed over without a box of its own.
    const std::vector<std::string> files = {MakeFile("one.txt", 10), m_Temp.MakeFolder("a folder"),
                                            MakeFile("two.txt", 20), MakeFile("three.txt", 30)};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.Name);
        m_Engine->m_Entries.clear();
        m_Boxes.clear();
        // An answer is queued only for the cases that ask. One queued for the last case would
        // never be used, as no question is put there.
        m_Account->GetPreferences().m_FileTransfer.m_PromptForDescription = c.Prompt;
        if (c.Prompt)
            m_Answers.push_back(c.Answer);
        SendDroppedFiles(nullptr, *m_Account, m_Bob, files);
        Settle();
        EXPECT_EQ(m_Boxes.size(), c.Prompt ? 1u : 0u);
        if (c.Prompt) {
            EXPECT_EQ(m_Boxes[0].Caption, "Send files to Bobby");
            EXPECT_EQ(m_Boxes[0].Text, "You dragged multiple files to send to Bobby. Do you want to send them "
                                       "immediately without prompting for a description?");
        }
        EXPECT_EQ(m_Engine->m_Entries.size(), c.Offers);
        // This looks only at offers already made. In the cases answered with No or Cancel there
        // are none, and the loop does nothing.
        for (const auto& [id, entry] : m_Engine->m_Entries) {
            EXPECT_EQ(entry.m_Transfer->m_Header.m_Description, "No description provided");
            EXPECT_EQ(entry.m_Transfer->m_Header.m_Requested, 0); // silent is not shared
        }
        const auto windows = OpenWindows<CSendFileDlg>();
        EXPECT_EQ(windows.size(), c.Windows);
        // The windows are destroyed so that the next case counts only its own.
        for (CSendFileDlg* window : windows) {
            EXPECT_TRUE(window->IsShown());
            window->Destroy();
        }
        Settle();
    }
}

TEST_F(DroppedFilesTest, AFileDroppedAloneOpensItsWindow)
{
    SendDroppedFiles(nullptr, *m_Account, m_Bob, {MakeFile("one.txt", 10)});
    // A single file raises no question about several files. Its window is open as soon as the call
    // returns, and nothing is offered until the user sends it.
    const auto windows = OpenWindows<CSendFileDlg>();
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_EQ(windows[0]->GetPath(), m_Folder + "/one.txt");
    EXPECT_TRUE(m_Engine->m_Entries.empty());
}

// ---- the incoming-file window ----

class IncomingFileTest : public TransferWindowFixture
{
protected:
    // An offer from bob; its window.
    CIncomingFileDlg* Offer(const std::string& name, std::uint32_t size, bool shared = false)
    {
        // Plays the peer's side: the engine gets the record and the id, then the model is told,
        // and the manager puts up the dialog. The returned pointer is null when no dialog came up,
        // so callers check it.
        m_Id = m_Engine->Incoming(m_Bob, name, size, "from bob");
        // The header's flag is what makes the offer an answer to a request. The dialog words its
        // headline after it.
        m_Engine->GetTransfer(m_Id)->m_Header.m_Requested = shared ? 1 : 0;
        m_Model->OnIncoming(m_Id);
        return m_Manager->FindIncomingDialog(m_Id);
    }
    // Record and Status both follow m_Id, which each Offer overwrites. A test that handles several
    // transfers must keep the ids it needs and set m_Id back before it asks.
    CFileTransfer& Record() { return *m_Engine->GetTransfer(m_Id); }
    // The next case starts afresh: no dialog open, every row stopped and removed.
    void CloseEverything()
    {
        for (CIncomingFileDlg* open : OpenWindows<CIncomingFileDlg>())
            open->Destroy();
        // The loop runs over a copy because removing a row changes the model's own list. Row
        // numbers shift for the same reason, so each row is looked up again by its id.
        for (const CTransferRow& row : std::vector<CTransferRow>(m_Model->GetRows())) {
            m_Model->Select(m_Model->FindRowById(row.m_Id));
            // A running transfer is stopped before it is removed, since removing is meant for rows
            // that have ended. The selection is set again in between because stopping may have
            // changed the rows.
            m_Model->StopSelected();
            m_Model->Select(m_Model->FindRowById(row.m_Id));
            m_Model->RemoveSelected();
        }
        Settle();
    }
    // FindRowById gives -1 for an unknown id. The cast turns that into a huge index, and at() then
    // throws, so a missing row fails the test instead of reading outside the list.
    std::string Status() { return m_Model->GetRows().at(static_cast<std::size_t>(m_Model->FindRowById(m_Id))).GetStatus(); }

    int m_Id = 0;
};

TEST_F(IncomingFileTest, WindowShowsTheOffer)
{
    CIncomingFileDlg* window = Offer("report.txt", 10000);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->GetTitle(), "Incoming file from Bobby (alice)");
    EXPECT_EQ(window->GetName(), "_FileReceive_");
    EXPECT_EQ(window->GetParent(), m_Manager);
    EXPECT_EQ(window->FindWindow(ID_FILE_HEADLINE)->GetLabel(), "Bobby wants to send you the file:");
    EXPECT_EQ(window->FindWindow(ID_FILE_PATH)->GetLabel(), "report.txt");
    // 10000 / 1024 = 9.7656, shown as 9.77 kB.
    EXPECT_EQ(window->FindWindow(ID_FILE_SIZE)->GetLabel(), "9.77 kB");
    EXPECT_EQ(wxDynamicCast(window->FindWindow(ID_FILE_DESCRIPTION), wxTextCtrl)->GetValue(), "from bob");
    EXPECT_EQ(Status(), "Confirming");
    // The second offer moves m_Id on, so the status of the first has to be checked before this
    // line.
    CIncomingFileDlg* shared = Offer("song.ogg", 100, true);
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(shared->FindWindow(ID_FILE_HEADLINE)->GetLabel(), "Bobby has approved your request for:");
}

TEST_F(IncomingFileTest, AFileAlreadyAtTheChosenPath)
{
    struct Case
    {
        const char* Name;
        long long Existing; // -1: none
        std::vector<int> Answers;
        const char* Question; // the first box's caption, empty: none
        bool Accepted;
        std::uint32_t Offset;
        // How often the save chooser is shown: 1 when the first choice is settled, 2 when the user
        // is sent back to choose again.
        std::size_t Choosers;
    };
    // Resuming is offered for a file that is shorter than the offer and a whole number of
    // kilobytes long: 3072 is 3 * 1024, while 3000 is not and leads to the overwrite question. So
    // does a file of 10000 bytes or more. wxNO means two things: at "Resume" it starts again from
    // zero, at "Overwrite" it goes back to the chooser.
    const Case kCases[] = {
        {"nothing there", -1, {}, "", true, 0, 1},
        {"an empty file", 0, {}, "", true, 0, 1},
        {"part of it: resume", 3072, {wxYES}, "Resume File Transfer?", true, 3072, 1},
        {"part of it: overwrite", 3072, {wxNO}, "Resume File Transfer?", true, 0, 1},
        {"part of it: choose again", 3072, {wxCANCEL}, "Resume File Transfer?", false, 0, 2},
        {"not whole kilobytes", 3000, {wxYES}, "Overwrite File?", true, 0, 1},
        {"as long as the offer", 10000, {wxYES}, "Overwrite File?", true, 0, 1},
        {"longer: keep it", 20000, {wxNO}, "Overwrite File?", false, 0, 2},
    };
    int n = 0;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.Name);
        m_Boxes.clear();
        m_Choosers.clear();
        // Every case saves under a name of its own, so a file left by one case cannot raise a
        // question in the next.
        const std::string path = m_Folder + "/saved" + std::to_string(n++) + ".txt";
        if (c.Existing >= 0) {
            ASSERT_TRUE(WriteTestFile(path, static_cast<std::uint64_t>(c.Existing)));
        }
        CIncomingFileDlg* window = Offer("report.txt", 10000);
        ASSERT_NE(window, nullptr);
        // One choice only. When the dialog asks a second time, the chooser finds nothing queued
        // and gives up, and the offer stays open.
        m_Choices = {path};
        m_Answers.assign(c.Answers.begin(), c.Answers.end());
        Click(window, ID_INCOMING_ACCEPT);
        Settle();
        // Guards against reading the first box when there was none. An empty caption stands for a
        // case without a question.
        EXPECT_EQ(m_Boxes.empty() ? std::string() : m_Boxes[0].Caption, c.Question);
        EXPECT_EQ(m_Choosers.size(), c.Choosers);
        EXPECT_EQ(Record().m_Decision.load(),
                  c.Accepted ? CFileTransfer::DecisionAccepted : CFileTransfer::DecisionUndecided);
        // Nothing is cut or written before the receive loop runs.
        EXPECT_EQ(FileSize(path), c.Existing);
        if (c.Accepted) {
            EXPECT_EQ(Record().GetPath(), path);
            // The offset alone tells resuming from overwriting at this point: 3072 after Yes to
            // "Resume", 0 for the other accepted cases. The file itself is still untouched.
            EXPECT_EQ(Record().m_ResumeOffset.load(), c.Offset);
            EXPECT_EQ(Status(), "Started");
            EXPECT_EQ(m_Manager->FindIncomingDialog(m_Id), nullptr);
        } else {
            // The second choice was given up: the window waits.
            EXPECT_EQ(Status(), "Confirming");
            EXPECT_NE(m_Manager->FindIncomingDialog(m_Id), nullptr);
            m_Manager->FindIncomingDialog(m_Id)->Destroy();
            Settle();
        }
    }
}

// Another download's file: one that another offer is accepted into (it waits in the local queue,
// its file not there yet), or 2019's cut part when 2020 of the same size comes. The dialog never
// proposes it, and when the user picks it all the same, says whose file it is and asks again.
TEST_F(IncomingFileTest, AFileAnotherDownloadHoldsIsNeverProposedAndIsRefusedInPlainWords)
{
    struct Case
    {
        const char* Name;
        bool Cut; // the other download was cut after 3072 bytes, else it waits in the queue
        const char* Said;
    };
    const Case kCases[] = {
        {"a file another download waits to write", false,
         "Another download is saving report.pdf from Bobby into this file. Please choose another name for this "
         "one."},
        {"another download's part", true,
         "This file is the unfinished download of report.pdf from Bobby, which can still go on where it stopped. "
         "Please choose another name for this one."},
    };
    m_Account->GetPreferences().m_FileTransfer.SetDefaultReceivePath(wxString::FromUTF8(m_Folder));
    // The proposed name contains the time, so the test takes the fixture's clock and converts it
    // to local time to work out the same name.
    const std::time_t now = static_cast<std::time_t>(m_Now);
    std::tm local{};
    localtime_r(&now, &local);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.Name);
        for (const char* file : {"report.pdf", "other.pdf"})
            ::unlink((m_Folder + "/" + file).c_str());
        m_Boxes.clear();
        m_Choosers.clear();
        // With room for one download at a time, third.bin takes the only place and the report
        // accepted after it has to wait as "Queued".
        m_Account->GetPreferences().m_FileTransfer.m_MaxDownloads = 1;
        // Two requests for the same name in different folders. Bob's two answers then look alike
        // in name and size but are different files, so the second must not be taken for a
        // continuation of the first.
        m_Model->RememberRequestedFile(m_Bob->GetUserId(), "report.pdf", "/2019/report.pdf");
        m_Model->RememberRequestedFile(m_Bob->GetUserId(), "report.pdf", "/2020/report.pdf");
        const int place = m_Engine->Incoming(m_Bob, "third.bin", 10000);
        m_Model->OnIncoming(place);
        m_Choices = {m_Folder + "/third.bin"};
        Click(m_Manager->FindIncomingDialog(place), ID_INCOMING_ACCEPT);
        Settle();

        // Bob's answers to the two requests.
        const auto answer = [&] {
            // Each call stands for one answer and moves m_Id to it. The transfer is marked as
            // requested before the model sees it, so the model can pair it with a remembered
            // request.
            m_Id = m_Engine->Incoming(m_Bob, "report.pdf", 10000, "from bob");
            m_Engine->GetTransfer(m_Id)->m_Requested = true;
            m_Model->OnIncoming(m_Id);
            return m_Manager->FindIncomingDialog(m_Id);
        };
        CIncomingFileDlg* first = answer();
        ASSERT_NE(first, nullptr);
        const int firstId = m_Id;
        m_Choices = {m_Folder + "/report.pdf"};
        Click(first, ID_INCOMING_ACCEPT);
        Settle();
        ASSERT_EQ(Record().GetPath(), m_Folder + "/report.pdf");
        ASSERT_EQ(Status(), "Queued");
        if (c.Cut) {
            // Turns the waiting download into a cut one: it is opened, 3072 bytes reach the disk,
            // the position agrees with them, and the run ends in a disconnection. What stays is a
            // part that can be resumed.
            m_Engine->Find(firstId)->m_Connected = false;
            Record().m_StartOffset = 0;
            ASSERT_TRUE(WriteTestFile(m_Folder + "/report.pdf", 3072));
            m_Engine->Opened(firstId);
            m_Model->OnQueued(firstId);
            Record().m_Position = 3072;
            ASSERT_TRUE(m_Engine->TakeEnd(firstId, CFakeTransferEngine::EEnd::Disconnected));
            m_Engine->Delivered(firstId);
            m_Model->OnDisconnected(firstId);
            ASSERT_EQ(Status(), "Disconnected");
        }

        CIncomingFileDlg* second = answer();
        ASSERT_NE(second, nullptr);
        m_Boxes.clear();
        // The user first insists on the held file. The second choice is what the dialog gets after
        // it has explained the refusal.
        m_Choices = {m_Folder + "/report.pdf", m_Folder + "/other.pdf"};
        Click(second, ID_INCOMING_ACCEPT);
        Settle();
        // The choosers were not cleared along with the boxes: one for third.bin, one for the first
        // report and two for the second, so the last two are at 2 and 3.
        ASSERT_EQ(m_Choosers.size(), 4u);
        // Proposed: a name nobody holds, in the folder of the last choice.
        const std::string fresh = TimestampedFileName("report.pdf", local);
        // The record reads title, folder, proposed name, default extension and file filters. The
        // proposed name is the timestamped one because plain report.pdf is taken.
        EXPECT_EQ(m_Choosers[2], "Save file as:|" + m_Folder + "|" + fresh + "|pdf|*.pdf|*.pdf|All Files (*.*)|*.*");
        ASSERT_EQ(Captions(), std::vector<std::string>({"File Save Error"}));
        EXPECT_EQ(m_Boxes[0].Text, c.Said);
        // After a refusal the chooser opens without a starting folder, but with the same fresh
        // name.
        EXPECT_EQ(m_Choosers[3].find("Save file as:||" + fresh + "|"), 0u) << m_Choosers[3];
        EXPECT_EQ(Record().GetPath(), m_Folder + "/other.pdf");
        // The refusal leaves the other download's file alone: the part keeps its 3072 bytes, and
        // the file that is only waited for still does not exist, which FileSize reports as -1.
        EXPECT_EQ(FileSize(m_Folder + "/report.pdf"), c.Cut ? 3072 : -1);
        CloseEverything();
    }
}

// Files another transfer holds, however the user reaches them: one that sam's download (another
// account of the program) waits to write, one that an upload to carol reads, and one of alice's
// own queued downloads picked through a linked folder. The dialog never proposes such a file, says
// whose it is when the user picks it all the same, and asks again.
TEST_F(IncomingFileTest, AFileAnyTransferHoldsIsRefusedWhateverAccountOrSpelling)
{
    enum class EHolder
    {
        OtherAccount,
        Upload,
        ThroughALink
    };
    struct Case
    {
        const char* Name;
        EHolder Holder;
        const char* Said;
    };
    const Case kCases[] = {
        {"sam's download waits to write it", EHolder::OtherAccount,
         "Another download is saving report.pdf from Carol into this file. Please choose another name for this "
         "one."},
        {"an upload reads it", EHolder::Upload,
         "This file is being sent to Carol as report.pdf. Please choose another name for this one."},
        {"alice's own download waits to write it, picked through a link", EHolder::ThroughALink,
         "Another download is saving report.pdf from Carol into this file. Please choose another name for this "
         "one."},
    };
    m_Account->GetPreferences().m_FileTransfer.SetDefaultReceivePath(wxString::FromUTF8(m_Folder));
    // A second way to the same folder. A path through it differs as text from the one the download
    // holds, so comparing strings would not find the clash.
    const std::string linked = m_Temp.Path() + "/linked";
    ASSERT_EQ(::symlink(m_Folder.c_str(), linked.c_str()), 0);
    const ContactPtr carol = std::make_shared<CContact>(303, "carol", "Carol", 'D', 0, false, 'D', 'D', -1, 0);
    const std::string report = m_Folder + "/report.pdf";
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.Name);
        for (const char* file : {"report.pdf", "other.pdf"})
            ::unlink((m_Folder + "/" + file).c_str());
        m_Boxes.clear();
        m_Choosers.clear();
        // Sam's manager, headless, joins the program's list beside alice's.
        CFakeTransferEngine samsEngine;
        // Declared after its engine so that it is destroyed first, because the model refers to
        // that engine. Both live for one case only.
        std::unique_ptr<CFileTransferModel> sam;
        // Accepts carol's file into report.pdf without a dialog. The same engine is passed twice,
        // once through the interface for its records and once as the fake that can produce an
        // incoming offer.
        const auto acceptCarols = [&](CTransferEngine& engine, CFileTransferModel& model, CFakeTransferEngine& fake) {
            const int id = fake.Incoming(carol, "report.pdf", 10000);
            model.OnIncoming(id);
            engine.GetTransfer(id)->SetPath(report);
            engine.GetTransfer(id)->m_Decision = CFileTransfer::DecisionAccepted;
            model.OnAccepted(id);
        };
        if (c.Holder == EHolder::OtherAccount) {
            sam = std::make_unique<CFileTransferModel>(samsEngine, CTransferModelEnvironment());
            acceptCarols(samsEngine, *sam, samsEngine);
        } else if (c.Holder == EHolder::Upload) {
            // The upload needs a real file to read, whereas the two waiting downloads hold a path
            // where nothing exists yet.
            MakeFile("report.pdf", 5000);
            ASSERT_EQ(m_Model->OfferFile(carol, report, "for carol", false), CFileTransferModel::EOfferResult::Offered);
        } else {
            acceptCarols(*m_Engine, *m_Model, *m_Engine);
        }

        CIncomingFileDlg* window = Offer("report.pdf", 10000);
        ASSERT_NE(window, nullptr);
        // Only the link case picks the file by its other spelling. The message must still name the
        // download that holds it.
        const std::string picked = c.Holder == EHolder::ThroughALink ? linked + "/report.pdf" : report;
        m_Choices = {picked, m_Folder + "/other.pdf"};
        Click(window, ID_INCOMING_ACCEPT);
        Settle();
        ASSERT_EQ(m_Choosers.size(), 2u);
        // The first check asks for a name that begins with "report" in the default folder, and the
        // second rules out exactly report.pdf. The name in between is left open, as it depends on
        // the time.
        EXPECT_EQ(m_Choosers[0].find("Save file as:|" + m_Folder + "|report"), 0u) << m_Choosers[0];
        EXPECT_EQ(m_Choosers[0].find("Save file as:|" + m_Folder + "|report.pdf|"), std::string::npos)
            << "the held file is proposed: " << m_Choosers[0];
        ASSERT_EQ(Captions(), std::vector<std::string>({"File Save Error"}));
        EXPECT_EQ(m_Boxes[0].Text, c.Said);
        EXPECT_EQ(Record().GetPath(), m_Folder + "/other.pdf");
        EXPECT_EQ(Record().m_ResumeOffset.load(), 0u);
        CloseEverything();
    }
}

// The same file sent again while the user has stopped its download is asked about in a row of its
// own: the dialog proposes the part and asks whether to go on with it. Yes goes on from the part,
// and the stopped row gives it up.
TEST_F(IncomingFileTest, APartThatMayBeTheOffersOwnKeepsTheQuestion)
{
    m_Account->GetPreferences().m_FileTransfer.SetDefaultReceivePath(wxString::FromUTF8(m_Folder));
    Offer("report.pdf", 10000);
    const int stopped = m_Id;
    m_Choices = {m_Folder + "/report.pdf"};
    Click(m_Manager->FindIncomingDialog(stopped), ID_INCOMING_ACCEPT);
    Settle();
    // 3072 of the 10000 bytes are on disk, a whole number of kilobytes and less than the offer,
    // which is what the resume question needs.
    ASSERT_TRUE(WriteTestFile(m_Folder + "/report.pdf", 3072));
    m_Engine->Opened(stopped);
    m_Model->OnQueued(stopped);
    // The position stays at 0 while the file has 3072 bytes. The offset of 3072 expected at the
    // end therefore has to come from the file's length.
    Record().m_Position = 0;
    m_Model->Select(m_Model->FindRowById(stopped));
    m_Model->StopSelected();
    // A download stopped after it was opened reads "Disconnected", not "Canceled": it keeps its
    // part and can still go on.
    ASSERT_EQ(Status(), "Disconnected");

    CIncomingFileDlg* again = Offer("report.pdf", 10000);
    ASSERT_NE(again, nullptr);
    // The new offer was not taken as the stopped one starting again. Both rows exist until the
    // user answers.
    ASSERT_EQ(m_Model->GetRows().size(), 2u);
    m_Boxes.clear();
    m_Choosers.clear();
    m_Choices = {m_Folder + "/report.pdf"};
    m_Answers = {wxYES};
    Click(again, ID_INCOMING_ACCEPT);
    Settle();
    ASSERT_EQ(m_Choosers.size(), 1u);
    EXPECT_EQ(m_Choosers[0].find("Save file as:|" + m_Folder + "|report.pdf|"), 0u) << m_Choosers[0];
    EXPECT_EQ(Captions(), std::vector<std::string>({"Resume File Transfer?"}));
    EXPECT_EQ(Record().GetPath(), m_Folder + "/report.pdf");
    EXPECT_EQ(Record().m_ResumeOffset.load(), 3072u);
    // Two rows must not claim one part. Once the new offer goes on with it, the stopped row is
    // gone from the list and only the new one is left.
    EXPECT_EQ(m_Model->FindRowById(stopped), -1);
    EXPECT_EQ(m_Model->GetRows().size(), 1u);
}

// While the dialog asks whether to go on with a stopped download's part, the user resumes that
// download and its answer goes on with the part: the Yes that follows no longer gets the file.
TEST_F(IncomingFileTest, APartAnotherDownloadTakesWhileTheDialogAsksIsChosenAgain)
{
    m_Account->GetPreferences().m_FileTransfer.SetDefaultReceivePath(wxString::FromUTF8(m_Folder));
    // The first download answers a request, so resuming it later means asking bob again, and his
    // reply can be matched to it.
    m_Model->RememberRequestedFile(m_Bob->GetUserId(), "report.pdf", "/2019/report.pdf");
    const int stopped = m_Engine->Incoming(m_Bob, "report.pdf", 10000, "from bob");
    m_Engine->GetTransfer(stopped)->m_Requested = true;
    m_Model->OnIncoming(stopped);
    m_Id = stopped;
    m_Choices = {m_Folder + "/report.pdf"};
    Click(m_Manager->FindIncomingDialog(stopped), ID_INCOMING_ACCEPT);
    Settle();
    ASSERT_TRUE(WriteTestFile(m_Folder + "/report.pdf", 3072));
    m_Engine->Opened(stopped);
    m_Model->OnQueued(stopped);
    m_Model->Select(m_Model->FindRowById(stopped));
    m_Model->StopSelected();
    // The stopped run's end.
    ASSERT_TRUE(m_Engine->TakeEnd(stopped, CFakeTransferEngine::EEnd::Disconnected));
    m_Engine->Delivered(stopped);
    m_Model->OnDisconnected(stopped);
    ASSERT_EQ(Status(), "Disconnected");

    CIncomingFileDlg* again = Offer("report.pdf", 10000);
    ASSERT_NE(again, nullptr);
    // The id of the offer whose dialog is open. The message box below brings in another transfer,
    // and the two have to be told apart afterwards.
    const int asked = m_Id;
    int answer = 0;
    // The fixture's message box is replaced by one that acts while the question is on screen. It
    // runs inside the Click below, between the dialog's first look at the file and the handling of
    // the answer.
    GetFileTransferPlatform().m_MessageBox = [&](wxWindow*, const wxString& caption, const wxString& text, long) {
        m_Boxes.push_back({caption.utf8_string(), text.utf8_string(), 0});
        if (caption == "Resume File Transfer?") {
            m_Model->Select(m_Model->FindRowById(stopped));
            // Resuming the stopped row sends the request again, and the incoming transfer made
            // next is bob's reply to it. The model gives it the part before this box returns.
            m_Model->PauseOrResume();
            answer = m_Engine->Incoming(m_Bob, "report.pdf", 10000, "from bob");
            m_Engine->GetTransfer(answer)->m_Requested = true;
            m_Model->OnIncoming(answer);
            // The user's Yes comes too late. The dialog has to check the file once more after the
            // question, or two downloads would write to the same path.
            return wxYES;
        }
        return wxOK;
    };
    m_Choices = {m_Folder + "/report.pdf", m_Folder + "/other.pdf"};
    Click(again, ID_INCOMING_ACCEPT);
    Settle();
    // A value other than 0 shows that the resume question was really asked and that the other
    // download got in between.
    ASSERT_NE(answer, 0);
    // The resumed download has the file and continues at 3072, so the dialog's own offer must end
    // up elsewhere and start from 0.
    EXPECT_EQ(m_Engine->GetTransfer(answer)->GetPath(), m_Folder + "/report.pdf");
    EXPECT_EQ(m_Engine->GetTransfer(answer)->m_ResumeOffset.load(), 3072u);
    // The order matters: the question first, then the refusal that follows the Yes.
    ASSERT_EQ(Captions(), std::vector<std::string>({"Resume File Transfer?", "File Save Error"}));
    EXPECT_EQ(m_Boxes[1].Text, "Another download is saving report.pdf from Bobby into this file. Please choose "
                               "another name for this one.");
    m_Id = asked;
    EXPECT_EQ(Record().GetPath(), m_Folder + "/other.pdf");
    EXPECT_EQ(Record().m_ResumeOffset.load(), 0u);
}

TEST_F(IncomingFileTest, ChoosingStartsInTheRememberedFolderAndRemembersTheNewOne)
{
    CFileTransferPreferences& preferences = m_Account->GetPreferences().m_FileTransfer;
    preferences.SetDefaultReceivePath(wxString());
    const std::string inbox = m_Temp.MakeFolder("inbox");
    // A name without an extension leaves the default extension empty, and the chooser offers only
    // the filter for all files.
    CIncomingFileDlg* window = Offer("README", 100);
    m_Choices = {inbox + "/README"};
    Click(window, ID_INCOMING_ACCEPT);
    ASSERT_EQ(m_Choosers.size(), 1u);
    EXPECT_EQ(m_Choosers[0], "Save file as:||README||All Files (*.*)|*.*");
    // No default folder was there: the chosen one becomes it.
    EXPECT_EQ(preferences.GetDefaultReceivePath(), wxString::FromUTF8(inbox));
    // Two folders are remembered. The last one follows each choice, while the default one is
    // filled in here because it was empty.
    EXPECT_EQ(preferences.GetLastReceivePath(), wxString::FromUTF8(inbox));

    window = Offer("next.txt", 100);
    m_Choices = {m_Folder + "/next.txt"};
    Click(window, ID_INCOMING_ACCEPT);
    ASSERT_EQ(m_Choosers.size(), 2u);
    EXPECT_EQ(m_Choosers[1], "Save file as:|" + inbox + "|next.txt|txt|*.txt|*.txt|All Files (*.*)|*.*");
    // The second choice was made in another folder and moves only the last one. A default that has
    // been set stays where it is.
    EXPECT_EQ(preferences.GetDefaultReceivePath(), wxString::FromUTF8(inbox));
    EXPECT_EQ(preferences.GetLastReceivePath(), wxString::FromUTF8(m_Folder));
}

TEST_F(IncomingFileTest, AnUnwritableFileIsReportedAndChosenAgain)
{
    // Whoever runs the test, a folder at the path cannot be written as a file.
    const std::string path = m_Temp.MakeFolder("report.txt");
    CIncomingFileDlg* window = Offer("report.txt", 10000);
    // The folder is refused as a target and the second choice accepted, all within one click on
    // Accept.
    m_Choices = {path, m_Folder + "/elsewhere.txt"};
    Click(window, ID_INCOMING_ACCEPT);
    ASSERT_EQ(Captions(), std::vector<std::string>({"File Save Error"}));
    EXPECT_EQ(m_Boxes[0].Text, "The file that you have selected cannot be opened to be written, most likely because "
                               "it is currently in use.  Check that no other programs are using the file and try "
                               "again.");
    ASSERT_EQ(m_Choosers.size(), 2u);
    // The second chooser starts nowhere in particular.
    EXPECT_EQ(m_Choosers[1].find("Save file as:||report.txt|"), 0u);
    // The offer survives the failed attempt and is accepted under the second path.
    EXPECT_EQ(Record().GetPath(), m_Folder + "/elsewhere.txt");
}

TEST_F(IncomingFileTest, DeclinedByButtonEscapeOrCloseBox)
{
    // Closing the window without an answer counts as a refusal, so that the peer is not left
    // waiting for one.
    const std::function<void(CIncomingFileDlg*)> kDeclines[] = {
        [](CIncomingFileDlg* window) { Click(window, ID_INCOMING_DECLINE); },
        [](CIncomingFileDlg* window) { Key(window, WXK_ESCAPE); },
        [](CIncomingFileDlg* window) { window->Close(); },
    };
    for (const auto& decline : kDeclines) {
        CIncomingFileDlg* window = Offer("unwanted.bin", 100);
        ASSERT_NE(window, nullptr);
        decline(window);
        Settle();
        // The decision is stored as declined, not left undecided. That is what the transfer's side
        // reads to learn the answer.
        EXPECT_EQ(Record().m_Decision.load(), CFileTransfer::DecisionDeclined);
        // A declined offer has nothing to go on with, so it must not be open to resuming.
        EXPECT_FALSE(Record().m_Resumable.load());
        EXPECT_EQ(Status(), "Declined");
        EXPECT_EQ(m_Manager->FindIncomingDialog(m_Id), nullptr);
    }
}

TEST_F(IncomingFileTest, ConnectionLostWhileChoosingAnswersNothing)
{
    CIncomingFileDlg* window = Offer("report.txt", 10000);
    ASSERT_NE(window, nullptr);
    // The chooser still returns this path after the connection has gone. The dialog has to notice
    // the loss before it applies the choice.
    m_Choices = {m_Folder + "/report.txt"};
    // The connection drops while the save chooser is open.
    m_WhileChoosing = [this] {
        // The engine's entry is marked first and the model told second, the order in which a real
        // disconnection would be seen. The dialog is in the middle of its own click handler at
        // this moment.
        m_Engine->Find(m_Id)->m_Connected = false;
        m_Model->OnDisconnected(m_Id);
    };
    Click(window, ID_INCOMING_ACCEPT);
    Settle();
    // Neither accepted nor declined: the peer is gone, and there is nobody left to answer.
    EXPECT_EQ(Record().m_Decision.load(), CFileTransfer::DecisionUndecided);
    // The record keeps the offered name as its path, so the chosen path was not written into it.
    EXPECT_EQ(Record().GetPath(), "report.txt");
    EXPECT_TRUE(OpenWindows<CIncomingFileDlg>().empty());
    EXPECT_EQ(Status(), "Disconnected");
    EXPECT_EQ(FileSize(m_Folder + "/report.txt"), -1);
}

TEST_F(IncomingFileTest, PeerNamesAreShownAndProposedOnlyInTheirSafeForm)
{
    struct Case
    {
        const char* Offered;
        const char* Proposed;
    };
    // The last part of the name is kept, with both kinds of slash taken as separators. A name of
    // dots alone gets a fixed replacement. Control characters are dropped and the printable rest
    // stays: from "\x01\x1b[31m" only "[31m" remains.
    const Case kCases[] = {{"../../x", "x"}, {"a\\b", "b"}, {"..", "Received File"}, {"evil\x01\x1b[31m.txt", "evil[31m.txt"},
                           {"/etc/passwd", "passwd"}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.Offered);
        m_Choosers.clear();
        CIncomingFileDlg* window = Offer(c.Offered, 100);
        ASSERT_NE(window, nullptr);
        // The cleaned name is checked in three places: the dialog's label, the manager's list and
        // the name proposed in the chooser. Any one of them using the peer's text directly would
        // show here.
        EXPECT_EQ(window->FindWindow(ID_FILE_PATH)->GetLabel(), wxString::FromUTF8(c.Proposed));
        EXPECT_EQ(m_Manager->GetList()->GetItemText(m_Model->FindRowById(m_Id), ColumnFileName),
                  wxString::FromUTF8(c.Proposed));
        Click(window, ID_INCOMING_ACCEPT); // the chooser gives up
        ASSERT_EQ(m_Choosers.size(), 1u);
        // The folder is empty in this test, so the name follows two bars at once. Anything left of
        // "../../" would appear right there.
        EXPECT_EQ(m_Choosers[0].find(std::string("Save file as:|") + "|" + c.Proposed + "|"), 0u) << m_Choosers[0];
        // Giving up in the chooser leaves the offer unanswered and the dialog open, so it is
        // destroyed before the next name.
        window->Destroy();
        Settle();
    }
}

} // namespace
