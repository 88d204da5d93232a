#pragma once
// What every tray icon of a logged-in account keeps: the account, its main window and the list of
// windows that hold unread messages (shown and raised together when the user clicks the icon).
//
// Neither the account nor any window is owned. The windows are held weakly: a window that is
// destroyed while listed simply drops out of the list instead of being shown after its death.
// Main thread only.

#include <wx/taskbar.h>
#include <wx/weakref.h>

#include <string>
#include <vector>

class CClientCore;
class wxTopLevelWindow;
class wxWindow;

class CTrayIconBase : public wxTaskBarIcon
{
public:
    CTrayIconBase(CClientCore* account, wxTopLevelWindow* mainWindow);

    // True when the main window should hand every new conversation window to this icon, whatever
    // the "Tray" conversation preference says.
    virtual bool AcceptsAllUnread() const = 0;
    // Picture and tooltip from the account's state.
    virtual void UpdateIcon() = 0;
    // Lists the window once.
    virtual void AddUnreadWindow(wxWindow* window);
    // Takes the window off the list; the last one leaving ends the waiting (ShowUnreadWindows).
    virtual void RemoveUnreadWindow(wxWindow* window);
    // Shows and raises every listed window and empties the list; false when none waited.
    virtual bool ShowUnreadWindows();
    // The text shown in the tooltip when the user wants the last event there.
    virtual void SetLastEvent(const std::string& text);

    // Windows still alive in the list.
    int GetUnreadCount() const;
    bool IsUnreadWindow(const wxWindow* window) const;
    const std::string& GetLastEvent() const { return m_LastEvent; }
    CClientCore* GetAccount() const { return m_Account; }
    wxTopLevelWindow* GetMainWindow() const { return m_MainWindow.get(); }

protected:
    // Drops windows that were destroyed while listed; true when any was dropped.
    bool ForgetDeadWindows();

    CClientCore* m_Account;
    wxWeakRef<wxTopLevelWindow> m_MainWindow;
    std::vector<wxWeakRef<wxWindow>> m_UnreadWindows;
    std::string m_LastEvent;
};
