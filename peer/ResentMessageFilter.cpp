#include "peer/ResentMessageFilter.h"

#include <functional>

bool CResentMessageFilter::IsResent(std::int32_t accountId, std::int32_t contactId, std::uint64_t stream,
                                    const std::string& bytes, Clock::time_point now)
{
    const std::size_t hash = std::hash<std::string>()(bytes);
    auto [entry, added] = m_Last.try_emplace({accountId, contactId});
    CLast& last = entry->second;
    const bool resent = !added && last.Stream != stream && last.Hash == hash && last.Length == bytes.size() &&
                        now - last.When <= ResendWindow;
    last = CLast{stream, hash, bytes.size(), now};
    return resent;
}

void CResentMessageFilter::ForgetAccount(std::int32_t accountId)
{
    for (auto it = m_Last.begin(); it != m_Last.end();)
        it = it->first.first == accountId ? m_Last.erase(it) : std::next(it);
}
