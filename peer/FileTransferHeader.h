#pragma once
// The transfer header that opens every file transfer connection: 861 bytes of fields, sent as
// one 864-byte handshake record (three padding bytes the receiver ignores). Integers are 32-bit
// little-endian; texts are zero-filled to their width and always end with a zero byte.
//
//   0  int32   version (0; anything else is refused)
//   4  int32   the sender's block size ("ChunkSize")
//   8  uint32  file size
//  12  byte    requested: the file answers the receiver's request for a shared file
//  13  byte    queued: the upload waits in the sender's queue (above 0 as a signed byte)
//  14  16      sender's user name
//  30  255     file name, without folders
// 285  512     description
// 797  64      reserved
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

class CFileTransferHeader
{
public:
    static constexpr std::size_t FieldsSize = 861;
    static constexpr std::size_t WireSize = 864;
    static constexpr std::size_t SenderNameOffset = 14;
    static constexpr std::size_t SenderNameSize = 16;
    static constexpr std::size_t FileNameOffset = 30;
    static constexpr std::size_t FileNameSize = 255;
    static constexpr std::size_t DescriptionOffset = 285;
    static constexpr std::size_t DescriptionSize = 512;

    std::int32_t m_Version = 0;
    std::int32_t m_ChunkSize = 0;
    std::uint32_t m_FileSize = 0;
    std::uint8_t m_Requested = 0;
    std::int8_t m_Queued = 0;
    std::string m_SenderName;  // UTF-8
    std::string m_FileName;    // UTF-8, as offered: not yet fit for a path
    std::string m_Description; // UTF-8

    // The 864 wire bytes; texts are cut to their width without splitting a character.
    std::array<std::uint8_t, WireSize> Write() const;
    // Reads the fields of at least FieldsSize bytes; nothing when the buffer is shorter. Texts
    // that are not UTF-8 are read as ISO-8859-1.
    static std::optional<CFileTransferHeader> Parse(const std::uint8_t* data, std::size_t size);
};
