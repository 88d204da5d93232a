/*
 * Runs a password change as a sequence of steps, where the enabled controls show which step the
 * page is at. A match in the current-password field unlocks the two new ones, a pass of the rules
 * unlocks the send button, and sending locks everything until the request ends. OnServerRequest
 * then writes the enciphered record and reads a 4-byte status, and OnReply or OnLost decides which
 * controls open again. m_SentPassword carries the new password from the click to that end, where
 * it is wiped.
 */
#include "preferences/PasswordPage.h"

#include "layouts/ServerPreferencesLayouts.h"
#include "preferences/PasswordRecord.h"
#include "preferences/PasswordRules.h"
#include "preferences/PreferencesPageTable.h"
#include "session/ClientCore.h"
#include "session/LoginFrame.h"
#include "session/RequestHeader.h"
#include "session/RequestCodes.h"
#include "session/ServerRequest.h"

#include <wx/button.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace {

// The status assumed until a reply has been read. It must be one that ClassifyReply names as a
// failure, since that function takes every status it does not list as a successful change.
constexpr std::int32_t kNotSaved = 16;
constexpr int kFieldIds[] = {ID_PASSWORD_PAGE_CURRENT, ID_PASSWORD_PAGE_NEW, ID_PASSWORD_PAGE_CONFIRM};

} // namespace

CPasswordPage::CPasswordPage(CClientCore& account, wxWindow* pageWindow) : CServerPreferencesPage(&account, pageWindow)
{
    // The layout creates the controls, so it has to run before the fields are looked up.
    PasswordPageLayout(pageWindow, true, true);
    for (int id : kFieldIds)
        if (auto* field = FindCtrlAs<wxTextCtrl>(id))
            field->SetMaxLength(PasswordRules::MaxLength);
    Bind(wxEVT_TEXT, &CPasswordPage::OnCurrentPasswordChanged, this, ID_PASSWORD_PAGE_CURRENT);
    Bind(wxEVT_TEXT, &CPasswordPage::OnNewPasswordChanged, this, ID_PASSWORD_PAGE_NEW);
    Bind(wxEVT_TEXT, &CPasswordPage::OnNewPasswordChanged, this, ID_PASSWORD_PAGE_CONFIRM);
    Bind(wxEVT_BUTTON, &CPasswordPage::OnSendToServer, this, ID_PASSWORD_PAGE_SEND);
    ShowStatus(_("Please enter your current password."));
    Focus(ID_PASSWORD_PAGE_CURRENT);
    if (account.GetNetwork() > 0) {
        if (auto* note = FindCtrlAs<wxStaticText>(ID_PASSWORD_PAGE_FORUM_NOTE))
            note->SetLabel(wxString());
    }
}

CPasswordPage::~CPasswordPage()
{
    // The page can go while a request is still running, before OnReply or OnLost has wiped the
    // copy.
    WipeSecret(m_SentPassword);
}

bool CPasswordPage::IsOwnRequestCode(std::int32_t code) const
{
    return code == REQ_PASSWORD_CHANGE;
}

std::string CPasswordPage::FieldText(int id) const
{
    const auto* field = FindCtrlAs<wxTextCtrl>(id);
    return field ? field->GetValue().utf8_string() : std::string();
}

void CPasswordPage::RefreshFields()
{
    m_Refreshing = true;
    // ChangeValue sends no text event, unlike SetValue; the flag also makes the handlers return at
    // once should one run meanwhile.
    for (int id : kFieldIds)
        if (auto* field = FindCtrlAs<wxTextCtrl>(id))
            field->ChangeValue(wxString());
    m_Refreshing = false;
}

void CPasswordPage::Enable(int id, bool enable)
{
    if (wxWindow* control = FindCtrl(id))
        control->Enable(enable);
}

void CPasswordPage::Focus(int id)
{
    if (wxWindow* control = FindCtrl(id))
        control->SetFocus();
}

void CPasswordPage::ShowStatus(const wxString& text)
{
    SetStatusLine(ID_SERVER_PAGE_STATUS, text);
}

bool CPasswordPage::HasUnsentChanges() const
{
    // After the server said the user may not change it, nothing on the page can be sent.
    const auto* current = FindCtrlAs<wxTextCtrl>(ID_PASSWORD_PAGE_CURRENT);
    const wxWindow* next = FindCtrl(ID_PASSWORD_PAGE_NEW);
    // Once the current password is accepted its field is disabled, but the new one is enabled, so
    // the text still counts as unsent. While a request runs both are disabled and nothing counts.
    return current && !current->IsEmpty() && (current->IsEnabled() || (next && next->IsEnabled()));
}

bool CPasswordPage::CheckNewPassword()
{
    // CSecretText wipes these copies on every return path.
    const CSecretText newPassword(FieldText(ID_PASSWORD_PAGE_NEW));
    const CSecretText confirmation(FieldText(ID_PASSWORD_PAGE_CONFIRM));
    const CSecretText current(FieldText(ID_PASSWORD_PAGE_CURRENT));
    const PasswordRules::ECheck check =
        PasswordRules::CheckNewPassword(newPassword.Get(), confirmation.Get(), current.Get());
    if (check == PasswordRules::ECheck::Passed)
        return true;
    ShowStatus(wxGetTranslation(PasswordRules::CheckMessage(check)));
    // Only the button is locked here; OnNewPasswordChanged unlocks it after a later edit passes.
    Enable(ID_PASSWORD_PAGE_SEND, false);
    return false;
}

void CPasswordPage::OnCurrentPasswordChanged(wxCommandEvent& /*event*/)
{
    if (m_Refreshing)
        return;
    const CSecretText typed(FieldText(ID_PASSWORD_PAGE_CURRENT));
    const CSecretText password(GetAccount()->GetPassword());
    // The empty test keeps an account with no stored password from being matched by an empty
    // field.
    if (!typed.IsEmpty() && typed.Get() == password.Get()) {
        ShowStatus(_("Old password accepted.  Please enter desired new password twice."));
        // The disabled field keeps its text, which CheckNewPassword still needs to refuse a new
        // password equal to the old one.
        Enable(ID_PASSWORD_PAGE_CURRENT, false);
        Enable(ID_PASSWORD_PAGE_NEW, true);
        Enable(ID_PASSWORD_PAGE_CONFIRM, true);
        Focus(ID_PASSWORD_PAGE_NEW);
        return;
    }
    // The new fields start again; the rules say what they now lack.
    m_Refreshing = true;
    for (int id : {ID_PASSWORD_PAGE_NEW, ID_PASSWORD_PAGE_CONFIRM})
        if (auto* field = FindCtrlAs<wxTextCtrl>(id))
            field->ChangeValue(wxString());
    m_Refreshing = false;
    // Called for its status line, not its result: with both fields empty the check ends at
    // TooShort.
    CheckNewPassword();
    Enable(ID_PASSWORD_PAGE_NEW, false);
    Enable(ID_PASSWORD_PAGE_CONFIRM, false);
    Enable(ID_PASSWORD_PAGE_SEND, false);
}

void CPasswordPage::OnNewPasswordChanged(wxCommandEvent& /*event*/)
{
    if (m_Refreshing || !CheckNewPassword())
        return;
    ShowStatus(_("Click \"Send to Server\" to submit change password request to the server."));
    Enable(ID_PASSWORD_PAGE_SEND, true);
    // The focus moves as soon as both fields agree and pass. With "abcdef" as the new password,
    // "abcde" in the confirmation is still a mismatch, and typing the "f" moves the focus to the
    // button.
    Focus(ID_PASSWORD_PAGE_SEND);
}

void CPasswordPage::OnSendToServer(wxCommandEvent& /*event*/)
{
    const wxWindow* send = FindCtrl(ID_PASSWORD_PAGE_SEND);
    // The rules run once more on the text about to be sent, and a pending request blocks a second
    // one, which would overwrite m_SentPassword while the first still needs it.
    if (!send || !send->IsEnabled() || IsRequestPending() || !CheckNewPassword())
        return;
    for (int id : {ID_PASSWORD_PAGE_SEND, ID_PASSWORD_PAGE_CURRENT, ID_PASSWORD_PAGE_NEW, ID_PASSWORD_PAGE_CONFIRM})
        Enable(id, false);
    // Wiped before the assignment, which could otherwise free the old buffer with its bytes still
    // readable.
    WipeSecret(m_SentPassword);
    m_SentPassword = FieldText(ID_PASSWORD_PAGE_NEW);
    // When the request cannot be started no socket event will follow, so OnLost is called here to
    // unlock the page.
    if (!SendServerRequest(REQ_PASSWORD_CHANGE))
        OnLost();
}

void CPasswordPage::OnServerRequest(CServerRequest& request, wxSocketNotify kind)
{
    switch (kind) {
    case wxSOCKET_CONNECTION: {
        // The record is built only once the connection stands. It is local, so its destructor
        // wipes the bytes when this case is left.
        std::optional<CPasswordRecord> record = CPasswordRecord::FromPassword(m_SentPassword);
        if (!record || !record->Encipher(GetAccount()->GetCryptoKeys())) {
            wxLogError("The new password could not be enciphered for the server.");
            request.Close();
            OnLost();
            return;
        }
        request.Write(record->GetBytes().data(), record->GetBytes().size());
        return;
    }
    case wxSOCKET_INPUT: {
        // Fewer than 4 bytes are no answer yet.
        if (request.GetAvailable() < 4)
            return;
        // If the read fails, this value stays and the user is told that the password was not
        // saved.
        std::int32_t status = kNotSaved;
        if (const auto bytes = request.ReadRecord(4))
            status = GetLittleInt32(bytes->data());
        request.Close();
        OnReply(status);
        return;
    }
    case wxSOCKET_LOST:
        request.Close();
        OnLost();
        return;
    default:
        return;
    }
}

void CPasswordPage::OnReply(std::int32_t status)
{
    switch (PasswordRules::ClassifyReply(status)) {
    case PasswordRules::EReply::TooEasy:
        ShowStatus(_("Password Change Failed: Your password was rejected by the server because it is based on\n"
                     "a dictionary word or has been deemed \"easy to guess.\"\n"
                     "Please select a stronger password and try again."));
        // The send button stays disabled: the same password would be refused again, and the next
        // edit that passes the rules enables it.
        Enable(ID_PASSWORD_PAGE_NEW, true);
        Enable(ID_PASSWORD_PAGE_CONFIRM, true);
        if (auto* field = FindCtrlAs<wxTextCtrl>(ID_PASSWORD_PAGE_NEW)) {
            field->SetFocus();
            field->SelectAll();
        }
        break;
    case PasswordRules::EReply::NotAllowed:
        // Nothing is enabled again, so the controls locked by OnSendToServer stay locked and the
        // page can send no more.
        ShowStatus(_("Password Change Rejected: You are not authorized to change your password."));
        break;
    case PasswordRules::EReply::NotSaved:
        ShowStatus(_("Password Change Failed: Your password could not be saved at this time due to\n"
                     "a communcation error. Please try changing your password again later."));
        Enable(ID_PASSWORD_PAGE_NEW, true);
        Enable(ID_PASSWORD_PAGE_CONFIRM, true);
        Enable(ID_PASSWORD_PAGE_SEND, true);
        Focus(ID_PASSWORD_PAGE_SEND);
        break;
    case PasswordRules::EReply::Changed:
        OnChanged();
        break;
    }
    // Has to come after the switch, because OnChanged still reads the sent password.
    WipeSecret(m_SentPassword);
}

void CPasswordPage::OnChanged()
{
    CClientCore& account = *GetAccount();
    // A failure here is only logged: the server already has the new password, so the account must
    // take it in any case.
    if (!UpdateRememberedPassword(account.GetUsername(), m_SentPassword, account.GetUserId()))
        wxLogWarning("The new password of %s could not be kept in the secret store.",
                     wxString::FromUTF8(account.GetUsername()));
    account.SetPassword(m_SentPassword);
    ShowStatus(_("Password Change Successful"));
    Enable(ID_PASSWORD_PAGE_NEW, false);
    Enable(ID_PASSWORD_PAGE_CONFIRM, false);
    // The page is back at its first step, and the next change is checked against the password just
    // set.
    Enable(ID_PASSWORD_PAGE_CURRENT, true);
    RefreshFields();
    Focus(ID_PASSWORD_PAGE_CURRENT);
}

void CPasswordPage::OnLost()
{
    ShowStatus(_("Password Change Failed: Your password could not be saved at this time\n"
                 "due to a communcation error.  Try again later."));
    // The fields still hold the accepted text, so the user can send again without retyping.
    Enable(ID_PASSWORD_PAGE_NEW, true);
    Enable(ID_PASSWORD_PAGE_CONFIRM, true);
    Enable(ID_PASSWORD_PAGE_SEND, true);
    Focus(ID_PASSWORD_PAGE_SEND);
    WipeSecret(m_SentPassword);
}

TALVERA_PREFERENCES_PAGE(Password, "Password")
{
    return std::make_unique<CPasswordPage>(account, page);
}
