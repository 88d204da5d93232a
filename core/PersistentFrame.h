#pragma once
// CPersistentFrame: a top-level window that remembers, per account and per kind of window, where
// it was, how big, whether maximised and kept on top, and where its splitter stood.
//
// Settings: the account's node, group "WindowPositions", one sub-group per position key with
// "Top", "m", "x", "y", "w", "h" and "Split" (see WindowGeometry.h for which values count).
// A maximised save leaves "x".."h" alone, so un-maximising returns to the last normal place.
//
// A window without a stored place that its maker did not place either (Move, Centre) opens over
// the middle of its owner, or of the screen when it has none; and a window that would open exactly
// where another open window of its kind stands (a second account's) steps aside, so that both
// can be seen.
//
// The frame keeps the account's user id, never the account: after log-off its saves and
// restores find no account and do nothing. A subclass calls RestorePosition once its controls
// exist and SavePosition when it closes. The destructor saves too, but only when the window was
// moved, sized or split since the last save, so an explicit save is never overwritten by the
// state of a window that is half torn down; calling SavePosition twice writes the same values.

#include <wx/frame.h>

#include <cstdint>
#include <functional>

#include "core/WindowGeometry.h"

class wxSplitterWindow;

// Window ids shared by the frames.
enum PersistentFrameId : int {
    ID_FRAME_SPLITTER = 10267,      // the splitter of a frame that has one
    ID_MENU_ALWAYS_ON_TOP = 10641   // "Al&ways on Top" in a frame's first menu
};

class CPersistentFrame : public wxFrame
{
public:
    CPersistentFrame();
    CPersistentFrame(std::int32_t accountId, const wxString& positionKey, wxWindow* parent, wxWindowID id,
                     const wxString& title, const wxPoint& pos = wxDefaultPosition,
                     const wxSize& size = wxDefaultSize, long style = wxDEFAULT_FRAME_STYLE,
                     const wxString& name = wxASCII_STR(wxFrameNameStr));
    ~CPersistentFrame() override;

    // Two-step creation after the default constructor.
    bool Create(std::int32_t accountId, const wxString& positionKey, wxWindow* parent, wxWindowID id,
                const wxString& title, const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                long style = wxDEFAULT_FRAME_STYLE, const wxString& name = wxASCII_STR(wxFrameNameStr));

    // False when the key is empty or the account is gone.
    bool RestorePosition(bool restoreSize, bool restoreSplitter);
    // False when the key is empty, the account is gone or the geometry is not plausible (nothing
    // is written then). A minimised window is restored first. Safe to call more than once.
    bool SavePosition();
    // Keeps the window above others or not, without moving, sizing or activating it.
    void SetAlwaysOnTop(bool onTop);
    bool IsAlwaysOnTop() const { return m_AlwaysOnTop; }

    std::int32_t GetAccountId() const { return m_AccountId; }
    const wxString& GetPositionKey() const { return m_PositionKey; }
    // The child window with id 10267 when it is a splitter.
    wxSplitterWindow* GetSplitter() const;

protected:
    // Notes that the window was placed (Move, Centre, SetSize with a position).
    void DoSetSize(int x, int y, int width, int height, int sizeFlags = wxSIZE_AUTO) override;

private:
    bool DoSavePosition(bool restoreMinimised);
    void OnGeometryChange(wxEvent& event);
    // Moves on, step by step, while another open window of this kind stands at the same place.
    void StepAside();

    std::int32_t m_AccountId = 0;
    wxString m_PositionKey;
    bool m_AlwaysOnTop = false;
    // The geometry changed since the last save.
    bool m_Unsaved = true;
    // Someone gave the window a position.
    bool m_Placed = false;
};

// Where the screens are; the displays' own values unless a test installs a source.
CScreenInfo GetScreenInfo();
void SetScreenInfoSource(std::function<CScreenInfo()> source);
