#pragma once
// A registry of the contact list's per-contact windows (alert windows, alert settings windows):
// for each account's user id, the window of each contact's user id. A window enters when it is
// made and leaves when it goes; only the registered window itself can take its place out.
// Main thread only.
#include <cstdint>
#include <unordered_map>

template <class Window>
class CContactWindowRegistry
{
public:
    void Add(std::int32_t accountId, std::int32_t contactId, Window* window)
    {
        m_Windows[accountId][contactId] = window;
    }

    void Remove(std::int32_t accountId, std::int32_t contactId, const Window* window)
    {
        const auto account = m_Windows.find(accountId);
        if (account == m_Windows.end())
            return;
        const auto found = account->second.find(contactId);
        if (found != account->second.end() && found->second == window)
            account->second.erase(found);
        if (account->second.empty())
            m_Windows.erase(account);
    }

    Window* Find(std::int32_t accountId, std::int32_t contactId) const
    {
        const auto account = m_Windows.find(accountId);
        if (account == m_Windows.end())
            return nullptr;
        const auto found = account->second.find(contactId);
        return found == account->second.end() ? nullptr : found->second;
    }

private:
    std::unordered_map<std::int32_t, std::unordered_map<std::int32_t, Window*>> m_Windows;
};
