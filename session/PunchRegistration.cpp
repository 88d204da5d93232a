/*
 * Registers a punch port with the push service on a worker thread. The constructor starts Run,
 * which connects, hands the socket to Exchange, closes it and reports a CResult. Exchange moves
 * the bytes, while CPushStream decides what to send and when the exchange is over. Connect and
 * Exchange both watch m_Abort, which the destructor raises from the other thread.
 */
#include "session/PunchRegistration.h"

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <system_error>
#include <vector>

namespace {

// Blocking socket: the few bytes of a registration go out at once or the connection is gone.
bool SendAll(int descriptor, const std::vector<std::uint8_t>& bytes)
{
    // send may take part of the bytes, so the next call resumes at the first unsent one: after 3
    // of 8, 5 remain. MSG_NOSIGNAL makes a closed peer an error return, where SIGPIPE would end
    // the process.
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t written = ::send(descriptor, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        sent += static_cast<std::size_t>(written);
    }
    return true;
}

} // namespace

CPunchRegistration::CPunchRegistration(const CPunchRegistrationRequest& request, Finished finished)
    : m_Request(request), m_Finished(std::move(finished))
{
    try {
        // m_Thread is the last member declared, so the request, callback and abort flag exist
        // before Run reads them.
        m_Thread = std::thread(&CPunchRegistration::Run, this);
    } catch (const std::system_error&) {
        // No thread to be had: the registration failed, and the channel's retry comes back.
        if (m_Finished)
            m_Finished(CResult());
    }
}

CPunchRegistration::~CPunchRegistration()
{
    // Raised before the join, or the join could last as long as the connect and exchange timeouts
    // together.
    m_Abort.Raise();
    if (m_Thread.joinable())
        m_Thread.join();
}

void CPunchRegistration::Run()
{
    CResult result;
    const int descriptor = Connect(result.m_FromPunchPort);
    if (descriptor >= 0) {
        result.m_Outcome = Exchange(descriptor);
        ClosePeerSocket(descriptor);
    }
    if (!m_Abort.IsRaised() && m_Finished)
        m_Finished(result);
}

int CPunchRegistration::Connect(bool& fromPunchPort)
{
    PeerConnectOptions options;
    options.Timeout = m_Request.m_Timeout;
    if (m_Request.m_PunchPort != 0) {
        options.LocalPort = m_Request.m_PunchPort;
        options.ReusePort = true;
        EPeerConnectFailure failure = EPeerConnectFailure::None;
        const int descriptor = ConnectPeerSocket(m_Request.m_Server, options, &m_Abort, &failure);
        if (descriptor >= 0) {
            fromPunchPort = true;
            return descriptor;
        }
        // A second attempt makes sense only when the local port was the obstacle.
        if (failure != EPeerConnectFailure::LocalAddress)
            return -1;
        options.LocalPort = 0;
        options.ReusePort = false;
    }
    fromPunchPort = false;
    return ConnectPeerSocket(m_Request.m_Server, options, &m_Abort);
}

CPunchRegistration::EOutcome CPunchRegistration::Exchange(int descriptor)
{
    CPushStream stream(m_Request.m_Registration);
    std::uint8_t buffer[64];
    // One deadline for the whole exchange: a server that trickles its bytes must not hold the
    // thread past it.
    const auto deadline = std::chrono::steady_clock::now() + m_Request.m_Timeout;
    for (;;) {
        int ready = 0;
        pollfd fds[2] = {{descriptor, POLLIN, 0}, {m_Abort.GetDescriptor(), POLLIN, 0}};
        do {
            // Recomputed on each pass, so an interrupted poll gains no time: with 15000 ms, a
            // signal at 4000 leaves 11000.
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0 || m_Abort.IsRaised())
                return EOutcome::Failed;
            ready = ::poll(fds, 2, static_cast<int>(std::min<long long>(left.count(), 0x7fffffff)));
        } while (ready == 0 || (ready < 0 && errno == EINTR));
        if (ready < 0 || m_Abort.IsRaised())
            return EOutcome::Failed;
        const ssize_t got = ::recv(descriptor, buffer, sizeof buffer, 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return EOutcome::Failed;
        const CPushStream::CStep step = stream.Receive(buffer, static_cast<std::size_t>(got));
        // Sent before the outcome is judged: the step that sets m_Finished also carries the punch
        // record, so Registered means send took it whole.
        if (!step.m_Write.empty() && !SendAll(descriptor, step.m_Write))
            return EOutcome::Failed;
        if (step.m_Refused)
            return EOutcome::Refused;
        if (step.m_Finished)
            return EOutcome::Registered;
    }
}
