/*
 * Keeps the away settings and copies them between the members and their settings group. The
 * constructor applies the defaults, and Load then overlays whatever is stored. Save writes the
 * same nine keys that Load reads, so a new setting needs a line in both as well as in
 * ResetDefaults.
 */
#include "core/AwayPreferences.h"

#include "core/PreferenceReading.h"

#include <wx/confbase.h>

CAwayPreferences::CAwayPreferences()
{
    ResetDefaults();
}

void CAwayPreferences::ResetDefaults()
{
    m_Sorting = CAwayMessageStore::SortByTitle;
    m_HideWhenAway = false;
    m_ComeOutofAway = false;
    m_AwayIdle = false;
    m_AwayIdleMinutes = 10;
    m_AwayIdleMessage.clear();
    m_AwayScreenSaver = false;
    m_TellIdle = true;
    m_ShowAwayDlg = true;
}

bool CAwayPreferences::Load(wxConfigBase& config)
{
    {
        CConfigGroupScope scope(config, GetGroupName());
        // The current value doubles as the default, so a missing key leaves the setting as it was;
        // after construction that is the value from ResetDefaults.
        config.Read("HideWhenAway", &m_HideWhenAway, m_HideWhenAway);
        config.Read("ComeOutofAway", &m_ComeOutofAway, m_ComeOutofAway);
        // The bounds are the first and last sort orders, 1 and 3; an order added after
        // SortByUpdated needs the upper one moved.
        ReadClampedInt(config, "Sorting", m_Sorting, CAwayMessageStore::SortByTitle, CAwayMessageStore::SortByUpdated);
        config.Read("AwayIdle", &m_AwayIdle, m_AwayIdle);
        ReadClampedInt(config, "AwayIdleMinutes", m_AwayIdleMinutes, 1, 999);
        ReadPlainText(config, "AwayIdleMessage", m_AwayIdleMessage);
        config.Read("TellIdle", &m_TellIdle, m_TellIdle);
        config.Read("ShowAwayDlg", &m_ShowAwayDlg, m_ShowAwayDlg);
        config.Read("AwayScreenSaver", &m_AwayScreenSaver, m_AwayScreenSaver);
    }
    return true;
}

bool CAwayPreferences::Save(wxConfigBase& config) const
{
    CConfigGroupScope scope(config, GetGroupName());
    config.Write("HideWhenAway", m_HideWhenAway);
    config.Write("ComeOutofAway", m_ComeOutofAway);
    config.Write("Sorting", static_cast<long>(m_Sorting));
    config.Write("AwayIdle", m_AwayIdle);
    config.Write("AwayIdleMinutes", static_cast<long>(m_AwayIdleMinutes));
    config.Write("AwayIdleMessage", m_AwayIdleMessage);
    config.Write("TellIdle", m_TellIdle);
    config.Write("ShowAwayDlg", m_ShowAwayDlg);
    config.Write("AwayScreenSaver", m_AwayScreenSaver);
    return true;
}

// Both change together, since going away when idle would otherwise stay on with no message title
// to use.
void CAwayPreferences::ClearIdleMessage()
{
    m_AwayIdleMessage.clear();
    m_AwayIdle = false;
}
