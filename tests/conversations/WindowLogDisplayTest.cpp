// The "Log Display / Search" window under Xvfb, driven through its controls and menus over logs
// written by the account's own writers.
#include "conversations/LogDisplayDlg.h"

#include "LogTestSupport.h"
#include "WindowLogTestSupport.h"
#include "conversations/ConversationLogOpening.h"
#include "conversations/URLHistory.h"
#include "core/ChatTextCtrl.h"
#include "core/ErrorMessage.h"
#include "layouts/LogLayouts.h"
#include "support/FakeLauncher.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/clipbrd.h>
#include <wx/menu.h>
#include <wx/textctrl.h>
#include <wx/treectrl.h>

#include <memory>
#include <vector>

using namespace LogTest;
using namespace LogWindowTest;

namespace {

const wxDateTime kToday = Moment(2009, 10, 27);
const wxDateTime kYesterday = Moment(2009, 10, 26);
const wxDateTime kLastWeek = Moment(2009, 10, 20);

// Each test writes logs with Write, opens a window with Open or OpenSettled, drives it by control
// id and compares what the controls then show. Scanning and loading go on across turns of the
// event loop, so a step that starts either one has to be followed by Idle before the tree or the
// text is read.
class LogDisplayWindowTest : public ::testing::Test
{
protected:
    // Members are built in the order of their declaration, so the clock is already fixed when the
    // account is made, and the launcher exists before the scope that takes it. Reordering the
    // fields below changes this.
    LogDisplayWindowTest() : m_Clock(kToday), m_Log("alice", UrlHistoryEnvironment()), m_LauncherScope(m_Launcher)
    {
        m_Bob = m_Log.AddContact("bob", 1001, "Bob");
        m_Carol = m_Log.AddContact("carol", 1003, "Carol");
        // Keeps the captions only; the message text is dropped. The handler captures this, so the
        // destructor has to put the previous one back before the fixture is gone.
        m_PreviousErrors = SetErrorMessageHandler([this](wxWindow*, const wxString& caption, const wxString&) {
            m_Errors.push_back(caption.utf8_string());
        });
    }
    // The body runs before any member is destroyed, so the windows go away while the account, the
    // prompts, the launcher and the error handler they may still use are in place.
    ~LogDisplayWindowTest() override
    {
        // A window that has already closed leaves an empty reference here, and DestroyNow accepts
        // the null it gives.
        for (wxWeakRef<CLogDisplayDlg>& window : m_Windows)
            DestroyNow(window.get());
        SetErrorMessageHandler(m_PreviousErrors);
    }

    void Write(const ContactPtr& contact, const wxDateTime& day, const std::string& text, bool sent = false)
    {
        // The writer runs under a clock fixed at the message's own day rather than at kToday, so a
        // line for kYesterday is written as if that day were the present one.
        CFixedLogClock clock(day);
        // The number rises with every call, whichever contact is written to, so no two lines of a
        // test share one. A sent line carries the account's name and a received one the contact's
        // alias, which is why the texts show up as "alice: ..." or "Bob: ...".
        LogConversationMessage(m_Log.Account(), *contact, text, day, ++m_Number, sent ? "alice" : contact->GetAlias(),
                               sent ? ELogDirection::Sent : ELogDirection::Received);
    }

    // Returns without turning the event loop, so the first scan is still under way; the close test
    // depends on that. An empty alias opens the window without a contact.
    CLogDisplayDlg* Open(const std::string& alias = std::string())
    {
        CLogDisplayDlg* window = ShowLogViewer(m_Log.Account(), nullptr, alias);
        m_Windows.emplace_back(window);
        return window;
    }
    CLogDisplayDlg* OpenSettled(const std::string& alias = std::string())
    {
        CLogDisplayDlg* window = Open(alias);
        // EXPECT and not ASSERT, because a fatal assertion needs a function that returns void and
        // this one returns the window.
        EXPECT_TRUE(Idle(window));
        return window;
    }
    static bool Idle(CLogDisplayDlg* window)
    {
        return TestSupport::PumpUntil([window] { return !window->GetController().IsBusy(); });
    }

    // The labels under the tree's root, in order.
    static std::vector<std::string> TreeLabels(CLogDisplayDlg* window)
    {
        std::vector<std::string> labels;
        wxTreeCtrl* tree = window->GetTree();
        wxTreeItemIdValue cookie;
        // The cookie holds the place in the iteration: GetFirstChild sets it and GetNextChild
        // moves it on, so both have to be given the same variable. Only direct children of the
        // root are visited.
        for (wxTreeItemId item = tree->GetFirstChild(tree->GetRootItem(), cookie); item.IsOk();
             item = tree->GetNextChild(tree->GetRootItem(), cookie))
            labels.push_back(tree->GetItemText(item).utf8_string());
        return labels;
    }
    // The first child with exactly this label wins. Without a match the returned id is invalid, so
    // a caller has to test IsOk, as Show does.
    static wxTreeItemId TreeItem(CLogDisplayDlg* window, const std::string& label)
    {
        wxTreeCtrl* tree = window->GetTree();
        wxTreeItemIdValue cookie;
        for (wxTreeItemId item = tree->GetFirstChild(tree->GetRootItem(), cookie); item.IsOk();
             item = tree->GetNextChild(tree->GetRootItem(), cookie)) {
            if (tree->GetItemText(item).utf8_string() == label)
                return item;
        }
        return wxTreeItemId();
    }
    // Selects the node as a click would and waits for its logs.
    static void Show(CLogDisplayDlg* window, const std::string& label)
    {
        const wxTreeItemId item = TreeItem(window, label);
        ASSERT_TRUE(item.IsOk()) << label;
        // SelectItem sends the tree's selection event itself, so no event has to be built by hand
        // here as the check boxes and choices need.
        window->GetTree()->SelectItem(item);
        ASSERT_TRUE(Idle(window));
    }
    static void TypeSearch(CLogDisplayDlg* window, const wxString& text)
    {
        // SetValue sends a text event, where ChangeValue would not, and through it the window
        // learns of the typing. The whole text arrives as a single change, not letter by letter.
        wxDynamicCast(window->FindWindow(ID_LOG_SEARCH_TEXT), wxTextCtrl)->SetValue(text);
    }
    static bool IsEnabled(CLogDisplayDlg* window, int id) { return window->FindWindow(id)->IsEnabled(); }
    static bool IsChecked(CLogDisplayDlg* window, int id)
    {
        return wxDynamicCast(window->FindWindow(id), wxCheckBox)->GetValue();
    }
    // The colour of the character at the position as the text control shows it.
    static wxColour ColourAt(CLogDisplayDlg* window, long position)
    {
        wxTextAttr style;
        window->GetText()->GetStyle(position, style);
        return style.GetTextColour();
    }
    // Position (in characters) of the text in the control's value.
    static long Find(CLogDisplayDlg* window, const wxString& text, size_t from = 0)
    {
        const size_t found = window->GetText()->GetValue().find(text, from);
        return found == wxString::npos ? -1 : static_cast<long>(found);
    }

    // The current match is red and a match that has been left is green. Both have to equal the
    // colours the window really applies, since the tests compare them exactly.
    const wxColour m_Highlight{255, 0, 0};
    const wxColour m_Unhighlight{40, 140, 40};
    CFixedLogClock m_Clock;
    CLogAccount m_Log;
    CFakeLauncher m_Launcher;
    CFakeLauncher::CScope m_LauncherScope;
    CPromptsScope m_Prompts;
    ContactPtr m_Bob;
    ContactPtr m_Carol;
    int m_Number = 0;
    // Weak references, because some tests close their window themselves and wxWidgets then deletes
    // it.
    std::vector<wxWeakRef<CLogDisplayDlg>> m_Windows;
    std::vector<std::string> m_Errors;
    CErrorMessageHandler m_PreviousErrors;
};

} // namespace

// Opening for "Bob" has to act like a search by user that is already filled in: one folder, its
// logs loaded without a click, and the filter box checked. Reset then has to undo all of it.
TEST_F(LogDisplayWindowTest, OpenedForAContactShowsItsFolderAndTheUserFilter)
{
    Write(m_Bob, kYesterday, "older");
    Write(m_Bob, kToday, "newer");
    Write(m_Carol, kToday, "carol's");

    CLogDisplayDlg* window = OpenSettled("Bob");
    EXPECT_EQ(window->GetTitle(), "Log Display / Search (alice)");
    EXPECT_TRUE(window->IsShown());
    EXPECT_EQ(TreeLabels(window), std::vector<std::string>{"Bob"});
    EXPECT_EQ(window->GetTree()->GetItemText(window->GetTree()->GetRootItem()), "Contacts");
    EXPECT_TRUE(IsChecked(window, ID_LOG_WITH_USER));
    EXPECT_EQ(wxDynamicCast(window->FindWindow(ID_LOG_USER_TEXT), wxTextCtrl)->GetValue(), "Bob");
    EXPECT_TRUE(IsEnabled(window, ID_LOG_RESET));
    // The folder's logs, newest day first, in the text.
    const long newer = Find(window, "Bob: newer\n");
    ASSERT_GE(newer, 0);
    // A missing "older" would give -1 and fail here too, since newer is known to be at least 0.
    EXPECT_LT(newer, Find(window, "Bob: older\n"));
    EXPECT_EQ(Find(window, "carol's"), -1);
    EXPECT_EQ(window->GetTree()->GetItemText(window->GetTree()->GetSelection()), "Bob");
    // Per contact and day in XML is the type the default logging settings keep.
    wxMenuBar* menus = window->GetMenuBar();
    // Goes through every type, so the test also fails if a second item stays checked beside the
    // expected one.
    for (int type = 0; type < kLogTypeCount; ++type)
        EXPECT_EQ(menus->IsChecked(LogTypeMenuId(type)), type == LOG_TYPE_USER_DAILY_XML) << type;
    EXPECT_TRUE(menus->IsEnabledTop(0));
    EXPECT_EQ(window->GetStatusBar()->GetStatusText(), "Log file loaded for display");

    // "&Reset / New Search" lists every contact again and lets the user filter go.
    Click(window, ID_LOG_RESET);
    // Reset starts another scan; the tree holds its final labels only after that has ended.
    ASSERT_TRUE(Idle(window));
    EXPECT_EQ(TreeLabels(window), (std::vector<std::string>{"Bob", "Carol"}));
    EXPECT_FALSE(IsChecked(window, ID_LOG_WITH_USER));
    EXPECT_FALSE(IsEnabled(window, ID_LOG_USER_TEXT));
    EXPECT_FALSE(IsEnabled(window, ID_LOG_RESET));
    EXPECT_TRUE(m_Prompts->m_Messages.empty());
}

TEST_F(LogDisplayWindowTest, RootSearchIsAnExpressionAndInsideALogLiteralText)
{
    Write(m_Bob, kToday, "abc or a.c, and once more a.c");
    Write(m_Carol, kToday, "nothing here");
    CLogDisplayDlg* window = OpenSettled();
    ASSERT_EQ(TreeLabels(window), (std::vector<std::string>{"Bob", "Carol"}));

    // One character does nothing at the root.
    TypeSearch(window, "a");
    // Read straight after the typing with no events pumped in between, so a scan started by the
    // single letter would still show as busy.
    EXPECT_FALSE(window->GetController().IsBusy());
    EXPECT_EQ(TreeLabels(window).size(), 2u);

    // A dot of the expression matches the b of "abc" as well. The typing goes on in the box.
    window->FindWindow(ID_LOG_SEARCH_TEXT)->SetFocus();
    TypeSearch(window, "a.c");
    // The text event starts the scan before SetValue returns, so the box is already disabled here.
    // A disabled control cannot keep the focus, and for that reason the check after Idle asks
    // whether the window has given it back.
    EXPECT_FALSE(IsEnabled(window, ID_LOG_SEARCH_TEXT)) << "disabled while the tree is searched";
    ASSERT_TRUE(Idle(window));
    EXPECT_EQ(TreeLabels(window), std::vector<std::string>{"Bob"});
    EXPECT_EQ(wxWindow::FindFocus(), window->FindWindow(ID_LOG_SEARCH_TEXT));
    EXPECT_TRUE(IsEnabled(window, ID_LOG_RESET));
    // A single entry means that neither the first listing of the tree nor the lone "a" asked for a
    // progress display. The 2 that ends the recorded text is the maximum handed to BeginProgress,
    // with two contacts' logs to go through.
    ASSERT_EQ(m_Prompts->m_Progress.size(), 1u);
    EXPECT_EQ(m_Prompts->m_Progress[0], "Searching Log Files|Please wait while Talvera searches through the logs.|2");

    // In the shown log only the literal text counts; "&Search" steps through it and wraps.
    Show(window, "Bob");
    EXPECT_EQ(wxWindow::FindFocus(), window->FindWindow(ID_LOG_SEARCH_TEXT));
    const long first = Find(window, "a.c");
    const long second = Find(window, "a.c", first + 1);
    // "abc" has to stand before the first literal "a.c". Were the text still taken as an
    // expression, the first click would stop at "abc" and the first step below would fail.
    ASSERT_GT(first, Find(window, "abc"));
    ASSERT_GT(second, first);
    struct Step
    {
        long Highlighted;  // -1: none, the wrap message instead
        long Recoloured;   // -1: none
    };
    // Click one marks first. Click two marks second and turns first green. Click three finds
    // nothing more, shows the message and turns second green. Click four starts from the top and
    // marks first again, with no red match left to recolour.
    const Step kSteps[] = {{first, -1}, {second, first}, {-1, second}, {first, -1}};
    for (const Step& step : kSteps) {
        SCOPED_TRACE(step.Highlighted);
        // Emptied for each step, so a message from the wrap cannot satisfy or spoil a later one.
        m_Prompts->m_Messages.clear();
        Click(window, ID_LOG_SEARCH);
        if (step.Highlighted >= 0) {
            // Offsets 0 and 2 are the first and the last character of the three in "a.c".
            for (long offset : {0L, 2L}) {
                EXPECT_EQ(ColourAt(window, step.Highlighted + offset), m_Highlight);
            }
            EXPECT_TRUE(m_Prompts->m_Messages.empty());
        } else {
            EXPECT_EQ(m_Prompts->m_Messages,
                      std::vector<std::string>{"No More Search Results|No more search results are available. "
                                               "Continuing will wrap the search to the beginning."});
        }
        if (step.Recoloured >= 0) {
            EXPECT_EQ(ColourAt(window, step.Recoloured), m_Unhighlight);
        }
    }
    EXPECT_NE(ColourAt(window, Find(window, "abc")), m_Highlight);

    // A new text recolours the match and starts again; one that is absent says so.
    TypeSearch(window, "zz");
    // The fourth click left first in red, so the typing alone, before any click, has to turn it
    // green.
    EXPECT_EQ(ColourAt(window, first), m_Unhighlight);
    Click(window, ID_LOG_SEARCH);
    EXPECT_EQ(m_Prompts->m_Messages.back(), "No Search Results|zz not found in current log");
    EXPECT_EQ(window->GetStatusBar()->GetStatusText(), "zz not found in current log");
}

TEST_F(LogDisplayWindowTest, BetweenTodayAndYesterdayKeepsThoseDays)
{
    // Set before the first Write, because the writers follow these settings and the daily tree
    // below needs daily XML logs to list.
    m_Log.Logging().m_DailyXML = true;
    Write(m_Bob, kLastWeek, "old");
    Write(m_Bob, kYesterday, "yesterday");
    Write(m_Carol, kToday, "today");
    CLogDisplayDlg* window = OpenSettled();
    MenuCommand(window, ID_MENU_LOG_DAILY_XML);
    ASSERT_TRUE(Idle(window));
    EXPECT_EQ(window->GetTree()->GetItemText(window->GetTree()->GetRootItem()), "Daily");
    EXPECT_EQ(TreeLabels(window), (std::vector<std::string>{"10/27/09 (Tuesday)", "10/26/09 (Monday)",
                                                            "10/20/09 (Tuesday)"}));
    EXPECT_TRUE(window->GetMenuBar()->IsChecked(ID_MENU_LOG_DAILY_XML));
    EXPECT_FALSE(window->GetMenuBar()->IsChecked(LogTypeMenuId(LOG_TYPE_USER_TEXT)));

    // The date buttons show today, the second never a day before the first; only "between"
    // enables the second, and then the range runs from yesterday to today.
    EXPECT_EQ(window->FindWindow(ID_LOG_DATE1)->GetLabel(), "10/27/09");
    EXPECT_EQ(window->FindWindow(ID_LOG_DATE2)->GetLabel(), "10/27/09");
    EXPECT_FALSE(IsEnabled(window, ID_LOG_DATE_MODE));
    SetCheck(window, ID_LOG_FILTER_BY_DATE, true);
    EXPECT_TRUE(IsEnabled(window, ID_LOG_DATE_MODE));
    EXPECT_TRUE(IsEnabled(window, ID_LOG_DATE1));
    EXPECT_FALSE(IsEnabled(window, ID_LOG_DATE2));
    // The enumerator's value is used as the index in the choice, so the order of the entries in
    // the control has to follow ELogDateMode.
    Choose(window, ID_LOG_DATE_MODE, static_cast<int>(ELogDateMode::Between));
    EXPECT_TRUE(IsEnabled(window, ID_LOG_DATE2));
    EXPECT_EQ(window->FindWindow(ID_LOG_DATE1)->GetLabel(), "10/26/09");
    EXPECT_EQ(window->FindWindow(ID_LOG_DATE2)->GetLabel(), "10/27/09");

    // The range includes both of its ends: 10/26 and 10/27 stay, and 10/20 drops out.
    Click(window, ID_LOG_SEARCH);
    ASSERT_TRUE(Idle(window));
    EXPECT_EQ(TreeLabels(window), (std::vector<std::string>{"10/27/09 (Tuesday)", "10/26/09 (Monday)"}));

    // The picker's day becomes the date; "on" last week keeps that day alone (a new scan first).
    m_Prompts->m_DateAnswer = kLastWeek;
    Click(window, ID_LOG_DATE1);
    EXPECT_EQ(m_Prompts->m_DateTitles, std::vector<std::string>{"Select Date"});
    EXPECT_TRUE(m_Prompts->m_AskedDates[0].IsSameDate(kYesterday));
    EXPECT_EQ(window->FindWindow(ID_LOG_DATE1)->GetLabel(), "10/20/09");
    Choose(window, ID_LOG_DATE_MODE, static_cast<int>(ELogDateMode::On));
    Click(window, ID_LOG_SEARCH);
    // The previous search removed 10/20 from the tree, so it can come back only by reading the
    // logs again, not by thinning out the nodes that are left.
    ASSERT_TRUE(Idle(window));
    EXPECT_EQ(TreeLabels(window), std::vector<std::string>{"10/20/09 (Tuesday)"});

    // The per-contact types have no date filter.
    MenuCommand(window, ID_MENU_LOG_USER_TEXT);
    ASSERT_TRUE(Idle(window));
    EXPECT_FALSE(IsChecked(window, ID_LOG_FILTER_BY_DATE));
    EXPECT_FALSE(IsEnabled(window, ID_LOG_FILTER_BY_DATE));
}

// The umlauts, the dash and the cup take several bytes each in UTF-8. "Grüße aus " is 10
// characters but 12 bytes, so a search that counted bytes would colour "Köln" two places too far
// to the right.
TEST_F(LogDisplayWindowTest, NonAsciiMessageThroughWriterViewerAndSearch)
{
    const std::string message = "Grüße aus Köln — ☕ at 5?";
    Write(m_Bob, kToday, message);
    Write(m_Carol, kToday, "plain");
    CLogDisplayDlg* window = OpenSettled();

    TypeSearch(window, wxString::FromUTF8("grüße"));
    ASSERT_TRUE(Idle(window));
    EXPECT_EQ(TreeLabels(window), std::vector<std::string>{"Bob"});

    Show(window, "Bob");
    const long shown = Find(window, wxString::FromUTF8("Bob: " + message + "\n"));
    ASSERT_GE(shown, 0) << window->GetText()->GetValue().utf8_string();
    // The in-log search folds case beyond ASCII and counts characters, as the control does.
    TypeSearch(window, wxString::FromUTF8("KÖLN"));
    Click(window, ID_LOG_SEARCH);
    const long koeln = Find(window, wxString::FromUTF8("Köln"));
    ASSERT_GT(koeln, shown);
    // The characters on both sides are checked as well, so the coloured range has to be exactly
    // the four of "Köln".
    EXPECT_NE(ColourAt(window, koeln - 1), m_Highlight);
    for (long offset = 0; offset < 4; ++offset)
        EXPECT_EQ(ColourAt(window, koeln + offset), m_Highlight) << offset;
    EXPECT_NE(ColourAt(window, koeln + 4), m_Highlight);
    TypeSearch(window, wxString::FromUTF8("☕ AT"));
    Click(window, ID_LOG_SEARCH);
    const long cup = Find(window, wxString::FromUTF8("☕"));
    EXPECT_EQ(ColourAt(window, cup), m_Highlight);
    // "☕ AT" is four characters long: the cup at 0, the blank at 1 and the letters at 2 and 3.
    // Offset 4 is the first one outside the match.
    EXPECT_EQ(ColourAt(window, cup + 3), m_Highlight);
    EXPECT_NE(ColourAt(window, cup + 4), m_Highlight);
}

TEST_F(LogDisplayWindowTest, CloseIsRefusedWhileBusyAndAForcedCloseIsSafe)
{
    // Enough text for many loading steps.
    const std::string line(1000, 'x');
    // Together 400,000 characters of message text, so that loading cannot finish in one step and
    // the window is still busy when the close is tried.
    for (int i = 0; i < 400; ++i)
        Write(m_Bob, kToday, line);
    Write(m_Carol, kToday, "short");

    struct Case
    {
        const char* Label;
        bool Loading;  // else scanning
    };
    const Case kCases[] = {{"scanning", false}, {"loading", true}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.Label);
        // Open and not OpenSettled: the scanning case needs the window before its first scan has
        // ended.
        CLogDisplayDlg* window = Open();
        wxWeakRef<CLogDisplayDlg> alive(window);
        if (c.Loading) {
            ASSERT_TRUE(Idle(window));
            // The pieces come on later turns of the event loop.
            window->GetTree()->SelectItem(TreeItem(window, "Bob"));
            // No events are pumped between the selection and the close attempts below, so the load
            // cannot finish in the meantime.
            ASSERT_TRUE(window->GetController().IsLoading());
        } else {
            ASSERT_TRUE(window->GetController().IsScanning());
        }
        // The close button, the menu and Escape are all refused.
        EXPECT_FALSE(window->Close(false));
        MenuCommand(window, ID_MENU_CLOSE);
        // The key is sent to the window itself as a character hook, the event in which wxWidgets
        // offers a key to the window ahead of normal key handling.
        wxKeyEvent escape(wxEVT_CHAR_HOOK);
        escape.m_keyCode = WXK_ESCAPE;
        escape.SetEventObject(window);
        window->GetEventHandler()->ProcessEvent(escape);
        // Fatal, because the lines after it go on using the plain window pointer.
        ASSERT_TRUE(alive);
        EXPECT_TRUE(window->GetController().IsBusy());

        // A close that cannot be refused: nothing reaches the window afterwards.
        window->Close(true);
        // Gives steps that were still queued time to run after the window is gone; one that still
        // reached for it would show up here.
        TestSupport::PumpFor(std::chrono::milliseconds(200));
        EXPECT_FALSE(alive);
    }

    // Once idle the window closes at once.
    CLogDisplayDlg* window = OpenSettled();
    wxWeakRef<CLogDisplayDlg> alive(window);
    EXPECT_TRUE(window->Close(false));
    // Closing only schedules the deletion of a top-level window. Settle runs the idle processing
    // that carries it out, and the weak reference empties then.
    Settle();
    EXPECT_FALSE(alive);
}

TEST_F(LogDisplayWindowTest, MenusSaveCopyAndRememberTheLogType)
{
    Write(m_Bob, kToday, "line one", true);
    Write(m_Bob, kToday, "line two");
    CLogDisplayDlg* window = OpenSettled();
    Show(window, "Bob");

    CScratchFolder folder;
    m_Prompts->m_SaveAnswer = wxString::FromUTF8(folder / "saved.txt");
    MenuCommand(window, ID_MENU_SAVE_CURRENT);
    EXPECT_EQ(m_Prompts->m_SaveAsked,
              std::vector<std::string>{"Save Currently Displayed Text|Text Files (*.txt)|*.txt"});
    // The control separates lines with a bare line feed and the file uses carriage return and line
    // feed. Comparing all bytes also rules out a byte-order mark at the start.
    wxString crlf = window->GetText()->GetValue();
    crlf.Replace("\n", "\r\n");
    EXPECT_EQ(ReadBytes(folder / "saved.txt"), crlf.utf8_string());
    EXPECT_NE(crlf.find("alice: line one\r\n"), wxString::npos);
    EXPECT_EQ(window->GetStatusBar()->GetStatusText(), "Currently displayed text saved to file");
    // The folders on this path do not exist, so the file cannot be created. The failure is
    // reported in the status bar.
    m_Prompts->m_SaveAnswer = wxString::FromUTF8(folder / "no/such/folder/saved.txt");
    MenuCommand(window, ID_MENU_SAVE_CURRENT);
    EXPECT_EQ(window->GetStatusBar()->GetStatusText(), "Save failed, could not write to file");

    // "&Copy" copies the text area's selection.
    const long start = Find(window, "line two");
    // "line two" has eight characters, and the end position is exclusive.
    window->GetText()->SetSelection(start, start + 8);
    MenuCommand(window, ID_MENU_LOG_COPY);
    // The selection is dropped before the clipboard is read, so the text found there has to come
    // from the copy command.
    window->GetText()->SelectNone();
    ASSERT_TRUE(wxTheClipboard->Open());
    wxTextDataObject copied;
    EXPECT_TRUE(wxTheClipboard->GetData(copied));
    wxTheClipboard->Close();
    EXPECT_EQ(copied.GetText(), "line two");

    // The type shown last is the next window's.
    MenuCommand(window, ID_MENU_LOG_DAILY_TEXT);
    ASSERT_TRUE(Idle(window));
    // The first window is gone before the second opens, so the type has to be kept outside it.
    // Destroy sends no close event either, so remembering the type cannot depend on one.
    DestroyNow(window);
    CLogDisplayDlg* again = OpenSettled();
    EXPECT_TRUE(again->GetMenuBar()->IsChecked(ID_MENU_LOG_DAILY_TEXT));
    EXPECT_EQ(again->GetTree()->GetItemText(again->GetTree()->GetRootItem()), "Daily");
}

TEST_F(LogDisplayWindowTest, LinksInTheTextOpenAndGoToTheHistory)
{
    Write(m_Bob, kToday, "see http://talvera.example/page and javascript:alert(1)");
    CLogDisplayDlg* window = OpenSettled();
    Show(window, "Bob");
    CChatTextCtrl* text = window->GetText();
    // Builds the event a text control sends for the mouse over a link: the range of the link plus
    // the mouse event that happened there. The URL has to be present in the text, because the
    // range comes from Find.
    const auto urlEvent = [&](const wxString& url, wxEventType mouseType) {
        const long start = Find(window, url);
        wxMouseEvent mouse(mouseType);
        wxTextUrlEvent event(ID_LOG_TEXT, mouse, start, start + static_cast<long>(url.length()));
        event.SetEventObject(text);
        text->GetEventHandler()->ProcessEvent(event);
    };

    urlEvent("http://talvera.example/page", wxEVT_LEFT_DOWN);
    EXPECT_EQ(m_Launcher.m_OpenedUrls, std::vector<wxString>{"http://talvera.example/page"});
    const CURLRecord* record =
        GetAccountURLHistory(m_Log.Account())->GetList().Find("http://talvera.example/page");
    ASSERT_TRUE(record);
    // The sender is a fixed label and not the contact who wrote the line.
    EXPECT_EQ(record->GetSender(), "Added from Logs");

    // Other schemes never open.
    urlEvent("javascript:alert(1)", wxEVT_LEFT_DOWN);
    // Still the one address from before, so the launcher was not called. The refusal arrives
    // through the fixture's error handler and not through the prompts.
    EXPECT_EQ(m_Launcher.m_OpenedUrls.size(), 1u);
    EXPECT_EQ(m_Errors, std::vector<std::string>{"Error: Link Not Opened"});

    // A right click offers the URL menu.
    CChatTextCtrl::CMenuPopup previous = CChatTextCtrl::MenuPopup();
    std::vector<wxString> offered;
    CChatTextCtrl::MenuPopup() = [&offered](wxWindow& control, wxMenu&, const wxPoint&) {
        offered.push_back(static_cast<CChatTextCtrl&>(control).GetMenuURL());
    };
    urlEvent("http://talvera.example/page", wxEVT_RIGHT_DOWN);
    CChatTextCtrl::MenuPopup() = previous;
    EXPECT_EQ(offered, std::vector<wxString>{"http://talvera.example/page"});
    EXPECT_EQ(m_Launcher.m_OpenedUrls.size(), 1u);
}

TEST_F(LogDisplayWindowTest, OpenedThroughTheLogSeams)
{
    Write(m_Bob, kToday, "hello");
    // A copy of the registered viewer windows. Installing the services changes the shared
    // registration, so it is put back as soon as the one call under test has been made.
    const CLogViewerWindows previous = GetLogViewerWindows();
    InstallConversationLogServices();
    // Selects the built-in window for viewing logs; the empty launcher lists below confirm that no
    // outside program was used.
    m_Log.Account().GetPreferences().m_Helpers.m_UseTextForLogs = false;
    ViewConversationLog(m_Log.Account(), m_Bob, nullptr);
    GetLogViewerWindows() = previous;
    EXPECT_TRUE(m_Launcher.m_StartedPrograms.empty() && m_Launcher.m_OpenedWithDefault.empty());

    CLogDisplayDlg* window = nullptr;
    // The call gives back no window, so it is looked up among the top-level ones. A viewer that is
    // being deleted can still be listed and is passed over.
    for (wxWindow* top : wxTopLevelWindows) {
        if (auto* viewer = dynamic_cast<CLogDisplayDlg*>(top); viewer && !viewer->IsBeingDeleted())
            window = viewer;
    }
    ASSERT_TRUE(window);
    // This window did not come from Open, so it is added by hand for the destructor to destroy.
    m_Windows.emplace_back(window);
    ASSERT_TRUE(Idle(window));
    EXPECT_EQ(TreeLabels(window), std::vector<std::string>{"Bob"});
    EXPECT_GE(Find(window, "Bob: hello"), 0);
}
