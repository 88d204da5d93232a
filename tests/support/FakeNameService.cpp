/*
 * Resolver's function numbers each lookup under the mutex, waits while it is held, and answers
 * from the shared state. Set and Release change that state under the same mutex, then wake all
 * waiting lookups to test their condition again.
 */
#include "support/FakeNameService.h"

#include <chrono>

namespace TestSupport {

std::function<bool(const std::string&, wxIPV4address&)> CFakeNameService::Resolver() const
{
    // The captured shared pointer keeps the state alive for a waiting worker even if the service
    // object is destroyed.
    return [state = m_State](const std::string&, wxIPV4address& address) {
        std::unique_lock<std::mutex> lock(state->Mutex);
        const int number = ++state->Asked;
        // After two lookups, Release sets ReleasedThrough to 2: numbers 1 and 2 go on, and number
        // 3 waits.
        const auto released = [&] { return state->Mode != EMode::Holding || number <= state->ReleasedThrough; };
        state->Changed.wait_for(lock, std::chrono::seconds(30), released);
        const bool found =
            state->Mode == EMode::Holding ? number <= state->ReleasedThrough && state->ReleasedFound
                                          : state->Mode == EMode::Found;
        lock.unlock();
        const bool answered = found && address.Hostname("127.0.0.1");
        ++state->Answered;
        return answered;
    };
}

void CFakeNameService::Set(EMode mode)
{
    {
        std::lock_guard<std::mutex> lock(m_State->Mutex);
        m_State->Mode = mode;
    }
    m_State->Changed.notify_all();
}

void CFakeNameService::Release(bool found)
{
    {
        std::lock_guard<std::mutex> lock(m_State->Mutex);
        m_State->ReleasedThrough = m_State->Asked;
        m_State->ReleasedFound = found;
    }
    m_State->Changed.notify_all();
}

int CFakeNameService::Asked() const
{
    std::lock_guard<std::mutex> lock(m_State->Mutex);
    return m_State->Asked;
}

} // namespace TestSupport
