// Shared files between two real clients: Alice (101) shares a folder, bob (202) browses it in his
// shared-files browser and requests files, Alice approves (or refuses) in her "Shared File
// Request" window, and the files arrive through both File Transfer Managers, over real direct
// connections logged in to the test server.
#include "SharingEndToEndFixture.h"

#include "core/XmlMessage.h"
#include "session/SharedFiles.h"

#include <wx/listbox.h>

#include <filesystem>
#include <map>
#include <memory>
#include <ostream>
#include <set>

using namespace FileTransferTest;
using namespace std::chrono_literals;

TEST_F(SharingEndToEndTest, BobBrowsesTheTreeAndTwoRequestedFilesArriveWhole)
{
    // 120 files in folders, an empty file and a link that leads out of the share.
    std::map<std::string, std::set<std::string>> expected;
    const char* const kFolders[] = {"docs", "music/rock", "music/jazz", "pictures/2023/summer", "pictures"};
    for (int i = 0; i < 120; ++i) {
        const std::string folder = kFolders[i % 5];
        const std::string name = "file" + std::to_string(i) + ".bin";
        Share(folder + "/" + name, 100 + static_cast<std::uint64_t>(i) * 37);
        expected[folder].insert(name);
    }
    Share("docs/empty.txt", 0);
    const std::string secret = m_Folder.MakeFolder("outside") + "/secret.txt";
    ASSERT_TRUE(WriteTestFile(secret, 500));
    std::filesystem::create_symlink(secret, m_Share + "/outside-link");
    const std::string first = Share("music/rock/first.bin", 300000);
    const std::string second = Share("music/rock/second.bin", 200000);
    expected["music/rock"].insert({"first.bin", "second.bin"});

    CSharedFilesFrame* browser = Browse();
    ASSERT_NE(browser, nullptr);
    const CSharedFileList& list = browser->GetList();
    EXPECT_EQ(list.GetCount(), 122u);
    EXPECT_EQ(list.GetSkipped(), 0u);
    std::map<std::string, std::set<std::string>> shown;
    for (std::size_t folder = 0; folder < list.GetFolders().size(); ++folder)
        for (const CSharedFile& file : list.GetFolder(static_cast<int>(folder)).m_Files)
            shown[list.GetFolderPath(static_cast<int>(folder))].insert(std::string(file.GetName()));
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(browser->GetStatusBar()->GetStatusText(),
              "Navigate the files using the tree; files are requested from the list on the right.");
    // "pictures" holds files and the folder "2023".
    wxTreeCtrl* tree = browser->GetTree();
    EXPECT_EQ(tree->GetChildrenCount(tree->GetRootItem(), false), 3u);

    SelectFiles(browser, "music/rock", {"second.bin", "first.bin"});
    Click(browser, ID_SHARED_REQUEST);
    EXPECT_TRUE(browser->IsRequestLocked());
    CSharedFileRequestDlg* approval = WaitForApproval();
    ASSERT_NE(approval, nullptr);
    EXPECT_EQ(approval->GetNames(), (std::vector<std::string>{first, second}));
    Click(approval, ID_APPROVE_ALLOW);

    const std::vector<CIncomingFileDlg*> dialogs = WaitForDialogs(2);
    ASSERT_EQ(dialogs.size(), 2u);
    for (CIncomingFileDlg* dialog : dialogs) {
        EXPECT_EQ(Headline(dialog), "Alice has approved your request for:");
        Click(dialog, ID_INCOMING_ACCEPT);
    }
    for (const char* name : {"first.bin", "second.bin"}) {
        ASSERT_TRUE(WaitStatus(m_ManagerB, BobsRowOf(name), "Complete")) << name;
        EXPECT_EQ(FileSha256(m_Inbox + "/" + name), FileSha256(m_Share + "/music/rock/" + name)) << name;
    }
    EXPECT_TRUE(DeniedBoxes(browser).empty());
}

TEST_F(SharingEndToEndTest, AnInterruptedDownloadResumesByAskingAgainWithoutApproval)
{
    int first = 0;
    ASSERT_NO_FATAL_FAILURE(RequestTheFilmAndInterruptIt(first));
    const long long partial = FileSize(m_Inbox + "/film.bin");
    ASSERT_GT(partial, 0);
    ASSERT_LT(partial, static_cast<long long>(kFilmSize));

    // Bob's Resume asks Alice again; she offers it without asking, he appends without asking.
    Click(m_ManagerB, ID_TRANSFER_PAUSE);
    EXPECT_EQ(StatusOf(m_ManagerB, first), "Resuming");
    ASSERT_TRUE(WaitForOneCompleteRow());
    EXPECT_EQ(CSharedFileRequestDlg::Find(Alice(), kBobId), nullptr);
    EXPECT_TRUE(TransferWindowFixture::OpenWindows<CIncomingFileDlg>().empty());
    EXPECT_NE(Rows(m_ManagerB)[0].m_Id, first);
    // Appended to the part bob had.
    const CFileTransferRegistry::CEntry* resent = m_ManagerA->GetRegistry()->FindTransfer(Rows(m_ManagerA).back().m_Id);
    ASSERT_NE(resent, nullptr);
    EXPECT_EQ(resent->m_Transfer->m_StartOffset.load(), static_cast<std::uint32_t>(partial));
    EXPECT_EQ(FileSha256(m_Inbox + "/film.bin"), FileSha256(m_Share + "/big/film.bin"));
}

TEST_F(SharingEndToEndTest, AResumeTheOwnerRefusesMayAskAgain)
{
    int first = 0;
    ASSERT_NO_FATAL_FAILURE(RequestTheFilmAndInterruptIt(first));
    CSharedFilesFrame* browser = FindSharedFilesFrame(Bob(), kAliceId);
    ASSERT_NE(browser, nullptr);
    const std::size_t deniedBefore = DeniedBoxes(browser).size();

    // Alice shares nothing with bob for now: his Resume is refused.
    Alice().GetContactList().FindContact(kBobId)->SetFileSharing('N');
    Click(m_ManagerB, ID_TRANSFER_PAUSE);
    ASSERT_EQ(StatusOf(m_ManagerB, first), "Resuming");
    EXPECT_FALSE(m_ManagerB->FindWindow(ID_TRANSFER_PAUSE)->IsEnabled());
    ASSERT_TRUE(WaitFor("the refusal shown over bob's browser",
                        [&] { return DeniedBoxes(browser).size() == deniedBefore + 1; }));
    EXPECT_TRUE(m_ManagerB->FindWindow(ID_TRANSFER_PAUSE)->IsEnabled()) << "Resume cannot ask again";
    EXPECT_EQ(m_ManagerB->FindWindow(ID_TRANSFER_PAUSE)->GetLabel(), "R&esume");
    EXPECT_EQ(StatusOf(m_ManagerB, first), "Disconnected") << "the row still says it asks";

    // Allowed again, the next Resume gets the rest.
    Alice().GetContactList().FindContact(kBobId)->SetFileSharing('A');
    Click(m_ManagerB, ID_TRANSFER_PAUSE);
    ASSERT_TRUE(WaitForOneCompleteRow());
    EXPECT_EQ(FileSha256(m_Inbox + "/film.bin"), FileSha256(m_Share + "/big/film.bin"));
}

TEST_F(SharingEndToEndTest, AFileAskedForAgainArrivesOnceWhenBothAnswersCome)
{
    int first = 0;
    ASSERT_NO_FATAL_FAILURE(RequestTheFilmAndInterruptIt(first));
    // Slowly again: the first answer is still arriving when the second comes.
    m_ManagerA->GetRegistry()->SetSpeed(5);
    // Bob's wait for an answer has passed by the time its timer fires.
    m_ManagerB->GetModel()->SetResumeAnswerMilliseconds(0);

    // Resume asks Alice; her answer has not come when the wait ends, so Resume is there again and
    // bob asks again, before either answer is in.
    const std::size_t timers = m_Timers.m_Live.size();
    Click(m_ManagerB, ID_TRANSFER_PAUSE);
    ASSERT_EQ(StatusOf(m_ManagerB, first), "Resuming");
    ASSERT_EQ(m_Timers.m_Live.size(), timers + 1);
    m_Timers.m_Live.back()->Fire();
    ASSERT_EQ(StatusOf(m_ManagerB, first), "Disconnected");
    ASSERT_TRUE(m_ManagerB->GetModel()->GetButtons().m_Pause);
    Click(m_ManagerB, ID_TRANSFER_PAUSE);
    ASSERT_EQ(StatusOf(m_ManagerB, first), "Resuming");

    // Alice answers both; bob takes one of them and declines the other without asking.
    bool asked = false;
    auto declined = [&] {
        asked = asked || !TransferWindowFixture::OpenWindows<CIncomingFileDlg>().empty();
        for (const CTransferRow& row : Rows(m_ManagerA))
            if (row.m_Cells[ColumnFileName] == "film.bin" && row.GetStatus() == "Declined")
                return true;
        return false;
    };
    const bool answered = WaitFor("both answers in, one of them declined", declined, 30s);
    std::string shown;
    for (const CTransferRow& row : Rows(m_ManagerB))
        shown += row.m_Cells[ColumnFileName] + " " + row.GetStatus() + "; ";
    ASSERT_TRUE(answered) << "bob's rows: " << shown;
    m_ManagerA->GetRegistry()->SetSpeed(0);
    ASSERT_TRUE(WaitForOneCompleteRow());
    EXPECT_FALSE(asked || !TransferWindowFixture::OpenWindows<CIncomingFileDlg>().empty());
    EXPECT_EQ(FileSha256(m_Inbox + "/film.bin"), FileSha256(m_Share + "/big/film.bin"));
    EXPECT_TRUE(m_Boxes.empty());
}

// While one requested file arrives, bob asks for another of the same name and size from another
// folder: he is asked about it as about any offer, and both arrive whole.
TEST_F(SharingEndToEndTest, AnotherFileOfTheSameNameAskedForMeanwhileIsAskedAboutAndArrives)
{
    const int first = AllowTheOtherWhileTheFirstArrives();
    ASSERT_NE(first, 0);

    // Bob is asked, and saves it beside the first, which is still arriving.
    SaveNextAs("report-2020.pdf");
    const std::vector<CIncomingFileDlg*> dialogs = WaitForDialogs(1);
    std::string alices;
    for (const CTransferRow& row : Rows(m_ManagerA))
        alices += row.m_Cells[ColumnFileName] + " " + row.GetStatus() + "; ";
    ASSERT_EQ(dialogs.size(), 1u) << "Alice's rows: " << alices;
    EXPECT_EQ(Headline(dialogs[0]), "Alice has approved your request for:");
    EXPECT_EQ(StatusOf(m_ManagerB, first), "Transferring");
    Click(dialogs[0], ID_INCOMING_ACCEPT);
    m_ManagerA->GetRegistry()->SetSpeed(0);
    ExpectBothReportsWhole();
}

// Bob's 2019/report.pdf is cut; he asks for 2020/report.pdf (same name and size, other bytes),
// then presses Resume on the cut row: Resume asks for 2019, its answer goes on with the part, and
// 2020's answer, which comes while 2019 still arrives, is asked about. Both arrive whole.
TEST_F(SharingEndToEndTest, ResumeAsksForItsOwnFileAndAnotherOfTheSameNameIsAskedAbout)
{
    const int first = RequestOneOfTwoReports(kReportSize);
    ASSERT_NE(first, 0);
    ASSERT_NO_FATAL_FAILURE(InterruptAfterAQuarter(first, kReportSize));

    // Alice has not allowed 2020 yet when bob presses Resume.
    CSharedFileRequestDlg* approval = RequestAnother("2020", "report.pdf");
    ASSERT_NE(approval, nullptr);
    EXPECT_EQ(approval->GetNames(), std::vector<std::string>{"/2020/report.pdf"});
    m_ManagerA->GetRegistry()->SetSpeed(10);
    m_ManagerB->GetModel()->Select(m_ManagerB->GetModel()->FindRowById(first));
    Click(m_ManagerB, ID_TRANSFER_PAUSE);
    ASSERT_EQ(StatusOf(m_ManagerB, first), "Resuming");
    // 2019 was allowed before: it goes on with the part without a word.
    ASSERT_TRUE(WaitFor("bob's one row going on", [&] {
        return Rows(m_ManagerB).size() == 1 && Rows(m_ManagerB)[0].GetStatus() == "Transferring";
    }, 30s));
    EXPECT_TRUE(TransferWindowFixture::OpenWindows<CIncomingFileDlg>().empty());
    EXPECT_EQ(CSharedFileRequestDlg::Find(Alice(), kBobId), approval) << "Resume asked for another file";

    SaveNextAs("report-2020.pdf");
    Click(approval, ID_APPROVE_ALLOW);
    const std::vector<CIncomingFileDlg*> dialogs = WaitForDialogs(1);
    ASSERT_EQ(dialogs.size(), 1u) << "bob's rows: " << BobsRows();
    EXPECT_EQ(Headline(dialogs[0]), "Alice has approved your request for:");
    EXPECT_EQ(Rows(m_ManagerB)[0].GetStatus(), "Transferring");
    Click(dialogs[0], ID_INCOMING_ACCEPT);
    m_ManagerA->GetRegistry()->SetSpeed(0);
    ExpectBothReportsWhole();
}

// Bob's 2019/report.pdf is cut; 2020/report.pdf, larger, comes on his request while the cut row
// waits: it is asked about in a row of its own instead of going onto the part, and Resume then
// brings the rest of 2019.
TEST_F(SharingEndToEndTest, AnotherFileOfTheSameNameNeverGoesOntoACutPart)
{
    const int first = RequestOneOfTwoReports(kReportSize + kReportSize / 2);
    ASSERT_NE(first, 0);
    ASSERT_NO_FATAL_FAILURE(InterruptAfterAQuarter(first, kReportSize));
    const long long part = FileSize(m_Inbox + "/report.pdf");

    CSharedFileRequestDlg* approval = RequestAnother("2020", "report.pdf");
    ASSERT_NE(approval, nullptr);
    SaveNextAs("report-2020.pdf");
    Click(approval, ID_APPROVE_ALLOW);
    const std::vector<CIncomingFileDlg*> dialogs = WaitForDialogs(1);
    ASSERT_EQ(dialogs.size(), 1u) << "bob's rows: " << BobsRows();
    EXPECT_EQ(StatusOf(m_ManagerB, first), "Disconnected");
    EXPECT_EQ(FileSize(m_Inbox + "/report.pdf"), part);
    Click(dialogs[0], ID_INCOMING_ACCEPT);
    const int other = BobsRow();
    ASSERT_NE(other, first);
    ASSERT_TRUE(WaitStatus(m_ManagerB, other, "Complete", 30s));

    m_ManagerB->GetModel()->Select(m_ManagerB->GetModel()->FindRowById(first));
    Click(m_ManagerB, ID_TRANSFER_PAUSE);
    ExpectBothReportsWhole();
    EXPECT_TRUE(TransferWindowFixture::OpenWindows<CIncomingFileDlg>().empty());
}

// With automatic receipt, bob's 2019/report.pdf is cut; 2020/report.pdf (same name and size, other
// bytes) then comes on his request. The part in report.pdf is kept for 2019's own Resume: 2020
// gets a file and a row of its own, and Resume goes on from where 2019 was cut.
TEST_F(SharingEndToEndTest, AutomaticReceiptKeepsACutPartForItsOwnFileAndGivesAnotherOfTheSameNameAFileOfItsOwn)
{
    ReceiveAutomatically();
    // Every offer bob would be asked about passes here on its way to his incoming-file window.
    auto asked = std::make_shared<int>(0);
    CFileTransferRegistry& registry = *m_ManagerB->GetRegistry();
    registry.m_AskIncoming = [asked, ask = registry.m_AskIncoming](int id, CFileTransfer& transfer) {
        ++*asked;
        ask(id, transfer);
    };

    const int first = RequestOneOfTwoReports(kReportSize);
    ASSERT_NE(first, 0);
    ASSERT_NO_FATAL_FAILURE(InterruptAfterAQuarter(first, kReportSize));
    const std::string cut = m_Inbox + "/report.pdf";
    const long long part = FileSize(cut);
    ASSERT_GT(part, 0);
    ASSERT_LT(part, static_cast<long long>(kReportSize));

    CSharedFileRequestDlg* approval = RequestAnother("2020", "report.pdf");
    ASSERT_NE(approval, nullptr);
    EXPECT_EQ(approval->GetNames(), std::vector<std::string>{"/2020/report.pdf"});
    Click(approval, ID_APPROVE_ALLOW);
    int other = 0;
    const bool arrived = WaitFor(
        "bob's row of 2020/report.pdf complete",
        [&] {
            for (const CTransferRow& row : Rows(m_ManagerB))
                if (row.m_Id != first && row.GetStatus() == "Complete")
                    other = row.m_Id;
            return other != 0;
        },
        30s);
    ASSERT_TRUE(arrived) << "bob's rows: " << BobsRows();
    EXPECT_EQ(StatusOf(m_ManagerB, first), "Disconnected") << "bob's rows: " << BobsRows();
    EXPECT_EQ(FileSize(cut), part) << "2020 went onto 2019's part";
    const CFileTransferRegistry::CEntry* sent = m_ManagerA->GetRegistry()->FindTransfer(Rows(m_ManagerA).back().m_Id);
    ASSERT_NE(sent, nullptr);
    EXPECT_EQ(sent->m_Transfer->m_StartOffset.load(), 0u) << "bob asked for 2020 from 2019's part on";
    ASSERT_EQ(Rows(m_ManagerB).size(), 2u) << "bob's rows: " << BobsRows();
    const std::filesystem::path otherPath =
        Rows(m_ManagerB)[static_cast<std::size_t>(m_ManagerB->GetModel()->FindRowById(other))].m_Transfer->GetPath();
    const std::string otherFile = otherPath.filename().string();
    EXPECT_EQ(otherPath.parent_path().string(), m_Inbox);
    ASSERT_NE(otherFile, "report.pdf");

    // 2019 was allowed before: Alice offers it again without asking, and it goes on in its part.
    m_ManagerB->GetModel()->Select(m_ManagerB->GetModel()->FindRowById(first));
    Click(m_ManagerB, ID_TRANSFER_PAUSE);
    EXPECT_EQ(StatusOf(m_ManagerB, first), "Resuming");
    ExpectBothReportsWhole(otherFile);
    EXPECT_EQ(CSharedFileRequestDlg::Find(Alice(), kBobId), nullptr);
    const CFileTransferRegistry::CEntry* resent = m_ManagerA->GetRegistry()->FindTransfer(Rows(m_ManagerA).back().m_Id);
    ASSERT_NE(resent, nullptr);
    EXPECT_EQ(resent->m_Transfer->m_StartOffset.load(), static_cast<std::uint32_t>(part));
    EXPECT_EQ(*asked, 0);
    EXPECT_TRUE(TransferWindowFixture::OpenWindows<CIncomingFileDlg>().empty());
}

TEST_F(SharingEndToEndTest, TwoFilesOfOneNameWaitingInTheQueueArriveEachInAFileOfItsOwn)
{
    ReceiveTwoReportsBehindAThirdFile(false);
}

TEST_F(SharingEndToEndTest, TwoFilesOfOneNameWaitingInTheQueueArriveEachInAFileOfItsOwnWithoutAsking)
{
    ReceiveTwoReportsBehindAThirdFile(true);
}

namespace {

// What the user put at the path of a cut part while bob's program was closed: a file of theirs
// renamed over it, or a hard link to one of theirs outside the receive folder; of the part's
// length or shorter. Either way a length the record takes for a part.
struct ReplacedPartCase
{
    const char* Name;
    bool HardLink;
    bool Shorter;
};

const ReplacedPartCase kReplacedParts[] = {
    {"RenamedOverItWithItsLength", false, false},
    {"RenamedOverItShorter", false, true},
    {"HardLinkToAFileOfTheUsersElsewhere", true, false},
};

void PrintTo(const ReplacedPartCase& c, std::ostream* out)
{
    *out << c.Name;
}

class SharingRestartTest : public SharingEndToEndTest, public ::testing::WithParamInterface<ReplacedPartCase>
{
};
} // namespace

// Bob receives without asking; his report.pdf is cut and his program closes. While it is closed he
// puts a file of his own at the part's path. The program starts again and he asks for the report
// again: a download goes on only in the very file it wrote, so his file stays as he left it and
// the report arrives whole in a file of its own.
TEST_P(SharingRestartTest, APartReplacedWhileTheProgramWasClosedStaysTheUsersFile)
{
    const ReplacedPartCase& c = GetParam();
    ReceiveAutomatically();
    Share("docs/report.pdf", kReportSize);
    const std::string source = m_Share + "/docs/report.pdf";
    const int first = RequestSlowly("docs", "report.pdf");
    ASSERT_NE(first, 0);
    ASSERT_NO_FATAL_FAILURE(InterruptAfterAQuarter(first, kReportSize));
    const std::string part = m_Inbox + "/report.pdf";
    ASSERT_EQ(PathOf(first), part);
    const long long length = FileSize(part);
    ASSERT_GT(length, 0);
    ASSERT_LT(length, static_cast<long long>(kReportSize));

    CloseBobsProgram();
    // His own report, made before the part goes, so that it never gets the part's inode.
    const std::string own = m_Folder.MakeFolder("home") + "/report.pdf";
    ASSERT_TRUE(WriteTestFile(own, static_cast<std::uint64_t>(c.Shorter ? length / 2 : length), 4242));
    const std::string ownSha = FileSha256(own);
    const long long ownLength = FileSize(own);
    ASSERT_NE(ReadBytes(source).compare(0, static_cast<std::size_t>(ownLength), ReadBytes(own)), 0);
    if (c.HardLink) {
        ASSERT_TRUE(std::filesystem::remove(part));
        std::filesystem::create_hard_link(own, part);
    } else {
        std::filesystem::rename(own, part);
    }
    StartBobsProgram();

    const int again = RequestAgain("docs", "report.pdf");
    ASSERT_NE(again, 0);
    ASSERT_TRUE(WaitStatus(m_ManagerB, again, "Complete", 60s));
    const std::string arrived = PathOf(again);
    EXPECT_EQ(FileSha256(part), ownSha) << "the user's file at " << part << " was written: " << FileSize(part)
                                        << " bytes now, " << ownLength << " as the user left it";
    if (c.HardLink) {
        EXPECT_EQ(FileSha256(own), ownSha) << "the file the user's link leads to was written: " << FileSize(own)
                                           << " bytes now, " << ownLength << " as the user left it";
    }
    EXPECT_NE(arrived, part) << "the report went on in the user's file";
    EXPECT_EQ(std::filesystem::path(arrived).parent_path().string(), m_Inbox);
    EXPECT_EQ(FileSha256(arrived), FileSha256(source)) << arrived << " holds " << FileSize(arrived) << " bytes";
    EXPECT_EQ(Rows(m_ManagerB)[static_cast<std::size_t>(m_ManagerB->GetModel()->FindRowById(again))]
                  .m_Cells[ColumnFileName],
              std::filesystem::path(arrived).filename().string());
    EXPECT_EQ(StatusShown(again), "Complete");
    EXPECT_TRUE(TransferWindowFixture::OpenWindows<CIncomingFileDlg>().empty());
    EXPECT_TRUE(m_Boxes.empty());
}

INSTANTIATE_TEST_SUITE_P(UsersFiles, SharingRestartTest, ::testing::ValuesIn(kReplacedParts),
                         [](const ::testing::TestParamInfo<ReplacedPartCase>& info) { return info.param.Name; });

// Bob receives without asking. He asks for 2019/report.pdf and 2020/report.pdf (one name and size,
// other bytes); both are cut, each in a file of its own, and his program closes. It starts again
// and he asks for them in the other order: each ends whole, and no file of his inbox holds bytes
// of both.
TEST_F(SharingEndToEndTest, TwoCutFilesOfOneNameAskedForAgainInTheOtherOrderAfterARestartNeverMix)
{
    ReceiveAutomatically();
    const int first = AllowTheOtherWhileTheFirstArrives();
    ASSERT_NE(first, 0);
    int second = 0;
    ASSERT_TRUE(WaitFor("bob's row of 2020/report.pdf", [&] {
        for (const CTransferRow& row : Rows(m_ManagerB))
            if (row.m_Id != first)
                second = row.m_Id;
        return second != 0;
    }));

    // Both are cut once each has bytes in its file.
    CFileTransferRegistry& registry = *m_ManagerB->GetRegistry();
    ASSERT_NE(registry.FindTransfer(first), nullptr);
    ASSERT_NE(registry.FindTransfer(second), nullptr);
    const std::shared_ptr<CFileTransfer> receiving[] = {registry.FindTransfer(first)->m_Transfer,
                                                        registry.FindTransfer(second)->m_Transfer};
    ASSERT_TRUE(WaitFor("bytes of both reports at bob's", [&] {
        return receiving[0]->m_Position > 0 && receiving[1]->m_Position > 0;
    }));
    for (const int row : {first, second})
        registry.CloseTransfer(row);
    for (const int row : {first, second})
        ASSERT_TRUE(WaitStatus(m_ManagerB, row, "Disconnected"));
    m_ManagerA->GetRegistry()->SetSpeed(0);
    const std::string parts[] = {PathOf(first), PathOf(second)};
    ASSERT_NE(parts[0], parts[1]);
    for (const std::string& part : parts) {
        EXPECT_EQ(std::filesystem::path(part).parent_path().string(), m_Inbox);
        EXPECT_GT(FileSize(part), 0) << part;
        EXPECT_LT(FileSize(part), static_cast<long long>(kReportSize)) << part;
    }

    CloseBobsProgram();
    StartBobsProgram();
    const int again2020 = RequestAgain("2020", "report.pdf");
    ASSERT_NE(again2020, 0);
    const int again2019 = RequestAgain("2019", "report.pdf");
    ASSERT_NE(again2019, 0);
    for (const int row : {again2020, again2019})
        ASSERT_TRUE(WaitStatus(m_ManagerB, row, "Complete", 60s));

    const std::string sources[] = {ReadBytes(m_Share + "/2019/report.pdf"), ReadBytes(m_Share + "/2020/report.pdf")};
    const auto isPrefixOf = [](const std::string& bytes, const std::string& source) {
        return bytes.size() <= source.size() && source.compare(0, bytes.size(), bytes) == 0;
    };
    EXPECT_EQ(FileSha256(PathOf(again2019)), FileSha256(m_Share + "/2019/report.pdf")) << PathOf(again2019);
    EXPECT_EQ(FileSha256(PathOf(again2020)), FileSha256(m_Share + "/2020/report.pdf")) << PathOf(again2020);
    bool whole[] = {false, false};
    std::string inbox;
    for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(m_Inbox)) {
        const std::string bytes = ReadBytes(entry.path().string());
        const bool of2019 = isPrefixOf(bytes, sources[0]);
        const bool of2020 = isPrefixOf(bytes, sources[1]);
        const std::string name = entry.path().filename().string();
        inbox += name + " (" + std::to_string(bytes.size()) + " bytes" + (of2019 ? ", of 2019" : "") +
                 (of2020 ? ", of 2020" : "") + "); ";
        EXPECT_TRUE(of2019 != of2020) << name << " (" << bytes.size() << " bytes) is "
                                      << (of2019 ? "a beginning of both reports" : "a mix of the two reports");
        whole[0] = whole[0] || bytes == sources[0];
        whole[1] = whole[1] || bytes == sources[1];
    }
    EXPECT_TRUE(whole[0]) << "2019/report.pdf arrived whole in no file of bob's inbox: " << inbox;
    EXPECT_TRUE(whole[1]) << "2020/report.pdf arrived whole in no file of bob's inbox: " << inbox;
    EXPECT_EQ(StatusShown(again2019), "Complete");
    EXPECT_EQ(StatusShown(again2020), "Complete");
    EXPECT_TRUE(TransferWindowFixture::OpenWindows<CIncomingFileDlg>().empty());
    EXPECT_TRUE(m_Boxes.empty());
}

TEST_F(SharingEndToEndTest, ALinkArrivesUnderItsListedNameAndResumes)
{
    const std::uint64_t size = 1u << 20;
    Share("drafts/report-v7.bin", size);
    std::filesystem::create_symlink(m_Share + "/drafts/report-v7.bin", m_Share + "/notes.bin");
    const int first = RequestSlowly("", "notes.bin");
    ASSERT_NE(first, 0) << "offered under the name bob asked for";

    // Interrupted: Resume asks Alice for the listed name again.
    ASSERT_NO_FATAL_FAILURE(InterruptAfterAQuarter(first, size));
    EXPECT_TRUE(m_ManagerB->GetModel()->GetButtons().m_Pause) << "Resume is there for a requested file";
    Click(m_ManagerB, ID_TRANSFER_PAUSE);
    ASSERT_TRUE(WaitForOneCompleteRow());
    EXPECT_EQ(Rows(m_ManagerB)[0].m_Cells[ColumnFileName], "notes.bin");
    EXPECT_EQ(FileSha256(m_Inbox + "/notes.bin"), FileSha256(m_Share + "/drafts/report-v7.bin"));
    EXPECT_FALSE(std::filesystem::exists(m_Inbox + "/report-v7.bin"));
}

TEST_F(SharingEndToEndTest, RefusalsShowOverTheBrowser)
{
    const std::string plain = Share("plain.txt", 1000);
    const std::string other = Share("other.txt", 1000);
    CSharedFilesFrame* browser = Browse();
    ASSERT_NE(browser, nullptr);

    // Always Deny: refused now and, unasked, from then on.
    SelectFiles(browser, "", {"plain.txt"});
    Click(browser, ID_SHARED_REQUEST);
    CSharedFileRequestDlg* approval = WaitForApproval();
    ASSERT_NE(approval, nullptr);
    Click(approval, ID_APPROVE_ALWAYS_DENY);
    ASSERT_TRUE(WaitFor("the first refusal over bob's browser", [&] { return DeniedBoxes(browser).size() == 1; }));
    EXPECT_EQ(DeniedBoxes(browser)[0], "Your request to receive " + plain + " was denied.");
    EXPECT_EQ(Alice().GetContactList().FindContact(kBobId)->GetFileSharing(), 'N');

    browser->RequestList();
    ASSERT_TRUE(WaitFor("Alice's answer to bob's new list request",
                        [&] { return browser->GetList().GetState() != CSharedFileList::EState::Requesting; }));
    // Refused as a whole now: an empty list.
    EXPECT_EQ(browser->GetList().GetCount(), 0u);
    std::unique_ptr<CXmlMessage> again = BuildFileRequest(Bob(), kAliceId, {other});
    SendToContact(&Bob(), Bob().GetContactList().FindContact(kAliceId), std::move(again), true);
    ASSERT_TRUE(WaitFor("the second refusal over bob's browser", [&] { return DeniedBoxes(browser).size() == 2; }));
    EXPECT_EQ(DeniedBoxes(browser)[1], "Your request to receive " + other + " was denied.");
    EXPECT_EQ(CSharedFileRequestDlg::Find(Alice(), kBobId), nullptr);

    // A peer's own refusal text: nothing in it but "%s" is read. (The request is only noted as
    // sent, so that the answer counts.)
    const std::unique_ptr<CXmlMessage> noted = BuildFileRequest(Bob(), kAliceId, {"/x.txt"});
    SendToContact(&Alice(), Alice().GetContactList().FindContact(kBobId),
                  BuildFileRequestAnswer("/x.txt", "%n%s%x"), true);
    ASSERT_TRUE(WaitFor("the peer's own refusal text over bob's browser",
                        [&] { return DeniedBoxes(browser).size() == 3; }));
    EXPECT_EQ(DeniedBoxes(browser)[2], "%n/x.txt%x");
}
