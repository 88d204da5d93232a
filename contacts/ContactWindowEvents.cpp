/*
 * Defines the event type the header declares, once for the program.
 */
#include "contacts/ContactWindowEvents.h"

wxDEFINE_EVENT(EVT_AWAY_MESSAGES_CHANGED, CSessionEvent);
