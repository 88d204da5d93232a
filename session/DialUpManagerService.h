#pragma once
// CDialUpService over the class library's dial-up manager, the one the application object owns
// (GetApplicationState().m_DialUpManager). The manager is looked up at every call, because the
// application deletes it at shutdown.
//
// Only where the manager works through the system's own dial-up interface is it used. Elsewhere
// (Unix) wx's manager starts shell commands and probes outside hosts to learn the state, which
// this program does not do: there the network is taken as always up and nothing is dialled.
#include "session/DialUpService.h"

class wxDialUpManager;

// Why the dial-up choices do nothing where the manager is not used (Server Setup, "--help").
inline constexpr char kDialUpUnavailableText[] =
    "Dial-up networking is not available on this system: nothing is dialled. Network changes are "
    "followed without it: accounts detach when the network goes and log in again when it returns.";

class CDialUpManagerService : public CDialUpService
{
public:
    // Whether this build may use wx's manager at all.
    static bool IsManagerUsable();

    bool IsAlwaysOnline() override;
    bool IsOnline() override;
    bool Dial() override;
    bool IsDialing() override;
    bool CancelDialing() override;
    bool HangUp() override;

private:
    // The application's manager when it may be used, else null.
    static wxDialUpManager* Manager();
};
