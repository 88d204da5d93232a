/*
 * Fetches the offline email settings from the server, lets the user edit them and sends them back
 * as one record. m_State steers everything: a fetch leads to Editing or Unreachable, and a send
 * goes from Editing to Sending and then back to Editing, or to Refused. m_ServerRecord is what the
 * server is known to hold and m_SentRecord is what is on its way; the first takes over the second
 * only when the server confirms. Replies that do not fit the current state are closed unread. The
 * controls are usable only while editing.
 */
#include "preferences/OfflineEmailPage.h"

#include "core/ErrorMessage.h"
#include "layouts/ServerPreferencesLayouts.h"
#include "preferences/PreferencesPageTable.h"
#include "session/ClientCore.h"
#include "session/RequestCodes.h"
#include "session/ServerRequest.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/intl.h>
#include <wx/radiobox.h>
#include <wx/textctrl.h>

namespace {

// The position of a letter is the index of its choice in the radio box, so both arrays must follow
// the order of the choices there.
constexpr char kWhoseLetters[] = {'A', 'B', 'V'};
constexpr char kFormatLetters[] = {'S', 'D'};
// The controls that matter only while forwarding is on; the enabling check box itself is left out
// because EnableControls treats it separately.
constexpr int kDetailIds[] = {ID_OFFLINE_EMAIL_WHOSE,     ID_OFFLINE_EMAIL_FORMAT,    ID_OFFLINE_EMAIL_RECIPIENT,
                              ID_OFFLINE_EMAIL_SENDER,    ID_OFFLINE_EMAIL_SUBJECT,   ID_OFFLINE_EMAIL_MAX_DAILY,
                              ID_OFFLINE_EMAIL_COUNT};

// Names the settings as a thing, for the status lines about retrieving and sending; UpdateName
// names the action, for the lines about its outcome.
wxString PreferencesName()
{
    return _("offline email preferences");
}

wxString UpdateName()
{
    return _("Updating your offline email preferences");
}

// The choice of a letter, or -1 for a letter that has none.
template <std::size_t N>
int ChoiceOf(const char (&letters)[N], char letter)
{
    for (std::size_t i = 0; i < N; ++i)
        if (letters[i] == letter)
            return static_cast<int>(i);
    return -1;
}

template <std::size_t N>
char LetterOf(const char (&letters)[N], int choice)
{
    // For the first array, choice 2 gives 'V'. A choice of -1, which is what a radio box without a
    // selection or a missing one yields, gives a zero character.
    return choice >= 0 && static_cast<std::size_t>(choice) < N ? letters[choice] : '\0';
}

} // namespace

COfflineEmailPage::COfflineEmailPage(CClientCore& account, wxWindow* pageWindow)
    : CServerPreferencesPage(&account, pageWindow)
{
    OfflineEmailPageLayout(pageWindow, true, true);
    // Nothing can be edited until the server's record has arrived, since there is nothing yet to
    // show or compare with.
    EnableControls(false, false);
    const struct {
        int m_Id;
        std::size_t m_Length;
    } kLimits[] = {
        {ID_OFFLINE_EMAIL_COUNT, 4},
        {ID_OFFLINE_EMAIL_MAX_DAILY, 4},
        {ID_OFFLINE_EMAIL_SUBJECT, COfflineEmailRecord::SubjectField - 1},
        {ID_OFFLINE_EMAIL_SENDER, COfflineEmailRecord::SenderField - 1},
        {ID_OFFLINE_EMAIL_RECIPIENT, COfflineEmailRecord::RecipientField - 1},
    };
    for (const auto& limit : kLimits)
        if (auto* field = FindCtrlAs<wxTextCtrl>(limit.m_Id))
            field->SetMaxLength(static_cast<unsigned long>(limit.m_Length));
    Bind(wxEVT_CHECKBOX, &COfflineEmailPage::OnEnableClicked, this, ID_OFFLINE_EMAIL_ENABLE);
    Bind(wxEVT_BUTTON, &COfflineEmailPage::OnSendToServer, this, ID_SERVER_PAGE_SEND);
    // A request that cannot even be started ends in the same state as one whose connection is
    // lost.
    if (SendServerRequest(REQ_OFFLINE_EMAIL_GET))
        SetStatusLine(ID_SERVER_PAGE_STATUS, FormatRetrieving(PreferencesName()));
    else
        OnFetchLost();
}

bool COfflineEmailPage::IsOwnRequestCode(std::int32_t code) const
{
    return code == REQ_OFFLINE_EMAIL_GET || code == REQ_OFFLINE_EMAIL_SET;
}

void COfflineEmailPage::EnableControls(bool details, bool box)
{
    // The details need both arguments, so (true, false) disables everything, (false, true) leaves
    // just the check box usable and (true, true) enables all.
    for (int id : kDetailIds)
        if (wxWindow* control = FindCtrl(id))
            control->Enable(details && box);
    if (wxWindow* check = FindCtrl(ID_OFFLINE_EMAIL_ENABLE))
        check->Enable(box);
}

bool COfflineEmailPage::IsForwardingTicked() const
{
    const auto* box = FindCtrlAs<wxCheckBox>(ID_OFFLINE_EMAIL_ENABLE);
    return box && box->GetValue();
}

void COfflineEmailPage::ShowRecord(const COfflineEmailRecord& record)
{
    // Only 'Y' counts as on; any other letter shows the box unticked and the details disabled.
    if (auto* box = FindCtrlAs<wxCheckBox>(ID_OFFLINE_EMAIL_ENABLE))
        box->SetValue(record.m_Enabled == 'Y');
    EnableControls(record.m_Enabled == 'Y', true);
    // A letter without a choice leaves the selection as it is.
    if (auto* whose = FindCtrlAs<wxRadioBox>(ID_OFFLINE_EMAIL_WHOSE); whose && ChoiceOf(kWhoseLetters, record.m_Whose) >= 0)
        whose->SetSelection(ChoiceOf(kWhoseLetters, record.m_Whose));
    if (auto* format = FindCtrlAs<wxRadioBox>(ID_OFFLINE_EMAIL_FORMAT);
        format && ChoiceOf(kFormatLetters, record.m_Format) >= 0)
        format->SetSelection(ChoiceOf(kFormatLetters, record.m_Format));
    const struct {
        int m_Id;
        wxString m_Text;
    } kFields[] = {
        {ID_OFFLINE_EMAIL_RECIPIENT, wxString::FromUTF8(record.m_Recipient)},
        {ID_OFFLINE_EMAIL_SENDER, wxString::FromUTF8(record.m_Sender)},
        {ID_OFFLINE_EMAIL_SUBJECT, wxString::FromUTF8(record.m_Subject)},
        {ID_OFFLINE_EMAIL_MAX_DAILY, wxString::Format("%d", static_cast<int>(record.m_MaxPerDay))},
        {ID_OFFLINE_EMAIL_COUNT, wxString::Format("%d", static_cast<int>(record.m_Count))},
    };
    // ChangeValue sets the text without raising a text event, unlike SetValue.
    for (const auto& field : kFields)
        if (auto* text = FindCtrlAs<wxTextCtrl>(field.m_Id))
            text->ChangeValue(field.m_Text);
}

COfflineEmailRecord COfflineEmailPage::BuildRecord() const
{
    const auto text = [this](int id) {
        const auto* field = FindCtrlAs<wxTextCtrl>(id);
        return field ? field->GetValue().utf8_string() : std::string();
    };
    const auto choice = [this](int id) {
        const auto* box = FindCtrlAs<wxRadioBox>(id);
        return box ? box->GetSelection() : -1;
    };
    // The reverse of ShowRecord, read entirely from the controls. Disabled details are read as
    // well, so switching forwarding off does not drop the addresses and the subject from the
    // record.
    COfflineEmailRecord record;
    record.m_Enabled = IsForwardingTicked() ? 'Y' : 'N';
    record.m_Whose = LetterOf(kWhoseLetters, choice(ID_OFFLINE_EMAIL_WHOSE));
    record.m_Format = LetterOf(kFormatLetters, choice(ID_OFFLINE_EMAIL_FORMAT));
    record.m_Recipient = text(ID_OFFLINE_EMAIL_RECIPIENT);
    record.m_Sender = text(ID_OFFLINE_EMAIL_SENDER);
    record.m_Subject = text(ID_OFFLINE_EMAIL_SUBJECT);
    record.m_MaxPerDay = COfflineEmailRecord::ParseNumber(text(ID_OFFLINE_EMAIL_MAX_DAILY));
    record.m_Count = COfflineEmailRecord::ParseNumber(text(ID_OFFLINE_EMAIL_COUNT));
    return record;
}

void COfflineEmailPage::TransferToControls()
{
    // Puts the server's record back over any unsent edits. In the other states it does nothing, so
    // a record on its way or a failed fetch is not painted over.
    if (m_State == EState::Editing)
        ShowRecord(m_ServerRecord);
}

bool COfflineEmailPage::HasUnsentChanges() const
{
    // Compares by content and not by a flag, so an edit that is typed and then taken back no
    // longer counts as a change.
    return m_State == EState::Editing && BuildRecord() != m_ServerRecord;
}

void COfflineEmailPage::OnEnableClicked(wxCommandEvent& /*event*/)
{
    // Unticking greys the details out but keeps their contents, so ticking again brings them back
    // as they were.
    EnableControls(IsForwardingTicked(), true);
}

bool COfflineEmailPage::CheckFieldsForForwarding() const
{
    const struct {
        int m_Id;
        const char* m_Caption;
        const char* m_Text;
    } kNeeded[] = {
        {ID_OFFLINE_EMAIL_RECIPIENT, wxTRANSLATE("Error: Invalid E-mail Address"),
         wxTRANSLATE("You cannot enable offline message forwarding without specifying an e-mail address.  Please "
                     "enter an e-mail address and try again.")},
        {ID_OFFLINE_EMAIL_SENDER, wxTRANSLATE("Error: Invalid E-mail Address"),
         wxTRANSLATE("You cannot enable offline message forwarding without specifying what address the e-mails "
                     "should come from.  Please enter an e-mail address and try again.")},
        {ID_OFFLINE_EMAIL_SUBJECT, wxTRANSLATE("Error: Invalid E-mail Subject"),
         wxTRANSLATE("You cannot enable offline message forwarding without specifying an e-mail subject.  Please "
                     "enter a subject and try again.")},
    };
    // Stops at the first empty field in table order, so the user sees one error at a time. A field
    // holding only a space passes, because the test is for no text at all.
    for (const auto& needed : kNeeded) {
        const auto* field = FindCtrlAs<wxTextCtrl>(needed.m_Id);
        if (field && field->IsEmpty()) {
            ShowErrorMessage(nullptr, wxGetTranslation(needed.m_Caption), wxGetTranslation(needed.m_Text));
            return false;
        }
    }
    return true;
}

void COfflineEmailPage::OnSendToServer(wxCommandEvent& /*event*/)
{
    if (m_State != EState::Editing)
        return;
    // The fields are required only when forwarding is on; switching it off can be sent with all of
    // them empty.
    if (IsForwardingTicked() && !CheckFieldsForForwarding())
        return;
    // The controls are disabled from here on: what they show now is what goes out.
    m_SentRecord = BuildRecord();
    // The state changes before the request starts, because OnUpdateReply drops whatever arrives in
    // a state other than Sending.
    m_State = EState::Sending;
    SetStatusLine(ID_SERVER_PAGE_STATUS, FormatSending(PreferencesName()));
    if (wxWindow* send = FindCtrl(ID_SERVER_PAGE_SEND))
        send->Disable();
    EnableControls(false, false);
    // A request that does not start gives the controls back at once through OnSendLost.
    if (!SendServerRequest(REQ_OFFLINE_EMAIL_SET))
        OnSendLost();
}

void COfflineEmailPage::OnServerRequest(CServerRequest& request, wxSocketNotify kind)
{
    if (request.GetContext().m_Code == REQ_OFFLINE_EMAIL_GET)
        OnFetchReply(request, kind);
    else
        OnUpdateReply(request, kind);
}

void COfflineEmailPage::OnFetchReply(CServerRequest& request, wxSocketNotify kind)
{
    // Only the first complete reply is wanted; anything later ends its request without touching
    // the user's edits.
    if (m_State != EState::Fetching) {
        request.Close();
        return;
    }
    if (kind == wxSOCKET_INPUT) {
        const auto bytes = request.ReadRecord(COfflineEmailRecord::Size);
        // The record is not there yet: the request stays open and the state unchanged, so a later
        // input event can finish the job.
        if (!bytes)
            return;
        request.Close();
        m_ServerRecord = *COfflineEmailRecord::Parse(bytes->data(), bytes->size());
        m_State = EState::Editing;
        // The record is kept before it is shown, so HasUnsentChanges and TransferToControls have
        // it to work with as soon as the state is Editing.
        ShowRecord(m_ServerRecord);
        SetStatusLine(ID_SERVER_PAGE_STATUS, _("Please make any changes and press \"Send to Server\" when finished"));
        if (wxWindow* send = FindCtrl(ID_SERVER_PAGE_SEND))
            send->Enable();
    } else if (kind == wxSOCKET_LOST) {
        request.Close();
        OnFetchLost();
    }
}

void COfflineEmailPage::OnFetchLost()
{
    // The controls and the send button are not enabled here, and OnSendToServer does nothing in
    // this state.
    m_State = EState::Unreachable;
    SetStatusLine(ID_SERVER_PAGE_STATUS, FormatServerUnreachable(_("Retrieving your offline email preferences")));
}

void COfflineEmailPage::OnUpdateReply(CServerRequest& request, wxSocketNotify kind)
{
    if (m_State != EState::Sending) {
        request.Close();
        return;
    }
    switch (kind) {
    case wxSOCKET_CONNECTION: {
        // The record goes out once the connection stands, from the copy taken at the click and not
        // from the controls.
        const auto bytes = m_SentRecord.Write();
        request.Write(bytes.data(), bytes.size());
        return;
    }
    case wxSOCKET_INPUT: {
        // A part of the status waits for the rest.
        if (request.GetAvailable() < 4)
            return;
        const std::int32_t status = request.ReadStatus(false, false, 4);
        request.Close();
        if (status == REQUEST_STATUS_DONE) {
            // From now on the sent values are the reference, so the page no longer reports unsent
            // changes.
            m_ServerRecord = m_SentRecord;
            ReturnToEditing(FormatSucceeded(UpdateName()));
            return;
        }
        // Any other status ends editing: the controls disabled by OnSendToServer stay disabled.
        // Only the disabled-feature status has its own message; the rest share the one for an
        // unreachable server.
        m_State = EState::Refused;
        SetStatusLine(ID_SERVER_PAGE_STATUS, status == REQUEST_STATUS_FEATURE_DISABLED
                                                 ? FormatDisabledByAdmin(UpdateName())
                                                 : FormatServerUnreachable(UpdateName()));
        return;
    }
    case wxSOCKET_LOST:
        request.Close();
        OnSendLost();
        return;
    default:
        return;
    }
}

void COfflineEmailPage::OnSendLost()
{
    // m_ServerRecord is left alone, so the edits still count as unsent and the user can try again.
    ReturnToEditing(FormatServerUnreachable(UpdateName()));
}

void COfflineEmailPage::ReturnToEditing(const wxString& status)
{
    m_State = EState::Editing;
    SetStatusLine(ID_SERVER_PAGE_STATUS, status);
    if (wxWindow* send = FindCtrl(ID_SERVER_PAGE_SEND))
        send->Enable();
    // The details come back only if forwarding is ticked, as after a click on the box.
    EnableControls(IsForwardingTicked(), true);
    // Has to follow the enabling above, since a disabled button cannot take the focus.
    FocusWhenLost(ID_SERVER_PAGE_SEND);
}

TALVERA_PREFERENCES_PAGE(OfflineEmail, "Offline E-mail")
{
    return std::make_unique<COfflineEmailPage>(account, page);
}
