/*
 * Numbers the session events at start-up and builds the plain ones for the queue. PostSessionEvent
 * packs a number, a text and a pointer into a new event and leaves it to wxWidgets; the target's
 * handler reads them back later from the event loop. Events that own an object go through
 * PostPayloadEvent instead, which fills a CSessionEvent.
 */
#include "session/SessionEvents.h"

CSessionEvent::CSessionEvent(wxEventType type, int value) : wxCommandEvent(type, 0)
{
    SetInt(value);
}

wxDEFINE_EVENT(EVT_LOGIN_CONNECT, CSessionEvent);
wxDEFINE_EVENT(EVT_LOGIN_DETACHED, CSessionEvent);
wxDEFINE_EVENT(EVT_SESSION_CONNECT, wxCommandEvent);
wxDEFINE_EVENT(EVT_LOGGED_IN, wxCommandEvent);
wxDEFINE_EVENT(EVT_CONNECT_FAILED, wxCommandEvent);
wxDEFINE_EVENT(EVT_SESSION_LOG_OFF, wxCommandEvent);
wxDEFINE_EVENT(EVT_SESSION_LOGGED_OFF, wxCommandEvent);
wxDEFINE_EVENT(EVT_SESSION_CLOSE, wxCommandEvent);
wxDEFINE_EVENT(EVT_CONTACT_LIST_ERROR, wxCommandEvent);
wxDEFINE_EVENT(EVT_SET_AWAY, wxCommandEvent);
wxDEFINE_EVENT(EVT_AWAY_SET, wxCommandEvent);
wxDEFINE_EVENT(EVT_TOGGLE_INVISIBLE, wxCommandEvent);
wxDEFINE_EVENT(EVT_INVISIBLE_CHANGED, wxCommandEvent);
wxDEFINE_EVENT(EVT_SET_AVAILABLE, wxCommandEvent);
wxDEFINE_EVENT(EVT_AVAILABLE_SET, wxCommandEvent);
wxDEFINE_EVENT(EVT_XML_MESSAGE, CSessionEvent);
wxDEFINE_EVENT(EVT_PEER_CONNECTED, CSessionEvent);
wxDEFINE_EVENT(EVT_PEER_DISCONNECTED, wxCommandEvent);
wxDEFINE_EVENT(EVT_SERVER_NOTIFY, CSessionEvent);
wxDEFINE_EVENT(EVT_TOGGLE_CHATTY, wxCommandEvent);
wxDEFINE_EVENT(EVT_CHATTY_CHANGED, wxCommandEvent);
wxDEFINE_EVENT(EVT_PEER_CONNECT_FAILED, wxCommandEvent);
wxDEFINE_EVENT(EVT_GET_OFFLINE_MESSAGES, wxCommandEvent);
wxDEFINE_EVENT(EVT_CONTACT_LIST_UPLOAD, wxCommandEvent);
wxDEFINE_EVENT(EVT_SESSION_DROP, wxCommandEvent);
wxDEFINE_EVENT(EVT_DETACHED, wxCommandEvent);
wxDEFINE_EVENT(EVT_FEATURE_DISABLED, wxCommandEvent);
wxDEFINE_EVENT(EVT_LISTENER_RESTART, wxCommandEvent);
wxDEFINE_EVENT(EVT_CONNECT_GAVE_UP, wxCommandEvent);
wxDEFINE_EVENT(EVT_IDLE_OUT, wxCommandEvent);
wxDEFINE_EVENT(EVT_IDLE_RETURN, wxCommandEvent);
wxDEFINE_EVENT(EVT_CONTACT_LIST_REFRESH, wxCommandEvent);
wxDEFINE_EVENT(EVT_CONTACT_FILTER, wxCommandEvent);
wxDEFINE_EVENT(EVT_LOOKUP_USER, wxCommandEvent);
wxDEFINE_EVENT(EVT_WINDOW_OPENED, wxCommandEvent);
wxDEFINE_EVENT(EVT_CLOSE_ALL_CONVERSATIONS, wxCommandEvent);
wxDEFINE_EVENT(EVT_WINDOW_NOTIFY, wxCommandEvent);
wxDEFINE_EVENT(EVT_PEER_KEY_RECEIVED, wxCommandEvent);
wxDEFINE_EVENT(EVT_PEER_KEY_CHECK, wxCommandEvent);
wxDEFINE_EVENT(EVT_STATUS_TEXT, wxCommandEvent);
wxDEFINE_EVENT(EVT_CONTACT_LIST_UPLOADED, wxCommandEvent);
wxDEFINE_EVENT(EVT_CONTACT_LIST_UPLOAD_FAILED, wxCommandEvent);
wxDEFINE_EVENT(EVT_CONTACT_LIST_FETCH_FAILED, wxCommandEvent);
wxDEFINE_EVENT(EVT_ONLINE_CONTACTS_DONE, wxCommandEvent);
wxDEFINE_EVENT(EVT_ONLINE_CONTACTS_APPLIED, wxCommandEvent);

// Drawn from the same counter as the event types above, so the three differ from each other and
// from those types. They get their values at run time and cannot serve as case labels.
const int ID_TIMER_LOG_OFF = wxNewEventType();
const int ID_TIMER_RECONNECT = wxNewEventType();
const int ID_TIMER_IDLE = wxNewEventType();

void PostSessionEvent(wxEvtHandler* target, wxEventType type, int value, const wxString& text, void* notOwnedObject)
{
    if (!target)
        return;
    // A plain event whatever the type, so TakeEventPayload finds nothing in it.
    auto* event = new wxCommandEvent(type, 0);
    // For EVT_LOOKUP_USER with value 42, OnLookupUser reads 42 back with GetInt and looks up that
    // user.
    event->SetInt(value);
    // A deep copy: the string may cross threads.
    event->SetString(wxString(text.wc_str()));
    // Only the pointer travels, so the object must still exist when the handler uses it.
    event->SetClientData(notOwnedObject);
    // The queue takes ownership and deletes the event after delivery, so it must come from new and
    // stay untouched from here on.
    wxQueueEvent(target, event);
}
