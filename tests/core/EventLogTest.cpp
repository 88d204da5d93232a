// The event log: line rules and file format without windows, then the window under Xvfb.
#include "WindowTestSupport.h"

#include "core/EventLog.h"
#include "core/EventLogDlg.h"
#include "core/EventLogEntry.h"
#include "core/TextConversions.h"
#include "layouts/CoreLayouts.h"
#include "support/FakeFileLayer.h"

#include <wx/listctrl.h>
#include <wx/menu.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <thread>

namespace {

using WindowTest::CAccountsFixture;
using WindowTest::CScratchFolder;
using WindowTest::DestroyNow;

// A null alias stands for an entry with no contact, so m_HasContact is false and the alias stays
// empty. The default time suits tests that don't look at times.
CEventLogEntry Entry(const char* alias, const char* event, const char* detail, std::time_t time = 1000000000,
                     bool blocked = false)
{
    CEventLogEntry entry;
    entry.m_HasContact = alias != nullptr;
    entry.m_Alias = alias ? alias : "";
    entry.m_Blocked = blocked;
    entry.m_Event = event;
    entry.m_Detail = detail;
    entry.m_Time = time;
    return entry;
}

TEST(EventLogEntry, BlockedContactWithoutDetailIsDropped)
{
    EXPECT_FALSE(IsLoggedEntry(Entry("mallory", "Signed on", "", 1, true)));
    // Blocking alone doesn't drop an entry: it takes a blocked contact and an empty detail
    // together. The next two lines show an empty detail being kept for an unblocked contact and
    // for no contact at all.
    EXPECT_TRUE(IsLoggedEntry(Entry("mallory", "Connection refused", "10.0.0.9", 1, true)));
    EXPECT_TRUE(IsLoggedEntry(Entry("alice", "Signed on", "")));
    EXPECT_TRUE(IsLoggedEntry(Entry(nullptr, "Server lost", "")));
}

TEST(EventLogEntry, FileLineIsByteExact)
{
    // The alias literal is split because c and e are hex digits, and "\xafce" would be read as one
    // escape. The time text is passed in ready-made, so the result doesn't depend on the time
    // zone. A tab follows the detail too, before the line end.
    EXPECT_EQ(FormatEventFileLine("Sun Sep  9 01:46:40 2001", Entry("Al\xc3\xaf" "ce", "Signed on", "10.1.2.3"), "N/A"),
              "Sun Sep  9 01:46:40 2001\tAl\xc3\xaf" "ce\tSigned on\t10.1.2.3\t\r\n");
    // Without a contact the third argument fills the alias field, and an empty detail still keeps
    // its tabs, so every line has the same number of fields.
    EXPECT_EQ(FormatEventFileLine("T", Entry(nullptr, "Server lost", ""), "N/A"), "T\tN/A\tServer lost\t\t\r\n");
}

TEST(EventLogEntry, EventsFileNeedsAnExistingLogFolder)
{
    CScratchFolder folder;
    const std::string base = folder.GetPath().ToStdString();
    EXPECT_EQ(EventsFilePath(base + "/", "alice"), base + "/aliceEvents.txt");
    // A missing slash at the end of the folder is added, so both spellings give the same path.
    EXPECT_EQ(EventsFilePath(base, "alice"), base + "/aliceEvents.txt");
    EXPECT_EQ(EventsFilePath("", "alice"), "") << "no log folder: no file anywhere";
    EXPECT_EQ(EventsFilePath(base + "/missing/", "alice"), "") << "a missing folder is not created";
    // Slashes are taken out of the account name while dots may stay: "../../etc/x" becomes
    // "....etcx", one plain file name inside the log folder. A name that is just ".." gives no
    // path.
    EXPECT_EQ(EventsFilePath(base + "/", "../../etc/x"), base + "/....etcxEvents.txt");
    EXPECT_EQ(EventsFilePath(base + "/", ".."), "");

    const std::string path = EventsFilePath(base + "/", "alice");
    ASSERT_TRUE(AppendEventsFileLine(path, "one\r\n"));
    // The second append must leave the first line in place, which shows that the file is extended
    // and not rewritten.
    ASSERT_TRUE(AppendEventsFileLine(path, "two\r\n"));
    EXPECT_EQ(ReadFileToString(path), "one\r\ntwo\r\n");
    EXPECT_FALSE(AppendEventsFileLine("", "x"));

    // On a full disk a line goes whole or not at all.
    CFakeFileLayer disk;
    CFakeFileLayer::CScope scope(disk);
    // "three\r\n" needs 7 bytes and only 4 are left, so the append has to fail without leaving
    // "thre" behind. After the limit is lifted, the next line must follow "two" directly.
    disk.m_SpaceLeft = 4;
    EXPECT_FALSE(AppendEventsFileLine(path, "three\r\n"));
    EXPECT_EQ(ReadFileToString(path), "one\r\ntwo\r\n");
    disk.m_SpaceLeft.reset();
    EXPECT_TRUE(AppendEventsFileLine(path, "four\r\n"));
    EXPECT_EQ(ReadFileToString(path), "one\r\ntwo\r\nfour\r\n");
}

TEST(EventLogEntry, ComparisonIsByteWise)
{
    EXPECT_TRUE(IsStringLess("a", "b"));
    // "B" is 66 and "a" is 97, so the comparison itself doesn't fold case. Folding happens
    // earlier, in the sort texts.
    EXPECT_TRUE(IsStringLess("B", "a"));
    // The bytes must be compared as unsigned: 0xc3 is then 195 and comes after "z" (122). As a
    // signed char it would be -61 and come first.
    EXPECT_TRUE(IsStringLess("z", "\xc3\xa9")) << "bytes above 127 sort after ASCII";
    // Equal texts are neither less nor greater, as a strict ordering for sorting requires.
    EXPECT_FALSE(IsStringLess("a", "a"));
    EXPECT_TRUE(IsStringGreater("b", "a"));
    EXPECT_FALSE(IsStringGreater("a", "a"));
}

TEST(EventLogEntry, SortTextsPerColumn)
{
    const CEventLogEntry entry = Entry("Bob Smith", "Signed ON", "10.0.0.1", 1234567890);
    // The time sorts by its seconds in decimal, not by the displayed text. With equal digit
    // counts, as for the ten-digit times used here, text order and number order agree.
    EXPECT_EQ(EventLogSortText(entry, EVENT_COLUMN_TIME), "1234567890");
    // Alias and event are lowercased for sorting, so "Alice" and "bob" sort by letter whatever
    // their case.
    EXPECT_EQ(EventLogSortText(entry, EVENT_COLUMN_USER), "bob smith");
    EXPECT_EQ(EventLogSortText(entry, EVENT_COLUMN_EVENT), "signed on");
    EXPECT_EQ(EventLogSortText(entry, EVENT_COLUMN_DETAIL), "10.0.0.1");
    // An entry without a contact sorts by an empty text, not by the "N/A" shown in its row, and so
    // comes before any alias when ascending.
    EXPECT_EQ(EventLogSortText(Entry(nullptr, "x", ""), EVENT_COLUMN_USER), "");
    // A null entry on either side of the comparison has to be tolerated; here it counts as equal.
    EXPECT_EQ(CompareEventLogEntries(&entry, nullptr, EVENT_COLUMN_USER, true), 0);
}

TEST(EventLogEntry, HeaderClicksFlipOrStartAscending)
{
    CEventLogSort sort;
    // The image numbers mean 1 for descending, 0 for ascending and -1 for a column that isn't the
    // sort column. A fresh sort is by time, descending.
    EXPECT_EQ(sort.GetColumnImage(EVENT_COLUMN_TIME), 1);
    EXPECT_FALSE(sort.NeedsSortOnAdd()) << "newest on top needs no sort";
    // A click on the current sort column flips the direction, while a click on another column
    // makes that one current and starts it ascending.
    sort.OnColumnClick(EVENT_COLUMN_TIME);
    EXPECT_TRUE(sort.IsAscending());
    EXPECT_EQ(sort.GetColumnImage(EVENT_COLUMN_TIME), 0);
    sort.OnColumnClick(EVENT_COLUMN_TIME);
    EXPECT_EQ(sort.GetColumnImage(EVENT_COLUMN_TIME), 1);
    sort.OnColumnClick(EVENT_COLUMN_USER);
    EXPECT_TRUE(sort.IsAscending());
    EXPECT_EQ(sort.GetColumnImage(EVENT_COLUMN_USER), 0);
    EXPECT_EQ(sort.GetColumnImage(EVENT_COLUMN_TIME), -1);
    // Putting a new row on top is right only for time descending. With any other order, such as
    // this one by user, the list must be sorted again after an add.
    EXPECT_TRUE(sort.NeedsSortOnAdd());
}

constexpr std::int32_t kAlice = 1001;
constexpr std::int32_t kBob = 1002;

// Each test gets a fresh set of accounts with "alice" logged in and two contacts: 55 is ordinary,
// 66 is blocked. Tests that need a second account add kBob themselves.
class EventLogWindowTest : public ::testing::Test
{
protected:
    EventLogWindowTest() : m_Alice(m_Accounts.AddAccount(kAlice, "alice"))
    {
        m_Alice.m_Contacts[55] = {"Zed", false};
        m_Alice.m_Contacts[66] = {"Mallory", true};
    }
    ~EventLogWindowTest() override
    {
        // Both windows are closed here whether or not the test opened them. wxWidgets deletes
        // top-level windows later, at idle time, so the idle pass is run by hand. It happens in
        // the destructor body because m_Accounts is still alive there.
        CloseEventLogDlg(kAlice);
        CloseEventLogDlg(kBob);
        DestroyNow(nullptr);
        wxTheApp->ProcessIdle();
    }
    // Posts and lets the main thread deliver.
    void Post(std::int32_t account, const char* alias, const char* event, const char* detail, bool blocked = false)
    {
        // The snapshot lives on the stack only for this call. With a null alias a null pointer is
        // passed instead, and the blocked flag has no effect.
        CContactSnapshot contact{alias ? alias : "", blocked};
        PostEventLogEntry(account, alias ? &contact : nullptr, wxString::FromUTF8(event), wxString::FromUTF8(detail));
    }
    // Posted entries reach the window through the event loop, so a test must call this between
    // posting and looking at the list.
    static void Deliver() { TestSupport::PumpFor(std::chrono::milliseconds(30)); }
    // Returns the texts from the top row down, so in the initial order the newest entry comes
    // first.
    static std::vector<wxString> Column(wxListCtrl* list, int column)
    {
        std::vector<wxString> texts;
        for (long row = 0; row < list->GetItemCount(); ++row)
            texts.push_back(list->GetItemText(row, column));
        return texts;
    }
    static int ColumnImage(wxListCtrl* list, int column)
    {
        wxListItem item;
        // GetColumn fills in only what the mask asks for, so the mask has to be set before the
        // call.
        item.SetMask(wxLIST_MASK_IMAGE);
        list->GetColumn(column, item);
        return item.GetImage();
    }

    // m_Accounts must stay declared before m_Alice: members are initialised in declaration order,
    // and m_Alice refers to the account that m_Accounts.AddAccount returns.
    CAccountsFixture m_Accounts;
    WindowTest::CTestAccount& m_Alice;
};

TEST_F(EventLogWindowTest, WindowIsMadeHiddenWithColumnsAndMenus)
{
    // The first call makes the window and later calls return the same one. It stays hidden until
    // ShowEventLogDlg is called.
    CEventLogDlg* window = GetEventLogDlg(kAlice);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(GetEventLogDlg(kAlice), window) << "one window per account";
    EXPECT_FALSE(window->IsShown());
    EXPECT_EQ(window->GetTitle(), "Event Log (alice)");
    wxListCtrl* list = window->GetList();
    ASSERT_EQ(list->GetColumnCount(), 4);
    const char* titles[] = {"Time", "User", "Event", "IP Address"};
    const int widths[] = {150, 140, 250, 110};
    // The time column holds the widest time of the locale's form, whatever it is.
    const int timeText = list->GetTextExtent(wxString::FromUTF8(WidestEventTimeText())).x;
    int total = 0;
    for (int c = 0; c < 4; ++c) {
        wxListItem item;
        item.SetMask(wxLIST_MASK_TEXT | wxLIST_MASK_WIDTH);
        list->GetColumn(c, item);
        EXPECT_EQ(item.GetText(), titles[c]);
        if (c == 0) {
            // Only the time column may be wider than its nominal width, since it grows to fit the
            // widest time text. The other three must match exactly after DPI scaling.
            EXPECT_GE(item.GetWidth(), window->FromDIP(widths[c]));
            EXPECT_GT(item.GetWidth(), timeText);
        } else {
            EXPECT_EQ(item.GetWidth(), window->FromDIP(widths[c]));
        }
        total += item.GetWidth();
    }
    EXPECT_GE(list->GetClientSize().x, total) << "every column shows at first";
    EXPECT_EQ(ColumnImage(list, 0), 1);
    EXPECT_EQ(window->GetMenuBar()->FindItem(ID_MENU_HELP_DONATE), nullptr);
    EXPECT_EQ(GetEventLogDlg(4242), nullptr) << "no window for an account that is not logged in";
}

TEST_F(EventLogWindowTest, LinesArriveNewestFirstAndBlockedOnesWithoutDetailAreDropped)
{
    CEventLogDlg* window = GetEventLogDlg(kAlice);
    Post(kAlice, "Zed", "Signed on", "10.0.0.5");
    Post(kAlice, nullptr, "Server connection lost", "");
    Post(kAlice, "Mallory", "Signed on", "", true);
    Post(kAlice, "Mallory", "Connection attempt", "10.6.6.6", true);
    Deliver();
    wxListCtrl* list = window->GetList();
    // Four entries are posted and three arrive: Mallory's first one is blocked and has no detail.
    // Her second has an address and is kept.
    ASSERT_EQ(list->GetItemCount(), 3);
    EXPECT_EQ(Column(list, 1), (std::vector<wxString>{"Mallory", "N/A", "Zed"}));
    EXPECT_EQ(Column(list, 3), (std::vector<wxString>{"10.6.6.6", "", "10.0.0.5"}));
    EXPECT_FALSE(list->GetItemText(0, 0).empty());
}

TEST_F(EventLogWindowTest, ContactNamedByIdIsLookedUpOnTheMainThread)
{
    CEventLogDlg* window = GetEventLogDlg(kAlice);
    PostEventLogEntryForContact(kAlice, 55, "Went away", "");
    PostEventLogEntryForContact(kAlice, 66, "Went away", "");   // blocked, no detail
    PostEventLogEntryForContact(kAlice, 77, "Unknown one", ""); // not a contact
    Deliver();
    // Contact 66 is dropped by the blocked rule, which shows that the flag is looked up along with
    // the alias. The unknown id 77 is still logged, as "N/A", and is on top because it came last.
    EXPECT_EQ(Column(window->GetList(), 1), (std::vector<wxString>{"N/A", "Zed"}));
}

TEST_F(EventLogWindowTest, LineWithoutAccountGoesToEveryLog)
{
    m_Accounts.AddAccount(kBob, "bob");
    CEventLogDlg* alice = GetEventLogDlg(kAlice);
    CEventLogDlg* bob = GetEventLogDlg(kBob);
    // Account 0 addresses all logs. An id that belongs to no account, such as 31337 below, must
    // leave no line in either window.
    Post(0, nullptr, "Network down", "");
    Post(kBob, nullptr, "Only Bob", "");
    Post(31337, nullptr, "Nobody's", "");
    Deliver();
    EXPECT_EQ(Column(alice->GetList(), 2), (std::vector<wxString>{"Network down"}));
    EXPECT_EQ(Column(bob->GetList(), 2), (std::vector<wxString>{"Only Bob", "Network down"}));
}

TEST_F(EventLogWindowTest, FileGetsTabbedCrLfLines)
{
    CScratchFolder logs;
    m_Alice.m_Preferences.m_Logging.m_ChatLocation = logs.GetPath();
    m_Alice.m_Preferences.m_Logging.m_LogEventsToDisk = true;
    CEventLogDlg* window = GetEventLogDlg(kAlice);
    Post(kAlice, "Zed", "Signed on", "10.0.0.5");
    Post(kAlice, nullptr, "Server lost", "");
    Deliver();
    const wxString path = window->GetEventsFilePath();
    EXPECT_EQ(path, logs.GetPath() + "/aliceEvents.txt");
    const std::string text = ReadFileToString(path.ToStdString());
    // The 2 takes in the line end itself, so the second line starts exactly at first.size().
    const std::string first = text.substr(0, text.find("\r\n") + 2);
    const std::string second = text.substr(first.size());
    // The time at the front depends on the clock, so the comparison starts at the first tab.
    EXPECT_EQ(first.substr(first.find('\t')), "\tZed\tSigned on\t10.0.0.5\t\r\n");
    EXPECT_EQ(second.substr(second.find('\t')), "\tN/A\tServer lost\t\t\r\n");
    // The file runs oldest first and the list newest first, so the first file line belongs to row
    // 1. Both must show the same time text.
    EXPECT_EQ(first.substr(0, first.find('\t')), window->GetList()->GetItemText(1, 0).ToStdString());

    // The menu-open event is sent by hand because nobody opens the menu here. The state of the
    // saved-log item is checked after the window has handled it.
    wxMenuEvent open(wxEVT_MENU_OPEN, 0, window->GetMenuBar()->GetMenu(0));
    window->GetEventHandler()->ProcessEvent(open);
    EXPECT_TRUE(window->GetMenuBar()->IsEnabled(ID_MENU_VIEW_SAVED_EVENT_LOG));
}

TEST_F(EventLogWindowTest, NoLogFolderMeansNoFileAnywhere)
{
    CScratchFolder work;
    const wxString previous = wxGetCwd();
    // With an empty folder, a careless join would give a relative path. Working in an empty
    // scratch folder makes such a stray file visible; the root folder is checked below for the
    // "/aliceEvents.txt" variant.
    wxSetWorkingDirectory(work.GetPath());
    m_Alice.m_Preferences.m_Logging.m_ChatLocation.clear();
    m_Alice.m_Preferences.m_Logging.m_LogEventsToDisk = true;
    CEventLogDlg* window = GetEventLogDlg(kAlice);
    Post(kAlice, nullptr, "Server lost", "");
    Deliver();
    // The working directory belongs to the whole process, so it is put back for the tests that
    // follow.
    wxSetWorkingDirectory(previous);
    // Having no file must not cost the line its row in the window.
    EXPECT_EQ(window->GetList()->GetItemCount(), 1);
    EXPECT_TRUE(window->GetEventsFilePath().empty());
    EXPECT_FALSE(wxFileExists(work.GetPath() + "/aliceEvents.txt"));
    EXPECT_FALSE(wxFileExists("/aliceEvents.txt"));

    wxMenuEvent open(wxEVT_MENU_OPEN, 0, window->GetMenuBar()->GetMenu(0));
    window->GetEventHandler()->ProcessEvent(open);
    EXPECT_FALSE(window->GetMenuBar()->IsEnabled(ID_MENU_VIEW_SAVED_EVENT_LOG));

    // A folder that was set but no longer exists is not created either.
    m_Alice.m_Preferences.m_Logging.m_ChatLocation = work.GetPath() + "/gone";
    // The window is already open when the preference changes, and the post must still not create
    // the folder.
    Post(kAlice, nullptr, "Server lost", "");
    Deliver();
    EXPECT_FALSE(wxDirExists(work.GetPath() + "/gone"));
}

TEST_F(EventLogWindowTest, SortingByEachColumn)
{
    CEventLogDlg* window = GetEventLogDlg(kAlice);
    struct Line {
        const char* m_Alias;
        const char* m_Event;
        const char* m_Detail;
    };
    // The mixed case is deliberate. By raw bytes "Connection lost" would come before "away"; with
    // case folded, "away" is first, as the event case below expects.
    const Line lines[] = {{"bob", "Signed on", "10.0.0.2"},
                          {"Alice", "away", "10.0.0.10"},
                          {"carol", "Connection lost", "10.0.0.1"}};
    for (const Line& line : lines) {
        CEventLogEntry entry = Entry(line.m_Alias, line.m_Event, line.m_Detail);
        // The pointer difference is the line's index, giving times 1500000000, 1500000001 and
        // 1500000002. It needs the loop variable to be a reference into the array. AddEntry is
        // called directly so that the test can choose these times.
        entry.m_Time = 1500000000 + static_cast<std::time_t>(&line - lines);
        window->AddEntry(entry);
    }
    wxListCtrl* list = window->GetList();
    EXPECT_EQ(Column(list, 1), (std::vector<wxString>{"carol", "Alice", "bob"})) << "initial order: newest first";

    struct Case {
        int m_Column;
        int m_Clicks;
        std::vector<wxString> m_Users;
        int m_Image;
    };
    // The cases share one window and each starts from the sort the previous one left, so their
    // order matters. The list starts with time descending, so the first click flips it to
    // ascending and the second flips it back.
    const Case kCases[] = {
        {EVENT_COLUMN_TIME, 1, {"bob", "Alice", "carol"}, 0},
        {EVENT_COLUMN_TIME, 1, {"carol", "Alice", "bob"}, 1},
        {EVENT_COLUMN_USER, 1, {"Alice", "bob", "carol"}, 0},
        {EVENT_COLUMN_USER, 1, {"carol", "bob", "Alice"}, 1},
        {EVENT_COLUMN_EVENT, 1, {"Alice", "carol", "bob"}, 0},
        {EVENT_COLUMN_DETAIL, 1, {"carol", "Alice", "bob"}, 0}, // "10.0.0.1" < "10.0.0.10" < "10.0.0.2"
    };
    for (const Case& c : kCases) {
        for (int i = 0; i < c.m_Clicks; ++i) {
            wxListEvent click(wxEVT_LIST_COL_CLICK, ID_EVENT_LOG_LIST);
            click.m_col = c.m_Column;
            click.SetEventObject(list);
            list->GetEventHandler()->ProcessEvent(click);
        }
        EXPECT_EQ(Column(list, 1), c.m_Users) << "column " << c.m_Column;
        // Exactly one column may carry an arrow; the previous sort column must have lost its own.
        for (int column = 0; column < 4; ++column)
            EXPECT_EQ(ColumnImage(list, column), column == c.m_Column ? c.m_Image : -1) << column;
    }

    // Sorted by "User": a new line is placed by the sort.
    wxListEvent click(wxEVT_LIST_COL_CLICK, ID_EVENT_LOG_LIST);
    // The last case left the list sorted by detail, so a single click makes "User" current and
    // ascending.
    click.m_col = EVENT_COLUMN_USER;
    click.SetEventObject(list);
    list->GetEventHandler()->ProcessEvent(click);
    // "bea" falls between "alice" and "bob", so the row must land second and not on top.
    window->AddEntry(Entry("Bea", "Signed on", "10.0.0.3"));
    EXPECT_EQ(Column(list, 1), (std::vector<wxString>{"Alice", "Bea", "bob", "carol"}));

    wxCommandEvent clear(wxEVT_MENU, ID_MENU_CLEAR);
    window->GetEventHandler()->ProcessEvent(clear);
    EXPECT_EQ(list->GetItemCount(), 0);
    EXPECT_EQ(window->GetEntryCount(), 4u) << "entries stay until the window goes";
}

// A contact that connects again and again adds a line each time: the window keeps the newest
// lines, drops the oldest (listed or cleared) and says how many it dropped.
TEST_F(EventLogWindowTest, KeepsTheNewestEntriesAndSaysHowManyWereDropped)
{
    CEventLogDlg* window = GetEventLogDlg(kAlice);
    wxListCtrl* list = window->GetList();
    wxWindow* note = window->FindWindow(ID_EVENT_LOG_DROPPED);
    ASSERT_NE(note, nullptr);
    // The number goes into both the event text and the time, so each entry can be recognised and
    // is newer than the one before. Alternating aliases make a sort by user scatter the oldest
    // entries through the list.
    const auto add = [window](std::size_t number) {
        const char* alias = number % 2 == 0 ? "Ann" : "Bob";
        window->AddEntry(Entry(alias, ("Connected " + std::to_string(number)).c_str(), "10.0.0.7",
                               1500000000 + static_cast<std::time_t>(number)));
    };
    const std::size_t bound = CEventLogDlg::MaxEntries;
    std::size_t next = 0;
    // Entries 0 to 9 are added and cleared, so they still count as entries but have no rows. The
    // second loop then fills the window exactly to its bound, which must not drop anything yet.
    for (; next < 10; ++next)
        add(next);
    wxCommandEvent clear(wxEVT_MENU, ID_MENU_CLEAR);
    window->GetEventHandler()->ProcessEvent(clear);
    for (; next < bound; ++next)
        add(next);
    EXPECT_EQ(window->GetEntryCount(), bound);
    EXPECT_EQ(window->GetDroppedCount(), 0u);
    EXPECT_FALSE(note->IsShown());

    struct Case {
        const char* name;
        int sortColumn; // -1: the initial order, newest first
        std::size_t more;
        std::size_t dropped; // in all so far
    };
    const Case kCases[] = {
        {"cleared entries go first", -1, 5, 5},
        {"then the oldest rows", -1, 10, 15},
        {"also when another order put them elsewhere", EVENT_COLUMN_USER, 3, 18},
    };
    // The cases build on each other: next and the dropped count run on, and the sort by user in
    // the last case is applied to the list the first two left.
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        if (c.sortColumn >= 0)
            window->SortByColumn(c.sortColumn);
        for (std::size_t i = 0; i < c.more; ++i)
            add(next++);
        EXPECT_EQ(window->GetEntryCount(), bound);
        EXPECT_EQ(window->GetDroppedCount(), c.dropped);
        // Of all entries added, the ten cleared ones have no row, and drops beyond those ten each
        // remove one. After 5 drops that is bound + 5 - 10, or bound - 5 rows; after 15 it is
        // bound + 15 - 10 - 5, a full list.
        EXPECT_EQ(static_cast<std::size_t>(list->GetItemCount()), next - 10 - (c.dropped > 10 ? c.dropped - 10 : 0));
        EXPECT_TRUE(note->IsShown());
        // The spaces around the number keep a count of 5 from matching inside 15.
        EXPECT_NE(note->GetLabel().Find(wxString::Format(" %lu older ", static_cast<unsigned long>(c.dropped))),
                  wxNOT_FOUND)
            << note->GetLabel();
        const std::vector<wxString> events = Column(list, EVENT_COLUMN_EVENT);
        const std::set<wxString> shown(events.begin(), events.end());
        const auto listed = [&shown](std::size_t number) {
            return shown.count(wxString::Format("Connected %lu", static_cast<unsigned long>(number))) > 0;
        };
        // With 5 dropped this loop doesn't run, since only cleared entries went. With 15 it checks
        // that rows 10 to 14 are gone.
        for (std::size_t gone = 10; gone < c.dropped; ++gone)
            EXPECT_FALSE(listed(gone)) << gone;
        EXPECT_TRUE(listed(std::max<std::size_t>(c.dropped, 10))) << "the oldest kept that has a row";
        EXPECT_TRUE(listed(next - 1)) << "the newest";
    }
}

TEST_F(EventLogWindowTest, ClosingHidesAndLogOffSavesThePlace)
{
    CEventLogDlg* window = GetEventLogDlg(kAlice);
    ShowEventLogDlg(kAlice);
    EXPECT_TRUE(window->IsShown());
    // Close(false) lets the window refuse to be destroyed. It hides instead, and the same object
    // can still be found afterwards.
    window->Close(false);
    EXPECT_FALSE(window->IsShown()) << "the close box hides";
    EXPECT_EQ(FindEventLogDlg(kAlice), window);

    ShowEventLogDlg(kAlice);
    wxKeyEvent escape(wxEVT_CHAR_HOOK);
    escape.m_keyCode = WXK_ESCAPE;
    escape.SetEventObject(window);
    window->GetEventHandler()->ProcessEvent(escape);
    EXPECT_FALSE(window->IsShown()) << "Escape hides";

    window->SetSize(33, 44, 700, 300);
    // The rectangle is read back instead of being assumed, because the window manager may adjust
    // what SetSize asked for.
    const wxRect place = window->GetRect();
    CloseEventLogDlg(kAlice);
    // FindEventLogDlg only looks, whereas GetEventLogDlg would make a new window here because the
    // account still exists.
    EXPECT_EQ(FindEventLogDlg(kAlice), nullptr);
    // The old window is fully destroyed before the next one is requested, so the place can't
    // simply come from the old object.
    DestroyNow(nullptr);
    wxTheApp->ProcessIdle();

    CEventLogDlg* again = GetEventLogDlg(kAlice);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->GetRect(), place) << "a new login finds it at its saved place";

    CloseEventLogDlg(kAlice);
    // Showing a window that has been closed doesn't make a new one; it reports one error box.
    ShowEventLogDlg(kAlice);
    ASSERT_EQ(m_Accounts.m_ErrorBoxes.size(), 1u);
    EXPECT_EQ(m_Accounts.m_ErrorBoxes[0].m_Caption, "Something very strange has happened...");
}

TEST_F(EventLogWindowTest, EightThreadsPostingArriveComplete)
{
    constexpr int kThreads = 8;
    constexpr int kLines = 1000;
    // The window is made on the main thread before any worker starts. The test needs MaxEntries to
    // be at least 8 * 1000 = 8000, or the oldest lines would be dropped.
    CEventLogDlg* window = GetEventLogDlg(kAlice);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // t is captured by value because the loop changes it while the threads run.
        threads.emplace_back([t] {
            for (int i = 0; i < kLines; ++i) {
                const CContactSnapshot contact{"thread" + std::to_string(t), false};
                PostEventLogEntry(kAlice, &contact, wxString::Format("line %d", i), wxString());
            }
        });
    }
    // The main thread handles no events while it waits here, so posting must not wait for
    // delivery, or the joins would never return.
    for (std::thread& thread : threads)
        thread.join();
    ASSERT_TRUE(TestSupport::PumpUntil([&] { return window->GetEntryCount() == kThreads * kLines; },
                                       std::chrono::seconds(120)))
        << window->GetEntryCount();
    wxListCtrl* list = window->GetList();
    ASSERT_EQ(list->GetItemCount(), kThreads * kLines);

    // Every line once, and each thread's lines in the order it posted them (newest on top).
    std::vector<int> next(kThreads, kLines - 1);
    std::set<std::pair<int, int>> seen;
    for (long row = 0; row < list->GetItemCount(); ++row) {
        // Mid(6) skips "thread" and Mid(5) below skips "line ", leaving just the numbers.
        const int thread = wxAtoi(list->GetItemText(row, 1).Mid(6));
        const int line = wxAtoi(list->GetItemText(row, 2).Mid(5));
        // These two are assertions because the number is used as an index into next.
        ASSERT_GE(thread, 0);
        ASSERT_LT(thread, kThreads);
        // Each thread's lines must count down from 999 to 0 going down the list, while lines of
        // different threads may mix freely.
        EXPECT_EQ(line, next[thread]--) << "thread " << thread;
        seen.insert({thread, line});
    }
    // 8000 distinct pairs in 8000 rows mean that no line was lost or listed twice.
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(kThreads * kLines));
}

} // namespace
