#pragma once
// The tray icon that stands for the program while nobody is logged in. It lives as long as the
// login window and is made only where the desktop has a tray (wxTaskBarIcon::IsAvailable).
// Left click toggles the login window; right click opens "&Setup...", "&About Talvera" and
// "E&xit", where the last two are disabled while a login is under way.

#include <wx/taskbar.h>
#include <wx/weakref.h>

class CLoginFrame;
class wxMenu;

class CLoginTrayIcon : public wxTaskBarIcon
{
public:
    static constexpr int IconId = 101;

    explicit CLoginTrayIcon(CLoginFrame* loginWindow);

    // The 16-pixel login image and the tooltip "Talvera: Not Logged In".
    void SetNotLoggedInIcon();
    void HideWindow();
    // The tray menu as it would pop up now (the caller owns it).
    wxMenu* BuildMenu() const;
    const wxString& GetTooltip() const { return m_Tooltip; }
    bool IsExitRequested() const { return m_ExitRequested; }

protected:
    wxMenu* CreatePopupMenu() override;

private:
    void OnToggleWindow(wxTaskBarIconEvent& event);
    void OnMenuCommand(wxCommandEvent& event);

    wxWeakRef<CLoginFrame> m_LoginWindow;
    wxString m_Tooltip;
    bool m_ExitRequested = false;
};
