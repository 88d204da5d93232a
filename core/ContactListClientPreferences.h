/*
 * Holds ten independent on/off settings and ties each to its stored key through a private table of
 * member pointers. Readers use the getters, while the public fields let a page write values
 * straight into the object; nothing reaches the config until Save is called.
 */
#pragma once
// "Contact List Client Preferences": how the main contact-list window looks and how
// conference invitations are treated.

#include "core/PreferenceGroup.h"

class CContactListClientPreferences : public CPreferenceGroup
{
public:
    explicit CContactListClientPreferences(const CPreferenceContext& context);

    // Load and Save both pass this name to the config scope, so changing it would leave values
    // saved earlier unread.
    wxString GetGroupName() const override { return "Contact List Client Preferences"; }
    void ResetDefaults() override;
    bool Load(wxConfigBase& config) override;
    bool Save(wxConfigBase& config) const override;

    bool IsShowContactStatusUpdates() const { return m_ShowContactStatusUpdates; }
    bool IsDisplayInTaskbar() const { return m_DisplayInTaskbar; }
    bool IsDisplayOnLogin() const { return m_DisplayOnLogin; }
    bool IsDisplayToolbar() const { return m_DisplayToolbar; }
    bool IsDisplaySearch() const { return m_DisplaySearch; }
    bool IsAutoAccept() const { return m_AutoAccept; }
    bool IsAutoAcceptContactsOnly() const { return m_AutoAcceptContactsOnly; }
    bool IsAllowSelfInvite() const { return m_AllowSelfInvite; }
    bool IsAllowSelfInviteContactsOnly() const { return m_AllowSelfInviteContactsOnly; }
    bool IsShowLastEvent() const { return m_ShowLastEvent; }

    // Written directly by the preferences page.
    bool m_ShowContactStatusUpdates = true;
    bool m_DisplayInTaskbar = true;
    bool m_DisplayOnLogin = true;
    bool m_DisplayToolbar = true;
    bool m_DisplaySearch = false;
    bool m_AutoAccept = false;
    bool m_AutoAcceptContactsOnly = true;
    bool m_AllowSelfInvite = false;
    bool m_AllowSelfInviteContactsOnly = true;
    bool m_ShowLastEvent = true;

private:
    struct CEntry
    {
        const char* m_Key;
        // A pointer to member names a field without an object; this->*m_Field then picks it in the
        // instance being loaded or saved.
        bool CContactListClientPreferences::*m_Field;
    };
    static const CEntry kEntries[];
};
