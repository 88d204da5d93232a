#pragma once
// Events that conversation and conference windows receive, besides the session's
// (EVT_XML_MESSAGE, EVT_PEER_CONNECTED, EVT_PEER_DISCONNECTED, EVT_PEER_CONNECT_FAILED) and the
// offline relay's EVT_OFFLINE_SEND_RESULT. All are CSessionEvent, queued with id 0; the int is
// the contact's user id where one is named, and a payload is taken by the receiver
// (TakeEventPayload).
#include "session/SessionEvents.h"

// A contact's data changed (alias): single, grouped and conference windows.
wxDECLARE_EVENT(EVT_CONTACT_CHANGED, CSessionEvent);
// A group was renamed; payload: a CXmlDocument "GroupRename" with "OldName" and "NewName".
// Conference windows.
wxDECLARE_EVENT(EVT_CONTACT_RENAMED, CSessionEvent);
// A conversation was just made for the contact: show the recent lines and log its start. Posted
// before anything else reaches the new conversation.
wxDECLARE_EVENT(EVT_CONV_SHOW_PENDING, CSessionEvent);
// The voice state or the open windows changed: refresh the menus.
wxDECLARE_EVENT(EVT_CONV_REFRESH_MENU, CSessionEvent);
