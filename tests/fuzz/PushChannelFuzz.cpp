// The push channel's exchange from the server's side (CPushStream): the hello, the answer and
// 72-byte records, in pieces of any size. The first byte chooses listener mode (bit 0); the
// second cuts the rest into pieces of (value + 1) bytes. The stream must ask for exactly the
// same in pieces as in one go, acknowledge every record it reads, and never hand on a record
// addressed to another account.
#include "session/PushStream.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

constexpr std::int32_t kUserId = 101;

struct CTotal
{
    std::vector<std::uint8_t> m_Written;
    std::vector<std::uint8_t> m_Records; // written back, for comparison
    int m_Read = 0;
    int m_Registered = 0;
    int m_Refused = 0;
    int m_Finished = 0;

    void Add(const CPushStream::CStep& step)
    {
        m_Written.insert(m_Written.end(), step.m_Write.begin(), step.m_Write.end());
        for (const ServerNotice& record : step.m_Records) {
            if (record.m_AccountId != kUserId)
                __builtin_trap();
            const auto bytes = record.Write();
            m_Records.insert(m_Records.end(), bytes.begin(), bytes.end());
        }
        m_Read += step.m_RecordsRead;
        m_Registered += step.m_Registered;
        m_Refused += step.m_Refused;
        m_Finished += step.m_Finished;
    }
    bool operator==(const CTotal& other) const
    {
        return m_Written == other.m_Written && m_Records == other.m_Records && m_Read == other.m_Read &&
               m_Registered == other.m_Registered && m_Refused == other.m_Refused && m_Finished == other.m_Finished;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    CPushStream::CRegistration registration;
    registration.m_SessionValue = 4242;
    registration.m_UserId = kUserId;
    registration.m_LanAddress = 0x0A000001;
    registration.m_PunchPort = 5000;
    registration.m_ListenerMode = data[0] & 1;
    const std::size_t piece = std::size_t(data[1]) + 1;
    data += 2;
    size -= 2;

    CPushStream whole(registration);
    CTotal inOneGo;
    inOneGo.Add(whole.Receive(data, size));
    CPushStream cut(registration);
    CTotal inPieces;
    for (std::size_t at = 0; at < size; at += piece)
        inPieces.Add(cut.Receive(data + at, std::min(piece, size - at)));
    if (!(inOneGo == inPieces) || whole.GetState() != cut.GetState())
        __builtin_trap();
    // One acknowledgement per record read, after the 8 registration bytes.
    if (inOneGo.m_Read > 0 && inOneGo.m_Written.size() != 8 + std::size_t(inOneGo.m_Read))
        __builtin_trap();
    return 0;
}
