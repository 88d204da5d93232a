/*
 * Draws a text link that changes colour under the pointer and opens its address on a click.
 * Creation stores the two colours and the address; the enter and leave handlers then switch the
 * painted colour and the underline, using the hover flag as shared state. A click takes two
 * handlers: the press sets a flag shared by all links, and the release consumes it and hands the
 * address to OpenUrl. A right click shows a one-entry menu whose command comes back through the
 * event table and copies the address.
 */
#include "core/HyperLink.h"

#include "core/UrlOpener.h"
#include "layouts/CoreLayouts.h"

#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/intl.h>
#include <wx/menu.h>

namespace {
// Shared by all links: a press on one link and the release on another opens the second.
bool g_LinkPressed = false;

// The shift runs towards the middle of the range, so the result always fits a byte: 127 becomes
// 227, 128 becomes 28 and 255 becomes 155.
unsigned char HoverComponent(unsigned char component)
{
    if (component == 0)
        return 0;
    return component >= 128 ? component - 100 : component + 100;
}
} // namespace

wxColour DeriveHoverColour(const wxColour& linkColour)
{
    return wxColour(HoverComponent(linkColour.Red()), HoverComponent(linkColour.Green()),
                    HoverComponent(linkColour.Blue()));
}

wxIMPLEMENT_DYNAMIC_CLASS(wxHyperLink, wxGenericStaticText);

wxBEGIN_EVENT_TABLE(wxHyperLink, wxGenericStaticText)
    EVT_ENTER_WINDOW(wxHyperLink::OnEnter)
    EVT_LEAVE_WINDOW(wxHyperLink::OnLeave)
    EVT_LEFT_DOWN(wxHyperLink::OnLeftDown)
    EVT_LEFT_UP(wxHyperLink::OnLeftUp)
    EVT_RIGHT_DOWN(wxHyperLink::OnRightDown)
    EVT_MENU(ID_MENU_COPY_URL, wxHyperLink::OnCopyURL)
wxEND_EVENT_TABLE()

wxHyperLink::wxHyperLink() = default;

wxHyperLink::wxHyperLink(wxWindow* parent, wxWindowID id, const wxString& label, const wxPoint& pos,
                         const wxSize& size, long style, const wxString& url, const wxColour& linkColour,
                         const wxColour& hoverColour, const wxString& name)
{
    Create(parent, id, label, pos, size, style, url, linkColour, hoverColour, name);
}

bool wxHyperLink::Create(wxWindow* parent, wxWindowID id, const wxString& label, const wxPoint& pos,
                         const wxSize& size, long style, const wxString& url, const wxColour& linkColour,
                         const wxColour& hoverColour, const wxString& name)
{
    if (!wxGenericStaticText::Create(parent, id, label, pos, size, style, name))
        return false;
    m_Parent = parent;
    SetCursor(wxCursor(wxCURSOR_HAND));
    // A given hover colour must bypass this class's SetForegroundColour, which would overwrite it
    // with a derived one.
    if (hoverColour.IsOk()) {
        m_LinkColour = linkColour.IsOk() ? linkColour : *wxBLUE;
        m_HoverColour = hoverColour;
        wxGenericStaticText::SetForegroundColour(m_LinkColour);
    } else {
        SetForegroundColour(linkColour);
    }
    SetURL(url, label);
    return true;
}

void wxHyperLink::SetURL(const wxString& url, const wxString& label)
{
    if (!label.empty())
        SetLabel(label);
    else if (GetLabel().empty())
        SetLabel(url);
    m_URL = url;
    // The layout caches the best size, so a changed text needs a new measurement.
    InvalidateBestSize();
}

void wxHyperLink::SetLinkStyle(bool underline, bool fixedUnderline)
{
    m_Underline = underline;
    m_FixedUnderline = fixedUnderline;
    if (fixedUnderline)
        SetUnderlined(underline);
    else
        SetUnderlined(underline && m_Hovering);
}

void wxHyperLink::SetUnderlined(bool underlined)
{
    wxFont font = GetFont();
    // Returning early spares a font change and repaint when nothing differs.
    if (font.GetUnderlined() == underlined)
        return;
    font.SetUnderlined(underlined);
    SetFont(font);
    Refresh();
}

bool wxHyperLink::SetForegroundColour(const wxColour& colour)
{
    m_LinkColour = colour.IsOk() ? colour : *wxBLUE;
    m_HoverColour = DeriveHoverColour(m_LinkColour);
    // While the pointer is over the link, the new hover colour is painted at once; the link colour
    // follows on leaving.
    return wxGenericStaticText::SetForegroundColour(m_Hovering ? m_HoverColour : m_LinkColour);
}

void wxHyperLink::OnEnter(wxMouseEvent& event)
{
    if (m_Underline && !m_FixedUnderline)
        SetUnderlined(true);
    // The base method only paints. The override would store the hover colour as the link colour
    // and derive another from it.
    wxGenericStaticText::SetForegroundColour(m_HoverColour);
    Refresh();
    m_Hovering = true;
    event.Skip();
}

void wxHyperLink::OnLeave(wxMouseEvent& event)
{
    if (m_Underline && !m_FixedUnderline)
        SetUnderlined(false);
    wxGenericStaticText::SetForegroundColour(m_LinkColour);
    Refresh();
    m_Hovering = false;
    event.Skip();
}

void wxHyperLink::OnLeftDown(wxMouseEvent&)
{
    g_LinkPressed = true;
}

void wxHyperLink::OnLeftUp(wxMouseEvent&)
{
    if (!g_LinkPressed)
        return;
    // Cleared before opening, so a further release without a new press opens nothing.
    g_LinkPressed = false;
    OpenUrl(m_URL, m_AccountId, m_Parent);
}

void wxHyperLink::OnRightDown(wxMouseEvent& event)
{
    wxMenu menu;
    menu.Append(ID_MENU_COPY_URL, _("Copy URL to Clipboard"));
    PopupMenu(&menu, event.GetPosition());
}

void wxHyperLink::OnCopyURL(wxCommandEvent&)
{
    CopyURLToClipboard();
}

bool wxHyperLink::CopyURLToClipboard() const
{
    if (!wxTheClipboard->Open())
        return false;
    // The clipboard takes ownership of the data object, so it must not be deleted here.
    wxTheClipboard->SetData(new wxTextDataObject(m_URL));
    wxTheClipboard->Close();
    return true;
}
