#include "core/ModalWindows.h"

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/evtloop.h>

#include <gtk/gtk.h>

#include <algorithm>

namespace {

// The pop-up menu that holds the pointer and keyboard, if any: the class library runs a nested
// loop while one is open.
GtkMenuShell* OpenPopUpMenu()
{
    GtkWidget* grab = gtk_grab_get_current();
    return grab && GTK_IS_MENU_SHELL(grab) ? GTK_MENU_SHELL(grab) : nullptr;
}

} // namespace

CModalWindows& CModalWindows::Get()
{
    static CModalWindows* tracker = [] {
        auto* made = new CModalWindows;
        made->Register();
        return made;
    }();
    return *tracker;
}

int CModalWindows::Enter(wxDialog* dialog)
{
    if (m_Ending)
        return wxID_CANCEL;
    m_Open.push_back(dialog);
    return wxID_NONE;
}

void CModalWindows::Exit(wxDialog* dialog)
{
    const auto found = std::find(m_Open.rbegin(), m_Open.rend(), dialog);
    if (found != m_Open.rend())
        m_Open.erase(std::next(found).base());
    if (std::find(m_Open.begin(), m_Open.end(), dialog) == m_Open.end())
        m_Asked.erase(std::remove(m_Asked.begin(), m_Asked.end(), dialog), m_Asked.end());
}

void CModalWindows::EndAll()
{
    m_Ending = true;
    if (GtkMenuShell* menu = OpenPopUpMenu()) {
        gtk_menu_shell_cancel(menu);
        return;
    }
    if (m_Open.empty())
        return;
    wxDialog* innermost = m_Open.back();
    if (std::find(m_Asked.begin(), m_Asked.end(), innermost) != m_Asked.end())
        return;
    m_Asked.push_back(innermost);
    if (innermost->IsModal()) {
        innermost->EndModal(wxID_CANCEL);
        return;
    }
    // The native message boxes run GTK's own dialog loop, which the class library cannot end.
    GtkWidget* widget = static_cast<GtkWidget*>(innermost->GetHandle());
    if (widget && GTK_IS_DIALOG(widget))
        gtk_dialog_response(GTK_DIALOG(widget), GTK_RESPONSE_CANCEL);
}

bool CModalWindows::IsAnyModalLoopRunning() const
{
    if (!m_Open.empty() || OpenPopUpMenu())
        return true;
    const wxEventLoopBase* active = wxEventLoopBase::GetActive();
    const wxAppConsole* app = wxAppConsole::GetInstance();
    return active && app && app->GetMainLoop() && active != app->GetMainLoop();
}

void CModalWindows::Reset()
{
    m_Ending = false;
    m_Asked.clear();
}
