/*
 * Turns received bytes into a CStep: what to write, which records to hand on and how the
 * registration went. Receive walks the input through hello, answer and records, so one call may
 * cover several states. What it has learned stays in m_State and m_Partial, and split input
 * resumes where it stopped.
 */
#include "session/PushStream.h"

#include <algorithm>

namespace {

void PutInt32(std::vector<std::uint8_t>& out, std::int32_t value)
{
    // Unsigned, so that shifting a negative value is well defined. The lowest byte goes first:
    // 8080 (0x1F90) becomes 90 1F 00 00.
    const auto bits = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
}

} // namespace

CPushStream::CStep CPushStream::Receive(const std::uint8_t* data, std::size_t size)
{
    CStep step;
    std::size_t at = 0;
    while (at < size && m_State != EState::Done) {
        switch (m_State) {
        case EState::Hello:
            ++at; // any byte
            PutInt32(step.m_Write, m_Registration.m_SessionValue);
            PutInt32(step.m_Write, m_Registration.m_ListenerMode ? 0 : m_Registration.m_UserId);
            m_State = EState::Answer;
            break;
        case EState::Answer:
            if (data[at++] != 1) {
                step.m_Refused = true;
                m_State = EState::Done;
                break;
            }
            step.m_Registered = true;
            if (m_Registration.m_ListenerMode) {
                PutInt32(step.m_Write, 0);
                PutInt32(step.m_Write, m_Registration.m_LanAddress);
                PutInt32(step.m_Write, m_Registration.m_PunchPort);
                PutInt32(step.m_Write, 0);
                step.m_Finished = true;
                m_State = EState::Done;
                break;
            }
            m_State = EState::Records;
            break;
        case EState::Records: {
            // Takes no more than completes the current record: from 100 bytes, 72 form the first
            // and 28 wait in m_Partial, so the next call takes at most 44.
            const std::size_t take = std::min(ServerNotice::Size - m_Partial.size(), size - at);
            m_Partial.insert(m_Partial.end(), data + at, data + at + take);
            at += take;
            if (m_Partial.size() < ServerNotice::Size)
                break;
            ++step.m_RecordsRead;
            // Queued before parsing, so a record that Parse rejects is acknowledged too.
            step.m_Write.push_back(Acknowledgement);
            const std::optional<ServerNotice> record = ServerNotice::Parse(m_Partial.data(), m_Partial.size());
            m_Partial.clear();
            // Only the account that owns this channel may be told anything through it.
            if (record && record->m_AccountId != 0 && record->m_AccountId == m_Registration.m_UserId)
                step.m_Records.push_back(*record);
            break;
        }
        case EState::Done:
            break;
        }
    }
    return step;
}
