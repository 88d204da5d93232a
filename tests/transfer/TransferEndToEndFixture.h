#pragma once
// Two real clients with their File Transfer Managers: Alice (101) and bob (202) logged in to the
// test server over real direct connections, the managers opened as their main windows would
// open them (with quick bounds), the desktop replaced: message boxes answer Yes, the save chooser
// picks bob's inbox, and the retry timers are worked by hand. Every wait for the transfers has a
// bound and, past it, tells what it waited for and the rows both managers show; a test whose main
// thread is held, so that none of its waits can end it, ends the program past kTestBound.
#include "TransferWindowFixture.h"

#include "contacts/ContactWindowServices.h"
#include "layouts/TransferLayouts.h"
#include "peer/FileTransferRegistry.h"
#include "session/DispatchHandlers.h"
#include "session/ServerNotices.h"
#include "support/TestDeadline.h"
#include "tests/peer/DirectConnectionFixture.h"
#include "transfer/FileTransferSeams.h"

#include <functional>

class TransferEndToEndFixture : public DirectConnectionFixture
{
protected:
    static constexpr std::chrono::seconds kTestBound{180};

    void SetUp() override
    {
        m_Deadline.Start(kTestBound);
        DirectConnectionFixture::SetUp();
        StartPushService();
        InstallFileTransfer();
        m_Inbox = m_Folder.MakeFolder("inbox");
        m_Outbox = m_Folder.MakeFolder("outbox");

        CFileTransferPlatform& platform = GetFileTransferPlatform();
        platform.m_MakeTimer = [this](std::function<void()> fire) {
            return std::make_unique<CFakeChatTimer>(m_Timers, std::move(fire));
        };
        platform.m_MessageBox = [this](wxWindow*, const wxString& caption, const wxString&, long) {
            m_Boxes.push_back(caption.utf8_string());
            return wxYES;
        };
        platform.m_ChooseSaveFile = [this](wxWindow*, const wxString&, const wxString&, const wxString& name,
                                           const wxString&, const wxString&) {
            return wxString::FromUTF8(m_Inbox + "/") + name;
        };
        LogInBoth();
        for (CClientCore* account : {&Alice(), &Bob()}) {
            CFileTransferPreferences& preferences = account->GetPreferences().m_FileTransfer;
            preferences.m_Speed = 0;
            preferences.m_MaxUploads = 0;
            preferences.m_MaxDownloads = 0;
        }
    }

    void TearDown() override
    {
        m_Deadline.Note("the end of the test: the managers, the windows and the accounts closing");
        // The managers (and the registries with their connections) go before the accounts.
        for (CServerSession* session : {m_Alice, m_Bob})
            if (session && session->GetClientCore())
                CloseFileTransferManager(*session->GetClientCore());
        for (wxWindow* window : wxTopLevelWindows)
            window->Destroy();
        TestSupport::PumpFor(std::chrono::milliseconds(50));
        GetFileTransferPlatform() = CFileTransferPlatform();
        GetContactWindowServices() = CContactWindowServices();
        GetDispatchHandlers() = CDispatchHandlers();
        GetNoticeServices() = CNoticeServices();
        DirectConnectionFixture::TearDown();
        m_Deadline.Stop();
    }

    // What the main window does when it opens: the hidden manager, with quick bounds.
    CFileTransferManager* OpenManager(CClientCore& account)
    {
        GetContactWindowServices().m_CreateFileTransferManager(account);
        CFileTransferManager* manager = GetFileTransferManager(&account, false);
        EXPECT_NE(manager, nullptr);
        CFileTransferRegistry::CTimings& timings = manager->GetRegistry()->GetTimings();
        timings.m_ConnectDelay = std::chrono::milliseconds(0);
        timings.m_PollInterval = std::chrono::milliseconds(20);
        timings.m_DeclineLinger = std::chrono::milliseconds(50);
        timings.m_StartedTimeout = std::chrono::seconds(60); // the program's: a busy machine marks the start late
        EXPECT_FALSE(manager->IsShown());
        return manager;
    }

    void OpenBoth()
    {
        m_ManagerA = OpenManager(Alice());
        m_ManagerB = OpenManager(Bob());
    }

    // Alice uploads one file at a time; Bob takes every file into the inbox without asking.
    void OpenBothOneUploadAtATime()
    {
        Alice().GetPreferences().m_FileTransfer.m_MaxUploads = 1;
        CFileTransferPreferences& bob = Bob().GetPreferences().m_FileTransfer;
        bob.m_AutoReceive = true;
        bob.SetDefaultReceivePath(wxString::FromUTF8(m_Inbox));
        OpenBoth();
    }

    // One upload at a time: first.bin (200,000 bytes) goes at the slider's pace and is under way,
    // second.bin (30,000 bytes) waits behind it. Their paths and ids.
    struct CTwoUploads
    {
        std::string First;
        std::string Second;
        int One = -1;
        int Two = -1;
    };
    CTwoUploads SendOneSlowlyAndQueueAnother(int speed)
    {
        OpenBothOneUploadAtATime();
        m_ManagerA->GetRegistry()->SetSpeed(speed);
        CTwoUploads uploads;
        uploads.First = MakeFile("first.bin", 200000);
        uploads.Second = MakeFile("second.bin", 30000);
        uploads.One = Send(uploads.First);
        uploads.Two = Send(uploads.Second);
        EXPECT_EQ(StatusOf(m_ManagerA, uploads.Two), "Queued");
        EXPECT_TRUE(WaitStatus(m_ManagerA, uploads.One, "Transferring"));
        return uploads;
    }

    std::string MakeFile(const std::string& name, std::uint64_t size)
    {
        const std::string path = m_Outbox + "/" + name;
        EXPECT_TRUE(FileTransferTest::WriteTestFile(path, size));
        return path;
    }

    int Send(const std::string& path)
    {
        const std::size_t before = Rows(m_ManagerA).size();
        EXPECT_EQ(OfferFile(Alice(), Alice().GetContactList().FindContact(kBobId), path, "from Alice", false),
                  CFileTransferModel::EOfferResult::Offered);
        return Rows(m_ManagerA).size() > before ? Rows(m_ManagerA).back().m_Id : 0;
    }

    static const std::vector<CTransferRow>& Rows(CFileTransferManager* manager)
    {
        return manager->GetModel()->GetRows();
    }
    static std::string StatusOf(CFileTransferManager* manager, int id)
    {
        const int index = manager->GetModel()->FindRowById(id);
        return index < 0 ? std::string("<no row>") : Rows(manager)[static_cast<std::size_t>(index)].GetStatus();
    }
    static std::string RemainingOf(CFileTransferManager* manager, int id)
    {
        const int index = manager->GetModel()->FindRowById(id);
        return index < 0 ? std::string() : Rows(manager)[static_cast<std::size_t>(index)].m_Cells[ColumnRemaining];
    }
    // Bob's newest row.
    int BobsRow() const { return Rows(m_ManagerB).empty() ? 0 : Rows(m_ManagerB).back().m_Id; }

    // The rows a manager shows, as "name status transferred, ...".
    static std::string RowsShown(const CFileTransferManager* manager)
    {
        if (!manager || !manager->GetModel())
            return "no manager";
        std::string shown;
        for (const CTransferRow& row : manager->GetModel()->GetRows())
            shown += (shown.empty() ? "" : ", ") + row.m_Cells[ColumnFileName] + " " + row.GetStatus() + " " +
                     row.m_Cells[ColumnTransferred];
        return shown.empty() ? "none" : shown;
    }
    std::string BothRowsShown() const
    {
        return "Alice's rows: " + RowsShown(m_ManagerA) + "; bob's rows: " + RowsShown(m_ManagerB);
    }

    // Pumps until `done` holds, at most `bound`; past it the failure says what was waited for and
    // the rows shown.
    bool WaitFor(const std::string& what, const std::function<bool()>& done,
                 std::chrono::milliseconds bound = std::chrono::seconds(30))
    {
        m_Deadline.Note(what + "; " + BothRowsShown());
        auto noted = std::chrono::steady_clock::now();
        const bool reached = TestSupport::PumpUntil(
            [&] {
                // The rows as lately shown, told should the program have to end past kTestBound.
                if (std::chrono::steady_clock::now() - noted > std::chrono::milliseconds(500)) {
                    noted = std::chrono::steady_clock::now();
                    m_Deadline.Note(what + "; " + BothRowsShown());
                }
                return done();
            },
            bound);
        EXPECT_TRUE(reached) << "waited " << bound.count() << " ms for " << what << "; " << BothRowsShown();
        return reached;
    }

    bool WaitStatus(CFileTransferManager* manager, int id, const std::string& status,
                    std::chrono::milliseconds bound = std::chrono::seconds(30))
    {
        const int index = manager->GetModel()->FindRowById(id);
        const std::string name =
            index < 0 ? "<no row>" : Rows(manager)[static_cast<std::size_t>(index)].m_Cells[ColumnFileName];
        const std::string whose = manager == m_ManagerA ? "Alice's" : "bob's";
        return WaitFor(whose + " row " + std::to_string(id) + " (" + name + ") to show " + status,
                       [&] { return StatusOf(manager, id) == status; }, bound);
    }

    // Bob's incoming-file window for his newest row, once it is there.
    CIncomingFileDlg* WaitForDialog()
    {
        CIncomingFileDlg* dialog = nullptr;
        WaitFor("bob's incoming-file window for his newest row", [&] {
            dialog = BobsRow() ? m_ManagerB->FindIncomingDialog(BobsRow()) : nullptr;
            return dialog != nullptr;
        });
        return dialog;
    }

    static void Click(wxWindow* window, int id) { TransferWindowFixture::Click(window, id); }

    FileTransferTest::CTempFolder m_Folder;
    std::string m_Inbox;
    std::string m_Outbox;
    CChatTimers m_Timers;
    std::vector<std::string> m_Boxes;
    CFileTransferManager* m_ManagerA = nullptr;
    CFileTransferManager* m_ManagerB = nullptr;
    TestSupport::CTestDeadline m_Deadline;
};
