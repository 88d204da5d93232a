/*
 * Forwards dial-up questions and commands to the application's wx manager, which Manager() fetches
 * again for each call. When that gives null, the two online queries answer true and the other four
 * calls answer false, so a caller sees a network that is up and nothing to dial.
 */
#include "session/DialUpManagerService.h"

#include "session/AppServices.h"

#include <wx/defs.h> // before dialup.h, which tests wxUSE_DIALUP_MANAGER without including it
#include <wx/dialup.h>
#include <wx/log.h>

bool CDialUpManagerService::IsManagerUsable()
{
#if defined(__WXMSW__)
    return true;
#else
    return false;
#endif
}

wxDialUpManager* CDialUpManagerService::Manager()
{
    if (!IsManagerUsable())
        return nullptr;
    wxDialUpManager* manager = GetApplicationState().m_DialUpManager;
    // A manager that exists but reports itself unusable counts as none.
    return manager && manager->IsOk() ? manager : nullptr;
}

bool CDialUpManagerService::IsAlwaysOnline()
{
    wxDialUpManager* manager = Manager();
    return !manager || manager->IsAlwaysOnline();
}

bool CDialUpManagerService::IsOnline()
{
    wxDialUpManager* manager = Manager();
    return !manager || manager->IsOnline();
}

bool CDialUpManagerService::Dial()
{
    wxDialUpManager* manager = Manager();
    if (!manager)
        return false;
    // Silences wx's log until the function returns, so a dial that cannot start is told only by
    // the result.
    wxLogNull noLog;
    // The default connection with the stored credentials, without waiting for the result.
    return manager->Dial(wxString(), wxString(), wxString(), true);
}

bool CDialUpManagerService::IsDialing()
{
    wxDialUpManager* manager = Manager();
    return manager && manager->IsDialing();
}

bool CDialUpManagerService::CancelDialing()
{
    wxDialUpManager* manager = Manager();
    return manager && manager->CancelDialing();
}

bool CDialUpManagerService::HangUp()
{
    wxDialUpManager* manager = Manager();
    return manager && manager->HangUp();
}
