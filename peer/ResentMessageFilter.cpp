#include "peer/ResentMessageFilter.h"

#include <functional>

namespace {

bool Same(std::size_t hash, std::size_t length, std::size_t otherHash, std::size_t otherLength)
{
    return hash == otherHash && length == otherLength;
}

} // namespace

bool CResentMessageFilter::IsResent(std::int32_t accountId, std::int32_t contactId, std::uint64_t stream,
                                    const std::string& bytes, Clock::time_point now)
{
    const std::size_t hash = std::hash<std::string>()(bytes);
    const std::size_t length = bytes.size();
    auto [entry, added] = m_Contacts.try_emplace({accountId, contactId});
    CContactRecord& record = entry->second;

    // Streams that fell out of the window can no longer carry a copy.
    for (auto it = record.Streams.begin(); it != record.Streams.end();)
        it = now - it->second.LastHeard > ResendWindow ? record.Streams.erase(it) : std::next(it);

    auto [current, isNewStream] = record.Streams.try_emplace(stream);
    CStream& mine = current->second;
    if (isNewStream) {
        mine.Order = ++m_Order;
        mine.First = CSeen{hash, length, now};
    }
    mine.LastHeard = now;

    // The resend heading a new stream.
    bool resent = isNewStream && !added && record.LastStream != stream &&
                  Same(hash, length, record.Last.Hash, record.Last.Length) && now - record.Last.When <= ResendWindow;
    if (!isNewStream) {
        // A late write of the old connection: a stream that began after this one began with these
        // very bytes. (A new stream may well begin as an earlier one did: it is not compared.)
        for (auto& [other, newer] : record.Streams) {
            if (other == stream || newer.Order < mine.Order || newer.FirstMatched ||
                !Same(hash, length, newer.First.Hash, newer.First.Length))
                continue;
            newer.FirstMatched = true;
            resent = true;
            break;
        }
    }
    record.LastStream = stream;
    record.Last = CSeen{hash, length, now};
    return resent;
}

void CResentMessageFilter::ForgetAccount(std::int32_t accountId)
{
    for (auto it = m_Contacts.begin(); it != m_Contacts.end();)
        it = it->first.first == accountId ? m_Contacts.erase(it) : std::next(it);
}
