/*
 * Builds the add-contact window and runs an add from typing to result. Each edit of the name is
 * judged by CheckUsername, which decides the status text and whether Add is enabled; choosing the
 * last group item starts the new-group question instead. OnAddContact checks the account and its
 * list, locks the inputs and starts m_Exchange, whose callback brings the outcome to OnAddResult,
 * where the inputs are unlocked in full or in part. The status bar and controls must exist before
 * the handlers run, since these use them unchecked.
 */
#include "contacts/AddContactDlg.h"

#include "contacts/AddContactDlgRules.h"
#include "contacts/BuddyListStatusBar.h"
#include "contacts/ContactListEditor.h"
#include "contacts/MainWindowRules.h"
#include "contacts/PresenceWindowSupport.h"
#include "contacts/UserDisplayDlg.h"
#include "contacts/UserSearchDlg.h"
#include "contacts/UserSearchEnvironment.h"
#include "core/ErrorMessage.h"
#include "core/SharedHandlers.h"
#include "layouts/UserSearchLayouts.h"
#include "session/ClientCore.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/intl.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

using namespace AddContactRules;

namespace {

// The function-local static is built on first use, so it exists before the first window enters it
// or Find asks for one.
CWindowRegistry<CAddContactDlg>& Registry()
{
    static CWindowRegistry<CAddContactDlg> registry;
    return registry;
}

// Account and list strings are UTF-8 std::string, while the controls take wxString; utf8_string()
// is the way back. Bytes that are not valid UTF-8 come out as an empty string.
wxString Utf8(const std::string& text)
{
    return wxString::FromUTF8(text);
}

// Shared by three cases that look the same to the user: a request that could not start, a failed
// server and a lost connection.
wxString ServerUnreachableText()
{
    return _("The server could not be reached, try again later");
}

} // namespace

// The client is dereferenced already in the initialisers and must not be null. The editor may be
// null: the group list then holds only "Add New Group...".
CAddContactDlg::CAddContactDlg(CContactListEditor* editor, CClientCore* client, wxWindow* parent)
    : wxFrame(parent, wxID_ANY, _("Add Contact / Group") + Utf8(client->FormatAccountSuffix()), wxDefaultPosition,
              wxDefaultSize, wxCAPTION | wxSYSTEM_MENU | wxMINIMIZE_BOX | wxCLOSE_BOX | wxTAB_TRAVERSAL, "Talvera"),
      m_Editor(editor), m_Client(client), m_AccountId(client->GetUserId())
{
    Registry().Enter(m_AccountId, 0, this);
    m_StatusBar = new CBuddyListStatusBar(this, wxSTB_SHOW_TIPS | wxSTB_ELLIPSIZE_END | wxFULL_REPAINT_ON_RESIZE, false,
                                          client, parent);
    SetStatusBar(m_StatusBar);
    SetStatus(_("Please enter the username you want to add"));

    auto* panel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER, "panel");
    AddContactLayout(panel, true, true);
    // Both optional buttons are removed before the frame is fitted below. Their handlers are still
    // bound by id further down, which does no harm: a button that is gone sends no events.
    if (client->GetNetwork() > 0)
        panel->FindWindow(ID_ADD_CONTACT_CHATTY)->Destroy();
    if (!client->IsFeatureEnabled(MainWindowRules::UserSearchFeatureBit))
        panel->FindWindow(ID_ADD_CONTACT_SEARCH)->Destroy();
    // The layout must keep creating these four ids with these control types. A failed cast gives
    // null, and the pointers are used without a check from SetMaxLength on.
    m_UsernameField = wxDynamicCast(panel->FindWindow(ID_ADD_CONTACT_USERNAME), wxTextCtrl);
    m_GroupChoice = wxDynamicCast(panel->FindWindow(ID_ADD_CONTACT_GROUP), wxChoice);
    m_AddButton = wxDynamicCast(panel->FindWindow(ID_ADD_CONTACT_ADD), wxButton);
    m_CloseButton = wxDynamicCast(panel->FindWindow(ID_USER_CLOSE), wxButton);
    FitUserSearchFrame(*this, panel);
    SetIcons(client->GetPreferences().m_Theme.GetAddIcons());
    m_UsernameField->SetMaxLength(UsernameLimit);
    FillGroupChoice();

    // The callback holds a bare this, so the exchange must not outlive the window; the destructor
    // drops it first.
    m_Exchange = std::make_unique<CAddContactExchange>(
        *client, editor, [this](const CAddContactExchange::CResult& result) { OnAddResult(result); },
        UserSearchHooks());

    // Command events climb from the controls through the panel to the frame, so binding here by id
    // is enough.
    Bind(wxEVT_TEXT, &CAddContactDlg::OnUsernameChanged, this, ID_ADD_CONTACT_USERNAME);
    Bind(wxEVT_CHOICE, &CAddContactDlg::OnGroupSelected, this, ID_ADD_CONTACT_GROUP);
    Bind(wxEVT_BUTTON, &CAddContactDlg::OnAddContact, this, ID_ADD_CONTACT_ADD);
    Bind(wxEVT_BUTTON, &CAddContactDlg::OnUserSearch, this, ID_ADD_CONTACT_SEARCH);
    Bind(wxEVT_BUTTON, &CAddContactDlg::OnChattyUsers, this, ID_ADD_CONTACT_CHATTY);
    Bind(wxEVT_BUTTON, &CAddContactDlg::OnCloseButton, this, ID_USER_CLOSE);
    Bind(wxEVT_CHAR_HOOK, &OnCharHook);
    m_UsernameField->SetFocus();
}

CAddContactDlg::~CAddContactDlg()
{
    m_Exchange.reset();
    Registry().Leave(m_AccountId, 0, this);
}

CAddContactDlg* CAddContactDlg::Find(const CClientCore* account)
{
    return account ? Registry().Find(account->GetUserId()) : nullptr;
}

wxString CAddContactDlg::GetStatus() const
{
    return m_StatusBar->GetStatusText();
}

bool CAddContactDlg::IsAdding() const
{
    // m_Exchange is null until the constructor has made it, hence the first test.
    return m_Exchange && m_Exchange->IsRunning();
}

void CAddContactDlg::SetStatus(const wxString& text)
{
    m_StatusBar->SetStatusText(text);
}

// Switches the four inputs as one lock around an exchange. The search and chatty buttons are left
// out and stay usable meanwhile. Enabling does not judge the name again, so a caller that wants
// Add off must disable it afterwards.
void CAddContactDlg::EnableInputs(bool enable)
{
    m_UsernameField->Enable(enable);
    m_AddButton->Enable(enable);
    m_CloseButton->Enable(enable);
    m_GroupChoice->Enable(enable);
}

void CAddContactDlg::FillGroupChoice()
{
    m_GroupChoice->Clear();
    if (m_Editor) {
        for (const std::string& name : m_Editor->GetGroupNames())
            m_GroupChoice->Append(Utf8(name));
    }
    // Selected before the extra item is appended, so index 0 means a group. With two groups they
    // are 0 and 1 and "Add New Group..." is 2, which OnGroupSelected finds as the count 3 minus 1.
    m_GroupChoice->SetSelection(0);
    m_GroupChoice->Append(_("Add New Group..."));
}

void CAddContactDlg::OnUsernameChanged(wxCommandEvent& /*event*/)
{
    // Every hint below sets the status text, so clearing the field after a successful add would
    // wipe the success message and its contact.
    if (m_SuppressTextEvents)
        return;
    m_Username = m_UsernameField->GetValue();
    const CUsernameCheck check = CheckUsername(m_Username.utf8_string(), m_Client->GetContactList());
    m_AddButton->Enable(check.m_CanAdd);
    switch (check.m_Hint) {
    case EUsernameHint::None:
        SetStatus(wxString());
        break;
    case EUsernameHint::EnterUsername:
        SetStatus(_("Please enter the username you want to add"));
        break;
    case EUsernameHint::NoSpaces:
        SetStatus(_("Usernames cannot contain spaces"));
        break;
    case EUsernameHint::TooLong:
        SetStatus(wxString::Format(_("Usernames are a maximum of %d characters"), static_cast<int>(UsernameLimit)));
        break;
    case EUsernameHint::OnList:
        SetStatus(wxString::Format(_("%s is on your contact list"), Utf8(check.m_Listed->GetAlias())));
        // After the text: a new text forgets the contact.
        m_StatusBar->SetNoticeContact(check.m_Listed);
        break;
    }
}

void CAddContactDlg::OnGroupSelected(wxCommandEvent& event)
{
    event.Skip();
    const int last = static_cast<int>(m_GroupChoice->GetCount()) - 1;
    // An ordinary group needs no work now; OnAddContact reads the selection when the add starts.
    if (m_GroupChoice->GetSelection() != last)
        return;
    CContactList& list = m_Client->GetContactList();
    if (list.IsGroupListFull()) {
        SetStatus(_("You have the maximum number of groups allowed"));
        return;
    }
    std::string name =
        AskUserSearchText(this, _("Please enter the new group name:"), _("Add New Group")).utf8_string();
    switch (JudgeNewGroupName(name, list)) {
    case ENewGroupAnswer::Cancelled:
        m_GroupChoice->SetSelection(0);
        return;
    case ENewGroupAnswer::Exists: {
        ShowErrorMessage(this, _("Error"), wxString::Format(_("Group %s already exists"), Utf8(name)));
        // The selection is still the last item: the question comes again.
        wxCommandEvent again(wxEVT_CHOICE, ID_ADD_CONTACT_GROUP);
        again.SetEventObject(m_GroupChoice);
        again.SetInt(last);
        // Posted rather than called, so this handler returns before the question is asked again
        // and repeated duplicates do not nest.
        wxPostEvent(this, again);
        return;
    }
    case ENewGroupAnswer::Add:
        break;
    }
    // On failure the last item stays selected; an add tried then is turned down by the group check
    // in OnAddContact.
    if (!m_Editor || !m_Editor->AddGroup(name)) {
        SetStatus(wxString::Format(_("Group %s not added"), Utf8(name)));
        return;
    }
    SetStatus(wxString::Format(_("Group %s successfully added"), Utf8(name)));
    FillGroupChoice();
    // The refill has selected the first group, so the new one is looked up by name, with case
    // respected. If it is not found, the first group stays selected.
    const int item = m_GroupChoice->FindString(Utf8(name), true);
    if (item != wxNOT_FOUND)
        m_GroupChoice->SetSelection(item);
    m_UsernameField->SetFocus();
}

void CAddContactDlg::OnAddContact(wxCommandEvent& /*event*/)
{
    // A disabled Add button means the name was not accepted or an exchange holds the lock;
    // IsAdding also keeps a second exchange from starting over a running one.
    if (!m_AddButton->IsEnabled() || IsAdding())
        return;
    if (m_Client->IsDetached()) {
        SetStatus(_("Contacts cannot be added while detached"));
        return;
    }
    // From here m_Username is the name as sent, without blanks, while the field still shows what
    // was typed.
    m_Username = Utf8(WithoutBlanks(m_UsernameField->GetValue().utf8_string()));
    CContactList& list = m_Client->GetContactList();
    if (list.IsFull()) {
        SetStatus(_("Maximum number of contacts already on list"));
        return;
    }
    const wxString group = m_GroupChoice->GetStringSelection();
    // Also what happens while "Add New Group..." is still selected.
    if (!list.HasGroup(group.utf8_string())) {
        SetStatus(wxString::Format(_("%s is not a group on your contact list"), group));
        // Rebuilding the choice takes in the current groups and moves the selection to the first,
        // so the user can simply press Add again.
        FillGroupChoice();
        return;
    }
    // Locked only after all checks have passed, so the early returns above have nothing to unlock.
    EnableInputs(false);
    SetStatus(FormatSending(_("request")));
    if (!m_Exchange->Start(m_Username.utf8_string(), group.utf8_string(), m_GroupChoice->GetSelection())) {
        // The request door refused: as a connection lost before the server answered.
        EnableInputs(true);
        SetStatus(ServerUnreachableText());
        m_UsernameField->SetFocus();
    }
}

void CAddContactDlg::OnAddResult(const CAddContactExchange::CResult& result)
{
    using EOutcome = CAddContactExchange::EOutcome;
    // For outcomes the user can act on: the typed name stays in the field and everything is
    // enabled, ready for a correction or another try.
    const auto refuse = [this](const wxString& text) {
        SetStatus(text);
        EnableInputs(true);
        m_UsernameField->SetFocus();
    };
    switch (result.m_Outcome) {
    case EOutcome::Added: {
        const ContactPtr contact = result.m_Contact;
        SetStatus(wxString::Format(_("%s has been successfully added"),
                                   Utf8(contact ? contact->GetUsername() : result.m_Username)));
        m_StatusBar->SetNoticeContact(contact);
        m_Username.clear();
        // SetValue sends a text event, unlike ChangeValue, so the flag must surround it.
        m_SuppressTextEvents = true;
        m_UsernameField->SetValue(m_Username);
        m_SuppressTextEvents = false;
        EnableInputs(true);
        // Until a new name is typed.
        m_AddButton->Disable();
        m_UsernameField->SetFocus();
        break;
    }
    case EOutcome::AddedRecordLost:
        // The contact is on the list; only its presence did not come.
        EnableInputs(true);
        m_UsernameField->SetFocus();
        break;
    // Here and for ServerFailed only Close comes back. Name, group and Add stay locked, so another
    // try needs a new window; after ConnectionLost, with the same text as ServerFailed, the user
    // can retry at once.
    case EOutcome::FeatureDisabled:
        SetStatus(FormatDisabled(_("Adding contacts")));
        m_CloseButton->Enable();
        break;
    case EOutcome::ServerFailed:
        SetStatus(ServerUnreachableText());
        m_CloseButton->Enable();
        break;
    case EOutcome::ConnectionLost:
        refuse(ServerUnreachableText());
        break;
    case EOutcome::NoSuchUser:
        // m_Username is still the name that was sent, because the field is disabled while the
        // exchange runs and cannot overwrite it.
        refuse(wxString::Format(_("No Talvera user exists named %s"), m_Username));
        break;
    case EOutcome::SystemContact:
        refuse(_("Sorry, *Talvera* cannot be added to your list."));
        break;
    case EOutcome::ListFull:
    case EOutcome::Refused:
        refuse(wxString::Format(_("Either %s is on your list or your list is full"), m_Username));
        break;
    }
}

void CAddContactDlg::OnUserSearch(wxCommandEvent& /*event*/)
{
    ShowUserSearchDlg(m_Client, this);
}

void CAddContactDlg::OnChattyUsers(wxCommandEvent& /*event*/)
{
    ShowChattyUsers(*m_Client, this);
}

void CAddContactDlg::OnCloseButton(wxCommandEvent& /*event*/)
{
    // Destroy deletes a top-level window later, once pending events are handled, so the button
    // whose click is being processed is not deleted under its own handler. The registry entry goes
    // with the destructor.
    Destroy();
}

void ShowAddContactDlg(CContactListEditor* editor, CClientCore* client, wxWindow* parent)
{
    if (!client)
        return;
    // The constructor registers the window, so the next call finds it here. An existing window
    // keeps the editor and parent it was made with; the ones passed now are ignored.
    CAddContactDlg* window = CAddContactDlg::Find(client);
    if (!window)
        window = new CAddContactDlg(editor, client, parent);
    BringForward(*window);
}
