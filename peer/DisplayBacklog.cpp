/*
 * Keeps a locked byte count that holds raise and their deleters lower, waking workers waiting for
 * room.
 */
#include "peer/DisplayBacklog.h"

std::shared_ptr<void> CDisplayBacklog::Hold(std::size_t bytes)
{
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        m_Held += bytes;
    }
    // The hold keeps the backlog alive: a message may outlive its connection.
    std::shared_ptr<CDisplayBacklog> self = shared_from_this();
    return std::shared_ptr<void>(self.get(), [self, bytes](void*) { self->Release(bytes); });
}

bool CDisplayBacklog::WaitForRoom(std::chrono::milliseconds wait)
{
    std::unique_lock<std::mutex> lock(m_Lock);
    // Exactly the bound still counts as room: with a bound of 100, 100 held passes and 101 waits.
    // Hold itself never refuses a message.
    return m_Room.wait_for(lock, wait, [this] { return m_Held <= m_Bound; });
}

std::size_t CDisplayBacklog::GetHeld() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_Held;
}

void CDisplayBacklog::Release(std::size_t bytes)
{
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        m_Held -= bytes;
    }
    m_Room.notify_all();
}
