/*
 * Drives the log viewer's controller against log files that the real logger wrote, with a fake
 * view that records what it is told to show. A typical test writes messages for chosen days, opens
 * the controller and pumps the event loop with Settle, because scanning, searching and loading
 * finish in later turns of the loop. After that it compares the recorded labels, text, colours and
 * messages. The clock is fixed at 27 October 2009 for each test of the fixture, and Write shifts
 * it briefly to put a message into another day's file.
 */
#include "conversations/LogViewerController.h"

#include "LogTestSupport.h"
#include "conversations/URLHistory.h"
#include "support/EventPump.h"

#include <gtest/gtest.h>
#include <wx/evtloop.h>

#include <chrono>
#include <tuple>
#include <vector>

using namespace LogTest;

namespace {

// Records what the controller shows.
class CFakeLogView : public CLogViewerView
{
public:
    void ShowBar(const CLogSearchBar& bar) override { m_Bar = bar; }
    // A new tree replaces the recorded labels and puts the selection back on the root, so a
    // selection seen later was made after the tree was shown.
    void ShowTree(const CLogViewerTree& tree) override
    {
        m_TreeLabels.clear();
        // Just the top level is recorded; the days inside a contact's folder do not appear among
        // the labels.
        for (const auto& node : tree.GetNodes())
            m_TreeLabels.push_back(node.m_Label);
        m_Selected = CLogViewerTree::kRootId;
    }
    void SelectNode(int id) override { m_Selected = id; }
    void SetStatus(const std::string& text) override { m_Statuses.push_back(text); }
    void ShowMessage(const std::string& caption, const std::string& text, bool error) override
    {
        // An error gets a leading "!", so one string comparison covers the kind of message, its
        // caption and its text.
        m_Messages.push_back((error ? "!" : "") + caption + "|" + text);
    }
    // The styles are kept, so a test that compares them has to clear them itself.
    void ClearText() override { m_Text.clear(); }
    void AppendText(const std::string& text, ELogTextStyle style) override
    {
        m_Text += text;
        m_Styles.push_back(style);
    }
    void ColourText(std::size_t start, std::size_t length, bool highlight) override
    {
        m_Colours.emplace_back(start, length, highlight);
    }
    void ShowTextPosition(std::size_t position) override { m_ShownPosition = position; }
    void ScrollTextToEnd() override { ++m_ScrolledToEnd; }
    void FocusSearchText() override { ++m_Focused; }
    void BeginProgress(int maximum) override { m_ProgressMaximum = maximum; }
    // Answers false, which asks for an abort, once the count reaches m_AbortAfter. With
    // m_AbortAfter at 1 the very first step gives 1 < 1 and stops the search. The count runs on
    // from one search to the next.
    bool StepProgress(int) override { return ++m_ProgressSteps < m_AbortAfter; }
    void EndProgress() override { ++m_ProgressEnds; }

    CLogSearchBar m_Bar;
    std::vector<std::string> m_TreeLabels;
    int m_Selected = -1;
    std::vector<std::string> m_Statuses;
    std::vector<std::string> m_Messages;
    std::string m_Text;
    std::vector<ELogTextStyle> m_Styles;
    std::vector<std::tuple<std::size_t, std::size_t, bool>> m_Colours;
    std::size_t m_ShownPosition = 0;
    int m_ScrolledToEnd = 0;
    int m_Focused = 0;
    int m_ProgressMaximum = 0;
    int m_ProgressSteps = 0;
    int m_ProgressEnds = 0;
    // Far above the number of steps a test takes, so nothing is aborted unless a test lowers it.
    int m_AbortAfter = 1 << 30;
};

const wxDateTime kToday = Moment(2009, 10, 27);
const wxDateTime kYesterday = Moment(2009, 10, 26);
const wxDateTime kLastWeek = Moment(2009, 10, 20);

class LogViewerTest : public ::testing::Test
{
protected:
    LogViewerTest() : m_Clock(kToday)
    {
        m_Bob = m_Log.AddContact("bob", 1001, "Bob");
        m_Jim = m_Log.AddContact("jimbob", 1002, "Jim");
        m_Carol = m_Log.AddContact("carol", 1003, "Carol");
    }

    // Writes a message as if on that day.
    void Write(const ContactPtr& contact, const wxDateTime& day, const std::string& text, bool sent = false)
    {
        // Covers the fixture's clock until the function returns, so the message lands in the file
        // of the given day while the rest of the test stays on kToday.
        CFixedLogClock clock(day);
        // The counter gives each message its own number. The name on the line is "alice" for a
        // sent message and the contact's alias for a received one.
        LogConversationMessage(m_Log.Account(), *contact, text, day, ++m_Number, sent ? "alice" : contact->GetAlias(),
                               sent ? ELogDirection::Sent : ELogDirection::Received);
    }

    // Returns while the first scan is still running; the tree may be read after Settle. The
    // controller keeps using m_View, which outlives it because the tests hold the controller in a
    // local variable.
    std::unique_ptr<CLogViewerController> Open(const std::string& alias = std::string())
    {
        auto controller = std::make_unique<CLogViewerController>(m_Log.Account(), m_View);
        controller->Open(alias);
        return controller;
    }

    // The tests assert the result, since everything they check afterwards relies on finished work.
    static bool Settle(const CLogViewerController& controller)
    {
        return TestSupport::PumpUntil([&] { return !controller.IsBusy(); });
    }

    // Looks at the top level and returns the first node with that label, or -1. Ids are looked up
    // from the current tree just before use, because a scan or filter may have rebuilt it.
    int NodeId(const CLogViewerController& controller, const std::string& label)
    {
        for (const auto& node : controller.GetTree().GetNodes()) {
            if (node.m_Label == label)
                return node.m_Id;
        }
        return -1;
    }

    // Declared first, so the clock is fixed before the account is made and is restored after the
    // account is gone.
    CFixedLogClock m_Clock;
    CLogAccount m_Log;
    CFakeLogView m_View;
    ContactPtr m_Bob;
    ContactPtr m_Jim;
    ContactPtr m_Carol;
    int m_Number = 0;
};

} // namespace

TEST_F(LogViewerTest, OpenedForAContactShowsOnlyThatContactsFolder)
{
    Write(m_Bob, kYesterday, "older");
    Write(m_Bob, kToday, "newer");
    Write(m_Jim, kToday, "jim's");
    Write(m_Carol, kToday, "carol's");

    // The star is not part of the alias, yet the filter text and the selection checked below both
    // come out as "Bob".
    auto viewer = Open("B*ob");
    EXPECT_TRUE(viewer->IsScanning());
    EXPECT_FALSE(viewer->CanClose()) << "no close while scanning";
    ASSERT_TRUE(Settle(*viewer));

    // No log kind is switched on in this test, so the choice rests on the default preferences.
    EXPECT_EQ(m_View.m_Bar.m_LogType, LOG_TYPE_USER_DAILY_XML);
    // Both folder paths end in "bob".
    EXPECT_EQ(m_View.m_TreeLabels, (std::vector<std::string>{"Bob", "Jim"}));
    EXPECT_TRUE(m_View.m_Bar.m_WithUser);
    EXPECT_EQ(m_View.m_Bar.m_UserText, "Bob");
    EXPECT_TRUE(m_View.m_Bar.m_ResetEnabled);
    // Jim stays in the tree because "jimbob" ends in "bob" too, but Bob is the one selected and
    // loaded, so Jim's message must not appear in the text.
    EXPECT_EQ(m_View.m_Selected, NodeId(*viewer, "Bob"));
    EXPECT_NE(m_View.m_Text.find("Bob: newer\n"), std::string::npos);
    EXPECT_LT(m_View.m_Text.find("newer"), m_View.m_Text.find("older")) << "newest day first";
    EXPECT_EQ(m_View.m_Text.find("jim's"), std::string::npos);
    EXPECT_TRUE(viewer->CanClose());

    // A reset scans everything again.
    viewer->OnReset();
    // The reset starts a new scan, which is why the loop has to be pumped again before Carol is
    // back.
    ASSERT_TRUE(Settle(*viewer));
    EXPECT_EQ(m_View.m_TreeLabels, (std::vector<std::string>{"Bob", "Carol", "Jim"}));
    EXPECT_FALSE(m_View.m_Bar.m_WithUser);
}

TEST_F(LogViewerTest, AnEmptyFolderSaysSoAndLeavesOnlyTheMenus)
{
    auto viewer = Open();
    ASSERT_TRUE(Settle(*viewer));
    // The caption has no "!", so this is a notice and not an error.
    EXPECT_EQ(m_View.m_Messages, std::vector<std::string>{"No Log Files Found|No log files were found in the directory "
                                                          "specified in the logging preferences."});
    EXPECT_TRUE(m_View.m_Bar.m_MenusEnabled);
    EXPECT_FALSE(m_View.m_Bar.m_SearchEnabled);
    EXPECT_FALSE(m_View.m_Bar.m_WithUserEnabled);
    EXPECT_FALSE(m_View.m_Bar.m_FilterByDateEnabled);
}

TEST_F(LogViewerTest, TheAccountsOwnFilesNeverShow)
{
    // Without the user subfolder the contact's log lies in the same folder as the account's own
    // files, so the scan comes across both.
    m_Log.Logging().m_UserSubDir = false;
    m_Log.Logging().m_MonolithicText = true;
    Write(m_Bob, kToday, "hi");
    // Has to follow Write, which makes the account's folder; WriteBytes would not create it.
    WriteBytes(m_Log.Folder() / "alice/aliceURLs.txt", "x");
    auto viewer = Open();
    ASSERT_TRUE(Settle(*viewer));
    EXPECT_EQ(m_View.m_TreeLabels, std::vector<std::string>{"Bob"});
}

TEST_F(LogViewerTest, ADeletedLogCannotBeLoaded)
{
    Write(m_Bob, kToday, "hi");
    auto viewer = Open();
    ASSERT_TRUE(Settle(*viewer));
    ASSERT_EQ(m_View.m_TreeLabels, std::vector<std::string>{"Bob"});
    // The file goes after the scan, so the tree still has its node and the loss is noticed when
    // the node is selected.
    std::remove((m_Log.Folder() / "alice/user/bob.txt").c_str());
    viewer->OnTreeSelChanged(NodeId(*viewer, "Bob"));
    EXPECT_EQ(m_View.m_Messages, std::vector<std::string>{"!Error: Cannot Load Log File|It appears that the file "
                                                          "selected has been deleted, and cannot be loaded."});
    EXPECT_FALSE(viewer->IsLoading());
}

TEST_F(LogViewerTest, RootSearchIsAnExpressionInsideALogLiteral)
{
    // As an expression "a.c" already matches "abc"; as literal text it matches just the last three
    // characters. The two kinds of search therefore stop at different places.
    Write(m_Bob, kToday, "abc and a.c");
    Write(m_Carol, kToday, "nothing");
    auto viewer = Open();
    ASSERT_TRUE(Settle(*viewer));
    ASSERT_EQ(m_View.m_TreeLabels, (std::vector<std::string>{"Bob", "Carol"}));

    // One character does nothing at the root.
    viewer->OnSearchTextChanged("a");
    EXPECT_FALSE(viewer->IsBusy());
    EXPECT_EQ(m_View.m_TreeLabels.size(), 2u);

    // Three characters start the search at once, without a call to OnSearch.
    viewer->OnSearchTextChanged("a.c");
    ASSERT_TRUE(Settle(*viewer));
    EXPECT_EQ(m_View.m_TreeLabels, std::vector<std::string>{"Bob"});
    EXPECT_TRUE(viewer->IsTreeFiltered());
    // One search, so one progress display was opened and closed again.
    EXPECT_EQ(m_View.m_ProgressEnds, 1);

    // Inside the log the text is literal; repeated presses step, then wrap.
    viewer->OnTreeSelChanged(NodeId(*viewer, "Bob"));
    EXPECT_FALSE(viewer->CanClose()) << "no close while loading";
    ASSERT_TRUE(Settle(*viewer));
    EXPECT_EQ(m_View.m_Focused, 1);
    const std::string& text = viewer->GetShownText();
    // Lies behind "abc", so a hit at this position proves that the dot was not taken as a
    // wildcard.
    const std::size_t literal = text.find("a.c");
    ASSERT_NE(literal, std::string::npos);
    viewer->OnSearch();
    ASSERT_EQ(m_View.m_Colours.size(), 1u);
    EXPECT_EQ(m_View.m_Colours[0], std::make_tuple(literal, std::size_t(3), true));
    EXPECT_EQ(m_View.m_ShownPosition, literal);
    // The log holds a single "a.c", so the second press finds nothing further: it takes the
    // highlight away and announces the wrap, and the third press starts at the top.
    viewer->OnSearch();
    EXPECT_EQ(m_View.m_Colours.back(), std::make_tuple(literal, std::size_t(3), false)) << "the previous one recoloured";
    EXPECT_EQ(m_View.m_Messages.back(), "No More Search Results|No more search results are available. Continuing will "
                                        "wrap the search to the beginning.");
    viewer->OnSearch();
    EXPECT_EQ(m_View.m_Colours.back(), std::make_tuple(literal, std::size_t(3), true)) << "from the top again";

    // A text without any hit gets a message of its own, different from the one for having run out
    // of hits.
    viewer->OnSearchTextChanged("zz");
    viewer->OnSearch();
    EXPECT_EQ(m_View.m_Messages.back(), "No Search Results|zz not found in current log");
}

TEST_F(LogViewerTest, NoMatchAtTheRootSaysSo)
{
    Write(m_Bob, kToday, "hello");
    auto viewer = Open();
    ASSERT_TRUE(Settle(*viewer));
    viewer->OnSearchTextChanged("lunch");
    ASSERT_TRUE(Settle(*viewer));
    EXPECT_TRUE(m_View.m_TreeLabels.empty());
    EXPECT_EQ(m_View.m_Messages.back(), "No Search Results|Sorry, but lunch was not found");
    // A longer text than the last searched one filters what is left; another one scans again
    // (from the cache).
    viewer->OnSearchTextChanged("hel");
    ASSERT_TRUE(Settle(*viewer));
    EXPECT_EQ(m_View.m_TreeLabels, std::vector<std::string>{"Bob"});
    EXPECT_EQ(m_View.m_Statuses.back(), "Log file structure restored");
}

TEST_F(LogViewerTest, BetweenTodayAndYesterdayKeepsThoseTwoDays)
{
    m_Log.Logging().m_DailyXML = true;
    Write(m_Bob, kLastWeek, "old");
    Write(m_Bob, kYesterday, "yesterday");
    Write(m_Bob, kToday, "today");
    auto viewer = Open();
    ASSERT_TRUE(Settle(*viewer));
    // Changing the type scans again, so the tree is not ready until the loop has been pumped.
    viewer->SetLogType(LOG_TYPE_DAILY_XML);
    ASSERT_TRUE(Settle(*viewer));
    ASSERT_EQ(m_View.m_TreeLabels.size(), 3u);

    viewer->OnFilterByDateClicked(true);
    EXPECT_TRUE(m_View.m_Bar.m_DateModeEnabled);
    EXPECT_FALSE(m_View.m_Bar.m_Date2Enabled);
    // The greyed second day never stands before the first.
    EXPECT_FALSE(m_View.m_Bar.m_Date2 < m_View.m_Bar.m_Date1);
    viewer->OnDateModeChanged(static_cast<int>(ELogDateMode::Between));
    EXPECT_TRUE(m_View.m_Bar.m_Date2Enabled);
    // The range reads from its start to its end: yesterday, then today.
    EXPECT_TRUE(m_View.m_Bar.m_Date1 < m_View.m_Bar.m_Date2);
    // Applies the range from 26 to 27 October. Both ends count as inside, and the file of 20
    // October falls out.
    viewer->OnSearch();
    ASSERT_TRUE(Settle(*viewer));
    ASSERT_EQ(m_View.m_TreeLabels.size(), 2u);
    // The file names carry the date, so the path shows which day a node stands for.
    for (const auto& node : viewer->GetTree().GetNodes())
        EXPECT_EQ(node.m_Path.find("2009-10-20"), std::string::npos) << node.m_Path;
}

TEST_F(LogViewerTest, TheDaysOfBetweenStayInOrder)
{
    // No logs are written: the date buttons keep their rules with an empty tree as well.
    auto viewer = Open();
    ASSERT_TRUE(Settle(*viewer));
    const CLogDay early{2009, 10, 20};
    const CLogDay late{2009, 10, 27};
    struct Case
    {
        const char* m_Name;
        int m_Which;       // the date button chosen
        CLogDay m_Chosen;  // the day chosen on it
    };
    const Case kCases[] = {
        {"a first day after the second", 1, CLogDay{2009, 10, 30}},
        {"a second day before the first", 2, CLogDay{2009, 10, 1}},
    };
    viewer->OnFilterByDateClicked(true);
    viewer->OnDateModeChanged(static_cast<int>(ELogDateMode::Between));
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.m_Name);
        // Both ends are set anew for each case, since the case before moved them. The first case
        // then puts day 30 against 27, the second puts day 1 against 20.
        viewer->SetDate(1, early);
        viewer->SetDate(2, late);
        viewer->SetDate(c.m_Which, c.m_Chosen);
        EXPECT_FALSE(viewer->GetBar().m_Date2 < viewer->GetBar().m_Date1);
        // Either end may hold the chosen day: the test asks that it is kept and the range is in
        // order, not how the other end was moved.
        EXPECT_TRUE(viewer->GetBar().m_Date1 == c.m_Chosen || viewer->GetBar().m_Date2 == c.m_Chosen);
    }
    // One day alone ("on", "before", "after") stays the day chosen on the first button.
    viewer->OnDateModeChanged(static_cast<int>(ELogDateMode::On));
    // The second day is set to the 20th, before the first. Outside a range this must not swap the
    // two or touch the first.
    viewer->SetDate(1, late);
    viewer->SetDate(2, early);
    EXPECT_TRUE(viewer->GetBar().m_Date1 == late);
    // A range of one day takes the day before in.
    viewer->SetDate(2, late);
    viewer->OnDateModeChanged(static_cast<int>(ELogDateMode::Between));
    EXPECT_TRUE(viewer->GetBar().m_Date1 == (CLogDay{2009, 10, 26}));
    EXPECT_TRUE(viewer->GetBar().m_Date2 == late);
}

TEST_F(LogViewerTest, UserFilterOfThePerDayXmlLogs)
{
    m_Log.Logging().m_DailyXML = true;
    Write(m_Carol, kYesterday, "from carol");
    Write(m_Bob, kToday, "from bob");
    // Sent by the user, so "alice" is the sender on that day although carol is the contact.
    Write(m_Carol, kLastWeek, "to carol", true);
    auto viewer = Open();
    ASSERT_TRUE(Settle(*viewer));
    viewer->SetLogType(LOG_TYPE_DAILY_XML);
    ASSERT_TRUE(Settle(*viewer));

    viewer->OnWithUserClicked(true);
    // Matches "Carol", so case does not count and part of the name is enough.
    viewer->OnUserTextChanged("CAR");
    viewer->OnSearch();
    ASSERT_TRUE(Settle(*viewer));
    // Only the day carol wrote on: what the user sent her is no record "from" her.
    ASSERT_EQ(viewer->GetTree().GetNodes().size(), 1u);
    EXPECT_NE(viewer->GetTree().GetNodes()[0].m_Path.find("2009-10-26"), std::string::npos);
    EXPECT_NE(m_View.m_Text.find("Carol: from carol"), std::string::npos) << "the first remaining log is shown";

    // Brings all three days back and switches the user filter off, so it has to be ticked again
    // for the next search.
    viewer->OnReset();
    ASSERT_TRUE(Settle(*viewer));
    viewer->OnWithUserClicked(true);
    viewer->OnUserTextChanged("zed");
    viewer->OnSearch();
    ASSERT_TRUE(Settle(*viewer));
    EXPECT_EQ(m_View.m_Messages.back(), "No Search Results|Sorry, but user zed was not found");
}

TEST_F(LogViewerTest, AbortedSearchKeepsWhatWasNotTested)
{
    Write(m_Bob, kToday, "nope");
    Write(m_Carol, kToday, "nope");
    Write(m_Jim, kToday, "nope");
    auto viewer = Open();
    ASSERT_TRUE(Settle(*viewer));
    // The first step already asks for the stop. Bob has been tested by then and is removed; Carol
    // and Jim stay although their logs do not contain the text either.
    m_View.m_AbortAfter = 1;
    viewer->OnSearchTextChanged("hello");
    ASSERT_TRUE(Settle(*viewer));
    EXPECT_EQ(m_View.m_TreeLabels, (std::vector<std::string>{"Carol", "Jim"}));
}

TEST_F(LogViewerTest, SentAndReceivedLinesOfXmlLogs)
{
    m_Log.Logging().m_UserXML = true;
    m_Log.Logging().m_XMLDisplayColor = true;
    Write(m_Bob, kToday, "hi bob", true);
    Write(m_Bob, kToday, "hi alice");
    auto viewer = Open();
    ASSERT_TRUE(Settle(*viewer));
    viewer->SetLogType(LOG_TYPE_USER_XML);
    ASSERT_TRUE(Settle(*viewer));
    // Drops the styles of texts shown so far, so that the list below describes this one load.
    m_View.m_Styles.clear();
    viewer->OnTreeSelChanged(NodeId(*viewer, "Bob"));
    ASSERT_TRUE(Settle(*viewer));
    // Each line arrives in two pieces, the name and then the text, in the order the messages were
    // written: the sent one first.
    EXPECT_EQ(m_View.m_Styles, (std::vector<ELogTextStyle>{ELogTextStyle::SentName, ELogTextStyle::SentText,
                                                           ELogTextStyle::ReceivedName, ELogTextStyle::ReceivedText}));
    EXPECT_NE(m_View.m_Text.find("alice: hi bob\n"), std::string::npos);
    EXPECT_NE(m_View.m_Text.find("Bob: hi alice\n"), std::string::npos);

    // A folder of its own, so the saved copy does not end up among the logs.
    CScratchFolder folder;
    ASSERT_TRUE(viewer->SaveShownText(folder / "saved.txt"));
    std::string crlf;
    // The shown text ends its lines with a bare line feed, while the saved file has a carriage
    // return before each one. The bytes are compared exactly, so any other change would show.
    for (char c : viewer->GetShownText())
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    EXPECT_EQ(ReadBytes(folder / "saved.txt"), crlf);
}

TEST_F(LogViewerTest, ALargeLogComesInPiecesAndTheWindowMayGoMeanwhile)
{
    // 400 messages of 1000 characters make more than 400,000 characters, enough that the log is
    // still loading after its first piece.
    std::string line(1000, 'x');
    for (int i = 0; i < 400; ++i)
        Write(m_Bob, kToday, line);
    auto viewer = Open();
    ASSERT_TRUE(Settle(*viewer));
    viewer->OnTreeSelChanged(NodeId(*viewer, "Bob"));
    EXPECT_TRUE(viewer->IsLoading());
    EXPECT_FALSE(viewer->CanClose());
    // The first piece arrives with the next turn of the loop; the rest later. One turn at a time:
    // a pump that goes on while anything is pending could take in every piece before it looks.
    {
        wxGUIEventLoop loop;
        wxEventLoopActivator active(&loop);
        // Bounds the wait, so a load that never delivers ends in a failed assertion instead of a
        // hang.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (m_View.m_Text.empty() && std::chrono::steady_clock::now() < deadline)
            loop.DispatchTimeout(5);
    }
    ASSERT_FALSE(m_View.m_Text.empty());
    EXPECT_TRUE(viewer->IsLoading());
    // Destroys the controller in the middle of a load. The pumping that follows gives events still
    // queued a chance to run, and they must not reach the destroyed object.
    viewer.reset();
    TestSupport::PumpFor(std::chrono::milliseconds(50));
    // The complete log would exceed this size through its message texts alone, so a smaller one
    // shows that the remaining pieces never arrived.
    EXPECT_LT(m_View.m_Text.size(), 400u * 1000u);
}

TEST_F(LogViewerTest, LogTypeIsRememberedAndUrlsGoToTheHistory)
{
    // The fixture's account is made without the URL history factory, so this test needs an account
    // of its own.
    CLogAccount log("alice", UrlHistoryEnvironment());
    CLogViewerController viewer(log.Account(), m_View);
    viewer.Open("");
    ASSERT_TRUE(Settle(viewer));
    viewer.SetLogType(LOG_TYPE_DAILY_TEXT);
    ASSERT_TRUE(Settle(viewer));
    EXPECT_FALSE(m_View.m_Bar.m_WithUserEnabled) << "no user filter for per-day text logs";
    // Stores the choice with the account, where the second controller picks it up when it opens.
    viewer.StoreLogType();
    // Both controllers write to the same view; the bar checked below is the one the second
    // controller showed last.
    CLogViewerController again(log.Account(), m_View);
    again.Open("");
    ASSERT_TRUE(Settle(again));
    EXPECT_EQ(m_View.m_Bar.m_LogType, LOG_TYPE_DAILY_TEXT);

    viewer.RecordOpenedUrl("http://a.example/x");
    const CURLRecord* record = GetAccountURLHistory(log.Account())->GetList().Find("http://a.example/x");
    ASSERT_TRUE(record);
    EXPECT_EQ(record->GetSender(), "Added from Logs");
}
