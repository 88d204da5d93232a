/*
 * Ties server requests to a page object: the page is the receiver, its socket events arrive in
 * OnSocket, and those with the page's own code go on to OnServerRequest. Closing works by
 * receiver, so it ends whatever the page has open.
 */
#include "preferences/ServerPreferencesPage.h"

#include "core/WrappingLabel.h"
#include "preferences/PreferencesPrompts.h"
#include "session/ClientCore.h"
#include "session/ServerRequest.h"
#include "session/SessionEvents.h"

#include <wx/intl.h>
#include <wx/stattext.h>

CServerPreferencesPage::CServerPreferencesPage(CClientCore* account, wxWindow* pageWindow)
    : CPreferencesPage(account, pageWindow)
{
    Bind(wxEVT_SOCKET, &CServerPreferencesPage::OnSocket, this, ID_SOCKET_REQUEST);
}

CServerPreferencesPage::~CServerPreferencesPage()
{
    CloseRequestsForReceiver(this);
}

bool CServerPreferencesPage::IsRequestPending() const
{
    // The cast only serves the non-const receiver parameter; the receiver is the key by which
    // requests are counted.
    return CountOpenRequests(const_cast<CServerPreferencesPage*>(this)) > 0;
}

bool CServerPreferencesPage::SendServerRequest(std::int32_t code)
{
    CClientCore* account = GetAccount();
    return account && account->SendRequest(this, code) != nullptr;
}

void CServerPreferencesPage::CloseServerRequest()
{
    CloseRequestsForReceiver(this);
}

bool CServerPreferencesPage::Validate(bool leaving)
{
    // The tests run cheapest first, so HasUnsentChanges is reached only when staying is possible
    // and no request is open.
    if (leaving || IsRequestPending() || !HasUnsentChanges())
        return true;
    // Yes keeps the user on the page to send the changes.
    return !AskPreferencesQuestion(GetPageWindow(), _("Error: Changes not Sent to Server"),
                                   _("You have entered some changes but have not submitted them to the server. Do "
                                     "you want to stay on this page so you can submit your changes?"),
                                   wxICON_ERROR);
}

void CServerPreferencesPage::SetStatusLine(int id, const wxString& text)
{
    auto* label = FindCtrlAs<wxStaticText>(id);
    if (!label)
        return;
    label->SetLabel(text);
    // Wrapping follows SetLabel because the new text replaces the line breaks of the old one.
    WrapLabelAtItsWidth(*label);
}

void CServerPreferencesPage::FocusWhenLost(int id)
{
    wxWindow* control = FindCtrl(id);
    if (control && control->IsEnabled() && !wxWindow::FindFocus())
        control->SetFocus();
}

void CServerPreferencesPage::OnSocket(wxSocketEvent& event)
{
    CServerRequest* request = RequestOf(event);
    if (!request)
        return;
    // IsOwnRequestCode returns false by default, so a derived page must override it before
    // OnServerRequest can be reached.
    if (!IsOwnRequestCode(request->GetContext().m_Code)) {
        CloseRequestSocket(request->GetSocket());
        return;
    }
    OnServerRequest(*request, event.GetSocketEvent());
}
