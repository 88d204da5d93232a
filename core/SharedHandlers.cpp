/*
 * Turns menu, key and close events into actions on the top-level window they came from: closing,
 * hiding or destroying it, or opening help, About or Preferences for its account.
 * GetEventTopLevelWindow finds the window from the event's object, and AccountOf reads the account
 * from that window. An event that leads to no window closes, hides and destroys nothing, while
 * help and About go ahead with account 0 and a null window.
 */
#include "core/SharedHandlers.h"

#include "core/AccountServices.h"
#include "core/PersistentFrame.h"
#include "core/WindowMenu.h"

#include <wx/event.h>
#include <wx/menu.h>
#include <wx/toplevel.h>

// wxDynamicCast casts before it checks the class, which is undefined for an object of another
// class; dynamic_cast checks first.
namespace {
std::int32_t AccountOf(wxWindow* window)
{
    const auto* frame = dynamic_cast<const CPersistentFrame*>(window);
    return frame ? frame->GetAccountId() : 0;
}
} // namespace

wxWindow* GetEventTopLevelWindow(wxEvent& event)
{
    wxObject* object = event.GetEventObject();
    wxWindow* window = dynamic_cast<wxWindow*>(object);
    if (!window) {
        // Menu commands carry their menu; a menu knows the window it belongs to.
        if (auto* menu = dynamic_cast<wxMenu*>(object))
            window = menu->GetWindow();
    }
    return window ? wxGetTopLevelParent(window) : nullptr;
}

void OnCharHook(wxKeyEvent& event)
{
    if (event.GetKeyCode() == WXK_ESCAPE) {
        if (wxWindow* window = GetEventTopLevelWindow(event)) {
            window->Close(false);
            return;
        }
    }
    // An Escape that leads to no window goes on like other keys; one that asked a window to close
    // is used up.
    event.Skip();
}

void OnCloseCommand(wxCommandEvent& event)
{
    if (wxWindow* window = GetEventTopLevelWindow(event))
        window->Close(false);
}

void OnCloseHide(wxEvent& event)
{
    // The event is not skipped, so for a close request the default handler, which would destroy a
    // frame, does not run.
    if (wxWindow* window = GetEventTopLevelWindow(event))
        window->Hide();
}

void OnCloseDestroy(wxEvent& event)
{
    if (wxWindow* window = GetEventTopLevelWindow(event))
        window->Destroy();
}

void OnMenuHelp(wxCommandEvent& event)
{
    wxWindow* window = GetEventTopLevelWindow(event);
    OnHelpWebLink(event.GetId(), AccountOf(window), window);
}

void OnMenuAbout(wxCommandEvent& event)
{
    wxWindow* window = GetEventTopLevelWindow(event);
    if (const auto& show = GetAccountServices().m_ShowAbout)
        show(AccountOf(window), window);
}

void OnMenuPreferences(wxCommandEvent& event)
{
    wxWindow* window = GetEventTopLevelWindow(event);
    const std::int32_t account = AccountOf(window);
    if (const auto& show = GetAccountServices().m_ShowPreferences; show && FindAccount(account))
        show(account, window);
}

void OnMenuWindow(wxCommandEvent& event)
{
    OnWindowMenuCommand(event.GetId());
}

void SkipEvent(wxEvent& event)
{
    event.Skip();
}
