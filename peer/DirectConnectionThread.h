#pragma once
// CDirectConnectionThread: the worker of one direct connection. It makes the TCP connection
// (outgoing: directly, through a reverse connection the server brokers, or by NAT punching;
// incoming: a socket the listener accepted), runs the handshake (hello, RSA-protected session
// key, the enciphered 104-byte session record, the accept answer, the identity-key exchange and
// the text-encoding byte) and then the message loop, until the connection ends. A file connection
// (modes 3 and 4) runs the send or receive loop of its transfer instead (FileTransferLoop.h): the
// account's transfers (FileTransferRegistry.h) hand it the record on the main thread, and the
// loop's reports travel back to them through the link.
//
// It touches nothing of the main thread's: it works on the connection's shared link
// (DirectConnectionLink.h) and on a copy of what it needs, made on the main thread when it
// starts; whatever needs the contact list or windows is asked of or posted to the main thread.
// Every post carries the worker's generation, so that a worker that was replaced cannot act on
// the connection any more. Its last act is a post that lets the connection join it.
//
// The thread object is owned by the connection; destroying it asks the worker to stop (every
// wait is cut short and the socket shut) and joins it.
#include "core/PeerSocket.h"
#include "peer/DirectConnectionServices.h"
#include "peer/PeerMessageLoop.h"
#include "peer/PeerSessionRecord.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

class CDirectConnectionLink;
class CSocketTransport;

// The main thread's answers to an incoming worker.
struct IncomingAccount
{
    bool Found = false;
    CCryptoKeys* AccountKeys = nullptr;
    std::int32_t AccountId = 0;
    std::int32_t Network = 0;
    std::int32_t RsaKeyLevel = 1;
    std::int32_t SessionKeyLevel = 2;
};

struct IncomingDecision
{
    std::uint8_t Answer = 0;
    int Mode = 1; // the mode whose rules applied
    std::int32_t ContactId = 0;
};

class CDirectConnectionThread : private CMessageLoopHost
{
public:
    // What an outgoing worker needs, taken on the main thread.
    struct COutgoing
    {
        CCryptoKeys* AccountKeys = nullptr; // lives as long as the connection's owner joins workers
        std::int32_t AccountId = 0;
        std::string AccountName;
        std::int32_t Network = 0;
        std::int32_t RsaKeyLevel = 1;
        std::int32_t SessionKeyLevel = 2;
        bool Detached = false;
        std::int32_t ContactId = 0;
        std::uint32_t ContactAddress = 0;
        bool GiveUpQuietly = false; // no address, the system contact, or whitelisting
        bool ScopePasses = true;
        std::uint16_t LocalPunchPort = 0;
        PeerSessionRecord Hello;
        bool HoldsIdentityKeys = false;
    };

    struct CSetup
    {
        int Generation = 0;
        CPeerNetworkSettings Network;
        std::shared_ptr<CIdentityKeyExchange> Identity;
        COutgoing Outgoing;        // outgoing workers
        int AcceptedSocket = -1;   // incoming workers (owned from the start)
        std::uint64_t SignalBase = 0; // the link's signal count when the worker was made
        std::unique_ptr<CDirectConnectionThread> Previous; // a finishing worker, joined first
    };

    static std::unique_ptr<CDirectConnectionThread> StartOutgoing(std::shared_ptr<CDirectConnectionLink> link,
                                                                  CSetup setup);
    static std::unique_ptr<CDirectConnectionThread> StartIncoming(std::shared_ptr<CDirectConnectionLink> link,
                                                                  CSetup setup);
    ~CDirectConnectionThread() override;
    CDirectConnectionThread(const CDirectConnectionThread&) = delete;
    CDirectConnectionThread& operator=(const CDirectConnectionThread&) = delete;

    int GetGeneration() const { return m_Setup.Generation; }
    // Any thread: cuts a connect of this worker short (its waits end through the link's signal).
    void Interrupt() { m_Abort.Raise(); }
    // Waits for the thread to end (it ends by itself, or after the link's RequestStop).
    void Join();

private:
    enum class EHandshake { Failed, Retry, Connected };

    CDirectConnectionThread(std::shared_ptr<CDirectConnectionLink> link, CSetup setup, bool outgoing);
    void Entry();
    void RunOutgoing();
    void RunIncoming();

    // Outgoing attempts and handshake.
    bool Connect();
    bool GiveUp();
    bool IsAttemptOpen(int descriptor) const;
    bool RequestReverse();
    int ConnectOutgoing();
    int ConnectPunched();
    bool OpenPunch();
    EHandshake Handshake(int descriptor);
    bool RunIdentityExchange(bool peerTakesPart, bool peerHasKey);

    // Incoming handshake.
    bool AcceptIncoming();

    void RunMessageLoop(bool outgoing);
    // Modes 3 and 4: the send or receive loop of the transfer the account's transfers hand over.
    void RunFileLoop();
    void EndOfLoop();

    void Log(const std::string& text, bool always = false);
    void Trace(const std::string& text);
    std::shared_ptr<CSocketTransport> OpenTransport(int descriptor);

    // CMessageLoopHost
    void OnSendingMessage() override;
    void OnMessageReceived(std::unique_ptr<CXmlDocument> message) override;
    void OnTrace(const std::string& text) override;

    std::shared_ptr<CDirectConnectionLink> m_Link;
    CSetup m_Setup;
    CPeerAbort m_Abort;
    bool m_Outgoing;
    int m_Mode = 1;
    std::int32_t m_ContactId = 0;
    std::shared_ptr<CSocketTransport> m_Transport;
    // Incoming: what the main thread told about the account.
    CCryptoKeys* m_AccountKeys = nullptr;
    std::int32_t m_AccountId = 0;
    std::uint64_t m_StreamId = 0; // the stream of the current connection, numbered as it began
    std::int32_t m_AccountNetwork = 0;
    std::int32_t m_RsaKeyLevel = 1;
    std::int32_t m_SessionKeyLevel = 2;
    std::thread m_Thread;
};
