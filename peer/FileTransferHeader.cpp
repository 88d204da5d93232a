/*
 * Converts the transfer header between its fields and the fixed byte layout. Parse checks only the
 * length, so the version, the block size and the offered name still have to be judged by the
 * caller.
 */
#include "peer/FileTransferHeader.h"

#include "core/TextConversions.h"
#include "peer/BlockCodec.h"

std::array<std::uint8_t, CFileTransferHeader::WireSize> CFileTransferHeader::Write() const
{
    // Zeroed first, so the reserved range and the padding go out as zeros.
    std::array<std::uint8_t, WireSize> bytes{};
    PeerFraming::PutInt32(&bytes[0], static_cast<std::uint32_t>(m_Version));
    PeerFraming::PutInt32(&bytes[4], static_cast<std::uint32_t>(m_ChunkSize));
    PeerFraming::PutInt32(&bytes[8], m_FileSize);
    bytes[12] = m_Requested;
    bytes[13] = static_cast<std::uint8_t>(m_Queued);
    StrCopyToBuffer(m_SenderName, &bytes[SenderNameOffset], SenderNameSize, true);
    StrCopyToBuffer(m_FileName, &bytes[FileNameOffset], FileNameSize, true);
    StrCopyToBuffer(m_Description, &bytes[DescriptionOffset], DescriptionSize, true);
    return bytes;
}

std::optional<CFileTransferHeader> CFileTransferHeader::Parse(const std::uint8_t* data, std::size_t size)
{
    // With 861 bytes present every read below is in range: the furthest one, the description, ends
    // at 285 + 512 = 797.
    if (!data || size < FieldsSize)
        return std::nullopt;
    CFileTransferHeader header;
    header.m_Version = static_cast<std::int32_t>(PeerFraming::GetInt32(&data[0]));
    header.m_ChunkSize = static_cast<std::int32_t>(PeerFraming::GetInt32(&data[4]));
    header.m_FileSize = PeerFraming::GetInt32(&data[8]);
    header.m_Requested = data[12];
    header.m_Queued = static_cast<std::int8_t>(data[13]);
    header.m_SenderName = StrFromBytes(&data[SenderNameOffset], SenderNameSize);
    header.m_FileName = StrFromBytes(&data[FileNameOffset], FileNameSize);
    header.m_Description = StrFromBytes(&data[DescriptionOffset], DescriptionSize);
    return header;
}
