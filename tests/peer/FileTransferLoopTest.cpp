#include "FileTransferTestSupport.h"

#include "peer/FileTransferHeader.h"
#include "peer/FileTransferPaths.h"
#include "peer/FileTransferReceiver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <memory>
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
                transfer.SetAgreedFile(ReadFileIdentity(path).value_or(CFileIdentity()));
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
                transfer.SetAgreedFile(ReadFileIdentity(target).value_or(CFileIdentity()));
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
        transfer.SetAgreedFile(ReadFileIdentity(m_Receive + "/big.bin").value_or(CFileIdentity()));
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
            transfer.SetAgreedFile(stopped);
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

// What happens on the disk while a file arrives: `act` runs once, on the receive loop's thread, at
// its first progress report at or past `at` bytes (the file's size: after the last block, before
// the run ends).
std::function<void(EFileTransferEvent, CFileTransfer&)> OnceAt(std::uint32_t at, std::function<void()> act)
{
    auto done = std::make_shared<bool>(false);
    return [at, act = std::move(act), done](EFileTransferEvent event, CFileTransfer& transfer) {
        if (event != EFileTransferEvent::Progress || *done || transfer.m_Position < at)
            return;
        *done = true;
        act();
    };
}

bool AppendBytes(const std::string& path, const std::string& bytes)
{
    const int file = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    const bool written = file >= 0 && ::write(file, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    if (file >= 0)
        ::close(file);
    return written;
}

// Another program writes the file while it arrives. The run keeps only its own bytes: it stops
// writing once the file no longer ends where its bytes end, never cuts what the other program put
// there, and reports no part of its own, so that no resume goes on in that file and the offer that
// comes next gets a file of its own. Left alone, the run's part is exactly its bytes.
TEST_F(FileTransferLoopTest, ARunSettlesOnlyItsOwnBytes)
{
    enum class EOther
    {
        Nothing,     // the connection drops: the part is the run's own
        Appends,     // another program appends while blocks still come
        Cuts,        // another program cuts the file short while blocks still come
        AppendsLast  // another program appends after the last block, before the run ends
    };
    struct Case
    {
        const char* Name;
        EOther Other;
    };
    const Case kCases[] = {
        {"nobody else writes it, the connection drops", EOther::Nothing},
        {"another program appends while it arrives", EOther::Appends},
        {"another program cuts it while it arrives", EOther::Cuts},
        {"another program appends after the last block", EOther::AppendsLast},
    };
    const std::uint32_t size = 100000;
    const std::string source = m_Send + "/data.bin";
    ASSERT_TRUE(WriteTestFile(source, size));
    const std::string content = ReadBytes(source);
    const std::string foreign(60736, 'Z');
    const std::string target = m_Receive + "/data.bin";
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.Name);
        ::unlink(target.c_str());
        CTransferRun run;
        run.Offer(source, "data.bin", size, 4096);
        run.ReceiverSettings.m_ChunkSize = 4096;
        run.ReceiverObserver.OnState = AcceptInto(target);
        std::uint32_t touchedAt = 0; // the run's bytes when the other program wrote
        const std::uint32_t at = c.Other == EOther::AppendsLast ? size : 3 * 4096;
        if (c.Other == EOther::Nothing)
            run.DropSenderAfter(40000);
        else
            run.ReceiverObserver.OnEvent = OnceAt(at, [&] {
                touchedAt = static_cast<std::uint32_t>(FileSize(target));
                if (c.Other == EOther::Cuts)
                    EXPECT_EQ(::truncate(target.c_str(), 1000), 0);
                else
                    EXPECT_TRUE(AppendBytes(target, foreign));
            });
        ASSERT_TRUE(run.Run());
        bool settled = false;
        const CFileIdentity reported = run.Received.GetFileIdentity(&settled);
        EXPECT_TRUE(settled);
        EXPECT_FALSE(run.ReceiverObserver.Has(E::Complete));
        EXPECT_TRUE(run.ReceiverObserver.Has(E::Disconnected));
        const std::string bytes = ReadBytes(target);
        switch (c.Other) {
        case EOther::Nothing:
            ASSERT_TRUE(reported.IsKnown());
            EXPECT_EQ(reported.m_Length, run.Received.m_Position.load()) << "its part is exactly its bytes";
            EXPECT_TRUE(IsUnchangedPart(target, reported));
            EXPECT_EQ(bytes, content.substr(0, bytes.size()));
            break;
        case EOther::Appends:
        case EOther::AppendsLast:
            EXPECT_FALSE(reported.IsKnown()) << "a file someone else wrote is not the run's part";
            EXPECT_EQ(bytes, content.substr(0, touchedAt) + foreign) << "nothing more written, nothing cut";
            break;
        case EOther::Cuts:
            EXPECT_FALSE(reported.IsKnown()) << "a file someone else cut is not the run's part";
            EXPECT_EQ(bytes, content.substr(0, 1000)) << "nothing more written";
            break;
        }
    }
}

// The disk fills while report.bin arrives, in the middle of a block (the last write takes only
// what fits) or where one ends. What landed is the run's own part, exactly its bytes, and once
// space is freed the next offer goes on from there in the same file, asked or received without
// asking.
TEST_F(FileTransferLoopTest, AFullDiskLeavesWhatLandedAsTheRunsPart)
{
    struct Case
    {
        const char* Name;
        bool Automatic;
        std::uint32_t Fits; // bytes the disk takes of the file
    };
    const Case kCases[] = {
        {"asked, full in the middle of a block", false, 64 * 8192 + 4096},
        {"received without asking, full in the middle of a block", true, 64 * 8192 + 4096},
        {"asked, full where a block ends", false, 64 * 8192},
        {"asked, full a few bytes into a block", false, 40 * 8192 + 3},
    };
    const std::uint32_t size = 1u << 20;
    const std::string source = m_Send + "/report.bin";
    ASSERT_TRUE(WriteTestFile(source, size));
    const std::string content = ReadBytes(source);
    const std::string target = m_Receive + "/report.bin";
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.Name);
        ::unlink(target.c_str());
        CTransferRun run;
        run.Offer(source, "report.bin", size);
        if (c.Automatic)
            AutoReceive(run);
        else
            run.ReceiverObserver.OnState = AcceptInto(target);
        {
            CFullDisk full(c.Fits);
            ASSERT_TRUE(full.IsSet());
            ASSERT_TRUE(run.Run());
        }
        ASSERT_EQ(run.Received.GetPath(), target);
        EXPECT_FALSE(run.ReceiverObserver.Has(E::Complete));
        EXPECT_TRUE(run.ReceiverObserver.Has(E::Disconnected));
        EXPECT_EQ(run.Received.m_Position.load(), c.Fits) << "the bytes that landed are the run's";
        bool settled = false;
        const CFileIdentity reported = run.Received.GetFileIdentity(&settled);
        EXPECT_TRUE(settled);
        ASSERT_TRUE(reported.IsKnown()) << "the run took what it wrote for another program's";
        EXPECT_EQ(reported.m_Length, c.Fits);
        EXPECT_TRUE(IsUnchangedPart(target, reported));
        EXPECT_EQ(ReadBytes(target), content.substr(0, c.Fits));

        // Space freed, the file comes again and goes on where the part ends, as the manager says.
        CTransferRun again;
        again.Offer(source, "report.bin", size);
        const auto goOn = [&](CFileTransfer& transfer) {
            transfer.SetPath(target);
            transfer.SetAgreedFile(reported);
            transfer.m_ResumeOffset = static_cast<std::uint32_t>(reported.m_Length);
            transfer.m_Decision = CFileTransfer::DecisionAccepted;
        };
        if (c.Automatic) {
            AutoReceive(again);
            again.ReceiverObserver.OnStarting = goOn;
        } else {
            again.ReceiverObserver.OnState = goOn;
        }
        ASSERT_TRUE(again.Run());
        EXPECT_TRUE(again.ReceiverObserver.Has(E::Complete));
        EXPECT_EQ(again.Sent.m_StartOffset.load(), c.Fits);
        EXPECT_EQ(FileSha256(target), FileSha256(source));
    }
}

// While a file arrives the user moves or removes its folder, puts a link to another folder in its
// place, or deletes the file and saves another of that name. The run that then receives every byte
// does not complete: its path names another file or none. The user's files there stay as they are.
// A folder reached through a link (Downloads on another disk) is no move: that file completes.
TEST_F(FileTransferLoopTest, AFileCompletesOnlyWhereItsPathStillNamesIt)
{
    enum class EMove
    {
        Nothing,
        FolderRenamed,
        FolderRemoved,
        FolderReplacedByALink, // to a folder with a file of that name of the user's
        FileReplaced           // deleted, and another saved under its name
    };
    struct Case
    {
        const char* Name;
        EMove Move;
        bool Linked; // the path chosen goes through a link to its folder
    };
    const Case kCases[] = {
        {"nothing moved", EMove::Nothing, false},
        {"nothing moved, its folder reached through a link", EMove::Nothing, true},
        {"its folder renamed", EMove::FolderRenamed, false},
        {"its folder removed", EMove::FolderRemoved, false},
        {"its folder replaced by a link", EMove::FolderReplacedByALink, false},
        {"the file deleted and another saved in its place", EMove::FileReplaced, false},
    };
    const std::uint32_t size = 100000;
    const std::string source = m_Send + "/report.bin";
    ASSERT_TRUE(WriteTestFile(source, size));
    const std::string users = "the user's own report";
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.Name);
        const std::string number = std::to_string(static_cast<int>(c.Move)) + (c.Linked ? "-linked" : "");
        const std::string folder = m_Folder.MakeFolder("inbox-" + number);
        const std::string elsewhere = m_Folder.MakeFolder("other-" + number);
        std::string target = folder + "/report.bin";
        if (c.Linked) {
            const std::string link = m_Folder.Path() + "/downloads-" + number;
            ASSERT_EQ(::symlink(folder.c_str(), link.c_str()), 0);
            target = link + "/report.bin";
        }
        CTransferRun run;
        run.Offer(source, "report.bin", size, 4096);
        run.ReceiverSettings.m_ChunkSize = 4096;
        run.ReceiverObserver.OnState = AcceptInto(target);
        run.ReceiverObserver.OnEvent = OnceAt(3 * 4096, [&] {
            switch (c.Move) {
            case EMove::Nothing:
                break;
            case EMove::FolderRenamed:
                EXPECT_EQ(::rename(folder.c_str(), (folder + "-moved").c_str()), 0);
                break;
            case EMove::FolderRemoved:
                std::filesystem::remove_all(folder);
                break;
            case EMove::FolderReplacedByALink:
                EXPECT_TRUE(WriteBytes(elsewhere + "/report.bin", users));
                EXPECT_EQ(::rename(folder.c_str(), (folder + "-moved").c_str()), 0);
                EXPECT_EQ(::symlink(elsewhere.c_str(), folder.c_str()), 0);
                break;
            case EMove::FileReplaced:
                EXPECT_EQ(::unlink(target.c_str()), 0);
                EXPECT_TRUE(WriteBytes(target, users));
                break;
            }
        });
        ASSERT_TRUE(run.Run());
        EXPECT_EQ(run.Received.m_Position.load(), size) << "every byte arrived";
        EXPECT_TRUE(run.SenderObserver.Has(E::Complete));
        if (c.Move == EMove::Nothing) {
            EXPECT_TRUE(run.ReceiverObserver.Has(E::Complete));
            EXPECT_EQ(FileSha256(target), FileSha256(source));
            continue;
        }
        EXPECT_FALSE(run.ReceiverObserver.Has(E::Complete));
        EXPECT_TRUE(run.ReceiverObserver.Has(E::Disconnected));
        EXPECT_FALSE(HasNoticeKind(run.ReceiverObserver.Notices(), "RecvFinished"));
        if (c.Move == EMove::FolderRenamed) {
            EXPECT_EQ(FileSha256(folder + "-moved/report.bin"), FileSha256(source)) << "its bytes are where it went";
        }
        if (c.Move == EMove::FolderReplacedByALink) {
            EXPECT_EQ(ReadBytes(elsewhere + "/report.bin"), users);
        }
        if (c.Move == EMove::FileReplaced) {
            EXPECT_EQ(ReadBytes(target), users);
        }
    }
}

// The user chose a file in the incoming-file dialog; between that and the first block another
// program saves a file there, or puts another in place of the one the user agreed to write anew.
// Only the file agreed to is written: anything made there meanwhile is left untouched.
TEST_F(FileTransferLoopTest, OnlyTheFileTheUserAgreedToIsWritten)
{
    enum class EThere
    {
        Nothing,         // nothing there when chosen, nothing made since
        MadeMeanwhile,   // nothing there when chosen, another program saves one after
        Agreed,          // the user agreed to write anew the file there
        ReplacedMeanwhile // that file was replaced by another since
    };
    struct Case
    {
        const char* Name;
        EThere There;
        bool Written;
    };
    const Case kCases[] = {
        {"nothing there", EThere::Nothing, true},
        {"a file made after the choice", EThere::MadeMeanwhile, false},
        {"the file the user agreed to write anew", EThere::Agreed, true},
        {"another file in place of the one agreed to", EThere::ReplacedMeanwhile, false},
    };
    const std::uint32_t size = 20000;
    const std::string source = m_Send + "/report.bin";
    ASSERT_TRUE(WriteTestFile(source, size));
    const std::string target = m_Receive + "/report.bin";
    const std::string others = m_Folder.Path() + "/others.bin";
    const std::string theirs = "another program's report";
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.Name);
        ::unlink(target.c_str());
        if (c.There == EThere::Agreed || c.There == EThere::ReplacedMeanwhile) {
            ASSERT_TRUE(WriteBytes(target, "an old report the user agreed to replace"));
        }
        CTransferRun run;
        run.Offer(source, "report.bin", size);
        run.ReceiverObserver.OnState = [&](CFileTransfer& transfer) {
            // As the dialog answers: the file there when it asked, if any.
            transfer.SetPath(target);
            transfer.SetAgreedFile(ReadFileIdentity(target).value_or(CFileIdentity()));
            transfer.m_ResumeOffset = 0;
            transfer.m_Decision = CFileTransfer::DecisionAccepted;
            if (c.There == EThere::MadeMeanwhile) {
                EXPECT_TRUE(WriteBytes(target, theirs));
            }
            if (c.There == EThere::ReplacedMeanwhile) {
                EXPECT_TRUE(WriteBytes(others, theirs));
                EXPECT_EQ(::rename(others.c_str(), target.c_str()), 0);
            }
        };
        ASSERT_TRUE(run.Run());
        EXPECT_EQ(run.ReceiverObserver.Has(E::Complete), c.Written);
        if (c.Written) {
            EXPECT_EQ(FileSha256(target), FileSha256(source));
        } else {
            EXPECT_EQ(ReadBytes(target), theirs) << "left as the other program made it";
            EXPECT_FALSE(run.Received.GetFileIdentity().IsKnown()) << "no file was opened to be written";
        }
    }
}

// A download waiting in the local queue is asked about again (its file changed meanwhile): it
// writes nothing until the user answers again, then only where that answer says; a refusal ends it
// with nothing written.
TEST_F(FileTransferLoopTest, AnOfferAskedAboutAgainWaitsForTheNewAnswer)
{
    const std::uint32_t size = 20000;
    const std::string source = m_Send + "/report.bin";
    ASSERT_TRUE(WriteTestFile(source, size));
    for (const bool accepted : {true, false}) {
        SCOPED_TRACE(accepted ? "accepted again" : "declined this time");
        const std::string first = m_Receive + (accepted ? "/first-a.bin" : "/first-d.bin");
        const std::string second = m_Receive + (accepted ? "/second-a.bin" : "/second-d.bin");
        CTransferRun run;
        run.Offer(source, "report.bin", size);
        run.ReceiverSettings.m_PollInterval = std::chrono::milliseconds(10);
        std::atomic<bool> waiting{false};
        run.ReceiverObserver.OnState = [&](CFileTransfer& transfer) {
            transfer.SetPath(first);
            transfer.m_QueuedHere = true;
            transfer.m_Decision = CFileTransfer::DecisionAccepted;
            waiting = true;
        };
        std::thread manager([&] {
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while (!waiting && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            // Its turn comes, and the manager asks the user again before it lets it go.
            run.Received.m_Decision = CFileTransfer::DecisionUndecided;
            run.Received.m_QueuedHere = false;
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            EXPECT_EQ(FileSize(first), -1) << "written while the user was asked";
            EXPECT_FALSE(run.ReceiverObserver.Has(E::Queued));
            if (accepted) {
                run.Received.SetPath(second);
                run.Received.m_Decision = CFileTransfer::DecisionAccepted;
            } else {
                run.Received.m_Resumable = false;
                run.Received.m_Decision = CFileTransfer::DecisionDeclined;
            }
        });
        const bool ended = run.Run();
        manager.join();
        ASSERT_TRUE(ended);
        EXPECT_EQ(FileSize(first), -1);
        EXPECT_EQ(run.ReceiverObserver.Has(E::Complete), accepted);
        if (accepted) {
            EXPECT_EQ(FileSha256(second), FileSha256(source));
        } else {
            EXPECT_EQ(FileSize(second), -1);
            EXPECT_FALSE(run.SenderObserver.Has(E::Complete));
        }
    }
}

} // namespace
