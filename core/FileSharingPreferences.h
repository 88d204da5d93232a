#pragma once
// "File Sharing Preferences": whether the user shares a folder, which one, and who may ask
// for files.

#include <wx/string.h>

#include "core/PreferenceGroup.h"

class CFileSharingPreferences : public CPreferenceGroup
{
public:
    explicit CFileSharingPreferences(const CPreferenceContext& context);

    wxString GetGroupName() const override { return "File Sharing Preferences"; }
    void ResetDefaults() override;
    bool Load(wxConfigBase& config) override;
    bool Save(wxConfigBase& config) const override;

    bool IsDisableFileSharing() const { return m_DisableFileSharing; }
    bool IsEnableFileSharing() const { return m_EnableFileSharing; }
    bool IsShareSubfolders() const { return m_ShareSubfolders; }
    bool IsIMustApprove() const { return m_IMustApprove; }
    bool IsAllowNonContacts() const { return m_AllowNonContacts; }
    wxString GetShareFolder() const { return m_ShareFolder; }

    // Written directly by the preferences page.
    bool m_DisableFileSharing = true;
    bool m_EnableFileSharing = false;
    bool m_ShareSubfolders = true;
    bool m_IMustApprove = true;
    bool m_AllowNonContacts = false;
    wxString m_ShareFolder;

private:
    const CPreferenceContext& m_Context;
};
