/*
 * Runs user searches for one account at a time, with a registry keyed by user id so that an open
 * window is found again. OnSearch reads the fields, creates a CUserDisplayExchange in m_Request
 * and gives it two handlers. OnCriteriaSent then moves the exchange into a new results window,
 * while OnLostBeforeCriteria reports the failure. The constructor enters the registry and the
 * destructor leaves it, so Find and ShowUserSearchDlg rely on both.
 */
#include "contacts/UserSearchDlg.h"

#include "contacts/PresenceWindowSupport.h"
#include "contacts/UserDisplayExchange.h"
#include "contacts/UserSearchEnvironment.h"
#include "core/ErrorMessage.h"
#include "core/SharedHandlers.h"
#include "layouts/UserSearchLayouts.h"
#include "session/ClientCore.h"

#include <wx/button.h>
#include <wx/intl.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

using namespace UserSearchCriteria;

namespace {

CWindowRegistry<CUserSearchDlg>& Registry()
{
    // Built on the first call, so it does not depend on the order in which global objects are
    // initialised.
    static CWindowRegistry<CUserSearchDlg> registry;
    return registry;
}

// The window's field of each search field.
constexpr int kFieldIds[SearchFieldCount] = {ID_USER_SEARCH_INTERESTS,  ID_USER_SEARCH_CITY,
                                             ID_USER_SEARCH_STATE,      ID_USER_SEARCH_COUNTRY,
                                             ID_USER_SEARCH_DEPARTMENT, ID_USER_SEARCH_EMAIL};

} // namespace

CUserSearchDlg::CUserSearchDlg(CClientCore* client, wxWindow* parent)
    : wxFrame(parent, wxID_ANY, _("User Search") + wxString::FromUTF8(client->FormatAccountSuffix()),
              wxDefaultPosition, wxDefaultSize,
              wxCAPTION | wxSYSTEM_MENU | wxMINIMIZE_BOX | wxCLOSE_BOX | wxTAB_TRAVERSAL, "Talvera"),
      m_Client(client), m_AccountId(client->GetUserId())
{
    // The destructor has to leave with the same pair of keys, m_AccountId and 0.
    Registry().Enter(m_AccountId, 0, this);
    auto* panel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER, "panel");
    UserSearchLayout(panel, true, true);
    // The labels change before FitUserSearchFrame measures the panel, so the frame fits the new
    // texts.
    if (client->GetNetwork() > 0) {
        wxDynamicCast(panel->FindWindow(ID_USER_SEARCH_SEPARATE), wxStaticText)
            ->SetLabel(_("Separate different areas of expertise with a space."));
        wxDynamicCast(panel->FindWindow(ID_USER_SEARCH_INTERESTS_LABEL), wxStaticText)->SetLabel(_("Expertise:"));
    }
    // One index serves kFieldIds, m_Fields and FieldLimit, so the order of kFieldIds must follow
    // ESearchField. Text events travel up from the controls, which is why binding on the frame
    // works.
    for (int field = 0; field < SearchFieldCount; ++field) {
        m_Fields[field] = wxDynamicCast(panel->FindWindow(kFieldIds[field]), wxTextCtrl);
        m_Fields[field]->SetMaxLength(FieldLimit[field]);
        Bind(wxEVT_TEXT, &CUserSearchDlg::UpdateSearchButton, this, kFieldIds[field]);
    }
    m_SearchButton = wxDynamicCast(panel->FindWindow(ID_USER_SEARCH_SEARCH), wxButton);
    FitUserSearchFrame(*this, panel);
    SetIcons(client->GetPreferences().m_Theme.GetStatusProfileIcons());

    Bind(wxEVT_BUTTON, &CUserSearchDlg::OnSearch, this, ID_USER_SEARCH_SEARCH);
    Bind(wxEVT_BUTTON, &CUserSearchDlg::OnCloseButton, this, ID_USER_CLOSE);
    Bind(wxEVT_CHAR_HOOK, &OnCharHook);
    m_Fields[Interests]->SetFocus();
}

CUserSearchDlg::~CUserSearchDlg()
{
    // The handlers capture this, so the exchange goes first, while the window is still whole.
    m_Request.reset();
    Registry().Leave(m_AccountId, 0, this);
}

CUserSearchDlg* CUserSearchDlg::Find(const CClientCore* account)
{
    return account ? Registry().Find(account->GetUserId()) : nullptr;
}

bool CUserSearchDlg::IsSearching() const
{
    // False again once OnCriteriaSent has moved the exchange out, even though the results window
    // is still reading from it.
    return m_Request && m_Request->IsRunning();
}

CSearchFields CUserSearchDlg::ReadFields() const
{
    CSearchFields fields;
    for (int field = 0; field < SearchFieldCount; ++field)
        fields[field] = m_Fields[field]->GetValue().utf8_string();
    return fields;
}

void CUserSearchDlg::UpdateSearchButton(wxCommandEvent& /*event*/)
{
    m_SearchButton->Enable(CanSearch(ReadFields()));
}

void CUserSearchDlg::OnSearch(wxCommandEvent& /*event*/)
{
    // Typing during a search can enable the button again through UpdateSearchButton, so the
    // button's state alone does not keep a second search out.
    if (!m_SearchButton->IsEnabled() || IsSearching())
        return;
    m_SearchButton->Disable();
    m_Request = std::make_unique<CUserDisplayExchange>(*m_Client);
    CUserDisplayExchange::CHandlers handlers;
    handlers.m_Connected = [this] { OnCriteriaSent(); };
    handlers.m_Ended = [this](bool /*connected*/) { OnLostBeforeCriteria(); };
    m_Request->SetHandlers(std::move(handlers));
    // On failure m_Request stays set; the next click replaces it.
    if (!m_Request->StartSearch(BuildCriteria(ReadFields()))) {
        ShowErrorMessage(this, _("Error: Cannot Search While Detached"),
                         _("In order to search for other users, you must be connected to the server.\nPlease come "
                           "out of detached mode and try your search again."));
        m_SearchButton->Enable();
    }
}

void CUserSearchDlg::OnCriteriaSent()
{
    auto* results = new CUserDisplayDlg(m_Client, GetParent(), _("Search Results"),
                                        m_Client->GetPreferences().m_Theme.GetStatusProfileIcons(), true);
    m_LastResults = results;
    // The move leaves m_Request null while the exchange, whose handler is running right now, lives
    // on in the results window.
    results->SetRequest(std::move(m_Request));
    m_SearchButton->Enable();
}

void CUserSearchDlg::OnLostBeforeCriteria()
{
    ShowErrorMessage(this, _("Error: Could not Connect to Server"),
                     _("The server could not be reached to perform the search. Please try again in a moment."));
    // m_Request is left alone: resetting it here would destroy the exchange in the middle of its
    // own handler.
    m_SearchButton->Enable();
}

void CUserSearchDlg::OnCloseButton(wxCommandEvent& /*event*/)
{
    // For a frame, Destroy puts off the deletion until pending events are handled, so the button's
    // event can finish.
    Destroy();
}

void ShowUserSearchDlg(CClientCore* client, wxWindow* parent)
{
    if (!client)
        return;
    CUserSearchDlg* window = CUserSearchDlg::Find(client);
    // The constructor registers the window, so the next call finds it.
    if (!window)
        window = new CUserSearchDlg(client, parent);
    BringForward(*window);
}
