#pragma once
// The program's own version, shown in the About box and sent in the login request.
namespace Version {
inline constexpr int Major = 0;
inline constexpr int Minor = 1;
inline constexpr const char* Text = "0.1";
} // namespace Version
