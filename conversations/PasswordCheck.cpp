#include "conversations/PasswordCheck.h"

#include "core/ChatPreferences.h"

#include <wx/string.h>

#include <algorithm>
#include <cctype>

namespace {

std::string LowerAscii(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Lower-cased as characters, so that letters beyond ASCII compare too; text that is no valid
// UTF-8 is compared byte by byte rather than not at all.
bool ContainsIgnoringCase(const std::string& text, const std::string& part)
{
    const wxString wideText = wxString::FromUTF8(text);
    const wxString widePart = wxString::FromUTF8(part);
    if ((wideText.empty() && !text.empty()) || (widePart.empty() && !part.empty()))
        return LowerAscii(text).find(LowerAscii(part)) != std::string::npos;
    return wideText.Lower().Find(widePart.Lower()) != wxNOT_FOUND;
}

} // namespace

EPasswordSend DecidePasswordSend(int pwProtect, const std::string& password, const std::string& text)
{
    if (pwProtect == CChatPreferences::PWProtectAlways || password.empty() || !ContainsIgnoringCase(text, password))
        return EPasswordSend::Send;
    return pwProtect == CChatPreferences::PWProtectNever ? EPasswordSend::Refuse : EPasswordSend::Ask;
}
