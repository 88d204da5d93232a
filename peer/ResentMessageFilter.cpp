#include "peer/ResentMessageFilter.h"

#include <atomic>
#include <functional>

namespace {

std::atomic<std::uint64_t> g_LatestStream{0};

bool Same(std::size_t hash, std::size_t length, std::size_t otherHash, std::size_t otherLength)
{
    return hash == otherHash && length == otherLength;
}

} // namespace

std::uint64_t CResentMessageFilter::NewStream()
{
    return ++g_LatestStream;
}

std::uint64_t CResentMessageFilter::LatestStream()
{
    return g_LatestStream.load();
}

bool CResentMessageFilter::IsResent(std::int32_t accountId, std::int32_t contactId, const CArrival& arrival,
                                    const std::string& bytes, Clock::time_point now)
{
    const std::uint64_t stream = arrival.Stream;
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
        mine.First = CSeen{hash, length, now};
        mine.BegunAtFirst = arrival.LatestStream;
    }
    mine.LastHeard = now;

    // The resend heading a new stream.
    bool resent = isNewStream && !added && record.LastStream != stream &&
                  Same(hash, length, record.Last.Hash, record.Last.Length) && now - record.Last.When <= ResendWindow;
    if (resent) {
        // The stream whose message this copies is spent too: when that message headed it, a later
        // message with the same bytes on the surviving stream is meant so.
        auto previous = record.Streams.find(record.LastStream);
        if (previous != record.Streams.end() &&
            Same(hash, length, previous->second.First.Hash, previous->second.First.Length))
            previous->second.FirstMatched = true;
    } else {
        // A late write of the old connection: these very bytes headed another stream, and this one
        // had already begun when they were read there. (A stream that began only after that may
        // well begin as the other one did: it is no copy.)
        for (auto& [other, newer] : record.Streams) {
            if (other == stream || stream > newer.BegunAtFirst || newer.FirstMatched ||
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
