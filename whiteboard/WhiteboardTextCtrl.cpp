/*
 * Runs a one-line edit box on the page from its opening to a single close. Enter, Escape and loss
 * of focus all end in Close, where m_Closed makes sure the page is told once. The page receives
 * the text, or an empty string when it is discarded, and the box is deleted later from the idle
 * loop.
 */
#include "whiteboard/WhiteboardTextCtrl.h"

#include "whiteboard/WhiteboardPanel.h"

#include <wx/app.h>

CWhiteboardTextCtrl::CWhiteboardTextCtrl(CWhiteboardPanel* page, const wxPoint& position,
                                         const wxPoint& windowPosition, const wxFont& font, const wxColour& colour,
                                         const std::string& shapeId)
    : wxTextCtrl(page, wxID_ANY, wxString(), windowPosition - wxPoint(4, 4), wxSize(0, 0), wxTE_PROCESS_ENTER,
                 wxDefaultValidator, "text"),
      m_Page(page), m_Position(position), m_Colour(colour), m_ShapeId(shapeId)
{
    SetForegroundColour(colour);
    SetDefaultStyle(wxTextAttr(colour, wxNullColour, font));
    SetFont(font);
    // Follows SetFont because the character size comes from the control's font: characters of 8 by
    // 16 pixels give a box of 32 by 24.
    SetClientSize(GetCharWidth() + 24, GetCharHeight() + 8);
    Bind(wxEVT_CHAR, &CWhiteboardTextCtrl::OnChar, this);
    Bind(wxEVT_KEY_UP, &CWhiteboardTextCtrl::OnKeyUp, this);
    Bind(wxEVT_KILL_FOCUS, &CWhiteboardTextCtrl::OnKillFocus, this);
    // GTK reports Enter in a one-line box as this event rather than as a character.
    Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) { Close(); });
    SetFocus();
}

void CWhiteboardTextCtrl::OnChar(wxKeyEvent& event)
{
    switch (event.GetKeyCode()) {
    case WXK_RETURN:
    case WXK_NUMPAD_ENTER:
        Close();
        return;
    case WXK_ESCAPE:
        // Emptied first, so that Close hands the page an empty string. ChangeValue, unlike
        // SetValue, sends no text event.
        ChangeValue(wxString());
        Close();
        return;
    default:
        event.Skip();
    }
}

void CWhiteboardTextCtrl::OnKeyUp(wxKeyEvent& event)
{
    // Growing waits for the key's release, when the typed character is already in the value. The
    // check matters because the release of Enter can arrive after closing, and Grow uses m_Page.
    if (!m_Closed)
        Grow();
    event.Skip();
}

void CWhiteboardTextCtrl::Grow()
{
    int width = 0;
    int height = 0;
    const wxFont font = GetFont();
    GetTextExtent(GetValue() + "W", &width, &height, nullptr, nullptr, &font);
    const int x = GetPosition().x;
    const int pageWidth = m_Page->GetClientSize().x;
    // On a page 500 wide, a box at 400 that needs 130 is cut to 104 and ends at 504.
    if (pageWidth < x + width)
        width = pageWidth - x + 4;
    const wxSize current = GetClientSize();
    if (width < current.x)
        width = current.x;
    SetClientSize(width, current.y);
}

void CWhiteboardTextCtrl::OnKillFocus(wxFocusEvent& event)
{
    // Hiding the box in Close can itself take the focus away; the flag keeps that from starting a
    // second close.
    if (!m_Closed)
        Close();
    event.Skip();
}

void CWhiteboardTextCtrl::Close()
{
    // Also returns after Abandon, without scheduling a deletion: the box then goes with its parent
    // window.
    if (m_Closed)
        return;
    // Closed before the page hears of it: what the page does (taking the focus) must not close
    // the box a second time.
    m_Closed = true;
    if (m_Commit)
        m_Page->OnTextBoxClosed(*this, GetValue().utf8_string());
    else
        m_Page->OnTextBoxClosed(*this, std::string());
    Hide();
    // Close runs inside the box's own event handlers, so deleting it directly would destroy an
    // object still in use.
    wxTheApp->ScheduleForDestruction(this);
    if (m_Commit)
        m_Page->SetFocus();
}
