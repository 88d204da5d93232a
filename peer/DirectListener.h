#pragma once
// CDirectListener: the listening side of the direct connections, for every logged-in account.
// It listens on the peer port (4137) and, when the installation uses one, on the punch port
// ("UsePunchPort", "PunchPort"; 0 lets the system choose, and GetLocalPunchPort tells which, for
// the push channel to announce). A small accept thread waits on both sockets and hands each
// accepted socket to the main thread, where it becomes a CDirectConnection whose incoming
// handshake finds the account by the hello's receiver id.
//
// Ownership: the listener owns the connections in their handshake. A connection that completes
// it is handed to its account's session (EVT_PEER_CONNECTED, payload: the connection) exactly
// once and forgotten here; one that fails is deleted here. When an account's session goes away
// first, its connections still in the handshake are stopped and deleted with it.
//
// One listener serves the program (StartPeerListener when the first session registers,
// StopPeerListener after the last); tests may make their own, one per local address. Destroying
// it closes both ports and has the router mappings removed. Main thread only.
#include "core/PeerSocket.h"

#include <wx/event.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <thread>
#include <vector>

class CClientCore;
class CDirectConnection;
class CServerSession;
class CServerSettings;

struct CDirectListenerSettings
{
    std::uint32_t Address = 0; // network order; 0: every local address
    std::uint16_t Port = 4137;
    bool UsePunchPort = false;
    std::uint16_t PunchPort = 0; // 0: chosen by the system

    static CDirectListenerSettings FromServerSettings(const CServerSettings& settings);
};

class CDirectListener : public wxEvtHandler
{
public:
    explicit CDirectListener(const CDirectListenerSettings& settings);
    ~CDirectListener() override;
    CDirectListener(const CDirectListener&) = delete;
    CDirectListener& operator=(const CDirectListener&) = delete;

    bool IsListening() const;
    std::uint16_t GetPort() const { return m_Port; }
    std::uint16_t GetPunchPort() const { return m_PunchPort; }
    std::size_t CountPending() const { return m_Pending.size(); }
    // Deleted on the main thread's next idle time.
    void DestroyLater();

    // From a connection in its handshake.
    void WatchAccount(CDirectConnection& connection, CClientCore& account);
    void Adopt(CDirectConnection& connection);
    void Discard(CDirectConnection& connection);
    // A file connection goes to the account's transfers instead of its session: ownership passes
    // to the caller (null when the listener does not hold it).
    std::unique_ptr<CDirectConnection> HandOver(CDirectConnection& connection);

private:
    class CSessionWatch;
    struct CWatched
    {
        CSessionWatch* Watch = nullptr;
        CClientCore* Account = nullptr;
    };

    void AcceptLoop();
    void OnAccepted(int descriptor);
    void OnSessionGone(CServerSession* session);
    std::unique_ptr<CDirectConnection> Release(CDirectConnection& connection);

    CPeerListenSocket m_MainSocket;
    CPeerListenSocket m_PunchSocket;
    std::uint16_t m_Port = 0;
    std::uint16_t m_PunchPort = 0;
    int m_WakeDescriptor = -1;
    std::atomic<bool> m_Stop{false};
    std::thread m_AcceptThread;
    std::vector<std::unique_ptr<CDirectConnection>> m_Pending;
    std::map<CServerSession*, CWatched> m_Watched;
    bool m_DestroyScheduled = false;
};

// The port the punch socket listens on; 0 when there is none.
std::uint16_t GetLocalPunchPort();

// The program's listener.
void StartPeerListener(CClientCore& account);
void StopPeerListener();
CDirectListener* GetPeerListener();
