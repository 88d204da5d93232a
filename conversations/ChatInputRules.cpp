#include "conversations/ChatInputRules.h"

#include <algorithm>

namespace {

constexpr int kReturn = 13;
constexpr int kLineFeed = 10;

bool IsBlank(char character)
{
    return character == ' ' || character == '\t' || character == '\n' || character == '\r' || character == '\f' ||
           character == '\v';
}

} // namespace

bool IsSendKey(const CSendKeys& keys, const CKeyPress& press)
{
    if (press.m_Code == kReturn || press.m_Code == kLineFeed) {
        if (keys.m_EnterSends && !press.m_Control && !press.m_Shift && !press.m_Alt)
            return true;
        if (keys.m_ShiftEnterSends && press.m_Shift)
            return true;
        return keys.m_CtrlEnterSends && press.m_Control;
    }
    return (press.m_Code == 'S' || press.m_Code == 's') && press.m_Alt && keys.m_AltSSends;
}

std::string CleanOutgoingText(const std::string& text)
{
    std::string cleaned = text;
    std::replace(cleaned.begin(), cleaned.end(), '\r', '\n');
    std::replace(cleaned.begin(), cleaned.end(), '\v', '\n');
    const auto first = std::find_if_not(cleaned.begin(), cleaned.end(), IsBlank);
    const auto last = std::find_if_not(cleaned.rbegin(), cleaned.rend(), IsBlank).base();
    return first < last ? std::string(first, last) : std::string();
}

std::optional<std::string> AtSignName(const std::string& text)
{
    if (text.size() < 2 || text[0] != '@')
        return std::nullopt;
    return text.substr(1);
}
