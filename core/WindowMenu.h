#pragma once
// The shared "Window" and "Help" menus that most frames carry.
//
// The Window menu lists the program's titled, shown top-level windows (and every account's
// main window, id 10640, even when it is hidden in the tray, with Ctrl-1, Ctrl-2, ...); it is
// rebuilt whenever a frame's menu opens. The list of windows behind its items is program-wide
// and reflects the menu built last; an entry whose window has gone does nothing.
//
// The Help menu's web links open the maker's pages through OpenUrl with the frame's account, so
// that the account's browser choice applies. Menu ids are in layouts/CoreLayouts.h.
//
// Main thread only.

#include <wx/string.h>

#include <cstdint>
#include <vector>

class wxMenu;
class wxMenuBar;
class wxWindow;

// What the Window menu needs to know of one top-level window.
struct CWindowMenuCandidate
{
    wxString m_Title;
    bool m_Shown = false;
    bool m_MainWindow = false; // window id 10640
};

struct CWindowMenuEntry
{
    std::size_t m_Candidate = 0; // index into the candidates
    wxString m_Label;
};

// The entries of the Window menu for the windows in walking order: titled windows that are
// shown or are a main window; a main window's label gets "\tCtrl-k" (k counts main windows
// from 1). Ampersands and tabs of a title are shown as themselves.
std::vector<CWindowMenuEntry> BuildWindowMenuEntries(const std::vector<CWindowMenuCandidate>& candidates);

// Rebuilds a Window menu. shiftForm: the close item reads "Close\tCtrl-Shift-W" (for windows
// in which Ctrl-W closes something smaller, such as a conversation tab).
void UpdateWindowMenu(wxMenu* menu, bool shiftForm);
// Carries out a Window-menu command (ids 12500 to 12999).
void OnWindowMenuCommand(int id);
// The window behind item 12502 + n of the menu built last, when it still exists.
wxWindow* GetWindowMenuEntry(std::size_t n);

// Removes the donation link (10514) from the menu titled "Help", if any.
void RemoveHelpDonateItem(wxMenuBar* menuBar, std::int32_t accountId = 0);
// The address of a Help web link (10512 to 10516); empty for other ids.
wxString GetHelpWebLinkUrl(int id);
// Opens the page of a Help web link for the account (0: none, the system's browser).
void OnHelpWebLink(int id, std::int32_t accountId, wxWindow* parent = nullptr);
