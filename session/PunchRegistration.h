#pragma once
// CPunchRegistration: one listener-mode registration with the push service, sent from the punch
// port. A router makes a mapping for the punch port only for traffic that leaves from it, and
// the punch listener holds the port, so this socket shares it (SO_REUSEPORT on both sockets).
// wx sockets cannot ask for that, so the exchange (PushStream.h) runs on a thread of its own
// over a plain socket. When the port cannot be had, the registration leaves from any port: the
// record announces the punch port all the same.
//
// The thread reads nothing of the account: everything comes in the request. The connection, and
// the whole exchange after it, are each bounded by the request's timeout, and every wait is cut
// short when the registration is destroyed, whose destructor then joins the thread. The outcome
// is handed to the function given at start, on the registration's thread, exactly once unless the
// registration was destroyed first; it must only post (CallAfter), and must not destroy the
// registration.
#include "core/PeerSocket.h"
#include "session/PushStream.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <thread>

struct CPunchRegistrationRequest
{
    PeerEndpoint m_Server; // the push service
    std::uint16_t m_PunchPort = 0;
    CPushStream::CRegistration m_Registration;
    std::chrono::milliseconds m_Timeout{15000};
};

class CPunchRegistration
{
public:
    enum class EOutcome
    {
        Registered, // the server said yes and took the punch record
        Refused,    // the server said no
        Failed      // no connection, a loss or silence
    };
    struct CResult
    {
        EOutcome m_Outcome = EOutcome::Failed;
        // The connection left from the punch port (false: the fallback from any port).
        bool m_FromPunchPort = false;
    };
    using Finished = std::function<void(const CResult& result)>;

    // Starts at once.
    CPunchRegistration(const CPunchRegistrationRequest& request, Finished finished);
    ~CPunchRegistration();
    CPunchRegistration(const CPunchRegistration&) = delete;
    CPunchRegistration& operator=(const CPunchRegistration&) = delete;

private:
    void Run();
    int Connect(bool& fromPunchPort);
    EOutcome Exchange(int descriptor);

    const CPunchRegistrationRequest m_Request;
    const Finished m_Finished;
    CPeerAbort m_Abort;
    std::thread m_Thread;
};
