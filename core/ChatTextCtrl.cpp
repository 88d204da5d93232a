#include "core/ChatTextCtrl.h"

#include "core/UrlText.h"
#include "layouts/CoreLayouts.h"

#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/menu.h>

#include <gtk/gtk.h>

namespace {

constexpr int kMaxForwardDepth = 7;
// Mouse events at the deepest level also reach this level under the usual rule.
constexpr int kSecondMouseLevel = 2;

GtkScrolledWindow* ScrolledWindowOf(const wxTextCtrl& control)
{
    GtkWidget* widget = control.GetHandle();
    return widget && GTK_IS_SCROLLED_WINDOW(widget) ? GTK_SCROLLED_WINDOW(widget) : nullptr;
}

GtkTextView* TextViewOf(const wxTextCtrl& control)
{
    GtkScrolledWindow* scrolled = ScrolledWindowOf(control);
    GtkWidget* child = scrolled ? gtk_bin_get_child(GTK_BIN(scrolled)) : nullptr;
    return child && GTK_IS_TEXT_VIEW(child) ? GTK_TEXT_VIEW(child) : nullptr;
}

GtkAdjustment* VerticalAdjustmentOf(const wxTextCtrl& control)
{
    GtkScrolledWindow* scrolled = ScrolledWindowOf(control);
    return scrolled ? gtk_scrolled_window_get_vadjustment(scrolled) : nullptr;
}

// The tag with which the toolkit marks automatic links, and raises its URL events.
GtkTextTag* LinkTagOf(GtkTextView* view)
{
    GtkTextTagTable* table = view ? gtk_text_buffer_get_tag_table(gtk_text_view_get_buffer(view)) : nullptr;
    return table ? gtk_text_tag_table_lookup(table, "wxUrl") : nullptr;
}

bool IsControlKey(const wxKeyEvent& event, int upper, int lower)
{
    const int code = event.GetKeyCode();
    return event.ControlDown() && (code == upper || code == lower);
}

} // namespace

wxBEGIN_EVENT_TABLE(CChatTextCtrl, wxTextCtrl)
    EVT_SIZE(CChatTextCtrl::OnSize)
    EVT_CHAR(CChatTextCtrl::OnChar)
    EVT_MOUSE_EVENTS(CChatTextCtrl::OnMouse)
    EVT_KEY_DOWN(CChatTextCtrl::OnKeyDown)
    EVT_MENU(ID_MENU_COPY_URL, CChatTextCtrl::OnCopyURL)
wxEND_EVENT_TABLE()

CChatTextCtrl::CChatTextCtrl(wxWindow* parent, wxWindowID id, const wxString& value, const wxPoint& position,
                             const wxSize& size, long style, const wxValidator& validator, const wxString& name)
    : wxTextCtrl(parent, id, value, position, size, style, validator, name)
{
}

wxWindow* CChatTextCtrl::GetAncestor(int level) const
{
    wxWindow* window = const_cast<CChatTextCtrl*>(this);
    for (int step = 0; step < level && window; ++step)
        window = window->GetParent();
    return window;
}

bool CChatTextCtrl::Forward(wxEvent& event, int level)
{
    wxWindow* target = GetAncestor(level);
    if (!target)
        return false;
    // The ancestor's handler decides by skipping or not; the flag is ours again afterwards.
    event.Skip(false);
    return target->GetEventHandler()->ProcessEvent(event);
}

void CChatTextCtrl::OnChar(wxKeyEvent& event)
{
    if (!Forward(event, m_ForwardDepth))
        event.Skip();
}

void CChatTextCtrl::OnMouse(wxMouseEvent& event)
{
    int level = m_ForwardDepth;
    if (level == kMaxForwardDepth) {
        Forward(event, kMaxForwardDepth);
        level = kSecondMouseLevel;
    }
    if (!Forward(event, level))
        event.Skip();
}

void CChatTextCtrl::OnKeyDown(wxKeyEvent& event)
{
    if (IsControlKey(event, 'V', 'v')) {
        Paste();
        return;
    }
    if (IsControlKey(event, 'A', 'a')) {
        SelectAll();
        return;
    }
    event.Skip();
}

void CChatTextCtrl::OnSize(wxSizeEvent& event)
{
    if (m_AutoScroll && IsAtBottom())
        ScrollToBottom();
    event.Skip();
}

bool CChatTextCtrl::IsAtBottom() const
{
    GtkAdjustment* adjustment = VerticalAdjustmentOf(*this);
    if (!adjustment)
        return true;
    const double value = gtk_adjustment_get_value(adjustment);
    // Half a pixel of rounding is still the end.
    return value <= 0.0 ||
           value + gtk_adjustment_get_page_size(adjustment) >= gtk_adjustment_get_upper(adjustment) - 0.5;
}

void CChatTextCtrl::ScrollToBottom()
{
    MoveViewToEnd();
    // Text appended just now is measured in GTK's own idle work, before the class library's
    // queued calls run: the view moves again once the new end is known.
    if (IsShown())
        CallAfter(&CChatTextCtrl::MoveViewToEnd);
}

void CChatTextCtrl::MoveViewToEnd()
{
    GtkAdjustment* adjustment = VerticalAdjustmentOf(*this);
    if (!adjustment) {
        ShowPosition(GetLastPosition());
        return;
    }
    gtk_adjustment_set_value(adjustment,
                             gtk_adjustment_get_upper(adjustment) - gtk_adjustment_get_page_size(adjustment));
}

void CChatTextCtrl::MarkLinks(long from, long to)
{
    GtkTextView* view = TextViewOf(*this);
    GtkTextTag* tag = LinkTagOf(view);
    if (!tag || from >= to)
        return;
    GtkTextBuffer* buffer = gtk_text_view_get_buffer(view);
    const std::string text = GetRange(from, to).utf8_string();
    // Byte positions of the UTF-8 text into the buffer's character offsets, counted once along
    // the text (the spans come in text order).
    std::size_t counted = 0;
    long count = 0;
    const auto characters = [&](std::size_t bytes) {
        for (; counted < bytes && counted < text.size(); ++counted)
            count += (static_cast<unsigned char>(text[counted]) & 0xC0) != 0x80;
        return count;
    };
    bool marked = false;
    for (const auto& [begin, end] : FindUrlSpans(text)) {
        GtkTextIter first, last;
        gtk_text_buffer_get_iter_at_offset(buffer, &first, static_cast<gint>(from + characters(begin)));
        gtk_text_buffer_get_iter_at_offset(buffer, &last, static_cast<gint>(from + characters(end)));
        gtk_text_buffer_apply_tag(buffer, tag, &first, &last);
        marked = true;
    }
    // Style tags made later would cover the link's colour.
    if (marked)
        gtk_text_tag_set_priority(tag, gtk_text_tag_table_get_size(gtk_text_buffer_get_tag_table(buffer)) - 1);
}

bool CChatTextCtrl::IsLinkAt(long position) const
{
    GtkTextView* view = TextViewOf(*this);
    GtkTextTag* tag = LinkTagOf(view);
    if (!tag)
        return false;
    GtkTextIter at;
    gtk_text_buffer_get_iter_at_offset(gtk_text_view_get_buffer(view), &at, static_cast<gint>(position));
    return gtk_text_iter_has_tag(&at, tag);
}

void CChatTextCtrl::AppendWithoutScrolling(const wxString& text)
{
    GtkTextView* view = TextViewOf(*this);
    if (!view) {
        AppendText(text);
        return;
    }
    // Placing the cursor through GTK moves no view; wx's insertion point would.
    GtkTextBuffer* buffer = gtk_text_view_get_buffer(view);
    GtkTextIter end;
    gtk_text_buffer_get_end_iter(buffer, &end);
    gtk_text_buffer_place_cursor(buffer, &end);
    WriteText(text);
}

wxString BreakLongWords(const wxString& text, size_t longest)
{
    if (text.length() <= longest || longest == 0)
        return text;
    wxString shown;
    size_t run = 0;
    for (wxString::const_iterator it = text.begin(); it != text.end(); ++it) {
        const wxUniChar c = *it;
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == 0x200B) {
            run = 0;
        } else if (run++ == longest) {
            shown += wxUniChar(0x200B);
            run = 1;
        }
        shown += c;
    }
    return shown;
}

wxString RemoveWordBreaks(const wxString& shown)
{
    wxString text(shown);
    text.Replace(wxString(wxUniChar(0x200B)), wxString());
    return text;
}

void CChatTextCtrl::WriteText(const wxString& text)
{
    wxTextCtrl::WriteText(IsEditable() ? text : BreakLongWords(text));
}

void CChatTextCtrl::SetValue(const wxString& value)
{
    wxTextCtrl::SetValue(IsEditable() ? value : BreakLongWords(value));
}

void CChatTextCtrl::ChangeValue(const wxString& value)
{
    wxTextCtrl::ChangeValue(IsEditable() ? value : BreakLongWords(value));
}

void CChatTextCtrl::ShowURLMenu(const wxString& url, const wxPoint& position)
{
    m_URL = url;
    wxMenu menu;
    menu.Append(ID_MENU_COPY_URL, _("Copy URL to Clipboard"));
    const CMenuPopup& popup = MenuPopup();
    if (popup)
        popup(*this, menu, position);
    else
        PopupMenu(&menu, position);
}

CChatTextCtrl::CMenuPopup& CChatTextCtrl::MenuPopup()
{
    static CMenuPopup popup;
    return popup;
}

void CChatTextCtrl::OnCopyURL(wxCommandEvent&)
{
    CopyMenuURL();
}

void CChatTextCtrl::CopyMenuURL()
{
    if (!wxTheClipboard->Open())
        return;
    wxTheClipboard->SetData(new wxTextDataObject(m_URL));
    wxTheClipboard->Close();
}

void CChatTextCtrl::Paste()
{
    if (!HasFlag(wxTE_RICH) && !HasFlag(wxTE_RICH2)) {
        wxTextCtrl::Paste();
        return;
    }
    if (!IsEditable())
        return;
    wxTextDataObject data;
    bool pasted = false;
    if (wxTheClipboard->Open()) {
        pasted = wxTheClipboard->IsSupported(data.GetFormat()) && wxTheClipboard->GetData(data);
        wxTheClipboard->Close();
    }
    if (!pasted)
        return;
    long from = 0;
    long to = 0;
    GetSelection(&from, &to);
    if (from != to)
        Remove(from, to);
    WriteText(data.GetText());
}

wxString AppendMessageLine(CChatTextCtrl& control, const wxString& text, const wxString& timestamp,
                           const wxString& username, const wxString& name, const wxString& ownUsername,
                           const wxFontData& nameStyle, const wxFontData& messageStyle, const wxColour& nameColour)
{
    const bool wasAtBottom = control.IsAtBottom();
    const long start = control.GetLastPosition();
    control.SetDefaultStyle(wxTextAttr(nameStyle.GetColour(), wxNullColour, nameStyle.GetInitialFont()));
    if (!timestamp.empty())
        control.AppendWithoutScrolling(timestamp);
    if (nameColour.IsOk())
        control.SetDefaultStyle(wxTextAttr(nameColour, wxNullColour, nameStyle.GetInitialFont()));

    wxString shown = text;
    // A contact's own name at the start ("bob waves") is shown under the name the user gave it.
    if (!username.empty() && shown.StartsWith(username + " ") && username != name && username != ownUsername)
        shown.Replace(username, name, false);
    if (!name.empty() && shown.StartsWith(name + " ")) {
        control.AppendWithoutScrolling(shown);
    } else {
        control.AppendWithoutScrolling(name + ": ");
        control.SetDefaultStyle(wxTextAttr(messageStyle.GetColour(), wxNullColour, messageStyle.GetInitialFont()));
        control.AppendWithoutScrolling(shown);
    }
    control.AppendWithoutScrolling("\n");
    control.MarkLinks(start, control.GetLastPosition());
    if (wasAtBottom)
        control.ScrollToBottom();
    return timestamp + name + ": " + text;
}
