/*
 * Converts a session record between its byte layout and its fields. Parse and Write share the same
 * offsets, so a change in one must be matched in the other; the highest offset used, 40, requires
 * Size to be at least 41.
 */
#include "peer/PeerSessionRecord.h"

#include "peer/BlockCodec.h"
#include "peer/PeerHello.h"

std::optional<PeerSessionRecord> PeerSessionRecord::Parse(const std::uint8_t* data, std::size_t size)
{
    // Longer input is accepted, and the bytes after the record are ignored.
    if (!data || size < Size)
        return std::nullopt;
    PeerSessionRecord record;
    record.Mode = data[0];
    // The cast keeps the bit pattern: 0xFFFFFFFF reads as -1, and Write turns it back.
    record.SenderId = static_cast<std::int32_t>(PeerFraming::GetInt32(data + 4));
    record.ReceiverId = static_cast<std::int32_t>(PeerFraming::GetInt32(data + 8));
    record.Address = PeerFraming::GetInt32(data + 12);
    record.UserName = PeerRecordText::GetName(data + 16, 16);
    record.Marker = {static_cast<char>(data[32]), static_cast<char>(data[33]), static_cast<char>(data[34])};
    // Any nonzero flag byte reads as true, but Write emits 1, so a 7 does not survive a round
    // trip.
    record.CanExchangeIdentity = data[37] != 0;
    record.HoldsIdentityKeys = data[38] != 0;
    record.Punched = data[39] != 0;
    record.DuplexFraming = data[40] != 0;
    return record;
}

std::array<std::uint8_t, PeerSessionRecord::Size> PeerSessionRecord::Write() const
{
    // Zeroed first, so bytes that no field covers, such as 1 to 3, go out as zero.
    std::array<std::uint8_t, Size> bytes{};
    bytes[0] = Mode;
    PeerFraming::PutInt32(bytes.data() + 4, static_cast<std::uint32_t>(SenderId));
    PeerFraming::PutInt32(bytes.data() + 8, static_cast<std::uint32_t>(ReceiverId));
    PeerFraming::PutInt32(bytes.data() + 12, Address);
    PeerRecordText::PutName(bytes.data() + 16, 16, UserName);
    for (std::size_t i = 0; i < Marker.size(); ++i)
        bytes[32 + i] = static_cast<std::uint8_t>(Marker[i]);
    bytes[37] = CanExchangeIdentity ? 1 : 0;
    bytes[38] = HoldsIdentityKeys ? 1 : 0;
    bytes[39] = Punched ? 1 : 0;
    bytes[40] = DuplexFraming ? 1 : 0;
    return bytes;
}
