#pragma once
// CPopupWatch: knows whether a menu or a drop-down list of a window is open.
//
// The key that closes a menu opened with the mouse reaches the window's character hook as well,
// before the menu closes (GTK hands it to the top-level window first); a window whose character
// hook closes it on Escape asks IsPopupOpen first, so that the key that closes a menu or a
// drop-down does nothing else. The watch follows the menu and combo-box events that reach the
// window; it lives as long as the window (a member of it). Main thread only.
#include <set>

class wxMenu;
class wxMenuEvent;
class wxCommandEvent;
class wxWindow;

class CPopupWatch
{
public:
    explicit CPopupWatch(wxWindow& window);
    ~CPopupWatch();
    CPopupWatch(const CPopupWatch&) = delete;
    CPopupWatch& operator=(const CPopupWatch&) = delete;

    // A menu or drop-down is open, or closed during the event being handled now.
    bool IsPopupOpen() const { return !m_OpenMenus.empty() || m_DropDownOpen || m_JustClosed; }

private:
    void OnMenuOpen(wxMenuEvent& event);
    void OnMenuClose(wxMenuEvent& event);
    void OnDropDown(wxCommandEvent& event);
    void OnCloseUp(wxCommandEvent& event);
    // The closing key may come after the close: it still belongs to the popup until the events
    // of the moment are handled.
    void NoteClosed();

    wxWindow& m_Window;
    std::set<const wxMenu*> m_OpenMenus;
    bool m_DropDownOpen = false;
    bool m_JustClosed = false;
};
