/*
 * Holds the file sharing settings in memory and moves them to and from their group in the
 * wxWidgets configuration. The constructor sets the defaults; Load lays the stored values over
 * whatever the members hold at that time and then checks the folder, while Save writes the members
 * as they stand.
 */
#include "core/FileSharingPreferences.h"

#include <wx/confbase.h>
#include <wx/filefn.h>

#include "core/PreferenceReading.h"

CFileSharingPreferences::CFileSharingPreferences(const CPreferenceContext& context) : m_Context(context)
{
    ResetDefaults();
}

void CFileSharingPreferences::ResetDefaults()
{
    m_DisableFileSharing = true;
    m_EnableFileSharing = false;
    m_ShareSubfolders = true;
    m_IMustApprove = true;
    m_AllowNonContacts = false;
    m_ShareFolder.clear();
}

bool CFileSharingPreferences::Load(wxConfigBase& config)
{
    {
        CConfigGroupScope scope(config, GetGroupName());
        ReadPreferencePath(config, m_Context, "ShareFolder", m_ShareFolder);
        // The member is its own default, so a missing key keeps the value it had before Load.
        config.Read("DisableFileSharing", &m_DisableFileSharing, m_DisableFileSharing);
        config.Read("EnableFileSharing", &m_EnableFileSharing, m_EnableFileSharing);
        config.Read("ShareSubfolders", &m_ShareSubfolders, m_ShareSubfolders);
        config.Read("IMustApprove", &m_IMustApprove, m_IMustApprove);
        config.Read("AllowNonContacts", &m_AllowNonContacts, m_AllowNonContacts);
    }
    // After a load, sharing is on only with a folder that exists; m_DisableFileSharing keeps its
    // loaded value either way.
    if (m_ShareFolder.empty() || !wxDirExists(m_ShareFolder)) {
        m_ShareFolder.clear();
        m_EnableFileSharing = false;
    }
    return true;
}

bool CFileSharingPreferences::Save(wxConfigBase& config) const
{
    CConfigGroupScope scope(config, GetGroupName());
    config.Write("ShareFolder", m_Context.PathToConfig(m_ShareFolder));
    config.Write("DisableFileSharing", m_DisableFileSharing);
    config.Write("EnableFileSharing", m_EnableFileSharing);
    config.Write("ShareSubfolders", m_ShareSubfolders);
    config.Write("IMustApprove", m_IMustApprove);
    config.Write("AllowNonContacts", m_AllowNonContacts);
    return true;
}
