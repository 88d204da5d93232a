#pragma once
// What the fuzz targets of the conversation logs and the URL history share: the failure report
// and the line ends an XML reader normalises.
#include <cstdio>
#include <cstdlib>
#include <string>

// Prints what broke and the input, and aborts (libFuzzer keeps the input).
[[noreturn]] inline void FuzzFail(const char* target, const char* what, const std::string& detail)
{
    std::fprintf(stderr, "%s: %s\n%s\n", target, what, detail.c_str());
    std::abort();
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
