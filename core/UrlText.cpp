#include "core/UrlText.h"

#include <algorithm>

const char* const kUrlPrefixes[4] = {"https://", "http://", "ftp://", "www."};

bool IsUrlTerminatorAt(const std::string& text, std::size_t pos)
{
    const char c = text[pos];
    const char next = pos + 1 < text.size() ? text[pos + 1] : '\0';
    switch (c) {
    case ' ':
    case ')':
    case '>':
    case '\n':
    case '\v':
    case '"':
        return true;
    case '\r':
        return next == '\n';
    case '.':
        return next == ' ' || next == '\n' || (next == '\r' && pos + 2 < text.size() && text[pos + 2] == '\n');
    case '?':
    case ',':
        return next == ' ';
    default:
        return false;
    }
}

std::size_t FindUrlTerminator(const std::string& text, std::size_t from)
{
    for (std::size_t pos = from; pos < text.size(); ++pos) {
        if (IsUrlTerminatorAt(text, pos))
            return pos;
    }
    return text.size();
}

std::vector<std::pair<std::size_t, std::size_t>> FindUrlSpans(const std::string& text)
{
    std::vector<std::pair<std::size_t, std::size_t>> spans;
    const auto inside = [&spans](std::size_t pos) {
        return std::any_of(spans.begin(), spans.end(),
                           [pos](const auto& span) { return pos >= span.first && pos < span.second; });
    };
    for (const char* prefix : kUrlPrefixes) {
        for (std::size_t start = text.find(prefix); start != std::string::npos; start = text.find(prefix, start + 1)) {
            if (inside(start))
                continue;
            std::size_t end = FindUrlTerminator(text, start);
            if (end > start && text[end - 1] == '?')
                --end;
            spans.emplace_back(start, end);
        }
    }
    std::sort(spans.begin(), spans.end());
    return spans;
}
