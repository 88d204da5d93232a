#pragma once
// Events of the contact list's windows.
//
// EVT_AWAY_MESSAGES_CHANGED: the away message editor hands its result to the window that opened
// it (the main window, the contact tree, the preferences' away page). Queued, id 0, a
// CSessionEvent whose payload is the new CAwayMessage; the receiver takes it
// (TakeEventPayload<CAwayMessage>) and owns it. The editor never changes the saved messages
// itself. Main thread only.
#include "session/SessionEvents.h"

wxDECLARE_EVENT(EVT_AWAY_MESSAGES_CHANGED, CSessionEvent);
