// One file, one download: which download holds which file, what an offer of a name whose file
// another download holds is given, what a part keeps through Stop, a late answer, the dialog and a
// restart, and the record of parts in the settings. Bob shares 2019/report.pdf and
// 2020/report.pdf; the offers carry only the name and the size.
#include "TransferModelFixture.h"

#include "peer/FileTransferPaths.h"
#include "transfer/DownloadRecord.h"

#include <wx/memconf.h>

#include <cstdio>
#include <fcntl.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using FileTransferTest::FileSize;
using FileTransferTest::WriteTestFile;
using EKind = CFileTransferModel::CSaveCheck::EKind;

class DownloadFilesTest : public TransferModelFixture
{
protected:
    void SetUp() override
    {
        TransferModelFixture::SetUp();
        Afresh();
    }

    // A fresh model over an empty record of parts (the account's settings), no report.pdf there.
    void Afresh()
    {
        Reset();
        m_Record.clear();
        m_Model = std::make_unique<CFileTransferModel>(m_Engine, Environment());
        ::unlink(InFolder("report.pdf").c_str());
    }
    CTransferModelEnvironment Environment()
    {
        CTransferModelEnvironment environment = MakeEnvironment();
        environment.m_LoadParts = [this] { return m_Record; };
        environment.m_SaveParts = [this](const CDownloadFiles::CFiles& record) {
            m_Record = record;
            ++m_RecordWrites;
        };
        return environment;
    }
    // The program starts again: the connections, rows and requests are gone, the record and the
    // files stay.
    void Restart()
    {
        m_Model.reset();
        const int next = m_Engine.m_NextId;
        m_Engine = CFakeTransferEngine();
        m_Engine.m_NextId = next;
        m_Asked.clear();
        m_Model = std::make_unique<CFileTransferModel>(m_Engine, Environment());
    }

    std::string InFolder(const std::string& file) const { return m_Folder + "/" + file; }
    // Bob's offer of a report.pdf (`requested`: it answers a request).
    int Report(std::uint32_t size, bool requested = true, const ContactPtr& from = nullptr)
    {
        const int id = m_Engine.Incoming(from ? from : m_Bob, "report.pdf", size);
        Record(id).m_Requested = requested;
        return id;
    }
    // The offer comes: asked about, or received without asking into the new file the receive
    // loop chose (the offered name, or a time-stamped one when a file is there).
    void Deliver(int id, bool automatic)
    {
        if (!automatic) {
            m_Model->OnIncoming(id);
            return;
        }
        const std::time_t now = static_cast<std::time_t>(m_Now);
        std::tm local{};
        localtime_r(&now, &local);
        Record(id).SetPath(ChooseAutomaticReceipt(m_Folder, Record(id).m_Header.m_FileName, local));
        Record(id).m_ResumeOffset = 0;
        Record(id).m_Decision = CFileTransfer::DecisionAccepted;
        m_Model->OnStarting(id);
        EXPECT_TRUE(Record(id).m_Started.load());
    }
    // The user accepts the asked offer into that file of the folder, from `offset`.
    void Accept(int id, const std::string& file, std::uint32_t offset = 0)
    {
        Record(id).SetPath(InFolder(file));
        // As the dialog does: the file there is the one agreed to (gone on with, or written anew).
        Record(id).SetAgreedFile(ReadFileIdentity(InFolder(file)).value_or(CFileIdentity()));
        Record(id).m_ResumeOffset = offset;
        Record(id).m_Decision = CFileTransfer::DecisionAccepted;
        m_Model->OnAccepted(id);
    }
    // The receive loop opens the download's file and `bytes` more arrive.
    void Arrive(int id, std::uint32_t bytes)
    {
        const std::string path = Record(id).GetPath();
        const std::uint32_t end = Record(id).m_ResumeOffset + bytes;
        EXPECT_TRUE(WriteTestFile(path, end));
        Record(id).m_StartOffset = Record(id).m_ResumeOffset.load();
        Flow(id, end);
    }
    // 2019 (1000 bytes) asked for and received (asked: into report.pdf), cut after 300.
    int CutReport(bool automatic, std::uint32_t size = 1000, std::uint32_t cutAt = 300)
    {
        m_Model->RememberRequestedFile(m_Bob->GetUserId(), "report.pdf", "/2019/report.pdf");
        const int id = Report(size);
        Deliver(id, automatic);
        if (!automatic)
            Accept(id, "report.pdf");
        Arrive(id, cutAt);
        Drop(id);
        EXPECT_EQ(StatusOf(id), "Disconnected");
        return id;
    }
    // 2019 cut, then asked for twice (Resume, its minute passes, Resume again); the first answer
    // comes and goes on with the part (`part`). Its row.
    int AnswerOfTwoResumes(bool automatic, std::string& part)
    {
        const int cut = CutReport(automatic);
        part = Record(cut).GetPath();
        Resume(cut);
        PassMinute();
        Resume(cut);
        const int first = Report(1000);
        Deliver(first, automatic);
        return first;
    }
    void Resume(int id)
    {
        Select(id);
        m_Model->PauseOrResume();
        EXPECT_EQ(StatusOf(id), "Resuming");
    }
    // The user's Stop, and the end of the connection it closes.
    void StopByUser(int id)
    {
        Select(id);
        m_Model->StopSelected();
        Drop(id);
    }
    // The cut download is resumed; its answer goes on from the part and the user stops it before
    // a new byte comes ("Disconnected" over the part). The answer's id.
    int StopAsItGoesOn(int cut, std::uint32_t size, std::uint32_t part)
    {
        Resume(cut);
        const int answer = Report(size);
        m_Model->OnIncoming(answer);
        Record(answer).m_StartOffset = part;
        Flow(answer, part);
        StopByUser(answer);
        return answer;
    }
    // With one download at a time, third.bin arriving holds the place, and bob's report.pdf,
    // received without asking, waits behind it for the folder's report.pdf. Its id.
    int WaitBehindThird()
    {
        ::unlink(InFolder("third.bin").c_str());
        m_Settings.m_MaxDownloads = 1;
        const int third = m_Engine.Incoming(m_Bob, "third.bin", 4096);
        Deliver(third, true);
        Arrive(third, 1024);
        const int waiting = Report(10000, false);
        Deliver(waiting, true);
        EXPECT_EQ(Record(waiting).GetPath(), InFolder("report.pdf"));
        EXPECT_EQ(StatusOf(waiting), "Queued");
        return waiting;
    }
    void PassMinute()
    {
        m_Milliseconds += m_ResumeAnswerMilliseconds;
        for (CFakeChatTimer* timer : std::vector<CFakeChatTimer*>(m_Timers.m_Live))
            if (timer->IsRunning())
                timer->Fire();
    }
    std::string RowsShown()
    {
        std::string shown;
        for (const CTransferRow& row : m_Model->GetRows())
            shown += std::to_string(row.m_Id) + " " + row.GetStatus() + " " +
                     LastPathComponent(row.m_Transfer->GetPath()) + "; ";
        return shown;
    }

    CDownloadFiles::CFiles m_Record;
    int m_RecordWrites = 0;
};

// Two offers of report.pdf wait in the local queue behind third.bin; neither file is there yet.
// The second is never given the first one's file: the dialog proposes another name and refuses
// that one, and automatic receipt gives it a new file.
TEST_F(DownloadFilesTest, AFileADownloadWaitsToWriteIsNeverGivenToAnother)
{
    for (const bool automatic : {false, true}) {
        SCOPED_TRACE(automatic ? "received without asking" : "asked");
        Afresh();
        ::unlink(InFolder("third.bin").c_str());
        m_Settings.m_MaxDownloads = 1;
        const int third = m_Engine.Incoming(m_Bob, "third.bin", 4096);
        Deliver(third, automatic);
        if (!automatic)
            Accept(third, "third.bin");
        Arrive(third, 1024);

        for (const char* path : {"/2019/report.pdf", "/2020/report.pdf"})
            m_Model->RememberRequestedFile(m_Bob->GetUserId(), "report.pdf", path);
        const int first = Report(1000);
        Deliver(first, automatic);
        if (!automatic) {
            EXPECT_EQ(m_Model->ProposeSaveName(first, m_Folder), "report.pdf");
            EXPECT_EQ(m_Model->CheckSaveFile(first, InFolder("report.pdf")).m_Kind, EKind::Free);
            Accept(first, "report.pdf");
        }
        EXPECT_EQ(StatusOf(first), "Queued");
        EXPECT_EQ(Record(first).GetPath(), InFolder("report.pdf"));

        const int second = Report(1000);
        Deliver(second, automatic);
        if (automatic) {
            EXPECT_NE(Record(second).GetPath(), InFolder("report.pdf")) << RowsShown();
            EXPECT_EQ(FileSize(Record(second).GetPath()), -1);
        } else {
            const std::string proposed = m_Model->ProposeSaveName(second, m_Folder);
            EXPECT_NE(proposed, "report.pdf");
            EXPECT_EQ(FileSize(InFolder(proposed)), -1);
            const CFileTransferModel::CSaveCheck check = m_Model->CheckSaveFile(second, InFolder("report.pdf"));
            EXPECT_EQ(check.m_Kind, EKind::Receiving);
            EXPECT_EQ(check.m_HolderName, "report.pdf");
            EXPECT_EQ(check.m_HolderAlias, "bob");
            EXPECT_EQ(m_Model->CheckSaveFile(second, InFolder(proposed)).m_Kind, EKind::Free);
        }
    }
}

// 2019 is cut, resumed, and stopped after more bytes ("Canceled") or before any ("Disconnected"
// over its part). Whatever offer of the name comes next, the stopped row keeps its part: the
// refusal of a canceled name shows in a row of its own, any other offer is asked about (or
// received into a file of its own). Resume on the stopped row then asks for its own file, whose
// answer goes on from the part.
TEST_F(DownloadFilesTest, AStoppedDownloadKeepsItsPartWhateverOfferComes)
{
    enum class ENext
    {
        SentAgain,   // bob sends 2019 again unasked
        AnotherSize, // bob sends 2020 (1200 bytes) unasked
        LateAnswer   // the answer to the Resume before the one that went on
    };
    struct Case
    {
        const char* Name;
        bool BytesBeforeStop;
        ENext Next;
        const char* Status; // the next offer's, asked about
        bool Refused;
    };
    const Case kCases[] = {
        {"canceled, the same file sent again", true, ENext::SentAgain, "Declined", true},
        {"canceled, another size sent", true, ENext::AnotherSize, "Declined", true},
        {"canceled, the late answer", true, ENext::LateAnswer, "Confirming", false},
        {"stopped before a byte, the same file sent again", false, ENext::SentAgain, "Confirming", false},
        {"stopped before a byte, another size sent", false, ENext::AnotherSize, "Confirming", false},
        {"stopped before a byte, the late answer", false, ENext::LateAnswer, "Confirming", false},
    };
    for (const Case& c : kCases) {
        for (const bool automatic : {false, true}) {
            SCOPED_TRACE(std::string(c.Name) + (automatic ? ", received without asking" : ", asked"));
            Afresh();
            std::string part;
            const int first = AnswerOfTwoResumes(automatic, part);
            ASSERT_EQ(Record(first).GetPath(), part) << RowsShown();
            ASSERT_EQ(Record(first).m_ResumeOffset.load(), 300u);
            if (c.BytesBeforeStop) {
                Arrive(first, 200);
            } else {
                Record(first).m_StartOffset = 300;
                Flow(first, 300);
            }
            StopByUser(first);
            const std::string stopped = c.BytesBeforeStop ? "Canceled" : "Disconnected";
            ASSERT_EQ(StatusOf(first), stopped);
            const long long length = FileSize(part);
            m_Asked.clear();

            const int next = c.Next == ENext::AnotherSize ? Report(1200, false) : Report(1000, c.Next == ENext::LateAnswer);
            Deliver(next, automatic);
            EXPECT_EQ(StatusOf(first), stopped) << RowsShown();
            EXPECT_EQ(RowOf(first).m_Transfer->GetPath(), part);
            EXPECT_EQ(FileSize(part), length);
            EXPECT_EQ(m_Model->GetRows().size(), 2u) << RowsShown();
            EXPECT_NE(Record(next).GetPath(), part);
            if (c.Refused) {
                EXPECT_EQ(StatusOf(next), "Declined");
                EXPECT_EQ(Record(next).m_Decision.load(), CFileTransfer::DecisionDeclined);
            } else {
                EXPECT_EQ(StatusOf(next), automatic ? "Starting" : c.Status);
                EXPECT_EQ(Record(next).m_ResumeOffset.load(), 0u);
            }

            // Resume on the stopped row: its own file, from the part.
            m_Requests.clear();
            Resume(first);
            EXPECT_EQ(m_Requests, std::vector<std::string>{"202 /2019/report.pdf"});
            const int own = Report(1000);
            Deliver(own, automatic);
            EXPECT_EQ(StatusOf(own), automatic ? "Starting" : "Started") << RowsShown();
            EXPECT_EQ(Record(own).GetPath(), part);
            EXPECT_EQ(Record(own).m_ResumeOffset.load(), static_cast<std::uint32_t>(length));
        }
    }
}

// Resume, the minute passes, Resume again: the first answer goes on and completes. The second
// answer is declined without a row, as it is while the download runs.
TEST_F(DownloadFilesTest, AFinishedDownloadStaysFinished)
{
    for (const bool automatic : {false, true}) {
        SCOPED_TRACE(automatic ? "received without asking" : "asked");
        Afresh();
        std::string part;
        const int first = AnswerOfTwoResumes(automatic, part);
        Arrive(first, 700);
        End(first, CFakeTransferEngine::EEnd::Complete);
        ASSERT_EQ(StatusOf(first), "Complete");
        m_Asked.clear();

        const int second = Report(1000);
        Deliver(second, automatic);
        EXPECT_EQ(Record(second).m_Decision.load(), CFileTransfer::DecisionDeclined);
        EXPECT_EQ(m_Model->FindRowById(second), -1);
        EXPECT_TRUE(m_Asked.empty());
        ASSERT_EQ(m_Model->GetRows().size(), 1u) << RowsShown();
        EXPECT_EQ(StatusOf(first), "Complete");
        EXPECT_EQ(FileSize(part), 1000);
    }
}

// What the incoming-file dialog proposes and asks for a file a part lies in: another file's part
// (2020 of the same size, asked for while 2019's part is cut) is never proposed, and choosing it
// says whose unfinished file it is; a part that may be the offer's own keeps the question whether
// to go on with it.
TEST_F(DownloadFilesTest, TheDialogGoesOnOnlyWithAPartThatMayBeTheOffersOwn)
{
    enum class EBefore
    {
        Nothing,
        Stop,   // the user stops 2019's download as its Resume's answer goes on
        Remove  // the user removes 2019's row
    };
    struct Case
    {
        const char* Name;
        EBefore Before;
        bool Requested2020;   // the offer answers a request of 2020 (else: it is 2019 sent again)
        bool Proposed;        // report.pdf is proposed
        EKind Kind;
    };
    const Case kCases[] = {
        {"2020 of 2019's size", EBefore::Nothing, true, false, EKind::OthersPart},
        {"2020 of 2019's size, 2019 stopped", EBefore::Stop, true, false, EKind::OthersPart},
        {"2019 sent again while its row is stopped", EBefore::Stop, false, true, EKind::Free},
        {"2020 of 2019's size, 2019's row removed", EBefore::Remove, true, true, EKind::Free},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.Name);
        Afresh();
        // Whole kilobytes of 10000: a part the dialog may ask to go on with.
        const int cut = CutReport(false, 10000, 3072);
        if (c.Before == EBefore::Stop) {
            const int answer = StopAsItGoesOn(cut, 10000, 3072);
            ASSERT_EQ(StatusOf(answer), "Disconnected");
        } else if (c.Before == EBefore::Remove) {
            Select(cut);
            m_Model->RemoveSelected();
        }
        if (c.Requested2020)
            m_Model->RememberRequestedFile(m_Bob->GetUserId(), "report.pdf", "/2020/report.pdf");
        const int offer = Report(10000, c.Requested2020);
        m_Model->OnIncoming(offer);
        ASSERT_EQ(m_Asked.back(), offer) << RowsShown();
        EXPECT_EQ(m_Model->ProposeSaveName(offer, m_Folder) == "report.pdf", c.Proposed);
        const CFileTransferModel::CSaveCheck check = m_Model->CheckSaveFile(offer, InFolder("report.pdf"));
        EXPECT_EQ(check.m_Kind, c.Kind);
        if (c.Kind == EKind::OthersPart) {
            EXPECT_EQ(check.m_HolderName, "report.pdf");
            EXPECT_EQ(check.m_HolderAlias, "bob");
        } else {
            EXPECT_EQ(check.m_Existing, EExistingFile::AskResume);
            EXPECT_EQ(check.m_Length, 3072u);
        }
    }
}

// An offer sent again unasked takes over a cut row without bytes and so its path on bob's side, as a
// guess; 2020, arriving meanwhile, is cut after some bytes. That guess never makes the dialog refuse
// 2020's part: the offer may be 2020 sent again.
TEST_F(DownloadFilesTest, AGuessedPathNeverRefusesAPart)
{
    for (const char* path : {"/2019/report.pdf", "/2020/report.pdf"})
        m_Model->RememberRequestedFile(m_Bob->GetUserId(), "report.pdf", path);
    const int empty = Report(10000);
    m_Model->OnIncoming(empty);
    Accept(empty, "empty.pdf");
    Drop(empty);
    const int arriving = Report(10000);
    m_Model->OnIncoming(arriving);
    Accept(arriving, "report.pdf");
    Arrive(arriving, 3072);

    const int again = Report(10000, false);
    m_Model->OnIncoming(again);
    ASSERT_EQ(m_Model->FindRowById(empty), -1) << RowsShown();
    Drop(arriving);
    const CFileTransferModel::CSaveCheck check = m_Model->CheckSaveFile(again, InFolder("report.pdf"));
    EXPECT_EQ(check.m_Kind, EKind::Free);
    EXPECT_EQ(check.m_Existing, EExistingFile::AskResume);
    EXPECT_EQ(m_Model->ProposeSaveName(again, m_Folder), "report.pdf");
}

// Accepted into a part the dialog let it go on with, the offer's row holds the part from then on:
// the row that held it goes.
TEST_F(DownloadFilesTest, APartTheUserGoesOnWithMovesToTheNewRow)
{
    // Stopped as its Resume's answer went on: the same file sent again is asked about.
    const int answer = StopAsItGoesOn(CutReport(false), 1000, 300);
    const int again = Report(1000, false);
    m_Model->OnIncoming(again);
    ASSERT_EQ(m_Model->GetRows().size(), 2u) << RowsShown();
    ASSERT_EQ(m_Model->CheckSaveFile(again, InFolder("report.pdf")).m_Kind, EKind::Free);
    Accept(again, "report.pdf", 300);
    EXPECT_EQ(m_Model->FindRowById(answer), -1) << RowsShown();
    EXPECT_EQ(StatusOf(again), "Started");
    const CDownloadFiles::CFiles held = m_Model->GetRowFiles();
    ASSERT_EQ(held.size(), 1u);
    EXPECT_EQ(held[0].m_Download, again);
}

// The record of parts through a restart: kept in the settings from a download's first bytes on,
// dropped when it completes or its row goes. After a restart an offer received without
// asking goes on with a part of the same contact, name and size; nothing else does, and an entry
// whose file is gone or no longer of a part's length is dropped.
TEST_F(DownloadFilesTest, APartOutlivesARestart)
{
    enum class EChange
    {
        None,
        Gone,    // the part's file was deleted
        Whole,   // it grew to the offer's size
        Removed  // the user removed its row before the restart
    };
    struct Case
    {
        const char* Name;
        EChange Change;
        std::uint32_t Size;
        bool FromCarol;
        bool Automatic;
        bool GoesOn;
    };
    const Case kCases[] = {
        {"the same file, received without asking", EChange::None, 10000, false, true, true},
        {"the same file, asked about", EChange::None, 10000, false, false, false},
        {"another size", EChange::None, 12000, false, true, false},
        {"another contact", EChange::None, 10000, true, true, false},
        {"the part's file is gone", EChange::Gone, 10000, false, true, false},
        {"the part is whole", EChange::Whole, 10000, false, true, false},
        {"its row was removed", EChange::Removed, 10000, false, true, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.Name);
        Afresh();
        ::unlink(InFolder("report221320.pdf").c_str());
        const int first = Report(10000, false);
        Deliver(first, true);
        const std::string part = Record(first).GetPath();
        EXPECT_TRUE(m_Record.empty()) << "nothing of it is there yet";
        Arrive(first, 3072);
        ASSERT_EQ(m_Record.size(), 1u) << "kept from its first bytes on";
        EXPECT_EQ(m_Record[0].m_Path, part);
        EXPECT_EQ(m_Record[0].m_Name, "report.pdf");
        EXPECT_EQ(m_Record[0].m_Size, 10000u);
        EXPECT_EQ(m_Record[0].m_ContactId, m_Bob->GetUserId());
        Drop(first);
        ASSERT_EQ(m_Record.size(), 1u);
        if (c.Change == EChange::Removed) {
            Select(first);
            m_Model->RemoveSelected();
            EXPECT_TRUE(m_Record.empty());
        }
        if (c.Change == EChange::Gone)
            ::unlink(part.c_str());
        if (c.Change == EChange::Whole) {
            ASSERT_TRUE(WriteTestFile(part, 10000));
        }

        Restart();
        EXPECT_EQ(m_Record.size(), c.Change == EChange::None ? 1u : 0u) << "only a part stays in the settings";
        const int again = Report(c.Size, false, c.FromCarol ? m_Carol : nullptr);
        Deliver(again, c.Automatic);
        EXPECT_EQ(Record(again).m_ResumeOffset.load(), c.GoesOn ? 3072u : 0u) << RowsShown();
        if (c.GoesOn) {
            EXPECT_EQ(Record(again).GetPath(), part);
        }
        if (c.Automatic && !c.GoesOn) {
            EXPECT_EQ(FileSize(Record(again).GetPath()), -1) << "a file of its own";
        }
        if (!c.Automatic) {
            EXPECT_EQ(m_Asked, std::vector<int>{again});
            // The dialog proposes the part and asks whether to go on with it.
            EXPECT_EQ(m_Model->ProposeSaveName(again, m_Folder), "report.pdf");
            EXPECT_EQ(m_Model->CheckSaveFile(again, part).m_Existing, EExistingFile::AskResume);
        }
        if (c.Change != EChange::Gone && c.Change != EChange::Whole) {
            EXPECT_EQ(FileSize(part), 3072) << "the part is untouched until its download writes it";
        }
    }
}

// After a complete download the record holds nothing; one that is stopped holds nothing either (it
// waits for the user's Resume), until that Resume.
TEST_F(DownloadFilesTest, TheRecordHoldsOnlyPartsThatMayGoOn)
{
    const int cut = CutReport(true);
    ASSERT_EQ(m_Record.size(), 1u);
    Resume(cut);
    const int answer = Report(1000);
    Deliver(answer, true);
    Arrive(answer, 100);
    StopByUser(answer);
    EXPECT_TRUE(m_Record.empty());
    Resume(answer);
    EXPECT_EQ(m_Record.size(), 1u);
    const int own = Report(1000);
    Deliver(own, true);
    Arrive(own, 600);
    End(own, CFakeTransferEngine::EEnd::Complete);
    EXPECT_TRUE(m_Record.empty());
    const int writes = m_RecordWrites;
    m_Model->OnProgress(own);
    EXPECT_EQ(m_RecordWrites, writes) << "written only when it changes";
}

// Bob's 2019/report.pdf arrives in report.pdf and is cut at 3072. Whatever the user then puts in
// the part's place, while the program runs or while it is closed, stays theirs byte for byte: the
// same file sent again, the answer to the cut download's Resume, or the file after a restart is
// received into a file of its own, and the dialog asks about what is there as about a file no
// download knows. Only the very part goes on.
TEST_F(DownloadFilesTest, APartGoesOnOnlyInTheFileItsDownloadWrote)
{
    enum class EChange
    {
        None,
        RenamedOver,  // a file of the user's of the part's length renamed over it
        Shorter,      // one shorter than the part
        HardLink,     // a second name of a file in the user's home
        WrittenTo,    // the part itself written to, its length kept
        SymbolicLink  // a link to a file of the user's
    };
    enum class ENext
    {
        SentAgain,    // bob sends it again unasked
        ResumeAnswer, // the answer to the cut download's Resume
        AfterRestart  // the program started again, then bob sends it again
    };
    struct Case
    {
        const char* Name;
        EChange Change;
    };
    const Case kCases[] = {
        {"the part as it was", EChange::None},
        {"a file of the user's renamed over it", EChange::RenamedOver},
        {"a shorter one renamed over it", EChange::Shorter},
        {"a second name of a file in the user's home", EChange::HardLink},
        {"the part written to", EChange::WrittenTo},
        {"a link to a file of the user's", EChange::SymbolicLink},
    };
    const std::string home = m_Temp.MakeFolder("home");
    const std::string users = home + "/mine.pdf";
    for (const Case& c : kCases) {
        for (const ENext next : {ENext::SentAgain, ENext::ResumeAnswer, ENext::AfterRestart}) {
            for (const bool automatic : {true, false}) {
                SCOPED_TRACE(std::string(c.Name) +
                             (next == ENext::SentAgain      ? ", sent again"
                              : next == ENext::ResumeAnswer ? ", the Resume's answer"
                                                            : ", after a restart") +
                             (automatic ? ", received without asking" : ", asked"));
                Afresh();
                ::unlink(users.c_str());
                const int cut = CutReport(automatic, 10000, 3072);
                const std::string part = InFolder("report.pdf");
                ASSERT_EQ(Record(cut).GetPath(), part);
                std::string there = part; // where the user's bytes are read
                switch (c.Change) {
                case EChange::None:
                    break;
                case EChange::RenamedOver:
                case EChange::Shorter:
                    ASSERT_TRUE(WriteTestFile(users, c.Change == EChange::Shorter ? 1024 : 3072, 99));
                    ASSERT_EQ(::rename(users.c_str(), part.c_str()), 0);
                    break;
                case EChange::HardLink:
                    ASSERT_TRUE(WriteTestFile(users, 3072, 99));
                    ASSERT_EQ(::unlink(part.c_str()), 0);
                    ASSERT_EQ(::link(users.c_str(), part.c_str()), 0);
                    there = users;
                    break;
                case EChange::WrittenTo: {
                    std::string bytes = FileTransferTest::ReadBytes(part);
                    bytes[100] = static_cast<char>(bytes[100] ^ 1);
                    ASSERT_TRUE(FileTransferTest::WriteBytes(part, bytes));
                    // Written within the clock's tick of the cut, it still reads as another time.
                    const CFileIdentity stopped = ReadFileIdentity(part).value_or(CFileIdentity());
                    const struct timespec times[2] = {{0, UTIME_OMIT}, {stopped.m_ModifiedSeconds + 1, 0}};
                    ASSERT_EQ(::utimensat(AT_FDCWD, part.c_str(), times, 0), 0);
                    break;
                }
                case EChange::SymbolicLink:
                    ASSERT_TRUE(WriteTestFile(users, 3072, 99));
                    ASSERT_EQ(::unlink(part.c_str()), 0);
                    ASSERT_EQ(::symlink(users.c_str(), part.c_str()), 0);
                    there = users;
                    break;
                }
                const std::string kept = FileTransferTest::ReadBytes(there);
                if (next == ENext::AfterRestart) {
                    Restart();
                    EXPECT_EQ(m_Record.size(), c.Change == EChange::None ? 1u : 0u)
                        << "an entry whose file is not its part is dropped";
                }
                if (next == ENext::ResumeAnswer)
                    Resume(cut);
                m_Asked.clear();
                const int again = Report(10000, next == ENext::ResumeAnswer);
                Deliver(again, automatic);
                if (c.Change == EChange::None) {
                    if (automatic || next == ENext::ResumeAnswer) {
                        EXPECT_EQ(Record(again).GetPath(), part) << RowsShown();
                        EXPECT_EQ(Record(again).m_ResumeOffset.load(), 3072u);
                    } else {
                        EXPECT_EQ(m_Model->ProposeSaveName(again, m_Folder), "report.pdf");
                        EXPECT_EQ(m_Model->CheckSaveFile(again, part).m_Existing, EExistingFile::AskResume);
                    }
                    continue;
                }
                EXPECT_EQ(Record(again).m_ResumeOffset.load(), 0u) << RowsShown();
                if (automatic) {
                    EXPECT_NE(Record(again).GetPath(), part);
                    EXPECT_EQ(FileSize(Record(again).GetPath()), -1) << "a file of its own";
                } else {
                    ASSERT_EQ(m_Asked, std::vector<int>{again}) << RowsShown();
                    const CFileTransferModel::CSaveCheck check = m_Model->CheckSaveFile(again, part);
                    EXPECT_EQ(check.m_Kind, EKind::Free);
                    EXPECT_TRUE(check.m_Existing == EExistingFile::AskResume ||
                                check.m_Existing == EExistingFile::AskOverwrite);
                }
                EXPECT_EQ(FileTransferTest::ReadBytes(there), kept) << "the user's file stays as they left it";
            }
        }
    }
}

// An entry of the record edited by hand names another file: one outside the receive folder, or
// the folder's part spelled "folder/../folder". Only the very part it recorded is ever written.
TEST_F(DownloadFilesTest, AnEntryEditedByHandWritesOnlyTheVeryPartItRecorded)
{
    struct Case
    {
        const char* Name;
        bool Elsewhere; // the path leads to a file of the user's outside the folder
        bool GoesOn;
    };
    const Case kCases[] = {
        {"a file outside the folder", true, false},
        {"the part itself by another spelling", false, true},
    };
    const std::string home = m_Temp.MakeFolder("home");
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.Name);
        Afresh();
        const int first = Report(10000, false);
        Deliver(first, true);
        Arrive(first, 3072);
        Drop(first);
        ASSERT_EQ(m_Record.size(), 1u);
        m_Model.reset();
        const std::string users = home + "/mine.pdf";
        ASSERT_TRUE(WriteTestFile(users, 3072, 99));
        const std::string folderName = m_Folder.substr(m_Folder.find_last_of('/') + 1);
        m_Record[0].m_Path = c.Elsewhere ? users : m_Folder + "/../" + folderName + "/report.pdf";
        const std::string kept = FileTransferTest::ReadBytes(users);
        Restart();
        const int again = Report(10000, false);
        Deliver(again, true);
        EXPECT_EQ(Record(again).m_ResumeOffset.load(), c.GoesOn ? 3072u : 0u);
        EXPECT_EQ(Record(again).GetPath() == users, false);
        EXPECT_EQ(FileTransferTest::ReadBytes(users), kept);
    }
}

// 2019, 2020 and 2021/report.pdf (one size, other bytes) are asked for, received without asking
// and cut at other lengths. After a restart the user asks for them again in another order: each
// goes on in its own part. Asked for alone after a restart, 2020 never takes 2019's part: a file of
// its own, or the dialog proposes another name and refuses 2019's part.
TEST_F(DownloadFilesTest, AfterARestartEachPartGoesOnOnlyForItsOwnRequest)
{
    const char* const kYears[] = {"2019", "2020", "2021"};
    const auto ownerPath = [&](int year) { return std::string("/") + kYears[year] + "/report.pdf"; };
    std::map<int, std::pair<std::string, std::uint32_t>> parts; // year: path, length
    for (int year = 0; year < 3; ++year) {
        m_Model->RememberRequestedFile(m_Bob->GetUserId(), "report.pdf", ownerPath(year));
        const int id = Report(10000);
        Deliver(id, true);
        Arrive(id, 1024u * static_cast<std::uint32_t>(year + 2));
        Drop(id);
        parts[year] = {Record(id).GetPath(), 1024u * static_cast<std::uint32_t>(year + 2)};
    }
    ASSERT_EQ(m_Record.size(), 3u);
    Restart();
    for (const int year : {2, 0, 1}) {
        SCOPED_TRACE(kYears[year]);
        m_Model->RememberRequestedFile(m_Bob->GetUserId(), "report.pdf", ownerPath(year));
        const int again = Report(10000);
        Deliver(again, true);
        EXPECT_EQ(Record(again).GetPath(), parts[year].first) << RowsShown();
        EXPECT_EQ(Record(again).m_ResumeOffset.load(), parts[year].second);
    }

    for (const bool automatic : {true, false}) {
        SCOPED_TRACE(automatic ? "2020 alone, received without asking" : "2020 alone, asked");
        Afresh();
        const int cut = CutReport(true, 10000, 3072);
        const std::string part = Record(cut).GetPath();
        Restart();
        m_Model->RememberRequestedFile(m_Bob->GetUserId(), "report.pdf", "/2020/report.pdf");
        const int other = Report(10000);
        Deliver(other, automatic);
        EXPECT_EQ(Record(other).m_ResumeOffset.load(), 0u);
        if (automatic) {
            EXPECT_NE(Record(other).GetPath(), part);
        } else {
            EXPECT_NE(m_Model->ProposeSaveName(other, m_Folder), "report.pdf");
            const CFileTransferModel::CSaveCheck check = m_Model->CheckSaveFile(other, part);
            EXPECT_EQ(check.m_Kind, EKind::OthersPart);
            EXPECT_EQ(check.m_HolderAlias, "bob");
        }
        EXPECT_EQ(FileSize(part), 3072);
    }

    // Unasked, one part of that contact, name and size may be the file; of two, neither is.
    for (const int cuts : {1, 2}) {
        SCOPED_TRACE(std::to_string(cuts) + " parts");
        Afresh();
        for (int year = 0; year < cuts; ++year) {
            m_Model->RememberRequestedFile(m_Bob->GetUserId(), "report.pdf", ownerPath(year));
            const int id = Report(10000);
            Deliver(id, true);
            Arrive(id, 3072);
            Drop(id);
        }
        Restart();
        const int unasked = Report(10000, false);
        Deliver(unasked, true);
        EXPECT_EQ(Record(unasked).m_ResumeOffset.load(), cuts == 1 ? 3072u : 0u);
    }
}

// Alice and sam, two accounts of one program, receive into one folder. A file one account's
// download waits to write or holds as its part is never given to the other's: sam's automatic
// receipt gets a file of its own, and sam's dialog proposes another name and refuses that file.
TEST_F(DownloadFilesTest, EveryAccountAsksOneListOfHeldFiles)
{
    enum class EAlice
    {
        Queued, // alice's report.pdf waits in her queue behind third.bin
        Cut     // alice's report.pdf was cut at 3072
    };
    struct Case
    {
        const char* Name;
        EAlice Alice;
        bool FromBob; // sam's offer comes from bob too (a contact of both), else from carol
        EKind Kind;
    };
    const Case kCases[] = {
        {"a file alice's download waits to write", EAlice::Queued, false, EKind::Receiving},
        {"alice's part", EAlice::Cut, false, EKind::OthersPart},
        {"alice's part, sam's offer of the same file from bob", EAlice::Cut, true, EKind::OthersPart},
    };
    for (const Case& c : kCases) {
        for (const bool automatic : {true, false}) {
            SCOPED_TRACE(std::string(c.Name) + (automatic ? ", received without asking" : ", asked"));
            Afresh();
            const int alices = WaitBehindThird();
            if (c.Alice == EAlice::Cut) {
                Arrive(alices, 3072);
                Drop(alices);
            }

            // Sam's manager: the program's list, his own engine, settings and record.
            CFakeTransferEngine samsEngine;
            std::vector<int> samAsked;
            CTransferModelEnvironment environment = MakeEnvironment();
            environment.m_AskIncoming = [&](int id) { samAsked.push_back(id); };
            CFileTransferModel sam(samsEngine, environment);
            const ContactPtr from = c.FromBob ? MakeContact(202, "bob") : m_Carol;
            const int offer = samsEngine.Incoming(from, "report.pdf", 10000);
            CFileTransfer& record = *samsEngine.GetTransfer(offer);
            if (automatic) {
                const std::time_t now = static_cast<std::time_t>(m_Now);
                std::tm local{};
                localtime_r(&now, &local);
                record.SetPath(ChooseAutomaticReceipt(m_Folder, "report.pdf", local));
                record.m_Decision = CFileTransfer::DecisionAccepted;
                sam.OnStarting(offer);
                EXPECT_NE(record.GetPath(), InFolder("report.pdf"));
                EXPECT_EQ(record.m_ResumeOffset.load(), 0u);
                EXPECT_EQ(FileSize(record.GetPath()), -1);
            } else {
                sam.OnIncoming(offer);
                ASSERT_EQ(samAsked, std::vector<int>{offer});
                EXPECT_NE(sam.ProposeSaveName(offer, m_Folder), "report.pdf");
                const CFileTransferModel::CSaveCheck check = sam.CheckSaveFile(offer, InFolder("report.pdf"));
                EXPECT_EQ(check.m_Kind, c.Kind);
                EXPECT_EQ(check.m_HolderName, "report.pdf");
                EXPECT_EQ(check.m_HolderAlias, "bob");
                EXPECT_FALSE(check.m_HolderSameAccount);
            }
            EXPECT_EQ(FileSize(InFolder("report.pdf")), c.Alice == EAlice::Cut ? 3072 : -1);
        }
    }
}

// Bob's report.pdf waits in the queue for the folder's report.pdf. The same file spelled through a
// linked folder, "./" or "//" is that file: carol's offer never gets it.
TEST_F(DownloadFilesTest, AFileIsAFileWhateverItsSpelling)
{
    const std::string linked = m_Temp.Path() + "/linked";
    ASSERT_EQ(::symlink(m_Folder.c_str(), linked.c_str()), 0);
    const std::string folderName = m_Folder.substr(m_Folder.find_last_of('/') + 1);
    const std::string kSpellings[] = {
        linked + "/report.pdf",
        m_Folder + "/./report.pdf",
        m_Folder + "//report.pdf",
        m_Folder + "/../" + folderName + "/report.pdf",
    };
    for (const bool cut : {false, true}) {
        SCOPED_TRACE(cut ? "bob's part" : "bob's file waits in the queue");
        Afresh();
        const int bobs = WaitBehindThird();
        if (cut) {
            Arrive(bobs, 3072);
            Drop(bobs);
        }
        const int carols = Report(10000, false, m_Carol);
        m_Model->OnIncoming(carols);
        for (const std::string& spelling : kSpellings) {
            SCOPED_TRACE(spelling);
            EXPECT_EQ(m_Model->CheckSaveFile(carols, spelling).m_Kind, cut ? EKind::OthersPart : EKind::Receiving);
        }
        EXPECT_NE(m_Model->ProposeSaveName(carols, linked), "report.pdf");
        // Received without asking into the linked folder.
        const int automatic = Report(10000, false, m_Carol);
        const std::time_t now = static_cast<std::time_t>(m_Now);
        std::tm local{};
        localtime_r(&now, &local);
        Record(automatic).SetPath(ChooseAutomaticReceipt(linked, "report.pdf", local));
        Record(automatic).m_Decision = CFileTransfer::DecisionAccepted;
        m_Model->OnStarting(automatic);
        EXPECT_NE(FileKeyOf(Record(automatic).GetPath()), FileKeyOf(InFolder("report.pdf")));
        EXPECT_EQ(Record(automatic).m_ResumeOffset.load(), 0u);
    }
}

// While report.pdf is being sent to carol, bob's report.pdf is offered: the dialog never proposes
// the file the upload reads and refuses it; once the upload ended, however, it asks, as about any
// file, and the user writes it anew. The upload's row stays: an accept ends only downloads.
TEST_F(DownloadFilesTest, AFileAnUploadReadsIsHeldWhileItRuns)
{
    struct Case
    {
        const char* Name;
        CFakeTransferEngine::EEnd End;
        const char* Status;
    };
    const Case kCases[] = {
        {"the upload completes", CFakeTransferEngine::EEnd::Complete, "Complete"},
        {"the upload is cut", CFakeTransferEngine::EEnd::Disconnected, "Disconnected"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.Name);
        Afresh();
        const int upload = Upload("report.pdf", 5000, m_Carol);
        const int offer = Report(10000, false);
        m_Model->OnIncoming(offer);
        EXPECT_NE(m_Model->ProposeSaveName(offer, m_Folder), "report.pdf");
        CFileTransferModel::CSaveCheck check = m_Model->CheckSaveFile(offer, InFolder("report.pdf"));
        EXPECT_EQ(check.m_Kind, EKind::Sending);
        EXPECT_EQ(check.m_HolderAlias, "carol");
        EXPECT_EQ(check.m_HolderName, "report.pdf");

        Connect(upload);
        End(upload, c.End);
        ASSERT_EQ(StatusOf(upload), c.Status);
        check = m_Model->CheckSaveFile(offer, InFolder("report.pdf"));
        EXPECT_EQ(check.m_Kind, EKind::Free);
        EXPECT_EQ(check.m_Existing, EExistingFile::AskOverwrite);
        Accept(offer, "report.pdf");
        EXPECT_EQ(StatusOf(offer), "Started");
        EXPECT_EQ(StatusOf(upload), c.Status) << "an accept ended the upload's row; " << RowsShown();
    }
}

// The program ended without a word while bob's report.pdf arrived: the record holds its entry as
// its run opened the file, not where its bytes stopped. After the restart that entry is the part
// only where the file there is provably the one its run opened: the same inode and birth (or
// generation), one link, no shorter than it was. A file the user saved after deleting the broken
// part may get the very inode back (an identity made by hand here, whatever the file system does):
// it stays theirs, and the offer gets a file of its own. What tells files apart is the file
// system's to keep (a tmpfs keeps birth times but no generations): a case it cannot show is left
// out and named in the output; the rule itself, on identities made by hand, is FileIdentityTest's.
TEST_F(DownloadFilesTest, AfterACrashAPartIsTheDownloadsOnlyIfProvablyItsFile)
{
    enum class EAfter
    {
        Untouched,
        UsersFileInTheFreedInode, // the user's new file, and its inode the part's (by hand)
        NothingTellsBirth,        // the part untouched, but the entry knows no birth or generation
        GenerationOnly,           // the part untouched, the entry knows its generation alone
        OtherGeneration,          // the entry's generation is another file's
        Shorter,                  // the file is shorter than the entry recorded
        SecondLink                // the part has a second name
    };
    // What the file system must keep for a case to show what it shows.
    enum class ENeeds
    {
        Nothing,
        BirthOrGeneration, // else no entry is ever its file, and the case goes for that alone
        Generation
    };
    struct Case
    {
        const char* Name;
        EAfter After;
        ENeeds Needs;
        bool GoesOn;
    };
    const Case kCases[] = {
        {"the part untouched", EAfter::Untouched, ENeeds::BirthOrGeneration, true},
        {"a file of the user's in the freed inode", EAfter::UsersFileInTheFreedInode, ENeeds::BirthOrGeneration,
         false},
        {"an entry that knows no birth", EAfter::NothingTellsBirth, ENeeds::Nothing, false},
        {"an entry that knows the generation alone", EAfter::GenerationOnly, ENeeds::Generation, true},
        {"an entry with another generation", EAfter::OtherGeneration, ENeeds::Generation, false},
        {"a file shorter than the entry", EAfter::Shorter, ENeeds::BirthOrGeneration, false},
        {"a part with a second name", EAfter::SecondLink, ENeeds::BirthOrGeneration, false},
    };
    const std::string users = m_Temp.MakeFolder("home") + "/report.pdf";
    const std::string link = m_Temp.Path() + "/home/second.pdf";
    // What this file system keeps, read off a file of its own.
    const std::string probe = m_Temp.Path() + "/probe";
    ASSERT_TRUE(WriteTestFile(probe, 10));
    const CFileIdentity kept = ReadWholeFileIdentity(probe).value_or(CFileIdentity());
    ::unlink(probe.c_str());
    std::vector<std::string> left;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.Name);
        const bool shown = c.Needs == ENeeds::Nothing ||
                           (c.Needs == ENeeds::Generation ? kept.m_GenerationKnown
                                                          : kept.m_BirthKnown || kept.m_GenerationKnown);
        if (!shown) {
            left.push_back(c.Name);
            continue;
        }
        Afresh();
        ::unlink(link.c_str());
        const int first = Report(10000, false);
        Deliver(first, true);
        const std::string part = Record(first).GetPath();
        Arrive(first, 3072);
        // Ended without a word: no end reported, the record as it stood while bytes arrived.
        ASSERT_EQ(m_Record.size(), 1u);
        ASSERT_FALSE(m_Record[0].m_Settled);
        m_Model.reset();
        CFileIdentity& entry = m_Record[0].m_Identity;
        const CFileIdentity whole = ReadWholeFileIdentity(part).value_or(CFileIdentity());
        switch (c.After) {
        case EAfter::Untouched:
            break;
        case EAfter::UsersFileInTheFreedInode: {
            ASSERT_EQ(::unlink(part.c_str()), 0);
            ASSERT_TRUE(WriteTestFile(users, 5000, 99));
            ASSERT_EQ(::rename(users.c_str(), part.c_str()), 0);
            const CFileIdentity mine = ReadFileIdentity(part).value_or(CFileIdentity());
            entry.m_Device = mine.m_Device;
            entry.m_Inode = mine.m_Inode;
            break;
        }
        case EAfter::NothingTellsBirth:
            entry.m_BirthKnown = false;
            entry.m_GenerationKnown = false;
            break;
        case EAfter::GenerationOnly:
        case EAfter::OtherGeneration:
            entry.m_BirthKnown = false;
            entry.m_GenerationKnown = true;
            entry.m_Generation = whole.m_Generation + (c.After == EAfter::OtherGeneration ? 1 : 0);
            break;
        case EAfter::Shorter:
            entry.m_Length = 4096;
            break;
        case EAfter::SecondLink:
            ASSERT_EQ(::link(part.c_str(), link.c_str()), 0);
            break;
        }
        const std::string bytes = FileTransferTest::ReadBytes(part);
        Restart();
        EXPECT_EQ(m_Record.size(), c.GoesOn ? 1u : 0u) << "an entry not provably its file goes";
        const int again = Report(10000, false);
        Deliver(again, true);
        if (c.GoesOn) {
            EXPECT_EQ(Record(again).GetPath(), part) << RowsShown();
            EXPECT_EQ(Record(again).m_ResumeOffset.load(), 3072u);
            continue;
        }
        EXPECT_EQ(Record(again).m_ResumeOffset.load(), 0u) << RowsShown();
        EXPECT_NE(Record(again).GetPath(), part);
        EXPECT_EQ(FileSize(Record(again).GetPath()), -1) << "a file of its own";
        EXPECT_EQ(FileTransferTest::ReadBytes(part), bytes);
    }
    for (const std::string& name : left)
        std::printf("[ LEFT OUT ] \"%s\": the file system of %s keeps no %s\n", name.c_str(), m_Temp.Path().c_str(),
                    kept.m_BirthKnown ? "generation" : "birth time or generation");
}

// After a restart the user sends a cut part to carol. An upload only reads it: the part stays in
// the record while and after it runs, and bob's report.pdf then goes on in it.
TEST_F(DownloadFilesTest, SendingAPartKeepsIt)
{
    for (const bool restarted : {true, false}) {
        SCOPED_TRACE(restarted ? "a part of an earlier run" : "a row's part");
        Afresh();
        const int cut = CutReport(true, 10000, 3072);
        const std::string part = Record(cut).GetPath();
        if (restarted)
            Restart();
        ASSERT_EQ(m_Record.size(), 1u);
        int upload = 0;
        ASSERT_EQ(m_Model->OfferFile(m_Carol, part, "", false, &upload), CFileTransferModel::EOfferResult::Offered);
        EXPECT_EQ(m_Record.size(), 1u) << "the part stays while it is sent";
        Connect(upload);
        End(upload, CFakeTransferEngine::EEnd::Complete);
        EXPECT_EQ(m_Record.size(), 1u) << "and after";
        const int again = Report(10000, !restarted);
        if (!restarted)
            Resume(cut);
        Deliver(again, true);
        EXPECT_EQ(Record(again).GetPath(), part) << RowsShown();
        EXPECT_EQ(Record(again).m_ResumeOffset.load(), 3072u);
    }
}

// One download at a time: bob's report.pdf waits in the queue behind third.bin for a file the user
// chose or that was chosen for it. Meanwhile another program saves a report.pdf there. When its
// turn comes that file is never written: received without asking, the download gets a file of its
// own; asked, the incoming-file dialog asks the user again, and nothing is written until the
// answer. The same when the part it was to go on with was replaced meanwhile, and when the user
// starts the download by hand before its turn.
TEST_F(DownloadFilesTest, AFileMadeWhileADownloadWaitsIsNeverWrittenOver)
{
    enum class EGiven
    {
        NewFile,  // nothing was there
        Anew,     // the user agreed to write anew the file there
        Part      // the part it goes on with
    };
    struct Case
    {
        const char* Name;
        EGiven Given;
        bool Automatic;
        bool Changed; // another program saves its own file there while the download waits
        bool ByHand;  // the user starts it (Start) while third.bin still holds the place
    };
    const Case kCases[] = {
        {"a new file, received without asking", EGiven::NewFile, true, true, false},
        {"a new file the user chose", EGiven::NewFile, false, true, false},
        {"a file the user agreed to write anew", EGiven::Anew, false, true, false},
        {"a part the user goes on with", EGiven::Part, false, true, false},
        {"a new file the user chose, started by hand", EGiven::NewFile, false, true, true},
        {"a new file, received without asking, started by hand", EGiven::NewFile, true, true, true},
        {"nothing changed: a new file the user chose", EGiven::NewFile, false, false, false},
        {"nothing changed: a file the user agreed to write anew", EGiven::Anew, false, false, false},
        {"nothing changed: a part the user goes on with", EGiven::Part, false, false, false},
        {"nothing changed: a new file, received without asking", EGiven::NewFile, true, false, false},
    };
    const std::string others = m_Temp.Path() + "/others.pdf";
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.Name);
        Afresh();
        ::unlink(InFolder("third.bin").c_str());
        m_Settings.m_MaxDownloads = 1;
        const int third = m_Engine.Incoming(m_Bob, "third.bin", 4096);
        Deliver(third, true);
        Arrive(third, 1024);
        if (c.Given != EGiven::NewFile) {
            ASSERT_TRUE(WriteTestFile(InFolder("report.pdf"), 3072, 5));
        }
        const int waiting = Report(10000, false);
        Deliver(waiting, c.Automatic);
        if (!c.Automatic) {
            ASSERT_EQ(m_Asked, std::vector<int>{waiting});
            Accept(waiting, "report.pdf", c.Given == EGiven::Part ? 3072 : 0);
        }
        ASSERT_EQ(Record(waiting).GetPath(), InFolder("report.pdf"));
        ASSERT_TRUE(Record(waiting).m_QueuedHere.load());
        std::string theirs;
        if (c.Changed) {
            ASSERT_TRUE(WriteTestFile(others, 3072, 77));
            ASSERT_EQ(::rename(others.c_str(), InFolder("report.pdf").c_str()), 0);
            theirs = FileTransferTest::ReadBytes(InFolder("report.pdf"));
        }
        m_Asked.clear();
        if (c.ByHand) {
            Select(waiting);
            ASSERT_STREQ(m_Model->GetButtons().m_PauseLabel, "&Start");
            m_Model->PauseOrResume();
        } else {
            Flow(third, 4096);
            End(third, CFakeTransferEngine::EEnd::Complete);
        }
        CFileTransfer& record = Record(waiting);
        EXPECT_FALSE(record.m_QueuedHere.load()) << "its turn came";
        if (!c.Changed) {
            // It goes on as given: the same file, from the same offset.
            EXPECT_TRUE(m_Asked.empty());
            EXPECT_EQ(record.m_Decision.load(), CFileTransfer::DecisionAccepted);
            EXPECT_EQ(record.GetPath(), InFolder("report.pdf"));
            EXPECT_EQ(record.m_ResumeOffset.load(), c.Given == EGiven::Part ? 3072u : 0u);
            EXPECT_EQ(StatusOf(waiting), "Transferring");
            continue;
        }
        EXPECT_EQ(FileTransferTest::ReadBytes(InFolder("report.pdf")), theirs);
        if (c.Automatic) {
            EXPECT_TRUE(m_Asked.empty());
            EXPECT_NE(record.GetPath(), InFolder("report.pdf"));
            EXPECT_EQ(FileSize(record.GetPath()), -1) << "a file of its own";
            EXPECT_EQ(record.m_ResumeOffset.load(), 0u);
            EXPECT_EQ(RowOf(waiting).m_Cells[ColumnFileName], LastPathComponent(record.GetPath()));
            continue;
        }
        EXPECT_EQ(m_Asked, std::vector<int>{waiting}) << "the user is asked again";
        EXPECT_EQ(record.m_Decision.load(), CFileTransfer::DecisionUndecided) << "nothing is written until then";
        EXPECT_EQ(StatusOf(waiting), "Confirming");
        // The dialog asks about the file there as about any file; the user writes it anew this time.
        const CFileTransferModel::CSaveCheck check = m_Model->CheckSaveFile(waiting, InFolder("report.pdf"));
        EXPECT_EQ(check.m_Kind, EKind::Free);
        EXPECT_NE(check.m_Existing, EExistingFile::None);
        Accept(waiting, "report.pdf");
        EXPECT_EQ(record.m_Decision.load(), CFileTransfer::DecisionAccepted);
        const CFileIdentity there = ReadFileIdentity(InFolder("report.pdf")).value_or(CFileIdentity());
        EXPECT_TRUE(record.GetAgreedFile().IsSameFile(there));
        EXPECT_EQ(StatusOf(waiting), "Started");
    }
}

// A name a contact sends need not be UTF-8 (an older client writes ISO-8859-1): the record in the
// account's settings keeps it byte for byte, and after a restart its part goes on.
TEST_F(DownloadFilesTest, ANameThatIsNoUtf8OutlivesARestart)
{
    wxMemoryConfig settings;
    const auto environment = [&] {
        CTransferModelEnvironment made = MakeEnvironment();
        made.m_LoadParts = [&] { return ReadDownloadRecord(settings); };
        made.m_SaveParts = [&](const CDownloadFiles::CFiles& record) { WriteDownloadRecord(settings, record); };
        return made;
    };
    const std::string name = "r\xe9sum\xe9.pdf";
    ::unlink(InFolder(name).c_str());
    m_Model = std::make_unique<CFileTransferModel>(m_Engine, environment());
    const int first = m_Engine.Incoming(m_Bob, name, 10000);
    Deliver(first, true);
    ASSERT_EQ(Record(first).GetPath(), InFolder(name));
    Arrive(first, 3072);
    Drop(first);
    m_Model.reset();
    m_Model = std::make_unique<CFileTransferModel>(m_Engine, environment());
    const int again = m_Engine.Incoming(m_Bob, name, 10000);
    Deliver(again, true);
    EXPECT_EQ(Record(again).GetPath(), InFolder(name));
    EXPECT_EQ(Record(again).m_ResumeOffset.load(), 3072u);
}

// The record in the account's settings: every field as written, odd characters in names and paths
// included, and names and paths that are no UTF-8 byte for byte; an entry that does not read
// cleanly is left out.
TEST(DownloadRecord, ReadsBackWhatItWroteAndLeavesOutWhatDoesNotRead)
{
    using EState = CDownloadFiles::CFile::EState;
    const auto entry = [](std::int32_t contact, const std::string& name, std::uint32_t size, const std::string& path,
                          const std::string& ownerPath, std::uint64_t inode, bool settled) {
        CDownloadFiles::CFile file;
        file.m_State = EState::Part;
        file.m_ContactId = contact;
        file.m_Alias = "Bobby";
        file.m_Name = name;
        file.m_Size = size;
        file.m_Path = path;
        file.m_OwnerPath = ownerPath;
        file.m_Identity.m_Device = 0xFFFFFFFFFFFFFFFFull;
        file.m_Identity.m_Inode = inode;
        file.m_Identity.m_Links = 1;
        file.m_Identity.m_Length = 3072;
        file.m_Identity.m_ModifiedSeconds = 1700000000;
        file.m_Identity.m_ModifiedNanoseconds = 999999999;
        // When the file came to be, as far as its file system says: both, one or neither.
        file.m_Identity.m_BirthKnown = inode % 2 == 0;
        file.m_Identity.m_BornSeconds = file.m_Identity.m_BirthKnown ? 1699999999 : 0;
        file.m_Identity.m_BornNanoseconds = file.m_Identity.m_BirthKnown ? 123456789 : 0;
        file.m_Identity.m_GenerationKnown = inode % 3 != 1;
        file.m_Identity.m_Generation = file.m_Identity.m_GenerationKnown ? 0xFFFFFFFFFFFFFFFFull - inode : 0;
        file.m_Settled = settled;
        return file;
    };
    wxMemoryConfig config;
    config.SetPath("/alice");
    const CDownloadFiles::CFiles record = {
        entry(202, "report.pdf", 10000, "/home/alice/Downloads/report.pdf", "/2019/report.pdf", 12, true),
        entry(303, "na\tme = \"x\" [y].bin", 0xFFFFFFFFu, "/home/alice/D\xc3\xb6 wn/$HOME/a=b;#c\\d %TEMP%.bin", "",
              0xFFFFFFFFFFFFFFFEull, false),
        entry(0, "", 1, "/x", "/$NAME/x", 1, true),
        // What a contact may name a file, and a folder made of such bytes.
        entry(202, "r\xe9sum\xe9\xff.pdf", 5000, "/home/alice/\xfe\x80/r\xe9sum\xe9\xff.pdf", "/cv/r\xe9sum\xe9\xff.pdf", 5,
              true),
    };
    ASSERT_TRUE(WriteDownloadRecord(config, record));
    EXPECT_EQ(config.GetPath(), "/alice");
    const CDownloadFiles::CFiles read = ReadDownloadRecord(config);
    ASSERT_EQ(read.size(), record.size());
    for (std::size_t i = 0; i < read.size(); ++i) {
        EXPECT_EQ(read[i].m_ContactId, record[i].m_ContactId) << i;
        EXPECT_EQ(read[i].m_Alias, record[i].m_Alias) << i;
        EXPECT_EQ(read[i].m_Name, record[i].m_Name) << i;
        EXPECT_EQ(read[i].m_Size, record[i].m_Size) << i;
        EXPECT_EQ(read[i].m_Path, record[i].m_Path) << i;
        EXPECT_EQ(read[i].m_OwnerPath, record[i].m_OwnerPath) << i;
        EXPECT_EQ(read[i].m_Identity, record[i].m_Identity) << i;
        EXPECT_EQ(read[i].m_Settled, record[i].m_Settled) << i;
    }
    EXPECT_EQ(config.GetPath(), "/alice");

    // Damaged entries, each a good one with one fault: no path, a size of 0 or out of range, a
    // contact that is no number, no identity (as an earlier version wrote them), a broken byte text,
    // a birth or generation that does not read.
    struct Case
    {
        const char* Key;
        const char* Value; // null: the key is deleted
    };
    const Case kCases[] = {
        {"Path", nullptr},          {"Size", "0"},           {"Size", "4294967296"}, {"ContactID", "bob"},
        {"Inode", nullptr},         {"Modified", "-1"},      {"Settled", "2"},       {"PathBytes", "2f7"},
        {"Born", "x"},              {"BornNanoseconds", nullptr}, {"BornNanoseconds", "1000000000"},
        {"Generation", "-1"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.Key) + " " + (c.Value ? c.Value : "deleted"));
        ASSERT_TRUE(WriteDownloadRecord(config, {record[0]}));
        const wxString key = wxString("PartialDownloads/1/") + c.Key;
        if (c.Value)
            config.Write(key, c.Value);
        else
            config.DeleteEntry(key);
        EXPECT_TRUE(ReadDownloadRecord(config).empty());
    }

    ASSERT_TRUE(WriteDownloadRecord(config, {}));
    EXPECT_TRUE(ReadDownloadRecord(config).empty());
    EXPECT_FALSE(config.HasGroup("PartialDownloads/1"));
}

} // namespace
