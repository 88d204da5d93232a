// The server requests of a direct connection: the offline relay of conversation messages
// (request 1136) and the reverse-connection request (1280 / 1282).
//
// Offline request states (the request context's m_State):
//   0 connecting - the message is still at the head of the send queue
//   1 sent       - the 2056-byte block is out; the int32 result is awaited
//   2 away text  - the result was -2 and we asked for the contact's long away text
//   3 answered
#include "core/XmlDocument.h"
#include "core/XmlMessage.h"
#include "peer/DirectConnection.h"
#include "peer/DirectConnectionLink.h"
#include "peer/OfflineMessageBlock.h"
#include "peer/PeerMessageCodec.h"
#include "session/ClientCore.h"
#include "session/RequestCodes.h"
#include "session/ServerNotice.h"
#include "session/ServerRequest.h"
#include "session/ServerSession.h"

#include <algorithm>
#include <cstdlib>

wxDEFINE_EVENT(EVT_OFFLINE_SEND_RESULT, CSessionEvent);

namespace {

enum EOfflineState : std::int32_t
{
    OFFLINE_CONNECTING = 0,
    OFFLINE_SENT = 1,
    OFFLINE_AWAY_TEXT = 2,
    OFFLINE_ANSWERED = 3
};

// The only result we reply to: an int32 1 asks for the long away text, 0 declines it.
constexpr std::int32_t kResultLongAway = -2;

// Skips text and other nodes between the tags; null when there is no child element.
const CXmlNode* FirstElement(const CXmlNode& parent)
{
    for (const CXmlNode* child = parent.GetChildren(); child; child = child->GetNext())
        if (child->GetKind() == CXmlNode::Element)
            return child;
    return nullptr;
}

bool IsConversationMessage(const CXmlNode& message)
{
    return message.GetName() == "ConvMsg";
}

// Only the first child element counts: a "ConvMsg" that has another element before its "Msg" is
// not relayed.
bool IsRelayable(const CXmlNode& message)
{
    const CXmlNode* first = FirstElement(message);
    return IsConversationMessage(message) && first && first->GetName() == "Msg";
}

// The message's number travels with the request, since the message itself is freed before the
// result arrives. It is created empty on first use. The cast is unchecked, so nothing but a
// std::string may be put in the attachment of these requests.
std::string& NumberOf(CServerRequest& request)
{
    auto& attachment = request.GetContext().m_Attachment;
    if (!attachment)
        attachment = std::make_shared<std::string>();
    return *static_cast<std::string*>(attachment.get());
}

// Writes the lowest byte first whatever the machine's byte order: 1 goes out as 01 00 00 00.
void WriteInt32(CServerRequest& request, std::int32_t value)
{
    const auto bits = static_cast<std::uint32_t>(value);
    const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(bits), static_cast<std::uint8_t>(bits >> 8),
                                   static_cast<std::uint8_t>(bits >> 16), static_cast<std::uint8_t>(bits >> 24)};
    request.Write(bytes, sizeof bytes);
}

} // namespace

// Works through the queue from its head until a message has to wait or a relay is started.
// Messages that cannot be relayed are dropped on the way, so one of them does not block those
// behind it. Each finished relay calls this again, which is how a longer queue drains.
void CDirectConnection::FlushPending()
{
    for (;;) {
        std::unique_ptr<CXmlNode> head = m_Link->m_Queue.TakeNext();
        if (!head)
            return;
        // A working connection sends the queue itself, so the message goes back to the head and
        // keeps its place.
        if (IsConnected() && !m_Link->m_Closing.load()) {
            m_Link->m_Queue.PushFront(std::move(head));
            return;
        }
        if (!m_Account)
            continue;
        // The loop goes on here: three waiting conversation messages give three results of 0 in
        // one call.
        if (m_Account->IsDetached()) {
            // Nothing can reach the server: each conversation message is reported as not sent.
            if (IsConversationMessage(*head))
                PostOfflineResult(0, PeerChildText(*head, "Number"));
            continue;
        }
        if (!IsRelayable(*head))
            continue;
        // One relay at a time: the message stays at the head until its request connects.
        const bool busy = std::any_of(m_Requests.begin(), m_Requests.end(), [](CServerRequest* request) {
            return request->GetContext().m_Code == REQ_OFFLINE_MESSAGE_SEND &&
                   request->GetContext().m_State == OFFLINE_CONNECTING;
        });
        // Only a request that is still connecting counts as busy. One already sent has taken its
        // message off the queue, so it cannot pick up this one.
        if (busy) {
            m_Link->m_Queue.PushFront(std::move(head));
            return;
        }
        SendOffline(std::move(head), false);
        return;
    }
}

// The request does not carry the message: OnOfflineConnected takes whatever is at the head of the
// queue by then. With `enqueue` the message goes behind those already waiting; without it, it
// returns to the head, where FlushPending took it from. True means the queue owns the message, not
// that a request has started.
bool CDirectConnection::SendOffline(std::unique_ptr<CXmlNode> message, bool enqueue)
{
    if (!message || !IsRelayable(*message))
        return false;
    if (enqueue)
        m_Link->m_Queue.Append(std::move(message), true);
    else
        m_Link->m_Queue.PushFront(std::move(message));
    if (!m_Account || !m_Contact)
        return true;
    // A request that cannot start leaves the message queued for the next flush.
    if (CServerRequest* request = m_Account->SendRequest(this, REQ_OFFLINE_MESSAGE_SEND, GetContactId())) {
        request->GetContext().m_State = OFFLINE_CONNECTING;
        m_Requests.push_back(request);
    }
    return true;
}

void CDirectConnection::OnSocket(wxSocketEvent& event)
{
    CServerRequest* request = RequestOf(event);
    if (!request)
        return;
    // A late event for a request we already gave up must not reach the handlers below, which would
    // take another message from the queue or report a result twice.
    if (std::find(m_Requests.begin(), m_Requests.end(), request) == m_Requests.end()) {
        request->Close();
        return;
    }
    switch (request->GetContext().m_Code) {
    case REQ_OFFLINE_MESSAGE_SEND:
        OnOfflineSocket(*request, event.GetSocketEvent());
        break;
    case REQ_REVERSE_CONNECT:
    case REQ_REVERSE_CONNECT_FILE:
        OnReverseSocket(*request, event.GetSocketEvent());
        break;
    default:
        ForgetRequest(*request);
        break;
    }
}

// Takes the request off the list before closing it, so OnSocket ignores its later events. Callers
// must not touch the request afterwards.
void CDirectConnection::ForgetRequest(CServerRequest& request)
{
    m_Requests.erase(std::remove(m_Requests.begin(), m_Requests.end(), &request), m_Requests.end());
    request.Close();
}

void CDirectConnection::OnOfflineSocket(CServerRequest& request, wxSocketNotify kind)
{
    switch (kind) {
    case wxSOCKET_CONNECTION:
        OnOfflineConnected(request);
        break;
    case wxSOCKET_INPUT:
        OnOfflineInput(request);
        break;
    case wxSOCKET_LOST:
        OnOfflineLost(request);
        break;
    default:
        break;
    }
}

// From here the request owns the message: it leaves the queue, and its number is kept for the
// result. If the queue was emptied in the meantime, for instance because a direct connection sent
// the message, there is nothing to relay and the request is closed.
void CDirectConnection::OnOfflineConnected(CServerRequest& request)
{
    std::unique_ptr<CXmlNode> head = m_Link->m_Queue.TakeNext();
    if (!head || !m_Account) {
        ForgetRequest(request);
        return;
    }
    OfflineMessageBlock block;
    block.UserId = GetContactId();
    if (IsConversationMessage(*head)) {
        const std::string number = PeerChildText(*head, "Number");
        NumberOf(request) = number;
        // A number that does not start with digits becomes 0 here; results are reported with the
        // text form instead.
        request.GetContext().m_UserValue1 = static_cast<std::int32_t>(std::strtol(number.c_str(), nullptr, 10));
        block.Text = OfflineRelay::BuildText(PeerChildText(*head, "Msg"));
    } else {
        // Any other message at the head is relayed as its whole XML text, and its result carries
        // an empty number.
        block.Text = CXmlMessage(head.get()).ToString();
    }
    head.reset();
    const auto bytes = block.WriteEnciphered(m_Account->GetCryptoKeys());
    // Without a block nothing can be sent: report failure, then let the next message have its
    // turn.
    if (!bytes) {
        PostOfflineResult(0, NumberOf(request));
        request.GetContext().m_State = OFFLINE_ANSWERED;
        ForgetRequest(request);
        FlushPending();
        return;
    }
    request.GetContext().m_State = OFFLINE_SENT;
    request.Write(bytes->data(), bytes->size());
}

// Reads as far as the data allows. The state tells which record comes next, so a return for lack
// of data loses nothing and the next input event continues there. A return keeps the request open;
// a break ends the exchange.
void CDirectConnection::OnOfflineInput(CServerRequest& request)
{
    for (;;) {
        CRequestContext& context = request.GetContext();
        if (context.m_State == OFFLINE_SENT) {
            const auto word = request.ReadRecord(4);
            if (!word)
                return;
            // Lowest byte first: FE FF FF FF gives 0xFFFFFFFE, which is -2.
            const std::int32_t result = static_cast<std::int32_t>(
                static_cast<std::uint32_t>((*word)[0]) | static_cast<std::uint32_t>((*word)[1]) << 8 |
                static_cast<std::uint32_t>((*word)[2]) << 16 | static_cast<std::uint32_t>((*word)[3]) << 24);
            context.m_State = OFFLINE_ANSWERED;
            // The result is reported before any away text is fetched, so losing the connection
            // during that fetch does not report the message again.
            PostOfflineResult(result, NumberOf(request));
            if (result == kResultLongAway) {
                // The long away text is fetched once per period; later ones are declined.
                if (!m_OfflineRelayUsed) {
                    WriteInt32(request, 1);
                    context.m_State = OFFLINE_AWAY_TEXT;
                    continue;
                }
                WriteInt32(request, 0);
            } else {
                // Any other result also sets the flag, so a later -2 is answered with 0.
                m_OfflineRelayUsed = true;
            }
            break;
        }
        if (context.m_State == OFFLINE_AWAY_TEXT) {
            const auto bytes = request.ReadRecord(OfflineMessageBlock::Size);
            if (!bytes)
                return;
            context.m_State = OFFLINE_ANSWERED;
            // Set even when the block cannot be parsed, so the text is not asked for again.
            m_OfflineRelayUsed = true;
            if (const auto block = OfflineMessageBlock::Parse(bytes->data(), bytes->size())) {
                auto message = std::make_unique<CXmlNode>(CXmlNode::Element, "ConvMsg");
                SetBuddyId(*message, GetContactId());
                auto away = std::make_unique<CXmlNode>(CXmlNode::Element, "ExtAway");
                away->AddChild(std::make_unique<CXmlNode>(CXmlNode::Text))->SetContent(block->Text);
                message->AddChild(std::move(away));
                auto document = std::make_unique<CXmlDocument>();
                document->SetRoot(std::move(message));
                ForwardMessage(std::move(document));
            }
            break;
        }
        // Input before the block went out, or after the answer: not ours to read.
        return;
    }
    // The exchange is over: the next message may go.
    ForgetRequest(request);
    FlushPending();
}

// Each message gets at most one result: while connecting it is still in the queue and is taken
// from there, once sent its number is in the request, and in the later states the result has
// already been posted.
void CDirectConnection::OnOfflineLost(CServerRequest& request)
{
    CRequestContext& context = request.GetContext();
    if (context.m_State == OFFLINE_CONNECTING) {
        // The server could not be reached for this message: it is reported as not sent instead
        // of being tried again without end.
        if (std::unique_ptr<CXmlNode> head = m_Link->m_Queue.TakeNext()) {
            if (IsConversationMessage(*head))
                PostOfflineResult(0, PeerChildText(*head, "Number"));
        }
    } else if (context.m_State == OFFLINE_SENT) {
        // A short or missing reply means the message did not reach the server.
        PostOfflineResult(0, NumberOf(request));
    }
    context.m_State = OFFLINE_ANSWERED;
    ForgetRequest(request);
    FlushPending();
}

// An installed handler is called directly and replaces the event; only without one is the result
// queued to the session. A result of 0 is what this class reports for a message that was not sent.
void CDirectConnection::PostOfflineResult(std::int32_t result, const std::string& number)
{
    if (!m_Account)
        return;
    OfflineSendResult outcome;
    outcome.ContactId = GetContactId();
    outcome.Result = result;
    outcome.Number = number;
    const CDirectConnectionServices& services = GetDirectConnectionServices();
    if (services.m_OfflineSendResult) {
        services.m_OfflineSendResult(*m_Account, outcome);
        return;
    }
    PostPayloadEvent(FindSession(m_Account), EVT_OFFLINE_SEND_RESULT, std::make_unique<OfflineSendResult>(outcome));
}

void CDirectConnection::OnReverseSocket(CServerRequest& request, wxSocketNotify kind)
{
    if (kind == wxSOCKET_LOST) {
        ForgetRequest(request);
        return;
    }
    // The notice may arrive in pieces; until all of it is there, the request stays open for the
    // next input event.
    if (kind != wxSOCKET_INPUT || request.GetAvailable() < ServerNotice::Size)
        return;
    const auto bytes = request.ReadRecord(ServerNotice::Size);
    auto record = bytes ? ServerNotice::Parse(*bytes) : std::nullopt;
    if (record && m_Account && m_Contact) {
        record->ApplyClockOffset(m_Account->GetServerTimeOffset());
        m_Contact->SetPunchPort(record->m_PunchPort);
        // The worker reads the link, not the contact, so the port is stored in both.
        m_Link->m_ContactPunchPort = record->m_PunchPort;
        TracePeer("Requested reverse, told punch port: " + std::to_string(record->m_PunchPort));
    }
    // One notice ends the request, whether or not it could be parsed.
    ForgetRequest(request);
}
