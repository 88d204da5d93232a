#include "core/ChatTextCtrl.h"

#include "core/UrlText.h"
#include "layouts/CoreLayouts.h"

#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/fontutil.h>
#include <wx/menu.h>

#include <gtk/gtk.h>

#include <algorithm>
#include <cstdio>
#include <string>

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

// The text tags of a style, made once per buffer: the font (with its underline and strikethrough)
// and the colours, as the class library's own styled insertion sets them. A tag gets its
// properties before it joins the table: a tag of the table that changes makes every view of the
// buffer look at its laid-out lines again.
std::vector<GtkTextTag*> TagsOf(GtkTextBuffer* buffer, const wxTextAttr& style)
{
    GtkTextTagTable* table = gtk_text_buffer_get_tag_table(buffer);
    std::vector<GtkTextTag*> tags;
    const auto add = [&](const std::string& name, auto configure) {
        GtkTextTag* tag = gtk_text_tag_table_lookup(table, name.c_str());
        if (!tag) {
            tag = gtk_text_tag_new(name.c_str());
            configure(G_OBJECT(tag));
            gtk_text_tag_table_add(table, tag);
            g_object_unref(tag); // the table holds it
        }
        tags.push_back(tag);
    };
    if (style.HasFont() && style.GetFont().IsOk()) {
        const wxFont font = style.GetFont();
        PangoFontDescription* description = font.GetNativeFontInfo()->description;
        gchar* text = pango_font_description_to_string(description);
        add(std::string("talvera font ") + text,
            [&](GObject* tag) { g_object_set(tag, "font-desc", description, nullptr); });
        g_free(text);
        // Set either way, as the class library's own styled text has it.
        const bool underlined = font.GetUnderlined();
        add(underlined ? "talvera underline" : "talvera no underline", [&](GObject* tag) {
            g_object_set(tag, "underline-set", TRUE, "underline",
                         underlined ? PANGO_UNDERLINE_SINGLE : PANGO_UNDERLINE_NONE, nullptr);
        });
        if (font.GetStrikethrough())
            add("talvera strikethrough",
                [](GObject* tag) { g_object_set(tag, "strikethrough-set", TRUE, "strikethrough", TRUE, nullptr); });
    }
    const auto colour = [&](const char* property, const wxColour& value) {
        char key[64];
        std::snprintf(key, sizeof key, "talvera %s %02x%02x%02x%02x", property, value.Red(), value.Green(),
                      value.Blue(), value.Alpha());
        add(key, [&](GObject* tag) { g_object_set(tag, property, static_cast<const GdkRGBA*>(value), nullptr); });
    };
    if (style.HasTextColour() && style.GetTextColour().IsOk())
        colour("foreground-rgba", style.GetTextColour());
    if (style.HasBackgroundColour() && style.GetBackgroundColour().IsOk())
        colour("background-rgba", style.GetBackgroundColour());
    return tags;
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
    // Only the new range, straight from the buffer: the toolkit's GetRange converts the whole
    // display for every line. The slice keeps one character per offset (pictures included).
    std::string text;
    {
        GtkTextIter rangeStart, rangeEnd;
        gtk_text_buffer_get_iter_at_offset(buffer, &rangeStart, static_cast<gint>(from));
        gtk_text_buffer_get_iter_at_offset(buffer, &rangeEnd, static_cast<gint>(to));
        gchar* slice = gtk_text_buffer_get_slice(buffer, &rangeStart, &rangeEnd, TRUE);
        if (slice)
            text = slice;
        g_free(slice);
    }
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
    // Style tags made later would cover the link's colour. Raised only when one did: every change
    // of a tag makes the view look at all its lines again.
    const gint highest = gtk_text_tag_table_get_size(gtk_text_buffer_get_tag_table(buffer)) - 1;
    if (marked && gtk_text_tag_get_priority(tag) != highest)
        gtk_text_tag_set_priority(tag, highest);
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

void CChatTextCtrl::DoThaw()
{
    wxTextCtrl::DoThaw();
    GtkTextView* view = TextViewOf(*this);
    if (!view)
        return;
    // While frozen the view showed a stand-in buffer, and its layout may still name the stand-in's
    // cursor line (gone now): the first change of a tag or text without a cursor move would look it
    // up and abort. Setting the selection where it stands makes the layout take the real one.
    GtkTextBuffer* buffer = gtk_text_view_get_buffer(view);
    GtkTextIter cursor;
    GtkTextIter bound;
    gtk_text_buffer_get_iter_at_mark(buffer, &cursor, gtk_text_buffer_get_insert(buffer));
    gtk_text_buffer_get_iter_at_mark(buffer, &bound, gtk_text_buffer_get_selection_bound(buffer));
    gtk_text_buffer_select_range(buffer, &cursor, &bound);
}

void CChatTextCtrl::AppendPieces(const std::vector<CStyledPiece>& pieces)
{
    GtkTextView* view = TextViewOf(*this);
    // Frozen, the view shows a stand-in buffer: the class library's own way then.
    if (!view || IsFrozen()) {
        for (const CStyledPiece& piece : pieces) {
            SetDefaultStyle(piece.m_Style);
            AppendWithoutScrolling(piece.m_Text);
        }
        return;
    }
    struct CRun
    {
        wxString m_Text;
        std::vector<GtkTextTag*> m_Tags;
    };
    GtkTextBuffer* buffer = gtk_text_view_get_buffer(view);
    if (buffer != m_TagBuffer) {
        m_TagBuffer = buffer;
        m_Tags.clear();
    }
    std::vector<CRun> runs;
    for (const CStyledPiece& piece : pieces) {
        SetDefaultStyle(piece.m_Style);
        const wxTextAttr& style = GetDefaultStyle();
        // A conversation uses a few styles over and over: their tags are looked up once.
        auto known = std::find_if(m_Tags.begin(), m_Tags.end(), [&style](const auto& entry) {
            return entry.first == style;
        });
        if (known == m_Tags.end()) {
            if (m_Tags.size() >= 16)
                m_Tags.erase(m_Tags.begin());
            known = m_Tags.insert(m_Tags.end(), {style, TagsOf(buffer, style)});
        }
        const std::vector<GtkTextTag*>& tags = known->second;
        const wxString shown = IsEditable() ? piece.m_Text : BreakLongWords(piece.m_Text);
        if (!runs.empty() && runs.back().m_Tags == tags)
            runs.back().m_Text += shown;
        else
            runs.push_back({shown, tags});
    }
    for (const CRun& run : runs) {
        const wxScopedCharBuffer utf8 = run.m_Text.utf8_str();
        if (utf8.length() == 0)
            continue;
        GtkTextIter end;
        gtk_text_buffer_get_end_iter(buffer, &end);
        const gint start = gtk_text_iter_get_offset(&end);
        // Written by the program, as WriteText's text is: the control is not marked modified.
        DontMarkDirtyOnNextChange();
        gtk_text_buffer_insert(buffer, &end, utf8.data(), static_cast<gint>(utf8.length()));
        GtkTextIter from;
        gtk_text_buffer_get_iter_at_offset(buffer, &from, start);
        // The class library tags inserted text with the control's own style; its styled
        // insertion takes those tags off again before it applies the style (other tags, as a
        // link's, stay).
        GSList* inherited = gtk_text_iter_get_tags(&from);
        for (GSList* entry = inherited; entry; entry = entry->next) {
            GtkTextTag* tag = GTK_TEXT_TAG(entry->data);
            gchar* name = nullptr;
            g_object_get(tag, "name", &name, nullptr);
            if (name && g_str_has_prefix(name, "WX"))
                gtk_text_buffer_remove_tag(buffer, tag, &from, &end);
            g_free(name);
        }
        g_slist_free(inherited);
        for (GtkTextTag* tag : run.m_Tags)
            gtk_text_buffer_apply_tag(buffer, tag, &from, &end);
    }
    // The cursor ends at the end, as appending always left it; moved only when it is elsewhere
    // (every move lays its line out again).
    GtkTextIter end;
    GtkTextIter cursor;
    GtkTextIter bound;
    gtk_text_buffer_get_end_iter(buffer, &end);
    gtk_text_buffer_get_iter_at_mark(buffer, &cursor, gtk_text_buffer_get_insert(buffer));
    gtk_text_buffer_get_iter_at_mark(buffer, &bound, gtk_text_buffer_get_selection_bound(buffer));
    if (!gtk_text_iter_equal(&cursor, &end) || !gtk_text_iter_equal(&bound, &end))
        gtk_text_buffer_place_cursor(buffer, &end);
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
    PopUp(*this, menu, position);
}

void CChatTextCtrl::PopUp(wxWindow& window, wxMenu& menu, const wxPoint& position)
{
    if (const CMenuPopup& popup = MenuPopup())
        popup(window, menu, position);
    else
        window.PopupMenu(&menu, position);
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
    const wxTextAttr timestampStyle(nameStyle.GetColour(), wxNullColour, nameStyle.GetInitialFont());
    const wxTextAttr nameAttributes =
        nameColour.IsOk() ? wxTextAttr(nameColour, wxNullColour, nameStyle.GetInitialFont()) : timestampStyle;
    const wxTextAttr messageAttributes(messageStyle.GetColour(), wxNullColour, messageStyle.GetInitialFont());
    const long start = control.GetLastPosition();
    std::vector<CChatTextCtrl::CStyledPiece> pieces;
    if (!timestamp.empty())
        pieces.push_back({timestamp, timestampStyle});

    wxString shown = text;
    // A contact's own name at the start ("bob waves") is shown under the name the user gave it.
    if (!username.empty() && shown.StartsWith(username + " ") && username != name && username != ownUsername)
        shown.Replace(username, name, false);
    if (!name.empty() && shown.StartsWith(name + " ")) {
        pieces.push_back({shown, nameAttributes});
        pieces.push_back({"\n", nameAttributes});
    } else {
        pieces.push_back({name + ": ", nameAttributes});
        pieces.push_back({shown, messageAttributes});
        pieces.push_back({"\n", messageAttributes});
    }
    control.AppendPieces(pieces);
    control.MarkLinks(start, control.GetLastPosition());
    if (wasAtBottom)
        control.ScrollToBottom();
    return timestamp + name + ": " + text;
}
