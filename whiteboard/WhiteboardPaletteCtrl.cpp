/*
 * Lays out, paints and handles clicks on two overlapping colour swatches and a row of palette
 * squares. Presses run from OnMouse to OnPress, which finds the rectangle hit, may open the colour
 * dialog, stores the result and reports it through Send. The palette and the colour data are
 * references shared with the creator, so a palette edit here shows elsewhere only once the others
 * repaint on the palette command. Both swatch colours belong to this control alone.
 */
#include "whiteboard/WhiteboardPaletteCtrl.h"

#include "layouts/WhiteboardLayouts.h"
#include "whiteboard/WhiteboardPalette.h"
#include "whiteboard/WhiteboardPlatform.h"

#include <wx/colordlg.h>
#include <wx/dcbuffer.h>
#include <wx/settings.h>

CWhiteboardPaletteCtrl::CWhiteboardPaletteCtrl(CWhiteboardPalette& palette, wxColourData& colourData,
                                               wxWindow* parent, wxWindowID id, const wxSize& size, long style)
    : wxPanel(parent, id, wxDefaultPosition, size, style), m_Palette(palette), m_ColourData(colourData)
{
    // wxAutoBufferedPaintDC requires this style; OnPaint clears the whole client area itself.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    // The minimum width fits the whole row: 32 + 16 * 32 = 544 pixels.
    SetMinSize(wxSize(PaletteLeft + SwatchSide * CWhiteboardPalette::Size, size.y));
    // wxRect::Union on a non-const rectangle changes it.
    m_SwatchArea = wxRect(m_ForegroundRect).Union(m_BackgroundRect);
    LayoutSwatches();
    Bind(wxEVT_LEFT_DOWN, &CWhiteboardPaletteCtrl::OnMouse, this);
    Bind(wxEVT_RIGHT_DOWN, &CWhiteboardPaletteCtrl::OnMouse, this);
    Bind(wxEVT_LEFT_DCLICK, &CWhiteboardPaletteCtrl::OnMouse, this);
    Bind(wxEVT_RIGHT_DCLICK, &CWhiteboardPaletteCtrl::OnMouse, this);
    Bind(wxEVT_PAINT, &CWhiteboardPaletteCtrl::OnPaint, this);
    Bind(wxEVT_SIZE, &CWhiteboardPaletteCtrl::OnSize, this);
}

wxRect CWhiteboardPaletteCtrl::GetPaletteRect(int index) const
{
    return index >= 0 && index < CWhiteboardPalette::Size ? m_PaletteRects[static_cast<std::size_t>(index)]
                                                           : wxRect();
}

// Centres the row vertically: in a client area 24 high, top is (24 - 16) / 2 = 4, the first square
// starts at x 32 and the last at 528. Painting, hit tests and GetPaletteRect share these
// rectangles, so they must be laid out again whenever the size changes.
void CWhiteboardPaletteCtrl::LayoutSwatches()
{
    const int top = (GetClientSize().y - SwatchSide) / 2;
    for (int i = 0; i < CWhiteboardPalette::Size; ++i)
        m_PaletteRects[static_cast<std::size_t>(i)] = wxRect(PaletteLeft + SwatchSide * i, top, SwatchSide, SwatchSide);
}

void CWhiteboardPaletteCtrl::OnSize(wxSizeEvent& event)
{
    LayoutSwatches();
    Refresh();
    event.Skip();
}

void CWhiteboardPaletteCtrl::SetForeground(const wxColour& colour)
{
    m_Foreground = colour;
    RefreshRect(m_SwatchArea);
}

void CWhiteboardPaletteCtrl::SetBackground(const wxColour& colour)
{
    m_Background = colour;
    RefreshRect(m_SwatchArea);
}

void CWhiteboardPaletteCtrl::ResetPalette()
{
    m_Palette.ResetToDefaults();
    Refresh();
    Update();
    Send(ID_WB_PALETTE_CHANGED);
}

// The handlers run before this returns, so callers store the new colour first and a handler can
// read it back from the control.
void CWhiteboardPaletteCtrl::Send(int id)
{
    wxCommandEvent command(wxEVT_MENU, id);
    command.SetEventObject(this);
    ProcessWindowEvent(command);
}

// Without a dialog function, on cancel or with an invalid answer, `colour` keeps its value and the
// result is false.
bool CWhiteboardPaletteCtrl::ChooseColour(const wxString& title, wxColour& colour)
{
    m_ColourData.SetColour(colour);
    const auto& choose = GetWhiteboardPlatform().m_ChooseColour;
    const std::optional<wxColour> chosen = choose ? choose(this, m_ColourData, title) : std::nullopt;
    if (!chosen || !chosen->IsOk())
        return false;
    colour = *chosen;
    return true;
}

void CWhiteboardPaletteCtrl::OnMouse(wxMouseEvent& event)
{
    // wxWidgets sends a double-click event in place of the second press, so the first press has
    // already picked the colour when the double-click arrives.
    const bool doubleClick = event.GetEventType() == wxEVT_LEFT_DCLICK || event.GetEventType() == wxEVT_RIGHT_DCLICK;
    const bool left = event.GetEventType() == wxEVT_LEFT_DOWN || event.GetEventType() == wxEVT_LEFT_DCLICK;
    OnPress(event.GetPosition(), left, doubleClick);
    event.Skip();
}

void CWhiteboardPaletteCtrl::OnPress(const wxPoint& point, bool left, bool doubleClick)
{
    // The foreground swatch lies over the background one, so it is asked first.
    if (m_ForegroundRect.Contains(point)) {
        ChooseColour(_("Select Foreground Color"), m_Foreground);
        RefreshRect(m_SwatchArea);
        Send(ID_WB_FOREGROUND_CHOSEN);
    } else if (m_BackgroundRect.Contains(point)) {
        ChooseColour(_("Select Background Color"), m_Background);
        RefreshRect(m_SwatchArea);
        Send(ID_WB_BACKGROUND_CHOSEN);
    } else {
        for (int i = 0; i < CWhiteboardPalette::Size; ++i) {
            const wxRect& swatch = m_PaletteRects[static_cast<std::size_t>(i)];
            if (!swatch.Contains(point))
                continue;
            if (doubleClick) {
                // The dialog edits a copy, and the shared palette changes only on OK. The pick
                // below reads the palette again, so it takes the redefined colour.
                wxColour colour = m_Palette.GetColour(i);
                if (ChooseColour(_("Select New Palette Color"), colour))
                    m_Palette.SetColour(i, colour);
                RefreshRect(swatch);
                Send(ID_WB_PALETTE_CHANGED);
            }
            RefreshRect(m_SwatchArea);
            if (left) {
                m_Foreground = m_Palette.GetColour(i);
                Send(ID_WB_FOREGROUND_CHOSEN);
            } else {
                m_Background = m_Palette.GetColour(i);
                Send(ID_WB_BACKGROUND_CHOSEN);
            }
            break;
        }
    }
    // RefreshRect only marks areas as outdated; this paints them at once, with the colours stored
    // above.
    Update();
}

void CWhiteboardPaletteCtrl::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    dc.SetBackground(wxBrush(GetBackgroundColour()));
    dc.Clear();
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    const wxPen highlight(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNHIGHLIGHT));
    const wxPen shadow(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW));
    const auto swatch = [&](const wxRect& rect, const wxColour& colour) {
        dc.SetPen(highlight);
        dc.SetBrush(wxBrush(colour));
        dc.DrawRectangle(rect);
        dc.SetPen(shadow);
        dc.DrawLine(rect.GetLeft(), rect.GetTop(), rect.GetRight(), rect.GetTop());
        dc.DrawLine(rect.GetLeft(), rect.GetTop(), rect.GetLeft(), rect.GetBottom());
    };
    // The background swatch goes first so that the foreground swatch covers the overlap, matching
    // the order of the hit test in OnPress.
    swatch(m_BackgroundRect, m_Background);
    swatch(m_ForegroundRect, m_Foreground);
    for (int i = 0; i < CWhiteboardPalette::Size; ++i)
        swatch(m_PaletteRects[static_cast<std::size_t>(i)], m_Palette.GetColour(i));
}
