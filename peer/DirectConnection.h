#pragma once
// CDirectConnection: the session between this client and one contact of one account.
//
// Every message for the contact is handed to its connection (SendMessage), which queues it, has
// its worker thread (CDirectConnectionThread) make the TCP connection on demand and send it, and,
// when no direct connection can be made, relays short conversation messages to the server as
// offline messages (request 1136). Messages that arrive are posted to the owner (the account's
// session) as EVT_XML_MESSAGE carrying an owned CXmlDocument (the session's dispatcher takes it).
//
// Ownership and threads: the object lives on the main thread and is owned by the session (or,
// while an accepted socket is in its handshake, by the listener). It shares its queue and state
// with the worker through a CDirectConnectionLink; the worker posts to it and never calls it.
// Deleting it stops and joins the worker, whose every wait can be cut short, so deletion never
// waits on network I/O.
//
// Events it sends (all queued):
//  - EVT_XML_MESSAGE to the owner: a received message (payload CXmlDocument, "BuddyID" set to the
//    contact), also a loopback message and the contact's long away text ("ExtAway").
//  - EVT_PEER_CONNECTED to the account's session (incoming side only, payload: the connection
//    itself, handed over by the listener).
//  - EVT_OFFLINE_SEND_RESULT (payload OfflineSendResult) through the services' handler, or to the
//    session when none is installed.
//  - Window notices (connected, disconnected, connect failed, information frame) through the
//    services' handlers (DirectConnectionServices.h).
#include "peer/DirectConnectionServices.h"
#include "peer/DirectConnectionThread.h"
#include "peer/PeerSessionRecord.h"
#include "peer/ResentMessageFilter.h"
#include "session/SessionEvents.h"
#include "session/SessionServices.h"

#include <wx/event.h>
#include <wx/socket.h>
#include <wx/timer.h>
#include <wx/weakref.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CDirectConnectionLink;
class CDirectListener;
class CServerRequest;
class CXmlDocument;
class CXmlNode;

wxDECLARE_EVENT(EVT_OFFLINE_SEND_RESULT, CSessionEvent); // payload OfflineSendResult

class CDirectConnection : public wxEvtHandler, public CDirectConnectionBase
{
public:
    // How the connection was last made; steers the order of the next attempts.
    enum ERoute : int
    {
        ROUTE_NONE = 0,
        ROUTE_DIRECT = 1,      // we reached the contact's port
        ROUTE_REVERSE = 2,     // the contact connected back on our request
        ROUTE_PUNCHED_IN = 3,  // the contact came in through our punch port
        ROUTE_PUNCHED_OUT = 4, // we reached the contact's punch port
        ROUTE_FAILED = 5
    };

    // A conversation (or on-demand) connection; does not connect yet.
    CDirectConnection(CClientCore* account, ContactPtr contact, wxEvtHandler* owner, int mode = 1);
    // A socket the listener accepted (the descriptor is taken): starts the incoming handshake,
    // which finds the account and contact.
    CDirectConnection(int acceptedSocket, CDirectListener* listener);
    ~CDirectConnection() override;
    CDirectConnection(const CDirectConnection&) = delete;
    CDirectConnection& operator=(const CDirectConnection&) = delete;

    // CDirectConnectionBase (main thread). `queue` is the important flag of SendMessage.
    std::int32_t GetContactId() const override;
    bool Send(std::unique_ptr<CXmlMessage> message, bool queue) override;
    bool IsConnected() const override;
    bool IsSecure() const override { return IsPeerKeyVerified(); }
    int GetKeyStatus() const override { return GetPeerKeyStatus(); }
    bool HasFailed() const override;
    void Drop() override;
    void Abort() override;
    bool Shutdown() override;
    bool TakeOverQueue(CDirectConnectionBase& previous) override;

    // Commands (main thread).
    // `important`: the send queue; else the deferred queue (dropped on disconnect).
    void SendMessage(std::unique_ptr<CXmlNode> message, bool important);
    void Connect();
    // The server's reverse-connection notice: connect back in this mode (2 or 4).
    void Reconnect(int mode);
    void FillHello(int mode);
    void FlushPending();
    // Takes a "ConvMsg" with a "Msg" child for relay (anything else is freed) and starts one
    // offline request; true when the message was taken.
    bool SendOffline(std::unique_ptr<CXmlNode> message, bool enqueue);
    bool Close();
    void Disconnect();
    void NotifyClosed();
    void OnConnectFailed(bool showInfo);
    void SetOwner(wxEvtHandler* owner) { m_Owner = owner; }

    // Queries (main thread).
    bool IsLoopback() const;
    bool IsConnecting() const;
    bool IsAwaitingReverse() const { return m_AwaitingReverse; }
    // A reverse request is out and the attempt that made it still waits.
    bool IsReverseOutstanding() const { return m_ReverseOutstanding; }
    bool HasWorker() const { return m_Thread != nullptr; }
    int GetRoute() const;
    int GetMode() const;
    bool IsUtf8() const;
    bool UsesDuplexFraming() const;
    int GetPeerKeyStatus() const;
    bool IsPeerKeyVerified() const;
    // " (File Transfer)" (translated) for file connections, else empty.
    wxString GetLogLabel(bool transfer = false) const;
    const PeerSessionRecord& GetHello() const { return m_Hello; }
    CClientCore* GetAccount() const { return m_Account; }
    const ContactPtr& GetContact() const { return m_Contact; }
    std::size_t CountRequests() const { return m_Requests.size(); }
    bool HasQueuedMessages() const;
    // A message is on the wire and its last acknowledgement has not come yet.
    bool IsSendingMessage() const;
    bool IsOfflineRelayUsed() const { return m_OfflineRelayUsed; }
    // The session key both ends of the connection hold (bytes; a voice call enciphers with it).
    std::string GetSessionKey() const;

    // A connection that ends while messages still wait (one was cut off before its
    // acknowledgement, or came with a take-over) connects again after a random pause in this
    // range, at most a few times in a row; the random pause keeps two sides whose connections
    // crossed from crossing again. Tests shorten it.
    static void SetPendingRetryDelay(std::chrono::milliseconds shortest, std::chrono::milliseconds longest);

    // From the worker, through the link (main thread).
    void OnActivity();
    // `arrival`: where the worker read it (stream 0: not from a peer); a copy of a message the
    // contact sent again is dropped (ResentMessageFilter.h).
    void OnPeerMessage(const std::shared_ptr<CXmlDocument>& message,
                       const CResentMessageFilter::CArrival& arrival = {});
    // A message that arrived on a connection deleted before it could pass it on (it was replaced
    // by the contact's own connection): straight to the account's session.
    static void DeliverOrphanMessage(std::int32_t accountId, std::int32_t contactId,
                                     const std::shared_ptr<CXmlDocument>& message,
                                     const CResentMessageFilter::CArrival& arrival);
    // The account's session ends: the messages its contacts sent belong to no later login.
    static void ForgetResentMessages(std::int32_t accountId);
    void LogConnectionEvent(const std::string& text, bool always);
    void OnReverseRequest(int generation);
    void OnOutgoingConnected(int generation, int mode);
    void OnAttemptFailed(int generation, int mode);
    void OnWorkerEnded(int generation);
    IncomingAccount BindIncomingAccount(std::int32_t receiverId);
    IncomingDecision DecideIncoming(const PeerSessionRecord& record);
    void OnIncomingConnected(int generation, int mode);
    void OnIncomingFailed(int generation);

private:
    void Init();
    bool IsCurrentWorker(int generation) const { return m_Thread && m_Thread->GetGeneration() == generation; }
    // Joins and forgets the worker of that generation (it has posted its last event).
    void ReapWorker(int generation);
    void StopWorker();
    void RestartIdleTimer();
    void OnIdleTimer(wxTimerEvent& event);
    void SchedulePendingRetry();
    // Messages the queue gave up on (the contact's connection kept ending on them): reported as
    // not sent.
    void ReportGivenUpMessages();
    void OnPendingRetryTimer(wxTimerEvent& event);
    void OnSocket(wxSocketEvent& event);
    void ForwardMessage(std::unique_ptr<CXmlDocument> document);
    CDirectConnectionThread::CSetup MakeSetup();

    // Offline relay and reverse requests (DirectConnectionOffline.cpp).
    void OnOfflineSocket(CServerRequest& request, wxSocketNotify kind);
    void OnOfflineConnected(CServerRequest& request);
    void OnOfflineInput(CServerRequest& request);
    void OnOfflineLost(CServerRequest& request);
    void OnReverseSocket(CServerRequest& request, wxSocketNotify kind);
    void PostOfflineResult(std::int32_t result, const std::string& number);
    void ForgetRequest(CServerRequest& request);

    CClientCore* m_Account = nullptr;
    std::int32_t m_AccountId = 0; // what the destructor may use: the account can be gone by then
    ContactPtr m_Contact;
    wxWeakRef<wxEvtHandler> m_Owner;
    CDirectListener* m_Listener = nullptr;
    std::shared_ptr<CDirectConnectionLink> m_Link;
    std::unique_ptr<CDirectConnectionThread> m_Thread;
    int m_Generation = 0;
    int m_DroppedGeneration = -1; // an attempt the user dropped does not count as failed
    PeerSessionRecord m_Hello;
    wxTimer m_IdleTimer;
    wxTimer m_PendingRetryTimer;
    int m_PendingRetries = 0; // automatic reconnects since the last new message
    std::vector<CServerRequest*> m_Requests;
    bool m_AwaitingReverse = false;
    bool m_ReverseOutstanding = false;
    bool m_OfflineRelayUsed = false;
    bool m_Adopted = false;
    bool m_TemporaryPeer = false;
    bool m_DisconnectNotified = true;
};

// The server's reverse-connection notice for an account (what its notice handler calls): the
// contact asked us to connect back. Makes the contact's connection when there is none.
void ConnectBackToContact(CClientCore& account, std::int32_t contactId, bool file);

