#pragma once
// The strip above a whiteboard page: the foreground swatch (border, line and text of new shapes)
// over the background swatch (fill of new filled shapes), and the row of the account's 32 palette
// colours. A click on a swatch opens a colour dialog for it; a click on a palette colour picks it
// (left: foreground, right: background); a double-click redefines the palette colour first.
//
// The control tells its window by menu commands (they travel up to the frame): 10643 the
// foreground was chosen, 10642 the background, 10645 the shared palette changed (every window of
// the account repaints its strip).
#include <wx/colour.h>
#include <wx/panel.h>

#include <array>

class CWhiteboardPalette;
class wxColourData;
class wxMouseEvent;
class wxPaintEvent;
class wxSizeEvent;

class CWhiteboardPaletteCtrl : public wxPanel
{
public:
    static constexpr int SwatchSide = 16;
    static constexpr int PaletteLeft = 32;

    // Neither the palette nor the colour data is owned; both outlive the control.
    CWhiteboardPaletteCtrl(CWhiteboardPalette& palette, wxColourData& colourData, wxWindow* parent, wxWindowID id,
                           const wxSize& size, long style = wxTAB_TRAVERSAL | wxNO_BORDER);

    wxColour GetForeground() const { return m_Foreground; }
    wxColour GetBackground() const { return m_Background; }
    void SetForeground(const wxColour& colour);
    void SetBackground(const wxColour& colour);
    // The shared palette goes back to the default colours; the swatches stay.
    void ResetPalette();

    const wxRect& GetForegroundRect() const { return m_ForegroundRect; }
    const wxRect& GetBackgroundRect() const { return m_BackgroundRect; }
    wxRect GetPaletteRect(int index) const;

    // A button press at the point (the mouse handler's work).
    void OnPress(const wxPoint& point, bool left, bool doubleClick);

private:
    void OnMouse(wxMouseEvent& event);
    void OnPaint(wxPaintEvent& event);
    void OnSize(wxSizeEvent& event);
    void LayoutSwatches();
    void Send(int id);
    // The colour dialog titled so, starting at `colour`; true with `colour` replaced on OK.
    bool ChooseColour(const wxString& title, wxColour& colour);

    CWhiteboardPalette& m_Palette;
    wxColourData& m_ColourData;
    wxColour m_Foreground{0, 0, 255};
    wxColour m_Background{255, 0, 0};
    wxRect m_ForegroundRect{0, 0, SwatchSide, SwatchSide};
    wxRect m_BackgroundRect{8, 4, SwatchSide, SwatchSide};
    wxRect m_SwatchArea;
    std::array<wxRect, 32> m_PaletteRects;
};
