#pragma once
// "Away Preferences": how the away window behaves, whether and after how long the user goes
// away when idle and with which saved away message (its title), and the order of the saved
// messages in lists (CAwayMessageStore::GetSorted).

#include "core/AwayMessageStore.h"
#include "core/PreferenceGroup.h"

class CAwayPreferences : public CPreferenceGroup
{
public:
    CAwayPreferences();

    wxString GetGroupName() const override { return "Away Preferences"; }
    void ResetDefaults() override;
    bool Load(wxConfigBase& config) override;
    bool Save(wxConfigBase& config) const override;

    int GetSorting() const { return m_Sorting; }
    bool IsHideWhenAway() const { return m_HideWhenAway; }
    bool IsComeOutOfAway() const { return m_ComeOutofAway; }
    bool IsAwayIdle() const { return m_AwayIdle; }
    int GetAwayIdleMinutes() const { return m_AwayIdleMinutes; }
    const wxString& GetAwayIdleMessage() const { return m_AwayIdleMessage; }
    bool IsAwayScreenSaver() const { return m_AwayScreenSaver; }
    bool IsTellIdle() const { return m_TellIdle; }
    bool IsShowAwayDlg() const { return m_ShowAwayDlg; }

    void SetHideWhenAway(bool hide) { m_HideWhenAway = hide; }
    void SetComeOutOfAway(bool comeOut) { m_ComeOutofAway = comeOut; }
    // Empties the idle away message and switches going away when idle off.
    void ClearIdleMessage();

    // Written directly by the preferences page.
    int m_Sorting = CAwayMessageStore::SortByTitle;
    bool m_HideWhenAway = false;
    bool m_ComeOutofAway = false;
    bool m_AwayIdle = false;
    int m_AwayIdleMinutes = 10;
    wxString m_AwayIdleMessage;
    bool m_AwayScreenSaver = false;
    bool m_TellIdle = true;
    bool m_ShowAwayDlg = true;
};
