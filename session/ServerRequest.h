#pragma once
// One server request on its own TCP connection to the login server.
//
// A requester (a window, the session, the heartbeat: the "receiver") starts a request through
// CClientCore::SendRequest. The request connects without blocking, writes its 20-byte header as
// soon as the connection stands, and from then on hands every socket event to the receiver as a
// wxSocketEvent with identifier ID_SOCKET_REQUEST (8000), processed synchronously from the
// request's own handler:
//   wxSOCKET_CONNECTION  the header is out; write the request body now
//   wxSOCKET_INPUT       bytes arrived; they wait in the request's input buffer
//   wxSOCKET_LOST        the peer closed, the connect failed, or nothing came within the time-out
// The receiver finds the request with RequestOf(event) (or FindServerRequest(socket)), tells its
// requests apart by GetContext().m_Code, reads whole records with ReadRecord / ReadStatus, writes
// with Write, and ends the request with Close() / CloseRequestSocket() when its exchange is over.
//
// Lifetime rules:
//  - A request is deleted later on the main thread's idle time after it was closed; a closed
//    request delivers nothing more, so a receiver may close it from inside its handler.
//  - A request never delivers to a receiver that has been destroyed: it holds the receiver by a
//    weak reference and closes itself when the receiver is gone. A receiver also closes its own
//    requests when it dies (CloseRequestsForReceiver in its destructor).
//  - After a lost event has been handled the request is closed even if the receiver did not.
//  - Every request has a time-out (12 s unless set): a connect or a wait for input that takes
//    longer becomes a lost event. wx event-mode sockets do not time out by themselves.
// Main thread only.
#include "session/RequestHeader.h"

#include <wx/event.h>
#include <wx/socket.h>
#include <wx/timer.h>
#include <wx/weakref.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

// Working values of one request, kept with it for its receiver.
struct CRequestContext
{
    std::int32_t m_Code = 0;
    std::int32_t m_State = 0;   // the receiver's progress through the reply
    std::int32_t m_Count = 0;   // a working value of the receiver (e.g. records announced)
    void* m_UserSlot = nullptr; // a caller's pointer tied to the request; not owned
    std::int32_t m_UserValue1 = 0;
    std::int32_t m_UserValue2 = 0;
    // An object that lives exactly as long as the request (e.g. a notice a lookup carries).
    std::shared_ptr<void> m_Attachment;
};

class CServerRequest : public wxEvtHandler
{
public:
    static constexpr std::chrono::milliseconds DefaultTimeout{12000};

    CServerRequest(const CRequestHeader& header, std::int32_t userValue1, std::int32_t userValue2);
    ~CServerRequest() override;
    CServerRequest(const CServerRequest&) = delete;
    CServerRequest& operator=(const CServerRequest&) = delete;

    // Starts the non-blocking connect; its outcome reaches the receiver as a connection or lost
    // event. False only when the request was already started or the receiver is null.
    bool Connect(const wxSockAddress& address, wxEvtHandler* receiver);

    wxSocketClient* GetSocket() const { return m_Socket; }
    CRequestContext& GetContext() { return m_Context; }
    const CRequestHeader& GetHeader() const { return m_Header; }
    wxEvtHandler* GetReceiver() const { return m_Receiver.get(); }
    void SetUserData(void* data) { m_Context.m_UserSlot = data; }
    bool IsClosed() const { return m_Closed; }
    bool HasTimedOut() const { return m_TimedOut; }

    // Received bytes not yet read.
    std::size_t GetAvailable() const { return m_Input.size(); }
    bool Peek(void* out, std::size_t length) const;
    // The next `length` bytes when all have arrived; otherwise nothing is consumed.
    std::optional<std::vector<std::uint8_t>> ReadRecord(std::size_t length);
    // Queues the bytes and writes what the socket takes now; the rest goes out as it can.
    bool Write(const void* bytes, std::size_t length);
    bool Write(const std::vector<std::uint8_t>& bytes) { return Write(bytes.data(), bytes.size()); }

    // Reads a 4-byte status (preset 6: no status). Status 0: writes the acknowledgement when
    // asked and returns 0 with the request open. Otherwise writes the acknowledgement when asked
    // on failure, closes the request and returns the status. The acknowledgement is `ackLength`
    // bytes of the little-endian int32 1.
    std::int32_t ReadStatus(bool ackOnSuccess, bool ackOnFailure, std::size_t ackLength);

    // Switches event delivery and the time-out off while a modal question is open, and back on.
    void Suspend();
    void Resume();

    void Close();

    // Replay (fuzzing, byte-exact tests): while it is on, requests made from then on never touch
    // the network. Connect only takes the receiver; the server's part is played by the three
    // calls below, which deliver their events at once, and whatever the request writes (header
    // first) is kept for GetWritten. Timers do not run: a time-out is a ReplayLost.
    static void SetReplayMode(bool replay);
    // The connection stands (implied by the first ReplayInput).
    void ReplayConnection();
    // The bytes arrived.
    void ReplayInput(const void* bytes, std::size_t length);
    // The server closed, or the request timed out.
    void ReplayLost();
    const std::vector<std::uint8_t>& GetWritten() const { return m_Written; }

    // The time-out of this request (restarted at connection and at every input).
    void SetTimeout(std::chrono::milliseconds timeout) { m_Timeout = timeout; }
    // The running time-out ends now, as if its time had passed: a test that is about the time-out
    // lets everything else arrive first, whatever the machine's speed.
    void ExpireTimeout();
    // The time-out given to new requests; tests shorten it.
    static void SetDefaultTimeout(std::chrono::milliseconds timeout);
    static std::chrono::milliseconds GetDefaultTimeout();

private:
    friend void CloseRequestSocket(wxSocketBase* socket);
    friend std::vector<CServerRequest*> ListOpenRequests();

    void OnSocket(wxSocketEvent& event);
    void OnTimer(wxTimerEvent& event);
    void OnConnectSettledAtOnce(bool connected);
    void OnConnected();
    void Deliver(wxSocketNotify kind);
    void DrainInput();
    void FlushOutput();
    void StartTimer();
    void Shut();

    CRequestHeader m_Header;
    CRequestContext m_Context;
    wxSocketClient* m_Socket = nullptr;
    wxWeakRef<wxEvtHandler> m_Receiver;
    wxTimer m_Timer;
    std::chrono::milliseconds m_Timeout;
    std::vector<std::uint8_t> m_Input;
    std::vector<std::uint8_t> m_Output;
    const bool m_Replay;
    std::vector<std::uint8_t> m_Written; // replay only
    const std::uint64_t m_Serial;       // order of creation
    bool m_Started = false;
    bool m_Connected = false;
    bool m_Suspended = false;
    bool m_Closed = false;
    bool m_TimedOut = false;
    bool m_LostDelivered = false;
    // Deliveries under way: a receiver that closes the request and then opens a modal window
    // runs idle time, which must not delete the request under the delivery.
    int m_Delivering = 0;
    bool m_DestroyAfterDelivery = false;
};

// The request of a socket, or null (also for a closed request).
CServerRequest* FindServerRequest(wxSocketBase* socket);
// The request an event of ID_SOCKET_REQUEST belongs to, or null.
CServerRequest* RequestOf(const wxSocketEvent& event);
// Closes the connection and ends its request; nothing for an unknown socket.
void CloseRequestSocket(wxSocketBase* socket);
// Ends every open request whose receiver is the given one.
void CloseRequestsForReceiver(wxEvtHandler* receiver);
// The login server listens on port 4038, which the user cannot change. Tests that run a server
// on an ephemeral loopback port point every account's requests there; 0 restores 4038.
void SetLoginServerPortOverride(unsigned short port);
unsigned short GetLoginServerPortOverride();

// Open requests (all, or those of one receiver); for tests and diagnostics.
int CountOpenRequests();
int CountOpenRequests(wxEvtHandler* receiver);
// The open requests, oldest first; for replays.
std::vector<CServerRequest*> ListOpenRequests();
