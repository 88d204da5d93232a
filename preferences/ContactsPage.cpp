/*
 * Runs the page over two server requests: one fetches the stored settings when the page opens, the
 * other sends the boxes as three records. Socket events reach OnServerRequest, which passes them
 * to the fetch or the update handler; these feed whole replies to m_Model and then call ShowState.
 * The model decides what happens next, and the code here moves the bytes, closes the requests and
 * shows the result. A change of the model has to be followed by ShowState, or the boxes and the
 * status line keep showing the earlier state.
 */
#include "preferences/ContactsPage.h"

#include "layouts/ServerPreferencesLayouts.h"
#include "preferences/PreferencesPageTable.h"
#include "session/ClientCore.h"
#include "session/RequestCodes.h"
#include "session/ServerRequest.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/intl.h>

namespace {

// The noun phrase for the lines shown while a request runs, as in "Sending contact list
// preferences to server, please wait".
wxString ContactsName()
{
    return _("contact list preferences");
}

// Names the action instead of the thing, for the result lines: "Updating contact list preferences
// succeeded".
wxString UpdateName()
{
    return _("Updating contact list preferences");
}

} // namespace

CContactsPage::CContactsPage(CClientCore& account, wxWindow* pageWindow)
    : CServerPreferencesPage(&account, pageWindow), m_Model(account.GetNetwork() <= 0)
{
    ContactsPageLayout(pageWindow, true, true);
    // On a network (GetNetwork() above 0) the two extra boxes are destroyed. Later lookups then
    // find nothing, which is why the results of FindCtrl are tested for null throughout.
    if (!m_Model.OffersAll()) {
        for (int id : {ID_CONTACTS_PAGE_WHITELIST, ID_CONTACTS_PAGE_SUPER_BUDDY})
            if (wxWindow* box = FindCtrl(id))
                box->Destroy();
        pageWindow->Layout();
    }
    // The fetch reply carries no whitelist value, so this box is filled from the account and
    // ShowServerValues leaves it alone.
    if (auto* whitelist = FindCtrlAs<wxCheckBox>(ID_CONTACTS_PAGE_WHITELIST))
        whitelist->SetValue(account.IsWhitelist());
    Bind(wxEVT_BUTTON, &CContactsPage::OnSendToServer, this, ID_SERVER_PAGE_SEND);
    ShowState();
    // A request that cannot start will bring no socket event, so the failure is handled here as a
    // lost fetch; otherwise the page would stay at "Retrieving".
    if (!SendServerRequest(REQ_CONTACT_PREFS_GET)) {
        m_Model.OnFetchLost();
        ShowState();
    }
}

// OnServerRequest relies on this pair: whatever is not the fetch is handled as an update.
bool CContactsPage::IsOwnRequestCode(std::int32_t code) const
{
    return code == REQ_CONTACT_PREFS_GET || code == REQ_SETTING_SET;
}

CContactChoices CContactsPage::ReadChoices() const
{
    // A destroyed box reads as unticked, so on a network the super buddy and whitelist choices are
    // false.
    const auto ticked = [this](int id) {
        const auto* box = FindCtrlAs<wxCheckBox>(id);
        return box && box->GetValue();
    };
    CContactChoices choices;
    choices.m_SuperBuddy = ticked(ID_CONTACTS_PAGE_SUPER_BUDDY);
    choices.m_AddNotification = ticked(ID_CONTACTS_PAGE_NOTIFY);
    choices.m_Whitelist = ticked(ID_CONTACTS_PAGE_WHITELIST);
    return choices;
}

void CContactsPage::ShowServerValues()
{
    if (auto* notify = FindCtrlAs<wxCheckBox>(ID_CONTACTS_PAGE_NOTIFY))
        notify->SetValue(m_Model.GetServerAddNotification() == 'Y');
    if (auto* superBuddy = FindCtrlAs<wxCheckBox>(ID_CONTACTS_PAGE_SUPER_BUDDY))
        superBuddy->SetValue(m_Model.GetServerSuperBuddy() == 'Y');
}

void CContactsPage::ShowState()
{
    // Only Editing enables the controls. A refused update therefore leaves them disabled, while a
    // lost one returns to Editing and can be sent again.
    const bool editing = m_Model.GetState() == CContactsPageModel::EState::Editing;
    for (int id : {ID_CONTACTS_PAGE_NOTIFY, ID_CONTACTS_PAGE_WHITELIST, ID_CONTACTS_PAGE_SUPER_BUDDY,
                   ID_SERVER_PAGE_SEND})
        if (wxWindow* control = FindCtrl(id))
            control->Enable(editing);

    wxString text;
    switch (m_Model.GetStatus()) {
    case CContactsPageModel::EStatus::Retrieving:
        text = FormatRetrieving(ContactsName());
        break;
    case CContactsPageModel::EStatus::MakeChanges:
        text = _("Please make any changes and press \"Send to Server\" when finished");
        break;
    case CContactsPageModel::EStatus::Unreachable:
        text = GetServerUnreachableText();
        break;
    case CContactsPageModel::EStatus::Sending:
        text = FormatSending(ContactsName());
        break;
    case CContactsPageModel::EStatus::Succeeded:
        text = FormatSucceeded(UpdateName());
        break;
    case CContactsPageModel::EStatus::UpdateUnreachable:
        text = FormatServerUnreachable(UpdateName());
        break;
    case CContactsPageModel::EStatus::UpdateDisabledByAdmin:
        text = FormatDisabledByAdmin(UpdateName());
        break;
    }
    SetStatusLine(ID_SERVER_PAGE_STATUS, text);
    // Has to follow the Enable calls above, since a disabled button cannot take the focus.
    if (editing)
        FocusWhenLost(ID_SERVER_PAGE_SEND);
}

void CContactsPage::OnServerRequest(CServerRequest& request, wxSocketNotify kind)
{
    if (request.GetContext().m_Code == REQ_CONTACT_PREFS_GET)
        OnFetchReply(request, kind);
    else
        OnUpdateReply(request, kind);
}

void CContactsPage::OnFetchReply(CServerRequest& request, wxSocketNotify kind)
{
    // An event that comes after the fetch was settled only closes its request, so it cannot
    // overwrite what the user has ticked since.
    if (m_Model.GetState() != CContactsPageModel::EState::Fetching) {
        request.Close();
        return;
    }
    if (kind == wxSOCKET_INPUT) {
        // No record means the two bytes are not complete yet: the request stays open for the next
        // input event.
        const auto reply = request.ReadRecord(CContactsPageModel::FetchReplySize);
        if (!reply)
            return;
        request.Close();
        m_Model.OnFetched(reply->data());
        ShowServerValues();
    } else if (kind == wxSOCKET_LOST) {
        request.Close();
        m_Model.OnFetchLost();
    } else {
        return;
    }
    ShowState();
}

void CContactsPage::WriteRecord(CServerRequest& request, const CSettingRecord& record)
{
    const auto bytes = record.Write();
    request.Write(bytes.data(), bytes.size());
}

// One connection carries the whole update. Connecting writes record 514, an accepted status brings
// 516 and then 517, and the third acceptance, a refusal or a loss closes the request.
void CContactsPage::OnUpdateReply(CServerRequest& request, wxSocketNotify kind)
{
    if (m_Model.GetState() != CContactsPageModel::EState::Sending) {
        request.Close();
        return;
    }
    switch (kind) {
    case wxSOCKET_CONNECTION:
        WriteRecord(request, m_Model.GetRecordToAnswer());
        return;
    case wxSOCKET_INPUT:
        // Each whole status answers the record before it; a part of one waits for the rest.
        while (request.GetAvailable() >= 4 && m_Model.GetState() == CContactsPageModel::EState::Sending) {
            if (const std::optional<CSettingRecord> next = m_Model.OnStatus(request.ReadStatus(false, false, 4)))
                WriteRecord(request, *next);
        }
        // Still Sending means a status is outstanding, so closing the request now would cut off
        // the remaining records.
        if (m_Model.GetState() == CContactsPageModel::EState::Sending)
            return;
        request.Close();
        break;
    case wxSOCKET_LOST:
        request.Close();
        m_Model.OnSendLost();
        break;
    default:
        return;
    }
    // Holds a value only after record 517 was accepted. After a refusal or a loss it is empty and
    // the account keeps its whitelist.
    if (const std::optional<bool> whitelist = m_Model.TakeAcceptedWhitelist())
        GetAccount()->SetWhitelist(*whitelist);
    ShowState();
}

// The state test keeps two updates from overlapping. The record that StartSend returns is not used
// here, because OnUpdateReply asks for it again once the connection stands.
void CContactsPage::OnSendToServer(wxCommandEvent& /*event*/)
{
    if (m_Model.GetState() != CContactsPageModel::EState::Editing)
        return;
    // The boxes are disabled from here on: what they show now is what goes out.
    m_Model.StartSend(ReadChoices());
    ShowState();
    if (!SendServerRequest(REQ_SETTING_SET)) {
        m_Model.OnSendLost();
        ShowState();
    }
}

// The comparison is with values fetched or accepted, so after a completed update this is false
// until a box changes again.
bool CContactsPage::HasUnsentChanges() const
{
    return m_Model.HasUnsentChanges(ReadChoices(), GetAccount()->IsWhitelist());
}

TALVERA_PREFERENCES_PAGE(Contacts, "Contacts")
{
    return std::make_unique<CContactsPage>(account, page);
}
