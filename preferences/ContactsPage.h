#pragma once
// CContactsPage: "Contacts" under "Server". Three settings the server keeps for the account: being
// told when someone adds the user, the whitelist (kept in the account, sent to the server), and
// volunteering as a super buddy. Fetched when the page opens (REQ_CONTACT_PREFS_GET), sent by
// "&Send to Server" (REQ_SETTING_SET); the exchange and its rules are CContactsPageModel's. On a
// network only the add notification is offered.
#include "preferences/ContactsPageModel.h"
#include "preferences/ServerPreferencesPage.h"

class CContactsPage : public CServerPreferencesPage
{
public:
    CContactsPage(CClientCore& account, wxWindow* pageWindow);

    const CContactsPageModel& GetModel() const { return m_Model; }

protected:
    bool IsOwnRequestCode(std::int32_t code) const override;
    void OnServerRequest(CServerRequest& request, wxSocketNotify kind) override;
    bool HasUnsentChanges() const override;

private:
    void OnSendToServer(wxCommandEvent& event);
    void OnFetchReply(CServerRequest& request, wxSocketNotify kind);
    void OnUpdateReply(CServerRequest& request, wxSocketNotify kind);
    static void WriteRecord(CServerRequest& request, const CSettingRecord& record);

    CContactChoices ReadChoices() const;
    void ShowServerValues();
    // The status line and which controls are enabled, from the model.
    void ShowState();

    CContactsPageModel m_Model;
};
