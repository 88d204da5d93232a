#include "conversations/PasswordCheck.h"

#include "core/ChatPreferences.h"

#include <glib.h>

#include <algorithm>
#include <cctype>
#include <memory>

namespace {

// Lower-cased as characters, so that letters beyond ASCII compare too, and independently of the
// process's locale; text that is no valid UTF-8 is lowered byte by byte rather than not at all.
std::string Lower(const std::string& text)
{
    if (g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) {
        const std::unique_ptr<gchar, decltype(&g_free)> lower(
            g_utf8_strdown(text.data(), static_cast<gssize>(text.size())), &g_free);
        if (lower)
            return lower.get();
    }
    std::string lower = text;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

} // namespace

EPasswordSend DecidePasswordSend(int pwProtect, const std::string& password, const std::string& text)
{
    if (pwProtect == CChatPreferences::PWProtectAlways || password.empty() ||
        Lower(text).find(Lower(password)) == std::string::npos)
        return EPasswordSend::Send;
    return pwProtect == CChatPreferences::PWProtectNever ? EPasswordSend::Refuse : EPasswordSend::Ask;
}
