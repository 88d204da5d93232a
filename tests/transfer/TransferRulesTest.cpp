// The manager's rules without windows: the buttons of the selected transfer, the rate, what a
// file already at a save path means, the save filter, and which received files are never opened.
#include "tests/peer/FileTransferTestSupport.h"
#include "transfer/TransferRules.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace FileTransferTest;

namespace {

// Several facts can hold at once, and the rows fix which one wins. The "failed" row is also
// complete and has no connection, yet it expects "R&esume" and "&Remove" with both buttons on, so
// failure outranks both other facts. Reordering the checks in ComputeTransferButtons shows up here
// first.
TEST(TransferButtonsTest, FirstMatchingCaseDecidesLabelsAndStates)
{
    struct Case
    {
        const char* Name;
        CTransferButtonFacts Facts;
        const char* Pause;
        const char* Cancel;
        bool PauseOn, CancelOn, FolderOn, OpenOn, ForwardOn;
    };
    // Starts from a selected, connected, accepted download, so a row states only how it differs
    // from a running transfer, and the "transferring" row changes nothing. In m_Decision, 0 is
    // undecided, 1 accepted and 2 declined.
    auto facts = [](auto change) {
        CTransferButtonFacts made;
        made.m_Selected = true;
        made.m_HasConnection = true;
        made.m_Connected = true;
        made.m_Decision = 1;
        change(made);
        return made;
    };
    // Neighbouring rows mostly differ by one fact, which isolates its effect. With m_Paused set,
    // m_Queued changes nothing but the label, from "R&esume" to "&Start". Without a connection a
    // download can't resume, m_Requested turns that on, and m_ResumePending turns it off again
    // while the request is out.
    const Case kCases[] = {
        {"failed", facts([](auto& f) { f.m_Failed = true; f.m_Complete = true; f.m_HasConnection = false; }),
         "R&esume", "&Remove", true, true, true, false, true},
        {"complete download", facts([](auto& f) { f.m_Complete = true; f.m_HasConnection = false; }), "&Pause",
         "&Remove", false, true, true, true, true},
        {"paused in the local queue", facts([](auto& f) { f.m_Paused = true; f.m_Queued = true; }), "&Start", "S&top",
         true, true, true, false, false},
        {"paused", facts([](auto& f) { f.m_Paused = true; }), "R&esume", "S&top", true, true, true, false, false},
        {"download, no connection", facts([](auto& f) { f.m_HasConnection = false; }), "R&esume", "&Remove", false,
         true, true, false, false},
        {"requested download, no connection",
         facts([](auto& f) { f.m_HasConnection = false; f.m_Requested = true; }), "R&esume", "&Remove", true, true,
         true, false, false},
        {"requested download, request out",
         facts([](auto& f) { f.m_HasConnection = false; f.m_Requested = true; f.m_ResumePending = true; }),
         "R&esume", "&Remove", false, true, true, false, false},
        {"declined", facts([](auto& f) { f.m_Decision = 2; }), "R&esume", "&Remove", false, true, false, false, false},
        {"accepted, not connected", facts([](auto& f) { f.m_Connected = false; }), "R&esume", "&Remove", false, true,
         true, false, false},
        {"undecided", facts([](auto& f) { f.m_Decision = 0; }), "&Pause", "S&top", false, true, false, false, false},
        {"transferring", facts([](auto&) {}), "&Pause", "S&top", true, true, true, false, false},
        // An upload's file is the user's own: it opens, and it can always be forwarded.
        {"upload, undecided", facts([](auto& f) { f.m_Decision = 0; f.m_Outgoing = true; }), "&Pause", "S&top", false,
         true, true, true, true},
        {"upload, no connection", facts([](auto& f) { f.m_HasConnection = false; f.m_Outgoing = true; }), "R&esume",
         "&Remove", true, true, true, true, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.Name);
        const CTransferButtons buttons = ComputeTransferButtons(c.Facts);
        // The labels are C strings, so STREQ is needed to compare the text; EXPECT_EQ would
        // compare the addresses of two literals.
        EXPECT_STREQ(buttons.m_PauseLabel, c.Pause);
        EXPECT_STREQ(buttons.m_CancelLabel, c.Cancel);
        EXPECT_EQ(buttons.m_Pause, c.PauseOn);
        EXPECT_EQ(buttons.m_Cancel, c.CancelOn);
        EXPECT_EQ(buttons.m_OpenFolder, c.FolderOn);
        EXPECT_EQ(buttons.m_Open, c.OpenOn);
        EXPECT_EQ(buttons.m_Forward, c.ForwardOn);
        EXPECT_TRUE(buttons.m_Description);
    }
}

// The facts keep their defaults apart from the two set in the loop, so m_Selected stays unset.
// Neither of these two buttons concerns a single transfer, which is why they can still be on.
TEST(TransferButtonsTest, WithoutSelectionOnlyCleanUpAndTheReceiveFolderRemain)
{
    struct Case
    {
        bool AnyEnded, FolderExists;
    };
    // All four combinations are run, so a button that followed the other one's fact would fail in
    // the two mixed rows.
    for (const Case c : {Case{false, false}, Case{true, false}, Case{true, true}, Case{false, true}}) {
        CTransferButtonFacts facts;
        facts.m_AnyEnded = c.AnyEnded;
        facts.m_ReceiveFolderExists = c.FolderExists;
        const CTransferButtons buttons = ComputeTransferButtons(facts);
        EXPECT_EQ(buttons.m_CleanUp, c.AnyEnded);
        EXPECT_EQ(buttons.m_OpenFolder, c.FolderExists);
        EXPECT_FALSE(buttons.m_Description || buttons.m_Pause || buttons.m_Cancel || buttons.m_Open ||
                     buttons.m_Forward);
        // A null label is part of the result when nothing is selected, so code that shows the
        // label has to test for it first.
        EXPECT_EQ(buttons.m_PauseLabel, nullptr);
    }
}

TEST(TransferStatusTest, EndedRowsAreTheOnesCleanUpRemoves)
{
    // Status is matched by its text, so a reworded status has to change here and in the rules
    // together. "Resuming" counts as ended for cleaning up, although it is not replaceable below.
    for (const char* ended : {"Disconnected", "Client Version", "Declined", "Can't Connect", "Canceled", "Complete",
                              "Resuming"})
        EXPECT_TRUE(IsEndedStatus(ended)) << ended;
    // Rows that are merely waiting, such as "Paused" or "Remotely Queued", count as running even
    // though no bytes move, so cleaning up must leave them.
    for (const char* running : {"Connecting", "Queued", "Connected", "Confirming", "Starting", "Started",
                                "Remotely Queued", "Transferring", "Paused"})
        EXPECT_FALSE(IsEndedStatus(running)) << running;
    // A resume request is out: a newer offer of the same path does not remove that row.
    EXPECT_FALSE(IsReplaceableStatus("Resuming"));
}

TEST(TransferRateTest, NoTimeNoRate)
{
    struct Case
    {
        std::uint32_t Transferred, StartOffset;
        std::int64_t StartTime, Now, Rate;
    };
    // The rate is this run's bytes over its elapsed seconds: (10000 - 0) / 4 = 2500, and (13072 -
    // 3072) / 2 = 5000. Elapsed time of zero or less has to give 0 instead of a division by zero
    // or a negative rate.
    const Case kCases[] = {
        {8192, 0, 100, 100, 0},      // the first block within the first second
        {8192, 0, 100, 99, 0},       // the clock went back
        {3072, 3072, 100, 105, 0},   // a resumed run before its first block
        {10000, 0, 100, 104, 2500},
        {13072, 3072, 100, 102, 5000}, // only this run's bytes count
    };
    for (const Case& c : kCases)
        EXPECT_EQ(ComputeTransferRate(c.Transferred, c.StartOffset, c.StartTime, c.Now), c.Rate) << c.Now;
    // The expected values are the whole quotient plus one: 5000 bytes left at 2500 gives 2 + 1 =
    // 3, and nothing left still gives 1. A rate of 0 gives 0, as there is nothing to divide by.
    EXPECT_EQ(ComputeRemainingSeconds(10000, 5000, 2500), 3);
    EXPECT_EQ(ComputeRemainingSeconds(10000, 10000, 2500), 1);
    EXPECT_EQ(ComputeRemainingSeconds(10000, 0, 0), 0);
}

TEST(ExistingFileTest, WhatAFileAtTheChosenPathMeans)
{
    CTempFolder folder;
    struct Case
    {
        const char* Name;
        // The -1 also serves as the expected FileSize of a missing path, which is how the later
        // check proves that classifying did not create the file.
        long long Length; // -1: no file
        mode_t Mode;
        std::uint32_t Offered;
        EExistingFile Expected;
    };
    // Resuming is offered when the length is a multiple of 1024 and below the offer. 3072 is 3 *
    // 1024 and passes; 3000 leaves a remainder of 952; 10240 is 10 * 1024 but equals its offer;
    // 11264 is 11 * 1024 but exceeds it.
    const Case kCases[] = {
        {"none.bin", -1, 0644, 10000, EExistingFile::None},
        {"empty.bin", 0, 0644, 10000, EExistingFile::Empty},
        {"part.bin", 3072, 0644, 10000, EExistingFile::AskResume},
        {"odd.bin", 3000, 0644, 10000, EExistingFile::AskOverwrite},    // not whole kilobytes
        {"whole.bin", 10240, 0644, 10240, EExistingFile::AskOverwrite}, // as long as the offer
        {"longer.bin", 11264, 0644, 10000, EExistingFile::AskOverwrite},
        {"locked.bin", 3072, 0444, 10000, EExistingFile::Unwritable},
    };
    const bool root = ::geteuid() == 0;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.Name);
        const std::string path = folder.Path() + "/" + c.Name;
        if (c.Length >= 0) {
            // The bytes go in before the mode is set, because a file already at 0444 could not be
            // opened for writing by an ordinary user.
            ASSERT_TRUE(WriteTestFile(path, static_cast<std::uint64_t>(c.Length)));
            ::chmod(path.c_str(), c.Mode);
        }
        if (root && c.Mode == 0444)
            continue; // root writes anyway
        // No file in the table is 99 bytes long, so finding 3072 after AskResume proves that the
        // call stored the length. For the other results the value is left unchecked.
        std::uint32_t length = 99;
        EXPECT_EQ(ClassifyExistingFile(path, c.Offered, length), c.Expected);
        // Looking is all: the file keeps its bytes.
        EXPECT_EQ(FileSize(path), c.Length);
        if (c.Expected == EExistingFile::AskResume) {
            EXPECT_EQ(length, 3072u);
        }
    }
    // The test has just written files into this folder, so the result comes from the path being a
    // folder, not from missing permission.
    std::uint32_t length = 0;
    EXPECT_EQ(ClassifyExistingFile(folder.Path(), 10000, length), EExistingFile::Unwritable); // a folder
}

TEST(ExistingFileTest, RepeatedOfferResumesOnlyAShorterFile)
{
    CTempFolder folder;
    struct Case
    {
        long long Length;
        std::uint32_t Offered;
        std::uint32_t Resumed;
    };
    // Unlike ClassifyExistingFile, this accepts a partial kilobyte: 3000 of 10000 resumes at 3000.
    // A result of 0 covers a missing, empty, full-length or longer file alike, so a caller can't
    // tell these apart by it.
    const Case kCases[] = {{3072, 10000, 3072}, {3000, 10000, 3000}, {10000, 10000, 0}, {12000, 10000, 0},
                           {0, 10000, 0},       {-1, 10000, 0}};
    int n = 0;
    for (const Case& c : kCases) {
        // Each row gets a name of its own (f0, f1 and so on), so the row with length -1 finds no
        // file left by an earlier one.
        const std::string path = folder.Path() + "/f" + std::to_string(n++);
        if (c.Length >= 0) {
            ASSERT_TRUE(WriteTestFile(path, static_cast<std::uint64_t>(c.Length)));
        }
        EXPECT_EQ(ResumableLength(path, c.Offered), c.Resumed) << c.Length;
    }
    // A link planted at the path is not followed.
    const std::string target = folder.Path() + "/target";
    // Reached directly, a file of 3072 bytes would resume at 3072, as the first row shows, so the
    // 0 expected for the link can come only from its being a link.
    ASSERT_TRUE(WriteTestFile(target, 3072));
    const std::string link = folder.Path() + "/link";
    ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
    EXPECT_EQ(ResumableLength(link, 10000), 0u);
    // A bare name is nobody's chosen path.
    EXPECT_EQ(ResumableLength("target", 10000), 0u);
}

TEST(IncomingFilterTest, SuffixOrAllFiles)
{
    // The filter is a wxWidgets wildcard: pairs of description and pattern joined by "|". The
    // suffix is what follows the last dot, so "archive.tar.gz" yields "*.gz". With no dot, or
    // nothing after it, just the pair for all files remains.
    EXPECT_EQ(IncomingFileFilter("report.txt"), "*.txt|*.txt|All Files (*.*)|*.*");
    EXPECT_EQ(IncomingFileFilter("archive.tar.gz"), "*.gz|*.gz|All Files (*.*)|*.*");
    EXPECT_EQ(IncomingFileFilter("README"), "All Files (*.*)|*.*");
    EXPECT_EQ(IncomingFileFilter("trailing."), "All Files (*.*)|*.*");
}

TEST(RunnableFileTest, ExecutablesAndLaunchersAreNeverOpened)
{
    CTempFolder folder;
    struct Case
    {
        const char* Name;
        mode_t Mode;
        bool Runnable;
    };
    // Either sign is enough. "notes.txt" is runnable by its execute bits alone, while the
    // launchers and scripts at 0644 are caught by their suffix, whose case doesn't matter, as
    // "setup.EXE" shows.
    const Case kCases[] = {{"photo.jpg", 0644, false}, {"notes.txt", 0755, true}, {"app.desktop", 0644, true},
                           {"setup.EXE", 0644, true},  {"tool.jar", 0644, true},   {"run.sh", 0644, true},
                           {"README", 0644, false}};
    for (const Case& c : kCases) {
        const std::string path = folder.Path() + "/" + c.Name;
        ASSERT_TRUE(WriteTestFile(path, 10));
        ::chmod(path.c_str(), c.Mode);
        EXPECT_EQ(IsRunnableFile(path), c.Runnable) << c.Name;
    }
}

} // namespace
