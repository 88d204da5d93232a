#pragma once
// Where URLs stand in a message text: the one rule for what the conversation windows show as a
// link and what goes into the URL history. A URL begins with "https://", "http://", "ftp://" or
// "www." (prefixes tried in that order, each finding only what the ones before left) and ends at
// the first terminator: a blank, ". ", ")", ">", CR LF, LF, the vertical tab, ".\r\n", ".\n",
// "? ", ", " or a double quote (the end of the text otherwise); a final "?" is not part of it.
// Plain functions on UTF-8 text, byte positions.
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

extern const char* const kUrlPrefixes[4];

// Whether a URL terminator starts at `pos`.
bool IsUrlTerminatorAt(const std::string& text, std::size_t pos);
// The position of the first terminator at or after `from`; the text's size when there is none.
std::size_t FindUrlTerminator(const std::string& text, std::size_t from);

// The URLs of the text as [begin, end) byte ranges, in text order.
std::vector<std::pair<std::size_t, std::size_t>> FindUrlSpans(const std::string& text);
