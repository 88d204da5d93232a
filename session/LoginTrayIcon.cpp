/*
 * Controls the login window from the tray: a left click shows or hides it, and menu choices are
 * queued to it as menu events. Exit alone is dealt with here, because it closes the window that
 * owns this icon and then ends the main loop.
 */
#include "session/LoginTrayIcon.h"

#include "core/BuiltinImages.h"
#include "layouts/SessionLayouts.h"
#include "session/LoginFrame.h"

#include <wx/app.h>
#include <wx/iconbndl.h>
#include <wx/menu.h>

CLoginTrayIcon::CLoginTrayIcon(CLoginFrame* loginWindow)
    : m_LoginWindow(loginWindow)
{
    Bind(wxEVT_TASKBAR_LEFT_DOWN, &CLoginTrayIcon::OnToggleWindow, this);
    Bind(wxEVT_TASKBAR_LEFT_DCLICK, &CLoginTrayIcon::OnToggleWindow, this);
    Bind(wxEVT_MENU, &CLoginTrayIcon::OnMenuCommand, this);
    SetNotLoggedInIcon();
}

void CLoginTrayIcon::SetNotLoggedInIcon()
{
    m_Tooltip = "Talvera: Not Logged In";
    const wxIcon icon = GetTrayLoginIcons().GetIcon(wxSize(16, 16), wxIconBundle::FALLBACK_NEAREST_LARGER);
    if (icon.IsOk())
        SetIcon(wxBitmapBundle::FromBitmap(icon), m_Tooltip);
}

void CLoginTrayIcon::HideWindow()
{
    if (m_LoginWindow)
        m_LoginWindow->Hide();
}

wxMenu* CLoginTrayIcon::BuildMenu() const
{
    auto* menu = new wxMenu;
    menu->Append(ID_MENU_LOGIN_SETUP, "&Setup...");
    menu->AppendSeparator();
    menu->Append(ID_MENU_ABOUT, "&About Talvera");
    menu->Append(ID_MENU_EXIT, "E&xit");
    if (m_LoginWindow && m_LoginWindow->IsLoginUnderWay()) {
        menu->Enable(ID_MENU_ABOUT, false);
        menu->Enable(ID_MENU_EXIT, false);
    }
    return menu;
}

wxMenu* CLoginTrayIcon::CreatePopupMenu()
{
    // wxTaskBarIcon pops it up, waits and deletes it.
    return BuildMenu();
}

void CLoginTrayIcon::OnToggleWindow(wxTaskBarIconEvent& /*event*/)
{
    if (!m_LoginWindow)
        return;
    // A window that is shown but not active is brought to the front instead of being hidden.
    if (m_LoginWindow->IsShown() && m_LoginWindow->IsActive()) {
        HideWindow();
        return;
    }
    if (m_LoginWindow->IsIconized())
        m_LoginWindow->Iconize(false);
    m_LoginWindow->Show();
    m_LoginWindow->Raise();
}

void CLoginTrayIcon::OnMenuCommand(wxCommandEvent& event)
{
    if (event.GetId() == ID_MENU_EXIT) {
        // The window owns this icon: ask for the end once the menu is closed, then let go.
        m_ExitRequested = true;
        // This bare pointer may be stale by the time the call runs, so it is only compared with
        // the current login window, never dereferenced; if that window is gone, just the main loop
        // is ended.
        CLoginFrame* window = m_LoginWindow.get();
        wxTheApp->CallAfter([window] {
            if (window && GetLoginFrame() == window)
                CloseLoginFrame();
            if (wxTheApp)
                wxTheApp->ExitMainLoop();
        });
        return;
    }
    // Queued rather than processed here, so the window acts after this handler returns; the queue
    // takes ownership of the event.
    if (m_LoginWindow)
        wxQueueEvent(m_LoginWindow.get(), new wxCommandEvent(wxEVT_MENU, event.GetId()));
}
