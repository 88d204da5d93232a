#pragma once
// What the fuzz targets share: the failure report, the split of an input into several messages,
// and what element text may change by being written and read again.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// Prints what broke and the input, and aborts (libFuzzer keeps the input).
[[noreturn]] inline void FuzzFail(const char* target, const char* what, const std::string& detail)
{
    std::fprintf(stderr, "%s: %s\n%s\n", target, what, detail.c_str());
    std::abort();
}

// Prints what broke and aborts, unless the condition holds.
inline void FuzzCheck(const char* target, bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "%s: %s\n", target, what);
        std::abort();
    }
}

// The bytes from `start` on, split at NUL bytes; empty pieces count (a NUL at the end is
// followed by one).
inline std::vector<std::string> SplitAtNul(const std::uint8_t* data, std::size_t size, std::size_t start)
{
    std::vector<std::string> pieces;
    while (start <= size) {
        std::size_t end = start;
        while (end < size && data[end] != 0)
            ++end;
        pieces.emplace_back(reinterpret_cast<const char*>(data) + start, end - start);
        start = end + 1;
    }
    return pieces;
}

// CR LF and a lone CR as LF: what XML text reaches readers as.
inline std::string NormalLineEnds(const std::string& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            out += '\n';
            if (i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Element text as it compares after being written and read again by the XML classes: line ends
// normalised, and blanks at either end left out (written text gains the indentation of what
// follows it, and the reader drops a blank piece of text before an escape).
inline std::string NormalXmlText(const std::string& text)
{
    const std::string out = NormalLineEnds(text);
    const char* blanks = " \t\n";
    const std::size_t first = out.find_first_not_of(blanks);
    if (first == std::string::npos)
        return std::string();
    return out.substr(first, out.find_last_not_of(blanks) - first + 1);
}
