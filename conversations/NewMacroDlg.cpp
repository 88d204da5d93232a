/*
 * Lets the user type a new macro and passes it to the window that asked for it. ShowNewMacroWindow
 * finds or makes the account's window and registers it. Each change in a field goes through
 * OnText, which copies both fields into the members and decides whether saving is allowed. The
 * button and the Enter key meet in Save, which relies on that decision, queues the macro for the
 * receiver and closes the window. The account is looked up by id each time, so every use has to
 * allow for null.
 */
#include "conversations/NewMacroDlg.h"

#include "contacts/PresenceWindowSupport.h"
#include "core/BuiltinImages.h"
#include "core/ChatTextCtrl.h"
#include "core/MacroTable.h"
#include "layouts/ConversationLayouts.h"
#include "session/ClientCore.h"
#include "session/ServerSession.h"

#include <wx/button.h>
#include <wx/intl.h>
#include <wx/panel.h>
#include <wx/valtext.h>

namespace {

CWindowRegistry<CNewMacroDlg>& Registry()
{
    static CWindowRegistry<CNewMacroDlg> registry;
    return registry;
}

bool IsEnter(int code)
{
    return code == WXK_RETURN || code == '\n';
}

} // namespace

wxBEGIN_EVENT_TABLE(CNewMacroDlg, wxFrame)
    EVT_BUTTON(ID_NEW_MACRO_CANCEL, CNewMacroDlg::OnCancel)
    EVT_BUTTON(ID_NEW_MACRO_SAVE, CNewMacroDlg::OnSave)
    EVT_TEXT(ID_NEW_MACRO_NAME, CNewMacroDlg::OnText)
    EVT_TEXT(ID_NEW_MACRO_DEFINITION, CNewMacroDlg::OnText)
    EVT_CHAR(CNewMacroDlg::OnChar)
    EVT_CHAR_HOOK(CNewMacroDlg::OnCharHook)
wxEND_EVENT_TABLE()

CNewMacroDlg::CNewMacroDlg(CClientCore& client, wxWindow* parent, wxEvtHandler* target)
    : wxFrame(parent, wxID_ANY, wxGetTranslation("New Macro") + wxString::FromUTF8(client.FormatAccountSuffix()),
              wxDefaultPosition, wxDefaultSize, wxDEFAULT_FRAME_STYLE, "Talvera"),
      m_AccountId(client.GetUserId()),
      m_Target(target)
{
    const wxIconBundle icons = client.GetPreferences().m_Theme.GetAddIcons();
    if (!icons.IsEmpty())
        SetIcons(icons);
    auto* panel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL);
    const auto makeText = [this](wxWindow* parent, wxWindowID id, const wxSize& size, long style) -> wxTextCtrl* {
        // The validator holds a pointer to the member, and ReadFields fills the member through it.
        // Any id other than the name's is tied to the definition.
        wxString* value = id == ID_NEW_MACRO_NAME ? &m_Name : &m_Definition;
        // The fields' keys come to this window first (its level from a field: panel, frame).
        auto* text = new CChatTextCtrl(parent, id, wxString(), wxDefaultPosition, size, style,
                                       wxTextValidator(wxFILTER_NONE, value));
        text->SetForwardDepth(2);
        return text;
    };
    NewMacroLayout(panel, makeText, true, true);
    // The fields sit below the panel and are not direct children of the frame. The flag on both
    // windows asks for the transfer to go down to them.
    SetExtraStyle(GetExtraStyle() | wxWS_EX_VALIDATE_RECURSIVELY);
    panel->SetExtraStyle(panel->GetExtraStyle() | wxWS_EX_VALIDATE_RECURSIVELY);
    m_SaveButton = wxDynamicCast(FindWindow(ID_NEW_MACRO_SAVE), wxButton);
    Fit();
    SetMinSize(GetSize());
    if (wxWindow* definition = FindWindow(ID_NEW_MACRO_DEFINITION))
        definition->SetFocus();
}

// Covers a window that is deleted without passing through Destroy.
CNewMacroDlg::~CNewMacroDlg()
{
    Unregister();
}

bool CNewMacroDlg::Destroy()
{
    Unregister();
    return wxFrame::Destroy();
}

void CNewMacroDlg::Unregister()
{
    Registry().Leave(m_AccountId, 0, this);
}

CNewMacroDlg* CNewMacroDlg::Find(std::int32_t accountId)
{
    return Registry().Find(accountId);
}

// Returns a reference to the one function all windows use, so assigning to it changes the lookup
// for the whole program.
std::function<CClientCore*(std::int32_t userId)>& CNewMacroDlg::AccountLookup()
{
    static std::function<CClientCore*(std::int32_t)> lookup = [](std::int32_t userId) {
        return FindClientCore(userId);
    };
    return lookup;
}

// Null when the account is gone or the lookup has been set to an empty function.
CClientCore* CNewMacroDlg::FindAccount() const
{
    const auto& lookup = AccountLookup();
    return lookup ? lookup(m_AccountId) : nullptr;
}

void CNewMacroDlg::ReadFields()
{
    TransferDataFromWindow();
    // Only the member is trimmed, not the control: " brb " is saved as "brb" while the field keeps
    // its blanks. The definition is left as typed.
    m_Name.Trim(true).Trim(false);
}

void CNewMacroDlg::OnText(wxCommandEvent&)
{
    ReadFields();
    const CClientCore* account = FindAccount();
    // Without an account the name cannot be checked, so it counts as not free and the button is
    // disabled.
    const bool free = account && !account->GetPreferences().m_Macros.Find(m_Name.utf8_string());
    if (m_SaveButton)
        m_SaveButton->Enable(!m_Name.empty() && !m_Definition.empty() && free);
}

void CNewMacroDlg::OnSave(wxCommandEvent&)
{
    Save();
}

void CNewMacroDlg::Save()
{
    ReadFields();
    // Enter gets here without a click, so the button's state is tested as the result of the last
    // OnText.
    if (!m_SaveButton || !m_SaveButton->IsEnabled() || m_Name.empty())
        return;
    // wxQueueEvent takes ownership and delivers the event later, when this window may be gone; the
    // event therefore carries its own macro. If the receiver no longer exists, the window just
    // closes.
    if (wxEvtHandler* target = m_Target.get())
        wxQueueEvent(target, new CMacroEvent(EVT_MACROS_CHANGED, std::make_unique<CMacro>(m_Name.utf8_string(),
                                                                                          m_Definition.utf8_string())));
    // A top-level window is deleted later, from the event loop, so it is still valid while this
    // handler returns.
    Destroy();
}

void CNewMacroDlg::OnCancel(wxCommandEvent&)
{
    Destroy();
}

void CNewMacroDlg::OnChar(wxKeyEvent& event)
{
    if (!IsEnter(event.GetKeyCode())) {
        event.Skip();
        return;
    }
    const CClientCore* account = FindAccount();
    // Without an account there are no key preferences to ask; the key goes on to the field.
    if (!account) {
        event.Skip();
        return;
    }
    // An Enter that means save is consumed even when Save refuses, so it adds no new line.
    if (account->GetPreferences().m_Keys.IsEnterSend(event.ShiftDown(), event.ControlDown(), event.AltDown()))
        Save();
    else
        event.Skip();
}

// Comes before the focused control sees the key, so Escape closes the window from any field. Other
// keys must be skipped to reach the controls.
void CNewMacroDlg::OnCharHook(wxKeyEvent& event)
{
    if (event.GetKeyCode() == WXK_ESCAPE)
        Destroy();
    else
        event.Skip();
}

CNewMacroDlg* ShowNewMacroWindow(CClientCore* client, wxWindow* parent, wxEvtHandler* target)
{
    if (!client)
        return nullptr;
    CNewMacroDlg* window = CNewMacroDlg::Find(client->GetUserId());
    // A window that is already open keeps its first parent and target; the ones passed now are
    // ignored.
    if (!window) {
        window = new CNewMacroDlg(*client, parent, target);
        Registry().Enter(client->GetUserId(), 0, window);
    }
    BringForward(*window);
    return window;
}
