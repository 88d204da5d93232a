#include "conversations/PasswordCheck.h"

#include "core/ChatPreferences.h"

#include <glib.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <vector>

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

// Lower-cased character by character, with the bytes of the text that each lowered byte came
// from, so that a match in the lowered text can be cut out of the text itself.
struct CLoweredText
{
    std::string m_Text;
    std::vector<std::size_t> m_From; // start of the source character of each byte
    std::vector<std::size_t> m_To;   // end of that character
};

CLoweredText LowerByCharacter(const std::string& text)
{
    CLoweredText lowered;
    const auto add = [&](const std::string& bytes, std::size_t from, std::size_t to) {
        lowered.m_Text += bytes;
        lowered.m_From.insert(lowered.m_From.end(), bytes.size(), from);
        lowered.m_To.insert(lowered.m_To.end(), bytes.size(), to);
    };
    if (!g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) {
        for (std::size_t at = 0; at < text.size(); ++at)
            add(std::string(1, static_cast<char>(std::tolower(static_cast<unsigned char>(text[at])))), at, at + 1);
        return lowered;
    }
    const char* begin = text.data();
    const char* end = begin + text.size();
    for (const char* character = begin; character < end;) {
        const char* next = g_utf8_find_next_char(character, end);
        if (!next)
            next = end;
        add(Lower(std::string(character, next)), static_cast<std::size_t>(character - begin),
            static_cast<std::size_t>(next - begin));
        character = next;
    }
    return lowered;
}

} // namespace

EPasswordSend DecidePasswordSend(int pwProtect, const std::string& password, const std::string& text)
{
    if (pwProtect == CChatPreferences::PWProtectAlways || password.empty() ||
        Lower(text).find(Lower(password)) == std::string::npos)
        return EPasswordSend::Send;
    return pwProtect == CChatPreferences::PWProtectNever ? EPasswordSend::Refuse : EPasswordSend::Ask;
}

std::string RemovePassword(const std::string& text, const std::string& password)
{
    const std::string needle = LowerByCharacter(password).m_Text;
    if (needle.empty())
        return text;
    std::string result = text;
    for (;;) {
        const CLoweredText lowered = LowerByCharacter(result);
        const std::size_t found = lowered.m_Text.find(needle);
        if (found == std::string::npos)
            return result;
        // Whole characters go, also where the match begins or ends inside a lowered character.
        const std::size_t from = lowered.m_From[found];
        const std::size_t to = lowered.m_To[found + needle.size() - 1];
        result.erase(from, to - from);
    }
}
