#pragma once
// What the direct connections need from the rest of the program, and the settings of their
// network side. The folders after this one (conversations, transfers, voice, the event log
// windows) plug their handlers in here at start-up; a handler left empty means nobody listens and
// the connection goes on without it. Handlers run on the main thread, except where noted.
//
// InstallPeerServices fills the session's seams (SessionServices.h): the session then makes a
// CDirectConnection for each contact it sends to, and the first login starts the listener.
#include "session/Contact.h"

#include <wx/string.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

class CByteTransport;
class CClientCore;
class CCryptoKeys;
class CPortMappingGateway;

// Result of one offline relay (EVT_OFFLINE_SEND_RESULT).
struct OfflineSendResult
{
    std::int32_t ContactId = 0;
    std::int32_t Result = 0; // the server's answer; 0 when the message could not be delivered
    std::string Number;      // the "Number" of the ConvMsg
};

// The identity-key exchange's share of the handshake, run on the worker thread right after the
// accept answer, on both sides. It reads and writes the transport directly and may replace the
// connection's session key. It must not touch the contact list or windows: it posts.
struct CIdentityExchangeContext
{
    CByteTransport& Transport;
    CCryptoKeys& ConnectionKeys;
    CCryptoKeys& AccountKeys;    // valid while the exchange runs
    bool Outgoing = false;       // this side made the TCP connection
    std::int32_t AccountId = 0;
    std::int32_t ContactId = 0;
    std::int32_t AccountNetwork = 0;
    std::int32_t RsaKeyLevel = 1;
    std::int32_t SessionKeyLevel = 2;
    // Runs `work` on the main thread and waits for it; false when it did not run within the
    // connection's bound or the connection is being stopped (then `work` may still run later, so
    // it must own what it touches). Use it instead of a wait of one's own: a connection that is
    // deleted stops its worker and joins it on the main thread.
    std::function<bool(std::function<void()> work)> CallOnMainThread;
    std::function<bool()> IsStopRequested;
    // Results, kept on the connection.
    int KeyStatus = 0;
    bool KeyVerified = false;
};

class CIdentityKeyExchange
{
public:
    virtual ~CIdentityKeyExchange() = default;
    // Any thread. Whether the account holds an identity key pair (byte 38, answer bit 4).
    virtual bool HoldsIdentityKeys(CCryptoKeys& accountKeys) const = 0;
    // Worker thread. False: a step ran and failed, and the connection attempt ends.
    virtual bool Exchange(CIdentityExchangeContext& context, bool peerTakesPart, bool peerHasKey) = 0;
};

struct CDirectConnectionServices
{
    // A line of an account's event log; a null account means every event-log window. Empty: the
    // event log of core (EventLog.h).
    std::function<void(CClientCore* account, CContact* contact, const wxString& text, const wxString& detail)>
        m_EventLog;
    // Internal diagnostics (any thread); empty: wx's debug log.
    std::function<void(const std::string& text)> m_Trace;
    // The contact's conversation and conference windows.
    std::function<void(CClientCore& account, std::int32_t contactId)> m_PeerDisconnected;
    std::function<void(CClientCore& account, std::int32_t contactId)> m_PeerConnectFailed;
    // Empty: EVT_OFFLINE_SEND_RESULT goes to the account's session.
    std::function<void(CClientCore& account, const OfflineSendResult& result)> m_OfflineSendResult;
    // The Direct Connection Information frame after a failed attempt.
    std::function<void(CClientCore& account, const ContactPtr& contact)> m_ShowConnectionInfo;
    // Voice chat is told when the contact's connection comes up or fails.
    std::function<void(CClientCore& account, std::int32_t contactId, bool connected)> m_VoiceConnectionState;
    // Whether a file transfer of the account waits for a reverse connection from the contact.
    // Empty: the account's transfer registry (FileTransferRegistry.h) is asked.
    std::function<bool(CClientCore& account, std::int32_t contactId)> m_TransferAwaitsReverse;
    std::shared_ptr<CIdentityKeyExchange> m_IdentityExchange;
    // The router's port-mapping service; empty: the UPnP client of this folder.
    std::function<std::unique_ptr<CPortMappingGateway>()> m_MakePortMappingGateway;
};

CDirectConnectionServices& GetDirectConnectionServices();

// Network settings and time bounds of the direct connections. Read on the main thread when a
// connection starts; each worker thread works with its own copy.
struct CPeerNetworkSettings
{
    std::uint16_t PeerPort = 4137;      // where contacts listen
    std::uint16_t PunchOpenPort = 4038; // target of the punch opening toward a contact
    std::uint32_t LocalAddress = 0;     // outgoing sockets bind here (network order); 0: any
    std::map<std::int32_t, std::uint32_t> AccountAddresses; // per account user id, over LocalAddress
    // Announce the acknowledged full-duplex framing; off, this side behaves as an older peer that
    // only knows the turn-taking loop.
    bool DuplexFraming = true;

    std::chrono::milliseconds SocketTimeout{9000};       // connects and handshake reads
    std::chrono::milliseconds FileSocketTimeout{86400000}; // reads and writes of a file connection
    std::chrono::milliseconds KeyExchangeTimeout{9000};  // the peer's enciphered session key
    std::chrono::milliseconds PunchOpenTimeout{2000};
    std::chrono::milliseconds ReverseWait{12000};
    std::chrono::milliseconds ReverseWaitWithPunch{24000};
    std::chrono::milliseconds IdleClose{420000};
    std::chrono::milliseconds MainThreadAnswer{9000};    // a worker's question to the main thread

    std::uint32_t AddressFor(std::int32_t userId) const
    {
        auto found = AccountAddresses.find(userId);
        return found == AccountAddresses.end() ? LocalAddress : found->second;
    }
};

CPeerNetworkSettings& GetPeerNetworkSettings();

// Main thread: fills the session's seams (connection factory, listener start and stop).
void InstallPeerServices();

// Helpers used across the folder.
void TracePeer(const std::string& text);
// Main thread. Writes an event-log line when the account logs connection events (always when
// `always`); a null account goes to every event-log window.
void LogPeerEvent(CClientCore* account, CContact* contact, const wxString& text, const wxString& detail,
                  bool always = false);
