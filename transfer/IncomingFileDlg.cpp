/*
 * Shows one offered file and turns the user's answer into a decision on the shared CFileTransfer
 * record. The buttons, Escape and the close box lead to Accept or Decline, which write the record
 * first and then queue an event with the transfer's id to the manager. Accept loops over chooser,
 * checks and questions until a file is taken or the chooser is cancelled. Its dialogs let other
 * events run, so m_AcceptRunning and m_ClosedByOwner settle who destroys the window, and the
 * manager is looked up afresh through a weak reference.
 */
#include "transfer/IncomingFileDlg.h"

#include "core/AlertsPreferences.h"
#include "core/TextConversions.h"
#include "layouts/TransferLayouts.h"
#include "peer/FileTransferPaths.h"
#include "session/ClientCore.h"
#include "session/ServerSession.h"
#include "session/SessionEvents.h"
#include "transfer/FileTransferManager.h"
#include "transfer/FileWindowMakers.h"
#include "transfer/TransferPlatform.h"
#include "transfer/TransferRules.h"

#include <wx/button.h>
#include <wx/filename.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

namespace {

constexpr char kWindowName[] = "_FileReceive_";

// An unset preference counts as a missing folder, so Accept moves on to its next candidate.
bool FolderExists(const wxString& folder)
{
    return !folder.empty() && wxFileName::DirExists(folder);
}

} // namespace

// The caller gets a plain pointer it must not delete: the window ends through Destroy, from its
// own handlers or from CloseByOwner.
CIncomingFileDlg* CIncomingFileDlg::Open(wxWindow& manager, CClientCore& account, int id,
                                         std::shared_ptr<CFileTransfer> transfer, const ContactPtr& contact)
{
    auto* frame = new CIncomingFileDlg(manager, account, id, std::move(transfer), contact);
    PostSessionEvent(GetSessionMainFrame(&account), EVT_WINDOW_OPENED, 0, wxString(), frame);
    const CChatPreferences& chat = account.GetPreferences().m_Chat;
    frame->ShowForAttention(chat.IsTray(), chat.IsStealFocus(), ALERT_INCOMING_FILE);
    return frame;
}

CIncomingFileDlg::CIncomingFileDlg(wxWindow& manager, CClientCore& account, int id,
                                   std::shared_ptr<CFileTransfer> transfer, const ContactPtr& contact)
    : m_AccountId(account.GetUserId())
    , m_Account(&account)
    , m_Id(id)
    , m_Transfer(std::move(transfer))
    , m_Contact(contact)
    , m_Manager(&manager)
{
    // Without a contact the alias is empty and the window still opens.
    const wxString alias = wxString::FromUTF8(m_Contact ? m_Contact->GetAlias() : std::string());
    Create(m_AccountId, kWindowName, &manager, wxID_ANY,
           wxString::Format(_("Incoming file from %s"), alias) + wxString::FromUTF8(account.FormatAccountSuffix()),
           wxDefaultPosition, wxDefaultSize,
           wxCAPTION | wxSYSTEM_MENU | wxMINIMIZE_BOX | wxCLOSE_BOX | wxRESIZE_BORDER | wxTAB_TRAVERSAL, kWindowName);
    auto* panel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER, "panel");
    // The layout creates the controls that the FindWindow calls below look up by id. Their results
    // are used unchecked, so an id or control class changed in the layout must be changed here
    // too.
    IncomingFileLayout(panel, MakeFilePathLabel(), MakeDescriptionBox(), false, true);
    const CFileTransferHeader& header = m_Transfer->m_Header;
    const wxString headline = header.m_Requested ? _("%s has approved your request for:")
                                                 : _("%s wants to send you the file:");
    wxDynamicCast(panel->FindWindow(ID_FILE_HEADLINE), wxStaticText)
        ->SetLabelText(wxString::Format(headline, alias));
    panel->FindWindow(ID_FILE_PATH)->SetLabel(wxString::FromUTF8(SafeReceivedFileName(header.m_FileName)));
    wxDynamicCast(panel->FindWindow(ID_FILE_SIZE), wxStaticText)
        ->SetLabelText(wxString::FromUTF8(FormatByteSize(header.m_FileSize)));
    // ChangeValue, unlike SetValue, sends no text event.
    wxDynamicCast(panel->FindWindow(ID_FILE_DESCRIPTION), wxTextCtrl)
        ->ChangeValue(wxString::FromUTF8(header.m_Description));
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(panel, 1, wxEXPAND);
    // Fitting comes after the texts are set, so the size allows for them.
    SetSizerAndFit(sizer);
    RestorePosition(false, false);
    SetIcons(GetNormalIcons());

    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Accept(); }, ID_INCOMING_ACCEPT);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Decline(); }, ID_INCOMING_DECLINE);
    // Escape takes the same way as the close box; other keys are skipped on, or the controls would
    // never see them.
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
        if (event.GetKeyCode() == WXK_ESCAPE)
            Close();
        else
            event.Skip();
    });
    // The event is not skipped, so wxWidgets does not destroy the window by itself. While Accept
    // runs, closing is ignored, because its loop is still on the stack and uses this object.
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) {
        if (m_ClosedByOwner || m_AcceptRunning)
            return;
        Decline();
    });
}

// The stored pointer is only compared, not followed, until the lookup by id returns the same
// object. An account object that merely has the same id is thus not taken for this one.
CIncomingFileDlg::~CIncomingFileDlg()
{
    // The account may be gone by now (the manager closes with the main window).
    if (CClientCore* account = m_Account ? FindClientCore(m_AccountId) : nullptr; account == m_Account && account)
        PostSessionEvent(GetSessionMainFrame(account), EVT_WINDOW_NOTIFY, 0, wxString(), this);
    SavePosition();
}

// The icons come from the account's theme, so a detached window has an empty bundle.
wxIconBundle CIncomingFileDlg::GetFlashIcons() const
{
    return m_Account ? m_Account->GetPreferences().m_Theme.GetFileIcons() : wxIconBundle();
}

wxIconBundle CIncomingFileDlg::GetNormalIcons() const
{
    return m_Account ? m_Account->GetPreferences().m_Theme.GetFileInIcons() : wxIconBundle();
}

// From here on Accept returns at once and the destructor posts nothing, while Decline still works,
// as it needs only the record and the manager.
void CIncomingFileDlg::DetachAccount()
{
    m_Account = nullptr;
}

// The flag is set in both cases. With an accept in progress the window must outlive the open
// dialog, so Accept sees the flag when the dialog returns and destroys the window itself.
void CIncomingFileDlg::CloseByOwner()
{
    m_ClosedByOwner = true;
    if (!m_AcceptRunning)
        Destroy();
}

CFileTransferModel* CIncomingFileDlg::Model() const
{
    auto* manager = dynamic_cast<CFileTransferManager*>(m_Manager.get());
    return manager ? manager->GetModel() : nullptr;
}

// Expects a check whose kind is not Free; the last text serves every kind but Receiving and
// Sending. An empty alias is looked up only for a holder of the same account, since the id is
// searched in this account's contact list. If the contact is gone, its number stands in: id 1234
// shows as "1234".
wxString CIncomingFileDlg::HolderText(const CFileTransferModel::CSaveCheck& check) const
{
    wxString alias = wxString::FromUTF8(check.m_HolderAlias);
    if (alias.empty() && check.m_HolderSameAccount && m_Account) {
        const ContactPtr holder = m_Account->GetContactList().FindContact(check.m_HolderContactId);
        alias = holder ? wxString::FromUTF8(holder->GetAlias()) : wxString::Format("%d", check.m_HolderContactId);
    }
    const wxString name = wxString::FromUTF8(SafeReceivedFileName(check.m_HolderName));
    if (check.m_Kind == CFileTransferModel::CSaveCheck::EKind::Receiving)
        return wxString::Format(_("Another download is saving %s from %s into this file. Please choose another name "
                                  "for this one."),
                                name, alias);
    // Here the alias comes before the name, the reverse of the other two texts; translations must
    // keep each order.
    if (check.m_Kind == CFileTransferModel::CSaveCheck::EKind::Sending)
        return wxString::Format(_("This file is being sent to %s as %s. Please choose another name for this one."),
                                alias, name);
    return wxString::Format(_("This file is the unfinished download of %s from %s, which can still go on where it "
                              "stopped. Please choose another name for this one."),
                            name, alias);
}

// wxQueueEvent takes ownership of the event and delivers it later, so callers may Destroy right
// after. With the manager gone nothing is posted, and the decision stands in the record alone.
void CIncomingFileDlg::PostDecision(wxEventType type)
{
    if (wxWindow* manager = m_Manager.get()) {
        auto* event = new wxCommandEvent(type);
        event->SetInt(m_Id);
        wxQueueEvent(manager, event);
    }
}

// m_Resumable is cleared before the decision is set, because the connection's thread waits for the
// decision and may go on as soon as it sees it.
void CIncomingFileDlg::Decline()
{
    if (m_AcceptRunning || m_ClosedByOwner)
        return;
    m_Transfer->m_Resumable = false;
    m_Transfer->m_Decision = CFileTransfer::DecisionDeclined;
    PostDecision(EVT_FT_REFUSED);
    Destroy();
}

// Each way out after this guard clears m_AcceptRunning; left set, it would block Accept, Decline
// and the close box for good.
void CIncomingFileDlg::Accept()
{
    if (m_AcceptRunning || m_ClosedByOwner || !m_Account)
        return;
    m_AcceptRunning = true;
    CFileTransferPreferences& preferences = m_Account->GetPreferences().m_FileTransfer;
    wxString folder;
    bool newDefault = false;
    // The last folder is tried first, then the default one. If the last was deleted but the
    // default exists, the chooser starts in the default and that preference stays; only when both
    // are missing does the accepted folder become the new default.
    if (FolderExists(preferences.GetLastReceivePath()))
        folder = preferences.GetLastReceivePath();
    else if (FolderExists(preferences.GetDefaultReceivePath()))
        folder = preferences.GetDefaultReceivePath();
    else
        newDefault = true;

    const std::string shown = SafeReceivedFileName(m_Transfer->m_Header.m_FileName);
    // Needed only when the manager is gone; otherwise the model does the check by transfer id.
    const std::uint32_t offered = m_Transfer->m_Header.m_FileSize;
    const wxString suffix = wxString::FromUTF8(FileSuffix(shown));
    const wxString filter = wxString::FromUTF8(IncomingFileFilter(shown));
    wxString error;
    bool first = true;
    std::uint32_t offset = 0;
    std::string path;
    // Where the proposed name is looked at: the start folder, then the folder of the last choice.
    std::string proposedIn = folder.utf8_string();
    while (true) {
        // Errors set further down are shown here, at the start of the next round, just before the
        // chooser opens again.
        if (!error.empty()) {
            ShowTransferMessageBox(this, _("File Save Error"), error, wxOK | wxICON_ERROR);
            error.clear();
        }
        // A name no other download holds.
        CFileTransferModel* model = Model();
        const std::string proposed = model ? model->ProposeSaveName(m_Id, proposedIn) : shown;
        const wxString chosen = ChooseFileToSave(this, _("Save file as:"), first ? folder : wxString(),
                                                 wxString::FromUTF8(proposed), suffix, filter);
        first = false;
        if (m_ClosedByOwner) {
            // The connection went while the user chose: nothing is answered.
            m_AcceptRunning = false;
            Destroy();
            return;
        }
        if (chosen.empty())
            break;
        // Dots are resolved so that the check and the record get one full path: /in/../a.bin
        // becomes /a.bin.
        wxFileName name(chosen);
        name.MakeAbsolute();
        name.Normalize(wxPATH_NORM_DOTS | wxPATH_NORM_ABSOLUTE);
        path = name.GetFullPath().utf8_string();
        proposedIn = name.GetPath().utf8_string();
        model = Model();
        CFileTransferModel::CSaveCheck check;
        // Without the manager the file is classified directly and no holder can be found. A file
        // whose identity cannot be read gets a default CFileIdentity.
        if (model)
            check = model->CheckSaveFile(m_Id, path);
        else if ((check.m_Existing = ClassifyExistingFile(path, offered, check.m_Length)) != EExistingFile::None)
            check.m_Identity = ReadFileIdentity(path).value_or(CFileIdentity());
        if (check.m_Kind != CFileTransferModel::CSaveCheck::EKind::Free) {
            // Another download's file: never written by this one too, nor gone on with.
            error = HolderText(check);
            continue;
        }
        // Length and identity are copied because check is overwritten by the second look below,
        // while the user's answer concerns the file as it was found here.
        const std::uint32_t length = check.m_Length;
        // The file the questions are about: the only one written.
        const CFileIdentity agreed = check.m_Identity;
        // Reset in each round, or a resume offset agreed for one file would carry over to the next
        // file chosen.
        offset = 0;
        bool take = false;
        switch (check.m_Existing) {
        case EExistingFile::None:
        case EExistingFile::Empty:
            take = true;
            break;
        case EExistingFile::Unwritable:
            error = _("The file that you have selected cannot be opened to be written, most likely because it is "
                      "currently in use.  Check that no other programs are using the file and try again.");
            break;
        case EExistingFile::AskResume: {
            const int answer = ShowTransferMessageBox(
                this, _("Resume File Transfer?"),
                _("It looks as if this transfer was interrupted.  Would you like to resume this file?"),
                wxYES_NO | wxCANCEL | wxICON_QUESTION);
            // With 4000 bytes already there, Yes continues at offset 4000 and No takes the file
            // from offset 0. Cancel leaves take false, which brings the chooser back without an
            // error.
            if (answer == wxYES) {
                offset = length;
                take = true;
            } else if (answer == wxNO) {
                take = true;
            }
            break;
        }
        case EExistingFile::AskOverwrite:
            take = ShowTransferMessageBox(
                       this, _("Overwrite File?"),
                       _("This file already exists!  Are you sure that you want to overwrite the existing file?"),
                       wxYES_NO | wxICON_QUESTION) == wxYES;
            break;
        }
        // Checked before the record is touched, so an offer whose connection went during a
        // question gets no decision.
        if (m_ClosedByOwner) {
            m_AcceptRunning = false;
            Destroy();
            return;
        }
        if (!take)
            continue;
        // The questions let other events run: the file may be another download's by now.
        if (model = Model(); model) {
            // Only the holder matters in this second look; the user is not asked again about the
            // file's contents.
            check = model->CheckSaveFile(m_Id, path);
            if (check.m_Kind != CFileTransferModel::CSaveCheck::EKind::Free) {
                error = HolderText(check);
                continue;
            }
        }
        // The record's path and offset before its decision: the loop reads them after it. Only the
        // file there now is written (gone on with, or anew); where nothing is, only a file of its own.
        m_Transfer->SetPath(path);
        m_Transfer->SetAgreedFile(agreed);
        m_Transfer->m_ResumeOffset = offset;
        m_Transfer->m_Decision = CFileTransfer::DecisionAccepted;
        PostDecision(EVT_FT_ACCEPTED);
        // The folders are remembered only once a file is accepted, so a cancelled or refused
        // choice leaves the preferences alone.
        const wxString chosenFolder = wxFileName(wxString::FromUTF8(path)).GetPath();
        preferences.SetLastReceivePath(chosenFolder);
        if (newDefault)
            preferences.SetDefaultReceivePath(chosenFolder);
        m_AcceptRunning = false;
        Destroy();
        return;
    }
    // Cancelling the chooser leads here with the record still undecided. The window stays open,
    // and the user can accept again or decline.
    m_AcceptRunning = false;
    if (m_ClosedByOwner)
        Destroy();
}
