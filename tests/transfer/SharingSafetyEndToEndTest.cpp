// What a download may write, between two real clients: only the file it made or the user agreed
// to, never one another program, the user or a file system's reused inode put at its path, and a
// part it may still go on with stays its own.
#include "SharingEndToEndFixture.h"

#include "core/FileIdentity.h"
#include "transfer/DownloadRecord.h"

#include <wx/config.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <ostream>

using namespace FileTransferTest;
using namespace std::chrono_literals;

namespace {

class SharingSafetyEndToEndTest : public SharingEndToEndTest
{
protected:
    // Bob's record of parts as his account's settings hold it.
    CDownloadFiles::CFiles BobsRecord()
    {
        wxConfigBase* config = Bob().GetUserConfig();
        if (!config)
            return {};
        CDownloadFiles::CFiles record = ReadDownloadRecord(*config);
        config->SetPath("/");
        return record;
    }

    void WriteBobsRecord(const CDownloadFiles::CFiles& record)
    {
        wxConfigBase* config = Bob().GetUserConfig();
        ASSERT_NE(config, nullptr);
        EXPECT_TRUE(WriteDownloadRecord(*config, record));
        config->SetPath("/");
    }

    static const CDownloadFiles::CFile* EntryOf(const CDownloadFiles::CFiles& record, const std::string& path)
    {
        for (const CDownloadFiles::CFile& entry : record)
            if (entry.m_Path == path)
                return &entry;
        return nullptr;
    }

    // The transfer of Alice's newest row (the highest id: a row may take an ended one's place).
    std::shared_ptr<CFileTransfer> AlicesNewestTransfer() const
    {
        int newest = 0;
        for (const CTransferRow& row : Rows(m_ManagerA))
            newest = std::max(newest, row.m_Id);
        const CFileTransferRegistry::CEntry* entry = m_ManagerA->GetRegistry()->FindTransfer(newest);
        return entry ? entry->m_Transfer : nullptr;
    }

    // Bob asks for docs/report.pdf (1 MiB) and receives it without asking, slowly; his row of it.
    int RequestTheReport()
    {
        ReceiveAutomatically();
        Share("docs/report.pdf", kReportSize);
        const int row = RequestSlowly("docs", "report.pdf");
        EXPECT_NE(row, 0);
        return row;
    }

    // Once the first blocks of bob's row arrived and his record tells of its file, Alice sends the
    // rest slowly (100 ms a block), so that what the test does next happens while bytes arrive.
    // The record as it stood then.
    CDownloadFiles::CFiles WhileBytesArrive(int row)
    {
        m_ManagerA->GetRegistry()->SetSpeed(10);
        const CFileTransferRegistry::CEntry* entry = m_ManagerB->GetRegistry()->FindTransfer(row);
        EXPECT_NE(entry, nullptr);
        if (!entry)
            return {};
        const std::shared_ptr<CFileTransfer> receiving = entry->m_Transfer;
        CDownloadFiles::CFiles record;
        WaitFor("the first blocks of bob's row " + std::to_string(row) + " in his file and his record", [&] {
            if (receiving->m_Position < 8 * 2048)
                return false;
            record = BobsRecord();
            const CDownloadFiles::CFile* arriving = EntryOf(record, receiving->GetPath());
            return arriving && arriving->m_Identity.IsKnown();
        });
        return record;
    }

    // Bob's receiving of the row is cut; Alice sends at full speed again.
    void Cut(int row)
    {
        m_ManagerB->GetRegistry()->CloseTransfer(row);
        ASSERT_TRUE(WaitStatus(m_ManagerB, row, "Disconnected"));
        m_ManagerA->GetRegistry()->SetSpeed(0);
    }

    std::string Source() const { return m_Share + "/docs/report.pdf"; }
    std::string InboxReport() const { return m_Inbox + "/report.pdf"; }
};

// What is at the path of a part whose record was last written while its bytes arrived.
struct UnsettledRecordCase
{
    const char* Name;
    // The user deleted the broken file and saved one of their own there, in the freed inode.
    bool ReplacedByTheUsersFile;
};

const UnsettledRecordCase kUnsettledRecords[] = {
    {"ReplacedByTheUsersFileInTheFreedInode", true},
    {"LeftAsItWas", false},
};

void PrintTo(const UnsettledRecordCase& c, std::ostream* out)
{
    *out << c.Name;
}

class SharingUnsettledRecordTest : public SharingSafetyEndToEndTest,
                                 public ::testing::WithParamInterface<UnsettledRecordCase>
{
};

// How bob takes the report in: asked in his incoming-file window, or without asking.
struct ReceiptCase
{
    const char* Name;
    bool Automatic;
};

const ReceiptCase kReceipts[] = {
    {"Asked", false},
    {"WithoutAsking", true},
};

void PrintTo(const ReceiptCase& c, std::ostream* out)
{
    *out << c.Name;
}

class SharingFullDiskTest : public SharingSafetyEndToEndTest, public ::testing::WithParamInterface<ReceiptCase>
{
};

} // namespace

// Bob's program ends without a word while report.pdf arrives: its record still says bytes arrive.
// After a start the report goes on only in the file the run wrote; a file the user saved there
// instead, even in the very inode, stays theirs and the report arrives in a file of its own.
TEST_P(SharingUnsettledRecordTest, OnlyTheFileTheRunWroteGoesOnAfterTheProgramEndedWithoutAWord)
{
    const UnsettledRecordCase& c = GetParam();
    const int first = RequestTheReport();
    ASSERT_NE(first, 0);
    ASSERT_EQ(PathOf(first), InboxReport());
    CDownloadFiles::CFiles snapshot = WhileBytesArrive(first);
    ASSERT_NO_FATAL_FAILURE(Cut(first));
    ASSERT_EQ(snapshot.size(), 1u);
    ASSERT_EQ(snapshot[0].m_Path, InboxReport());
    ASSERT_FALSE(snapshot[0].m_Settled) << "the record did not stand as while bytes arrived";
    const long long partLength = FileSize(InboxReport());
    ASSERT_GT(partLength, 0);
    ASSERT_LT(partLength, static_cast<long long>(kReportSize));
    const std::optional<CFileIdentity> partFile = ReadFileIdentity(InboxReport());
    ASSERT_TRUE(partFile);

    CloseBobsProgram();
    std::string ownSha;
    if (c.ReplacedByTheUsersFile) {
        ASSERT_TRUE(std::filesystem::remove(InboxReport()));
        ASSERT_TRUE(WriteTestFile(InboxReport(), 100000, 4242));
        ownSha = FileSha256(InboxReport());
        ASSERT_NE(ReadBytes(Source()).compare(0, 100000, ReadBytes(InboxReport())), 0);
        // As a file system that hands the freed inode on at once would have it; what told the two
        // files apart besides stays as the run recorded it.
        const std::optional<CFileIdentity> own = ReadFileIdentity(InboxReport());
        ASSERT_TRUE(own);
        snapshot[0].m_Identity.m_Device = own->m_Device;
        snapshot[0].m_Identity.m_Inode = own->m_Inode;
    }
    WriteBobsRecord(snapshot);
    StartBobsProgram();

    const int again = RequestAgain("docs", "report.pdf");
    ASSERT_NE(again, 0);
    ASSERT_TRUE(WaitStatus(m_ManagerB, again, "Complete", 60s)) << BobsRows();
    const std::string arrived = PathOf(again);
    const std::shared_ptr<CFileTransfer> resent = AlicesNewestTransfer();
    ASSERT_NE(resent, nullptr);
    EXPECT_EQ(FileSha256(arrived), FileSha256(Source())) << arrived << " holds " << FileSize(arrived) << " bytes";
    EXPECT_EQ(std::filesystem::path(arrived).parent_path().string(), m_Inbox);
    if (c.ReplacedByTheUsersFile) {
        EXPECT_EQ(FileSha256(InboxReport()), ownSha) << "the user's file was written: " << FileSize(InboxReport())
                                              << " bytes now, 100000 as the user saved it";
        EXPECT_NE(arrived, InboxReport()) << "the report went on in the user's file";
        EXPECT_EQ(resent->m_StartOffset.load(), 0u) << "bob asked for the report from the user's file's end on";
    } else {
        EXPECT_EQ(arrived, InboxReport());
        EXPECT_EQ(resent->m_StartOffset.load(), static_cast<std::uint32_t>(partLength))
            << "the report did not go on with its part";
        const std::optional<CFileIdentity> whole = ReadFileIdentity(InboxReport());
        ASSERT_TRUE(whole);
        EXPECT_TRUE(partFile->IsSameFile(*whole)) << "the part was written anew instead of gone on with";
    }
    EXPECT_EQ(StatusShown(again), "Complete");
    EXPECT_TRUE(TransferWindowFixture::OpenWindows<CIncomingFileDlg>().empty());
    EXPECT_TRUE(m_Boxes.empty());
}

INSTANTIATE_TEST_SUITE_P(WhatIsThere, SharingUnsettledRecordTest, ::testing::ValuesIn(kUnsettledRecords),
                         [](const ::testing::TestParamInfo<UnsettledRecordCase>& info) { return info.param.Name; });

// Bob (asked about each file) takes one download at a time. report.bin, accepted where nothing
// was, waits behind third.bin; meanwhile another program saves a report.bin there. When its turn
// comes he is asked again, that program's file is left as it is, and he saves the report
// elsewhere.
TEST_F(SharingSafetyEndToEndTest, AFileSavedAtAQueuedDownloadsPathIsAskedAboutAgainAndLeftAsItIs)
{
    constexpr std::uint64_t kSize = 256u << 10;
    Share("third.bin", kSize, 3);
    Share("report.bin", kSize, 11);
    Bob().GetPreferences().m_FileTransfer.m_MaxDownloads = 1;
    const int third = RequestSlowly("", "third.bin");
    ASSERT_NE(third, 0);
    m_ManagerA->GetRegistry()->SetSpeed(40);
    ASSERT_TRUE(WaitStatus(m_ManagerB, third, "Transferring"));

    CSharedFileRequestDlg* approval = RequestAnother("", "report.bin");
    ASSERT_NE(approval, nullptr);
    const std::size_t before = Rows(m_ManagerB).size();
    Click(approval, ID_APPROVE_ALLOW);
    ASSERT_TRUE(WaitFor("bob's row of report.bin", [&] { return Rows(m_ManagerB).size() == before + 1; }));
    const int report = BobsRow();
    CIncomingFileDlg* asked = m_ManagerB->FindIncomingDialog(report);
    ASSERT_NE(asked, nullptr);
    const std::string accepted = m_Inbox + "/report.bin";
    ASSERT_FALSE(std::filesystem::exists(accepted));
    Click(asked, ID_INCOMING_ACCEPT);
    ASSERT_TRUE(WaitStatus(m_ManagerB, report, "Queued"));
    ASSERT_EQ(PathOf(report), accepted);
    ASSERT_EQ(StatusOf(m_ManagerB, third), "Transferring") << "third.bin no longer held the place";

    ASSERT_TRUE(WriteTestFile(accepted, 5000, 77));
    const std::string othersSha = FileSha256(accepted);
    m_ManagerA->GetRegistry()->SetSpeed(0);
    ASSERT_TRUE(WaitStatus(m_ManagerB, third, "Complete"));
    CIncomingFileDlg* again = nullptr;
    WaitFor("bob asked again about report.bin, or its run ended", [&] {
        again = m_ManagerB->FindIncomingDialog(report);
        return again != nullptr || IsEndedStatus(StatusOf(m_ManagerB, report));
    });
    EXPECT_EQ(FileSha256(accepted), othersSha)
        << "the other program's file was written: " << FileSize(accepted) << " bytes now, 5000 as it saved them";
    ASSERT_NE(again, nullptr) << "report.bin went on without asking; bob's rows: " << BobsRows();
    EXPECT_EQ(Headline(again), "Alice has approved your request for:");

    SaveNextAs("report-mine.bin");
    Click(again, ID_INCOMING_ACCEPT);
    ASSERT_TRUE(WaitStatus(m_ManagerB, report, "Complete")) << BobsRows();
    EXPECT_EQ(PathOf(report), m_Inbox + "/report-mine.bin");
    EXPECT_EQ(FileSha256(PathOf(report)), FileSha256(m_Share + "/report.bin"));
    EXPECT_EQ(FileSha256(accepted), othersSha);
    EXPECT_EQ(StatusShown(report), "Complete");
    EXPECT_TRUE(m_Boxes.empty());
    EXPECT_TRUE(TransferWindowFixture::OpenWindows<CIncomingFileDlg>().empty());
}

// Bob moves his inbox away while the report arrives and puts an empty folder in its place. What
// arrives stays in the moved file; the row, whose path names nothing now, never says Complete.
TEST_F(SharingSafetyEndToEndTest, AFileWhoseFolderIsMovedAwayWhileItArrivesIsNotShownComplete)
{
    const int row = RequestTheReport();
    ASSERT_NE(row, 0);
    ASSERT_EQ(PathOf(row), InboxReport());
    ASSERT_FALSE(WhileBytesArrive(row).empty());

    const std::string moved = m_Folder.Path() + "/moved-inbox";
    std::filesystem::rename(m_Inbox, moved);
    std::filesystem::create_directory(m_Inbox);
    m_ManagerA->GetRegistry()->SetSpeed(0);
    ASSERT_TRUE(WaitFor("the end of bob's run of the report", [&] { return IsEndedStatus(StatusOf(m_ManagerB, row)); },
                        60s));
    EXPECT_EQ(StatusOf(m_ManagerB, row), "Disconnected");
    EXPECT_EQ(StatusShown(row), "Disconnected");
    EXPECT_EQ(FileSha256(moved + "/report.pdf"), FileSha256(Source()))
        << "the moved file holds " << FileSize(moved + "/report.pdf") << " bytes";
    EXPECT_TRUE(std::filesystem::is_empty(m_Inbox)) << "a file was made in the folder put in the inbox's place";
    EXPECT_TRUE(TransferWindowFixture::OpenWindows<CIncomingFileDlg>().empty());
    EXPECT_TRUE(m_Boxes.empty());
}

// After a restart bob sends the cut part of the report to Alice. The part stays his download's all
// along: asked for again, the report goes on in it.
TEST_F(SharingSafetyEndToEndTest, ACutDownloadSentToAContactMeanwhileStillGoesOnInItsFile)
{
    const int first = RequestTheReport();
    ASSERT_NE(first, 0);
    ASSERT_EQ(PathOf(first), InboxReport());
    ASSERT_FALSE(WhileBytesArrive(first).empty());
    ASSERT_NO_FATAL_FAILURE(Cut(first));
    const std::string partBytes = ReadBytes(InboxReport());
    ASSERT_GT(partBytes.size(), 0u);
    ASSERT_LT(partBytes.size(), kReportSize);
    CloseBobsProgram();
    StartBobsProgram();
    ASSERT_NE(EntryOf(BobsRecord(), InboxReport()), nullptr) << "the part was not in the record after the restart";

    const std::string alices = m_Folder.MakeFolder("alices");
    CFileTransferPreferences& alice = Alice().GetPreferences().m_FileTransfer;
    alice.m_AutoReceive = true;
    alice.SetDefaultReceivePath(wxString::FromUTF8(alices));
    m_ManagerB->GetRegistry()->SetSpeed(5);
    ASSERT_EQ(OfferFile(Bob(), Bob().GetContactList().FindContact(kAliceId), InboxReport(), "my half", false),
              CFileTransferModel::EOfferResult::Offered);
    const int upload = BobsRow();
    ASSERT_TRUE(WaitStatus(m_ManagerB, upload, "Transferring"));
    const std::shared_ptr<CFileTransfer> sending = m_ManagerB->GetRegistry()->FindTransfer(upload)->m_Transfer;
    ASSERT_TRUE(WaitFor("bytes of the part sent to Alice", [&] { return sending->m_Position > 0; }));
    EXPECT_NE(EntryOf(BobsRecord(), InboxReport()), nullptr) << "the part left the record while it was sent";
    m_ManagerB->GetRegistry()->SetSpeed(0);
    ASSERT_TRUE(WaitStatus(m_ManagerB, upload, "Complete"));
    ASSERT_TRUE(WaitFor("the part whole at Alice's", [&] { return ReadBytes(alices + "/report.pdf") == partBytes; }));
    EXPECT_NE(EntryOf(BobsRecord(), InboxReport()), nullptr) << "the part left the record once it was sent";

    const int again = RequestAgain("docs", "report.pdf");
    ASSERT_NE(again, 0);
    ASSERT_TRUE(WaitStatus(m_ManagerB, again, "Complete", 60s)) << BobsRows();
    const std::shared_ptr<CFileTransfer> resent = AlicesNewestTransfer();
    ASSERT_NE(resent, nullptr);
    EXPECT_EQ(resent->m_StartOffset.load(), static_cast<std::uint32_t>(partBytes.size()))
        << "the report did not go on with its part";
    EXPECT_EQ(PathOf(again), InboxReport());
    EXPECT_EQ(FileSha256(InboxReport()), FileSha256(Source()));
    EXPECT_EQ(StatusShown(again), "Complete");
    EXPECT_TRUE(TransferWindowFixture::OpenWindows<CIncomingFileDlg>().empty());
    EXPECT_TRUE(m_Boxes.empty());
}

// Bob's disk fills while the report arrives, in the middle of a block: the last write takes only
// what fits. He frees space and presses Resume: the report goes on from what landed, in the same
// file, with no question and no new name.
TEST_P(SharingFullDiskTest, ResumeGoesOnFromThePartOnceSpaceIsFreed)
{
    // 292 blocks of 2048 bytes and 1000 of the next.
    constexpr std::uint64_t kFits = 292 * 2048 + 1000;
    if (GetParam().Automatic)
        ReceiveAutomatically();
    Share("docs/report.pdf", kReportSize);
    int row = 0;
    {
        CFullDisk full(kFits);
        ASSERT_TRUE(full.IsSet());
        row = RequestSlowly("docs", "report.pdf");
        ASSERT_NE(row, 0);
        m_ManagerA->GetRegistry()->SetSpeed(0);
        ASSERT_TRUE(WaitFor(
            "the end of bob's run of the report", [&] { return IsEndedStatus(StatusOf(m_ManagerB, row)); }, 60s));
    }
    ASSERT_EQ(StatusOf(m_ManagerB, row), "Disconnected") << BobsRows();
    ASSERT_EQ(PathOf(row), InboxReport());
    ASSERT_EQ(FileSize(InboxReport()), static_cast<long long>(kFits));
    const CDownloadFiles::CFiles record = BobsRecord();
    const CDownloadFiles::CFile* part = EntryOf(record, InboxReport());
    EXPECT_TRUE(part && part->m_Identity.m_Length == kFits) << "the part of what landed is not in bob's record";
    m_Boxes.clear();

    m_ManagerB->GetModel()->Select(m_ManagerB->GetModel()->FindRowById(row));
    ASSERT_EQ(m_ManagerB->FindWindow(ID_TRANSFER_PAUSE)->GetLabel(), "R&esume");
    Click(m_ManagerB, ID_TRANSFER_PAUSE);
    ASSERT_TRUE(WaitForOneCompleteRow()) << BobsRows();
    const std::shared_ptr<CFileTransfer> resent = AlicesNewestTransfer();
    ASSERT_NE(resent, nullptr);
    EXPECT_EQ(resent->m_StartOffset.load(), static_cast<std::uint32_t>(kFits)) << "the report did not go on";
    EXPECT_EQ(PathOf(Rows(m_ManagerB)[0].m_Id), InboxReport());
    EXPECT_EQ(FileSha256(InboxReport()), FileSha256(Source()));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_Inbox), std::filesystem::directory_iterator()), 1)
        << "a file of another name was made";
    EXPECT_TRUE(TransferWindowFixture::OpenWindows<CIncomingFileDlg>().empty());
    EXPECT_TRUE(m_Boxes.empty()) << "asked: " << (m_Boxes.empty() ? "" : m_Boxes[0]);
}

INSTANTIATE_TEST_SUITE_P(Receipt, SharingFullDiskTest, ::testing::ValuesIn(kReceipts),
                         [](const ::testing::TestParamInfo<ReceiptCase>& info) { return info.param.Name; });
