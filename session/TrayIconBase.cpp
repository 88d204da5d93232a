/*
 * Keeps the windows that wait with unread messages, in the order they were added and without
 * owning them. The references are weak and turn null when a window is destroyed, so the changing
 * methods drop such entries before they work on the list. Showing the windows, or removing the
 * last one, empties it.
 */
#include "session/TrayIconBase.h"

#include <wx/toplevel.h>

#include <algorithm>

CTrayIconBase::CTrayIconBase(CClientCore* account, wxTopLevelWindow* mainWindow)
    : m_Account(account), m_MainWindow(mainWindow)
{
}

bool CTrayIconBase::ForgetDeadWindows()
{
    const auto dead = std::remove_if(m_UnreadWindows.begin(), m_UnreadWindows.end(),
                                     [](const wxWeakRef<wxWindow>& window) { return !window; });
    const bool any = dead != m_UnreadWindows.end();
    m_UnreadWindows.erase(dead, m_UnreadWindows.end());
    return any;
}

// Skips dead entries without erasing them, so the count can be lower than the size of the list.
int CTrayIconBase::GetUnreadCount() const
{
    return static_cast<int>(std::count_if(m_UnreadWindows.begin(), m_UnreadWindows.end(),
                                          [](const wxWeakRef<wxWindow>& window) { return window.get() != nullptr; }));
}

// The null test matters: a dead entry also yields null and would otherwise match.
bool CTrayIconBase::IsUnreadWindow(const wxWindow* window) const
{
    return window && std::any_of(m_UnreadWindows.begin(), m_UnreadWindows.end(),
                                 [window](const wxWeakRef<wxWindow>& listed) { return listed.get() == window; });
}

void CTrayIconBase::AddUnreadWindow(wxWindow* window)
{
    ForgetDeadWindows();
    if (!window || IsUnreadWindow(window))
        return;
    m_UnreadWindows.emplace_back(window);
}

void CTrayIconBase::RemoveUnreadWindow(wxWindow* window)
{
    ForgetDeadWindows();
    const auto found = std::find_if(m_UnreadWindows.begin(), m_UnreadWindows.end(),
                                    [window](const wxWeakRef<wxWindow>& listed) { return listed.get() == window; });
    if (!window || found == m_UnreadWindows.end())
        return;
    m_UnreadWindows.erase(found);
    // The call is virtual and the list is empty, so nothing is shown here, but an override learns
    // that the wait is over.
    if (m_UnreadWindows.empty())
        ShowUnreadWindows();
}

bool CTrayIconBase::ShowUnreadWindows()
{
    ForgetDeadWindows();
    if (m_UnreadWindows.empty())
        return false;
    // Showing a window may run handlers that change the list: work on a copy.
    std::vector<wxWeakRef<wxWindow>> windows;
    // Additions made by handlers land in the emptied member list and wait for the next call.
    windows.swap(m_UnreadWindows);
    for (wxWeakRef<wxWindow>& window : windows) {
        // Showing an earlier window may have destroyed this one.
        if (!window)
            continue;
        window->Show();
        window->Raise();
    }
    return true;
}

void CTrayIconBase::SetLastEvent(const std::string& text)
{
    m_LastEvent = text;
}
