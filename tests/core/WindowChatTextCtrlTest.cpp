// CChatTextCtrl under Xvfb: forwarding to ancestors, the view at the bottom, message lines and
// their styles, plain paste, the URL menu and wxGTK's automatic URL events.
#include "WindowTestSupport.h"

#include "core/ChatTextCtrl.h"
#include "core/UrlText.h"
#include "layouts/CoreLayouts.h"
#include "support/WindowFocus.h"

#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/uiaction.h>

#include <gtest/gtest.h>
#include <gtk/gtk.h>

namespace {

using TestSupport::PumpFor;
using TestSupport::PumpUntil;
using WindowTest::DestroyNow;

// Packs a colour and a 10 point font into the wxFontData form that AppendMessageLine takes for its
// name and text styles.
wxFontData Style(const wxColour& colour, wxFontWeight weight = wxFONTWEIGHT_NORMAL)
{
    wxFontData style;
    style.SetInitialFont(wxFont(wxFontInfo(10).Weight(weight)));
    style.SetColour(colour);
    return style;
}

// The vertical scroll state of the control, whose native widget is a GtkScrolledWindow. Its value
// is the top of the view, its page size the visible height and its upper the height of all the
// text.
GtkAdjustment* Adjustment(CChatTextCtrl& control)
{
    return gtk_scrolled_window_get_vadjustment(GTK_SCROLLED_WINDOW(control.GetHandle()));
}

// A frame, two panels and the control inside the inner one: level 2 is the outer panel, level 3
// the frame.
class ChatTextCtrlTest : public ::testing::Test
{
protected:
    ChatTextCtrlTest()
    {
        // The window is small on purpose: a few dozen lines overflow it, which the scrolling test
        // depends on.
        m_Frame = new wxFrame(nullptr, wxID_ANY, "Text", wxPoint(30, 30), wxSize(320, 160));
        m_Outer = new wxPanel(m_Frame);
        m_Inner = new wxPanel(m_Outer, wxID_ANY, wxPoint(0, 0), wxSize(300, 120));
        m_Control = new CChatTextCtrl(m_Inner, wxID_ANY, wxString(), wxPoint(0, 0), wxSize(300, 120),
                                      wxTE_MULTILINE | wxTE_RICH2 | wxTE_READONLY | wxTE_AUTO_URL);
        m_Frame->Show();
        // Clicks and the view's measures need the frame up on the display.
        EXPECT_TRUE(PumpUntil([this] { return TestSupport::IsShownAtServer(*m_Frame); }));
    }
    ~ChatTextCtrlTest() override
    {
        // The hook is shared by all controls, so a function set by one test would otherwise still
        // be there for the next.
        CChatTextCtrl::MenuPopup() = nullptr;
        // Takes the panels and every control created inside them along, so tests need not delete
        // those.
        DestroyNow(m_Frame);
    }

    void AppendLines(int count)
    {
        // The lines come from "bob" while the own name is "alice", and they do not begin with a
        // name, so all of them are ordinary message lines.
        for (int i = 0; i < count; ++i)
            AppendMessageLine(*m_Control, wxString::Format("line %d", i), "", "bob", "Bob", "alice", m_Name, m_Text);
    }
    // GTK measures appended text later, in its own idle work.
    void Settle() { PumpFor(std::chrono::milliseconds(150)); }
    // The height of the text as GTK has measured it so far.
    double Height() { return gtk_adjustment_get_upper(Adjustment(*m_Control)); }
    // Waits until GTK has measured text appended to a text of the height given.
    bool Measured(double before) { return PumpUntil([&] { return Height() > before; }); }
    // Clicks with the mouse on the character at the position: the URL of the URL event it raised,
    // or an empty text.
    wxString ClickAt(long position)
    {
        m_ClickedUrls.clear();
        // The handler is bound on the first call only. A second binding would record each click
        // twice.
        if (!m_ClicksWatched) {
            m_ClicksWatched = true;
            m_Control->Bind(wxEVT_TEXT_URL, [this](wxTextUrlEvent& event) {
                // URL events are also raised for other mouse activity over a link, such as moving
                // the pointer; only the press of the left button counts.
                if (event.GetMouseEvent().LeftDown())
                    m_ClickedUrls.push_back(m_Control->GetRange(event.GetURLStart(), event.GetURLEnd()));
            });
        }
        const wxPoint inside = m_Control->PositionToCoords(position);
        // PositionToCoords returns wxDefaultPosition for a character outside the view, and a click
        // could then not hit it.
        EXPECT_NE(inside, wxDefaultPosition);
        wxUIActionSimulator simulator;
        // A few pixels in from the corner, so that the click lands on the character and not on its
        // border.
        const wxPoint target = m_Control->ClientToScreen(inside + wxPoint(2, 4));
        simulator.MouseMove(target);
        // The pointer is moved by the display server and arrives later. A click sent before that
        // would go to the old place.
        EXPECT_TRUE(PumpUntil([&target] { return wxGetMousePosition() == target; }))
            << "the display moves the pointer";
        simulator.MouseClick();
        // Expects a URL event, so calling this for a character outside a link reports a failure
        // besides returning an empty text.
        EXPECT_TRUE(PumpUntil([this] { return !m_ClickedUrls.empty(); }));
        return m_ClickedUrls.empty() ? wxString() : m_ClickedUrls.front();
    }
    bool ScrolledToEnd()
    {
        GtkAdjustment* adjustment = Adjustment(*m_Control);
        // The view is at the end when its lower edge reaches the height of the text, with half a
        // pixel to spare. With a height of 1000 and a page of 120, a value of 880 passes and 870
        // does not.
        return gtk_adjustment_get_value(adjustment) + gtk_adjustment_get_page_size(adjustment) >=
               gtk_adjustment_get_upper(adjustment) - 0.5;
    }

    wxFrame* m_Frame = nullptr;
    wxPanel* m_Outer = nullptr;
    wxPanel* m_Inner = nullptr;
    CChatTextCtrl* m_Control = nullptr;
    wxFontData m_Name = Style(*wxBLUE, wxFONTWEIGHT_BOLD);
    wxFontData m_Text = Style(*wxBLACK);
    std::vector<wxString> m_ClickedUrls;
    bool m_ClicksWatched = false;
};

TEST_F(ChatTextCtrlTest, TheViewFollowsOnlyFromTheBottomOrTheTop)
{
    GtkAdjustment* adjustment = Adjustment(*m_Control);
    // Each step waits until GTK has measured the new lines, and the view has moved if it follows.
    double height = Height();
    // The empty control is at its top and its bottom at once, so the view has to follow these
    // lines.
    AppendLines(60);
    ASSERT_TRUE(Measured(height));
    // More than two pages of text guarantee that the middle is not the end: half the height plus
    // one page is then still less than the whole height.
    ASSERT_TRUE(PumpUntil([&] {
        return gtk_adjustment_get_upper(adjustment) > 2 * gtk_adjustment_get_page_size(adjustment) && ScrolledToEnd();
    }));

    // Scrolled up into the middle: a new line leaves the view where it is.
    const double middle = gtk_adjustment_get_upper(adjustment) / 2;
    gtk_adjustment_set_value(adjustment, middle);
    EXPECT_FALSE(m_Control->IsAtBottom());
    // Taken right before appending, since Measured waits for the height to grow beyond this value.
    height = Height();
    AppendLines(3);
    ASSERT_TRUE(Measured(height));
    // The view is expected not to move, and there is no event to wait for in that case, so GTK
    // simply gets time to do it wrongly.
    Settle();
    // GTK keeps the view on whole pixels.
    EXPECT_NEAR(gtk_adjustment_get_value(adjustment), middle, 1.0);

    // At the very top the view counts as following.
    gtk_adjustment_set_value(adjustment, 0);
    EXPECT_TRUE(m_Control->IsAtBottom());
    height = Height();
    AppendLines(1);
    ASSERT_TRUE(Measured(height));
    EXPECT_TRUE(PumpUntil([&] { return ScrolledToEnd(); }));
    // Shows that the view really left the top.
    EXPECT_GT(gtk_adjustment_get_value(adjustment), 0);

    // At the end it keeps following.
    height = Height();
    AppendLines(5);
    ASSERT_TRUE(Measured(height));
    EXPECT_TRUE(PumpUntil([&] { return ScrolledToEnd(); }));
    EXPECT_TRUE(m_Control->IsAtBottom());
}

TEST_F(ChatTextCtrlTest, MessageLinesAndActionLines)
{
    struct Case
    {
        const char* Label;
        wxString Text, Timestamp, Username, Name;
        wxString Shown;    // what the control holds afterwards
        wxString Returned; // the plain line
        bool Action;       // written whole in the name style
    };
    // A text that begins with the sender's user name as a whole word is an action line and is
    // shown without the "Bob: " in front. The returned line keeps the usual form in every row, so
    // "bob waves" is shown as "Bob waves" but returned as "Bob: bob waves". For the own user the
    // action needs the shown name to equal the own name: with "Ally" the line stays an ordinary
    // one.
    const Case kCases[] = {
        {"a plain line", "hello", "[1] ", "bob", "Bob", "[1] Bob: hello\n", "[1] Bob: hello", false},
        {"an empty timestamp begins with the name", "hello", "", "bob", "Bob", "Bob: hello\n", "Bob: hello", false},
        {"a contact's own name becomes the alias", "bob waves", "", "bob", "Bob", "Bob waves\n", "Bob: bob waves",
         true},
        {"the own name starts an action line", "alice waves", "", "alice", "alice", "alice waves\n",
         "alice: alice waves", true},
        {"the own name is never replaced", "alice waves", "", "alice", "Ally", "Ally: alice waves\n",
         "Ally: alice waves", false},
        {"the name inside a word is no action", "bobby waves", "", "bob", "Bob", "Bob: bobby waves\n",
         "Bob: bobby waves", false},
    };
    for (const Case& testCase : kCases) {
        SCOPED_TRACE(testCase.Label);
        m_Control->Clear();
        const wxString returned = AppendMessageLine(*m_Control, testCase.Text, testCase.Timestamp, testCase.Username,
                                                    testCase.Name, "alice", m_Name, m_Text);
        EXPECT_EQ(m_Control->GetValue(), testCase.Shown);
        EXPECT_EQ(returned, testCase.Returned);
        // The last character of the text tells which style it got.
        wxTextAttr attributes;
        // The last character is the line break, so the one before it is taken. "[1] Bob: hello"
        // and its break are 15 characters, and position 13 is the "o".
        ASSERT_TRUE(m_Control->GetStyle(m_Control->GetLastPosition() - 2, attributes));
        EXPECT_EQ(attributes.GetTextColour(), testCase.Action ? *wxBLUE : *wxBLACK);
        // The first character belongs to the timestamp, the name or the action text, and all of
        // these use the name style.
        ASSERT_TRUE(m_Control->GetStyle(0, attributes));
        EXPECT_EQ(attributes.GetTextColour(), *wxBLUE);
    }
    // A name colour (conferences) takes the place of the name style's colour.
    m_Control->Clear();
    AppendMessageLine(*m_Control, "hi", "[9] ", "bob", "Bob", "alice", m_Name, m_Text, *wxRED);
    wxTextAttr attributes;
    ASSERT_TRUE(m_Control->GetStyle(0, attributes));
    EXPECT_EQ(attributes.GetTextColour(), *wxBLUE); // the timestamp
    // "[9] " fills positions 0 to 3, so position 5 lies inside "Bob".
    ASSERT_TRUE(m_Control->GetStyle(5, attributes));
    EXPECT_EQ(attributes.GetTextColour(), *wxRED); // the name
}

TEST_F(ChatTextCtrlTest, StyledPiecesLeaveWhatAppendingThemOneByOneLeft)
{
    // A line goes in as one insertion per style run; the control must end as if each piece had
    // been appended after SetDefaultStyle, as lines always were: text, word breaks, the style of
    // every character (a link's kept), the default style, the cursor at the end, not modified.
    wxFontData underlined = Style(wxColour(0x80, 0x20, 0x20));
    underlined.SetInitialFont(underlined.GetInitialFont().Underlined());
    // Long enough to need exactly one break. Two such pieces of the same style in a row show that
    // each piece is broken by itself: breaking the joined run would put the second break 7
    // characters earlier.
    const wxString longWord(wxUniChar('w'), kLongestShownWord + 7);
    using Pieces = std::vector<CChatTextCtrl::CStyledPiece>;
    // Leaves the background unset, so the comparison also covers what happens to the background of
    // the default style set below.
    const auto style = [](const wxFontData& data) {
        return wxTextAttr(data.GetColour(), wxNullColour, data.GetInitialFont());
    };
    struct Case
    {
        const char* Label;
        Pieces Line;
    };
    const Case kCases[] = {
        {"a message line",
         {{"[1] ", style(m_Name)}, {"Bob: ", style(m_Name)}, {"hello", style(m_Text)}, {"\n", style(m_Text)}}},
        {"a coloured name and a link",
         {{"[2] ", style(m_Name)}, {"Bob: ", wxTextAttr(*wxRED, wxNullColour, m_Name.GetInitialFont())},
          {"see http://talvera.example/x now", style(m_Text)}, {"\n", style(m_Text)}}},
        {"an underlined style", {{"Bob waves", style(underlined)}, {"\n", style(underlined)}}},
        {"long words broken piece by piece",
         {{longWord, style(m_Name)}, {longWord, style(m_Name)}, {"\n", style(m_Text)}}},
        {"empty pieces", {{"", style(m_Name)}, {"x", style(m_Text)}, {"", style(m_Name)}}},
    };
    // Receives the same pieces one at a time and so supplies the expected result. It belongs to
    // m_Inner and goes away with the frame.
    auto* reference = new CChatTextCtrl(m_Inner, wxID_ANY, wxString(), wxPoint(0, 0), wxSize(300, 120),
                                        wxTE_MULTILINE | wxTE_RICH2 | wxTE_READONLY | wxTE_AUTO_URL);
    // Both controls start from the same state, with a coloured default background, some text and a
    // selection. The selection must be gone after each line.
    for (CChatTextCtrl* control : {m_Control, reference}) {
        control->SetDefaultStyle(wxTextAttr(wxNullColour, wxColour(0xF0, 0xF0, 0xFF)));
        control->AppendText("before\n");
        control->SetSelection(1, 3);
    }
    // The controls are not cleared between rows, so each comparison also covers the lines of the
    // rows before.
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.Label);
        // Takes the whole line in one call, while the reference below sets the default style anew
        // for each piece.
        m_Control->AppendPieces(c.Line);
        for (const CChatTextCtrl::CStyledPiece& piece : c.Line) {
            reference->SetDefaultStyle(piece.m_Style);
            reference->AppendWithoutScrolling(piece.m_Text);
        }
        ASSERT_EQ(m_Control->GetValue(), reference->GetValue());
        // Style is compared for each character, since a run that starts one character too early or
        // late leaves the text the same. The assertions stop at the first difference and name its
        // position.
        for (long position = 0; position < m_Control->GetLastPosition(); ++position) {
            wxTextAttr mine;
            wxTextAttr theirs;
            ASSERT_TRUE(m_Control->GetStyle(position, mine));
            ASSERT_TRUE(reference->GetStyle(position, theirs));
            ASSERT_EQ(mine.GetTextColour(), theirs.GetTextColour()) << position;
            ASSERT_EQ(mine.GetBackgroundColour(), theirs.GetBackgroundColour()) << position;
            ASSERT_EQ(mine.GetFont().GetNativeFontInfoDesc(), theirs.GetFont().GetNativeFontInfoDesc()) << position;
            ASSERT_EQ(mine.GetFont().GetUnderlined(), theirs.GetFont().GetUnderlined()) << position;
        }
        EXPECT_TRUE(m_Control->GetDefaultStyle() == reference->GetDefaultStyle());
        EXPECT_EQ(m_Control->GetInsertionPoint(), m_Control->GetLastPosition());
        EXPECT_FALSE(m_Control->HasSelection());
        EXPECT_FALSE(m_Control->IsModified());
    }
}

TEST_F(ChatTextCtrlTest, EventsGoToTheAncestorFirst)
{
    struct Case
    {
        const char* Label;
        int Depth;
        bool Consume;
        std::vector<std::string> Seen;
        bool Handled; // nothing reaches the control's own processing
    };
    // Depth counts ancestors from the control: 1 is the inner panel, 2 the outer one and 3 the
    // frame. Nothing exists at level 5, so no handler is called and the control sees the event
    // itself.
    const Case kCases[] = {
        {"level 2 handles it", 2, true, {"outer"}, true},
        {"level 2 lets it pass", 2, false, {"outer"}, false},
        {"level 3 is the frame", 3, true, {"frame"}, true},
        {"no ancestor at level 5 falls through", 5, true, {}, false},
    };
    std::vector<std::string> seen;
    bool consume = false;
    // Captures the flag by reference, so handlers bound once before the loop follow the setting of
    // each row.
    const auto recorder = [&seen, &consume](const char* who) {
        return [&seen, &consume, who](wxKeyEvent& event) {
            seen.push_back(who);
            // Skipping tells wxWidgets that the event was not handled, which lets it go on to the
            // control.
            event.Skip(!consume);
        };
    };
    // wxWidgets does not pass character events up to parent windows by itself, so an entry in the
    // list can only come from the control's forwarding.
    m_Outer->Bind(wxEVT_CHAR, recorder("outer"));
    m_Frame->Bind(wxEVT_CHAR, recorder("frame"));
    for (const Case& testCase : kCases) {
        SCOPED_TRACE(testCase.Label);
        seen.clear();
        consume = testCase.Consume;
        m_Control->SetForwardDepth(testCase.Depth);
        wxKeyEvent key(wxEVT_CHAR);
        key.m_keyCode = 'x';
        key.SetEventObject(m_Control);
        // ProcessEvent returns false when nobody claimed the event, which here means that the
        // ancestor did not consume it.
        EXPECT_EQ(m_Control->GetEventHandler()->ProcessEvent(key), testCase.Handled);
        EXPECT_EQ(seen, testCase.Seen);
    }
}

TEST_F(ChatTextCtrlTest, MouseAtLevelSevenAlsoReachesLevelTwo)
{
    // Seven levels: frame, then six panels, then the control.
    wxWindow* parent = m_Frame;
    std::vector<wxPanel*> panels;
    // Each panel is nested in the one before. The last one, panels[5], is therefore level 1 for
    // the control, panels[4] is level 2 and the frame is level 7.
    for (int i = 0; i < 6; ++i) {
        panels.push_back(new wxPanel(parent));
        parent = panels.back();
    }
    auto* control = new CChatTextCtrl(parent, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, wxTE_MULTILINE);
    control->SetForwardDepth(7);
    std::vector<std::string> seen;
    // Does not skip, so it claims the event. Level 2 must be called all the same.
    m_Frame->Bind(wxEVT_LEFT_DOWN, [&seen](wxMouseEvent&) { seen.push_back("seventh"); });
    panels[4]->Bind(wxEVT_LEFT_DOWN, [&seen](wxMouseEvent& event) {
        seen.push_back("second");
        event.Skip();
    });
    ASSERT_EQ(control->GetAncestor(7), m_Frame);
    ASSERT_EQ(control->GetAncestor(2), panels[4]);
    wxMouseEvent mouse(wxEVT_LEFT_DOWN);
    mouse.SetEventObject(control);
    // False although the frame claimed the click: the level 2 handler skipped it, and that answer
    // is the one that counts.
    EXPECT_FALSE(control->GetEventHandler()->ProcessEvent(mouse));
    EXPECT_EQ(seen, (std::vector<std::string>{"seventh", "second"}));

    // Keys at level 7 go to the seventh only.
    seen.clear();
    m_Frame->Bind(wxEVT_CHAR, [&seen](wxKeyEvent& event) {
        seen.push_back("seventh key");
        event.Skip();
    });
    // Would claim the key and add an entry if it were called, so either check below would notice.
    panels[4]->Bind(wxEVT_CHAR, [&seen](wxKeyEvent&) { seen.push_back("second key"); });
    wxKeyEvent key(wxEVT_CHAR);
    key.SetEventObject(control);
    EXPECT_FALSE(control->GetEventHandler()->ProcessEvent(key));
    EXPECT_EQ(seen, std::vector<std::string>{"seventh key"});
}

TEST_F(ChatTextCtrlTest, TypedKeysWithoutAnAncestorReachTheControl)
{
    // A control right in its frame has no level-2 ancestor: what is typed lands in it.
    auto* frame = new wxFrame(nullptr, wxID_ANY, "Typing", wxPoint(40, 220), wxSize(240, 120));
    auto* input = new CChatTextCtrl(frame, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, wxTE_MULTILINE | wxTE_RICH2);
    frame->Show();
    frame->Raise();
    input->SetFocus();
    // Simulated typing goes to whichever window holds the keyboard, so both the frame and the
    // control must have it before the first key is sent.
    ASSERT_TRUE(PumpUntil([frame, input] { return TestSupport::HoldsKeyboard(*frame) && input->HasFocus(); }));
    wxUIActionSimulator simulator;
    simulator.Text("hey");
    EXPECT_TRUE(PumpUntil([input] { return input->GetValue() == "hey"; }))
        << input->GetValue();
    DestroyNow(frame);
}

TEST_F(ChatTextCtrlTest, ControlKeysPasteTextAndSelectAll)
{
    auto* frame = new wxFrame(nullptr, wxID_ANY, "Paste", wxPoint(40, 220), wxSize(240, 120));
    auto* input = new CChatTextCtrl(frame, wxID_ANY, "ab", wxDefaultPosition, wxDefaultSize, wxTE_MULTILINE | wxTE_RICH2);
    frame->Show();
    ASSERT_TRUE(wxTheClipboard->Open());
    // Formatted and plain forms on the clipboard: only the text arrives.
    auto* both = new wxDataObjectComposite();
    both->Add(new wxHTMLDataObject("<b>bold</b>"));
    // The second argument marks the text as the preferred format, with the HTML still on offer
    // beside it.
    both->Add(new wxTextDataObject("plain"), true);
    // The clipboard takes over the data object, so it must not be deleted here.
    wxTheClipboard->SetData(both);
    wxTheClipboard->Close();

    // Sends the key straight to the control's handler, so this test does not depend on the
    // keyboard focus.
    const auto press = [input](int code) {
        wxKeyEvent key(wxEVT_KEY_DOWN);
        key.m_keyCode = code;
        key.SetControlDown(true);
        key.SetEventObject(input);
        return input->GetEventHandler()->ProcessEvent(key);
    };
    // Selects the "b", which the paste must replace: "ab" becomes "aplain".
    input->SetSelection(1, 2);
    EXPECT_TRUE(press('V'));
    EXPECT_EQ(input->GetValue(), "aplain");
    EXPECT_TRUE(press('A'));
    long from = 0;
    long to = 0;
    input->GetSelection(&from, &to);
    EXPECT_EQ(from, 0);
    EXPECT_EQ(to, input->GetLastPosition());
    // Without Control the key is the control's as usual.
    wxKeyEvent plain(wxEVT_KEY_DOWN);
    plain.m_keyCode = 'V';
    // The clipboard still holds text, so an unclaimed key shows that Control is what turns V into
    // a paste.
    EXPECT_FALSE(input->GetEventHandler()->ProcessEvent(plain));
    DestroyNow(frame);
}

TEST_F(ChatTextCtrlTest, CopyUrlCopiesTheLastRightClickedLink)
{
    // ShowURLMenu calls this hook with the finished menu. Choosing is imitated by sending the
    // item's menu event to the window, as a real popup would.
    CChatTextCtrl::MenuPopup() = [](wxWindow& window, wxMenu& menu, const wxPoint&) {
        // The user takes the one item of the menu.
        ASSERT_EQ(menu.GetMenuItemCount(), 1u);
        EXPECT_EQ(menu.FindItemByPosition(0)->GetItemLabelText(), "Copy URL to Clipboard");
        wxCommandEvent command(wxEVT_MENU, menu.FindItemByPosition(0)->GetId());
        window.GetEventHandler()->ProcessEvent(command);
    };
    // Kept aside because the dismissing hook takes its place for the first menu.
    CChatTextCtrl::CMenuPopup choose = CChatTextCtrl::MenuPopup();
    CChatTextCtrl::MenuPopup() = [](wxWindow&, wxMenu&, const wxPoint&) {}; // dismissed
    m_Control->ShowURLMenu("http://first.example", wxPoint(5, 5));
    CChatTextCtrl::MenuPopup() = choose;
    // The first link was shown but never chosen; it must be neither remembered nor copied now.
    m_Control->ShowURLMenu("http://second.example", wxPoint(5, 5));
    EXPECT_EQ(m_Control->GetMenuURL(), "http://second.example");
    ASSERT_TRUE(wxTheClipboard->Open());
    wxTextDataObject text;
    EXPECT_TRUE(wxTheClipboard->GetData(text));
    wxTheClipboard->Close();
    EXPECT_EQ(text.GetText(), "http://second.example");
}

TEST_F(ChatTextCtrlTest, AutomaticUrlsRaiseUrlEvents)
{
    m_Control->AppendText("see http://talvera.example/page now\n");
    Settle();
    // The link starts at position 4, so 10 is inside it. The event must report the whole link,
    // without the word after it.
    EXPECT_EQ(ClickAt(10), "http://talvera.example/page");
}

// A message line is written in styles, which take the toolkit's own link marks away: the URLs of
// the line are links all the same, in the message's colours or not, and a click opens them.
TEST_F(ChatTextCtrlTest, UrlsInStyledMessageLinesAreLinks)
{
    // Holds a letter outside ASCII and links followed by a full stop, a bracket and a question
    // mark, which must not become part of the links.
    const wxString text = wxString::FromUTF8("see https://example.org/päge and www.example.com. (ftp://files.example/x) "
                                             "or http://ask.example? no");
    AppendMessageLine(*m_Control, text, "[9] ", "bob", "Bob", "alice", m_Name, m_Text);
    // The text begins with "http", not with the name, so the "bob" inside the address does not
    // make it an action line. The name colour is set here to cover that form too.
    AppendMessageLine(*m_Control, "http://bob.example waves", "", "bob", "Bob", "alice", m_Name, m_Text, *wxRED);
    Settle();
    const wxString shown = m_Control->GetValue();
    struct Case
    {
        const char* m_Part;
        bool m_Link;
    };
    // Parts that must not be links are listed as well, so marking too much fails just like marking
    // too little.
    const Case kCases[] = {
        {"https://example.org/p\xC3\xA4ge", true},
        {"www.example.com", true},
        {"ftp://files.example/x", true},
        {"http://ask.example", true},
        {"http://bob.example", true},
        {"[9] Bob: see ", false},
        {" and ", false},
        {". (", false},
        {"? no", false},
        {" waves", false},
    };
    for (const Case& c : kCases) {
        const wxString part = wxString::FromUTF8(c.m_Part);
        // Find gives the first occurrence, so a new part has to be unique in the text shown or be
        // meant for its first place.
        const int at = shown.Find(part);
        ASSERT_NE(at, wxNOT_FOUND) << c.m_Part;
        // Positions count characters and not bytes: the two bytes of the letter in the first part
        // are one position after the conversion above.
        for (long position = at; position < at + static_cast<long>(part.length()); ++position)
            EXPECT_EQ(m_Control->IsLinkAt(position), c.m_Link) << c.m_Part << " at " << position - at;
    }

    // Three characters in is the dot after "www". The returned link ends before the full stop that
    // follows it in the message.
    EXPECT_EQ(ClickAt(shown.Find("www.example") + 3), "www.example.com");
}

} // namespace

TEST(BreakLongWords, OnlyRunsLongerThanTheLimitAreBroken)
{
    // The zero width space: it allows a line to wrap at its place but is not seen.
    const wxString zws(wxUniChar(0x200B));
    struct Case
    {
        wxString m_Text;
        wxString m_Shown;
    };
    // With a limit of 4, "abcdefghij" is broken after the 4th and the 8th character. A blank, a
    // line break or a break already present ends a run and starts the count again, so "ab", break,
    // "cdefgh" gets its new break after "cdef". The last row has five letters of two bytes each
    // and gets one break, because characters are counted.
    const Case kCases[] = {
        {"", ""},
        {"abcd", "abcd"},
        {"abcd efgh", "abcd efgh"},
        {"abcdefghij", "abcd" + zws + "efgh" + zws + "ij"},
        {"abcd\nefghij", "abcd\nefgh" + zws + "ij"},
        {"abcd abcde", "abcd abcd" + zws + "e"},
        {"ab" + zws + "cdefgh", "ab" + zws + "cdef" + zws + "gh"},
        {wxString::FromUTF8("\xC3\xA4\xC3\xB6\xC3\xBC\xC3\x9F\xC3\xA4"),
         wxString::FromUTF8("\xC3\xA4\xC3\xB6\xC3\xBC\xC3\x9F") + zws + wxString::FromUTF8("\xC3\xA4")},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(BreakLongWords(c.m_Text, 4), c.m_Shown) << c.m_Text;
        // Breaks are removed on both sides because one row already contains one, which
        // RemoveWordBreaks takes out as well.
        EXPECT_EQ(RemoveWordBreaks(BreakLongWords(c.m_Text, 4)), RemoveWordBreaks(c.m_Text)) << c.m_Text;
    }
}

TEST_F(ChatTextCtrlTest, AHugeWordIsShownBrokenButTypedTextStaysAsItIs)
{
    // Breaks fall after one, two and three times the limit, and the last 5 characters need none,
    // which makes three. The "Bob: " in front ends with a blank and does not count towards the
    // word.
    const wxString word(wxUniChar('x'), 3 * kLongestShownWord + 5);
    AppendMessageLine(*m_Control, word, "", "bob", "Bob", "alice", m_Name, m_Text);
    EXPECT_EQ(m_Control->GetValue().Freq(wxUniChar(0x200B)), 3);
    // Setting the whole text breaks the word just as appending a message does.
    m_Control->SetValue(word);
    EXPECT_EQ(m_Control->GetValue().Freq(wxUniChar(0x200B)), 3);

    // An editable control, without the read-only and automatic URL styles of m_Control.
    auto* input = new CChatTextCtrl(m_Inner, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize,
                                    wxTE_MULTILINE | wxTE_RICH2);
    input->SetValue(word);
    input->WriteText(word);
    // Even where the two words join into a run twice as long, no break may appear, so the text
    // read back is exactly the text put in.
    EXPECT_EQ(input->GetValue(), word + word);
}

TEST(UrlSpans, WhereTheUrlsOfATextStand)
{
    struct Case
    {
        const char* m_Text;
        std::vector<std::string> m_Urls; // the text of each span, in text order
    };
    const Case kCases[] = {
        {"see http://a.example/x, and www.b.example. Bye", {"http://a.example/x", "www.b.example"}},
        {"www.w.example http://h.example https://s.example", {"www.w.example", "http://h.example", "https://s.example"}},
        {"http://www.example.com/ once", {"http://www.example.com/"}},
        {"is http://a.example/q? yes", {"http://a.example/q"}},
        {"(ftp://f.example/y) \"http://q.example\"", {"ftp://f.example/y", "http://q.example"}},
        {"http://a.example http://a.example", {"http://a.example", "http://a.example"}},
        {"no links here", {}},
    };
    for (const Case& c : kCases) {
        const std::string text = c.m_Text;
        std::vector<std::string> found;
        // A span is a pair of offsets into the text with the end just past the link, so the length
        // is the difference.
        for (const auto& [begin, end] : FindUrlSpans(text))
            found.push_back(text.substr(begin, end - begin));
        EXPECT_EQ(found, c.m_Urls) << c.m_Text;
    }
}

// A peer's text full of URLs is marked in time that grows with its length, not its square.
TEST(UrlSpans, ManyUrlsAreFoundAtOnce)
{
    std::string text;
    for (int k = 0; k < 40000; ++k)
        text += k % 2 ? "www.x " : "http://y/www.z ";
    const auto spans = FindUrlSpans(text);
    EXPECT_EQ(spans.size(), 40000u);
    EXPECT_EQ(text.substr(spans[0].first, spans[0].second - spans[0].first), "http://y/www.z");
}
