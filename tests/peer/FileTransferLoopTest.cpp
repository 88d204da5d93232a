#include "FileTransferTestSupport.h"

#include "peer/FileTransferHeader.h"
#include "peer/FileTransferPaths.h"
#include "peer/FileTransferReceiver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace FileTransferTest;

namespace {

using E = EFileTransferEvent;

bool HasNotice(const std::vector<CNotice>& notices, const std::string& kind, const std::string& text)
{
    return std::any_of(notices.begin(), notices.end(),
                       [&](const CNotice& notice) { return notice.Kind == kind && notice.Text == text; });
}

bool HasNoticeKind(const std::vector<CNotice>& notices, const std::string& kind)
{
    return std::any_of(notices.begin(), notices.end(), [&](const CNotice& notice) { return notice.Kind == kind; });
}

class FileTransferLoopTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Send = m_Folder.MakeFolder("send");
        m_Receive = m_Folder.MakeFolder("receive");
    }

    // The receiving user accepts into `path` from `offset`.
    static std::function<void(CFileTransfer&)> AcceptInto(const std::string& path, std::uint32_t offset = 0)
    {
        return [path, offset](CFileTransfer& transfer) {
            transfer.SetPath(path);
            // A resume names the part it goes on with, as the dialog checked it.
            if (offset > 0)
                transfer.SetPartIdentity(ReadFileIdentity(path).value_or(CFileIdentity()));
            transfer.m_ResumeOffset = offset;
            transfer.m_Decision = CFileTransfer::DecisionAccepted;
        };
    }

    // Automatic accept into the receive folder.
    void AutoReceive(CTransferRun& run)
    {
        run.ReceiverSettings.m_ContactVisibility = 'V';
        run.ReceiverSettings.m_ContactAutoReceive = 'Y';
        run.ReceiverSettings.m_DefaultReceivePath = m_Receive;
    }
    // The source's 10000 bytes offered as report.txt and received without asking.
    void OfferReport(CTransferRun& run, const std::string& source)
    {
        run.Offer(source, "report.txt", 10000);
        AutoReceive(run);
    }

    CTempFolder m_Folder;
    std::string m_Send;
    std::string m_Receive;
};

TEST_F(FileTransferLoopTest, AnAcceptedFileArrivesWhole)
{
    for (bool compression : {false, true}) {
        SCOPED_TRACE(compression ? "compressed" : "stored");
        const std::string source = m_Send + "/data.bin";
        const std::string target = m_Receive + (compression ? "/c.bin" : "/s.bin");
        ASSERT_TRUE(WriteTestFile(source, 100000));
        CTransferRun run;
        run.Offer(source, "data.bin", 100000);
        run.SenderSettings.m_Compression = compression;
        run.ReceiverObserver.OnState = AcceptInto(target);
        ASSERT_TRUE(run.Run());

        EXPECT_EQ(FileSha256(target), FileSha256(source));
        EXPECT_TRUE(run.SenderObserver.Has(E::Connected));
        EXPECT_TRUE(run.SenderObserver.Has(E::Complete));
        EXPECT_TRUE(run.ReceiverObserver.Has(E::State));
        EXPECT_TRUE(run.ReceiverObserver.Has(E::Complete));
        EXPECT_FALSE(run.SenderObserver.Has(E::Disconnected));
        EXPECT_FALSE(run.ReceiverObserver.Has(E::Disconnected));
        EXPECT_EQ(run.Received.m_Position.load(), 100000u);
        EXPECT_EQ(run.Sent.m_Position.load(), 100000u);
        const auto received = run.ReceiverObserver.Notices();
        EXPECT_TRUE(HasNotice(received, "SendNotification",
                              "Alice is trying to send you a file named data.bin.\nDescription: test file"));
        EXPECT_TRUE(HasNotice(received, "RecvFinished", "data.bin has been successfully received."));
        EXPECT_TRUE(HasNotice(run.SenderObserver.Notices(), "SendFinished", "data.bin has been successfully sent."));
        EXPECT_EQ(run.SenderObserver.Logs(), std::vector<std::string>{"Closed/Finished"});
        EXPECT_EQ(run.ReceiverObserver.Logs(), std::vector<std::string>{"Closed/Finished"});
    }
}

TEST_F(FileTransferLoopTest, BlocksTakeTheSmallerOfTheTwoSizes)
{
    const std::string source = m_Send + "/data.bin";
    ASSERT_TRUE(WriteTestFile(source, 20000));
    CTransferRun run;
    run.Offer(source, "data.bin", 20000, 8192);
    run.ReceiverSettings.m_ChunkSize = 4096;
    run.ReceiverObserver.OnState = AcceptInto(m_Receive + "/data.bin");
    ASSERT_TRUE(run.Run());
    EXPECT_EQ(run.Sent.m_BlockSize.load(), 4096);
    EXPECT_EQ(run.Received.m_BlockSize.load(), 4096);
    EXPECT_EQ(FileSha256(m_Receive + "/data.bin"), FileSha256(source));
}

TEST_F(FileTransferLoopTest, ADeclinedFileIsRejectedAndNotResumed)
{
    const std::string source = m_Send + "/data.bin";
    ASSERT_TRUE(WriteTestFile(source, 5000));
    CTransferRun run;
    run.Offer(source, "data.bin", 5000);
    run.ReceiverObserver.OnState = [](CFileTransfer& transfer) {
        transfer.m_Decision = CFileTransfer::DecisionDeclined;
    };
    ASSERT_TRUE(run.Run());

    EXPECT_TRUE(run.SenderObserver.Has(E::Declined));
    EXPECT_FALSE(run.SenderObserver.Has(E::Complete));
    EXPECT_FALSE(run.Sent.m_Resumable);
    EXPECT_EQ(run.Sent.m_Decision.load(), CFileTransfer::DecisionDeclined);
    const auto sent = run.SenderObserver.Notices();
    EXPECT_TRUE(HasNotice(sent, "Rejected", "Bob has declined the file data.bin."));
    EXPECT_FALSE(HasNoticeKind(sent, "Disconnected"));
    // The user who declined is not told that the file was cut off.
    EXPECT_FALSE(HasNoticeKind(run.ReceiverObserver.Notices(), "Disconnected"));
    EXPECT_EQ(FileSize(m_Receive + "/data.bin"), -1);
}

TEST_F(FileTransferLoopTest, AHeaderOfAnotherVersionIsRefused)
{
    const std::string source = m_Send + "/data.bin";
    ASSERT_TRUE(WriteTestFile(source, 5000));
    CTransferRun run;
    run.Offer(source, "data.bin", 5000);
    run.Sent.m_Header.m_Version = 1;
    run.ReceiverObserver.OnState = AcceptInto(m_Receive + "/data.bin");
    ASSERT_TRUE(run.Run());

    EXPECT_TRUE(run.SenderObserver.Has(E::ClientVersion));
    EXPECT_TRUE(run.SenderObserver.Has(E::Disconnected));
    EXPECT_FALSE(run.Sent.m_Resumable);
    EXPECT_FALSE(HasNoticeKind(run.SenderObserver.Notices(), "Disconnected"));
    EXPECT_FALSE(run.ReceiverObserver.Has(E::State));
    EXPECT_TRUE(run.ReceiverObserver.Notices().empty());
}

TEST_F(FileTransferLoopTest, AHeaderWithoutABlockSizeIsNotAnswered)
{
    const std::string source = m_Send + "/data.bin";
    ASSERT_TRUE(WriteTestFile(source, 5000));
    for (std::int32_t chunk : {0, -1}) {
        CTransferRun run;
        run.Offer(source, "data.bin", 5000);
        run.Sent.m_Header.m_ChunkSize = chunk;
        ASSERT_TRUE(run.Run());
        EXPECT_TRUE(run.SenderObserver.Has(E::Disconnected));
        EXPECT_FALSE(run.ReceiverObserver.Has(E::State));
    }
}

TEST_F(FileTransferLoopTest, AQueuedTransferShowsAsRemotelyQueuedUntilTheFirstBlock)
{
    const std::string source = m_Send + "/data.bin";
    const std::string target = m_Receive + "/data.bin";
    ASSERT_TRUE(WriteTestFile(source, 50000));
    CTransferRun run;
    run.Offer(source, "data.bin", 50000);
    std::thread release;
    run.ReceiverObserver.OnState = [&](CFileTransfer& transfer) {
        transfer.SetPath(target);
        transfer.m_QueuedHere = true;
        transfer.m_Decision = CFileTransfer::DecisionAccepted;
        // The manager's download queue lets it go later, once the sender shows it queued.
        release = std::thread([&transfer, &run] {
            const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while (run.SenderObserver.RemotelyQueuedAtQueued().empty() && std::chrono::steady_clock::now() < bound)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            transfer.m_QueuedHere = false;
        });
    };
    ASSERT_TRUE(run.Run());
    release.join();

    const std::vector<bool> queued = run.SenderObserver.RemotelyQueuedAtQueued();
    ASSERT_GE(queued.size(), 2u);
    EXPECT_TRUE(queued.front());  // answer 2
    EXPECT_FALSE(queued.back());  // the first acknowledgement
    EXPECT_FALSE(run.Sent.m_RemotelyQueued);
    EXPECT_EQ(FileSha256(target), FileSha256(source));
}

TEST_F(FileTransferLoopTest, AZeroLengthFileCompletesOnBothEnds)
{
    const std::string source = m_Send + "/empty.txt";
    ASSERT_TRUE(WriteBytes(source, ""));
    CTransferRun run;
    run.Offer(source, "empty.txt", 0);
    run.ReceiverObserver.OnState = AcceptInto(m_Receive + "/empty.txt");
    ASSERT_TRUE(run.Run());
    EXPECT_TRUE(run.SenderObserver.Has(E::Complete));
    EXPECT_TRUE(run.ReceiverObserver.Has(E::Complete));
    EXPECT_EQ(FileSize(m_Receive + "/empty.txt"), 0);
}

TEST_F(FileTransferLoopTest, ResumeWritesAtTheOffsetWhateverTheFileHolds)
{
    struct Case
    {
        const char* Name;
        std::size_t Existing; // bytes of the right content already there
        std::string Garbage;  // then this
        std::uint32_t Offset; // the dialog's choice
        std::uint32_t Expected;
    };
    const Case kCases[] = {
        {"partial file", 3072, "", 3072, 3072},
        {"longer file than the offset", 3072, std::string(5000, 'x'), 3072, 3072},
        {"offset past the file's end", 1024, "", 4096, 1024},
        {"whole file: completes at once", 10000, "", 10000, 10000},
    };
    const std::string source = m_Send + "/data.bin";
    ASSERT_TRUE(WriteTestFile(source, 10000));
    const std::string content = ReadBytes(source);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.Name);
        const std::string target = m_Receive + "/resume.bin";
        ASSERT_TRUE(WriteBytes(target, content.substr(0, c.Existing) + c.Garbage));
        CTransferRun run;
        run.Offer(source, "data.bin", 10000);
        run.ReceiverObserver.OnState = AcceptInto(target, c.Offset);
        ASSERT_TRUE(run.Run());
        EXPECT_EQ(run.Sent.m_StartOffset.load(), c.Expected);
        EXPECT_EQ(run.Received.m_StartOffset.load(), c.Expected);
        EXPECT_TRUE(run.SenderObserver.Has(E::Complete));
        EXPECT_TRUE(run.ReceiverObserver.Has(E::Complete));
        EXPECT_EQ(ReadBytes(target), content);
    }
}

// Received without asking, a file of the offered name that is there already is never written:
// the offer gets a new name with the time in it, whatever that file holds (going on with a part is
// the manager's word, see below).
TEST_F(FileTransferLoopTest, AutomaticAcceptNeverWritesAFileThatIsThere)
{
    const std::string source = m_Send + "/report.txt";
    ASSERT_TRUE(WriteTestFile(source, 10000));
    const std::string content = ReadBytes(source);
    const std::time_t when = 1700000000;
    std::tm local{};
    localtime_r(&when, &local);
    const std::string plain = m_Receive + "/report.txt";
    const std::string stamped = m_Receive + "/" + TimestampedFileName("report.txt", local);

    struct Case
    {
        const char* Name;
        long long Existing; // -1: nothing there
    };
    const Case kCases[] = {
        {"nothing there", -1},
        {"a part of it, 3072 bytes", 3072},
        {"a part of odd length", 3000},
        {"an empty file", 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.Name);
        ::unlink(plain.c_str());
        ::unlink(stamped.c_str());
        if (c.Existing >= 0) {
            ASSERT_TRUE(WriteBytes(plain, content.substr(0, static_cast<std::size_t>(c.Existing))));
        }
        CTransferRun run;
        OfferReport(run, source);
        run.ReceiverSettings.m_Clock = [when] { return when; };
        ASSERT_TRUE(run.Run());

        EXPECT_TRUE(run.ReceiverObserver.Has(E::Starting));
        EXPECT_FALSE(run.ReceiverObserver.Has(E::State));
        EXPECT_TRUE(run.ReceiverObserver.Has(E::Complete));
        EXPECT_EQ(run.Sent.m_StartOffset.load(), 0u);
        if (c.Existing < 0) {
            EXPECT_EQ(ReadBytes(plain), content);
            EXPECT_EQ(FileSize(stamped), -1);
        } else {
            EXPECT_EQ(ReadBytes(plain), content.substr(0, static_cast<std::size_t>(c.Existing))); // untouched
            EXPECT_EQ(ReadBytes(stamped), content);
        }
    }
}

TEST_F(FileTransferLoopTest, AnAutomaticallyAcceptedOfferTheManagerDeclinesIsRejectedUntouched)
{
    // The offer's file is arriving on another connection already.
    const std::string source = m_Send + "/report.txt";
    ASSERT_TRUE(WriteTestFile(source, 10000));
    const std::string existing = m_Receive + "/report.txt";
    ASSERT_TRUE(WriteBytes(existing, ReadBytes(source).substr(0, 3072)));
    CTransferRun run;
    OfferReport(run, source);
    run.ReceiverObserver.OnStarting = [](CFileTransfer& transfer) {
        transfer.m_Decision = CFileTransfer::DecisionDeclined;
    };
    ASSERT_TRUE(run.Run());

    EXPECT_TRUE(run.ReceiverObserver.Has(E::Starting));
    EXPECT_TRUE(run.SenderObserver.Has(E::Declined));
    EXPECT_FALSE(run.SenderObserver.Has(E::Complete));
    EXPECT_FALSE(run.Sent.m_Resumable);
    EXPECT_FALSE(run.Received.m_Resumable);
    EXPECT_FALSE(HasNoticeKind(run.ReceiverObserver.Notices(), "Disconnected"));
    EXPECT_EQ(FileSize(existing), 3072);
}

// The manager sees the loop's choice before it marks the offer taken in, and has the last word:
// the file is written where the record says then.
TEST_F(FileTransferLoopTest, AnAutomaticallyAcceptedOfferGoesWhereTheManagerSays)
{
    const std::string source = m_Send + "/report.txt";
    ASSERT_TRUE(WriteTestFile(source, 10000));
    const std::string content = ReadBytes(source);
    struct Case
    {
        const char* Name;
        const char* Target;      // where the manager sends it
        std::uint32_t Offset;    // from where
        std::size_t TargetHolds; // what the target holds of the file before
    };
    const Case kCases[] = {
        {"into a file of the manager's choice", "fresh.txt", 0, 0},
        {"onto its own part", "mine.txt", 3072, 3072},
    };
    const std::time_t when = 1700000000;
    std::tm local{};
    localtime_r(&when, &local);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.Name);
        // A file of the offered name is there: the loop chooses a new one.
        const std::string found = m_Receive + "/report.txt";
        ASSERT_TRUE(WriteBytes(found, content.substr(0, 2048)));
        const std::string target = m_Receive + "/" + c.Target;
        ::unlink(target.c_str());
        if (c.TargetHolds > 0) {
            ASSERT_TRUE(WriteBytes(target, content.substr(0, c.TargetHolds)));
        }
        CTransferRun run;
        OfferReport(run, source);
        run.ReceiverSettings.m_Clock = [when] { return when; };
        std::string chosen;
        run.ReceiverObserver.OnStarting = [&](CFileTransfer& transfer) {
            chosen = transfer.GetPath() + " " + std::to_string(transfer.m_ResumeOffset.load());
            transfer.SetPath(target);
            if (c.Offset > 0)
                transfer.SetPartIdentity(ReadFileIdentity(target).value_or(CFileIdentity()));
            transfer.m_ResumeOffset = c.Offset;
        };
        ASSERT_TRUE(run.Run());

        EXPECT_EQ(chosen, m_Receive + "/" + TimestampedFileName("report.txt", local) + " 0");
        EXPECT_TRUE(run.ReceiverObserver.Has(E::Complete));
        EXPECT_EQ(run.Sent.m_StartOffset.load(), c.Offset);
        EXPECT_EQ(ReadBytes(target), content);
        EXPECT_EQ(FileSize(found), 2048) << "the file that was there is untouched";
    }
}

TEST_F(FileTransferLoopTest, TheTimeStampGoesIntoTheFileNameNotAFolderName)
{
    const std::string folder = m_Folder.MakeFolder("down.load");
    const std::string source = m_Send + "/README";
    ASSERT_TRUE(WriteTestFile(source, 3000));
    ASSERT_TRUE(WriteBytes(folder + "/README", "someone else's file"));
    const std::time_t when = 1700000000;
    std::tm local{};
    localtime_r(&when, &local);
    CTransferRun run;
    run.Offer(source, "README", 3000);
    AutoReceive(run);
    run.ReceiverSettings.m_DefaultReceivePath = folder;
    run.ReceiverSettings.m_Clock = [when] { return when; };
    ASSERT_TRUE(run.Run());
    char stamp[8];
    std::snprintf(stamp, sizeof stamp, "%02d%02d%02d", local.tm_hour, local.tm_min, local.tm_sec);
    EXPECT_EQ(run.Received.GetPath(), folder + "/README" + stamp);
    EXPECT_EQ(FileSha256(folder + "/README" + stamp), FileSha256(source));
    EXPECT_EQ(ReadBytes(folder + "/README"), "someone else's file");
}

TEST_F(FileTransferLoopTest, OfferedNamesNeverLeaveTheReceiveFolder)
{
    struct Case
    {
        const char* Offered;
        const char* Stored;
    };
    const Case kCases[] = {
        {"../x", "x"},
        {"/etc/passwd", "passwd"},
        {"..\\..\\evil.txt", "evil.txt"},
        {"..", "Received File"},
        {"sub/../../y", "y"},
    };
    const std::string source = m_Send + "/data.bin";
    ASSERT_TRUE(WriteTestFile(source, 2000));
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.Offered);
        CTransferRun run;
        run.Offer(source, c.Offered, 2000);
        AutoReceive(run);
        ASSERT_TRUE(run.Run());
        EXPECT_EQ(run.Received.GetPath(), m_Receive + "/" + c.Stored);
        EXPECT_EQ(FileSha256(m_Receive + "/" + c.Stored), FileSha256(source));
        ::unlink((m_Receive + "/" + c.Stored).c_str());
    }
    EXPECT_EQ(FileSize(m_Folder.Path() + "/x"), -1);
    EXPECT_EQ(FileSize(m_Folder.Path() + "/y"), -1);
}

// A name too long for one path component is cut to fit, its extension kept, and the file arrives.
TEST_F(FileTransferLoopTest, AnOverlongNameIsCutAndTheFileStillArrives)
{
    const std::time_t when = 1700000000;
    std::tm local{};
    localtime_r(&when, &local);
    char stamp[8];
    std::snprintf(stamp, sizeof stamp, "%02d%02d%02d", local.tm_hour, local.tm_min, local.tm_sec);
    std::string eAcutes;
    for (int i = 0; i < 125; ++i)
        eAcutes += "\xC3\xA9";
    struct Case
    {
        const char* Name;
        std::string Offered;
        bool AsLatin1;        // the header carries the name's bytes as they are, not as UTF-8
        bool NameTaken;       // a file of the offered name is in the folder already
        std::size_t ReadSize; // bytes of the name as the receiver reads it
        std::string Stored;
    };
    const Case kCases[] = {
        {"ISO-8859-1, 300 bytes once read as UTF-8", std::string(148, '\xE9') + ".txt", true, false, 300,
         eAcutes + ".txt"},
        {"a full name field, time-stamped", std::string(250, 'a') + ".txt", false, true, 254,
         std::string(245, 'a') + stamp + ".txt"},
    };
    const std::string source = m_Send + "/data.bin";
    ASSERT_TRUE(WriteTestFile(source, 20000));
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.Name);
        const std::string there = m_Receive + "/" + c.Offered;
        if (c.NameTaken) {
            ASSERT_TRUE(WriteBytes(there, "someone else's file"));
        }
        CTransferRun run;
        run.Offer(source, c.Offered, 20000);
        if (c.AsLatin1)
            run.SentNameBytes = c.Offered;
        AutoReceive(run);
        run.ReceiverSettings.m_Clock = [when] { return when; };
        ASSERT_TRUE(run.Run());

        EXPECT_EQ(run.Received.m_Header.m_FileName.size(), c.ReadSize);
        EXPECT_TRUE(run.ReceiverObserver.Has(E::Complete));
        EXPECT_EQ(run.Received.GetPath(), m_Receive + "/" + c.Stored);
        EXPECT_EQ(FileSha256(m_Receive + "/" + c.Stored), FileSha256(source));
        if (c.NameTaken) {
            EXPECT_EQ(ReadBytes(there), "someone else's file");
        }
        ::unlink((m_Receive + "/" + c.Stored).c_str());
        ::unlink(there.c_str());
    }
}

TEST_F(FileTransferLoopTest, ADroppedTransferResumesToTheSameBytes)
{
    const std::string source = m_Send + "/big.bin";
    const std::uint32_t size = 300000;
    ASSERT_TRUE(WriteTestFile(source, size));

    CTransferRun first;
    first.Offer(source, "big.bin", size);
    AutoReceive(first);
    first.DropSenderAfter(120000);
    ASSERT_TRUE(first.Run());
    EXPECT_TRUE(first.SenderObserver.Has(E::Disconnected));
    EXPECT_TRUE(first.ReceiverObserver.Has(E::Disconnected));
    EXPECT_TRUE(HasNotice(first.ReceiverObserver.Notices(), "Disconnected",
                          "big.bin was disconnected while transmitting."));
    EXPECT_TRUE(HasNotice(first.SenderObserver.Notices(), "Disconnected",
                          "big.bin was disconnected while transmitting and will resume automatically according to "
                          "your file transfer preferences."));
    EXPECT_EQ(first.ReceiverObserver.Logs(), std::vector<std::string>{"Disconnected/dropped"});
    const long long partial = FileSize(m_Receive + "/big.bin");
    ASSERT_GT(partial, 0);
    ASSERT_LT(partial, static_cast<long long>(size));
    EXPECT_EQ(partial % 1024, 0);

    // The manager sends the offer of the same file onto its part.
    CTransferRun second;
    second.Offer(source, "big.bin", size);
    AutoReceive(second);
    second.ReceiverObserver.OnStarting = [&](CFileTransfer& transfer) {
        transfer.SetPath(m_Receive + "/big.bin");
        transfer.SetPartIdentity(ReadFileIdentity(m_Receive + "/big.bin").value_or(CFileIdentity()));
        transfer.m_ResumeOffset = static_cast<std::uint32_t>(partial);
    };
    ASSERT_TRUE(second.Run());
    EXPECT_EQ(second.Sent.m_StartOffset.load(), static_cast<std::uint32_t>(partial));
    EXPECT_TRUE(second.ReceiverObserver.Has(E::Complete));
    EXPECT_EQ(FileSha256(m_Receive + "/big.bin"), FileSha256(source));
}

// The receive loop tells which file it wrote and where its bytes stopped; a resume goes on only in
// that very file, unchanged since. Anything put in the part's place (even of the part's length), a
// part written to since, or one with a second name is left as it is, and nothing is written.
TEST_F(FileTransferLoopTest, AResumeGoesOnOnlyInTheFileItsPartIs)
{
    enum class EChange
    {
        None,
        RenamedOver, // a file of the user's, of the part's length, renamed over it
        WrittenTo,   // the part itself written to (its length kept)
        HardLink,    // a second name for it elsewhere
        SymbolicLink // a link to a file of the user's in its place
    };
    struct Case
    {
        const char* Name;
        EChange Change;
    };
    const Case kCases[] = {
        {"the part as its run left it", EChange::None},
        {"a file of the user's renamed over it", EChange::RenamedOver},
        {"the part written to since", EChange::WrittenTo},
        {"a second name for the part", EChange::HardLink},
        {"a link in its place", EChange::SymbolicLink},
    };
    const std::string source = m_Send + "/big.bin";
    const std::uint32_t size = 300000;
    ASSERT_TRUE(WriteTestFile(source, size));
    const std::string part = m_Receive + "/big.bin";
    const std::string users = m_Folder.Path() + "/users.bin";
    const std::string linked = m_Folder.Path() + "/linked.bin";
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.Name);
        for (const std::string& path : {part, users, linked})
            ::unlink(path.c_str());
        CTransferRun first;
        first.Offer(source, "big.bin", size);
        AutoReceive(first);
        first.DropSenderAfter(120000);
        ASSERT_TRUE(first.Run());
        bool settled = false;
        const CFileIdentity stopped = first.Received.GetFileIdentity(&settled);
        EXPECT_TRUE(settled);
        const long long partial = FileSize(part);
        ASSERT_GT(partial, 0);
        ASSERT_EQ(stopped.m_Length, static_cast<std::uint64_t>(partial));
        ASSERT_TRUE(IsUnchangedPart(part, stopped));

        std::string kept; // what must stay as it is
        switch (c.Change) {
        case EChange::None:
            break;
        case EChange::RenamedOver:
            ASSERT_TRUE(WriteTestFile(users, static_cast<std::uint64_t>(partial), 99));
            ASSERT_EQ(::rename(users.c_str(), part.c_str()), 0);
            kept = ReadBytes(part);
            break;
        case EChange::WrittenTo: {
            std::string bytes = ReadBytes(part);
            bytes[0] = static_cast<char>(bytes[0] ^ 1);
            ASSERT_TRUE(WriteBytes(part, bytes));
            // A clock too coarse to tell the write from the run's end still sees another time.
            const struct timespec times[2] = {{0, UTIME_OMIT}, {stopped.m_ModifiedSeconds + 1, 0}};
            ASSERT_EQ(::utimensat(AT_FDCWD, part.c_str(), times, 0), 0);
            kept = bytes;
            break;
        }
        case EChange::HardLink:
            ASSERT_EQ(::link(part.c_str(), linked.c_str()), 0);
            kept = ReadBytes(part);
            break;
        case EChange::SymbolicLink:
            ASSERT_TRUE(WriteTestFile(users, static_cast<std::uint64_t>(partial), 99));
            ASSERT_EQ(::unlink(part.c_str()), 0);
            ASSERT_EQ(::symlink(users.c_str(), part.c_str()), 0);
            kept = ReadBytes(users);
            break;
        }

        // The manager sends the same file onto the part it knows.
        CTransferRun second;
        second.Offer(source, "big.bin", size);
        AutoReceive(second);
        second.ReceiverObserver.OnStarting = [&](CFileTransfer& transfer) {
            transfer.SetPath(part);
            transfer.SetPartIdentity(stopped);
            transfer.m_ResumeOffset = static_cast<std::uint32_t>(partial);
        };
        ASSERT_TRUE(second.Run());
        if (c.Change == EChange::None) {
            EXPECT_TRUE(second.ReceiverObserver.Has(E::Complete));
            EXPECT_EQ(FileSha256(part), FileSha256(source));
            continue;
        }
        EXPECT_FALSE(second.ReceiverObserver.Has(E::Complete));
        EXPECT_FALSE(second.Received.GetFileIdentity().IsKnown()) << "no file was opened to be written";
        EXPECT_EQ(ReadBytes(c.Change == EChange::SymbolicLink ? users : part), kept);
    }
}

TEST_F(FileTransferLoopTest, AFileThatCannotBeOpenedSendsNothing)
{
    CTransferRun run;
    run.Offer(m_Send + "/missing.bin", "missing.bin", 1000);
    ASSERT_TRUE(run.Run());
    EXPECT_TRUE(run.SenderObserver.Has(E::Disconnected));
    EXPECT_FALSE(run.ReceiverObserver.Has(E::State));
    EXPECT_TRUE(run.ReceiverObserver.Notices().empty());
}

// Compares two sparse files by their data extents: outside the extents of both, both read as
// zeros, so only the extents need reading.
bool SameSparseContent(const std::string& a, const std::string& b)
{
    const int fa = ::open(a.c_str(), O_RDONLY | O_CLOEXEC);
    const int fb = ::open(b.c_str(), O_RDONLY | O_CLOEXEC);
    bool same = fa >= 0 && fb >= 0 && FileSize(a) == FileSize(b);
    const off_t size = static_cast<off_t>(FileSize(a));
    for (int fd : {fa, fb}) {
        for (off_t at = 0; same && at < size;) {
            const off_t data = ::lseek(fd, at, SEEK_DATA);
            if (data < 0)
                break;
            const off_t hole = std::min<off_t>(::lseek(fd, data, SEEK_HOLE), size);
            std::string left(static_cast<std::size_t>(hole - data), '\0');
            std::string right(left.size(), '\0');
            same = ::pread(fa, &left[0], left.size(), data) == static_cast<ssize_t>(left.size())
                && ::pread(fb, &right[0], right.size(), data) == static_cast<ssize_t>(right.size()) && left == right;
            at = hole;
        }
    }
    ::close(fa);
    ::close(fb);
    return same;
}

TEST_F(FileTransferLoopTest, ATwoGibibyteSparseFileKeepsItsBytesAndItsHoles)
{
    const std::string source = m_Send + "/sparse.img";
    const std::uint32_t size = 0x80010000u; // the position passes the signed 32-bit range mid-way
    {
        const int fd = ::open(source.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, size), 0);
        for (off_t at : {off_t(0), off_t(0x40000000), off_t(0x7FFFFFF8), off_t(0x8000FFF0)})
            ASSERT_EQ(::pwrite(fd, "marker bytes!", 13, at), 13);
        ::close(fd);
    }
    const std::string target = m_Receive + "/sparse.img";
    CTransferRun run;
    run.Offer(source, "sparse.img", size, 65536);
    run.ReceiverSettings.m_ChunkSize = 65536;
    run.SenderSettings.m_Compression = true;
    run.ReceiverObserver.OnState = AcceptInto(target);
    ASSERT_TRUE(run.Run(std::chrono::seconds(300)));
    EXPECT_TRUE(run.ReceiverObserver.Has(E::Complete));
    EXPECT_TRUE(run.SenderObserver.Has(E::Complete));
    EXPECT_EQ(run.Received.m_Position.load(), size);
    EXPECT_EQ(FileSize(target), static_cast<long long>(size));
    EXPECT_TRUE(SameSparseContent(source, target));
    // The zeros stayed holes.
    struct stat info{};
    ASSERT_EQ(::stat(target.c_str(), &info), 0);
    EXPECT_LT(static_cast<long long>(info.st_blocks) * 512, 16LL << 20);
}

} // namespace
