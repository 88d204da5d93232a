#pragma once
// The login window's rules that need no window: name completion, which stored positions are
// used or saved, and the stored check values for detached login.
//
// Detached login is allowed only with the user's password. The settings file keeps, per user, a
// salted PBKDF2-HMAC-SHA256 verifier of the password ("_UserList") and a second verifier that
// binds the password to the account's user id ("_IDList"), so neither the password nor a value
// that could be copied to another user id can be read from the file. Format:
// "pbkdf2-sha256$<iterations>$<salt hex>$<hash hex>".

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace LoginRules {

inline constexpr std::size_t MaxPasswordLength = 20;
inline constexpr int VerifierIterations = 20000;

// The first name (in the given order) that begins with the typed text, case ignored.
std::optional<std::string> FindCompletion(const std::vector<std::string>& names, const std::string& typed);
bool StartsWithNoCase(const std::string& text, const std::string& prefix);
bool EqualsNoCase(const std::string& a, const std::string& b);

// A stored position is used only when it lies on the screen (a size of 0 skips its test).
bool IsUsablePosition(long x, long y, int screenWidth, int screenHeight);
// A position is saved only when it lies within 0..10000 on both axes.
bool IsSavablePosition(long x, long y);

// A fresh verifier of the password (random salt).
std::string MakePasswordVerifier(const std::string& password, int iterations = VerifierIterations);
// A fresh verifier of the pair (password, user id).
std::string MakeUserIdVerifier(const std::string& password, std::int32_t userId, int iterations = VerifierIterations);
// Constant-time checks; false for an empty or malformed verifier.
bool CheckPasswordVerifier(const std::string& verifier, const std::string& password);
bool CheckUserIdVerifier(const std::string& verifier, const std::string& password, std::int32_t userId);

} // namespace LoginRules
