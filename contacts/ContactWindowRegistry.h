#pragma once
// A registry of the open windows of one kind (alert windows, the presence windows, "Add Contact /
// Group", "User Search"...): for each account's user id, the window of each contact's user id (0
// for a window kept once per account). A window enters when it is made and leaves when it goes;
// only the registered window itself can take its place out. Main thread only.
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

    Window* Find(std::int32_t accountId, std::int32_t contactId = 0) const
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
