#pragma once
// The in-place text box that the text tool opens where the user clicks on a page. It shows the
// text at the size it will have on the page, grows to the right as the user types (never past 4
// pixels beyond the page's edge, never shrinking), and closes once: Enter commits, Escape
// discards, losing the focus commits, and so does a tool change; clearing the page discards.
// Committing hands the text to the page, which makes it a text shape under the object id reserved
// when the box opened. A closed box deletes itself at the next idle time (never inside its own
// handler).
#include <wx/colour.h>
#include <wx/textctrl.h>

#include <string>

class CWhiteboardPanel;
class wxFocusEvent;
class wxKeyEvent;

class CWhiteboardTextCtrl : public wxTextCtrl
{
public:
    // `position`: the text's top-left corner on the page; `windowPosition`: where the user clicked
    // in the page control; `font`: the font as shown on this screen.
    CWhiteboardTextCtrl(CWhiteboardPanel* page, const wxPoint& position, const wxPoint& windowPosition,
                        const wxFont& font, const wxColour& colour, const std::string& shapeId);

    // Commits (unless DisableCommit) and schedules the deletion; nothing the second time.
    void Close();
    void DisableCommit() { m_Commit = false; }
    // The page goes: the box closes without telling it.
    void Abandon() { m_Closed = true; }
    bool IsClosed() const { return m_Closed; }
    const wxColour& GetTextColour() const { return m_Colour; }
    const std::string& GetShapeId() const { return m_ShapeId; }
    const wxPoint& GetPagePosition() const { return m_Position; }

    // The box's width for its text: the text and one "W", cut at 4 pixels beyond the page's edge,
    // never below the current width.
    void Grow();

private:
    void OnChar(wxKeyEvent& event);
    void OnKeyUp(wxKeyEvent& event);
    void OnKillFocus(wxFocusEvent& event);

    CWhiteboardPanel* m_Page;
    wxPoint m_Position;
    wxColour m_Colour;
    std::string m_ShapeId;
    bool m_Closed = false;
    bool m_Commit = true;
};
