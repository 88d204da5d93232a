#pragma once
// One login attempt's slow start. Making a session needs the login server's address, and name
// resolution can take long, so it runs on a worker thread. Everything else is made on the main
// thread: the session, its account data and every window they touch (GTK is not thread-safe, even
// under wx's GUI lock), so the thread only resolves and hands its result back.
//
// When done, the login window receives EVT_LOGIN_CONNECT (connect) or EVT_LOGIN_DETACHED with the
// new CServerSession as payload (SessionEvents.h): it takes it and then owns it. A window that is
// gone by then never sees it, and the session is freed with the event. A host that does not
// resolve still gives a session; its requests then fail (CClientCore::SendRequest returns null)
// until an attempt to attach finds the name on looking it up again.
#include "session/ServerSession.h"

#include <wx/thread.h>

#include <memory>
#include <string>

class CLoginThread : public wxThread
{
public:
    // False when the thread could not be started (nothing will be posted then).
    static bool Start(wxEvtHandler* loginWindow, const CLoginParameters& parameters, bool connect,
                      const CClientCoreEnvironment& environment = CClientCoreEnvironment());

    struct CHandOver;

protected:
    ExitCode Entry() override;

private:
    explicit CLoginThread(std::unique_ptr<CHandOver> handOver);
    ~CLoginThread() override;

    // Travels back to the main thread, which frees it: it holds a weak reference to a window.
    CHandOver* m_HandOver;
};

// The dotted IPv4 address of a host name, by the system's resolver; empty when it has none.
std::string ResolveIPv4(const std::string& host);
