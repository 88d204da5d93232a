/*
 * Holds the program's one handler table, created on first use.
 */
#include "session/DispatchHandlers.h"

CDispatchHandlers& GetDispatchHandlers()
{
    static CDispatchHandlers handlers;
    return handlers;
}
