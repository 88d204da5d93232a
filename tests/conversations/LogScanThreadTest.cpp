/*
 * Covers the search for log files in an account's folders, first as a plain function that reports
 * findings to a callback, then as a thread that posts them as events. The fixture builds a tree of
 * logs and decoys anew for each test. In the thread tests a receiver collects events while the
 * test pumps them, and the done event, which comes last, ends the wait. Receivers are reached
 * through a shared target, which can be detached so that nothing more arrives.
 */
#include "conversations/LogScanThread.h"

#include "LogTestSupport.h"
#include "support/EventPump.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace LogTest;

namespace {

// alice's account folder as the logger leaves it, plus things a scan must pass over.
class LogScanTest : public ::testing::Test
{
protected:
    LogScanTest()
    {
        for (const char* file : {"user/bob.txt", "user/jimbob.txt", "user/carol.txt", "user/bob.xml", "user/notes.TXT",
                                 "user/bob/2009-10-26.xml", "user/bob/2009-10-27.xml", "user/bob/2009-10-27.txt",
                                 "user/bob/old/2001-01-01.xml", "user/jimbob/2009-10-25.xml",
                                 "user/carol/2009-10-24.xml", "daily/2009-10-27.txt", "daily/.txt"})
            Touch(file);
        // A folder whose name ends like a text log: the scan for files must not report it,
        // although its extension fits.
        m_Folder.MakeFolder("user/folder.txt");
    }

    void Touch(const std::string& relative)
    {
        const std::string path = m_Folder / relative;
        // The parent folder has to exist before the file can be written. Names passed in need a
        // slash; without one, rfind gives npos, substr returns the whole name and a folder would
        // take the file's place.
        m_Folder.MakeFolder(relative.substr(0, relative.rfind('/')));
        WriteBytes(path, "x");
    }

    // "F:" folders and "f:" files, relative to the scratch folder.
    std::vector<std::string> Scan(const std::string& folder, const char* extension, bool perContact,
                                  const std::string& filter)
    {
        CLogScanRequest request;
        request.m_Folder = m_Folder / folder;
        request.m_Extension = extension;
        request.m_PerContactFolders = perContact;
        request.m_ContactFilter = filter;
        std::vector<std::string> found;
        ScanLogFolder(request, [&](bool isFolder, const std::string& path) {
            // Cuts off the scratch folder and the slash after it, so that expected paths do not
            // depend on where the folder lies: with a root of "/tmp/a", "/tmp/a/user/bob.txt"
            // becomes "f:user/bob.txt".
            found.push_back((isFolder ? "F:" : "f:") + path.substr(m_Folder.Path().size() + 1));
            return true;
        });
        return found;
    }

    // A directory walk promises no order, so lists are compared sorted. Capital F comes before
    // small f in ASCII, which puts the folders ahead of the files.
    static std::vector<std::string> Sorted(std::vector<std::string> items)
    {
        std::sort(items.begin(), items.end());
        return items;
    }

    CScratchFolder m_Folder;
};

} // namespace

TEST_F(LogScanTest, WhatEachLogTypeFinds)
{
    using List = std::vector<std::string>;
    struct Case
    {
        const char* m_Name;
        const char* m_Folder;
        const char* m_Extension;
        bool m_PerContact;
        const char* m_Filter;
        List m_Expected;
    };
    // The rows matter as much for what they lack: notes.TXT has the extension in the wrong case,
    // daily/.txt has no name before it, and files in subfolders are out of reach in this mode. The
    // filter "bob" must equal the whole name here, so jimbob.txt stays out. A missing folder gives
    // an empty list and no error.
    const Case kCases[] = {
        {"per contact, text", "user", ".txt", false, "", {"f:user/bob.txt", "f:user/carol.txt", "f:user/jimbob.txt"}},
        {"per contact, xml", "user", ".xml", false, "", {"f:user/bob.xml"}},
        {"one contact's file", "user", ".txt", false, "bob", {"f:user/bob.txt"}},
        {"daily", "daily", ".txt", false, "", {"f:daily/2009-10-27.txt"}},
        {"missing folder", "nowhere", ".txt", false, "", {}},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(Sorted(Scan(c.m_Folder, c.m_Extension, c.m_PerContact, c.m_Filter)), c.m_Expected) << c.m_Name;
}

TEST_F(LogScanTest, PerContactFoldersAndTheirFiles)
{
    // Folders are reported even when no file in them fits, as folder.txt shows. The walk goes one
    // level down only, so user/bob/old and its log do not appear.
    const std::vector<std::string> all = Scan("user", ".xml", true, "");
    EXPECT_EQ(Sorted(all), (std::vector<std::string>{"F:user/bob", "F:user/carol", "F:user/folder.txt", "F:user/jimbob",
                                                      "f:user/bob/2009-10-26.xml", "f:user/bob/2009-10-27.xml",
                                                      "f:user/carol/2009-10-24.xml", "f:user/jimbob/2009-10-25.xml"}));
    // Each file follows its own folder.
    std::string current;
    // Checked on the unsorted list, because the order is the point: after "F:user/bob", files must
    // begin with "user/bob/" until another folder is reported. A receiver can then place a file
    // under the folder it heard of last.
    for (const std::string& item : all) {
        if (item.compare(0, 2, "F:") == 0)
            current = item.substr(2) + "/";
        else
            EXPECT_EQ(item.compare(2, current.size(), current), 0) << item;
    }
    // Both paths end in "bob".
    EXPECT_EQ(Sorted(Scan("user", ".xml", true, "bob")),
              (std::vector<std::string>{"F:user/bob", "F:user/jimbob", "f:user/bob/2009-10-26.xml",
                                        "f:user/bob/2009-10-27.xml", "f:user/jimbob/2009-10-25.xml"}));
}

namespace {

// Receives a scan's events on the main thread.
class CScanReceiver : public wxEvtHandler
{
public:
    CScanReceiver()
    {
        Bind(EVT_LOG_SCAN, [this](wxThreadEvent& event) {
            // Handled first and left early, so the payload is read only from events that report a
            // path.
            if (event.GetId() == ID_LOGSCAN_DONE) {
                m_Items.push_back("done");
                m_Done = true;
                return;
            }
            m_Items.push_back((event.GetId() == ID_LOGSCAN_FOLDER ? "F:" : "f:") + event.GetPayload<std::string>());
        });
    }

    std::vector<std::string> m_Items;
    // Set by the handler and read by the test on the same thread, so a plain bool is enough.
    bool m_Done = false;
};

} // namespace

TEST_F(LogScanTest, ThreadPostsEveryFindingThenDone)
{
    CScanReceiver receiver;
    auto target = std::make_shared<CLogScanTarget>(&receiver);
    CLogScanRequest request;
    request.m_Folder = m_Folder / "user";
    request.m_Extension = ".xml";
    request.m_PerContactFolders = true;
    request.m_ContactFilter = "bob";
    CLogScanThread::Start(target, request);
    ASSERT_TRUE(TestSupport::PumpUntil([&] { return receiver.m_Done; }));

    // Two folders, three files and the done event. Done is checked as the last item and removed
    // before sorting, which would otherwise hide its place.
    ASSERT_EQ(receiver.m_Items.size(), 6u);
    EXPECT_EQ(receiver.m_Items.back(), "done");
    receiver.m_Items.pop_back();
    const std::string base = m_Folder.Path() + "/";
    EXPECT_EQ(Sorted(receiver.m_Items),
              (std::vector<std::string>{"F:" + base + "user/bob", "F:" + base + "user/jimbob",
                                        "f:" + base + "user/bob/2009-10-26.xml", "f:" + base + "user/bob/2009-10-27.xml",
                                        "f:" + base + "user/jimbob/2009-10-25.xml"}));
}

TEST_F(LogScanTest, MissingFolderGivesOnlyDone)
{
    CScanReceiver receiver;
    CLogScanRequest request;
    request.m_Folder = m_Folder / "nowhere";
    request.m_Extension = ".txt";
    CLogScanThread::Start(std::make_shared<CLogScanTarget>(&receiver), request);
    ASSERT_TRUE(TestSupport::PumpUntil([&] { return receiver.m_Done; }));
    EXPECT_EQ(receiver.m_Items, std::vector<std::string>{"done"});
}

TEST_F(LogScanTest, ADetachedReceiverGetsNothingMore)
{
    CScanReceiver receiver;
    auto target = std::make_shared<CLogScanTarget>(&receiver);
    // Detached before the scan starts, so whatever the thread finds has to be dropped by the
    // target.
    target->Detach();
    EXPECT_TRUE(target->IsDetached());
    EXPECT_FALSE(target->Post(new wxThreadEvent(EVT_LOG_SCAN, ID_LOGSCAN_DONE)));

    CLogScanRequest request;
    request.m_Folder = m_Folder / "user";
    request.m_Extension = ".xml";
    request.m_PerContactFolders = true;
    CLogScanThread::Start(target, request);
    // A second scan to a live receiver shows that events still flow meanwhile.
    CScanReceiver witness;
    CLogScanThread::Start(std::make_shared<CLogScanTarget>(&witness), request);
    ASSERT_TRUE(TestSupport::PumpUntil([&] { return witness.m_Done; }));
    // The witness's done event says nothing about the first scan, which may still be running.
    // Pumping a little longer gives a stray event the chance to arrive and fail the test.
    TestSupport::PumpFor(std::chrono::milliseconds(50));
    EXPECT_TRUE(receiver.m_Items.empty());
}

TEST_F(LogScanTest, TheWalkStopsWhenItsReportIsRefused)
{
    CLogScanRequest request;
    request.m_Folder = m_Folder / "user";
    request.m_Extension = ".xml";
    request.m_PerContactFolders = true;
    int reports = 0;
    // The first report returns true and the second false. Without the stop, this request would
    // give eight findings, four folders and four files, so a count of 2 shows that nothing was
    // reported after the refusal.
    ScanLogFolder(request, [&](bool, const std::string&) { return ++reports < 2; });
    EXPECT_EQ(reports, 2);
}
