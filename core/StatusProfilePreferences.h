#pragma once
// "Status Profile Preferences": the free text about the user that contacts see in the
// status/profile viewer. Stored as typed; macros in it are expanded only when it is sent.

#include "core/PreferenceGroup.h"

class CStatusProfilePreferences : public CPreferenceGroup
{
public:
    explicit CStatusProfilePreferences(const CPreferenceContext& context);

    wxString GetGroupName() const override { return "Status Profile Preferences"; }
    void ResetDefaults() override;
    bool Load(wxConfigBase& config) override;
    bool Save(wxConfigBase& config) const override;

    const wxString& GetStatusProfile() const { return m_StatusProfile; }
    void SetStatusProfile(const wxString& text) { m_StatusProfile = text; }

    wxString m_StatusProfile;
};
