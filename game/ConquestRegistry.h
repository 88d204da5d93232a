#pragma once
// The account's open game windows and invitation windows, by the account's own user id and the
// GameID. A GameID names one window of an account at a time: an invitation's window until it is
// answered, then the game's. The registry only points at the windows; each removes itself when
// it goes. Main thread only.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

class wxWindow;

enum class EConquestWindow
{
    Game,
    Invitation
};

struct CConquestEntry
{
    EConquestWindow m_Kind = EConquestWindow::Game;
    std::int32_t m_OpponentId = 0;
    wxWindow* m_Window = nullptr;
};

class CConquestRegistry
{
public:
    // False, adding nothing, when the account already has a window under the GameID.
    bool Add(std::int32_t accountId, const std::string& gameId, const CConquestEntry& entry);
    // Removes the entry only while it is still that window's.
    void Remove(std::int32_t accountId, const std::string& gameId, const wxWindow* window);
    // Null when there is none; never adds one.
    const CConquestEntry* Find(std::int32_t accountId, const std::string& gameId) const;
    bool Contains(std::int32_t accountId, const std::string& gameId) const
    {
        return Find(accountId, gameId) != nullptr;
    }
    std::vector<CConquestEntry> GetEntries(std::int32_t accountId) const;
    std::size_t CountEntries(std::int32_t accountId) const;

private:
    std::unordered_map<std::int32_t, std::unordered_map<std::string, CConquestEntry>> m_Accounts;
};

// The program's registry.
CConquestRegistry& GetConquestRegistry();
