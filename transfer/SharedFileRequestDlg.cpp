/*
 * Asks the user whether a contact may have the files it requested, and turns the answer into file
 * offers or a single refusal. Open sends a request either to the contact's existing window or to a
 * new one. AddFiles keeps m_FullPaths, m_Names and the list box rows in step, so a row number is
 * also an index into both vectors. The two lasting answers first set the contact's sharing letter
 * and then run Allow or Deny. m_Answered lets the first answer through and turns later ones away,
 * including the close event.
 */
#include "transfer/SharedFileRequestDlg.h"

#include "contacts/ContactListController.h"
#include "contacts/PresenceWindowSupport.h"
#include "conversations/ChatWindowPlatform.h"
#include "core/AlertsPreferences.h"
#include "core/XmlMessage.h"
#include "layouts/SharingLayouts.h"
#include "session/ClientCore.h"
#include "session/ServerSession.h"
#include "session/SessionEvents.h"
#include "session/SharedFiles.h"
#include "session/SharedFilesRules.h"
#include "transfer/FileTransferManager.h"
#include "transfer/TransferPlatform.h"

#include <wx/button.h>
#include <wx/listbox.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <algorithm>

namespace {

constexpr char kWindowName[] = "FileApprove";

CWindowRegistry<CSharedFileRequestDlg>& Registry()
{
    static CWindowRegistry<CSharedFileRequestDlg> registry;
    return registry;
}

} // namespace

CSharedFileRequestDlg* CSharedFileRequestDlg::Open(CClientCore& account, const ContactPtr& contact,
                                                   const std::vector<std::string>& names,
                                                   const std::vector<std::string>& fullPaths, wxWindow* parent)
{
    // The two lists are paired by index, so lists of different lengths cannot be matched up. The
    // log entry below also relies on there being a first name.
    if (!contact || names.empty() || names.size() != fullPaths.size())
        return nullptr;
    // Looked up before the limit is tested: with ten windows open, an eleventh contact is turned
    // away, but any of the ten can still add files to its own window.
    if (CSharedFileRequestDlg* open = Find(account, contact->GetUserId())) {
        open->AddFiles(names, fullPaths);
        open->PlayAlertSound(ALERT_INCOMING_FILE);
        open->StartFlashing(ALERT_INCOMING_FILE);
        return open;
    }
    if (Registry().Count(account.GetUserId()) >= MaxOpen) {
        account.PostEventLogEntry(contact.get(), _("Shared file request not shown"), wxString::FromUTF8(names.front()));
        return nullptr;
    }
    // The constructor takes the paths before the names, the reverse of Open. Both have the same
    // type, so the compiler would accept a swap.
    auto* frame = new CSharedFileRequestDlg(account, contact, fullPaths, names, parent);
    PresentRequestWindow(*frame, account, ALERT_INCOMING_FILE);
    return frame;
}

CSharedFileRequestDlg* CSharedFileRequestDlg::Find(const CClientCore& account, std::int32_t contactId)
{
    CSharedFileRequestDlg* frame = Registry().Find(account.GetUserId(), contactId);
    return frame && !frame->IsBeingDeleted() ? frame : nullptr;
}

void CSharedFileRequestDlg::CloseAll(const CClientCore& account)
{
    for (wxWindow* window : wxTopLevelWindows)
        if (auto* frame = dynamic_cast<CSharedFileRequestDlg*>(window);
            frame && &frame->m_Account == &account && !frame->IsBeingDeleted()) {
            // Marked as answered first, so that an Allow or Deny still reaching the window returns
            // at once and sends nothing.
            frame->m_Answered = true;
            frame->Destroy();
        }
}

CSharedFileRequestDlg::CSharedFileRequestDlg(CClientCore& account, const ContactPtr& contact,
                                             const std::vector<std::string>& fullPaths,
                                             const std::vector<std::string>& names, wxWindow* parent)
    : m_Account(account), m_Contact(contact), m_ContactId(contact->GetUserId())
{
    Create(account.GetUserId(), kWindowName, parent, wxID_ANY,
           _("Shared File Request") + wxString::FromUTF8(account.FormatAccountSuffix()), wxDefaultPosition,
           wxDefaultSize, wxCAPTION | wxSYSTEM_MENU | wxMINIMIZE_BOX | wxCLOSE_BOX | wxRESIZE_BORDER | wxTAB_TRAVERSAL,
           kWindowName);
    auto* panel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER, "panel");
    SharedFileRequestLayout(panel, false, true);
    // SetLabelText shows an "&" in the alias as it is; SetLabel would take it as a mnemonic mark.
    wxDynamicCast(panel->FindWindow(ID_APPROVE_HEADLINE), wxStaticText)
        ->SetLabelText(wxString::Format(_("%s has requested:"), wxString::FromUTF8(contact->GetAlias())));
    // AddFiles appends rows to this box, so it has to be found first.
    m_Files = wxDynamicCast(panel->FindWindow(ID_APPROVE_FILES), wxListBox);
    AddFiles(names, fullPaths);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(panel, 1, wxEXPAND);
    SetSizerAndFit(sizer);
    RestorePosition(true, false);
    SetIcons(GetNormalIcons());

    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Allow(); }, ID_APPROVE_ALLOW);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { AlwaysAllow(); }, ID_APPROVE_ALWAYS_ALLOW);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Deny(); }, ID_APPROVE_DENY);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { AlwaysDeny(); }, ID_APPROVE_ALWAYS_DENY);
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
        if (event.GetKeyCode() == WXK_ESCAPE)
            Close();
        else
            event.Skip();
    });
    // The event is not skipped, so the default close handling does not run; Deny destroys the
    // window itself. Escape comes here too, through Close.
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { Deny(); });
    Registry().Enter(account.GetUserId(), m_ContactId, this);
}

CSharedFileRequestDlg::~CSharedFileRequestDlg()
{
    // A window can be deleted without Destroy, for instance along with its parent. After Destroy
    // this is a second Leave for the same window.
    Registry().Leave(GetAccountId(), m_ContactId, this);
    SavePosition();
}

bool CSharedFileRequestDlg::Destroy()
{
    // A window on its way out takes no further request, and the main window forgets it.
    if (!IsBeingDeleted()) {
        Registry().Leave(GetAccountId(), m_ContactId, this);
        PostSessionEvent(GetSessionMainFrame(&m_Account), EVT_WINDOW_NOTIFY, 0, wxString(), this);
    }
    return CFlashingFrame::Destroy();
}

wxIconBundle CSharedFileRequestDlg::GetFlashIcons() const
{
    return m_Account.GetPreferences().m_Theme.GetFileIcons();
}

wxIconBundle CSharedFileRequestDlg::GetNormalIcons() const
{
    return m_Account.GetPreferences().m_Theme.GetFileOutIcons();
}

void CSharedFileRequestDlg::AddFiles(const std::vector<std::string>& names, const std::vector<std::string>& fullPaths)
{
    // Stops at the shorter list or at MaxFiles, and drops the rest without notice: with 998 files
    // held and five new ones, the first two are added.
    for (std::size_t i = 0; i < names.size() && i < fullPaths.size() && m_FullPaths.size() < MaxFiles; ++i) {
        // The same file asked for again; a link and its target are two names, two offers.
        const std::string offered = SharedFileOfferName(names[i], fullPaths[i]);
        bool held = false;
        // Compares path and offered name with every file held, including those added earlier in
        // this call.
        for (std::size_t j = 0; j < m_FullPaths.size() && !held; ++j)
            held = m_FullPaths[j] == fullPaths[i] && SharedFileOfferName(m_Names[j], m_FullPaths[j]) == offered;
        if (held)
            continue;
        // These three additions belong together: Allow uses the row number to index both vectors.
        m_FullPaths.push_back(fullPaths[i]);
        m_Names.push_back(names[i]);
        m_Files->Append(ToDisplayText(names[i]));
    }
}

void CSharedFileRequestDlg::Allow()
{
    if (m_Answered)
        return;
    // Set before the offers are made, so that a second answer arriving meanwhile does nothing.
    m_Answered = true;
    wxArrayInt selections;
    m_Files->GetSelections(selections);
    std::vector<std::size_t> chosen;
    for (int selection : selections)
        if (selection >= 0 && static_cast<std::size_t>(selection) < m_FullPaths.size())
            chosen.push_back(static_cast<std::size_t>(selection));
    // No selection means the whole request, not none of it.
    if (chosen.empty())
        for (std::size_t i = 0; i < m_FullPaths.size(); ++i)
            chosen.push_back(i);
    // Offers go out in list order, whatever order the list box reports: rows 4 and 1 are offered
    // as 1, then 4.
    std::sort(chosen.begin(), chosen.end());
    for (std::size_t index : chosen) {
        const std::string& path = m_FullPaths[index];
        OfferSharedFile(m_Account, m_Contact, path, SharedFileOfferName(m_Names[index], path));
        RememberOfferedFile(m_Account, m_ContactId, path);
    }
    Destroy();
}

void CSharedFileRequestDlg::AlwaysAllow()
{
    // Tested here as well as in Allow, because a late click must not change the sharing letter
    // once the request has been answered.
    if (m_Answered)
        return;
    SetSharingLetter(FILE_SHARING_ALWAYS);
    // The letter covers the contact from now on; this request is still answered by the selection,
    // so unselected files are not offered now.
    Allow();
}

void CSharedFileRequestDlg::Deny()
{
    if (m_Answered)
        return;
    m_Answered = true;
    // One message answers the whole request: for three files it is built from the first name and
    // the count 3.
    if (!m_Names.empty())
        SendTransferMessage(m_Account, m_Contact, BuildFileRequestDenial(m_Names.front(), m_Names.size()));
    Destroy();
}

void CSharedFileRequestDlg::AlwaysDeny()
{
    if (m_Answered)
        return;
    // Set before Deny, which ends by destroying the window.
    SetSharingLetter(FILE_SHARING_NEVER);
    Deny();
}

void CSharedFileRequestDlg::SetSharingLetter(char letter)
{
    // Through the contact list's controller, which keeps the letter with the stored list.
    if (CContactListController* controller = FindContactListController(&m_Account))
        controller->SetFileSharing(m_Contact, letter);
    else
        m_Contact->SetFileSharing(letter);
}
