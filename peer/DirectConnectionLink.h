#pragma once
// The state of one direct connection that its worker thread shares with the main thread. The
// main-thread object (CDirectConnection) and the worker each hold it by shared_ptr, so nothing
// the worker uses is freed while it runs.
//
// Locking: the send queue has its own lock; `m_Lock` guards the transport pointer, the wait
// signals and the main thread's answers, and is only ever held for a few instructions, never
// across network I/O. The worker's waits (reverse or punch wait, a question to the main thread)
// wait on `m_Changed` with a bound; a signal is a flag set under the lock, so one sent before the
// wait starts is not lost.
#include "core/CryptoKeys.h"
#include "core/PeerSocket.h"
#include "peer/DisplayBacklog.h"
#include "peer/PeerSendQueue.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class CDirectConnection;
class CSocketTransport;

class CDirectConnectionLink
{
public:
    static std::shared_ptr<CDirectConnectionLink> Create();

    CPeerSendQueue m_Queue;
    CCryptoKeys m_Keys; // the connection's own session key
    // The peer's messages that the windows have not taken yet (every worker of the link counts here).
    std::shared_ptr<CDisplayBacklog> m_Backlog = std::make_shared<CDisplayBacklog>();

    std::atomic<bool> m_Connecting{false};
    std::atomic<bool> m_Closing{false};
    std::atomic<int> m_Mode{1};
    std::atomic<int> m_Route{0};
    std::atomic<bool> m_Utf8{false};
    std::atomic<bool> m_AltFraming{false};
    std::atomic<int> m_KeyStatus{0};
    std::atomic<bool> m_KeyVerified{false};
    std::atomic<std::int32_t> m_ContactPunchPort{0};

    // Main thread only: the object that receives what the worker posts; null once it is gone.
    CDirectConnection* m_Front = nullptr;

    // Transport of the current socket (null when none).
    void SetTransport(std::shared_ptr<CSocketTransport> transport);
    std::shared_ptr<CSocketTransport> GetTransport() const;
    // Shuts the current socket down (any thread); a blocked read or write returns at once.
    void CloseSocket();
    bool HasOpenSocket() const;

    // Wait signal of a reverse or punch wait. `superseded`: another connection took over. Signals
    // are counted: a worker notes the count when it starts and answers only to later ones.
    void Signal(bool superseded);
    std::uint64_t GetSignalCount() const;
    bool IsSuperseded() const;
    // Waits until signalled after `base`, stopped, or the time passed; true when signalled or
    // stopped.
    bool WaitForSignal(std::chrono::milliseconds wait, std::uint64_t base);

    // Asks every worker to end for good: wakes every wait and shuts the socket.
    void RequestStop();
    bool IsStopRequested() const;

    // Runs `question` on the main thread and waits for its answer (bounded; nothing when stopped
    // or timed out). Worker thread only.
    template <class T>
    std::optional<T> AskMainThread(std::function<T()> question, std::chrono::milliseconds wait);

    // Posts work for the main-thread object; dropped when that object is gone. Any thread.
    void PostToFront(std::function<void(CDirectConnection&)> work);

    // Shared by the link and a posted question; completed on the main thread.
    struct Answer
    {
        bool Done = false;
        std::shared_ptr<void> Value;
    };
    void CompleteAnswer(const std::shared_ptr<Answer>& answer, std::shared_ptr<void> value);

private:
    bool WaitForAnswer(const std::shared_ptr<Answer>& answer, std::chrono::milliseconds wait);
    void RunOnMainThread(std::function<void()> work);

    mutable std::mutex m_Lock;
    std::condition_variable m_Changed;
    std::shared_ptr<CSocketTransport> m_Transport;
    std::uint64_t m_SignalCount = 0;
    bool m_Superseded = false;
    bool m_Stop = false;

    CDirectConnectionLink() = default;
    std::weak_ptr<CDirectConnectionLink> m_Weak;
};

template <class T>
std::optional<T> CDirectConnectionLink::AskMainThread(std::function<T()> question, std::chrono::milliseconds wait)
{
    auto answer = std::make_shared<Answer>();
    std::weak_ptr<CDirectConnectionLink> weak = m_Weak;
    RunOnMainThread([weak, answer, question] {
        auto link = weak.lock();
        if (!link)
            return;
        auto value = std::make_shared<T>(question());
        link->CompleteAnswer(answer, std::move(value));
    });
    if (!WaitForAnswer(answer, wait))
        return std::nullopt;
    std::lock_guard<std::mutex> lock(m_Lock);
    return *static_cast<T*>(answer->Value.get());
}
