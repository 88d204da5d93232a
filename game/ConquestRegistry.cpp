/*
 * Keeps a map of windows by GameID for each account. Add claims a GameID, Find looks it up, and
 * Remove gives it back when called with the same window. The windows are not owned here.
 */
#include "game/ConquestRegistry.h"

bool CConquestRegistry::Add(std::int32_t accountId, const std::string& gameId, const CConquestEntry& entry)
{
    // emplace leaves an existing entry as it is and reports false.
    return m_Accounts[accountId].emplace(gameId, entry).second;
}

void CConquestRegistry::Remove(std::int32_t accountId, const std::string& gameId, const wxWindow* window)
{
    const auto account = m_Accounts.find(accountId);
    if (account == m_Accounts.end())
        return;
    const auto entry = account->second.find(gameId);
    // The GameID may have passed to another window by now, whose entry must stay.
    if (entry != account->second.end() && entry->second.m_Window == window)
        account->second.erase(entry);
    // Drops an account with its last window, so no empty maps remain.
    if (account->second.empty())
        m_Accounts.erase(account);
}

const CConquestEntry* CConquestRegistry::Find(std::int32_t accountId, const std::string& gameId) const
{
    const auto account = m_Accounts.find(accountId);
    if (account == m_Accounts.end())
        return nullptr;
    const auto entry = account->second.find(gameId);
    // The pointer goes into the map and is valid until that entry is removed.
    return entry == account->second.end() ? nullptr : &entry->second;
}

std::vector<CConquestEntry> CConquestRegistry::GetEntries(std::int32_t accountId) const
{
    // Copies let the caller close windows, and so remove entries, while going through the list.
    // Their order is unspecified.
    std::vector<CConquestEntry> entries;
    const auto account = m_Accounts.find(accountId);
    if (account != m_Accounts.end())
        for (const auto& [gameId, entry] : account->second)
            entries.push_back(entry);
    return entries;
}

std::size_t CConquestRegistry::CountEntries(std::int32_t accountId) const
{
    const auto account = m_Accounts.find(accountId);
    return account == m_Accounts.end() ? 0 : account->second.size();
}

CConquestRegistry& GetConquestRegistry()
{
    static CConquestRegistry registry;
    return registry;
}
