#pragma once
// The 20-byte header written first on every request connection, little-endian:
//    0 int32 request code        8 int32 argument (per code; 0 when unused)
//    4 int32 account's user id  12 int32 account's network number (0 = none)
//   16 uint8 flag (per code)    17 three zero bytes
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

struct CRequestHeader
{
    static constexpr std::size_t Size = 20;

    std::int32_t m_Code = 0;
    std::int32_t m_UserId = 0;
    std::int32_t m_Argument = 0;
    std::int32_t m_Network = 0;
    std::uint8_t m_Flag = 0;

    std::array<std::uint8_t, Size> Write() const;
    // Null when fewer than 20 bytes are given.
    static std::optional<CRequestHeader> Parse(const std::uint8_t* bytes, std::size_t length);
};

// Little-endian int32 helpers shared by the session's records.
void PutLittleInt32(std::uint8_t* out, std::int32_t value);
std::int32_t GetLittleInt32(const std::uint8_t* bytes);
