#pragma once
// Shared files between two real clients: Alice (101) shares a folder, bob (202) browses it in his
// shared-files browser and requests files, Alice approves (or refuses) in her "Shared File
// Request" window, and the files arrive through both File Transfer Managers, over real direct
// connections logged in to the test server. Bob's program may be closed and started again: his
// manager goes and is made anew from the record of parts in his account's settings.
#include "TransferEndToEndFixture.h"

#include "layouts/SharingLayouts.h"
#include "session/MessageDispatcher.h"
#include "session/ServerSession.h"
#include "transfer/SharedFileRequestDlg.h"
#include "transfer/SharedFilesFrame.h"

#include <wx/stattext.h>
#include <wx/treectrl.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

class SharingEndToEndTest : public TransferEndToEndFixture
{
protected:
    void SetUp() override
    {
        TransferEndToEndFixture::SetUp();
        // Peer messages go through the program's own dispatcher.
        InstallMessageDispatcher();
        m_Share = m_Folder.MakeFolder("share");
        CFileSharingPreferences& sharing = Alice().GetPreferences().m_FileSharing;
        sharing.m_DisableFileSharing = false;
        sharing.m_EnableFileSharing = true;
        sharing.m_ShareSubfolders = true;
        sharing.m_IMustApprove = true;
        sharing.m_ShareFolder = wxString::FromUTF8(m_Share);
        OpenBoth();
    }

    void TearDown() override
    {
        for (CServerSession* session : {m_Alice, m_Bob})
            if (session && session->GetClientCore())
                GetContactWindowServices().m_CloseFileTransferManager(*session->GetClientCore());
        TransferEndToEndFixture::TearDown();
    }

    // A shared file of that size below the share folder (its bytes made from `seed`, 0: from the
    // size); its path as the list names it.
    std::string Share(const std::string& relative, std::uint64_t size, unsigned seed = 0)
    {
        const std::string path = m_Share + "/" + relative;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        EXPECT_TRUE(FileTransferTest::WriteTestFile(path, size, seed != 0 ? seed : static_cast<unsigned>(size)));
        return "/" + relative;
    }

    // Bob's browser of Alice's files, once the whole list is there.
    CSharedFilesFrame* Browse()
    {
        GetContactWindowServices().m_ShowSharedFiles(Bob(), Bob().GetContactList().FindContact(kAliceId), nullptr);
        CSharedFilesFrame* browser = FindSharedFilesFrame(Bob(), kAliceId);
        EXPECT_NE(browser, nullptr);
        if (!browser)
            return nullptr;
        WaitFor("the whole list of Alice's files in bob's browser",
                [&] { return browser->GetList().GetState() == CSharedFileList::EState::Complete; });
        return browser;
    }

    // Lists the folder of the browser that has that path and selects only the files of those names.
    static void SelectFiles(CSharedFilesFrame* browser, const std::string& folderPath,
                            const std::vector<std::string>& names)
    {
        const CSharedFileList& list = browser->GetList();
        int folder = -1;
        for (std::size_t index = 0; index < list.GetFolders().size(); ++index)
            if (list.GetFolderPath(static_cast<int>(index)) == folderPath)
                folder = static_cast<int>(index);
        ASSERT_GE(folder, 0) << folderPath;
        browser->GetTree()->SelectItem(browser->GetFolderItem(folder));
        ASSERT_EQ(browser->GetListedFolder(), folder);
        wxListCtrl* files = browser->GetFileList();
        for (long row = 0; row < files->GetItemCount(); ++row)
            files->SetItemState(row, 0, wxLIST_STATE_SELECTED);
        for (const std::string& name : names) {
            const long row = files->FindItem(-1, wxString::FromUTF8(name));
            ASSERT_GE(row, 0) << name;
            files->SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
        }
    }

    CSharedFileRequestDlg* WaitForApproval()
    {
        CSharedFileRequestDlg* dialog = nullptr;
        WaitFor("Alice's Shared File Request window for bob's request",
                [&] { return (dialog = CSharedFileRequestDlg::Find(Alice(), kBobId)) != nullptr; });
        return dialog;
    }

    // Bob's incoming-file windows, once there are that many.
    std::vector<CIncomingFileDlg*> WaitForDialogs(std::size_t count)
    {
        std::vector<CIncomingFileDlg*> dialogs;
        WaitFor(std::to_string(count) + " incoming-file windows at bob's", [&] {
            dialogs = TransferWindowFixture::OpenWindows<CIncomingFileDlg>();
            return dialogs.size() >= count;
        });
        return dialogs;
    }

    static std::string Headline(CIncomingFileDlg* dialog)
    {
        return wxDynamicCast(dialog->FindWindow(ID_FILE_HEADLINE), wxStaticText)->GetLabel().utf8_string();
    }

    int BobsRowOf(const std::string& name) const
    {
        for (const CTransferRow& row : Rows(m_ManagerB))
            if (row.m_Cells[ColumnFileName] == name)
                return row.m_Id;
        return 0;
    }

    // Bob takes every offer into his inbox without being asked. The preference is read as each
    // transfer's connection starts, so it holds from the next offer on.
    void ReceiveAutomatically()
    {
        CFileTransferPreferences& bob = Bob().GetPreferences().m_FileTransfer;
        bob.m_AutoReceive = true;
        bob.SetDefaultReceivePath(wxString::FromUTF8(m_Inbox));
    }

    // Bob asks for one listed file and Alice allows it, sent in small chunks and slowly enough to be
    // caught in the middle; bob accepts it, unless he receives automatically. His row of it (0: none).
    int RequestSlowly(const std::string& folderPath, const std::string& name)
    {
        for (CClientCore* account : {&Alice(), &Bob()})
            account->GetPreferences().m_FileTransfer.m_ChunkSize = 2048;
        CSharedFilesFrame* browser = Browse();
        if (!browser)
            return 0;
        SelectFiles(browser, folderPath, {name});
        Click(browser, ID_SHARED_REQUEST);
        CSharedFileRequestDlg* approval = WaitForApproval();
        EXPECT_NE(approval, nullptr);
        if (!approval)
            return 0;
        m_ManagerA->GetRegistry()->SetSpeed(2);
        Click(approval, ID_APPROVE_ALLOW);
        if (Bob().GetPreferences().m_FileTransfer.IsAutoReceive()) {
            WaitFor("bob's row of " + name, [&] { return BobsRowOf(name) != 0; }, std::chrono::seconds(30));
            return BobsRowOf(name);
        }
        const std::vector<CIncomingFileDlg*> dialogs = WaitForDialogs(1);
        EXPECT_EQ(dialogs.size(), 1u);
        if (dialogs.empty())
            return 0;
        Click(dialogs[0], ID_INCOMING_ACCEPT);
        return BobsRowOf(name);
    }

    // Bob's receiving of the row is cut once a quarter of the file has come; then Alice sends at
    // full speed again and the row is selected in bob's manager, where Resume asks for it again.
    void InterruptAfterAQuarter(int row, std::uint64_t size)
    {
        const std::shared_ptr<CFileTransfer> receiving = m_ManagerB->GetRegistry()->FindTransfer(row)->m_Transfer;
        ASSERT_TRUE(WaitFor("a quarter of bob's row " + std::to_string(row) + " arrived",
                            [&] { return receiving->m_Position > size / 4; }, std::chrono::seconds(30)));
        m_ManagerB->GetRegistry()->CloseTransfer(row);
        ASSERT_TRUE(WaitStatus(m_ManagerB, row, "Disconnected"));
        m_ManagerA->GetRegistry()->SetSpeed(0);
        m_ManagerB->GetModel()->Select(m_ManagerB->GetModel()->FindRowById(row));
    }

    // Alice shares big/film.bin (1 MiB); bob asks for it, and his download is cut after a quarter.
    // `row` is its row in bob's manager.
    static constexpr std::uint64_t kFilmSize = 1u << 20;
    void RequestTheFilmAndInterruptIt(int& row)
    {
        Share("big/film.bin", kFilmSize);
        row = RequestSlowly("big", "film.bin");
        ASSERT_NE(row, 0);
        ASSERT_NO_FATAL_FAILURE(InterruptAfterAQuarter(row, kFilmSize));
    }

    // Bob's manager ends with one row, complete.
    bool WaitForOneCompleteRow()
    {
        return WaitFor(
            "bob's one row complete",
            [&] { return Rows(m_ManagerB).size() == 1 && Rows(m_ManagerB)[0].GetStatus() == "Complete"; },
            std::chrono::seconds(30));
    }

    // Bob asks for one more listed file from his browser, once its lock after the last request
    // has passed; Alice's approval window for it (null: none came).
    CSharedFileRequestDlg* RequestAnother(const std::string& folderPath, const std::string& name)
    {
        CSharedFilesFrame* browser = FindSharedFilesFrame(Bob(), kAliceId);
        EXPECT_NE(browser, nullptr);
        if (!browser)
            return nullptr;
        for (CFakeChatTimer* timer : m_Timers.m_Live)
            if (timer->IsRunning() && timer->m_Milliseconds == CSharedFilesFrame::RequestLockMilliseconds)
                timer->Fire();
        EXPECT_FALSE(browser->IsRequestLocked());
        SelectFiles(browser, folderPath, {name});
        Click(browser, ID_SHARED_REQUEST);
        return WaitForApproval();
    }

    // Alice shares 2019/report.pdf (1 MiB) and 2020/report.pdf (other bytes, `otherSize`); bob asks
    // for 2019 and accepts it, and it comes slowly. His row of it (0: none).
    static constexpr std::uint64_t kReportSize = 1u << 20;
    int RequestOneOfTwoReports(std::uint64_t otherSize)
    {
        Share("2019/report.pdf", kReportSize);
        Share("2020/report.pdf", otherSize, 2020);
        return RequestSlowly("2019", "report.pdf");
    }

    // 2019/report.pdf arrives slowly (100 ms a block), and Alice allows 2020 of its size meanwhile.
    // 2019's row; 0 when something on the way failed.
    int AllowTheOtherWhileTheFirstArrives()
    {
        const int first = RequestOneOfTwoReports(kReportSize);
        if (first == 0 || !WaitStatus(m_ManagerB, first, "Transferring"))
            return 0;
        m_ManagerA->GetRegistry()->SetSpeed(10);
        CSharedFileRequestDlg* approval = RequestAnother("2020", "report.pdf");
        if (!approval)
            return 0;
        Click(approval, ID_APPROVE_ALLOW);
        return first;
    }

    // Bob's manager ends with 2019 in report.pdf and 2020 in that file of his inbox, both whole.
    void ExpectBothReportsWhole(const std::string& otherFile = "report-2020.pdf")
    {
        WaitFor(
            "bob's two rows complete",
            [&] {
                const std::vector<CTransferRow>& rows = Rows(m_ManagerB);
                return rows.size() == 2 && rows[0].GetStatus() == "Complete" && rows[1].GetStatus() == "Complete";
            },
            std::chrono::seconds(30));
        using FileTransferTest::FileSha256;
        EXPECT_EQ(FileSha256(m_Inbox + "/report.pdf"), FileSha256(m_Share + "/2019/report.pdf"));
        EXPECT_EQ(FileSha256(m_Inbox + "/" + otherFile), FileSha256(m_Share + "/2020/report.pdf"));
        EXPECT_TRUE(m_Boxes.empty());
    }

    // Bob's rows as "name status; ...".
    std::string BobsRows() const
    {
        std::string shown;
        for (const CTransferRow& row : Rows(m_ManagerB))
            shown += row.m_Cells[ColumnFileName] + " " + row.GetStatus() + "; ";
        return shown;
    }

    // Bob's incoming-file window saves the next offer as that file of his inbox.
    void SaveNextAs(const std::string& file)
    {
        GetFileTransferPlatform().m_ChooseSaveFile = [path = m_Inbox + "/" + file](
                                                         wxWindow*, const wxString&, const wxString&,
                                                         const wxString&, const wxString&, const wxString&) {
            return wxString::FromUTF8(path);
        };
    }

    // One download at a time: third.bin holds the place while bob asks for 2019/report.pdf and
    // then 2020/report.pdf (same name and size, other bytes), which both wait in his queue before
    // either file is there. He accepts each under the name his incoming-file window proposes, or
    // receives them without asking; each arrives whole in a file of its own.
    void ReceiveTwoReportsBehindAThirdFile(bool automatic)
    {
        if (automatic)
            ReceiveAutomatically();
        constexpr std::uint64_t kSize = 256u << 10;
        Share("third.bin", kSize, 3);
        Share("2019/report.pdf", kSize, 2019);
        Share("2020/report.pdf", kSize, 2020);
        Bob().GetPreferences().m_FileTransfer.m_MaxDownloads = 1;
        // third.bin arrives, so slowly that it holds the place until the reports wait behind it.
        const int third = RequestSlowly("", "third.bin");
        ASSERT_NE(third, 0);
        m_ManagerA->GetRegistry()->SetSpeed(40);
        ASSERT_TRUE(WaitStatus(m_ManagerB, third, "Transferring"));

        std::vector<int> reports;
        for (const char* year : {"2019", "2020"}) {
            CSharedFileRequestDlg* approval = RequestAnother(year, "report.pdf");
            ASSERT_NE(approval, nullptr) << year;
            const std::size_t before = Rows(m_ManagerB).size();
            Click(approval, ID_APPROVE_ALLOW);
            ASSERT_TRUE(WaitFor(std::string("bob's row of ") + year + "/report.pdf",
                                [&] { return Rows(m_ManagerB).size() == before + 1; }, std::chrono::seconds(30)));
            const int row = BobsRow();
            if (!automatic) {
                CIncomingFileDlg* dialog = m_ManagerB->FindIncomingDialog(row);
                ASSERT_NE(dialog, nullptr) << year;
                Click(dialog, ID_INCOMING_ACCEPT);
            }
            ASSERT_TRUE(WaitStatus(m_ManagerB, row, "Queued")) << year;
            reports.push_back(row);
        }
        EXPECT_EQ(StatusOf(m_ManagerB, third), "Transferring") << "third.bin no longer held the place";
        const auto pathOf = [&](int row) {
            const int index = m_ManagerB->GetModel()->FindRowById(row);
            return index < 0 ? std::string("<no row>")
                             : Rows(m_ManagerB)[static_cast<std::size_t>(index)].m_Transfer->GetPath();
        };
        EXPECT_EQ(pathOf(reports[0]), m_Inbox + "/report.pdf");
        EXPECT_NE(pathOf(reports[1]), pathOf(reports[0]));

        m_ManagerA->GetRegistry()->SetSpeed(0);
        for (const int row : {third, reports[0], reports[1]})
            ASSERT_TRUE(WaitStatus(m_ManagerB, row, "Complete", std::chrono::seconds(60))) << BobsRows();
        using FileTransferTest::FileSha256;
        EXPECT_EQ(FileSha256(pathOf(third)), FileSha256(m_Share + "/third.bin"));
        EXPECT_EQ(FileSha256(pathOf(reports[0])), FileSha256(m_Share + "/2019/report.pdf"));
        EXPECT_EQ(FileSha256(pathOf(reports[1])), FileSha256(m_Share + "/2020/report.pdf"));
        EXPECT_EQ(std::filesystem::path(pathOf(reports[1])).parent_path().string(), m_Inbox);
        EXPECT_TRUE(m_Boxes.empty());
        EXPECT_TRUE(TransferWindowFixture::OpenWindows<CIncomingFileDlg>().empty());
    }

    std::vector<std::string> DeniedBoxes(CSharedFilesFrame* browser) const
    {
        std::vector<std::string> texts;
        for (const CPromptRecord& prompt : m_Prompts)
            if (prompt.Title == "File Request Denied" && prompt.Owner == browser &&
                prompt.Icon == CSessionPrompts::EIcon::Information)
                texts.push_back(prompt.Text);
        return texts;
    }

    // Bob's program closes: his manager and his sharing windows go. What his downloads wrote stays
    // on the disk, and the record of their parts in his account's settings.
    void CloseBobsProgram()
    {
        GetContactWindowServices().m_CloseFileTransferManager(Bob());
        m_ManagerB = nullptr;
        TestSupport::PumpFor(std::chrono::milliseconds(50));
    }

    // Bob's program starts again: his main window makes the manager anew, which reads the record.
    void StartBobsProgram() { m_ManagerB = OpenManager(Bob()); }

    // Bob asks for a listed file again from his browser (opened anew when it went); Alice allowed
    // it before and offers it without asking. His new row of it, once it is there (0: none came).
    int RequestAgain(const std::string& folderPath, const std::string& name)
    {
        CSharedFilesFrame* browser = FindSharedFilesFrame(Bob(), kAliceId);
        if (!browser)
            browser = Browse();
        if (!browser)
            return 0;
        for (CFakeChatTimer* timer : m_Timers.m_Live)
            if (timer->IsRunning() && timer->m_Milliseconds == CSharedFilesFrame::RequestLockMilliseconds)
                timer->Fire();
        EXPECT_FALSE(browser->IsRequestLocked());
        std::set<int> before;
        for (const CTransferRow& row : Rows(m_ManagerB))
            before.insert(row.m_Id);
        SelectFiles(browser, folderPath, {name});
        if (HasFatalFailure())
            return 0;
        Click(browser, ID_SHARED_REQUEST);
        int added = 0;
        WaitFor("bob's new row of " + folderPath + "/" + name + ", asked for again", [&] {
            for (const CTransferRow& row : Rows(m_ManagerB))
                if (before.count(row.m_Id) == 0)
                    added = row.m_Id;
            return added != 0;
        });
        return added;
    }

    // The file bob's row writes.
    std::string PathOf(int row) const
    {
        const int index = m_ManagerB->GetModel()->FindRowById(row);
        return index < 0 ? std::string("<no row>")
                         : Rows(m_ManagerB)[static_cast<std::size_t>(index)].m_Transfer->GetPath();
    }

    // The row's status as bob's list shows it.
    std::string StatusShown(int row) const
    {
        const int index = m_ManagerB->GetModel()->FindRowById(row);
        return index < 0 ? std::string("<no row>")
                         : m_ManagerB->GetList()->GetItemText(index, ColumnStatus).utf8_string();
    }

    std::string m_Share;
};
