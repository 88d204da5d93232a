/*
 * Holds the one shared callback table, created on first use.
 */
#include "conversations/ConversationWindowServices.h"

CConversationWindowServices& GetConversationWindowServices()
{
    static CConversationWindowServices services;
    return services;
}
