// The URL History window under Xvfb, driven through its search row, list, headers, keys and row
// menu over the account's own URL history.
#include "conversations/URLHistoryDlg.h"

#include "LogTestSupport.h"
#include "WindowLogTestSupport.h"
#include "contacts/ContactWindowServices.h"
#include "conversations/ConversationLogOpening.h"
#include "conversations/URLHistory.h"
#include "core/ErrorMessage.h"
#include "layouts/LogLayouts.h"
#include "support/FakeLauncher.h"

#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/clipbrd.h>
#include <wx/listctrl.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using namespace LogTest;
using namespace LogWindowTest;

namespace {

// Gives each test the account "alice" with four URL records, a fake launcher in place of the real
// one, and lists of prompts and error captions to check. Tests act on the window through events
// and read back its list, so they see what a user would see. A test that opens the window need not
// close it: the destructor does.
class URLHistoryWindowTest : public ::testing::Test
{
protected:
    // The records go in with times ending 600000, 800000, 700000 and 500000, which is neither
    // oldest first nor newest first. A list that merely kept the order of arrival would therefore
    // fail the row checks.
    URLHistoryWindowTest() : m_Log("alice", UrlHistoryEnvironment()), m_LauncherScope(m_Launcher)
    {
        // The replacement handler keeps only the caption of each error. It captures this, so it
        // must be taken out again before the fixture goes.
        m_PreviousErrors = SetErrorMessageHandler([this](wxWindow*, const wxString& caption, const wxString&) {
            m_Errors.push_back(caption.utf8_string());
        });
        CURLList& list = History().GetList();
        list.Add("http://recipes.example/soup", "None", "Bob", 1256600000);
        list.Add("www.photos.example/autumn", "Holiday", "Carol", 1256800000);
        list.Add("ftp://files.example/report.pdf", "None", "Bobby", 1256700000);
        // From a file someone else wrote: listed, never opened.
        list.Add("file:///etc/passwd", "None", "Mallory", 1256500000);
    }
    ~URLHistoryWindowTest() override
    {
        // Find gives null when a test never opened the window or has already closed it. The window
        // has to go here, in the destructor's body, because the members it works on, the account
        // among them, are destroyed right after the body ends.
        if (CURLHistoryDlg* window = CURLHistoryDlg::Find(m_Log.Account().GetUserId()))
            DestroyNow(window);
        // Comes after the window is destroyed, so an error raised while it closes still lands in
        // m_Errors.
        SetErrorMessageHandler(m_PreviousErrors);
    }

    // Dereferences the account's history without a check, so it serves only accounts that have
    // one.
    CURLHistory& History() { return *GetAccountURLHistory(m_Log.Account()); }
    // Shows the window with the given search text. When the account's window is already open, the
    // same window comes back with its search text replaced, and an empty string clears the search.
    CURLHistoryDlg* Open(const std::string& search = std::string())
    {
        return ShowURLHistory(m_Log.Account(), nullptr, search);
    }

    // The URLs of the rows, top to bottom.
    static std::vector<std::string> Rows(CURLHistoryDlg* window)
    {
        std::vector<std::string> rows;
        wxListCtrl* list = window->GetList();
        // GetItemText without a column reads column 0, which holds the URL.
        for (long row = 0; row < list->GetItemCount(); ++row)
            rows.push_back(list->GetItemText(row).utf8_string());
        return rows;
    }
    static long Selected(CURLHistoryDlg* window)
    {
        // Starting at -1 makes the search begin with row 0. The result is the first selected row,
        // or -1 when no row is selected.
        return window->GetList()->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
    }
    static void Select(CURLHistoryDlg* window, long row)
    {
        window->GetList()->SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    }
    static void Search(CURLHistoryDlg* window, const wxString& text)
    {
        // SetValue sends a text event just as typing does, and that event is what makes the window
        // filter again. ChangeValue would alter the field silently.
        wxDynamicCast(window->FindWindow(ID_URL_SEARCH), wxTextCtrl)->SetValue(text);
    }
    // Builds the event a list would send and processes it at once, so its effects can be checked
    // as soon as this returns. An event the list does not handle itself travels up to the window,
    // as wxListEvent is a command event. Arguments left at their defaults mean no row, no column
    // and no key.
    static void ListEvent(CURLHistoryDlg* window, wxEventType type, long row = -1, int column = -1, int key = 0)
    {
        wxListEvent event(type, ID_URL_LIST);
        event.SetEventObject(window->GetList());
        event.SetIndex(row);
        event.SetColumn(column);
        event.SetKeyCode(key);
        window->GetList()->GetEventHandler()->ProcessEvent(event);
    }
    // The image index of each header, left to right. The header tests show what they mean: -1 is
    // no arrow, 0 is ascending and 1 is descending.
    static std::vector<int> ColumnImages(CURLHistoryDlg* window)
    {
        std::vector<int> images;
        for (int column = 0; column < window->GetList()->GetColumnCount(); ++column) {
            wxListItem item;
            // GetColumn fills in only what the mask asks for; without this the image would not be
            // read.
            item.SetMask(wxLIST_MASK_IMAGE);
            window->GetList()->GetColumn(column, item);
            images.push_back(item.GetImage());
        }
        return images;
    }
    // Right-clicks the row and chooses the menu item.
    void ChooseFromRowMenu(CURLHistoryDlg* window, long row, int id)
    {
        // The selection must come first: with no row selected, the window shows no menu at all.
        Select(window, row);
        // The answer has to be in place before the event is sent, because the menu is shown and
        // answered while the event is being processed.
        m_Prompts->m_MenuChoice = id;
        ListEvent(window, wxEVT_LIST_ITEM_RIGHT_CLICK, row);
        // Back to no choice, so that a later menu does not repeat this one.
        m_Prompts->m_MenuChoice = 0;
    }

    CLogAccount m_Log;
    // Must stay above m_LauncherScope: members are built in the order of their declaration, and
    // the scope is handed this launcher in its constructor.
    CFakeLauncher m_Launcher;
    CFakeLauncher::CScope m_LauncherScope;
    CPromptsScope m_Prompts;
    // Captions of the errors reported so far, oldest first. Nothing clears it within a test.
    std::vector<std::string> m_Errors;
    CErrorMessageHandler m_PreviousErrors;
};

// The starting records by falling time: 1256800000, 1256700000, 1256600000, 1256500000. Row
// numbers used by the tests on a freshly opened window refer to this order.
const std::vector<std::string> kNewestFirst = {"www.photos.example/autumn", "ftp://files.example/report.pdf",
                                               "http://recipes.example/soup", "file:///etc/passwd"};

} // namespace

TEST_F(URLHistoryWindowTest, OpensWithTheSearchTextNewestFirst)
{
    // "Dave" occurs in no URL, comment or sender, so the empty list shows that the opening text is
    // applied as a filter and not just put in the field.
    CURLHistoryDlg* window = Open("Dave");
    EXPECT_EQ(window->GetTitle(), "URL History (alice)");
    EXPECT_TRUE(window->IsShown());
    EXPECT_EQ(wxWindow::FindFocus(), window->FindWindow(ID_URL_SEARCH));
    EXPECT_TRUE(Rows(window).empty()) << "an alias in no record";
    // Only the fourth header, the time, has an arrow, and it points to descending order.
    EXPECT_EQ(ColumnImages(window), (std::vector<int>{-1, -1, -1, 1}));

    Search(window, "");
    EXPECT_EQ(Rows(window), kNewestFirst);
    wxListCtrl* list = window->GetList();
    EXPECT_EQ(list->GetItemText(0, URL_COLUMN_COMMENT), "Holiday");
    EXPECT_EQ(list->GetItemText(0, URL_COLUMN_SENDER), "Carol");
    // The expected text is formatted here in the same way, so the check holds in whatever locale
    // and time zone the test runs.
    EXPECT_EQ(list->GetItemText(0, URL_COLUMN_TIME), wxDateTime(static_cast<time_t>(1256800000)).Format("%c"));

    // A second show is the same window with the new text.
    EXPECT_EQ(Open("bob"), window);
    // The search ignores case and matches parts of words: "bob" finds the senders Bob and Bobby.
    // Bobby's record is the newer, so it comes first.
    EXPECT_EQ(Rows(window),
              (std::vector<std::string>{"ftp://files.example/report.pdf", "http://recipes.example/soup"}));
    // The contact list's seam opens it too, with no search text.
    InstallConversationLogServices();
    // All four rows come back below, which shows that this call also clears the "bob" left by the
    // previous one.
    GetContactWindowServices().m_ShowUrlHistory(m_Log.Account(), nullptr);
    EXPECT_EQ(CURLHistoryDlg::Find(m_Log.Account().GetUserId()), window);
    EXPECT_EQ(Rows(window), kNewestFirst);
}

TEST_F(URLHistoryWindowTest, SearchFieldsDecideWhatIsShown)
{
    struct Case
    {
        const char* Text;
        bool All, Comment, URL, Sender;
        std::vector<std::string> Rows;
    };
    // With All on, every field is searched. With it off, only the ticked fields count, so "bob"
    // with nothing ticked finds nothing, while an empty text shows all rows whatever is ticked.
    // Neighbouring cases with the same text differ only in their boxes: "re" is found in "report"
    // and "recipes" when the URL is searched, but in no comment or sender. "None" is an ordinary
    // comment text here and can be searched for.
    const Case kCases[] = {
        {"bob", true, false, false, false, {"ftp://files.example/report.pdf", "http://recipes.example/soup"}},
        {"HOLIDAY", true, false, false, false, {"www.photos.example/autumn"}},
        {"bob", false, false, false, false, {}},
        {"holiday", false, false, true, true, {}},
        {"holiday", false, true, false, false, {"www.photos.example/autumn"}},
        {"re", false, false, true, false, {"ftp://files.example/report.pdf", "http://recipes.example/soup"}},
        {"re", false, true, false, true, {}},
        {"none", false, true, false, false,
         {"ftp://files.example/report.pdf", "http://recipes.example/soup", "file:///etc/passwd"}},
        {"", false, false, false, false, kNewestFirst},
    };
    // One window serves all cases, so each case must set all four boxes and the text; whatever it
    // left out would carry over from the case before.
    CURLHistoryDlg* window = Open();
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.Text);
        SetCheck(window, ID_URL_ALL, c.All);
        // The three field boxes can be used only while All is off. This is checked right after All
        // changes, before the boxes themselves are set.
        for (int id : {ID_URL_COMMENT, ID_URL_URL, ID_URL_SENDER})
            EXPECT_EQ(window->FindWindow(id)->IsEnabled(), !c.All) << id;
        SetCheck(window, ID_URL_COMMENT, c.Comment);
        SetCheck(window, ID_URL_URL, c.URL);
        SetCheck(window, ID_URL_SENDER, c.Sender);
        // Set last, so that the rows are read with the boxes and the text of this case both in
        // place.
        Search(window, c.Text);
        EXPECT_EQ(Rows(window), c.Rows);
    }
}

TEST_F(URLHistoryWindowTest, HeaderClicksSortAndShowTheDirection)
{
    CURLHistoryDlg* window = Open();
    struct Case
    {
        int Column;
        std::vector<std::string> Rows;
        std::vector<int> Images;
    };
    // The cases run in order on one window, and each click builds on the last. A click on the
    // column already sorted reverses it, while a click on another column starts ascending. So the
    // first click on the URL header gives image 0 and the second gives 1, and moving on to the
    // sender starts again at 0: Bob, Bobby, Carol, Mallory.
    const Case kCases[] = {
        // The date starts descending: the first click turns it round.
        {URL_COLUMN_TIME,
         {"file:///etc/passwd", "http://recipes.example/soup", "ftp://files.example/report.pdf",
          "www.photos.example/autumn"},
         {-1, -1, -1, 0}},
        {URL_COLUMN_URL,
         {"file:///etc/passwd", "ftp://files.example/report.pdf", "http://recipes.example/soup",
          "www.photos.example/autumn"},
         {0, -1, -1, -1}},
        {URL_COLUMN_URL,
         {"www.photos.example/autumn", "http://recipes.example/soup", "ftp://files.example/report.pdf",
          "file:///etc/passwd"},
         {1, -1, -1, -1}},
        {URL_COLUMN_SENDER,
         {"http://recipes.example/soup", "ftp://files.example/report.pdf", "www.photos.example/autumn",
          "file:///etc/passwd"},
         {-1, -1, 0, -1}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.Column);
        // A header click belongs to no row, hence -1.
        ListEvent(window, wxEVT_LIST_COL_CLICK, -1, c.Column);
        EXPECT_EQ(Rows(window), c.Rows);
        EXPECT_EQ(ColumnImages(window), c.Images);
    }
    // A refresh keeps the order.
    Search(window, "example");
    // "example" drops only the file URL. The other three stay in sender order, Bob, Bobby, Carol,
    // where a return to newest first would have put Carol's on top.
    EXPECT_EQ(Rows(window), (std::vector<std::string>{"http://recipes.example/soup", "ftp://files.example/report.pdf",
                                                      "www.photos.example/autumn"}));
}

TEST_F(URLHistoryWindowTest, DeletingSelectsTheNextRowAndRemovesTheRecord)
{
    struct Case
    {
        const char* Label;
        long Row;
        int Key;  // 0: the row menu
        std::vector<std::string> Rows;
        long Selected;
    };
    // Each case works on the rows the previous one left. The selection stays at the same index,
    // which now holds the following row: deleting row 1 of three selects row 1 of two. When the
    // last row goes, the one above is selected, so deleting row 1 of two selects row 0. An empty
    // list has no selection, which reads as -1.
    const Case kCases[] = {
        {"the first, by Delete", 0, WXK_DELETE,
         {"ftp://files.example/report.pdf", "http://recipes.example/soup", "file:///etc/passwd"}, 0},
        {"the last but one, by Backspace", 1, WXK_BACK, {"ftp://files.example/report.pdf", "file:///etc/passwd"}, 1},
        {"the last, by keypad Delete", 1, WXK_NUMPAD_DELETE, {"ftp://files.example/report.pdf"}, 0},
        {"the only one, from the menu", 0, 0, {}, -1},
    };
    CURLHistoryDlg* window = Open();
    // Other keys delete nothing.
    Select(window, 0);
    ListEvent(window, wxEVT_LIST_KEY_DOWN, 0, -1, 'x');
    EXPECT_EQ(Rows(window), kNewestFirst);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.Label);
        // Taken before the deletion, since afterwards the same index holds another URL or none.
        const std::string target = Rows(window)[c.Row];
        if (c.Key != 0) {
            Select(window, c.Row);
            ListEvent(window, wxEVT_LIST_KEY_DOWN, c.Row, -1, c.Key);
        } else {
            ChooseFromRowMenu(window, c.Row, ID_URL_DELETE);
        }
        EXPECT_EQ(Rows(window), c.Rows);
        EXPECT_EQ(Selected(window), c.Selected);
        // The row could vanish while its record stayed in the history, so the record is looked up
        // as well.
        EXPECT_EQ(History().GetList().Find(target), nullptr);
    }
    EXPECT_EQ(History().GetList().GetCount(), 0u);
}

TEST_F(URLHistoryWindowTest, CommentsChangeThroughTheRowMenuAndAreSavedOnClose)
{
    CURLHistoryDlg* window = Open();
    // No row has been selected yet in this new window, and a right-click event alone does not
    // select one.
    ListEvent(window, wxEVT_LIST_ITEM_RIGHT_CLICK, 2);
    EXPECT_TRUE(m_Prompts->m_MenuLabels.empty()) << "no menu without a selected row";

    struct Case
    {
        std::optional<wxString> Answer;
        const char* Comment;
    };
    // The first answer changes the comment. An empty answer and no answer at all must both leave
    // it as it is, so all three cases expect the same text.
    const Case kCases[] = {{wxString("Soup recipes"), "Soup recipes"},
                           {wxString(), "Soup recipes"},
                           {std::nullopt, "Soup recipes"}};
    for (const Case& c : kCases) {
        m_Prompts->m_TextAnswer = c.Answer;
        // Row 2 is the soup recipe in newest-first order. The edits do not move it, so the index
        // holds for all the cases.
        ChooseFromRowMenu(window, 2, ID_URL_EDIT_COMMENT);
        EXPECT_EQ(window->GetList()->GetItemText(2, URL_COLUMN_COMMENT), c.Comment);
    }
    // The menu has been shown three times by now, yet the list holds the labels of a single menu.
    EXPECT_EQ(m_Prompts->m_MenuLabels, (std::vector<std::string>{"&Edit Comment...", "Edit &URL", "&Delete", "",
                                                                 "&Copy URL to Clipboard"}));
    // The first question is the one that counts here: it ends with "None", the comment the record
    // had before any edit.
    EXPECT_EQ(m_Prompts->m_TextAsked[0], "New comment:|Change URL comment for http://recipes.example/soup|None");

    // Saved when the window goes; the next window shows it from the file.
    DestroyNow(window);
    EXPECT_NE(ReadBytes(History().GetFilePath()).find("<Comment>Soup recipes</Comment>"), std::string::npos);
    // Empties the records in memory, so that what the next window shows can only have come from
    // the file.
    History().GetList().Clear();
    ASSERT_TRUE(History().LoadFile());
    window = Open("soup");
    ASSERT_EQ(Rows(window), std::vector<std::string>{"http://recipes.example/soup"});
    EXPECT_EQ(window->GetList()->GetItemText(0, URL_COLUMN_COMMENT), "Soup recipes");
}

TEST_F(URLHistoryWindowTest, EditingAUrlInPlace)
{
    CURLHistoryDlg* window = Open();
    wxListCtrl* list = window->GetList();
    // Row 0 is the photo album. The menu item starts the list's own label editor on that row.
    ChooseFromRowMenu(window, 0, ID_URL_EDIT_URL);
    ASSERT_TRUE(window->IsEditingLabel());
    ASSERT_TRUE(list->GetEditControl());

    // An empty URL is refused; the old one stays.
    list->GetEditControl()->SetValue("");
    // The argument tells whether to cancel, so false accepts the text in the editor. The refusal
    // that follows is therefore the window's decision and not a cancelled edit.
    list->EndEditLabel(false);
    Settle();
    EXPECT_FALSE(window->IsEditingLabel());
    // The window's own editing state and the list's edit control are checked separately; both have
    // to be finished before another edit can start cleanly.
    EXPECT_FALSE(list->GetEditControl());
    EXPECT_EQ(list->GetItemText(0), "www.photos.example/autumn");
    EXPECT_TRUE(History().GetList().Find("www.photos.example/autumn"));

    ChooseFromRowMenu(window, 0, ID_URL_EDIT_URL);
    list->GetEditControl()->SetValue("https://photos.example/autumn");
    list->EndEditLabel(false);
    Settle();
    EXPECT_EQ(list->GetItemText(0), "https://photos.example/autumn");
    const CURLRecord* edited = History().GetList().Find("https://photos.example/autumn");
    ASSERT_TRUE(edited);
    // The comment is still there, so the edit changed the URL of the existing record and did not
    // replace it with a new one.
    EXPECT_EQ(edited->GetComment(), "Holiday");
    EXPECT_EQ(History().GetList().Find("www.photos.example/autumn"), nullptr);
}

TEST_F(URLHistoryWindowTest, EscapeEndsAnEditBeforeItClosesTheWindow)
{
    CURLHistoryDlg* window = Open();
    // Becomes null by itself when the window is destroyed, so it can be tested after that without
    // touching a dead object.
    wxWeakRef<CURLHistoryDlg> alive(window);
    // Escape as it is delivered: the window's hook first, then the focused control.
    const auto escape = [window](wxWindow* focused) {
        wxKeyEvent hook(wxEVT_CHAR_HOOK);
        hook.m_keyCode = WXK_ESCAPE;
        hook.SetEventObject(focused);
        window->GetEventHandler()->ProcessEvent(hook);
        // A hook event that was not skipped has been used up by the window, and the focused
        // control never gets to see the key.
        if (!hook.GetSkipped())
            return;
        wxKeyEvent key(wxEVT_CHAR);
        key.m_keyCode = WXK_ESCAPE;
        key.SetEventObject(focused);
        focused->GetEventHandler()->ProcessEvent(key);
    };
    ChooseFromRowMenu(window, 1, ID_URL_EDIT_URL);
    ASSERT_TRUE(window->IsEditingLabel());
    wxTextCtrl* editor = window->GetList()->GetEditControl();
    ASSERT_TRUE(editor);
    // Changed but not accepted. The text must be gone after Escape, otherwise ending the edit
    // would have applied it.
    editor->SetValue("http://changed.example");
    escape(editor);
    Settle();
    ASSERT_TRUE(alive) << "the first Escape only ends the edit";
    EXPECT_FALSE(window->IsEditingLabel());
    EXPECT_FALSE(window->GetList()->GetEditControl());
    EXPECT_EQ(window->GetList()->GetItemText(1), "ftp://files.example/report.pdf");

    escape(window->GetList());
    // Closing does not destroy the window at once, so events are run until the weak reference
    // turns null.
    EXPECT_TRUE(TestSupport::PumpUntil([&alive] { return !alive; }));
    EXPECT_EQ(CURLHistoryDlg::Find(m_Log.Account().GetUserId()), nullptr);
}

TEST_F(URLHistoryWindowTest, ActivatedRowsOpenOnlyWebFtpAndMailLinks)
{
    CURLHistoryDlg* window = Open();
    struct Case
    {
        long Row;
        std::vector<wxString> Opened;
        std::vector<std::string> Errors;
    };
    const Case kCases[] = {
        {0, {"http://www.photos.example/autumn"}, {}},
        {1, {"http://www.photos.example/autumn", "ftp://files.example/report.pdf"}, {}},
        {3, {"http://www.photos.example/autumn", "ftp://files.example/report.pdf"}, {"Error: Link Not Opened"}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.Row);
        ListEvent(window, wxEVT_LIST_ITEM_ACTIVATED, c.Row);
        EXPECT_EQ(m_Launcher.m_OpenedUrls, c.Opened);
        EXPECT_EQ(m_Errors, c.Errors);
    }

    ChooseFromRowMenu(window, 2, ID_URL_COPY);
    // The clipboard can be read only while it is open, and it must be closed again for others to
    // use. GetData copies the text into the data object, so the text stays readable after Close.
    ASSERT_TRUE(wxTheClipboard->Open());
    wxTextDataObject copied;
    EXPECT_TRUE(wxTheClipboard->GetData(copied));
    wxTheClipboard->Close();
    EXPECT_EQ(copied.GetText(), "http://recipes.example/soup");
}

namespace {

// A contact keeps sending messages full of new URLs while the window is open.
class URLHistoryTrimTest : public URLHistoryWindowTest
{
protected:
    // Sends the URLs in messages of at most MaxURLsPerMessage each. For twice that number plus
    // three, two full messages and one of three go out. The number at the end of each URL makes it
    // new, so none is a repeat of an earlier one.
    void Receive(std::size_t urls)
    {
        while (urls > 0) {
            const std::size_t count = std::min(urls, CURLList::MaxURLsPerMessage);
            std::string text;
            for (std::size_t i = 0; i < count; ++i)
                text += "http://peer.example/" + std::to_string(m_Sent++) + " ";
            m_Log.Account().AddUrlsToHistory(text, "Bob");
            urls -= count;
        }
    }
    // Messages until the history trims itself once; a history that never trims fails the test
    // rather than growing until the run's time limit.
    void ReceiveUntilTrimmed()
    {
        // Enough messages to take an empty history past its limit. The division rounds down, so
        // one extra message covers the remainder and one is to spare. With a limit of 10 and 3 per
        // message this would be 5, and the fourth message already makes 12.
        const std::size_t bound = CURLList::MaxRecords / CURLList::MaxURLsPerMessage + 2;
        std::size_t before = History().GetList().GetCount();
        for (std::size_t message = 0; message < bound; ++message) {
            Receive(CURLList::MaxURLsPerMessage);
            // A trim is recognised by the count falling. This works because a trim removes more
            // records than one message adds; were it fewer, the count would still rise.
            if (History().GetList().GetCount() < before)
                return;
            before = History().GetList().GetCount();
        }
        ADD_FAILURE() << "the history never trimmed itself";
    }
    // Every row shows a record the history still holds, with its texts.
    ::testing::AssertionResult RowsShowHeldRecords(CURLHistoryDlg* window)
    {
        wxListCtrl* list = window->GetList();
        for (long row = 0; row < list->GetItemCount(); ++row) {
            // Looked up by the text on screen and not through anything the row stores, so a row
            // left behind by a trimmed record is found out.
            const CURLRecord* record = History().GetList().Find(list->GetItemText(row).utf8_string());
            if (!record)
                return ::testing::AssertionFailure() << "row " << row << " shows " << list->GetItemText(row)
                                                     << ", which went";
            if (list->GetItemText(row, URL_COLUMN_COMMENT).utf8_string() != record->GetComment())
                return ::testing::AssertionFailure() << "row " << row << " shows another comment";
        }
        return ::testing::AssertionSuccess();
    }
    // The row of the oldest record held: the first to go at the next trim.
    long OldestRow(CURLHistoryDlg* window)
    {
        const std::vector<std::string> rows = Rows(window);
        // The front of the records is the oldest. There has to be at least one record.
        const std::string oldest = History().GetList().GetRecords().front()->GetTarget();
        const auto found = std::find(rows.begin(), rows.end(), oldest);
        // Gives -1 when the oldest record has no row, as for URLs that came in after the last
        // refresh. Callers check for that before using the index.
        return found == rows.end() ? -1 : static_cast<long>(found - rows.begin());
    }

    // Counts on through the whole test and never starts again, which keeps all the received URLs
    // distinct.
    std::size_t m_Sent = 0;
};

} // namespace

TEST_F(URLHistoryTrimTest, RowsOfTrimmedRecordsLeaveTheListAndTheRestStillWork)
{
    CURLHistoryDlg* window = Open();
    wxListCtrl* list = window->GetList();
    // Fills the history exactly to its limit, counting the four records it starts with, so that
    // the next message is the one that causes a trim.
    Receive(CURLList::MaxRecords - History().GetList().GetCount());
    // Received URLs get their rows only at a refresh. Without it the list would still show just
    // the first four records.
    window->RefreshList();
    ASSERT_EQ(static_cast<std::size_t>(list->GetItemCount()), CURLList::MaxRecords);

    // One more message: the oldest records go, and their rows with them; the new URLs wait for
    // the next refresh.
    Receive(CURLList::MaxURLsPerMessage);
    // What arrived minus what is held. Were the limit 1000 with 10 URLs per message and 900
    // records left, 110 would have gone.
    const std::size_t gone = CURLList::MaxRecords + CURLList::MaxURLsPerMessage - History().GetList().GetCount();
    ASSERT_GT(gone, CURLList::MaxURLsPerMessage) << "the history trimmed itself";
    // All the records that went had rows, as they were the oldest, and the new message has none
    // yet. So the list shrinks by exactly the number gone.
    EXPECT_EQ(static_cast<std::size_t>(list->GetItemCount()), CURLList::MaxRecords - gone);
    EXPECT_TRUE(RowsShowHeldRecords(window));
    for (const std::string& url : kNewestFirst)
        EXPECT_FALSE(History().GetList().Find(url)) << url;

    // Every row operation on the rows left, on the row of the oldest record.
    ListEvent(window, wxEVT_LIST_COL_CLICK, -1, URL_COLUMN_URL);
    EXPECT_TRUE(RowsShowHeldRecords(window));
    // Looked up after the header click, because sorting has moved the rows.
    const long last = OldestRow(window);
    ASSERT_GE(last, 0);
    // Kept as a copy, since the row's text is about to be edited.
    const std::string oldest = Rows(window)[static_cast<std::size_t>(last)];

    ListEvent(window, wxEVT_LIST_ITEM_ACTIVATED, last);
    EXPECT_EQ(m_Launcher.m_OpenedUrls, std::vector<wxString>{wxString::FromUTF8(oldest)});

    ChooseFromRowMenu(window, last, ID_URL_COPY);
    ASSERT_TRUE(wxTheClipboard->Open());
    wxTextDataObject copied;
    EXPECT_TRUE(wxTheClipboard->GetData(copied));
    wxTheClipboard->Close();
    EXPECT_EQ(copied.GetText().utf8_string(), oldest);

    m_Prompts->m_TextAnswer = wxString("read later");
    ChooseFromRowMenu(window, last, ID_URL_EDIT_COMMENT);
    EXPECT_EQ(History().GetList().Find(oldest)->GetComment(), "read later");
    EXPECT_EQ(list->GetItemText(last, URL_COLUMN_COMMENT), "read later");

    ChooseFromRowMenu(window, last, ID_URL_EDIT_URL);
    ASSERT_TRUE(list->GetEditControl());
    list->GetEditControl()->SetValue("https://edited.example/");
    list->EndEditLabel(false);
    Settle();
    // The row is expected at the same index although the list is sorted by URL: an edit does not
    // sort again, so the index remains good for the deletion below.
    EXPECT_EQ(list->GetItemText(last), "https://edited.example/");
    // The edited record is still at the front, so a new URL does not make it any younger.
    EXPECT_EQ(History().GetList().GetRecords().front()->GetTarget(), "https://edited.example/");

    const long rows = list->GetItemCount();
    ChooseFromRowMenu(window, last, ID_URL_DELETE);
    EXPECT_EQ(list->GetItemCount(), rows - 1);
    EXPECT_FALSE(History().GetList().Find("https://edited.example/"));
    EXPECT_TRUE(RowsShowHeldRecords(window));
}

TEST_F(URLHistoryTrimTest, ATrimDuringAQuestionOrAnEditInPlaceLeavesTheGoneRecordAlone)
{
    CURLHistoryDlg* window = Open();
    wxListCtrl* list = window->GetList();
    Receive(CURLList::MaxRecords - History().GetList().GetCount());
    window->RefreshList();

    // The comment is asked for while messages trim the record away.
    const long asked = OldestRow(window);
    ASSERT_GE(asked, 0);
    // The URL is kept, as the row index means nothing once the trim has removed rows.
    const std::string goneUrl = Rows(window)[static_cast<std::size_t>(asked)];
    m_Prompts->m_TextAnswer = wxString("too late");
    // Runs while the question for the new comment is open, so the answer arrives after the record
    // it was meant for has gone.
    m_Prompts->m_WhileAsking = [this] { ReceiveUntilTrimmed(); };
    ChooseFromRowMenu(window, asked, ID_URL_EDIT_COMMENT);
    EXPECT_FALSE(History().GetList().Find(goneUrl));
    EXPECT_TRUE(RowsShowHeldRecords(window));
    // Looks at all the records, because the late answer must not end up on a different one that
    // has taken the old one's place.
    for (const auto& record : History().GetList().GetRecords())
        EXPECT_NE(record->GetComment(), "too late") << record->GetTarget();

    // The URL is being edited in place when its record goes: the edit ends unapplied.
    const long edited = OldestRow(window);
    // The record now at the front survived the first trim and already had a row, so it is found
    // without a refresh.
    ASSERT_GE(edited, 0);
    const std::string editedUrl = Rows(window)[static_cast<std::size_t>(edited)];
    ChooseFromRowMenu(window, edited, ID_URL_EDIT_URL);
    ASSERT_TRUE(window->IsEditingLabel());
    list->GetEditControl()->SetValue("https://never.example/");
    // The history trims itself with the editor still open on the row of the record that goes.
    ReceiveUntilTrimmed();
    Settle();
    EXPECT_FALSE(window->IsEditingLabel());
    EXPECT_FALSE(list->GetEditControl());
    EXPECT_FALSE(History().GetList().Find(editedUrl));
    EXPECT_FALSE(History().GetList().Find("https://never.example/"));
    EXPECT_TRUE(RowsShowHeldRecords(window));
    const std::vector<std::string> rows = Rows(window);
    // The new URL must be in neither the records nor the rows; text left in the list alone would
    // be just as wrong.
    EXPECT_EQ(std::find(rows.begin(), rows.end(), "https://never.example/"), rows.end());
}
