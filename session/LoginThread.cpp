#include "session/LoginThread.h"

#include "session/SessionEvents.h"

#include <wx/app.h>
#include <wx/weakref.h>

#include <arpa/inet.h>
#include <map>
#include <netdb.h>
#include <sys/socket.h>

// What travels to the worker thread and back. The thread reads the texts and writes the
// resolved addresses; the window reference is only touched on the main thread.
struct CLoginThread::CHandOver
{
    wxWeakRef<wxEvtHandler> m_LoginWindow;
    CLoginParameters m_Parameters;
    bool m_Connect = true;
    CClientCoreEnvironment m_Environment;
    std::map<std::string, std::string> m_Resolved; // host → dotted address, empty: none
};

std::string ResolveIPv4(const std::string& host)
{
    if (host.empty())
        return {};
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found)
        return {};
    char text[INET_ADDRSTRLEN] = {};
    const auto* address = reinterpret_cast<const sockaddr_in*>(found->ai_addr);
    const bool ok = ::inet_ntop(AF_INET, &address->sin_addr, text, sizeof text) != nullptr;
    ::freeaddrinfo(found);
    return ok ? std::string(text) : std::string();
}

namespace {

void MakeSessionOnMainThread(std::unique_ptr<CLoginThread::CHandOver> handOver)
{
    CClientCoreEnvironment environment = handOver->m_Environment;
    // The names are not looked up again here; a later attempt to attach without an address looks
    // them up afresh with the system's resolver.
    if (!environment.m_Resolve)
        environment.m_KnownAddresses = handOver->m_Resolved;
    wxEvtHandler* window = handOver->m_LoginWindow.get();
    auto session = std::make_unique<CServerSession>(handOver->m_Parameters, window, environment);
    PostPayloadEvent(window, handOver->m_Connect ? EVT_LOGIN_CONNECT : EVT_LOGIN_DETACHED, std::move(session));
}

} // namespace

CLoginThread::CLoginThread(std::unique_ptr<CHandOver> handOver)
    : wxThread(wxTHREAD_DETACHED), m_HandOver(handOver.release())
{
}

CLoginThread::~CLoginThread()
{
    // Only when the thread never ran (Start deletes it on the main thread).
    delete m_HandOver;
}

bool CLoginThread::Start(wxEvtHandler* loginWindow, const CLoginParameters& parameters, bool connect,
                         const CClientCoreEnvironment& environment)
{
    auto handOver = std::make_unique<CHandOver>();
    handOver->m_LoginWindow = loginWindow;
    handOver->m_Parameters = parameters;
    handOver->m_Connect = connect;
    handOver->m_Environment = environment;
    auto* thread = new CLoginThread(std::move(handOver));
    if (thread->Run() != wxTHREAD_NO_ERROR) {
        delete thread;
        return false;
    }
    return true;
}

wxThread::ExitCode CLoginThread::Entry()
{
    // With a resolver of its own (tests) the environment resolves on the main thread.
    if (!m_HandOver->m_Environment.m_Resolve) {
        for (const std::string& host : {m_HandOver->m_Parameters.m_ServerHost, m_HandOver->m_Environment.m_BackupServerHost})
            if (!host.empty())
                m_HandOver->m_Resolved[host] = ResolveIPv4(host);
    }
    CHandOver* handOver = m_HandOver;
    m_HandOver = nullptr;
    if (wxTheApp)
        wxTheApp->CallAfter([handOver] { MakeSessionOnMainThread(std::unique_ptr<CHandOver>(handOver)); });
    return nullptr;
}
