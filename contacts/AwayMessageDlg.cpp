/*
 * Lets the user write or edit an away message, save it under a title and announce it to a target
 * window. Validators tie the two text fields to m_Title and m_Message; each text change copies the
 * fields into these members and re-evaluates which controls are enabled. The button and the Enter
 * key both lead to OnSetAway, which judges the same facts again before it saves, posts the message
 * and closes. The account is looked up by id on each use.
 */
#include "contacts/AwayMessageDlg.h"

#include "contacts/AwayMessageRules.h"
#include "contacts/ContactWindowEvents.h"
#include "contacts/PresenceWindowSupport.h"
#include "core/AwayMessageStore.h"
#include "core/ChatTextCtrl.h"
#include "core/ErrorMessage.h"
#include "layouts/PresenceLayouts.h"
#include "session/ClientCore.h"
#include "session/ServerSession.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/intl.h>
#include <wx/panel.h>
#include <wx/valtext.h>

namespace {

CWindowRegistry<CAwayMessageDlg>& Registry()
{
    static CWindowRegistry<CAwayMessageDlg> registry;
    return registry;
}

wxString WindowTitle(const CClientCore& client, bool editing)
{
    return (editing ? _("Edit Away Message") : _("New Away Message")) +
           wxString::FromUTF8(client.FormatAccountSuffix());
}

wxString Trimmed(wxString text)
{
    // Works on its own copy, so the caller's string keeps its white space; the right end is cut
    // first, then the left.
    return text.Trim(true).Trim(false);
}

} // namespace

// The text and button events come from controls inside the panel and reach this table because
// command events travel up to parent windows. Plain key events do not, so EVT_CHAR depends on the
// forwarding set up in Build.
wxBEGIN_EVENT_TABLE(CAwayMessageDlg, wxFrame)
    EVT_BUTTON(ID_AWAY_EDITOR_CANCEL, CAwayMessageDlg::OnCancel)
    EVT_BUTTON(ID_AWAY_EDITOR_SET, CAwayMessageDlg::OnSetAwayButton)
    EVT_TEXT(ID_AWAY_EDITOR_TITLE, CAwayMessageDlg::OnTitleText)
    EVT_TEXT(ID_AWAY_EDITOR_MESSAGE, CAwayMessageDlg::OnMessageText)
    EVT_CHAR(CAwayMessageDlg::OnChar)
    EVT_CHAR_HOOK(CAwayMessageDlg::OnCharHook)
wxEND_EVENT_TABLE()

CAwayMessageDlg::CAwayMessageDlg(CClientCore& client, bool saveMode, wxWindow* parent, wxEvtHandler* target)
    : wxFrame(parent, wxID_ANY, WindowTitle(client, false), wxDefaultPosition, wxDefaultSize, wxDEFAULT_FRAME_STYLE,
              "Talvera"),
      m_AccountId(client.GetUserId()),
      m_Target(target),
      m_SaveMode(saveMode)
{
    Build(client);
    if (m_SaveMode)
        m_SetButton->SetLabel(_("&Save"));
    if (wxWindow* message = FindWindow(ID_AWAY_EDITOR_MESSAGE))
        message->SetFocus();
}

// Opens an existing message for editing. Save mode stays at its default here, and the window does
// not enter the registry by itself.
CAwayMessageDlg::CAwayMessageDlg(CClientCore& client, const std::string& title, const std::string& text,
                                 wxWindow* parent, wxEvtHandler* target)
    : wxFrame(parent, wxID_ANY, WindowTitle(client, true), wxDefaultPosition, wxDefaultSize, wxDEFAULT_FRAME_STYLE,
              "Talvera"),
      m_AccountId(client.GetUserId()),
      m_Target(target)
{
    Build(client);
    m_Title = wxString::FromUTF8(title);
    // A titled message keeps its title; its text is the saved one when it is still saved.
    if (!m_Title.empty())
        m_TitleField->Disable();
    const CAwayMessage* saved = client.GetPreferences().m_AwayMessages.Find(m_Title);
    m_Message = saved ? saved->GetMessage() : wxString::FromUTF8(text);
    // Field by field: a change event from the first would read the second before it is filled.
    m_TitleField->ChangeValue(m_Title);
    if (auto* message = wxDynamicCast(FindWindow(ID_AWAY_EDITOR_MESSAGE), wxTextCtrl))
        message->ChangeValue(m_Message);
    // ChangeValue sends no text event, so the controls have to be evaluated by hand once both
    // fields are filled.
    UpdateControls();
}

void CAwayMessageDlg::Build(CClientCore& client)
{
    const wxIconBundle icons = client.GetPreferences().m_Theme.GetAwayIcons();
    if (!icons.IsEmpty())
        SetIcons(icons);
    auto* panel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL);
    AwayMessageLayout(panel, [this](wxWindow* parent, wxWindowID id, const wxSize& size, long style) -> wxTextCtrl* {
        // Both fields come through this one callback, and the id picks the member each validator
        // writes to. The validator keeps the pointer, so these strings must stay members of the
        // window.
        wxString* value = id == ID_AWAY_EDITOR_TITLE ? &m_Title : &m_Message;
        // The fields' keys come to this window first (its level from a field: panel, frame).
        auto* text = new CChatTextCtrl(parent, id, wxString(), wxDefaultPosition, size, style,
                                       wxTextValidator(wxFILTER_NONE, value));
        text->SetForwardDepth(2);
        return text;
    });
    // The fields are grandchildren of the frame, so the transfer of values has to pass through the
    // panel. The flag on both windows asks for that descent; without a transfer, m_Title and
    // m_Message would not follow the typing.
    SetExtraStyle(GetExtraStyle() | wxWS_EX_VALIDATE_RECURSIVELY);
    HoldPanel(*this, *panel);
    panel->SetExtraStyle(panel->GetExtraStyle() | wxWS_EX_VALIDATE_RECURSIVELY);
    // These lookups leave null when the layout has no such control, which is why UpdateControls
    // and OnSetAway test the pointers first.
    m_TitleField = wxDynamicCast(FindWindow(ID_AWAY_EDITOR_TITLE), wxTextCtrl);
    m_Store = wxDynamicCast(FindWindow(ID_AWAY_EDITOR_STORE), wxCheckBox);
    m_SetButton = wxDynamicCast(FindWindow(ID_AWAY_EDITOR_SET), wxButton);
    Fit();
    SetMinSize(GetSize());
}

CAwayMessageDlg::~CAwayMessageDlg()
{
    Unregister();
}

bool CAwayMessageDlg::Destroy()
{
    // The window leaves the registry at once although wxWidgets deletes it later, so
    // ShowAwayMessageDlg makes a new editor instead of raising a dying one.
    Unregister();
    return wxFrame::Destroy();
}

// Kept apart from the constructors: an editor made directly is not returned by Find unless its
// creator calls this.
void CAwayMessageDlg::Register()
{
    Registry().Enter(m_AccountId, 0, this);
}

void CAwayMessageDlg::Unregister()
{
    Registry().Leave(m_AccountId, 0, this);
}

CAwayMessageDlg* CAwayMessageDlg::Find(std::int32_t accountId)
{
    return Registry().Find(accountId);
}

namespace {

CAwayEditorFacts ReadFacts(const CClientCore& account, const wxString& title, const wxString& message,
                           bool titleEnabled, bool saveMode)
{
    // Both texts are trimmed here whatever the caller did, so a message of blanks counts as empty.
    // This affects the judgement only: " hi " is judged as "hi" but saved with its blanks. The
    // title is looked up in its trimmed form, the same form OnSetAway saves.
    CAwayEditorFacts facts;
    facts.m_Message = Trimmed(message).utf8_string();
    facts.m_Title = Trimmed(title).utf8_string();
    facts.m_TitleEnabled = titleEnabled;
    facts.m_TitleSaved = account.GetPreferences().m_AwayMessages.Find(Trimmed(title)) != nullptr;
    facts.m_SaveMode = saveMode;
    facts.m_Detached = account.IsDetached();
    return facts;
}

} // namespace

void CAwayMessageDlg::UpdateControls()
{
    const CClientCore* account = FindPresenceAccount(m_AccountId);
    if (!account || !m_Store || !m_SetButton)
        return;
    const CAwayEditorControls controls =
        EvaluateAwayEditor(ReadFacts(*account, m_Title, m_Message, m_TitleField->IsEnabled(), m_SaveMode));
    m_Store->Enable(controls.m_StoreEnabled);
    m_SetButton->Enable(controls.m_SetEnabled);
}

void CAwayMessageDlg::OnTitleText(wxCommandEvent&)
{
    // The transfer refills both members, so the other one also returns with its white space.
    // Trimming changes just the member, not the field, and leaves the user's typing and cursor
    // alone.
    TransferDataFromWindow();
    m_Title = Trimmed(m_Title);
    UpdateControls();
}

void CAwayMessageDlg::OnMessageText(wxCommandEvent&)
{
    TransferDataFromWindow();
    m_Message = Trimmed(m_Message);
    UpdateControls();
}

void CAwayMessageDlg::OnSetAway()
{
    // The message as typed; only the title loses its white space.
    TransferDataFromWindow();
    m_Title = Trimmed(m_Title);
    CClientCore* account = FindPresenceAccount(m_AccountId);
    if (!account || !m_Store || !m_SetButton)
        return;
    // The facts are read afresh because the store or the connection may have changed since the
    // last text event updated the controls.
    const CAwayEditorFacts facts = ReadFacts(*account, m_Title, m_Message, m_TitleField->IsEnabled(), m_SaveMode);
    // The button's state is passed along because the Enter key gets here without the button. Every
    // outcome but Proceed leaves the window open with its text.
    switch (DecideAwaySet(facts, m_Store->IsChecked(), m_SetButton->IsEnabled())) {
    case EAwaySetOutcome::Ignored:
        return;
    case EAwaySetOutcome::DetachedError:
        ShowErrorMessage(this, _("Error: Cannot Set Extended Away Message"),
                         _("You cannot set an extended away message while detached from the server.  Please "
                           "re-attach to the server and try again."));
        return;
    case EAwaySetOutcome::TooLongError:
        ShowErrorMessage(this, _("Error: Extended Away Message Too Long"),
                         _("Extended away messages must be fewer than 900 characters.  Please shorten the length "
                           "of your away message if you want to use it as an extended away message."));
        return;
    case EAwaySetOutcome::Proceed:
        break;
    }
    // A message without a title is not saved; it is only posted to the target and, if asked for,
    // sent to the server.
    if (!m_Title.empty()) {
        CAwayMessageStore& saved = account->GetPreferences().m_AwayMessages;
        // An enabled title field means a new entry, a disabled one an edit of the entry with that
        // title. A failed Add returns with the window open, so another name can be tried.
        if (m_TitleField->IsEnabled()) {
            if (!saved.Add(m_Title, m_Message)) {
                ShowErrorMessage(this, _("Error: Cannot Set Away Message"),
                                 _("The away message could not be saved.  Please give it a different name."));
                return;
            }
        } else if (!saved.Update(m_Title, m_Message)) {
            // The message was removed meanwhile: it is saved anew under its title.
            m_TitleField->Enable();
            // The second pass finds the title field enabled and takes the Add branch, so this
            // cannot recurse again.
            OnSetAway();
            return;
        }
    }
    // Posted only after saving has succeeded, so the target finds a titled message already in the
    // store. The event gets its own copy of the texts, as this window is about to go.
    PostPayloadEvent(m_Target.get(), EVT_AWAY_MESSAGES_CHANGED, std::make_unique<CAwayMessage>(m_Title, m_Message, 0, 0));
    if (m_Store->IsChecked())
        if (CServerSession* session = FindSession(account))
            session->SendExtendedAway(m_Message.utf8_string());
    Destroy();
}

void CAwayMessageDlg::OnSetAwayButton(wxCommandEvent&)
{
    OnSetAway();
}

void CAwayMessageDlg::OnCancel(wxCommandEvent&)
{
    Destroy();
}

void CAwayMessageDlg::OnChar(wxKeyEvent& event)
{
    const int code = event.GetKeyCode();
    const CClientCore* account = FindPresenceAccount(m_AccountId);
    // Enter sends only when the preferences accept it with the modifiers held. Otherwise Skip
    // passes the key on, so the text field can insert a line break.
    if ((code != WXK_RETURN && code != '\n') || !account ||
        !account->GetPreferences().m_Keys.IsEnterSend(event.ShiftDown(), event.ControlDown(), event.AltDown())) {
        event.Skip();
        return;
    }
    // No Skip on this path, so the Enter that sets the message does not also add a line to it.
    OnSetAway();
}

void CAwayMessageDlg::OnCharHook(wxKeyEvent& event)
{
    // The hook sees keys before the focused control does, so Escape closes the editor from either
    // field. Other keys must be skipped, or typing would stop working.
    if (event.GetKeyCode() == WXK_ESCAPE)
        Destroy();
    else
        event.Skip();
}

CAwayMessageDlg* ShowAwayMessageDlg(CClientCore* client, wxWindow* parent)
{
    if (!client)
        return nullptr;
    CAwayMessageDlg* window = CAwayMessageDlg::Find(client->GetUserId());
    // An editor that is already open is raised with its text untouched, and the parent passed in
    // is then ignored. For a new one the parent is also the target of the change event.
    if (!window) {
        window = new CAwayMessageDlg(*client, false, parent, parent);
        window->Register();
    }
    BringForward(*window);
    return window;
}
