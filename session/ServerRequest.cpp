/*
 * Runs one request over one TCP connection and reports its progress to a receiver as socket
 * events. Connect starts it, OnConnected sends the header, incoming bytes collect in m_Input for
 * the receiver to take out, and Write queues outgoing bytes in m_Output. Loss, refusal and timeout
 * all end in a single lost event followed by closing. A table keyed by socket lets receivers find
 * the request behind an event, and deletion waits until no delivery is running. Replay mode
 * follows the same path with bytes fed in by the caller.
 */
#include "session/ServerRequest.h"

#include "session/SessionEvents.h"

#include <wx/app.h>
#include <wx/log.h>

#include <sys/ioctl.h>

#include <algorithm>
#include <cstring>
#include <unordered_map>

namespace {

constexpr std::size_t kReadChunk = 4096;
// A reply is a few fixed-size records; more than this in one go is not a reply of ours.
constexpr std::size_t kMaxDrainPerEvent = 1024 * 1024;

// Copied into each request at construction, so a change affects only requests made afterwards.
std::chrono::milliseconds g_DefaultTimeout = CServerRequest::DefaultTimeout;
unsigned short g_PortOverride = 0;
bool g_Replay = false;
// Numbers requests in creation order, which the unordered table cannot provide.
std::uint64_t g_LastSerial = 0;

// Holds an entry from construction until Shut. The 100 is an initial bucket count, not a limit.
std::unordered_map<wxSocketBase*, CServerRequest*>& Requests()
{
    static std::unordered_map<wxSocketBase*, CServerRequest*> requests(100);
    return requests;
}

// Deleted on idle time: a caller up the stack may still hold the request.
void ScheduleDestruction(CServerRequest* request)
{
    if (wxTheApp)
        wxTheApp->ScheduleForDestruction(request);
    else
        delete request;
}

} // namespace

CServerRequest::CServerRequest(const CRequestHeader& header, std::int32_t userValue1, std::int32_t userValue2)
    : m_Header(header), m_Timer(this), m_Timeout(g_DefaultTimeout), m_Replay(g_Replay), m_Serial(++g_LastSerial)
{
    m_Context.m_Code = header.m_Code;
    m_Context.m_UserValue1 = userValue1;
    m_Context.m_UserValue2 = userValue2;
    m_Socket = new wxSocketClient(wxSOCKET_NOWAIT);
    m_Socket->SetClientData(&m_Context);
    Requests()[m_Socket] = this;
    Bind(wxEVT_SOCKET, &CServerRequest::OnSocket, this, ID_SOCKET_REQUEST);
    Bind(wxEVT_TIMER, &CServerRequest::OnTimer, this);
}

// Shut may already have run through Close; repeating it finds no table entry to erase. The socket
// is released with Destroy, as wx requires for sockets that may have events pending.
CServerRequest::~CServerRequest()
{
    Shut();
    m_Socket->Destroy();
}

void CServerRequest::SetDefaultTimeout(std::chrono::milliseconds timeout)
{
    g_DefaultTimeout = timeout;
}

std::chrono::milliseconds CServerRequest::GetDefaultTimeout()
{
    return g_DefaultTimeout;
}

// Can succeed once per request. True means only that the attempt began; its outcome reaches the
// receiver as an event.
bool CServerRequest::Connect(const wxSockAddress& address, wxEvtHandler* receiver)
{
    if (m_Started || m_Closed || !receiver)
        return false;
    m_Started = true;
    m_Receiver = receiver;
    if (m_Replay)
        return true;
    m_Socket->SetEventHandler(*this, ID_SOCKET_REQUEST);
    m_Socket->SetNotify(wxSOCKET_CONNECTION_FLAG | wxSOCKET_LOST_FLAG);
    m_Socket->Notify(true);
    // The socket takes whole seconds, so milliseconds are rounded up: 1500 gives 2, and 1 gives 1
    // rather than 0.
    m_Socket->SetTimeout(static_cast<long>((m_Timeout.count() + 999) / 1000));
    StartTimer();
    // A connect settled at once (refused, or made on the spot) sends no socket event, so its
    // outcome is reported on the next turn of the event loop.
    if (m_Socket->Connect(address, false))
        CallAfter(&CServerRequest::OnConnectSettledAtOnce, true);
    else if (m_Socket->LastError() != wxSOCKET_WOULDBLOCK)
        CallAfter(&CServerRequest::OnConnectSettledAtOnce, false);
    return true;
}

void CServerRequest::OnConnectSettledAtOnce(bool connected)
{
    // A socket event or a close may have come in before this deferred call ran.
    if (m_Closed || m_Connected)
        return;
    if (connected)
        OnConnected();
    else
        Deliver(wxSOCKET_LOST);
}

// Shared by real and replayed connections. Header and queued bytes are flushed before the receiver
// hears of the connection, so whatever it writes in response follows them.
void CServerRequest::OnConnected()
{
    m_Connected = true;
    m_Socket->SetNotify(wxSOCKET_INPUT_FLAG | wxSOCKET_LOST_FLAG | (m_Output.empty() ? 0 : wxSOCKET_OUTPUT_FLAG));
    // The header goes first, even before bytes a receiver queued early.
    const auto header = m_Header.Write();
    m_Output.insert(m_Output.begin(), header.begin(), header.end());
    FlushOutput();
    StartTimer();
    Deliver(wxSOCKET_CONNECTION);
}

// Starting again replaces a running countdown, so the timeout limits the silence between events
// rather than the whole request. A timeout of zero or less means no limit.
void CServerRequest::StartTimer()
{
    if (m_Timeout.count() > 0 && !m_Replay)
        m_Timer.StartOnce(static_cast<int>(std::max<long long>(1, m_Timeout.count())));
}

void CServerRequest::OnSocket(wxSocketEvent& event)
{
    if (m_Closed || m_Suspended)
        return;
    switch (event.GetSocketEvent()) {
    case wxSOCKET_CONNECTION:
        if (!m_Connected)
            OnConnected();
        break;
    case wxSOCKET_INPUT:
        DrainInput();
        // Restarted before delivery because the receiver may close the request, which stops the
        // timer; restarting afterwards would arm it again.
        StartTimer();
        Deliver(wxSOCKET_INPUT);
        break;
    case wxSOCKET_OUTPUT:
        FlushOutput();
        break;
    case wxSOCKET_LOST: {
        // Whatever arrived before the close is delivered first.
        const std::size_t before = m_Input.size();
        if (m_Connected)
            DrainInput();
        if (m_Input.size() > before)
            Deliver(wxSOCKET_INPUT);
        if (!m_Closed)
            Deliver(wxSOCKET_LOST);
        break;
    }
    }
}

// Takes the normal timeout path at once instead of waiting; does nothing unless the countdown is
// running.
void CServerRequest::ExpireTimeout()
{
    if (!m_Timer.IsRunning())
        return;
    m_Timer.Stop();
    wxTimerEvent event(m_Timer);
    OnTimer(event);
}

void CServerRequest::OnTimer(wxTimerEvent&)
{
    if (m_Closed || m_Suspended)
        return;
    wxLogDebug("Server request %d timed out", static_cast<int>(m_Context.m_Code));
    // Set before delivery, because the receiver gets the same lost event as for a dropped
    // connection and only this flag tells them apart.
    m_TimedOut = true;
    m_Socket->Notify(false);
    Deliver(wxSOCKET_LOST);
}

// The one place where the receiver is called. It may close the request from inside its handler, or
// cause a nested delivery, so m_Delivering counts the depth and the outermost call schedules the
// deletion.
void CServerRequest::Deliver(wxSocketNotify kind)
{
    if (m_Closed)
        return;
    wxEvtHandler* receiver = m_Receiver.get();
    // With no receiver left there is nobody to read the reply, so the request closes itself.
    if (!receiver) {
        Close();
        return;
    }
    if (kind == wxSOCKET_LOST) {
        if (m_LostDelivered)
            return;
        m_LostDelivered = true;
    }
    wxSocketEvent event(ID_SOCKET_REQUEST);
    event.m_event = kind;
    event.m_clientData = &m_Context;
    // The event carries the real socket, which is what lets RequestOf lead back to this request.
    event.SetEventObject(m_Socket);
    ++m_Delivering;
    receiver->ProcessEvent(event);
    --m_Delivering;
    // A lost event is final: if the receiver did not close the request, it is closed here.
    if (kind == wxSOCKET_LOST && !m_Closed)
        Close();
    if (m_DestroyAfterDelivery && m_Delivering == 0)
        ScheduleDestruction(this);
}

void CServerRequest::DrainInput()
{
    // Reads only what is waiting: a read that meets the end of the stream makes wx treat the
    // socket as closed, and the request may still have to write (an acknowledgement).
    std::uint8_t buffer[kReadChunk];
    std::size_t total = 0;
    // The limit is tested before each read, so the total can pass it by less than one chunk; the
    // remainder stays in the socket.
    while (total < kMaxDrainPerEvent) {
        int waiting = 0;
        if (::ioctl(m_Socket->GetSocket(), FIONREAD, &waiting) != 0 || waiting <= 0)
            break;
        // Never asks for more than is waiting: 5000 bytes are read as 4096 and then 904.
        m_Socket->Read(buffer, std::min<wxUint32>(sizeof buffer, static_cast<wxUint32>(waiting)));
        const std::size_t got = m_Socket->LastReadCount();
        if (got == 0)
            break;
        m_Input.insert(m_Input.end(), buffer, buffer + got);
        total += got;
    }
}

bool CServerRequest::Peek(void* out, std::size_t length) const
{
    if (m_Input.size() < length)
        return false;
    std::memcpy(out, m_Input.data(), length);
    return true;
}

// Takes all of the record or nothing. On null the partial bytes stay buffered, so the caller can
// try again after the next input event.
std::optional<std::vector<std::uint8_t>> CServerRequest::ReadRecord(std::size_t length)
{
    if (m_Input.size() < length)
        return std::nullopt;
    std::vector<std::uint8_t> record(m_Input.begin(), m_Input.begin() + static_cast<std::ptrdiff_t>(length));
    m_Input.erase(m_Input.begin(), m_Input.begin() + static_cast<std::ptrdiff_t>(length));
    return record;
}

// True means queued, not sent. Bytes written before the connection exists wait in m_Output until
// OnConnected puts the header in front of them.
bool CServerRequest::Write(const void* bytes, std::size_t length)
{
    if (m_Closed || !m_Started)
        return false;
    const auto* first = static_cast<const std::uint8_t*>(bytes);
    m_Output.insert(m_Output.end(), first, first + length);
    if (m_Connected)
        FlushOutput();
    return true;
}

void CServerRequest::FlushOutput()
{
    if (m_Replay) {
        m_Written.insert(m_Written.end(), m_Output.begin(), m_Output.end());
        m_Output.clear();
        return;
    }
    // A socket may accept only part: if 20 of 28 bytes go out, those are erased and the last 8 are
    // tried next.
    while (!m_Output.empty()) {
        m_Socket->Write(m_Output.data(), static_cast<wxUint32>(m_Output.size()));
        const std::size_t sent = m_Socket->LastWriteCount();
        if (sent == 0) {
            wxLogDebug("Server request %d: write stopped (%d)", static_cast<int>(m_Context.m_Code),
                       static_cast<int>(m_Socket->LastError()));
            break;
        }
        m_Output.erase(m_Output.begin(), m_Output.begin() + static_cast<std::ptrdiff_t>(sent));
    }
    // The rest waits for the socket to take more.
    m_Socket->SetNotify(wxSOCKET_INPUT_FLAG | wxSOCKET_LOST_FLAG | (m_Output.empty() ? 0 : wxSOCKET_OUTPUT_FLAG));
}

// On status 0 the request stays open so the caller can read on; any other value closes it. Fewer
// than 4 buffered bytes count as a failure with status 6, and they are discarded.
std::int32_t CServerRequest::ReadStatus(bool ackOnSuccess, bool ackOnFailure, std::size_t ackLength)
{
    std::int32_t status = 6;
    if (auto record = ReadRecord(4))
        status = GetLittleInt32(record->data());
    else
        m_Input.clear();
    std::uint8_t ack[4] = {};
    PutLittleInt32(ack, 1);
    // The acknowledgement is the int32 1 in little-endian order, cut to the requested length: 1
    // sends just the byte 01, and more than 4 sends 4.
    const std::size_t length = std::min<std::size_t>(ackLength, sizeof ack);
    if (status == 0) {
        if (ackOnSuccess)
            Write(ack, length);
        return 0;
    }
    // Must come before Close, since Write refuses a closed request.
    if (ackOnFailure)
        Write(ack, length);
    Close();
    return status;
}

void CServerRequest::SetReplayMode(bool replay)
{
    g_Replay = replay;
}

void CServerRequest::ReplayConnection()
{
    if (!m_Replay || !m_Started || m_Closed || m_Suspended || m_Connected)
        return;
    OnConnected();
}

void CServerRequest::ReplayInput(const void* bytes, std::size_t length)
{
    // Connects first if the caller has not. The state is tested afterwards because the receiver
    // may close or suspend the request during that event.
    ReplayConnection();
    if (!m_Replay || !m_Connected || m_Closed || m_Suspended)
        return;
    const auto* first = static_cast<const std::uint8_t*>(bytes);
    m_Input.insert(m_Input.end(), first, first + length);
    Deliver(wxSOCKET_INPUT);
}

// Needs no prior connection, so a refused connect can be replayed too.
void CServerRequest::ReplayLost()
{
    if (!m_Replay || !m_Started || m_Closed || m_Suspended)
        return;
    Deliver(wxSOCKET_LOST);
}

// Silences both sources of events; OnSocket and OnTimer also check the flag, for events already on
// their way.
void CServerRequest::Suspend()
{
    m_Suspended = true;
    m_Socket->Notify(false);
    m_Timer.Stop();
}

void CServerRequest::Resume()
{
    if (m_Closed)
        return;
    m_Suspended = false;
    m_Socket->Notify(true);
    // The countdown begins again at its full length, not where it was suspended.
    StartTimer();
}

void CServerRequest::Close()
{
    CloseRequestSocket(m_Socket);
}

void CServerRequest::Shut()
{
    m_Timer.Stop();
    // Last attempt to send what is queued, such as an acknowledgement; anything the socket does
    // not take now is dropped.
    if (!m_Output.empty() && m_Connected)
        FlushOutput();
    m_Socket->Notify(false);
    m_Socket->Close();
    // The client data points to a member of this request, so it must not outlive it on the socket.
    m_Socket->SetClientData(nullptr);
    Requests().erase(m_Socket);
}

void SetLoginServerPortOverride(unsigned short port)
{
    g_PortOverride = port;
}

unsigned short GetLoginServerPortOverride()
{
    return g_PortOverride;
}

// Gives null for an unknown socket and also for a request that is already closing.
CServerRequest* FindServerRequest(wxSocketBase* socket)
{
    auto found = Requests().find(socket);
    return found == Requests().end() || found->second->IsClosed() ? nullptr : found->second;
}

CServerRequest* RequestOf(const wxSocketEvent& event)
{
    return FindServerRequest(event.GetSocket());
}

void CloseRequestSocket(wxSocketBase* socket)
{
    auto found = Requests().find(socket);
    if (found == Requests().end())
        return;
    // Kept in a variable because Shut erases the table entry and so invalidates the iterator.
    CServerRequest* request = found->second;
    if (request->m_Closed)
        return;
    // Marked before Shut, so a repeated close returns early and the request is scheduled for
    // deletion only once.
    request->m_Closed = true;
    request->Shut();
    if (request->m_Delivering > 0)
        request->m_DestroyAfterDelivery = true;
    else
        ScheduleDestruction(request);
}

void CloseRequestsForReceiver(wxEvtHandler* receiver)
{
    // Collected first, since closing erases table entries and would break the loop over them.
    // Requests whose receiver is gone are swept up as well.
    std::vector<wxSocketBase*> sockets;
    for (const auto& [socket, request] : Requests())
        if (!request->IsClosed() && (request->GetReceiver() == receiver || !request->GetReceiver()))
            sockets.push_back(socket);
    for (wxSocketBase* socket : sockets)
        CloseRequestSocket(socket);
}

int CountOpenRequests()
{
    return static_cast<int>(std::count_if(Requests().begin(), Requests().end(),
                                          [](const auto& entry) { return !entry.second->IsClosed(); }));
}

std::vector<CServerRequest*> ListOpenRequests()
{
    std::vector<CServerRequest*> open;
    for (const auto& entry : Requests())
        if (!entry.second->IsClosed())
            open.push_back(entry.second);
    // Oldest first, by serial number, as the table's own order is arbitrary.
    std::sort(open.begin(), open.end(), [](const CServerRequest* a, const CServerRequest* b) {
        return a->m_Serial < b->m_Serial;
    });
    return open;
}

int CountOpenRequests(wxEvtHandler* receiver)
{
    return static_cast<int>(std::count_if(Requests().begin(), Requests().end(), [receiver](const auto& entry) {
        return !entry.second->IsClosed() && entry.second->GetReceiver() == receiver;
    }));
}
