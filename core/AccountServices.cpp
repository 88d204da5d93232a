/*
 * Reaches account data through hooks held in one program-wide object, and turns an absent hook
 * into an empty result.
 */
#include "core/AccountServices.h"

wxString CAccountView::FormatAccountSuffix() const
{
    return " (" + wxString::FromUTF8(m_Username) + ")";
}

CAccountServices& GetAccountServices()
{
    static CAccountServices services;
    return services;
}

std::optional<CAccountView> FindAccount(std::int32_t userId)
{
    const CAccountServices& services = GetAccountServices();
    if (userId == 0 || !services.m_FindAccount)
        return std::nullopt;
    std::optional<CAccountView> view = services.m_FindAccount(userId);
    // A view lacking preferences or config counts as not found, so callers may use both pointers
    // without checking.
    if (view && (!view->m_Preferences || !view->m_Config))
        return std::nullopt;
    return view;
}

wxIconBundle GetAccountThemeIcons(std::int32_t userId, const wxString& slot)
{
    const CAccountServices& services = GetAccountServices();
    return services.m_GetThemeIcons ? services.m_GetThemeIcons(userId, slot) : wxIconBundle();
}
