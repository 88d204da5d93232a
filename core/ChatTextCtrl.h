#pragma once
// CChatTextCtrl: the multi-line text control of the conversation, log and message windows (the
// read-only conversation display, the log viewer's text, and editable input boxes). It is an
// ordinary text control that
//  - hands its character and mouse events to an ancestor window first (the window that owns
//    the keys: level 2 is the parent's parent); what that ancestor handles goes no further,
//    anything else reaches the control as usual;
//  - pastes plain text only, and knows Ctrl+V and Ctrl+A itself;
//  - stays at the end of its text when it was there (on resizing, and as AppendMessageLine
//    adds lines);
//  - offers a one-item URL menu ("Copy URL to Clipboard") that its host pops up on a right
//    click over a link; a left click is the host's business (the URL opener).
//
// On wxGTK the view's position is the GTK text view's adjustment: wx's scroll positions do not
// follow it, so IsAtBottom and ScrollToBottom read and move the adjustment itself. Main thread.
//
// A read-only control breaks very long words (BreakLongWords) in what it is given to show: GTK
// lays out one unbroken word in time that grows with the square of its length, and a peer's
// 100,000-character word would stop the program for half a minute. Editable controls keep the
// text exactly as typed.
#include <wx/colour.h>
#include <wx/fontdata.h>
#include <wx/textctrl.h>

#include <functional>
#include <utility>
#include <vector>

class wxMenu;

class CChatTextCtrl : public wxTextCtrl
{
public:
    static constexpr int DefaultForwardDepth = 2;

    CChatTextCtrl(wxWindow* parent, wxWindowID id, const wxString& value = wxString(),
                  const wxPoint& position = wxDefaultPosition, const wxSize& size = wxDefaultSize, long style = 0,
                  const wxValidator& validator = wxDefaultValidator, const wxString& name = wxTextCtrlNameStr);

    // Which ancestor gets the events first: 2 (the parent's parent), 3, 5 or 7. At 7 a mouse
    // event goes to the 7th ancestor in any case and then to the 2nd under the usual rule.
    void SetForwardDepth(int level) { m_ForwardDepth = level; }
    int GetForwardDepth() const { return m_ForwardDepth; }
    void SetAutoScroll(bool on) { m_AutoScroll = on; }

    // The view shows the end of the text (or stands at the very top).
    bool IsAtBottom() const;
    // Brings the end of the text into view, also once text appended just now is laid out.
    void ScrollToBottom();
    // Appends in the default style without moving the view (wx's AppendText scrolls to the
    // insertion point); the view still follows when it stands exactly at the end.
    void AppendWithoutScrolling(const wxString& text);
    // Appends pieces of text, each in its style, with what AppendWithoutScrolling after
    // SetDefaultStyle would give for each (the style combined with the default one, which the
    // last piece's stays; long words broken piece by piece; the cursor at the end), but in one
    // insertion per run of pieces of the same style and without moving the view at all: GTK
    // then lays the new text out once, not once for every piece and every cursor move.
    struct CStyledPiece
    {
        wxString m_Text;
        wxTextAttr m_Style;
    };
    void AppendPieces(const std::vector<CStyledPiece>& pieces);

    // Shows the URLs (UrlText.h) between the two positions as links: the toolkit's own link look,
    // above any text style, and its URL events on mouse clicks (only with wxTE_AUTO_URL). Styled
    // text needs this: applying a style takes the toolkit's automatic link marks away.
    void MarkLinks(long from, long to);
    // Whether the character at the position is shown as a link.
    bool IsLinkAt(long position) const;

    // Pops up the URL menu at the position (control coordinates) for the URL.
    void ShowURLMenu(const wxString& url, const wxPoint& position);
    // How menus pop up; tests replace it (a real pop-up waits for the user). Empty: the window's
    // own pop-up.
    using CMenuPopup = std::function<void(wxWindow& window, wxMenu& menu, const wxPoint& position)>;
    static CMenuPopup& MenuPopup();
    // Pops the menu up over the window at the position (window coordinates), through MenuPopup.
    static void PopUp(wxWindow& window, wxMenu& menu, const wxPoint& position);
    const wxString& GetMenuURL() const { return m_URL; }
    // The menu's command: m_URL onto the clipboard as text.
    void CopyMenuURL();

    // Plain text only: the clipboard's text replaces the selection (rich controls); a plain
    // control pastes as the system does.
    void Paste() override;

    void WriteText(const wxString& text) override;
    void SetValue(const wxString& value) override;
    void ChangeValue(const wxString& value) override;

    // The ancestor at that level (1: the parent), or null when the walk runs out.
    wxWindow* GetAncestor(int level) const;

protected:
    void DoThaw() override;

private:
    void OnSize(wxSizeEvent& event);
    void OnChar(wxKeyEvent& event);
    void OnMouse(wxMouseEvent& event);
    void OnKeyDown(wxKeyEvent& event);
    void OnCopyURL(wxCommandEvent& event);
    void MoveViewToEnd();
    // True when the ancestor handled the event.
    bool Forward(wxEvent& event, int level);

    int m_ForwardDepth = DefaultForwardDepth;
    bool m_AutoScroll = true;
    wxString m_URL;
    // The text tags of the styles AppendPieces used lately, for the buffer they belong to.
    void* m_TagBuffer = nullptr;
    std::vector<std::pair<wxTextAttr, std::vector<struct _GtkTextTag*>>> m_Tags;

    wxDECLARE_EVENT_TABLE();
};

// Words longer than this many characters get a zero-width space after every such run, so that
// GTK can wrap them.
constexpr size_t kLongestShownWord = 1000;
wxString BreakLongWords(const wxString& text, size_t longest = kLongestShownWord);
// The text as it was before BreakLongWords (for saving or comparing what is shown).
wxString RemoveWordBreaks(const wxString& shown);

// Appends one message at the end of the control and returns the plain line (timestamp + name +
// ": " + text as passed). The timestamp and the name are written in the name style, the text in
// the message style (each style: its font and its colour). A text that begins with the sender's
// login name and a blank has that name replaced by the shown one (unless it is the own account's
// or already the shown name); a text that then begins with the shown name and a blank is an
// action line ("Bob waves"), written whole in the name style without "name: ". With a name colour
// (conferences), the name, ": " and an action line take that colour instead of the style's. URLs
// in the line are shown as links (MarkLinks). The view follows the new line when it was at the
// bottom.
wxString AppendMessageLine(CChatTextCtrl& control, const wxString& text, const wxString& timestamp,
                           const wxString& username, const wxString& name, const wxString& ownUsername,
                           const wxFontData& nameStyle, const wxFontData& messageStyle,
                           const wxColour& nameColour = wxNullColour);
