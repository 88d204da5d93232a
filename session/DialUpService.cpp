/*
 * Picks the dial-up service in use and gathers the facts for deciding whether to dial first. An
 * installed service wins over the adapter for the application's manager.
 */
#include "session/DialUpService.h"

#include "session/AppServices.h"
#include "session/DialUpManagerService.h"

namespace {

std::unique_ptr<CDialUpService>& InstalledService()
{
    static std::unique_ptr<CDialUpService> service;
    return service;
}

} // namespace

bool ShouldDialFirst(const CDialUpState& state)
{
    return state.m_HasService && state.m_ManageDialUp && !state.m_AlwaysOnline && !state.m_Online;
}

CDialUpService* GetDialUpService()
{
    if (InstalledService())
        return InstalledService().get();
    if (!GetApplicationState().m_DialUpManager)
        return nullptr;
    static CDialUpManagerService managerService;
    return &managerService;
}

std::unique_ptr<CDialUpService> SetDialUpService(std::unique_ptr<CDialUpService> service)
{
    // Ownership moves to the caller: pointers that GetDialUpService() gave out earlier live only
    // as long as the returned object.
    std::unique_ptr<CDialUpService> previous = std::move(InstalledService());
    InstalledService() = std::move(service);
    return previous;
}

CDialUpState ReadDialUpState(bool manageDialUp)
{
    CDialUpState state;
    CDialUpService* service = GetDialUpService();
    state.m_HasService = service != nullptr;
    state.m_ManageDialUp = manageDialUp;
    // Both online flags stay false here, yet no dial follows, since ShouldDialFirst also needs the
    // service and the setting.
    if (!service || !manageDialUp)
        return state;
    state.m_AlwaysOnline = service->IsAlwaysOnline();
    if (!state.m_AlwaysOnline)
        state.m_Online = service->IsOnline();
    return state;
}
