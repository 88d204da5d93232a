/*
 * Finds the URLs in a text with one pass per prefix, cutting each new hit at its first terminator
 * and skipping hits inside spans already found. Comparing single bytes suits UTF-8, since ASCII
 * characters never occur within a multi-byte sequence. Prefixes match in lower case only.
 */
#include "core/UrlText.h"

#include <algorithm>
#include <iterator>

const char* const kUrlPrefixes[4] = {"https://", "http://", "ftp://", "www."};

bool IsUrlTerminatorAt(const std::string& text, std::size_t pos)
{
    const char c = text[pos];
    // The '\0' for the end of the text meets none of the tests below, so a "." that ends the text
    // stays in the URL.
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
    // Spans of the earlier prefixes, in text order; a peer's text may hold thousands of URLs, so
    // a place is looked up, never compared with every span.
    std::vector<std::pair<std::size_t, std::size_t>> spans;
    for (const char* prefix : kUrlPrefixes) {
        std::vector<std::pair<std::size_t, std::size_t>> found;
        const auto inside = [&](std::size_t pos) {
            if (!found.empty() && pos < found.back().second)
                return true;
            const auto after = std::upper_bound(spans.begin(), spans.end(), std::make_pair(pos, text.size()));
            return after != spans.begin() && pos < std::prev(after)->second;
        };
        for (std::size_t start = text.find(prefix); start != std::string::npos; start = text.find(prefix, start + 1)) {
            if (inside(start))
                continue;
            const std::size_t cut = FindUrlTerminator(text, start);
            const std::size_t end = cut > start && text[cut - 1] == '?' ? cut - 1 : cut;
            found.emplace_back(start, end);
            // Searching goes on after the whole cut (a "?" dropped from the end included).
            if (cut > start + 1)
                start = cut - 1;
        }
        spans.insert(spans.end(), found.begin(), found.end());
        // The upper_bound of the next pass needs sorted spans, so new ones wait in found until
        // this pass is over.
        std::sort(spans.begin(), spans.end());
    }
    return spans;
}
