/*
 * Runs one peer connection on a worker thread of its own, from the first connect or the accepted
 * socket to the closing report. Entry waits for the worker it replaces; then an outgoing worker
 * looks for a route and opens the handshake, while an incoming one answers it, and both end in the
 * same message or file loop. Keys, route, flags and queue live in the link shared with the main
 * thread. The worker does not call the connection object from its own thread: it posts reports
 * through PostToFront, or asks with AskMainThread and waits a bounded time.
 */
#include "peer/DirectConnectionThread.h"

#include "core/XmlDocument.h"
#include "peer/BlockCodec.h"
#include "peer/ConnectionSetup.h"
#include "peer/DirectConnection.h"
#include "peer/DirectConnectionLink.h"
#include "peer/DuplexMessageLoop.h"
#include "peer/FileTransferRegistry.h"
#include "peer/FileTransferSetup.h"
#include "peer/MessageLoop.h"
#include "peer/PeerHello.h"
#include "peer/RecordFraming.h"
#include "peer/ResentMessageFilter.h"
#include "peer/SocketTransport.h"

#include <wx/app.h>

#include <mutex>

using namespace PeerSetup;

namespace {

// RequestReverse refuses this id, so an attempt toward it ends there instead of waiting for a
// connection back.
constexpr std::int32_t kSystemContactId = 5;

// The file loops' reports, carried to the main thread by the link: a connection that is gone by
// then hears nothing, and nothing of the main thread is touched here.
class CTransferReporter : public CFileTransferObserver
{
public:
    explicit CTransferReporter(std::shared_ptr<CDirectConnectionLink> link) : m_Link(std::move(link)) {}

    void OnTransferEvent(EFileTransferEvent event, CFileTransfer&) override
    {
        // Only the event value is captured. The transfer reference is left out because the lambda
        // runs later, when the worker may have moved on.
        m_Link->PostToFront([event](CDirectConnection& connection) { ReportTransferEvent(connection, event); });
    }
    void OnFileNotice(const std::string& kind, const std::string& text) override
    {
        m_Link->PostToFront(
            [kind, text](CDirectConnection& connection) { PostTransferNotice(connection, kind, text); });
    }
    void OnConnectionLog(const std::string& event) override
    {
        m_Link->PostToFront([event](CDirectConnection& connection) { connection.LogConnectionEvent(event, false); });
    }

private:
    std::shared_ptr<CDirectConnectionLink> m_Link;
};

} // namespace

// The object is complete before its thread starts, since Entry reads the members at once. The
// thread holds a bare pointer to it, which stays valid because the destructor joins before the
// members go.
std::unique_ptr<CDirectConnectionThread> CDirectConnectionThread::StartOutgoing(
    std::shared_ptr<CDirectConnectionLink> link, CSetup setup)
{
    std::unique_ptr<CDirectConnectionThread> thread(new CDirectConnectionThread(std::move(link), std::move(setup), true));
    thread->m_Thread = std::thread(&CDirectConnectionThread::Entry, thread.get());
    return thread;
}

std::unique_ptr<CDirectConnectionThread> CDirectConnectionThread::StartIncoming(
    std::shared_ptr<CDirectConnectionLink> link, CSetup setup)
{
    std::unique_ptr<CDirectConnectionThread> thread(new CDirectConnectionThread(std::move(link), std::move(setup), false));
    thread->m_Thread = std::thread(&CDirectConnectionThread::Entry, thread.get());
    return thread;
}

CDirectConnectionThread::CDirectConnectionThread(std::shared_ptr<CDirectConnectionLink> link, CSetup setup, bool outgoing)
    : m_Link(std::move(link)), m_Setup(std::move(setup)), m_Outgoing(outgoing)
{
    // An incoming worker leaves these at their defaults and learns them in AcceptIncoming, from
    // the main thread's answers.
    if (outgoing) {
        m_Mode = m_Setup.Outgoing.Hello.Mode;
        m_ContactId = m_Setup.Outgoing.ContactId;
        m_AccountKeys = m_Setup.Outgoing.AccountKeys;
        m_AccountId = m_Setup.Outgoing.AccountId;
        m_AccountNetwork = m_Setup.Outgoing.Network;
        m_RsaKeyLevel = m_Setup.Outgoing.RsaKeyLevel;
        m_SessionKeyLevel = m_Setup.Outgoing.SessionKeyLevel;
    }
}

CDirectConnectionThread::~CDirectConnectionThread()
{
    // The stop request comes first, so that a worker woken from a wait already finds it and does
    // not begin another step that would hold up the join.
    if (m_Thread.joinable()) {
        m_Link->RequestStop();
        Interrupt();
        m_Thread.join();
    }
    // RunIncoming sets this to -1 as it takes the descriptor over. A value still here belongs to
    // no transport, so it is closed here and not twice.
    if (m_Setup.AcceptedSocket >= 0)
        ClosePeerSocket(m_Setup.AcceptedSocket);
}

// Waits without a bound and without asking the worker to stop: whoever passes a worker on as
// Previous has to see to it that it ends. Afterwards the thread is no longer joinable, so the
// destructor skips its own stop and join.
void CDirectConnectionThread::Join()
{
    if (m_Thread.joinable())
        m_Thread.join();
}

void CDirectConnectionThread::Entry()
{
    // A worker that was replaced finishes first, so that two loops never share the queue.
    if (m_Setup.Previous) {
        m_Setup.Previous->Join();
        m_Setup.Previous.reset();
    }
    if (m_Outgoing)
        RunOutgoing();
    else
        RunIncoming();
}

void CDirectConnectionThread::RunOutgoing()
{
    // Copied into the posted lambdas, as `this` may be gone when they run. It tells the connection
    // which worker a report comes from.
    const int generation = m_Setup.Generation;
    if (!Connect()) {
        // The mode is taken from the setup and not from m_Mode, which GiveUp may have changed to
        // MODE_SUPERSEDED by now.
        Log(FailureText(m_Setup.Outgoing.Hello.Mode));
        if (m_Transport)
            m_Transport->Shutdown();
        // The link is asked once more, because a take-over can arrive after Connect has already
        // given up for another reason.
        const int mode = m_Link->IsSuperseded() ? MODE_SUPERSEDED : m_Mode;
        m_Link->PostToFront([generation, mode](CDirectConnection& connection) {
            connection.OnAttemptFailed(generation, mode);
        });
        return;
    }
    if (IsFileMode(m_Mode))
        RunFileLoop();
    else
        RunMessageLoop(true);
    EndOfLoop();
}

void CDirectConnectionThread::RunIncoming()
{
    const int generation = m_Setup.Generation;
    const int descriptor = m_Setup.AcceptedSocket;
    // From here the transport is responsible for the descriptor. Were it left in the setup, the
    // destructor would close the number a second time, when it may already belong to another
    // socket.
    m_Setup.AcceptedSocket = -1;
    const std::string remote = FormatPeerAddress(GetPeerSocketRemoteAddress(descriptor));
    // No account is known before the hello has been read, so the line is written with a null
    // account and contact. It also appears for a caller that then fails the handshake.
    m_Link->PostToFront([remote](CDirectConnection& connection) {
        LogPeerEvent(nullptr, nullptr, "Incoming connection", wxString::FromUTF8(remote), true);
        (void)connection;
    });
    m_Transport = OpenTransport(descriptor);
    if (!AcceptIncoming()) {
        m_Transport->Shutdown();
        // A failed handshake reports only this and returns. EndOfLoop, with its OnWorkerEnded
        // report, is for connections that were established.
        m_Link->PostToFront([generation](CDirectConnection& connection) { connection.OnIncomingFailed(generation); });
        return;
    }
    if (IsFileMode(m_Mode))
        RunFileLoop();
    else
        RunMessageLoop(false);
    EndOfLoop();
}

std::shared_ptr<CSocketTransport> CDirectConnectionThread::OpenTransport(int descriptor)
{
    // Numbered before the handshake: the contact writes nothing on it before our end has begun.
    m_StreamId = CResentMessageFilter::NewStream();
    auto transport = std::make_shared<CSocketTransport>(descriptor, true, m_Setup.Network.SocketTimeout);
    // Handed to the link before the first handshake byte, so that a stop from the main thread can
    // shut the socket under a blocking read.
    m_Link->SetTransport(transport);
    return transport;
}

// ---- outgoing ----

bool CDirectConnectionThread::IsAttemptOpen(int descriptor) const
{
    // Connect asks this again before each step. Once a step yields a descriptor, say 7, the
    // remaining steps of the round are skipped; the same happens as soon as the link is closing,
    // stopped or no longer connecting.
    return descriptor < 0 && m_Link->m_Connecting.load() && !m_Link->m_Closing.load() && !m_Link->IsStopRequested();
}

// Returns false in every case, so that Connect can mark the mode and leave in one statement.
bool CDirectConnectionThread::GiveUp()
{
    // A take-over signals while the attempt is still on: the attempt is superseded, not failed.
    if (m_Link->IsSuperseded())
        m_Mode = MODE_SUPERSEDED;
    return false;
}

// Tries the routes in turn until one gives a connection whose handshake succeeds. A forward
// attempt with route 0 and no punch port connects directly, then asks the contact to connect back
// and waits 12 s by default, and at last tries the contact's punch port if one is known. False
// covers both failure and a take-over by the contact's own connection; RunOutgoing tells them
// apart.
bool CDirectConnectionThread::Connect()
{
    const COutgoing& out = m_Setup.Outgoing;
    const CPeerNetworkSettings& network = m_Setup.Network;
    // Leaves before the attempt is written to the log; RunOutgoing still logs and reports the
    // failure.
    if (out.GiveUpQuietly)
        return false;
    Log(AttemptText(m_Mode));
    if (!out.ScopePasses) {
        static const char* const kTraces[] = {
            "", "Outgoing DC connection denied, doesn't pass security check",
            "Outgoing REVERSE DC connection denied, doesn't pass security check",
            "Outgoing file connection denied, doesn't pass security check",
            "Outgoing REVERSE file connection denied, doesn't pass security check"};
        // The mode is the index into the table, and anything outside 1 to 4 uses the empty entry.
        // Mode 3 gives the outgoing file text, mode 7 an empty line.
        Trace(kTraces[m_Mode >= 1 && m_Mode <= 4 ? m_Mode : 0]);
        return false;
    }
    // With a punch port of our own the contact has a further way in to try, so it gets longer: 24
    // s against 12 s with the default settings.
    const std::chrono::milliseconds wait = out.LocalPunchPort ? network.ReverseWaitWithPunch : network.ReverseWait;
    const bool forward = !IsReverseMode(m_Mode);
    // A direct route whose peer never answers the key exchange is tried again at once by the
    // reverse route; that happens at most once per route change.
    for (int round = 0; round < 4; ++round) {
        int descriptor = -1;
        // Read afresh in each round, because Handshake changes the route before it asks for a
        // retry. Within a round the value stays fixed, so a route set by ConnectOutgoing does not
        // alter which steps follow.
        const int route = m_Link->m_Route.load();
        if (forward) {
            // These routes skip the direct connect and begin with the reverse request. The punch
            // comes before the request, so that the way in is open by the time the contact acts on
            // it.
            if (IsAttemptOpen(descriptor) && (route == 2 || route == 4) && out.LocalPunchPort)
                OpenPunch();
            if (IsAttemptOpen(descriptor) && (route == 2 || route == 4)) {
                Log(route == 2 ? "Reverse connection request" : "Outgoing NAT punch connection setup");
                if (!RequestReverse())
                    return GiveUp();
                // Only route 2 with a punch port gets the long wait; route 4 waits the plain
                // ReverseWait even when there is a punch port. A signal ends this attempt, and
                // GiveUp decides whether it counts as superseded.
                if (m_Link->WaitForSignal(route == 2 && out.LocalPunchPort ? wait : network.ReverseWait, m_Setup.SignalBase))
                    return GiveUp();
                Log("Reverse connection timed out");
            }
            if (IsAttemptOpen(descriptor) && (route == 0 || route == 1))
                descriptor = ConnectOutgoing();
            // Reached when the direct connect failed, or at once for route 3, which has no direct
            // step.
            if (IsAttemptOpen(descriptor) && out.LocalPunchPort && (route <= 1 || route == 3))
                OpenPunch();
            if (IsAttemptOpen(descriptor) && (route <= 1 || route == 3)) {
                Log("Reverse connect request");
                if (!RequestReverse())
                    return GiveUp();
                if (m_Link->WaitForSignal(wait, m_Setup.SignalBase))
                    return GiveUp();
                Log("Reverse connect timed out");
            }
            // The port is read from the link now and not at the start, since it is shared and may
            // have been filled in during the waits above.
            if (IsAttemptOpen(descriptor) && m_Link->m_ContactPunchPort.load() > 0 && route <= 4)
                descriptor = ConnectPunched();
        } else {
            // A reverse attempt sends no reverse request of its own. It can only connect out,
            // directly or to the contact's punch port, and after that open its own punch port and
            // wait.
            if (IsAttemptOpen(descriptor) && route <= 1)
                descriptor = ConnectOutgoing();
            if (IsAttemptOpen(descriptor) && m_Link->m_ContactPunchPort.load() > 0 && route <= 4)
                descriptor = ConnectPunched();
            if (descriptor < 0 && m_Link->m_Connecting.load()) {
                if (m_Link->m_Closing.load() || !out.LocalPunchPort || route > 4)
                    return false;
                OpenPunch();
                Log("Incoming NAT punch connection wait");
                // Past the test above there is a punch port, so the wait is the longer one: 24 s
                // by default, and half as much again makes 36 s.
                if (m_Link->WaitForSignal(wait * 3 / 2, m_Setup.SignalBase)) {
                    m_Mode = MODE_SUPERSEDED;
                    return false;
                }
                // The contact's connection would have arrived at the listener by now.
                return false;
            }
        }
        if (descriptor < 0)
            return false;
        // Only Retry goes round the loop again, with the route Handshake has just set. The other
        // two results leave Connect.
        switch (Handshake(descriptor)) {
        case EHandshake::Connected:
            return true;
        case EHandshake::Failed:
            return false;
        case EHandshake::Retry:
            break;
        }
    }
    return false;
}

// True means that the request was posted to the main thread, not that the contact has received it.
// On false the caller gives up altogether, so the contact's punch port is not tried either.
bool CDirectConnectionThread::RequestReverse()
{
    const COutgoing& out = m_Setup.Outgoing;
    if (m_Link->m_Closing.load() || out.ContactId == kSystemContactId)
        return false;
    if (out.Detached || out.ContactId == out.AccountId || m_Link->m_Route.load() == 5)
        return false;
    const int generation = m_Setup.Generation;
    m_Link->PostToFront([generation](CDirectConnection& connection) { connection.OnReverseRequest(generation); });
    return true;
}

int CDirectConnectionThread::ConnectOutgoing()
{
    const CPeerNetworkSettings& network = m_Setup.Network;
    Log("Outgoing connection attempt");
    // Set on each attempt because an earlier round may have left the other value. Handshake copies
    // it into the session record, and the accepting side derives its route from it.
    m_Setup.Outgoing.Hello.Punched = false;
    PeerConnectOptions options;
    options.LocalAddress = network.AddressFor(m_Setup.Outgoing.AccountId);
    options.Timeout = network.SocketTimeout;
    const int descriptor = ConnectPeerSocket({m_Setup.Outgoing.ContactAddress, network.PeerPort}, options,
                                             &m_Abort);
    if (descriptor >= 0) {
        // Stored as soon as TCP stands, before the handshake, because Handshake looks for exactly
        // this route when it decides whether an unanswered key exchange is worth a retry.
        m_Link->m_Route = CDirectConnection::ROUTE_DIRECT;
        Log("Outgoing connection success");
    } else {
        Log("Outgoing connection failed");
    }
    return descriptor;
}

int CDirectConnectionThread::ConnectPunched()
{
    const CPeerNetworkSettings& network = m_Setup.Network;
    Log("Outgoing NAT punch connection attempt");
    m_Setup.Outgoing.Hello.Punched = true;
    PeerConnectOptions options;
    options.LocalAddress = network.AddressFor(m_Setup.Outgoing.AccountId);
    options.Timeout = network.SocketTimeout;
    // Connect has checked that the port is above 0 before it calls this.
    const auto port = static_cast<std::uint16_t>(m_Link->m_ContactPunchPort.load());
    const int descriptor =
        ConnectPeerSocket({m_Setup.Outgoing.ContactAddress, port}, options, &m_Abort);
    if (descriptor >= 0) {
        // With this route an unanswered key exchange ends the attempt instead of starting another
        // round.
        m_Link->m_Route = CDirectConnection::ROUTE_PUNCHED_OUT;
        Log("Outgoing NAT punch connection success");
    } else {
        Log("Outgoing NAT punch connection failed");
    }
    return descriptor;
}

// Connect ignores the result: what counts is that packets left through the router, and they do so
// even when nobody accepts the connection at the other end.
bool CDirectConnectionThread::OpenPunch()
{
    const CPeerNetworkSettings& network = m_Setup.Network;
    Log("Incoming NAT punch connection setup");
    // Packets from our punch port toward the contact open the way through our own router, so
    // that the contact can then reach the punch port. The connection itself is not used.
    PeerConnectOptions options;
    options.LocalAddress = network.AddressFor(m_Setup.Outgoing.AccountId);
    // The router ties the opening to the local port the packets came from, so the socket has to
    // use the punch port itself and not one picked by the system.
    options.LocalPort = m_Setup.Outgoing.LocalPunchPort;
    // Allows the bind while another socket is using the same punch port.
    options.ReusePort = true;
    // A short bound of its own, 2 s by default, since the reverse request or the wait for the
    // contact starts only after this returns.
    options.Timeout = network.PunchOpenTimeout;
    const int descriptor = ConnectPeerSocket({m_Setup.Outgoing.ContactAddress, network.PunchOpenPort}, options,
                                             &m_Abort);
    ClosePeerSocket(descriptor);
    return descriptor >= 0;
}

// The connecting half of the exchange that AcceptIncoming answers, so the order of reads and
// writes must match there. Hello and public key go out first, the enciphered session key comes
// back, and from then on the session record, the answer byte and the encoding byte travel as
// records under that key. The identity exchange sits between answer and encoding.
CDirectConnectionThread::EHandshake CDirectConnectionThread::Handshake(int descriptor)
{
    const COutgoing& out = m_Setup.Outgoing;
    // In a second round this is the transport of the round before, which is shut before the new
    // one takes its place.
    if (m_Transport)
        m_Transport->Shutdown();
    m_Transport = OpenTransport(descriptor);
    CSocketTransport& transport = *m_Transport;
    auto fail = [&] {
        transport.Shutdown();
        return EHandshake::Failed;
    };

    PeerHello hello;
    hello.SenderId = out.AccountId;
    hello.ReceiverId = out.ContactId;
    hello.NetworkId = out.Network;
    hello.UserName = out.AccountName;
    const auto helloBytes = hello.Write();
    const std::string publicKey = m_AccountKeys ? m_AccountKeys->GetSessionPublicKey() : std::string();
    // Without a public key the attempt ends before a byte is sent. Past this test m_AccountKeys is
    // known to be set, which the decryption below relies on.
    if (publicKey.empty() || !transport.WriteAll(helloBytes.data(), helloBytes.size()) ||
        !transport.WriteAll(publicKey.data(), publicKey.size()))
        return fail();

    // The peer sends no length ahead of the cipher, so its size has to follow from the key level:
    // 128 bytes at level 1, 256 at level 2. Both ends must therefore use the same level.
    std::string cipher(static_cast<std::size_t>(m_RsaKeyLevel) * 128, '\0');
    // Applies to this one read; the normal bound is restored right after it, whether or not an
    // answer came.
    transport.SetTimeout(m_Setup.Network.KeyExchangeTimeout);
    const bool answered = transport.ReadExactly(cipher.data(), cipher.size());
    transport.SetTimeout(m_Setup.Network.SocketTimeout);
    if (!answered) {
        transport.Shutdown();
        if (m_Link->m_Route.load() == CDirectConnection::ROUTE_DIRECT && !m_Link->IsStopRequested()) {
            // The peer takes TCP but does not speak: something else sits on its port, or its side
            // cannot reach us back. Try the reverse route at once.
            m_Link->m_Route = IsReverseMode(m_Mode) ? CDirectConnection::ROUTE_PUNCHED_OUT : CDirectConnection::ROUTE_REVERSE;
            Log("Outgoing connection failed");
            return EHandshake::Retry;
        }
        return EHandshake::Failed;
    }
    const auto sessionKey = m_AccountKeys->DecryptWithSessionPrivateKey(cipher);
    // The length must fit the level as well as the decryption succeed: level 2 asks for 16 bytes.
    if (!sessionKey || sessionKey->size() != static_cast<std::size_t>(m_SessionKeyLevel) * 8)
        return fail();
    m_Link->m_Keys.SetSessionKey(*sessionKey);
    if (!transport.IsOpen())
        return fail();

    // Starts from the prepared record, with its mode and punched flag, and overwrites the fields
    // that depend on this worker's own setup. Identity keys are announced only when an exchange is
    // installed to use them.
    PeerSessionRecord record = out.Hello;
    const bool identity = m_Setup.Identity != nullptr;
    record.CanExchangeIdentity = identity;
    record.HoldsIdentityKeys = identity && out.HoldsIdentityKeys;
    record.DuplexFraming = m_Setup.Network.DuplexFraming;
    const auto recordBytes = record.Write();
    CBlockCodec codec(m_Link->m_Keys);
    if (!WritePeerRecord(transport, codec, recordBytes.data(), recordBytes.size()))
        return fail();
    const auto answer = ReadPeerRecord(transport, codec, 1);
    if (!answer || (*answer)[0] == ANSWER_REFUSED)
        return fail();
    const std::uint8_t bits = (*answer)[0];
    // This flag picks the loop in RunMessageLoop. Both ends have to arrive at the same value here,
    // or one would speak a framing that the other does not read.
    m_Link->m_AltFraming = (bits & ANSWER_DUPLEX) != 0;
    // The keys bit counts only together with the accepted bit: an answer carrying the keys bit
    // alone passes false for both arguments.
    if (!RunIdentityExchange((bits & ANSWER_ACCEPTED) != 0,
                             (bits & (ANSWER_ACCEPTED | ANSWER_IDENTITY_KEYS)) == (ANSWER_ACCEPTED | ANSWER_IDENTITY_KEYS)))
        return fail();
    const auto encoding = ReadPeerRecord(transport, codec, 1);
    if (!encoding)
        return fail();
    // Only the value 1 turns UTF-8 on. AcceptIncoming writes 0, so a connection between two ends
    // running this code has it off.
    m_Link->m_Utf8 = (*encoding)[0] == 1;
    Log(SuccessText(m_Mode));
    const int generation = m_Setup.Generation;
    const int mode = m_Mode;
    // Cleared before the report is posted, so that the main thread no longer finds the link
    // connecting when OnOutgoingConnected runs.
    m_Link->m_Connecting = false;
    m_Link->PostToFront([generation, mode](CDirectConnection& connection) {
        connection.OnOutgoingConnected(generation, mode);
    });
    return EHandshake::Connected;
}

// Returns true when there is no exchange installed or no account keys, and the handshake goes on
// without this step. False makes both callers end the attempt.
bool CDirectConnectionThread::RunIdentityExchange(bool peerTakesPart, bool peerHasKey)
{
    if (!m_Setup.Identity || !m_AccountKeys)
        return true;
    // The work is copied into the question, because it may still run after the wait has ended. An
    // empty answer, from a timeout or a stop, becomes false.
    auto callOnMainThread = [this](std::function<void()> work) {
        return m_Link->AskMainThread<bool>([work] { work(); return true; }, m_Setup.Network.MainThreadAnswer)
            .has_value();
    };
    auto isStopRequested = [this] { return m_Link->IsStopRequested(); };
    // Filled by position, so the order must follow the fields of the struct. The references hold
    // only for the duration of the Exchange call.
    CIdentityExchangeContext context{*m_Transport,    m_Link->m_Keys,   *m_AccountKeys,     m_Outgoing,
                                     m_AccountId,     m_ContactId,      m_AccountNetwork,   m_RsaKeyLevel,
                                     m_SessionKeyLevel, callOnMainThread, isStopRequested, 0, false};
    const bool done = m_Setup.Identity->Exchange(context, peerTakesPart, peerHasKey);
    // Both results are kept even when the exchange failed, so the connection can still show how
    // far it got.
    m_Link->m_KeyStatus = context.KeyStatus;
    m_Link->m_KeyVerified = context.KeyVerified;
    return done;
}

// ---- incoming ----

bool CDirectConnectionThread::AcceptIncoming()
{
    CSocketTransport& transport = *m_Transport;
    const CPeerNetworkSettings& network = m_Setup.Network;
    std::uint8_t helloBytes[PeerHello::Size];
    if (!transport.ReadExactly(helloBytes, sizeof helloBytes))
        return false;
    const auto hello = PeerHello::Parse(helloBytes, sizeof helloBytes);
    if (!hello)
        return false;
    const std::int32_t receiverId = hello->ReceiverId;
    // The question holds only a weak pointer and a copied id, since it can run after this worker
    // has given up. No answer in time ends the handshake just as an unacceptable hello does.
    const auto account = m_Link->AskMainThread<IncomingAccount>(
        [link = std::weak_ptr<CDirectConnectionLink>(m_Link), receiverId]() {
            auto locked = link.lock();
            return locked && locked->m_Front ? locked->m_Front->BindIncomingAccount(receiverId) : IncomingAccount();
        },
        network.MainThreadAnswer);
    if (!account || !IsHelloAcceptable(*hello, {account->Found, account->Network}))
        return false;
    // Taken over only once the hello has passed. Everything below depends on these values,
    // beginning with the key lengths.
    m_AccountKeys = account->AccountKeys;
    m_AccountId = account->AccountId;
    m_AccountNetwork = account->Network;
    m_RsaKeyLevel = account->RsaKeyLevel;
    m_SessionKeyLevel = account->SessionKeyLevel;

    // The accepting side creates the session key. Level 2 makes it 16, the length that Handshake
    // checks for after decrypting.
    m_Link->m_Keys.NewSessionKey(m_SessionKeyLevel * 8);
    const int keyLength = PeerKeyTextLength(m_RsaKeyLevel);
    if (keyLength <= 0)
        return false;
    // The peer's key text arrives without a length in front of it, so its size is worked out from
    // our account's key level.
    std::string peerKey(static_cast<std::size_t>(keyLength), '\0');
    if (!transport.ReadExactly(peerKey.data(), peerKey.size()))
        return false;
    const auto cipher = CCryptoKeys::EncryptForPeer(m_Link->m_Keys.GetSessionKey(), peerKey);
    if (!cipher || !transport.IsOpen() || !transport.WriteAll(cipher->data(), cipher->size()))
        return false;

    CBlockCodec codec(m_Link->m_Keys);
    const auto recordBytes = ReadPeerRecord(transport, codec, PeerSessionRecord::Size);
    if (!recordBytes)
        return false;
    const auto record = PeerSessionRecord::Parse(recordBytes->data(), recordBytes->size());
    // The hello came in the clear and the record came under the session key. Comparing them ties
    // the account chosen from the first to the claims made in the second.
    if (!record || !DoesRecordMatchHello(*record, *hello))
        return false;
    // Duplex framing needs both sides: a peer that announces it still gets the turn-taking loop
    // when it is switched off here.
    m_Link->m_AltFraming = record->DuplexFraming && network.DuplexFraming;

    // Copied into the question, which may outlive this function's locals.
    const PeerSessionRecord claimed = *record;
    const auto decision = m_Link->AskMainThread<IncomingDecision>(
        [link = std::weak_ptr<CDirectConnectionLink>(m_Link), claimed]() {
            auto locked = link.lock();
            return locked && locked->m_Front ? locked->m_Front->DecideIncoming(claimed) : IncomingDecision();
        },
        network.MainThreadAnswer);
    if (!decision)
        return false;
    const std::uint8_t answer = decision->Answer;
    // A refusal is written out before the handshake ends, so the connecting side reads it and
    // stops instead of waiting for its timeout.
    if (!WritePeerRecord(transport, codec, &answer, 1) || answer == ANSWER_REFUSED)
        return false;
    // Mode and contact come from the main thread's decision, not straight from the peer's record.
    // They are set before the identity exchange, which is given the contact id.
    m_Mode = decision->Mode;
    m_ContactId = decision->ContactId;
    if (!RunIdentityExchange(record->CanExchangeIdentity, record->HoldsIdentityKeys))
        return false;
    m_Link->m_Utf8 = false;
    const std::uint8_t encoding = 0;
    if (!WritePeerRecord(transport, codec, &encoding, 1))
        return false;
    // Punched is tested first, so a reverse connection that came through the punch port counts as
    // punched. A plain forward connection leaves the stored route as it was.
    if (record->Punched)
        m_Link->m_Route = CDirectConnection::ROUTE_PUNCHED_IN;
    else if (IsReverseMode(m_Mode))
        m_Link->m_Route = CDirectConnection::ROUTE_REVERSE;
    Log(IncomingSuccessText(m_Mode, record->Punched));
    const int generation = m_Setup.Generation;
    const int mode = m_Mode;
    m_Link->m_Connecting = false;
    m_Link->PostToFront([generation, mode](CDirectConnection& connection) {
        connection.OnIncomingConnected(generation, mode);
    });
    return true;
}

// ---- the message loop ----

void CDirectConnectionThread::RunMessageLoop(bool outgoing)
{
    // A stop can arrive between the end of the handshake and this point. Returning early still
    // leads to EndOfLoop, so the connection gets its closing report.
    if (IsFileMode(m_Mode) || m_Link->IsStopRequested())
        return;
    PeerLoopSettings settings;
    settings.ContactId = m_ContactId;
    settings.Outgoing = outgoing;
    settings.Utf8 = m_Link->m_Utf8.load();
    settings.Backlog = m_Link->m_Backlog;
    // Both loops take from the link's queue and report to this object, and Run blocks until the
    // connection ends.
    if (m_Link->m_AltFraming.load()) {
        settings.IdleWait = CDuplexMessageLoop::DefaultIdleWait;
        CDuplexMessageLoop loop(*m_Transport, m_Link->m_Keys, m_Link->m_Queue, *this, settings);
        loop.Run();
    } else {
        settings.IdleWait = CMessageLoop::DefaultIdleWait;
        CMessageLoop loop(*m_Transport, m_Link->m_Keys, m_Link->m_Queue, *this, settings);
        loop.Run();
    }
}

void CDirectConnectionThread::RunFileLoop()
{
    if (m_Link->IsStopRequested())
        return;
    // A file may take long between two reads (the user deciding, a queue): the socket's bound
    // grows to a day; a stop still shuts it at once.
    m_Transport->SetTimeout(m_Setup.Network.FileSocketTimeout);
    const int mode = m_Mode;
    // Together with the mode this settles who sends: normally the connecting side, in
    // MODE_REVERSE_FILE the accepting one. As m_Outgoing differs between the two ends, exactly one
    // of them sends.
    const bool connectedHere = m_Outgoing;
    // In mode 4 the side that connected back is the one that receives.
    const bool sending = mode == MODE_REVERSE_FILE ? !m_Outgoing : m_Outgoing;
    using Run = std::optional<CFileTransferRun>;
    // The question may still run after this thread stopped waiting. Preparing the run changes the
    // registry (new record, the connection moved, a waiting connection deleted), so a question
    // this thread gave up on must not prepare anything, and one that did is used, however late.
    struct CRunQuestion
    {
        // Guards the three fields below, which the worker and the main thread both touch.
        std::mutex Lock;
        bool Abandoned = false;
        bool Answered = false;
        Run Result;
    };
    // Shared with the lambda, so it is still there when the main thread reaches the question after
    // this function has returned.
    auto question = std::make_shared<CRunQuestion>();
    auto run = m_Link->AskMainThread<Run>(
        [link = std::weak_ptr<CDirectConnectionLink>(m_Link), question, mode, connectedHere, sending]() -> Run {
            // Held while the run is prepared (main thread, no network I/O): the worker's give-up
            // waits for it at most that long.
            std::lock_guard<std::mutex> lock(question->Lock);
            auto locked = link.lock();
            if (question->Abandoned || !locked || !locked->m_Front)
                return std::nullopt;
            // The result is stored here as well as returned, because the returned copy is lost
            // when the worker has already stopped waiting.
            question->Result = PrepareTransferRun(*locked->m_Front, mode, connectedHere, sending);
            question->Answered = true;
            return question->Result;
        },
        m_Setup.Network.MainThreadAnswer);
    if (!run) {
        bool abandoned = false;
        {
            // Taking the lock settles the race one way or the other. If the main thread is
            // preparing the run, this waits and then uses the result; if it has not begun,
            // Abandoned is set and the late question will do nothing.
            std::lock_guard<std::mutex> lock(question->Lock);
            if (question->Answered)
                run = question->Result;
            else
                abandoned = question->Abandoned = true;
        }
        if (abandoned) {
            // A transfer that already has its record (our own offer) must not stay "connected"
            // with no worker: it ends as disconnected and can be tried again.
            Trace("No answer about the file connection's transfer in time, closing");
            m_Link->PostToFront([](CDirectConnection& connection) {
                ReportTransferEvent(connection, EFileTransferEvent::Disconnected);
            });
            return;
        }
    }
    // Covers an empty answer, an answer without a run and a run without a transfer. EndOfLoop
    // still follows and closes the connection.
    if (!run || !*run || !(*run)->m_Transfer) {
        Trace("File connection carries no transfer, closing");
        return;
    }
    // Lives on this stack frame, which is enough because RunFileTransfer uses it only while it
    // blocks below. `files` likewise refers into `run`, which must stay in scope until the
    // transfer ends.
    CTransferReporter reporter(m_Link);
    const CFileTransferRun& files = **run;
    RunFileTransfer(sending, *m_Transport, m_Link->m_Keys, *files.m_Transfer, reporter, files.m_Settings);
}

void CDirectConnectionThread::EndOfLoop()
{
    // The file loops write their own ending line.
    if (!IsFileMode(m_Mode))
        Log("Disconnected/dropped");
    Trace("*Closing down thread for user, no longer connected! " + std::to_string(m_ContactId));
    // The transport is shut before the report goes out, so the main thread hears of the end only
    // when this socket is done with.
    m_Transport->Shutdown();
    const int generation = m_Setup.Generation;
    m_Link->PostToFront([generation](CDirectConnection& connection) { connection.OnWorkerEnded(generation); });
}

void CDirectConnectionThread::OnSendingMessage()
{
    m_Link->PostToFront([](CDirectConnection& connection) { connection.OnActivity(); });
}

void CDirectConnectionThread::OnMessageReceived(std::unique_ptr<CXmlDocument> message)
{
    // The lambda for CallAfter has to be copyable, which a captured unique_ptr would prevent.
    std::shared_ptr<CXmlDocument> carried(std::move(message));
    // The peer already holds our acknowledgement: a connection replaced meanwhile (connections
    // that crossed) is gone when this runs, and its account's session takes the message instead.
    std::weak_ptr<CDirectConnectionLink> weak = m_Link;
    const std::int32_t accountId = m_AccountId;
    const std::int32_t contactId = m_ContactId;
    // Both stream numbers are taken now, on arrival. Read later on the main thread, the latest
    // stream could already be a newer connection's.
    const CResentMessageFilter::CArrival arrival{m_StreamId, CResentMessageFilter::LatestStream()};
    // Goes through the application and not through PostToFront, which would drop the message along
    // with a connection that is gone.
    if (wxTheApp)
        wxTheApp->CallAfter([weak, carried, accountId, contactId, arrival] {
            auto link = weak.lock();
            if (link && link->m_Front)
                link->m_Front->OnPeerMessage(carried, arrival);
            else
                CDirectConnection::DeliverOrphanMessage(accountId, contactId, carried, arrival);
        });
}

void CDirectConnectionThread::OnTrace(const std::string& text)
{
    Trace(text);
}

// Carried to the main thread, where the event log is written; a line for a connection that has
// gone by then is dropped.
void CDirectConnectionThread::Log(const std::string& text, bool always)
{
    m_Link->PostToFront([text, always](CDirectConnection& connection) { connection.LogConnectionEvent(text, always); });
}

// Unlike Log, this runs directly on the worker, so the text is written even when the connection no
// longer exists.
void CDirectConnectionThread::Trace(const std::string& text)
{
    TracePeer(text);
}
