/*
 * Loads the account's own directory record into text fields and sends the edited version back. The
 * constructor locks the fields and starts a fetch; OnSendToServer later starts a store on the same
 * exchange. Both answers arrive in OnResult, which tells them apart by m_Loaded. The kFields table
 * links controls to record fields and drives filling, reading, locking and the length limits, so
 * these stay in step.
 */
#include "contacts/EditDirInfoDlg.h"

#include "contacts/DirectoryInfoRules.h"
#include "contacts/PresenceWindowSupport.h"
#include "core/ErrorMessage.h"
#include "core/SharedHandlers.h"
#include "layouts/PresenceLayouts.h"
#include "session/ClientCore.h"
#include "session/ServerSession.h"

#include <wx/button.h>
#include <wx/intl.h>
#include <wx/panel.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>

namespace {

CWindowRegistry<CEditDirInfoDlg>& Registry()
{
    static CWindowRegistry<CEditDirInfoDlg> registry;
    return registry;
}

// One row of kFields. A record field without a row is neither shown nor read back, so ReadFields
// leaves it at its default; the account type is such a field.
struct CFieldControl
{
    int m_Id;
    DirectoryInfoRecord::EField m_Field;
};

// The fifteen controls in their order, with the record field each edits.
constexpr CFieldControl kFields[] = {
    {ID_EDIT_DIRECTORY_NAME, DirectoryInfoRecord::Name},
    {ID_EDIT_DIRECTORY_NICKNAME, DirectoryInfoRecord::Nickname},
    {ID_EDIT_DIRECTORY_EMAIL, DirectoryInfoRecord::Email},
    {ID_EDIT_DIRECTORY_PHONE1, DirectoryInfoRecord::Phone1},
    {ID_EDIT_DIRECTORY_DEPARTMENT, DirectoryInfoRecord::Department},
    {ID_EDIT_DIRECTORY_PHONE2, DirectoryInfoRecord::Phone2},
    {ID_EDIT_DIRECTORY_ADDRESS1, DirectoryInfoRecord::Address1},
    {ID_EDIT_DIRECTORY_ADDRESS2, DirectoryInfoRecord::Address2},
    {ID_EDIT_DIRECTORY_CITY, DirectoryInfoRecord::City},
    {ID_EDIT_DIRECTORY_STATE, DirectoryInfoRecord::State},
    {ID_EDIT_DIRECTORY_ZIP, DirectoryInfoRecord::Zip},
    {ID_EDIT_DIRECTORY_COUNTRY, DirectoryInfoRecord::Country},
    {ID_EDIT_DIRECTORY_WEBSITE, DirectoryInfoRecord::Website},
    {ID_EDIT_DIRECTORY_INTERESTS, DirectoryInfoRecord::Interests},
    {ID_EDIT_DIRECTORY_ANYTHING, DirectoryInfoRecord::Anything},
};

// Plain literals that go through _() at each use, so the translation follows the language in force
// at that moment.
const char* const kDirectoryInfo = "directory info.";
const char* const kUpdating = "Updating your directory info.";

} // namespace

CEditDirInfoDlg::CEditDirInfoDlg(CClientCore& client, wxWindow* parent)
    : wxFrame(parent, wxID_ANY,
              _("Edit Directory Information") + wxString::FromUTF8(client.FormatAccountSuffix()), wxDefaultPosition,
              wxDefaultSize, wxDEFAULT_FRAME_STYLE & ~(wxRESIZE_BORDER | wxMAXIMIZE_BOX), "Talvera"),
      m_AccountId(client.GetUserId())
{
    const wxIconBundle icons = client.GetPreferences().m_Theme.GetDirectoryInfoIcons();
    if (!icons.IsEmpty())
        SetIcons(icons);
    CreateStatusBar(1);
    auto* panel = new wxPanel(this);
    EditDirectoryInfoLayout(panel, client.GetNetwork() > 0);
    HoldPanel(*this, *panel);
    // A field holds its width less the terminating zero. The two multi-line fields have no such
    // limit on this platform; the length checks before sending keep them well below it.
    for (const CFieldControl& field : kFields)
        if (auto* text = wxDynamicCast(FindWindow(field.m_Id), wxTextCtrl); text && !text->IsMultiLine())
            text->SetMaxLength(DirectoryInfoRecord::FieldWidth[field.m_Field] - 1);
    // Typing is blocked until the record is in, because FillFields would overwrite it.
    SetFieldsEditable(false);
    // The second id is fixed at 0, since an account has one editor. Unregister must pass the same
    // 0.
    Registry().Enter(m_AccountId, 0, this);

    Bind(wxEVT_BUTTON, &CEditDirInfoDlg::OnSendToServer, this, ID_EDIT_DIRECTORY_SEND);
    Bind(wxEVT_BUTTON, &CEditDirInfoDlg::OnCloseButton, this, ID_PRESENCE_CLOSE);
    Bind(wxEVT_CHAR_HOOK, &OnCharHook);
    Fit();
    if (wxWindow* close = FindWindow(ID_PRESENCE_CLOSE))
        close->SetFocus();

    // Set before the fetch is started, so that the text for a failed start replaces it and not the
    // other way round.
    SetStatus(FormatRetrieving(_(kDirectoryInfo)));
    m_Exchange = std::make_unique<CDirectoryInfoExchange>(
        client, [this](const CDirectoryInfoExchange::CResult& result) { OnResult(result); });
    // A request that cannot start would otherwise leave "Retrieving..." for ever.
    if (!m_Exchange->Fetch(client.GetUserId()))
        SetStatus(FormatServerUnreachable(_(kUpdating)));
}

CEditDirInfoDlg::~CEditDirInfoDlg()
{
    // The exchange's handler captures this, so it is dropped while the dialog is still whole.
    m_Exchange.reset();
    Unregister();
}

// Deletion of a top-level window normally waits for idle time. Leaving the registry now keeps
// ShowEditDirInfoDlg from bringing forward a window that is about to go.
bool CEditDirInfoDlg::Destroy()
{
    Unregister();
    return wxFrame::Destroy();
}

void CEditDirInfoDlg::Unregister()
{
    Registry().Leave(m_AccountId, 0, this);
}

CEditDirInfoDlg* CEditDirInfoDlg::Find(std::int32_t accountId)
{
    return Registry().Find(accountId);
}

// The base class would write the help text into the status bar, over the text that SetStatus put
// there.
void CEditDirInfoDlg::DoGiveHelp(const wxString&, bool)
{
}

void CEditDirInfoDlg::SetStatus(const wxString& text)
{
    SetStatusText(text, 0);
}

// Makes the fields read-only rather than disabled, so their text can still be selected and copied.
void CEditDirInfoDlg::SetFieldsEditable(bool editable)
{
    for (const CFieldControl& field : kFields)
        if (auto* text = wxDynamicCast(FindWindow(field.m_Id), wxTextCtrl))
            text->SetEditable(editable);
}

// Switches the fields and the send button together, so the text cannot change and no second send
// can be pressed while a store is under way.
void CEditDirInfoDlg::SetEditing(bool editing)
{
    SetFieldsEditable(editing);
    if (wxWindow* send = FindWindow(ID_EDIT_DIRECTORY_SEND))
        send->Enable(editing);
}

// ChangeValue sets the text without sending the text-changed event that SetValue would send.
void CEditDirInfoDlg::FillFields(const DirectoryInfoRecord& record)
{
    for (const CFieldControl& field : kFields)
        if (auto* text = wxDynamicCast(FindWindow(field.m_Id), wxTextCtrl))
            text->ChangeValue(ToDisplayText(record.m_Fields[field.m_Field]));
    if (wxWindow* name = FindWindow(ID_EDIT_DIRECTORY_NAME))
        name->SetFocus();
}

DirectoryInfoRecord CEditDirInfoDlg::ReadFields() const
{
    DirectoryInfoRecord record;
    for (const CFieldControl& field : kFields)
        if (auto* text = wxDynamicCast(FindWindow(field.m_Id), wxTextCtrl))
            record.m_Fields[field.m_Field] = text->GetValue().utf8_string();
    return record;
}

void CEditDirInfoDlg::OnSendToServer(wxCommandEvent&)
{
    CClientCore* account = FindPresenceAccount(m_AccountId);
    // A press is ignored when the account is gone or a request still runs. The constructor always
    // makes m_Exchange, so it can be used below without a null test.
    if (!account || IsWaiting())
        return;
    const auto length = [this](int id) {
        const auto* text = wxDynamicCast(FindWindow(id), wxTextCtrl);
        // A missing control counts as length 0 and so passes the check.
        return text ? text->GetValue().length() : 0;
    };
    // Checked before the status text and the lock are touched, so a refused send leaves the editor
    // as it was, ready for shortening the text.
    if (const std::optional<CDirectoryLengthError> error = FindDirectoryLengthError(
            length(ID_EDIT_DIRECTORY_ANYTHING), length(ID_EDIT_DIRECTORY_INTERESTS), account->GetNetwork() > 0)) {
        ShowErrorMessage(this, wxGetTranslation(wxString::FromUTF8(error->m_Caption)),
                         wxGetTranslation(wxString::FromUTF8(error->m_Text)));
        return;
    }
    SetStatus(FormatSending(_(kDirectoryInfo)));
    SetEditing(false);
    // Store keeps its own copy of the record, so the temporary from ReadFields may end with this
    // statement. If the request does not start, no result will come to unlock the fields, so that
    // is done here.
    if (!m_Exchange->Store(account->GetUserId(), ReadFields())) {
        SetStatus(FormatServerUnreachable(_(kUpdating)));
        SetEditing(true);
    }
}

void CEditDirInfoDlg::OnCloseButton(wxCommandEvent&)
{
    Destroy();
}

void CEditDirInfoDlg::OnResult(const CDirectoryInfoExchange::CResult& result)
{
    using EOutcome = CDirectoryInfoExchange::EOutcome;
    // Until the record has come, a result can only answer the constructor's fetch. Afterwards it
    // belongs to a store.
    if (!m_Loaded) {
        switch (result.m_Outcome) {
        case EOutcome::Received:
        case EOutcome::Stored:
            // Never reset, so from here on failures are handled by the second switch, which keeps
            // the window open.
            m_Loaded = true;
            FillFields(result.m_Record);
            SetEditing(true);
            SetStatus(_("Please make any changes and press \"Send to Server\" when finished"));
            return;
        case EOutcome::Lost:
            // Nothing to edit: sending now would blank the record on the server.
            SetStatus(FormatServerUnreachable(_(kUpdating)));
            return;
        case EOutcome::FeatureDisabled:
        case EOutcome::NoStatus:
        case EOutcome::Refused:
            CDirectoryInfoExchange::ReportFetchFailure(FindPresenceAccount(m_AccountId), result);
            // Called from within the exchange's callback; the queued deletion lets that call
            // return before the exchange goes.
            Destroy();
            return;
        }
    }
    switch (result.m_Outcome) {
    case EOutcome::Received:
    case EOutcome::Stored:
        SetStatus(FormatSucceeded(_(kUpdating)));
        SetEditing(true);
        return;
    // SetEditing is not called here, so the lock set by OnSendToServer stays in place.
    case EOutcome::FeatureDisabled:
        SetStatus(FormatDisabledByAdmin(_(kUpdating)));
        return;
    case EOutcome::NoStatus:
    case EOutcome::Refused:
    case EOutcome::Lost:
        // The edits stay and can be sent again.
        SetStatus(FormatServerUnreachable(_(kUpdating)));
        SetEditing(true);
        return;
    }
}

// The parent matters only when a new editor is made; an open one keeps the parent it was created
// with.
CEditDirInfoDlg* ShowEditDirInfoDlg(CClientCore* client, wxWindow* parent)
{
    if (!client)
        return nullptr;
    CEditDirInfoDlg* editor = CEditDirInfoDlg::Find(client->GetUserId());
    if (!editor)
        editor = new CEditDirInfoDlg(*client, parent);
    BringForward(*editor);
    return editor;
}
