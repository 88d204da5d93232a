#include "core/StatusProfilePreferences.h"

#include <wx/confbase.h>

#include "core/PreferenceReading.h"

CStatusProfilePreferences::CStatusProfilePreferences(const CPreferenceContext& /*context*/)
{
    ResetDefaults();
}

void CStatusProfilePreferences::ResetDefaults()
{
    m_StatusProfile.clear();
}

bool CStatusProfilePreferences::Load(wxConfigBase& config)
{
    CConfigGroupScope scope(config, GetGroupName());
    ReadPlainText(config, "StatusProfile", m_StatusProfile);
    return true;
}

bool CStatusProfilePreferences::Save(wxConfigBase& config) const
{
    CConfigGroupScope scope(config, GetGroupName());
    // Written also when empty, so an emptied profile does not come back from an older value.
    config.Write("StatusProfile", m_StatusProfile);
    return true;
}
