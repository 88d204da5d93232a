#pragma once
// CPasswordPage: "Password" under "Server". The user types the current password (checked against
// the one the account logged in with), then the new one twice; the rules of PasswordRules are
// applied as they type, and "&Send to Server" sends the new password enciphered with the session
// cipher (REQ_PASSWORD_CHANGE, CPasswordRecord). After the server's yes the account holds the new
// password and so does the login window's entry of the user, where it remembers the password.
//
// No password is shown, logged or kept longer than needed: the fields are password fields, copies
// taken from them are wiped after use, and the new password lives only while its request runs.
#include "preferences/ServerPreferencesPage.h"

#include <string>

class CPasswordPage : public CServerPreferencesPage
{
public:
    CPasswordPage(CClientCore& account, wxWindow* pageWindow);
    ~CPasswordPage() override;

    // The rules on the fields; a broken one says so in the status line and disables "&Send to
    // Server". True when the new password may be sent.
    bool CheckNewPassword();

protected:
    bool IsOwnRequestCode(std::int32_t code) const override;
    void OnServerRequest(CServerRequest& request, wxSocketNotify kind) override;
    // Anything typed into the current-password field, while the page can still send.
    bool HasUnsentChanges() const override;

private:
    void OnCurrentPasswordChanged(wxCommandEvent& event);
    void OnNewPasswordChanged(wxCommandEvent& event);
    void OnSendToServer(wxCommandEvent& event);
    void OnReply(std::int32_t status);
    void OnLost();
    void OnChanged();

    // A copy of a field's text in UTF-8; the caller wipes it.
    std::string FieldText(int id) const;
    // Empties the three fields without their change events.
    void RefreshFields();
    void Enable(int id, bool enable);
    void Focus(int id);
    void ShowStatus(const wxString& text);

    bool m_Refreshing = false;
    std::string m_SentPassword; // while its request runs
};
