#pragma once
// Whiteboard geometry comes from peers and files as 32-bit numbers, and sums of such numbers do not
// fit in 32 bits. Sums are taken in 64 bits and what reaches a rectangle or a device context is
// clamped to a range that no sum of two values can overflow, not in our code nor in the library's.
#include <wx/gdicmn.h>

#include <algorithm>
#include <cstdint>
#include <limits>

// Coordinates beyond this are never visible; edges of rectangles and drawing positions stay within it.
constexpr std::int64_t WhiteboardCoordinateLimit = std::int64_t(1) << 29;
// The widest line a user can choose, and the widest one read from outside.
constexpr int WhiteboardMaxLineWidth = 20;

inline int SaturateToInt(std::int64_t value)
{
    return static_cast<int>(std::clamp<std::int64_t>(value, std::numeric_limits<int>::min(),
                                                     std::numeric_limits<int>::max()));
}

inline int ClampCoordinate(std::int64_t value)
{
    return static_cast<int>(std::clamp(value, -WhiteboardCoordinateLimit, WhiteboardCoordinateLimit));
}

// A point moved by an offset without wrapping.
inline wxPoint AddSaturated(const wxPoint& point, const wxPoint& offset)
{
    return wxPoint(SaturateToInt(std::int64_t(point.x) + offset.x), SaturateToInt(std::int64_t(point.y) + offset.y));
}

// The rectangle (x, y, width, height) with both edges of each side clamped; a negative width or
// height gives an empty rectangle at x or y.
inline wxRect ClampedRect(std::int64_t x, std::int64_t y, std::int64_t width, std::int64_t height)
{
    const int left = ClampCoordinate(x);
    const int top = ClampCoordinate(y);
    const int right = ClampCoordinate(x + std::max<std::int64_t>(width, 0));
    const int bottom = ClampCoordinate(y + std::max<std::int64_t>(height, 0));
    return wxRect(left, top, right - left, bottom - top);
}
