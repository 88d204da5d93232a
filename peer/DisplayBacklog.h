#pragma once
// What a connection's peer sent that the windows have not yet taken: the worker that receives
// holds the size of each message it hands on (Hold), the hold rides with the message's document
// (CXmlDocument::SetHold) through the session and the facade to its window, and goes when the
// document does. While more than the bound is held, the worker does not take the next message:
// it leaves the first block unacknowledged, so the peer waits, and nothing piles up between the
// network and the windows. Thread-safe; plain C++.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>

class CDisplayBacklog : public std::enable_shared_from_this<CDisplayBacklog>
{
public:
    // More than this many message bytes waiting for a window stop the connection taking more.
    static constexpr std::size_t DefaultBound = 2 * 1024 * 1024;

    explicit CDisplayBacklog(std::size_t bound = DefaultBound) : m_Bound(bound) {}

    // Holds `bytes` until the returned object goes (on any thread).
    std::shared_ptr<void> Hold(std::size_t bytes);
    // Waits up to `wait` for what is held to drop to the bound; true when it is there.
    bool WaitForRoom(std::chrono::milliseconds wait);
    std::size_t GetHeld() const;
    std::size_t GetBound() const { return m_Bound; }

private:
    void Release(std::size_t bytes);

    const std::size_t m_Bound;
    mutable std::mutex m_Lock;
    std::condition_variable m_Room;
    std::size_t m_Held = 0;
};
