#pragma once
// The peer folder's side of the Direct Connection Information frame (session/
// DirectConnectionInfoFrame.h): what the frame says about a failed connection, taken from the
// connection's public state, and the handler that opens the frame when a connection reports a
// failure (CDirectConnectionServices::m_ShowConnectionInfo; the connection has already checked
// the mode, the contact's presence and "DCInfo").
//
// The handler is called inside the connection's failure path; the frame opens on a later turn of
// the event loop, over the account's main window, and only when the account is still logged in.
// Main thread only.
#include "session/Contact.h"
#include "session/DirectConnectionInfo.h"

class CClientCore;
class CDirectConnection;

// The account and contact of a connection; ids 0 and an empty name for what it lacks. (The
// overload for an account and a contact is the session's.)
CDirectConnectionInfo DescribeDirectConnection(const CDirectConnection& connection);

// Opens the frame for the contact soon (see above).
void ShowDirectConnectionInfo(CClientCore& account, const ContactPtr& contact);
// Opens the frame now when the account is still logged in; false when it is not.
bool OpenDirectConnectionInfoNow(const CDirectConnectionInfo& info);

// Plugs ShowDirectConnectionInfo in as the connections' information handler.
void InstallDirectConnectionInfoSource();
