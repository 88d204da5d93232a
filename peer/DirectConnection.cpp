/*
 * Runs the main-thread side of one peer connection, while a worker thread does the dialling,
 * accepting and message traffic. The two share the link object, which holds the send queue, the
 * keys, the route and the connecting and closing flags. An outgoing connection starts its worker
 * when a message or a reconnect calls for it; an incoming one starts it at once and learns its
 * account and contact from the hello and the record. Workers carry a generation number, so that a
 * late report from a replaced worker does not disturb its successor. Messages that cannot go
 * directly leave by the offline path, and arriving ones are posted to the owner or the session.
 */
#include "peer/DirectConnection.h"

#include "core/PeerSocket.h"
#include "core/XmlDocument.h"
#include "core/XmlMessage.h"
#include "peer/ConnectionSetup.h"
#include "peer/DirectConnectionLink.h"
#include "peer/DirectListener.h"
#include "peer/FileTransferRegistry.h"
#include "peer/PeerMessageCodec.h"
#include "peer/ResentMessageFilter.h"
#include "session/ClientCore.h"
#include "session/LanAddress.h"
#include "session/RequestCodes.h"
#include "session/ServerRequest.h"
#include "session/ServerSession.h"

#include <wx/config.h>
#include <wx/intl.h>

#include <algorithm>

using namespace PeerSetup;

namespace {

// Messages that the contact wrote again after our acknowledgement was lost with its connection.
CResentMessageFilter& ResentFilter()
{
    // One filter serves all connections, so a copy that arrives on a replacement connection is
    // still compared with what came over the old one.
    static CResentMessageFilter filter;
    return filter;
}

// Works on a serialised copy of the root, leaving the message intact for delivery. If serialising
// fails the message counts as new: a possible duplicate is preferred to a lost message.
bool IsResentCopy(std::int32_t accountId, std::int32_t contactId, const CResentMessageFilter::CArrival& arrival,
                  const CXmlDocument& message)
{
    CResentMessageFilter& filter = ResentFilter();
    const auto bytes = SerialisePeerMessage(std::make_unique<CXmlNode>(*message.GetRoot()), true);
    if (!bytes || !filter.IsResent(accountId, contactId, arrival, *bytes, CResentMessageFilter::Clock::now()))
        return false;
    TracePeer("Dropping a message the contact sent again after a lost acknowledgement");
    return true;
}

// Limits the automatic reconnects for messages left in the queue. A new message in SendMessage
// sets the count back to zero.
constexpr int kMaxPendingRetries = 5;

// Bounds of the random wait before such a reconnect; SetPendingRetryDelay replaces them.
std::chrono::milliseconds g_PendingRetryShortest{100};
std::chrono::milliseconds g_PendingRetryLongest{600};

// The scope test of CClientCore for an address that may not belong to a contact yet.
bool PassesScope(const CClientCore& account, std::uint32_t peerAddress, char mark)
{
    // '*' passes and 'X' fails without a look at the addresses. Other marks compare the two
    // addresses, so they fail when either one is unknown (zero).
    if (mark == '*' || mark == 'X')
        return mark == '*';
    if (account.GetLanAddress() == 0 || peerAddress == 0)
        return false;
    return CClientCore::PassesNetworkScope(FormatPeerAddress(static_cast<std::uint32_t>(account.GetLanAddress())),
                                           FormatPeerAddress(peerAddress), mark);
}

} // namespace

// Prepares an outgoing connection without starting a thread; Connect does that later. The session
// key is made here, so one object keeps its key across attempts unless the link's keys are renewed
// elsewhere.
CDirectConnection::CDirectConnection(CClientCore* account, ContactPtr contact, wxEvtHandler* owner, int mode)
    : m_Account(account), m_AccountId(account ? account->GetUserId() : 0), m_Contact(std::move(contact)),
      m_Owner(owner), m_Link(CDirectConnectionLink::Create())
{
    Init();
    FillHello(mode);
    if (m_Account)
        m_Link->m_Keys.NewSessionKey(m_Account->GetSessionKeyLevel() * 8);
    if (m_Contact)
        m_Link->m_ContactPunchPort = m_Contact->GetPunchPort();
}

// Takes over an accepted socket. Account and contact are still unset, so MakeSetup fills in only
// the general part; BindIncomingAccount and DecideIncoming supply the rest. The connecting flag is
// set before the worker starts, so the open socket does not yet pass for a finished connection.
CDirectConnection::CDirectConnection(int acceptedSocket, CDirectListener* listener)
    : m_Listener(listener), m_Link(CDirectConnectionLink::Create())
{
    Init();
    m_Link->m_Connecting = true;
    CDirectConnectionThread::CSetup setup = MakeSetup();
    setup.AcceptedSocket = acceptedSocket;
    m_Thread = CDirectConnectionThread::StartIncoming(m_Link, std::move(setup));
}

// Shared by both constructors. Each timer binds under its own id, so the idle and the retry
// handler do not receive each other's ticks.
void CDirectConnection::Init()
{
    m_Link->m_Front = this;
    m_IdleTimer.SetOwner(this);
    Bind(wxEVT_TIMER, &CDirectConnection::OnIdleTimer, this, m_IdleTimer.GetId());
    m_PendingRetryTimer.SetOwner(this);
    Bind(wxEVT_TIMER, &CDirectConnection::OnPendingRetryTimer, this, m_PendingRetryTimer.GetId());
    Bind(wxEVT_SOCKET, &CDirectConnection::OnSocket, this, ID_SOCKET_REQUEST);
}

// The worker is joined while the members it may report to still exist. The link's pointer back to
// this object is cleared afterwards, so whoever still holds the link finds no front.
CDirectConnection::~CDirectConnection()
{
    m_IdleTimer.Stop();
    m_PendingRetryTimer.Stop();
    StopWorker();
    CloseRequestsForReceiver(this);
    m_Requests.clear();
    m_Link->m_Front = nullptr;
    // A connection that is only replaced keeps the record; one that outlives its session drops
    // it. Deleted on a later turn, this may run after the account is gone: only its id is used.
    if (m_AccountId != 0 && !FindClientCore(m_AccountId))
        ResentFilter().ForgetAccount(m_AccountId);
}

void CDirectConnection::ForgetResentMessages(std::int32_t accountId)
{
    ResentFilter().ForgetAccount(accountId);
}

// Blocks until the worker has ended. The stop is requested before the interrupt, so a worker woken
// from a wait already sees it and does not go back to waiting.
void CDirectConnection::StopWorker()
{
    if (!m_Thread)
        return;
    m_Link->RequestStop();
    m_Thread->Interrupt();
    m_Thread->Join();
    m_Thread.reset();
}

// Joins the worker only if the report came from the current one. A stale report would otherwise
// make the main thread wait for a newer worker that is still busy.
void CDirectConnection::ReapWorker(int generation)
{
    if (IsCurrentWorker(generation)) {
        m_Thread->Join();
        m_Thread.reset();
    }
}

// Gathers what the worker needs from the account and the contact on the calling thread, before the
// worker starts. Each call uses up a generation number, so call it only when a worker is about to
// start.
CDirectConnectionThread::CSetup CDirectConnection::MakeSetup()
{
    CDirectConnectionThread::CSetup setup;
    setup.Generation = ++m_Generation;
    setup.Network = GetPeerNetworkSettings();
    setup.Identity = GetDirectConnectionServices().m_IdentityExchange;
    if (!m_Account || !m_Contact)
        return setup;
    CDirectConnectionThread::COutgoing& out = setup.Outgoing;
    CClientCore& account = *m_Account;
    // This is an address, not a copy: the keys must stay alive for as long as the worker uses
    // them.
    out.AccountKeys = &account.GetCryptoKeys();
    out.AccountId = account.GetUserId();
    out.AccountName = account.GetUsername();
    out.Network = account.GetNetwork();
    out.RsaKeyLevel = account.GetRsaKeyLevel();
    out.SessionKeyLevel = account.GetSessionKeyLevel();
    out.Detached = account.IsDetached();
    out.ContactId = m_Contact->GetUserId();
    out.ContactAddress = m_Contact->GetAddress();
    const bool known = account.GetContactList().FindContact(out.ContactId) != nullptr;
    // Three cases give up quietly: a contact without an address, the system contact, and, under
    // whitelisting, a contact that is temporary or not in the list.
    out.GiveUpQuietly = out.ContactAddress == 0 || out.ContactId == SYSTEM_CONTACT_ID ||
                        (account.IsWhitelist() && (!known || m_Contact->IsTemporary()));
    // The scope follows whoever wanted the connection: modes 1 and 3 start here and use the own
    // scopes, while modes 2 and 4 answer the contact's request and use the peer scopes.
    switch (m_Hello.Mode) {
    case MODE_CONVERSATION:
        out.ScopePasses = account.PassesOwnChatScope(*m_Contact);
        break;
    case MODE_FILE:
        out.ScopePasses = account.PassesOwnFileScope(*m_Contact);
        break;
    case MODE_REVERSE_CONVERSATION:
        out.ScopePasses = account.PassesPeerChatScope(*m_Contact);
        break;
    default:
        out.ScopePasses = account.PassesPeerFileScope(*m_Contact);
        break;
    }
    out.LocalPunchPort = GetLocalPunchPort();
    out.Hello = m_Hello;
    out.HoldsIdentityKeys = setup.Identity && setup.Identity->HoldsIdentityKeys(account.GetCryptoKeys());
    return setup;
}

// ---- queries ----

std::int32_t CDirectConnection::GetContactId() const
{
    return m_Contact ? m_Contact->GetUserId() : 0;
}

// A conversation with the user's own id never opens a socket. File modes are left out, so a
// transfer to another login of the same user takes a real connection.
bool CDirectConnection::IsLoopback() const
{
    return m_Account && m_Contact && !IsFileMode(m_Hello.Mode) && m_Contact->GetUserId() == m_Account->GetUserId();
}

// An open socket is not enough, since the set-up exchange may still be running on it; the
// connecting flag has to be clear too.
bool CDirectConnection::IsConnected() const
{
    return IsLoopback() || (m_Link->HasOpenSocket() && !m_Link->m_Connecting.load());
}

bool CDirectConnection::IsConnecting() const
{
    return m_Link->m_Connecting.load();
}

// A failed route blocks Connect and sends messages offline until NotifyClosed puts the route back
// to none.
bool CDirectConnection::HasFailed() const
{
    return !IsLoopback() && m_Link->m_Route.load() == ROUTE_FAILED && !IsConnected();
}

int CDirectConnection::GetRoute() const
{
    return m_Link->m_Route.load();
}

int CDirectConnection::GetMode() const
{
    return m_Link->m_Mode.load();
}

bool CDirectConnection::IsUtf8() const
{
    return m_Link->m_Utf8.load();
}

bool CDirectConnection::UsesDuplexFraming() const
{
    return m_Link->m_AltFraming.load();
}

// Reads 0 unless connected, so a status left over from an earlier connection is not shown.
int CDirectConnection::GetPeerKeyStatus() const
{
    return IsConnected() ? m_Link->m_KeyStatus.load() : 0;
}

bool CDirectConnection::IsPeerKeyVerified() const
{
    return IsConnected() && m_Link->m_KeyVerified.load();
}

std::string CDirectConnection::GetSessionKey() const
{
    return m_Link->m_Keys.GetSessionKey();
}

bool CDirectConnection::HasQueuedMessages() const
{
    return m_Link->m_Queue.HasPending();
}

bool CDirectConnection::IsSendingMessage() const
{
    return m_Link->m_Queue.HasUnconfirmed();
}

wxString CDirectConnection::GetLogLabel(bool transfer) const
{
    if (transfer || IsFileMode(m_Hello.Mode))
        return " " + wxGetTranslation("(File Transfer)");
    return wxString();
}

// ---- sending ----

bool CDirectConnection::Send(std::unique_ptr<CXmlMessage> message, bool queue)
{
    // No message: only make the connection (a conversation the user opened gets ready).
    if (!message) {
        // The result is false even if this starts a connection, because no message was taken.
        SendMessage(nullptr, queue);
        return false;
    }
    // Takes the element out of the message if it owns one, and otherwise copies the one it refers
    // to, so the queue owns its node in either case.
    std::unique_ptr<CXmlNode> element = message->ReleaseElement();
    if (!element && message->GetElement())
        element = std::make_unique<CXmlNode>(*message->GetElement());
    if (!element)
        return false;
    SendMessage(std::move(element), queue);
    return true;
}

// Chooses between three ways: back to the user's own session on a loopback, offline when closing
// or failed, and otherwise the queue. A null message only asks for the connection.
void CDirectConnection::SendMessage(std::unique_ptr<CXmlNode> message, bool important)
{
    if (IsLoopback()) {
        if (!message)
            return;
        // On a loopback the contact id equals the account's own id, so the message looks as if it
        // came from the user.
        SetBuddyId(*message, GetContactId());
        auto document = std::make_shared<CXmlDocument>();
        document->SetRoot(std::move(message));
        // Arrives like a message from a peer, on a later turn of the loop.
        CallAfter([this, document] { OnPeerMessage(document); });
        return;
    }
    if (message) {
        // A new message allows a full set of automatic reconnects again.
        m_PendingRetries = 0;
        if (m_Link->m_Closing.load() || (!IsConnected() && HasFailed())) {
            SendOffline(std::move(message), true);
            return;
        }
        // Queued before Connect, so a new worker finds it waiting. If an attempt is already
        // running, Connect returns at once and the message waits for that attempt.
        m_Link->m_Queue.Append(std::move(message), important);
    }
    if (!IsConnected() && !HasFailed())
        Connect();
}

// Starts an outgoing attempt, or does nothing when one is running, the connection stands, the
// route has failed or the object is closing. Callers may therefore call it freely.
void CDirectConnection::Connect()
{
    if (!m_Account || !m_Contact || IsLoopback())
        return;
    if (m_Link->m_Connecting.load() || IsConnected() || HasFailed() || m_Link->m_Closing.load() ||
        m_Link->IsStopRequested())
        return;
    // Set before the thread exists, so a second call on this thread cannot start another worker.
    m_Link->m_Connecting = true;
    m_Link->m_KeyStatus = 0;
    m_Link->m_KeyVerified = false;
    m_Link->m_ContactPunchPort = m_Contact->GetPunchPort();
    m_ReverseOutstanding = false;
    CDirectConnectionThread::CSetup setup = MakeSetup();
    // Read before the worker starts, so the count marks where this attempt begins.
    setup.SignalBase = m_Link->GetSignalCount();
    // A worker still finishing its loop is joined by the new one, off the main thread.
    if (m_Thread)
        m_Thread->Interrupt();
    setup.Previous = std::move(m_Thread);
    m_Thread = CDirectConnectionThread::StartOutgoing(m_Link, std::move(setup));
}

// Used when the contact asked for a connection back. The tests come before FillHello, since
// rewriting the hello would otherwise change the mode under a running attempt. A contact whose
// direct-retry flag is clear is not dialled.
void CDirectConnection::Reconnect(int mode)
{
    if (!m_Contact || IsConnected() || HasFailed() || !m_Contact->GetDirectRetryFlag() || m_Link->m_Connecting.load())
        return;
    FillHello(mode);
    Connect();
}

// Builds the hello afresh, so nothing from an earlier mode stays in it, and copies the mode to the
// link, where GetMode reads it. It also runs after a reverse connection, to return the object to
// mode 1.
void CDirectConnection::FillHello(int mode)
{
    m_Hello = PeerSessionRecord();
    m_Hello.Mode = static_cast<std::uint8_t>(mode);
    if (m_Account) {
        m_Hello.SenderId = m_Account->GetUserId();
        m_Hello.UserName = m_Account->GetUsername();
    }
    if (m_Contact) {
        m_Hello.ReceiverId = m_Contact->GetUserId();
        // A contact with the same external address is on the same side of the router and is given
        // the LAN address; others get the external one.
        if (m_Account)
            m_Hello.Address = static_cast<std::uint32_t>(m_Contact->IsSameExternal() ? m_Account->GetLanAddress()
                                                                                     : m_Account->GetExternalAddress());
    }
    m_Hello.CanExchangeIdentity = GetDirectConnectionServices().m_IdentityExchange != nullptr;
    m_Link->m_Mode = mode;
}

// ---- closing ----

bool CDirectConnection::Close()
{
    // Does not wait for the worker. The result is true only when both the transport and the thread
    // are gone, so false means the end is still to come.
    m_IdleTimer.Stop();
    m_Link->m_Closing = true;
    m_Link->CloseSocket();
    return !m_Link->GetTransport() && !m_Thread;
}

bool CDirectConnection::Shutdown()
{
    // Only the first call does the work; later calls just report whether the queue, the requests
    // and the worker are finished. The closing flag goes up before the flush, so a message sent
    // from then on goes offline and is not queued.
    if (!m_Link->m_Closing.load()) {
        m_IdleTimer.Stop();
        m_Link->m_Closing = true;
        FlushPending();
        m_Link->RequestStop();
        if (m_Thread)
            m_Thread->Interrupt();
    }
    return !m_Link->m_Queue.HasPending() && m_Requests.empty() && !m_Thread;
}

// Closes the socket and tells the program that the peer is gone, once per connection: the flag is
// cleared again when a connection succeeds. File connections report nothing here, as they are not
// conversation links.
void CDirectConnection::Disconnect()
{
    m_Link->CloseSocket();
    m_Link->m_Connecting = false;
    if (m_Contact && !IsFileMode(m_Hello.Mode) && !m_DisconnectNotified) {
        m_DisconnectNotified = true;
        if (m_Account && GetDirectConnectionServices().m_PeerDisconnected)
            GetDirectConnectionServices().m_PeerDisconnected(*m_Account, GetContactId());
    }
    m_IdleTimer.Stop();
    m_Link->m_Queue.DropDeferred();
}

// Makes a contact reachable again by clearing a failed route, which Connect would otherwise
// refuse. With the direct-retry flag clear nothing changes and the failure stands.
void CDirectConnection::NotifyClosed()
{
    if (!m_Contact || !m_Contact->GetDirectRetryFlag())
        return;
    m_Link->m_Route = ROUTE_NONE;
    if (!IsConnected() && m_Account && GetDirectConnectionServices().m_PeerDisconnected)
        GetDirectConnectionServices().m_PeerDisconnected(*m_Account, GetContactId());
    m_OfflineRelayUsed = false;
}

// Ends the connection at the user's wish and discards what is queued. Nothing is sent offline from
// here.
void CDirectConnection::Drop()
{
    if (IsLoopback())
        return;
    // An attempt under way ends without being counted as failed.
    if (m_Thread) {
        m_Link->Signal(false);
        m_Thread->Interrupt();
    }
    Disconnect();
    // Must precede NotifyClosed, which returns early while the flag is clear.
    if (m_Contact)
        m_Contact->SetDirectRetryFlag(true);
    NotifyClosed();
    m_Link->m_Queue.Clear();
    // Lets OnAttemptFailed recognise this worker's late report and not count it as a failure.
    m_DroppedGeneration = m_Generation;
}

// Drops the connection and then keeps the contact off direct connections. The order matters: Drop
// resets the route and sets the retry flag, so the failed route and the cleared flag have to come
// after it. From then on messages go offline and Reconnect refuses.
void CDirectConnection::Abort()
{
    if (IsLoopback())
        return;
    m_Link->m_Connecting = false;
    m_Link->Signal(false);
    Drop();
    OnConnectFailed(false);
    if (m_Contact)
        m_Contact->SetDirectRetryFlag(false);
}

void CDirectConnection::OnConnectFailed(bool showInfo)
{
    // Set first, so messages sent by the callbacks below take the offline path and do not start
    // another attempt.
    m_Link->m_Route = ROUTE_FAILED;
    const int mode = m_Hello.Mode;
    if (showInfo && (mode == MODE_CONVERSATION || mode == MODE_FILE) && m_Contact && m_Contact->IsOnline() &&
        m_Account) {
        bool show = true;
        if (wxConfigBase* config = m_Account->GetUserConfig()) {
            // Without a stored setting the information is shown.
            config->Read("DCInfo", &show, true);
            config->SetPath("/");
        }
        if (show && GetDirectConnectionServices().m_ShowConnectionInfo)
            GetDirectConnectionServices().m_ShowConnectionInfo(*m_Account, m_Contact);
    }
    // A conversation releases its waiting messages and returns to mode 1, in case the failed
    // attempt was a reverse one. A failed file connection is reported to the transfers by
    // OnAttemptFailed.
    if (!IsFileMode(mode)) {
        FlushPending();
        const CDirectConnectionServices& services = GetDirectConnectionServices();
        if (m_Account && services.m_PeerConnectFailed)
            services.m_PeerConnectFailed(*m_Account, GetContactId());
        if (m_Account && services.m_VoiceConnectionState)
            services.m_VoiceConnectionState(*m_Account, GetContactId(), false);
        FillHello(MODE_CONVERSATION);
    }
}

// Moves the unsent messages of a connection that this one replaces. Returns false for itself or
// another connection type, whose queue stays where it is.
bool CDirectConnection::TakeOverQueue(CDirectConnectionBase& previous)
{
    auto* old = dynamic_cast<CDirectConnection*>(&previous);
    if (!old || old == this)
        return false;
    // Its worker waits for this very connection: it gives up as superseded, not failed.
    old->m_Link->Signal(true);
    old->Close();
    m_Link->m_Queue.AppendAll(old->m_Link->m_Queue.TakeAll());
    // Messages already given up are not part of the takeover, so they are reported now.
    old->ReportGivenUpMessages();
    // If either connection has used the relay, the merged one counts as having used it.
    m_OfflineRelayUsed = m_OfflineRelayUsed || old->m_OfflineRelayUsed;
    return true;
}

// ---- from the worker ----

void CDirectConnection::RestartIdleTimer()
{
    // The timer takes an int, so the setting is held between 1 and 0x7fffffff; a setting of 0
    // becomes 1 millisecond.
    const auto idle = GetPeerNetworkSettings().IdleClose.count();
    m_IdleTimer.Start(static_cast<int>(std::max<long long>(1, std::min<long long>(idle, 0x7fffffff))), wxTIMER_CONTINUOUS);
}

void CDirectConnection::OnIdleTimer(wxTimerEvent&)
{
    // The timer repeats: the first tick closes an idle socket, and a later one that finds it
    // closed stops the timer.
    if (m_Link->HasOpenSocket())
        m_Link->CloseSocket();
    else
        m_IdleTimer.Stop();
}

void CDirectConnection::OnActivity()
{
    RestartIdleTimer();
}

// Takes a message from the worker or from a loopback send. It counts as activity, is tested
// against the local-only kinds and the resent copies, and then goes to ForwardMessage.
void CDirectConnection::OnPeerMessage(const std::shared_ptr<CXmlDocument>& message,
                                      const CResentMessageFilter::CArrival& arrival)
{
    if (!IsLoopback())
        RestartIdleTimer();
    // While closing, the socket is shut, but the message already received is still delivered.
    if (m_Link->m_Closing.load())
        m_Link->CloseSocket();
    if (!message || !message->GetRoot() || IsLocalOnlyMessage(*message->GetRoot()))
        return;
    // An arrival whose stream is 0 skips the filter.
    if (arrival.Stream != 0 && m_Account && IsResentCopy(m_Account->GetUserId(), GetContactId(), arrival, *message))
        return;
    auto owned = std::make_unique<CXmlDocument>();
    // The shared document gives up its root and its hold to a document with a single owner, which
    // the event can carry. The shared one must not be used for its content afterwards.
    owned->SetRoot(message->DetachRoot());
    owned->SetHold(message->TakeHold());
    ForwardMessage(std::move(owned));
}

// Delivers a message by account and contact id, without using any connection object. It goes to
// the account's session, or is dropped if the account or session no longer exists.
void CDirectConnection::DeliverOrphanMessage(std::int32_t accountId, std::int32_t contactId,
                                             const std::shared_ptr<CXmlDocument>& message,
                                             const CResentMessageFilter::CArrival& arrival)
{
    CClientCore* account = FindClientCore(accountId);
    CServerSession* session = account ? FindSession(account) : nullptr;
    // The root is tested first because IsResentCopy dereferences it.
    if (!session || !message || !message->GetRoot() || IsLocalOnlyMessage(*message->GetRoot()) ||
        IsResentCopy(accountId, contactId, arrival, *message))
        return;
    auto owned = std::make_unique<CXmlDocument>();
    owned->SetRoot(message->DetachRoot());
    owned->SetHold(message->TakeHold());
    PostPayloadEvent(session, EVT_XML_MESSAGE, std::move(owned));
}

void CDirectConnection::ForwardMessage(std::unique_ptr<CXmlDocument> document)
{
    if (!document || !document->GetRoot())
        return;
    // The owner comes first, and the account's session stands in when there is none.
    wxEvtHandler* target = m_Owner.get();
    if (!target)
        target = FindSession(m_Account);
    PostPayloadEvent(target, EVT_XML_MESSAGE, std::move(document));
}

void CDirectConnection::LogConnectionEvent(const std::string& text, bool always)
{
    const wxString line = wxGetTranslation(wxString::FromUTF8(text)) + GetLogLabel();
    const wxString detail = m_Contact ? wxString::FromUTF8(FormatPeerAddress(m_Contact->GetAddress())) : wxString();
    // Before account and contact are known the line is logged without them, and the always flag is
    // forced on.
    if (!m_Account || !m_Contact)
        LogPeerEvent(nullptr, nullptr, line, detail, true);
    else
        LogPeerEvent(m_Account, m_Contact.get(), line, detail, always);
}

// The worker wants the contact to connect back, so the server is asked to pass that on. The
// outstanding mark is what lets DecideIncoming on another connection accept mode 2 from this
// contact as a real reverse connection.
void CDirectConnection::OnReverseRequest(int generation)
{
    if (!IsCurrentWorker(generation) || !m_Account || !m_Contact)
        return;
    m_AwaitingReverse = true;
    m_ReverseOutstanding = true;
    const std::int32_t code = IsFileMode(m_Hello.Mode) ? REQ_REVERSE_CONNECT_FILE : REQ_REVERSE_CONNECT;
    // Kept in the list, because Shutdown does not report completion while requests are open.
    if (CServerRequest* request = m_Account->SendRequest(this, code, GetContactId()))
        m_Requests.push_back(request);
}

void CDirectConnection::OnOutgoingConnected(int generation, int mode)
{
    if (!IsCurrentWorker(generation))
        return;
    m_ReverseOutstanding = false;
    if (IsFileMode(mode)) {
        // A file connection is nobody's conversation link, and a long file is no idle link.
        return;
    }
    // Allows one disconnect notice for this new connection.
    m_DisconnectNotified = false;
    // After a reverse success the object is an ordinary conversation link, so a later reconnect
    // dials in mode 1.
    if (mode == MODE_CONVERSATION || mode == MODE_REVERSE_CONVERSATION)
        FillHello(MODE_CONVERSATION);
    RestartIdleTimer();
    if (m_Account) {
        if (GetSessionServices().m_PeerConnected)
            GetSessionServices().m_PeerConnected(*m_Account, GetContactId());
        if (GetDirectConnectionServices().m_VoiceConnectionState)
            GetDirectConnectionServices().m_VoiceConnectionState(*m_Account, GetContactId(), true);
    }
}

// Cleans up after an attempt that ended without a connection. The worker is reaped and the
// connecting flag cleared before the failure is handled, so the callbacks see an idle object.
void CDirectConnection::OnAttemptFailed(int generation, int mode)
{
    if (!IsCurrentWorker(generation))
        return;
    ReapWorker(generation);
    m_Link->m_Connecting = false;
    m_ReverseOutstanding = false;
    // Superseded by the contact's own connection, or dropped by the user: not a failure.
    if (mode != MODE_SUPERSEDED && mode != MODE_REVERSE_FILE && generation != m_DroppedGeneration)
        OnConnectFailed(mode == MODE_CONVERSATION || mode == MODE_FILE);
    Disconnect();
    // Last: the transfers may let go of this connection (it is then deleted later).
    if (IsFileMode(mode) && generation != m_DroppedGeneration)
        ReportTransferCantConnect(*this, mode);
    // Sent for a dropped attempt too, since a transfer may be waiting for the worker to go.
    if (IsFileMode(mode))
        ReportTransferWorkerGone(*this);
}

void CDirectConnection::OnWorkerEnded(int generation)
{
    // Comes before the generation test: given-up messages lie in the shared queue and need
    // reporting whichever worker left them.
    ReportGivenUpMessages();
    if (!IsCurrentWorker(generation))
        return;
    ReapWorker(generation);
    // Runs before the retry is planned, so that a new attempt starts from a closed socket and a
    // clear connecting flag.
    Disconnect();
    // A message cut off before its acknowledgement is back in the queue: while closing it goes to
    // the server like the rest (log-off waits for the queue), else the connection comes back.
    if (m_Link->m_Closing.load())
        FlushPending();
    else
        SchedulePendingRetry();
    // Last: a transfer waiting for this worker to go starts again (and lets go of this
    // connection, which is then deleted later).
    ReportTransferWorkerGone(*this);
}

void CDirectConnection::ReportGivenUpMessages()
{
    // Taking the messages out of the queue makes sure each is reported once.
    for (auto& message : m_Link->m_Queue.TakeGivenUp()) {
        if (!message)
            continue;
        TracePeer("Giving up on a message the contact's connection ended on " +
                  std::to_string(CPeerSendQueue::MaxReturns) + " times");
        // Not relayed: the relay sends whatever heads the queue when its request connects, and
        // this connection may be running again by then. Shown as not sent; the user decides.
        if (message->GetName() == "ConvMsg")
            PostOfflineResult(0, PeerChildText(*message, "Number"));
    }
}

void CDirectConnection::SetPendingRetryDelay(std::chrono::milliseconds shortest, std::chrono::milliseconds longest)
{
    // The shortest wait is at least 1 millisecond and the longest is never below it, so their
    // difference cannot be negative. Passing 0 and 0 gives a fixed wait of 1 millisecond.
    g_PendingRetryShortest = std::max(std::chrono::milliseconds(1), shortest);
    g_PendingRetryLongest = std::max(g_PendingRetryShortest, longest);
}

// Plans one more connection for messages left in the queue after the worker ended. It does nothing
// for loopback and file connections, for a failed or closing one, or once the retries are used up.
void CDirectConnection::SchedulePendingRetry()
{
    if (!m_Account || !m_Contact || IsLoopback() || IsFileMode(m_Hello.Mode) || !m_Link->m_Queue.HasPending() ||
        m_Link->m_Closing.load() || m_Link->IsStopRequested() || HasFailed() || !m_Contact->GetDirectRetryFlag() ||
        m_PendingRetries >= kMaxPendingRetries)
        return;
    ++m_PendingRetries;
    // With the bounds 100 and 600 the span is 500, the remainder modulo 501 lies in 0 to 500, and
    // the wait is 100 to 600 milliseconds. The random part makes it unlikely that both ends dial
    // at the same moment.
    const auto span = static_cast<std::uint32_t>((g_PendingRetryLongest - g_PendingRetryShortest).count());
    std::uint32_t jitter = 0;
    if (span > 0) {
        const std::string bytes = CCryptoKeys::RandomBytes(sizeof jitter);
        for (unsigned char byte : bytes)
            jitter = (jitter << 8) | byte;
        jitter %= span + 1;
    }
    const auto delay = g_PendingRetryShortest.count() + static_cast<long long>(jitter);
    m_PendingRetryTimer.StartOnce(static_cast<int>(std::min<long long>(delay, 0x7fffffff)));
}

void CDirectConnection::OnPendingRetryTimer(wxTimerEvent&)
{
    // During the wait the queue may have emptied or the contact may have connected, and then no
    // attempt is needed.
    if (m_Link->m_Queue.HasPending() && !IsConnected())
        Connect();
}

// Ties an incoming connection to the account named as receiver and returns what the worker needs
// to go on. If no such account is loaded, Found stays false and the connection stays unbound.
IncomingAccount CDirectConnection::BindIncomingAccount(std::int32_t receiverId)
{
    IncomingAccount result;
    CClientCore* account = FindClientCore(receiverId);
    if (!account)
        return result;
    m_Account = account;
    // Kept separately because the destructor needs the id when the account object may be gone.
    m_AccountId = account->GetUserId();
    if (m_Listener)
        m_Listener->WatchAccount(*this, *account);
    result.Found = true;
    result.AccountKeys = &account->GetCryptoKeys();
    result.AccountId = account->GetUserId();
    result.Network = account->GetNetwork();
    result.RsaKeyLevel = account->GetRsaKeyLevel();
    result.SessionKeyLevel = account->GetSessionKeyLevel();
    return result;
}

// Collects the facts for the accept rules, and on acceptance binds the contact. Returning the
// untouched result is the refusal.
IncomingDecision CDirectConnection::DecideIncoming(const PeerSessionRecord& record)
{
    IncomingDecision result;
    CClientCore* account = FindClientCore(record.ReceiverId);
    // The record must name the account already bound to this connection, not merely one that
    // exists.
    if (!account || account != m_Account)
        return result;
    CContactList& list = account->GetContactList();
    ContactPtr contact = list.FindContact(record.SenderId);
    const bool temporary = !contact || contact->IsTemporary();
    // The address known for the contact takes precedence over the one the peer claims; the claim
    // is used only when there is none.
    const std::uint32_t peerAddress = contact && contact->GetAddress() != 0 ? contact->GetAddress() : record.Address;

    AcceptFacts facts;
    facts.Mode = record.Mode;
    facts.ReceiverIsAccount = record.ReceiverId == account->GetUserId();
    facts.AccountInvisible = account->IsInvisible();
    facts.Visibility = contact ? contact->GetVisibility() : 0;
    facts.Temporary = temporary;
    facts.SenderIsAccount = record.SenderId == account->GetUserId();
    // The request was made on the session's own connection to this contact, so the mark is looked
    // up there and not on this object.
    if (CServerSession* session = FindSession(account)) {
        auto* existing = dynamic_cast<CDirectConnection*>(session->FindConnection(record.SenderId));
        facts.ReverseOutstanding = existing && existing != this && existing->IsReverseOutstanding();
    }
    const CDirectConnectionServices& services = GetDirectConnectionServices();
    CFileTransferRegistry* transfers = FindFileTransferRegistry(account);
    // For mode 4 the transfers know who is expected, and their answer replaces the one from the
    // conversation link.
    if (record.Mode == MODE_REVERSE_FILE) {
        if (services.m_TransferAwaitsReverse)
            facts.ReverseOutstanding = services.m_TransferAwaitsReverse(*account, record.SenderId);
        else
            facts.ReverseOutstanding = transfers && transfers->AwaitsReverse(record.SenderId);
    }
    facts.Whitelist = account->IsWhitelist();
    // An unknown sender has no flag that could bar it.
    facts.DirectRetry = !contact || contact->GetDirectRetryFlag();
    facts.PeerChatScope = PassesScope(*account, peerAddress, account->GetScopeMark(CClientCore::SCOPE_PEER_CHATS));
    facts.PeerFileScope = PassesScope(*account, peerAddress, account->GetScopeMark(CClientCore::SCOPE_PEER_FILES));
    facts.OwnChatScope = PassesScope(*account, peerAddress, account->GetScopeMark(CClientCore::SCOPE_OWN_CHATS));
    facts.OwnFileScope = PassesScope(*account, peerAddress, account->GetScopeMark(CClientCore::SCOPE_OWN_FILES));
    // File connections need the account's transfers to take them.
    facts.FileTransfersAvailable = transfers != nullptr;
    facts.HoldsIdentityKeys = services.m_IdentityExchange && services.m_IdentityExchange->HoldsIdentityKeys(account->GetCryptoKeys());

    facts.Duplex = GetPeerNetworkSettings().DuplexFraming;
    // The namespace is written out because the member function of the same name would hide the
    // rule function.
    const AcceptDecision decision = PeerSetup::DecideIncoming(facts);
    if (decision.Answer == ANSWER_REFUSED) {
        TracePeer(decision.Trace);
        return result;
    }
    // Only an accepted stranger is added, so refused ones leave no entry in the contact list.
    if (!contact) {
        // The name travels into file names (keys, logs): only its safe form is kept.
        contact = list.AddContact(SafeContactName(record.UserName), record.SenderId, CContactList::HiddenGroupName,
                                  std::string(), true, 0, record.Address, false, 'D', 'D', -1, 0);
        if (!contact)
            return result;
    }
    // The claimed address only fills a gap and never overwrites a known one.
    if (contact->GetAddress() == 0)
        contact->SetAddress(record.Address, false);
    m_Contact = contact;
    m_TemporaryPeer = temporary;
    m_Link->m_ContactPunchPort = contact->GetPunchPort();
    // The judged mode is stored, not the claimed one: an unrequested mode 2 goes on as mode 1.
    m_Hello.Mode = static_cast<std::uint8_t>(decision.JudgedMode);
    m_Link->m_Mode = decision.JudgedMode;
    result.Answer = decision.Answer;
    result.Mode = decision.JudgedMode;
    result.ContactId = contact->GetUserId();
    return result;
}

// Passes the finished connection from the listener to its lasting owner: the account's transfers
// for file modes, otherwise whatever the listener adopts it into.
void CDirectConnection::OnIncomingConnected(int generation, int mode)
{
    if (!IsCurrentWorker(generation))
        return;
    if (IsFileMode(mode)) {
        // A transfer connection belongs to the account's transfers, never to the session's
        // conversation links; its worker asks them for the file to run next.
        FillHello(mode);
        if (m_TemporaryPeer)
            PostSessionEvent(FindSession(m_Account), EVT_LOOKUP_USER, GetContactId());
        CDirectListener* listener = m_Listener;
        m_Listener = nullptr;
        // The returned pointer owns this very object. It goes to the transfers, or to deferred
        // deletion when the account has none, and nothing here touches the object afterwards.
        std::unique_ptr<CDirectConnection> owned = listener ? listener->HandOver(*this) : nullptr;
        if (CFileTransferRegistry* transfers = FindFileTransferRegistry(m_Account))
            transfers->TakeIncoming(std::move(owned));
        else
            DeleteConnectionLater(std::move(owned));
        return;
    }
    m_DisconnectNotified = false;
    FillHello(MODE_CONVERSATION);
    RestartIdleTimer();
    // A temporary contact has only the name the peer claimed, so the session is asked to look the
    // user up.
    if (m_TemporaryPeer)
        PostSessionEvent(FindSession(m_Account), EVT_LOOKUP_USER, GetContactId());
    if (m_Listener) {
        CDirectListener* listener = m_Listener;
        // Cleared before the handover, so this object no longer points to the listener once it has
        // a new owner.
        m_Listener = nullptr;
        listener->Adopt(*this);
    }
}

// Ends an incoming connection that was refused or broke off during set-up. Discard comes last
// because the object may not outlive it.
void CDirectConnection::OnIncomingFailed(int generation)
{
    if (!IsCurrentWorker(generation))
        return;
    ReapWorker(generation);
    LogConnectionEvent("Incoming connection denied/failed", false);
    m_Link->m_Connecting = false;
    if (m_Listener) {
        CDirectListener* listener = m_Listener;
        m_Listener = nullptr;
        listener->Discard(*this);
    }
}

// ---- program-wide ----

void ConnectBackToContact(CClientCore& account, std::int32_t contactId, bool file)
{
    // Answers a contact's request to be connected to. Nothing happens without a session, for an
    // unknown contact or for the system contact.
    CServerSession* session = FindSession(&account);
    ContactPtr contact = account.GetContactList().FindContact(contactId);
    if (!session || !contact || contactId == SYSTEM_CONTACT_ID)
        return;
    if (file) {
        // A file goes on a connection of its own, never on the conversation link.
        if (CFileTransferRegistry* transfers = FindFileTransferRegistry(&account))
            transfers->ConnectBack(contact);
        else
            TracePeer("Ignoring a reverse file connection request from " + std::to_string(contactId) +
                      ": no file transfers for this account");
        return;
    }
    // An existing connection is reused, so a conversation keeps one link and its queue.
    CDirectConnectionBase* base = session->FindConnection(contactId);
    if (!base) {
        const auto& create = GetSessionServices().m_CreateDirectConnection;
        // Created in mode 1; Reconnect below changes the mode before dialling.
        std::unique_ptr<CDirectConnectionBase> made = create ? create(account, contact, *session, 1) : nullptr;
        if (!made)
            return;
        // The plain pointer is taken before the move, which leaves the owning one empty; from then
        // on the session owns the connection.
        base = made.get();
        session->AdoptConnection(std::move(made));
    }
    // Reconnect ignores the request if the link is already up, connecting or failed.
    if (auto* connection = dynamic_cast<CDirectConnection*>(base))
        connection->Reconnect(file ? MODE_REVERSE_FILE : MODE_REVERSE_CONVERSATION);
}
