#pragma once
// COfflineEmailPage: "Offline E-mail" under "Server". Whether the server forwards messages that
// reach the user while offline by e-mail, whose, how, to and from which address, under which
// subject and how many a day: one COfflineEmailRecord, fetched when the page opens
// (REQ_OFFLINE_EMAIL_GET) and sent by "&Send to Server" (REQ_OFFLINE_EMAIL_SET).
#include "preferences/OfflineEmailRecord.h"
#include "preferences/ServerPreferencesPage.h"

class COfflineEmailPage : public CServerPreferencesPage
{
public:
    enum class EState
    {
        Fetching,   // the first request is under way
        Editing,    // the record can be edited and sent
        Sending,    // an update is under way
        Refused,    // the server refused the update: nothing more until the page opens again
        Unreachable // the fetch failed: nothing can be edited
    };

    COfflineEmailPage(CClientCore& account, wxWindow* pageWindow);

    // The server's record again in the controls (before an export), while it can be edited.
    void TransferToControls() override;

    // The record as the controls show it.
    COfflineEmailRecord BuildRecord() const;
    const COfflineEmailRecord& GetServerRecord() const { return m_ServerRecord; }
    EState GetState() const { return m_State; }

protected:
    bool IsOwnRequestCode(std::int32_t code) const override;
    void OnServerRequest(CServerRequest& request, wxSocketNotify kind) override;
    bool HasUnsentChanges() const override;

private:
    void OnEnableClicked(wxCommandEvent& event);
    void OnSendToServer(wxCommandEvent& event);
    void OnFetchReply(CServerRequest& request, wxSocketNotify kind);
    void OnUpdateReply(CServerRequest& request, wxSocketNotify kind);
    void OnFetchLost();
    void OnSendLost();
    // The update is over and the page can be edited again; the status line says how it ended.
    void ReturnToEditing(const wxString& status);

    // The seven detail controls when both flags hold; the check box by the second.
    void EnableControls(bool details, bool box);
    void ShowRecord(const COfflineEmailRecord& record);
    bool IsForwardingTicked() const;
    // The first empty field that forwarding needs, with its message box; false when one is empty.
    bool CheckFieldsForForwarding() const;

    EState m_State = EState::Fetching;
    COfflineEmailRecord m_ServerRecord;
    COfflineEmailRecord m_SentRecord;
};
