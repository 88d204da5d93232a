/*
 * Holds the program's single set of hooks, empty until subsystems fill it.
 */
#include "session/SessionServices.h"

CSessionServices& GetSessionServices()
{
    static CSessionServices services;
    return services;
}
