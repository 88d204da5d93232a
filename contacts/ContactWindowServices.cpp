/*
 * Hands out one shared table, created on the first call.
 */
#include "contacts/ContactWindowServices.h"

CContactWindowServices& GetContactWindowServices()
{
    static CContactWindowServices services;
    return services;
}
