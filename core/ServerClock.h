#pragma once
// Times from the server are 32-bit seconds since 1970, and a server may send any value: sums
// with them are made in 64 bits and clamped to the 32-bit range, never wrapped (a time just
// before 2038 plus an offset must not turn into one from 1901).
#include <algorithm>
#include <cstdint>
#include <limits>

inline std::int32_t ClampToInt32(std::int64_t value)
{
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

inline std::int32_t AddSeconds(std::int32_t time, std::int32_t seconds)
{
    return ClampToInt32(std::int64_t(time) + seconds);
}
