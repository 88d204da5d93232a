// Files between two real clients through their File Transfer Managers and windows: Alice (101)
// sends from the manager, bob (202) answers in his incoming-file window or receives without
// asking, over real direct connections, logged in to the test server.
#include "TransferEndToEndFixture.h"

#include "contacts/ContactWindowServices.h"
#include "layouts/PreferencesClientPagesLayouts.h"
#include "layouts/PreferencesLayouts.h"
#include "layouts/TransferLayouts.h"
#include "peer/FileTransferRegistry.h"
#include "preferences/PreferencesDlg.h"
#include "session/DispatchHandlers.h"
#include "session/PushChannel.h"
#include "session/ServerNotice.h"
#include "session/ServerNotices.h"
#include "session/SessionServices.h"
#include "support/FakeLauncher.h"
#include "support/TestServerPush.h"
#include "tests/peer/DirectConnectionFixture.h"
#include "transfer/FileTransferSeams.h"

#include <wx/textctrl.h>
#include <wx/treectrl.h>

#include <algorithm>
#include <cstdio>
#include <thread>

using namespace FileTransferTest;
using namespace std::chrono_literals;

namespace {

using TransferEndToEndTest = TransferEndToEndFixture;

// Holds the main thread while the run of the transfer ends by itself: its last block acknowledged,
// its socket shut, its completion posted but not yet taken in. `run` is the run's connection.
void HoldUntilTheRunEnds(CFileTransferRegistry& registry, int id, wxWeakRef<CDirectConnection>& run)
{
    run = registry.FindTransfer(id)->m_Connection;
    ASSERT_TRUE(run);
    const auto bound = std::chrono::steady_clock::now() + 20s;
    while (run->IsConnected() && std::chrono::steady_clock::now() < bound)
        std::this_thread::sleep_for(1ms);
    ASSERT_FALSE(run->IsConnected()) << "the run of transfer " << id << " still had its socket after 20 s";
    ASSERT_TRUE(run->HasWorker());
}

TEST_F(TransferEndToEndTest, AcceptedFileArrivesWhole)
{
    OpenBoth();
    const std::string source = MakeFile("one.bin", 1u << 20);
    const int sent = Send(source);
    EXPECT_TRUE(m_ManagerA->IsShown());
    CIncomingFileDlg* dialog = WaitForDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(StatusOf(m_ManagerB, BobsRow()), "Confirming");
    Click(dialog, ID_INCOMING_ACCEPT);
    ASSERT_TRUE(WaitStatus(m_ManagerA, sent, "Complete"));
    ASSERT_TRUE(WaitStatus(m_ManagerB, BobsRow(), "Complete"));
    EXPECT_EQ(FileSha256(m_Inbox + "/one.bin"), FileSha256(source));
    EXPECT_EQ(RemainingOf(m_ManagerA, sent), "Complete");
    EXPECT_EQ(m_ManagerB->GetList()->GetItemText(m_ManagerB->GetModel()->FindRowById(BobsRow()), ColumnStatus),
              "Complete");
    EXPECT_TRUE(m_Boxes.empty());
}

// Bob's report.pdf arrives; he edits it in an editor that saves a new file and renames it over
// the old one. Open in his manager shows it; once he moved it away, Open says it cannot.
TEST_F(TransferEndToEndTest, OpenShowsTheFileTheUserSavedAgainAndSaysSoWhenNothingIsThere)
{
    OpenBoth();
    CFakeLauncher launcher;
    CFakeLauncher::CScope scope(launcher);
    const std::string source = MakeFile("report.pdf", 100000);
    Send(source);
    CIncomingFileDlg* dialog = WaitForDialog();
    ASSERT_NE(dialog, nullptr);
    Click(dialog, ID_INCOMING_ACCEPT);
    const int row = BobsRow();
    ASSERT_TRUE(WaitStatus(m_ManagerB, row, "Complete"));
    const std::string received = m_Inbox + "/report.pdf";
    ASSERT_EQ(FileSha256(received), FileSha256(source));

    const std::string saved = m_Inbox + "/.report.pdf.swp";
    ASSERT_TRUE(WriteTestFile(saved, 120000, 31));
    ASSERT_EQ(::rename(saved.c_str(), received.c_str()), 0);
    m_ManagerB->GetModel()->Select(m_ManagerB->GetModel()->FindRowById(row));
    ASSERT_TRUE(m_ManagerB->FindWindow(ID_TRANSFER_OPEN)->IsEnabled());
    Click(m_ManagerB, ID_TRANSFER_OPEN);
    EXPECT_EQ(launcher.m_OpenedWithDefault, std::vector<wxString>({wxString::FromUTF8(received)}));
    EXPECT_TRUE(m_Boxes.empty());

    ASSERT_EQ(::rename(received.c_str(), (m_Outbox + "/kept.pdf").c_str()), 0);
    Click(m_ManagerB, ID_TRANSFER_OPEN);
    EXPECT_EQ(launcher.m_OpenedWithDefault.size(), 1u) << "nothing is at the path to show";
    EXPECT_EQ(m_Boxes, std::vector<std::string>({"Error: Cannot Open/Run"}));
}

TEST_F(TransferEndToEndTest, TwoHundredMebibyteFileArrivesWhole)
{
    OpenBoth();
    // Larger blocks: each block is a turn of the loops.
    for (CClientCore* account : {&Alice(), &Bob()})
        account->GetPreferences().m_FileTransfer.m_ChunkSize = 65536;
    const std::string source = MakeFile("large.bin", 200u << 20);
    const int sent = Send(source);
    CIncomingFileDlg* dialog = WaitForDialog();
    ASSERT_NE(dialog, nullptr);
    Click(dialog, ID_INCOMING_ACCEPT);
    ASSERT_TRUE(WaitStatus(m_ManagerA, sent, "Complete", 120s));
    ASSERT_TRUE(WaitStatus(m_ManagerB, BobsRow(), "Complete"));
    EXPECT_EQ(FileSha256(m_Inbox + "/large.bin"), FileSha256(source));
}

TEST_F(TransferEndToEndTest, DeclinedInTheWindow)
{
    OpenBoth();
    const int sent = Send(MakeFile("unwanted.bin", 5000));
    CIncomingFileDlg* dialog = WaitForDialog();
    ASSERT_NE(dialog, nullptr);
    Click(dialog, ID_INCOMING_DECLINE);
    ASSERT_TRUE(WaitStatus(m_ManagerA, sent, "Declined"));
    ASSERT_TRUE(WaitStatus(m_ManagerB, BobsRow(), "Declined"));
    ASSERT_TRUE(WaitFor("Alice's transfers to end",
                        [&] { return m_ManagerA->GetRegistry()->CountActiveTransfers() == 0; }));
    TestSupport::PumpFor(100ms);
    EXPECT_EQ(StatusOf(m_ManagerA, sent), "Declined");
    EXPECT_FALSE(m_ManagerA->GetModel()->IsRetryTimerRunning());
    EXPECT_EQ(FileSize(m_Inbox + "/unwanted.bin"), -1);
}

TEST_F(TransferEndToEndTest, OneUploadAtATimeWaitsUnconnected)
{
    OpenBothOneUploadAtATime();
    const std::string first = MakeFile("first.bin", 300000);
    const std::string second = MakeFile("second.bin", 200000);
    const int one = Send(first);
    const int two = Send(second);
    EXPECT_EQ(StatusOf(m_ManagerA, two), "Queued");
    const CFileTransferRegistry::CEntry* waiting = m_ManagerA->GetRegistry()->FindTransfer(two);
    ASSERT_NE(waiting, nullptr);
    EXPECT_FALSE(waiting->m_Connection->HasWorker());
    EXPECT_FALSE(waiting->m_Connection->IsConnecting());

    ASSERT_TRUE(WaitStatus(m_ManagerA, one, "Complete"));
    ASSERT_TRUE(WaitStatus(m_ManagerA, two, "Complete"));
    EXPECT_EQ(FileSha256(m_Inbox + "/first.bin"), FileSha256(first));
    EXPECT_EQ(FileSha256(m_Inbox + "/second.bin"), FileSha256(second));
    // Received without asking: no window, two rows.
    EXPECT_TRUE(TransferWindowFixture::OpenWindows<CIncomingFileDlg>().empty());
    ASSERT_TRUE(WaitFor("bob's two rows, the second complete", [&] {
        return Rows(m_ManagerB).size() == 2 && Rows(m_ManagerB)[1].GetStatus() == "Complete";
    }));
}

TEST_F(TransferEndToEndTest, AStopAsTheLastBlockIsAcknowledgedEndsTheUploadCompleteAndSendsNothingAgain)
{
    CFileTransferPreferences& bob = Bob().GetPreferences().m_FileTransfer;
    bob.m_AutoReceive = true;
    bob.SetDefaultReceivePath(wxString::FromUTF8(m_Inbox));
    OpenBoth();
    CFileTransferRegistry& registry = *m_ManagerA->GetRegistry();
    const std::string source = MakeFile("last.bin", 20000);
    int sent = 0;
    bool pressed = false;
    wxWeakRef<CDirectConnection> old;
    std::string afterStop;
    bool resumeOffered = true;
    // As the upload's first progress is taken in, the main thread is held while the run ends by
    // itself (its last block acknowledged, its socket shut, its completion posted but not yet
    // taken in), and the user presses Stop.
    registry.m_OnEvent = [&](int id, EFileTransferEvent event, CFileTransfer&) {
        if (pressed || sent == 0 || id != sent || event != EFileTransferEvent::Progress)
            return;
        pressed = true;
        ASSERT_NO_FATAL_FAILURE(HoldUntilTheRunEnds(registry, sent, old));
        // The button still shows what it showed before the run ended.
        ASSERT_EQ(m_ManagerA->FindWindow(ID_TRANSFER_CANCEL)->GetLabel(), "S&top");
        Click(m_ManagerA, ID_TRANSFER_CANCEL);
        afterStop = StatusOf(m_ManagerA, sent);
        // Every byte went: the row offers no Resume.
        resumeOffered = m_ManagerA->FindWindow(ID_TRANSFER_PAUSE)->IsEnabled();
    };
    sent = Send(source);
    // The user has the upload selected as it goes.
    m_ManagerA->GetList()->SetItemState(m_ManagerA->GetModel()->FindRowById(sent), wxLIST_STATE_SELECTED,
                                        wxLIST_STATE_SELECTED);
    ASSERT_TRUE(WaitFor("the Stop pressed and the old run's worker gone",
                        [&] { return pressed && (!old || !old->HasWorker()); }, 30s));
    registry.m_OnEvent = nullptr;
    EXPECT_EQ(afterStop, "Canceled");
    EXPECT_FALSE(resumeOffered);
    // The completion the run reported ends the row and the transfer as complete.
    ASSERT_TRUE(WaitStatus(m_ManagerA, sent, "Complete"));
    EXPECT_EQ(RemainingOf(m_ManagerA, sent), "Complete");
    EXPECT_EQ(registry.FindTransfer(sent)->m_Status, CFileTransferRegistry::StatusComplete);
    TestSupport::PumpFor(300ms);
    EXPECT_EQ(StatusOf(m_ManagerA, sent), "Complete");
    EXPECT_FALSE(m_ManagerA->FindWindow(ID_TRANSFER_PAUSE)->IsEnabled());
    EXPECT_EQ(registry.CountActiveTransfers(), 0);
    EXPECT_EQ(m_ManagerB->GetRegistry()->GetTransferIds().size(), 1u) << "the file was offered again";
    EXPECT_EQ(FileSha256(m_Inbox + "/last.bin"), FileSha256(source));
    EXPECT_TRUE(m_Boxes.empty());
}

TEST_F(TransferEndToEndTest, AStopAfterTheRunEndedLetsOneQueuedUploadGoOnceItsEndIsReported)
{
    OpenBothOneUploadAtATime();
    CFileTransferRegistry& registry = *m_ManagerA->GetRegistry();
    const std::vector<std::string> sources = {MakeFile("first.bin", 20000), MakeFile("second.bin", 30000),
                                              MakeFile("third.bin", 40000)};
    std::vector<int> sent;
    // Alice's uploads under way, as her registry knows them: out of the local queue and not ended
    // (the stopped one until its end is reported). Looked at on every report and every pump.
    int mostUnderWay = 0;
    auto noteUnderWay = [&] {
        int count = 0;
        for (int id : sent) {
            const CFileTransferRegistry::CEntry* entry = registry.FindTransfer(id);
            if (entry && !entry->m_Held && !CFileTransferRegistry::IsEnded(entry->m_Status))
                ++count;
        }
        mostUnderWay = std::max(mostUnderWay, count);
    };
    bool pressed = false;
    wxWeakRef<CDirectConnection> old;
    std::string secondAfterStop;
    // As the first upload's first progress is taken in, the main thread is held while its run
    // ends by itself (its last block acknowledged, its socket shut, its completion posted but not
    // yet taken in), and the user presses Stop.
    registry.m_OnEvent = [&](int id, EFileTransferEvent event, CFileTransfer&) {
        noteUnderWay();
        if (pressed || sent.size() != sources.size() || id != sent[0] || event != EFileTransferEvent::Progress)
            return;
        pressed = true;
        ASSERT_NO_FATAL_FAILURE(HoldUntilTheRunEnds(registry, id, old));
        Click(m_ManagerA, ID_TRANSFER_CANCEL);
        secondAfterStop = StatusOf(m_ManagerA, sent[1]);
        noteUnderWay();
    };
    struct CHookReset
    {
        CFileTransferRegistry& m_Registry;
        ~CHookReset() { m_Registry.m_OnEvent = nullptr; }
    } hookReset{registry};
    for (const std::string& source : sources)
        sent.push_back(Send(source));
    EXPECT_EQ(StatusOf(m_ManagerA, sent[1]), "Queued");
    EXPECT_EQ(StatusOf(m_ManagerA, sent[2]), "Queued");
    m_ManagerA->GetList()->SetItemState(m_ManagerA->GetModel()->FindRowById(sent[0]), wxLIST_STATE_SELECTED,
                                        wxLIST_STATE_SELECTED);
    ASSERT_TRUE(WaitFor(
        "the Stop pressed and the old run's worker gone",
        [&] {
            noteUnderWay();
            return pressed && (!old || !old->HasWorker());
        },
        30s));
    // The completion still to come moves the queue; the Stop does not.
    EXPECT_EQ(secondAfterStop, "Queued");
    const bool allComplete = WaitFor("Alice's three uploads complete", [&] {
        noteUnderWay();
        for (int id : sent)
            if (StatusOf(m_ManagerA, id) != "Complete")
                return false;
        return true;
    });
    for (int id : sent)
        EXPECT_EQ(StatusOf(m_ManagerA, id), "Complete");
    ASSERT_TRUE(allComplete);
    EXPECT_EQ(mostUnderWay, 1) << "more than one upload at a time";
    EXPECT_EQ(registry.FindTransfer(sent[0])->m_Status, CFileTransferRegistry::StatusComplete);
    // Each file went once, whole.
    ASSERT_TRUE(WaitFor("bob's three rows complete", [&] {
        const std::vector<CTransferRow>& rows = Rows(m_ManagerB);
        return rows.size() == sources.size() &&
               std::all_of(rows.begin(), rows.end(), [](const CTransferRow& row) { return row.GetStatus() == "Complete"; });
    }));
    EXPECT_EQ(m_ManagerB->GetRegistry()->GetTransferIds().size(), sources.size());
    for (const std::string& source : sources)
        EXPECT_EQ(FileSha256(m_Inbox + source.substr(source.find_last_of('/'))), FileSha256(source));
    EXPECT_TRUE(m_Boxes.empty());
}

TEST_F(TransferEndToEndTest, AStopThenRemoveBeforeTheEndIsReportedLetsTheQueuedUploadGo)
{
    // The slider's slowest pace: the first upload's worker notices the Stop only after its pause.
    const CTwoUploads uploads = SendOneSlowlyAndQueueAnother(40);
    ASSERT_FALSE(HasFailure());
    const std::string& second = uploads.Second;
    const int one = uploads.One;
    const int two = uploads.Two;
    CFileTransferRegistry& registry = *m_ManagerA->GetRegistry();
    // Alice's uploads under way at every pump: the removed one while its connection's worker is
    // still there (the entry goes with the row, the worker only once it has noticed the Stop),
    // and the queued one from the moment its worker takes its run until that run's end is in.
    const wxWeakRef<CDirectConnection> removed = registry.FindTransfer(one)->m_Connection;
    ASSERT_TRUE(removed);
    int mostUnderWay = 0;
    auto noteUnderWay = [&] {
        int count = removed && removed->HasWorker() ? 1 : 0;
        if (const CFileTransferRegistry::CEntry* entry = registry.FindTransfer(two))
            count += entry->m_Running;
        mostUnderWay = std::max(mostUnderWay, count);
    };

    // Stop, and at once Remove in the same place (a double click), before the worker reports.
    m_ManagerA->GetList()->SetItemState(m_ManagerA->GetModel()->FindRowById(one), wxLIST_STATE_SELECTED,
                                        wxLIST_STATE_SELECTED);
    ASSERT_EQ(m_ManagerA->FindWindow(ID_TRANSFER_CANCEL)->GetLabel(), "S&top");
    Click(m_ManagerA, ID_TRANSFER_CANCEL);
    ASSERT_EQ(m_ManagerA->FindWindow(ID_TRANSFER_CANCEL)->GetLabel(), "&Remove");
    Click(m_ManagerA, ID_TRANSFER_CANCEL);
    EXPECT_EQ(m_ManagerA->GetModel()->FindRowById(one), -1);
    EXPECT_EQ(registry.FindTransfer(one), nullptr);
    noteUnderWay();
    registry.SetSpeed(0);

    const bool sent = WaitFor("the queued upload complete", [&] {
        noteUnderWay();
        return StatusOf(m_ManagerA, two) == "Complete";
    });
    ASSERT_TRUE(sent) << "the queued upload is still " << StatusOf(m_ManagerA, two);
    EXPECT_EQ(mostUnderWay, 1) << "more than one upload at a time";
    EXPECT_FALSE(removed) << "the removed upload's connection outlived the other upload";
    ASSERT_TRUE(WaitFor("bob's second.bin complete", [&] {
        for (const CTransferRow& row : Rows(m_ManagerB))
            if (row.m_Cells[ColumnFileName] == "second.bin" && row.GetStatus() == "Complete")
                return true;
        return false;
    }));
    EXPECT_EQ(FileSha256(m_Inbox + "/second.bin"), FileSha256(second));
    EXPECT_TRUE(m_Boxes.empty());
}

TEST_F(TransferEndToEndTest, MoreUploadsAllowedInPreferencesLetTheQueuedOneGoAtOnce)
{
    // Slowly enough that the first upload is still under way when the Preferences window closes.
    const CTwoUploads sent = SendOneSlowlyAndQueueAnother(20);
    ASSERT_FALSE(HasFailure());
    const std::string& first = sent.First;
    const std::string& second = sent.Second;
    const int one = sent.One;
    const int two = sent.Two;
    CFileTransferRegistry& registry = *m_ManagerA->GetRegistry();

    // Alice allows two uploads at a time on the File Transfer page and closes the window.
    CPreferencesDlg* preferences = ShowPreferencesDlg(&Alice(), nullptr);
    ASSERT_NE(preferences, nullptr);
    const wxTreeItemId page = preferences->FindItem("File Transfer");
    ASSERT_TRUE(page.IsOk());
    preferences->GetTree()->SelectItem(page);
    auto* uploads = wxDynamicCast(preferences->GetHostPanel()->FindWindow(ID_TRANSFER_MAX_UPLOADS), wxTextCtrl);
    ASSERT_NE(uploads, nullptr);
    ASSERT_EQ(uploads->GetValue(), "1");
    uploads->SetValue("2");
    Click(preferences, ID_PREFERENCES_SAVE);
    ASSERT_EQ(CPreferencesDlg::Find(Alice().GetUserId()), nullptr);
    ASSERT_EQ(Alice().GetPreferences().m_FileTransfer.GetMaxUploads(), 2);
    EXPECT_EQ(StatusOf(m_ManagerA, one), "Transferring");
    EXPECT_EQ(StatusOf(m_ManagerA, two), "Connecting") << "the queued upload waits for another change";
    ASSERT_NE(registry.FindTransfer(two), nullptr);
    EXPECT_FALSE(registry.FindTransfer(two)->m_Held);

    registry.SetSpeed(0);
    for (const auto& [id, path] : {std::pair{one, first}, std::pair{two, second}}) {
        ASSERT_TRUE(WaitStatus(m_ManagerA, id, "Complete"));
        const std::string name = path.substr(path.rfind('/') + 1);
        ASSERT_TRUE(WaitFor("bob's " + name + " complete", [&] {
            for (const CTransferRow& row : Rows(m_ManagerB))
                if (row.m_Cells[ColumnFileName] == name && row.GetStatus() == "Complete")
                    return true;
            return false;
        })) << name;
        EXPECT_EQ(FileSha256(m_Inbox + "/" + name), FileSha256(path));
    }
    EXPECT_TRUE(m_Boxes.empty());
}

TEST_F(TransferEndToEndTest, LogOffEndsTheUploadsWhoseConnectionsStillWait)
{
    Alice().GetPreferences().m_FileTransfer.m_MaxUploads = 1;
    OpenBoth();
    CFileTransferRegistry& registry = *m_ManagerA->GetRegistry();
    registry.GetTimings().m_ConnectDelay = 60s; // the first upload waits before it connects
    const int one = Send(MakeFile("first.bin", 1000));
    const int two = Send(MakeFile("second.bin", 1000));
    ASSERT_EQ(StatusOf(m_ManagerA, one), "Connecting");
    ASSERT_EQ(StatusOf(m_ManagerA, two), "Queued");

    // The log-off closes the account's transfer connections first: neither will report an end.
    GetSessionServices().m_CloseTransferConnections(Alice());
    EXPECT_EQ(StatusOf(m_ManagerA, one), "Disconnected");
    EXPECT_EQ(StatusOf(m_ManagerA, two), "Disconnected");
    m_ManagerA->GetModel()->Select(m_ManagerA->GetModel()->FindRowById(one));
    EXPECT_STREQ(m_ManagerA->GetModel()->GetButtons().m_PauseLabel, "R&esume");
    EXPECT_EQ(registry.CountActiveTransfers(), 0);
    TestSupport::PumpFor(100ms);
    EXPECT_EQ(StatusOf(m_ManagerA, two), "Disconnected");
    EXPECT_TRUE(Rows(m_ManagerB).empty());
}

TEST_F(TransferEndToEndTest, KilledConnectionResumesByTimerAndAppendsToThePartBobHas)
{
    OpenBoth();
    for (CClientCore* account : {&Alice(), &Bob()})
        account->GetPreferences().m_FileTransfer.m_ChunkSize = 2048;
    // Slow enough to be caught in the middle, through the slider the user moves.
    m_ManagerA->GetRegistry()->SetSpeed(2);
    const std::uint64_t size = 1u << 20;
    const std::string source = MakeFile("big.bin", size);
    const int sent = Send(source);
    CIncomingFileDlg* dialog = WaitForDialog();
    ASSERT_NE(dialog, nullptr);
    const int first = BobsRow();
    Click(dialog, ID_INCOMING_ACCEPT);
    const std::shared_ptr<CFileTransfer> receiving = m_ManagerB->GetRegistry()->FindTransfer(first)->m_Transfer;
    ASSERT_TRUE(WaitFor("a quarter of big.bin at bob's", [&] { return receiving->m_Position > size / 4; }, 30s));
    m_ManagerB->GetRegistry()->CloseTransfer(first);

    ASSERT_TRUE(WaitStatus(m_ManagerA, sent, "Disconnected"));
    ASSERT_TRUE(WaitStatus(m_ManagerB, first, "Disconnected"));
    EXPECT_EQ(RemainingOf(m_ManagerA, sent), "Timed Resume");
    const long long partial = FileSize(m_Inbox + "/big.bin");
    ASSERT_GT(partial, 0);
    ASSERT_LT(partial, static_cast<long long>(size));

    m_ManagerA->GetRegistry()->SetSpeed(0);
    ASSERT_FALSE(m_Timers.m_Live.empty());
    m_Timers.m_Live.front()->Fire();
    ASSERT_TRUE(WaitStatus(m_ManagerA, sent, "Complete"));
    ASSERT_TRUE(WaitFor("bob's one row complete", [&] {
        return Rows(m_ManagerB).size() == 1 && Rows(m_ManagerB)[0].GetStatus() == "Complete";
    }));
    // Bob was not asked again: his earlier row took the new offer and appended to his part.
    EXPECT_TRUE(TransferWindowFixture::OpenWindows<CIncomingFileDlg>().empty());
    EXPECT_NE(Rows(m_ManagerB)[0].m_Id, first);
    EXPECT_EQ(m_ManagerA->GetRegistry()->FindTransfer(sent)->m_Transfer->m_StartOffset.load(),
              static_cast<std::uint32_t>(partial));
    EXPECT_EQ(FileSha256(m_Inbox + "/big.bin"), FileSha256(source));
}

TEST_F(TransferEndToEndTest, ContactLoggingInRestartsAFailedUploadOnce)
{
    // Bob has no manager yet: his client refuses file connections.
    m_ManagerA = OpenManager(Alice());
    int failures = 0;
    m_ManagerA->GetRegistry()->m_OnCantConnect = [&](int) { ++failures; };
    const std::string source = MakeFile("later.bin", 40000);
    const int sent = Send(source);
    ASSERT_TRUE(WaitStatus(m_ManagerA, sent, "Can't Connect"));
    EXPECT_EQ(RemainingOf(m_ManagerA, sent), ""); // a first failure is not retried by the timer

    for (CServerSession* session : {m_Alice, m_Bob})
        session->AddPendingEvent(wxCommandEvent(EVT_LISTENER_RESTART));
    ASSERT_TRUE(WaitFor("Alice's push channel open", [&] { return m_Push.CountOpen(kAliceId) == 1; }));
    auto loggedIn = [&] {
        TestSupport::PushRecordFields fields;
        fields.Kind = ServerNotice::PRESENCE_LOGGED_IN;
        fields.AccountId = kAliceId;
        fields.ContactId = kBobId;
        fields.Address = Address("127.0.0.3");
        return TestSupport::CTestPushServer::EncodeRecord(fields);
    };
    int told = 0;
    // The row as each log-in notice leaves it: the new connection may fail again at once.
    std::vector<std::string> statusWhenTold;
    CNoticeServices& notices = GetNoticeServices();
    notices.m_RetryFailedTransfers = [&, installed = notices.m_RetryFailedTransfers](CClientCore& account,
                                                                                   std::int32_t contactId) {
        installed(account, contactId);
        ++told;
        statusWhenTold.push_back(StatusOf(m_ManagerA, sent));
    };
    ASSERT_TRUE(m_Push.Push(kAliceId, loggedIn()));
    ASSERT_TRUE(WaitFor("the first log-in notice taken in", [&] { return told == 1; }));
    EXPECT_EQ(statusWhenTold.back(), "Connecting");
    ASSERT_TRUE(WaitFor("the restarted upload failing again",
                        [&] { return failures == 2 && StatusOf(m_ManagerA, sent) == "Can't Connect"; }));
    // The same log-in told again restarts nothing.
    ASSERT_TRUE(m_Push.Push(kAliceId, loggedIn()));
    ASSERT_TRUE(WaitFor("the second log-in notice taken in", [&] { return told == 2; }));
    EXPECT_EQ(statusWhenTold.back(), "Can't Connect");
    TestSupport::PumpFor(100ms);
    EXPECT_EQ(StatusOf(m_ManagerA, sent), "Can't Connect");
    EXPECT_EQ(failures, 2);

    // Once bob takes files, the user's Resume gets it through.
    m_ManagerB = OpenManager(Bob());
    m_ManagerA->GetModel()->Select(m_ManagerA->GetModel()->FindRowById(sent));
    Click(m_ManagerA, ID_TRANSFER_PAUSE);
    CIncomingFileDlg* dialog = WaitForDialog();
    ASSERT_NE(dialog, nullptr);
    Click(dialog, ID_INCOMING_ACCEPT);
    ASSERT_TRUE(WaitStatus(m_ManagerA, sent, "Complete"));
    EXPECT_EQ(FileSha256(m_Inbox + "/later.bin"), FileSha256(source));
}

} // namespace
