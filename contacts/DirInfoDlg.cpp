/*
 * Shows another user's directory record in a read-only window that can be found again by account
 * id and user id. The constructor builds the controls, registers the window and starts one fetch.
 * The answer comes back through OnResult, which fills the controls with ShowRecord, puts an error
 * text in the contact field, or destroys the window. Callers enter through ShowDirInfoDlg or
 * ShowDirInfoForUser, which look for an open window before making one. The handlers look the
 * account up by its id at each use, because it may be gone by then.
 */
#include "contacts/DirInfoDlg.h"

#include "contacts/DirectoryInfoRules.h"
#include "contacts/PresenceWindowSupport.h"
#include "contacts/StatusProfileDlg.h"
#include "core/ChatTextCtrl.h"
#include "core/HyperLink.h"
#include "core/SharedHandlers.h"
#include "layouts/PresenceLayouts.h"
#include "session/ClientCore.h"
#include "session/ServerSession.h"

#include <wx/button.h>
#include <wx/intl.h>
#include <wx/panel.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace {

// Built on the first call, so it does not depend on the order in which static objects of other
// source files are initialised.
CWindowRegistry<CDirInfoDlg>& Registry()
{
    static CWindowRegistry<CDirInfoDlg> registry;
    return registry;
}

} // namespace

CDirInfoDlg::CDirInfoDlg(CClientCore& client, const ContactPtr& contact, wxWindow* parent)
    : wxFrame(parent, wxID_ANY,
              wxString::Format(_("%s's Directory Information"), ToDisplayText(contact->GetUsername())),
              wxDefaultPosition, wxDefaultSize, wxDEFAULT_FRAME_STYLE, "Talvera"),
      m_AccountId(client.GetUserId()),
      m_Contact(contact)
{
    const wxIconBundle icons = client.GetPreferences().m_Theme.GetDirectoryInfoIcons();
    if (!icons.IsEmpty())
        SetIcons(icons);
    auto* panel = new wxPanel(this);
    // The link factory captures this copy rather than the dialog, so it carries no pointer to the
    // window.
    const std::int32_t accountId = m_AccountId;
    // The two factories let the layout place the controls while their classes and settings are
    // chosen here: OnTextUrl relies on the text controls being CChatTextCtrl, and each link must
    // know its account.
    DirectoryInfoLayout(
        panel, client.GetNetwork() > 0,
        [](wxWindow* parent, wxWindowID id, const wxSize& size, long style) {
            auto* text = new CChatTextCtrl(parent, id, wxString(), wxDefaultPosition, size, style);
            text->SetAutoScroll(false);
            return text;
        },
        [accountId](wxWindow* parent, wxWindowID id, const wxString& label, long style, const wxString& name) {
            auto* link = new wxHyperLink(parent, id, label, wxDefaultPosition, wxDefaultSize, style, wxString(),
                                         wxNullColour, wxNullColour, name);
            link->SetClient(accountId);
            return link;
        });
    HoldPanel(*this, *panel);
    Registry().Enter(m_AccountId, contact->GetUserId(), this);

    // Button and text URL events are command events, which travel up from the control to its
    // parents, so the frame can catch them by id.
    Bind(wxEVT_BUTTON, &CDirInfoDlg::OnStatusProfile, this, ID_DIRECTORY_STATUS_PROFILE);
    Bind(wxEVT_BUTTON, &CDirInfoDlg::OnCloseButton, this, ID_PRESENCE_CLOSE);
    Bind(wxEVT_TEXT_URL, &CDirInfoDlg::OnTextUrl, this, ID_DIRECTORY_GENERAL);
    Bind(wxEVT_TEXT_URL, &CDirInfoDlg::OnTextUrl, this, ID_DIRECTORY_INTERESTS);
    Bind(wxEVT_CHAR_HOOK, &OnCharHook);
    // Fitted while the record's fields are still empty. That size becomes the minimum, and
    // ShowRecord enlarges the window later if the contents need it.
    Fit();
    SetMinSize(GetSize());
    if (wxWindow* close = FindWindow(ID_PRESENCE_CLOSE))
        close->SetFocus();

    // Tested only after the layout is built, because ShowContactText needs its control. Returning
    // here leaves m_Exchange null, which IsWaiting reports as not waiting.
    if (client.IsDetached()) {
        ShowContactText(_("Directory information is not available while you are detached from the server. Please "
                          "attach to the server and try again."));
        return;
    }
    // The handler captures this, which holds because the dialog owns the exchange and drops it
    // first in its destructor.
    m_Exchange = std::make_unique<CDirectoryInfoExchange>(
        client, [this](const CDirectoryInfoExchange::CResult& result) { OnResult(result); });
    // A request that cannot start would otherwise leave "Please wait..." for ever.
    if (!m_Exchange->Fetch(contact->GetUserId()))
        ShowContactText(_("Could not retrieve directory information from the server, try again in a few minutes."));
}

CDirInfoDlg::~CDirInfoDlg()
{
    // Goes before anything else, so that no result can call back into a dialog that is being taken
    // apart.
    m_Exchange.reset();
    // Needed as well as the call in Destroy: a parent window that deletes its children does not go
    // through this class's Destroy.
    Unregister();
}

// A top-level window is normally only queued for deletion here and lives on until idle time.
// Without leaving the registry first, Find could still return it in between.
bool CDirInfoDlg::Destroy()
{
    Unregister();
    return wxFrame::Destroy();
}

// The ids must be those the constructor entered. They are, because TakeContact accepts only a
// contact with the same user id.
void CDirInfoDlg::Unregister()
{
    Registry().Leave(m_AccountId, m_Contact->GetUserId(), this);
}

CDirInfoDlg* CDirInfoDlg::Find(std::int32_t accountId, std::int32_t userId)
{
    return Registry().Find(accountId, userId);
}

// Replaces the whole text of the contact field and does nothing if that control is missing.
// AppendText leaves the position at the end, so ShowRecord moves it back to the start.
void CDirInfoDlg::ShowContactText(const wxString& text)
{
    if (auto* control = wxDynamicCast(FindWindow(ID_DIRECTORY_CONTACT), wxTextCtrl)) {
        control->Clear();
        control->AppendText(text);
    }
}

void CDirInfoDlg::OnResult(const CDirectoryInfoExchange::CResult& result)
{
    using EOutcome = CDirectoryInfoExchange::EOutcome;
    switch (result.m_Outcome) {
    // The exchange here is used only to fetch, so Received is the success to expect; Stored shares
    // its branch to complete the switch.
    case EOutcome::Received:
    case EOutcome::Stored:
        ShowRecord(result.m_Record);
        return;
    case EOutcome::Lost:
        ShowContactText(_("Could not retrieve directory information from the server, try again in a few minutes."));
        return;
    case EOutcome::FeatureDisabled:
    case EOutcome::NoStatus:
    case EOutcome::Refused:
        CDirectoryInfoExchange::ReportFetchFailure(FindPresenceAccount(m_AccountId), result);
        // This runs inside the exchange's own callback, where the exchange must not be deleted.
        // Destroy queues the deletion, so the exchange outlives the call.
        Destroy();
        return;
    }
}

void CDirInfoDlg::ShowRecord(const DirectoryInfoRecord& record)
{
    using R = DirectoryInfoRecord;
    const auto& fields = record.m_Fields;
    if (auto* type = wxDynamicCast(FindWindow(ID_DIRECTORY_ACCOUNT_TYPE), wxStaticText)) {
        type->SetLabel(ToDisplayText(fields[R::AccountType]));
        // Drops the cached size, so that GrowToFit below measures the new label.
        type->InvalidateBestSize();
    }
    if (auto* link = wxDynamicCast(FindWindow(ID_DIRECTORY_WEBSITE), wxHyperLink))
        link->SetURL(ToDisplayText(fields[R::Website]), ToDisplayText(fields[R::Website]));
    ShowFromStart(FindWindow(ID_DIRECTORY_INTERESTS), fields[R::Interests]);
    ShowFromStart(FindWindow(ID_DIRECTORY_GENERAL), fields[R::Anything]);
    // The account may have gone while the request ran; the record is still shown then, and only
    // the URL history is skipped.
    if (CClientCore* account = FindPresenceAccount(m_AccountId)) {
        if (account->GetPreferences().m_Logging.IsURLHistory())
            for (const R::EField field : {R::Website, R::Anything, R::Interests})
                account->AddUrlsToHistory(fields[field], m_Contact->GetAlias());
    }
    ShowContactText(ToDisplayText(FormatContactInformation(record)));
    if (auto* contact = wxDynamicCast(FindWindow(ID_DIRECTORY_CONTACT), wxTextCtrl))
        contact->ShowPosition(0);
    GrowToFit(*this);
    if (wxWindow* close = FindWindow(ID_PRESENCE_CLOSE))
        close->SetFocus();
}

// Uses the contact held at the time of the press, which TakeContact may have replaced since the
// window opened.
void CDirInfoDlg::OnStatusProfile(wxCommandEvent&)
{
    if (CClientCore* account = FindPresenceAccount(m_AccountId))
        ShowStatusProfileDlg(account, m_Contact, this);
}

void CDirInfoDlg::TakeContact(const ContactPtr& contact)
{
    if (!contact || contact->GetUserId() != m_Contact->GetUserId())
        return;
    // If the window held a record made by ShowDirInfoForUser, this releases it, so references
    // obtained earlier from GetContact must not be relied on for the old record.
    m_Contact = contact;
    if (wxWindow* statusProfile = FindWindow(ID_DIRECTORY_STATUS_PROFILE))
        statusProfile->Enable();
}

void CDirInfoDlg::OnCloseButton(wxCommandEvent&)
{
    Destroy();
}

void CDirInfoDlg::OnTextUrl(wxTextUrlEvent& event)
{
    if (auto* text = dynamic_cast<CChatTextCtrl*>(event.GetEventObject()))
        FollowTextUrl(event, *text, m_AccountId, m_Contact->GetAlias());
    else
        event.Skip();
}

CDirInfoDlg* ShowDirInfoDlg(CClientCore* client, const ContactPtr& contact, wxWindow* parent)
{
    if (!client || !contact)
        return nullptr;
    CDirInfoDlg* viewer = CDirInfoDlg::Find(client->GetUserId(), contact->GetUserId());
    if (!viewer)
        viewer = new CDirInfoDlg(*client, contact, parent);
    else if (viewer->GetContact() != contact)
        viewer->TakeContact(contact);
    BringForward(*viewer);
    return viewer;
}

CDirInfoDlg* ShowDirInfoForUser(CClientCore* client, std::int32_t userId, const std::string& name, wxWindow* parent)
{
    if (!client)
        return nullptr;
    // Hands the window its own record back, so the pointers compare equal in ShowDirInfoDlg and
    // TakeContact is not called. A disabled Status/Profile button therefore stays disabled.
    if (CDirInfoDlg* open = CDirInfoDlg::Find(client->GetUserId(), userId))
        return ShowDirInfoDlg(client, open->GetContact(), parent);
    // A record of the window's own, on no list: it goes with the window.
    auto user = std::make_shared<CContact>(userId, name, name, 0, 0, false, 'D', 'D', -1, 0);
    // Cannot be null, since both the client and the new record exist, so the result is used
    // without a test.
    CDirInfoDlg* viewer = ShowDirInfoDlg(client, user, parent);
    if (wxWindow* statusProfile = viewer->FindWindow(ID_DIRECTORY_STATUS_PROFILE))
        statusProfile->Disable();
    return viewer;
}
