#pragma once
// The session events: how the login thread, the direct-connection threads, the server request
// handlers and the windows tell an account's session controller (CServerSession) what to do, and
// how the session tells the login window and the main window what happened.
//
// Every event is queued (PostSessionEvent / PostPayloadEvent, or wxQueueEvent), never processed
// synchronously, with identifier 0; receivers select it by type alone. An event carries at most
// an integer, a text and one object:
//  - Plain events are wxCommandEvent: GetInt(), GetString(). A window pointer carried by
//    EVT_WINDOW_OPENED / EVT_WINDOW_NOTIFY is client data and NOT owned.
//  - EVT_XML_MESSAGE (a CXmlMessage), EVT_SERVER_NOTIFY (a ServerNotice), EVT_PEER_CONNECTED
//    (a CDirectConnectionBase, incoming side only), EVT_LOGIN_CONNECT and EVT_LOGIN_DETACHED (the
//    new CServerSession) are CSessionEvent and carry an OWNED payload.
//    The receiver takes it with TakeEventPayload<T>(event) and then owns it; it may pass it on
//    in a new event. A payload nobody takes is freed with the last copy of its event (a receiver
//    that ignores the event, a receiver destroyed with the event still queued), so every payload
//    is freed exactly once and no handler frees one by hand.
// Threads: a worker thread only builds and posts an event and never touches it (or its payload)
// afterwards; delivery and every handler run on the main thread.
#include <wx/event.h>

#include <memory>
#include <typeinfo>

class CSessionEvent : public wxCommandEvent
{
public:
    explicit CSessionEvent(wxEventType type = wxEVT_NULL, int value = 0);
    CSessionEvent(const CSessionEvent& other) = default;
    wxEvent* Clone() const override { return new CSessionEvent(*this); }

    template <class T>
    void SetPayload(std::unique_ptr<T> payload)
    {
        auto box = std::make_shared<CPayload<T>>();
        box->m_Value = std::move(payload);
        m_Payload = std::move(box);
    }

    // The payload when it is a T and nobody took it yet; the event (and all its copies) then
    // carry nothing.
    template <class T>
    std::unique_ptr<T> TakePayload()
    {
        auto* box = dynamic_cast<CPayload<T>*>(m_Payload.get());
        return box ? std::move(box->m_Value) : nullptr;
    }

    // A look at the payload without taking it; null when absent, taken or of another type.
    template <class T>
    T* GetPayload() const
    {
        auto* box = dynamic_cast<CPayload<T>*>(m_Payload.get());
        return box ? box->m_Value.get() : nullptr;
    }

private:
    struct CPayloadBase
    {
        virtual ~CPayloadBase() = default;
    };
    template <class T>
    struct CPayload : CPayloadBase
    {
        std::unique_ptr<T> m_Value;
    };
    // Shared by the copies that posting makes; the box holds the one owner.
    std::shared_ptr<CPayloadBase> m_Payload;
};

// Takes the payload of any event: null when the event is not a CSessionEvent or carries no T.
template <class T>
std::unique_ptr<T> TakeEventPayload(wxEvent& event)
{
    auto* sessionEvent = dynamic_cast<CSessionEvent*>(&event);
    return sessionEvent ? sessionEvent->template TakePayload<T>() : nullptr;
}

// Event types, with what they carry; (→ X) is the receiver.
wxDECLARE_EVENT(EVT_LOGIN_CONNECT, CSessionEvent);           // payload CServerSession; → login window: connect it
wxDECLARE_EVENT(EVT_LOGIN_DETACHED, CSessionEvent);          // payload CServerSession; → login window: go on detached
wxDECLARE_EVENT(EVT_SESSION_CONNECT, wxCommandEvent);        // int 1: after a replacement; → session: connect and log in
wxDECLARE_EVENT(EVT_LOGGED_IN, wxCommandEvent);              // → status window
wxDECLARE_EVENT(EVT_CONNECT_FAILED, wxCommandEvent);         // int 1: login not started or timed out; → status window, session
wxDECLARE_EVENT(EVT_SESSION_LOG_OFF, wxCommandEvent);        // → session: log-off sequence
wxDECLARE_EVENT(EVT_SESSION_LOGGED_OFF, wxCommandEvent);     // → main window
wxDECLARE_EVENT(EVT_SESSION_CLOSE, wxCommandEvent);          // → session: close without the log-off sequence
wxDECLARE_EVENT(EVT_CONTACT_LIST_ERROR, wxCommandEvent);     // → login window
wxDECLARE_EVENT(EVT_SET_AWAY, wxCommandEvent);               // → session
wxDECLARE_EVENT(EVT_AWAY_SET, wxCommandEvent);               // → main window
wxDECLARE_EVENT(EVT_TOGGLE_INVISIBLE, wxCommandEvent);       // → session
wxDECLARE_EVENT(EVT_INVISIBLE_CHANGED, wxCommandEvent);      // → main window
wxDECLARE_EVENT(EVT_SET_AVAILABLE, wxCommandEvent);          // → session
wxDECLARE_EVENT(EVT_AVAILABLE_SET, wxCommandEvent);          // → main window
wxDECLARE_EVENT(EVT_XML_MESSAGE, CSessionEvent);             // payload CXmlMessage; → session dispatcher, windows
wxDECLARE_EVENT(EVT_PEER_CONNECTED, CSessionEvent);          // incoming: payload CDirectConnectionBase; outgoing: int user id
wxDECLARE_EVENT(EVT_PEER_DISCONNECTED, wxCommandEvent);      // int: contact's user id
wxDECLARE_EVENT(EVT_SERVER_NOTIFY, CSessionEvent);           // payload ServerNotice; → session, main window
wxDECLARE_EVENT(EVT_TOGGLE_CHATTY, wxCommandEvent);          // → session
wxDECLARE_EVENT(EVT_CHATTY_CHANGED, wxCommandEvent);         // → main window
wxDECLARE_EVENT(EVT_PEER_CONNECT_FAILED, wxCommandEvent);    // int: contact's user id
wxDECLARE_EVENT(EVT_GET_OFFLINE_MESSAGES, wxCommandEvent);   // → session
wxDECLARE_EVENT(EVT_CONTACT_LIST_UPLOAD, wxCommandEvent);    // → session
wxDECLARE_EVENT(EVT_SESSION_DROP, wxCommandEvent);           // → session: connection lost, no message
wxDECLARE_EVENT(EVT_DETACHED, wxCommandEvent);               // int 1: detached for another login; → main window
wxDECLARE_EVENT(EVT_FEATURE_DISABLED, wxCommandEvent);       // → session: "Feature Disabled" message
wxDECLARE_EVENT(EVT_LISTENER_RESTART, wxCommandEvent);       // → session
wxDECLARE_EVENT(EVT_CONNECT_GAVE_UP, wxCommandEvent);        // → main window
wxDECLARE_EVENT(EVT_IDLE_OUT, wxCommandEvent);               // → main window
wxDECLARE_EVENT(EVT_IDLE_RETURN, wxCommandEvent);            // → main window
wxDECLARE_EVENT(EVT_CONTACT_LIST_REFRESH, wxCommandEvent);   // → main window
wxDECLARE_EVENT(EVT_CONTACT_FILTER, wxCommandEvent);         // → main window
wxDECLARE_EVENT(EVT_LOOKUP_USER, wxCommandEvent);            // int: user id; → session
wxDECLARE_EVENT(EVT_WINDOW_OPENED, wxCommandEvent);          // client data: the window, not owned
wxDECLARE_EVENT(EVT_CLOSE_ALL_CONVERSATIONS, wxCommandEvent);
wxDECLARE_EVENT(EVT_WINDOW_NOTIFY, wxCommandEvent);          // client data: the window, not owned
wxDECLARE_EVENT(EVT_PEER_KEY_RECEIVED, wxCommandEvent);      // int: contact's user id
wxDECLARE_EVENT(EVT_PEER_KEY_CHECK, wxCommandEvent);         // int: contact's user id; text: the key text
wxDECLARE_EVENT(EVT_STATUS_TEXT, wxCommandEvent);            // text: one status-bar line
// Completion of the main window's contact-list upload, answered to the session.
wxDECLARE_EVENT(EVT_CONTACT_LIST_UPLOADED, wxCommandEvent);
wxDECLARE_EVENT(EVT_CONTACT_LIST_UPLOAD_FAILED, wxCommandEvent);
// The contact-list controller to the main window: a download failed (log off), the presence
// download ended (or was not needed), the presence download lost its connection.
wxDECLARE_EVENT(EVT_CONTACT_LIST_FETCH_FAILED, wxCommandEvent);
wxDECLARE_EVENT(EVT_ONLINE_CONTACTS_DONE, wxCommandEvent);
wxDECLARE_EVENT(EVT_ONLINE_CONTACTS_APPLIED, wxCommandEvent);

// Socket events of server requests reach their receiver with this identifier.
constexpr int ID_SOCKET_REQUEST = 8000;
// Timer identifiers of the session controller.
extern const int ID_TIMER_LOG_OFF;
extern const int ID_TIMER_RECONNECT;
extern const int ID_TIMER_IDLE;

// Queues a plain event; nothing when the target is null. Safe from any thread.
void PostSessionEvent(wxEvtHandler* target, wxEventType type, int value = 0, const wxString& text = wxString(),
                      void* notOwnedObject = nullptr);

// Queues an event carrying an owned payload. With a null target the payload is freed here.
template <class T>
void PostPayloadEvent(wxEvtHandler* target, wxEventType type, std::unique_ptr<T> payload, int value = 0)
{
    if (!target)
        return;
    auto* event = new CSessionEvent(type, value);
    event->SetPayload(std::move(payload));
    wxQueueEvent(target, event);
}
