/*
 * Defines the event types once for the program, since wxDECLARE_EVENT in the header only declares
 * them.
 */
#include "conversations/ConversationEvents.h"

wxDEFINE_EVENT(EVT_CONTACT_CHANGED, CSessionEvent);
wxDEFINE_EVENT(EVT_CONTACT_RENAMED, CSessionEvent);
wxDEFINE_EVENT(EVT_CONV_SHOW_PENDING, CSessionEvent);
wxDEFINE_EVENT(EVT_CONV_REFRESH_MENU, CSessionEvent);
