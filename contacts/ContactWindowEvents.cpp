#include "contacts/ContactWindowEvents.h"

wxDEFINE_EVENT(EVT_AWAY_MESSAGES_CHANGED, CSessionEvent);
wxDEFINE_EVENT(EVT_MAIN_REFRESH, wxCommandEvent);
