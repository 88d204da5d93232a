/*
 * Turns TCP connections arriving on two ports into connection objects on the main thread and keeps
 * them until their handshake ends. The accept thread only polls and accepts; each descriptor
 * crosses over through CallAfter, so the list of pending connections and the map of watched
 * sessions need no lock. A connection leaves through Release, whether it is adopted, handed over
 * or discarded, or is ended when its session goes away. The punch port is also published in an
 * atomic that GetLocalPunchPort reads without needing the listener.
 */
#include "peer/DirectListener.h"

#include "peer/DirectConnection.h"
#include "peer/DirectConnectionServices.h"
#include "peer/PortMapping.h"
#include "session/ServerSession.h"
#include "session/ServerSettings.h"

#include <wx/app.h>
#include <wx/tracker.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace {

std::atomic<std::uint16_t> g_LocalPunchPort{0};
CDirectListener* g_Listener = nullptr;

// Closes an accepted descriptor that never reached the main thread.
struct CAcceptedSocket
{
    // Owns the descriptor until Take. If the queued call is dropped without running, the last
    // reference to this object closes the socket.
    explicit CAcceptedSocket(int descriptor) : Descriptor(descriptor) {}
    ~CAcceptedSocket() { ClosePeerSocket(Descriptor); }
    int Take()
    {
        const int taken = Descriptor;
        Descriptor = -1;
        return taken;
    }
    int Descriptor;
};

} // namespace

// Tells the listener that a session it has connections for is being destroyed.
class CDirectListener::CSessionWatch : public wxTrackerNode
{
public:
    CSessionWatch(CDirectListener& listener, CServerSession& session) : m_Listener(listener), m_Session(session) {}
    void OnObjectDestroy() override { m_Listener.OnSessionGone(&m_Session); }

private:
    CDirectListener& m_Listener;
    CServerSession& m_Session;
};

// The punch port arrives as text: "5000" gives 5000, while "70000", "-1" or text without leading
// digits gives 0, which leaves the choice to the system.
CDirectListenerSettings CDirectListenerSettings::FromServerSettings(const CServerSettings& settings)
{
    CDirectListenerSettings result;
    result.Port = GetPeerNetworkSettings().PeerPort;
    result.UsePunchPort = settings.m_UsePunchPort;
    const long port = std::strtol(settings.m_PunchPort.c_str(), nullptr, 10);
    result.PunchPort = port > 0 && port <= 65535 ? static_cast<std::uint16_t>(port) : 0;
    return result;
}

CDirectListener::CDirectListener(const CDirectListenerSettings& settings)
    : m_WakeDescriptor(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC))
{
    if (m_MainSocket.Listen(settings.Address, settings.Port, false))
        m_Port = m_MainSocket.GetPort();
    else
        TracePeer("Could not listen on client port !\n\n");
    if (settings.UsePunchPort) {
        // Outgoing sockets bind the same port to punch through the router: both sides share it.
        if (m_PunchSocket.Listen(settings.Address, settings.PunchPort, true)) {
            // Read back from the socket, because a requested port of 0 says nothing about the one
            // the system picked.
            m_PunchPort = m_PunchSocket.GetPort();
            g_LocalPunchPort = m_PunchPort;
            TracePeer("Local punch port is: " + std::to_string(m_PunchPort));
        } else {
            TracePeer("Could not listen on punch port " + std::to_string(settings.PunchPort));
        }
    }
    if (IsListening())
        m_AcceptThread = std::thread(&CDirectListener::AcceptLoop, this);
}

CDirectListener::~CDirectListener()
{
    // The flag is set before the wake-up, so the thread finds it when poll returns. The thread
    // must be joined before the rest is torn down: it polls these descriptors and queues calls on
    // this object.
    m_Stop = true;
    if (m_WakeDescriptor >= 0) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(m_WakeDescriptor, &one, sizeof one);
    }
    if (m_AcceptThread.joinable())
        m_AcceptThread.join();
    for (auto& [session, watched] : m_Watched) {
        // A session that outlives the listener must not keep a node pointing at it, so the node is
        // unlinked before it is deleted.
        session->RemoveNode(watched.Watch);
        delete watched.Watch;
    }
    m_Watched.clear();
    m_Pending.clear();
    m_MainSocket.Close();
    m_PunchSocket.Close();
    if (m_PunchPort != 0) {
        std::uint16_t ours = m_PunchPort;
        // Cleared only if the value is still this listener's: if this one published 5000 and
        // another has since published 6000, the 6000 stays.
        g_LocalPunchPort.compare_exchange_strong(ours, 0);
    }
    if (m_WakeDescriptor >= 0)
        ::close(m_WakeDescriptor);
    if (g_Listener == this)
        g_Listener = nullptr;
    CPortMapper::Get().RemoveAll();
}

bool CDirectListener::IsListening() const
{
    return m_MainSocket.IsListening() || m_PunchSocket.IsListening();
}

void CDirectListener::DestroyLater()
{
    if (m_DestroyScheduled)
        return;
    // Repeated calls schedule one destruction. Without an application object the listener is
    // deleted at once, so callers must not touch it after this call.
    m_DestroyScheduled = true;
    if (wxTheApp)
        wxTheApp->ScheduleForDestruction(this);
    else
        delete this;
}

void CDirectListener::AcceptLoop()
{
    while (!m_Stop.load()) {
        pollfd fds[3] = {{m_MainSocket.GetDescriptor(), POLLIN, 0},
                         {m_PunchSocket.GetDescriptor(), POLLIN, 0},
                         {m_WakeDescriptor, POLLIN, 0}};
        // The wake descriptor ends the wait early on a stop; the one-second limit lets the flag be
        // noticed even if that descriptor could not be created.
        const int ready = ::poll(fds, 3, 1000);
        if (ready < 0 && errno != EINTR)
            break;
        // A timeout or an interrupted poll leaves nothing to accept, so the loop goes back to
        // check the stop flag.
        if (ready <= 0 || m_Stop.load())
            continue;
        for (int index = 0; index < 2; ++index) {
            if (!(fds[index].revents & POLLIN))
                continue;
            CPeerListenSocket& socket = index == 0 ? m_MainSocket : m_PunchSocket;
            // One readiness report can stand for several waiting connections, so accepting goes on
            // until no descriptor comes back.
            for (int descriptor = socket.Accept(); descriptor >= 0; descriptor = socket.Accept()) {
                auto accepted = std::make_shared<CAcceptedSocket>(descriptor);
                CallAfter([this, accepted] { OnAccepted(accepted->Take()); });
            }
        }
    }
}

void CDirectListener::OnAccepted(int descriptor)
{
    if (descriptor < 0)
        return;
    m_Pending.push_back(std::make_unique<CDirectConnection>(descriptor, this));
}

// Gives up ownership at most once: a connection that is no longer pending yields null, which
// callers take as nothing left to do.
std::unique_ptr<CDirectConnection> CDirectListener::Release(CDirectConnection& connection)
{
    auto found = std::find_if(m_Pending.begin(), m_Pending.end(),
                              [&](const std::unique_ptr<CDirectConnection>& pending) { return pending.get() == &connection; });
    if (found == m_Pending.end())
        return nullptr;
    std::unique_ptr<CDirectConnection> released = std::move(*found);
    m_Pending.erase(found);
    return released;
}

void CDirectListener::WatchAccount(CDirectConnection&, CClientCore& account)
{
    CServerSession* session = FindSession(&account);
    // One watch serves all the connections of a session, so a second connection for the same
    // account adds nothing.
    if (!session || m_Watched.count(session))
        return;
    auto* watch = new CSessionWatch(*this, *session);
    session->AddNode(watch);
    m_Watched[session] = {watch, &account};
}

// Runs while the session is being destroyed, so the pointer serves only as a map key. wxWidgets
// has already unlinked the node when it notifies it, so the watch is deleted without RemoveNode;
// it is the caller of this method and must touch nothing afterwards.
void CDirectListener::OnSessionGone(CServerSession* session)
{
    auto found = m_Watched.find(session);
    if (found == m_Watched.end())
        return;
    CClientCore* account = found->second.Account;
    delete found->second.Watch;
    m_Watched.erase(found);
    // Their workers may be using the account's keys: they end before the account does.
    std::vector<std::unique_ptr<CDirectConnection>> ending;
    for (auto it = m_Pending.begin(); it != m_Pending.end();) {
        if ((*it)->GetAccount() == account) {
            // Moved aside first, so the connections are destroyed when this method returns, with
            // m_Pending already consistent.
            ending.push_back(std::move(*it));
            it = m_Pending.erase(it);
        } else {
            ++it;
        }
    }
}

// Called from inside the connection: it must not be deleted before that call returns.
static void DeleteLater(std::unique_ptr<CDirectConnection> connection)
{
    if (!connection)
        return;
    // CallAfter copies its functor, which a captured unique_ptr would not allow, hence the shared
    // pointer.
    std::shared_ptr<CDirectConnection> held(connection.release());
    if (wxTheApp)
        wxTheApp->CallAfter([held]() mutable { held.reset(); });
}

void CDirectListener::Adopt(CDirectConnection& connection)
{
    std::unique_ptr<CDirectConnection> released = Release(connection);
    if (!released)
        return;
    // The session is looked up again at this point; if there is none to receive the connection, it
    // is deleted later instead of posted.
    CServerSession* session = FindSession(released->GetAccount());
    if (!session) {
        DeleteLater(std::move(released));
        return;
    }
    std::unique_ptr<CDirectConnectionBase> handed(released.release());
    PostPayloadEvent(session, EVT_PEER_CONNECTED, std::move(handed));
}

std::unique_ptr<CDirectConnection> CDirectListener::HandOver(CDirectConnection& connection)
{
    return Release(connection);
}

void CDirectListener::Discard(CDirectConnection& connection)
{
    DeleteLater(Release(connection));
}

std::uint16_t GetLocalPunchPort()
{
    return g_LocalPunchPort.load();
}

void StartPeerListener(CClientCore&)
{
    if (g_Listener)
        return;
    CDirectListenerSettings settings = CDirectListenerSettings::FromServerSettings(CServerSettings());
    // FromServerSettings leaves the address at 0, meaning every local address, so the configured
    // one is filled in here.
    settings.Address = GetPeerNetworkSettings().LocalAddress;
    g_Listener = new CDirectListener(settings);
}

void StopPeerListener()
{
    CDirectListener* listener = g_Listener;
    // Cleared before the destruction is scheduled, so GetPeerListener returns null from here on,
    // even while the old object still exists.
    g_Listener = nullptr;
    if (listener)
        listener->DestroyLater();
}

CDirectListener* GetPeerListener()
{
    return g_Listener;
}
