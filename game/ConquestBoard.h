#pragma once
// CConquestBoard: the panel that shows a game (CConquestRules) and turns the user's keys and
// clicks into key-up events for its game window. It changes nothing itself: every key released
// on it is posted to the top-level window, and a click on a square diagonally next to the own
// piece is posted there as the keypad digit of that direction, so keys and clicks take one road.
// Main thread only.
#include "game/ConquestRules.h"

#include <wx/bitmap.h>
#include <wx/colour.h>
#include <wx/panel.h>

#include <optional>

class wxDC;

class CConquestBoard : public wxPanel
{
public:
    CConquestBoard(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style,
                   const wxString& name);

    // The game to show (its owner outlives the board's use of it); null shows an empty board.
    void SetRules(const CConquestRules* rules);
    const CConquestRules* GetRules() const { return m_Rules; }

    // The whole picture of a game in a client area of that size, over the background colour.
    static void Draw(wxDC& dc, const wxSize& size, const CConquestRules& rules, const wxColour& background);
    // The colour of a square state's top or bottom half, by the colour database's names.
    static wxColour GetSquareColour(std::uint8_t state, bool topHalf);

    // A square of that state on its own, painted as the board paints it.
    static wxBitmap MakeSquarePicture(std::uint8_t state, const wxSize& size);

    // The key a click at the point stands for; none off the own piece's four neighbours.
    std::optional<int> GetClickKey(const wxPoint& point) const;

private:
    void OnPaint(wxPaintEvent& event);
    void OnKeyUp(wxKeyEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void PostKey(const wxKeyEvent& event);

    const CConquestRules* m_Rules = nullptr;
};
