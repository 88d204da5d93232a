/*
 * Turns a failed connection into an information window. InstallDirectConnectionInfoSource
 * registers ShowDirectConnectionInfo with the connection services; that handler copies the details
 * into a plain value and defers to OpenDirectConnectionInfoNow, which finds the account again by
 * id. Nothing opens when no account lookup is installed or the lookup finds no account.
 */
#include "peer/DirectConnectionInfoSource.h"

#include "peer/DirectConnection.h"
#include "peer/DirectConnectionServices.h"
#include "session/ClientCore.h"
#include "session/DirectConnectionInfoFrame.h"
#include "session/ServerSession.h"

#include <wx/app.h>
#include <wx/window.h>

CDirectConnectionInfo DescribeDirectConnection(const CDirectConnection& connection)
{
    CDirectConnectionInfo info;
    const CClientCore* account = connection.GetAccount();
    const ContactPtr& contact = connection.GetContact();
    if (account && contact)
        return DescribeDirectConnection(*account, *contact);
    // With one side missing, the other is still filled in; the rest keeps the defaults of
    // CDirectConnectionInfo.
    if (account)
        info.m_AccountId = account->GetUserId();
    if (contact) {
        info.m_ContactId = contact->GetUserId();
        info.m_ContactName = DirectConnectionContactName(contact->GetAlias(), contact->GetUsername());
    }
    return info;
}

bool OpenDirectConnectionInfoNow(const CDirectConnectionInfo& info)
{
    const auto& lookup = CDirectConnectionInfoFrame::AccountLookup();
    CClientCore* account = lookup ? lookup(info.m_AccountId) : nullptr;
    if (!account)
        return false;
    // A main frame that is absent or no window gives a null parent, and the frame is still opened.
    wxWindow* parent = dynamic_cast<wxWindow*>(GetSessionMainFrame(account));
    OpenDirectConnectionInfoFrame(parent, info);
    return true;
}

void ShowDirectConnectionInfo(CClientCore& account, const ContactPtr& contact)
{
    if (!contact)
        return;
    const CDirectConnectionInfo info = DescribeDirectConnection(account, *contact);
    // Not inside the connection's failure path: the account may log off first, so the frame
    // finds it again by id.
    if (wxTheApp)
        wxTheApp->CallAfter([info] { OpenDirectConnectionInfoNow(info); });
    else
        OpenDirectConnectionInfoNow(info);
}

void InstallDirectConnectionInfoSource()
{
    GetDirectConnectionServices().m_ShowConnectionInfo = &ShowDirectConnectionInfo;
}
