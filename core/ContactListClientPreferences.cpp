/*
 * Moves the ten switches between the object and a config group by walking one table, kEntries,
 * which pairs each key with a pointer to its member. Load and Save share that table, so a switch
 * added there is both read and written; its default still has to go into ResetDefaults.
 */
#include "core/ContactListClientPreferences.h"

#include <wx/confbase.h>

// In the order in which they are read and written.
const CContactListClientPreferences::CEntry CContactListClientPreferences::kEntries[] = {
    {"DisplayInTaskbar", &CContactListClientPreferences::m_DisplayInTaskbar},
    {"ShowContactStatusUpdates", &CContactListClientPreferences::m_ShowContactStatusUpdates},
    {"DisplayOnLogin", &CContactListClientPreferences::m_DisplayOnLogin},
    {"DisplayToolbar", &CContactListClientPreferences::m_DisplayToolbar},
    {"DisplaySearch", &CContactListClientPreferences::m_DisplaySearch},
    {"AutoAccept", &CContactListClientPreferences::m_AutoAccept},
    {"AutoAcceptContactsOnly", &CContactListClientPreferences::m_AutoAcceptContactsOnly},
    {"AllowSelfInvite", &CContactListClientPreferences::m_AllowSelfInvite},
    {"AllowSelfInviteContactsOnly", &CContactListClientPreferences::m_AllowSelfInviteContactsOnly},
    {"ShowLastEvent", &CContactListClientPreferences::m_ShowLastEvent},
};

CContactListClientPreferences::CContactListClientPreferences(const CPreferenceContext& /*context*/)
{
    // Runs after the member initialisers in the header and overwrites them, so a changed default
    // must be changed here to take effect.
    ResetDefaults();
}

void CContactListClientPreferences::ResetDefaults()
{
    m_ShowContactStatusUpdates = true;
    m_DisplayInTaskbar = true;
    m_DisplayOnLogin = true;
    m_DisplayToolbar = true;
    m_DisplaySearch = false;
    m_AutoAccept = false;
    m_AutoAcceptContactsOnly = true;
    m_AllowSelfInvite = false;
    m_AllowSelfInviteContactsOnly = true;
    m_ShowLastEvent = true;
}

bool CContactListClientPreferences::Load(wxConfigBase& config)
{
    CConfigGroupScope scope(config, GetGroupName());
    // The field's present value serves as the fallback: a missing key leaves it as it was, which
    // on a new object is the default.
    for (const CEntry& entry : kEntries)
        config.Read(entry.m_Key, &(this->*entry.m_Field), this->*entry.m_Field);
    return true;
}

bool CContactListClientPreferences::Save(wxConfigBase& config) const
{
    CConfigGroupScope scope(config, GetGroupName());
    for (const CEntry& entry : kEntries)
        config.Write(entry.m_Key, this->*entry.m_Field);
    return true;
}
