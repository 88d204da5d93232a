#pragma once
// Reading conversation logs (LogFormat.h): the one reader of both forms, used by the
// conversation windows' recent lines, the log viewer, the search and the benchmark.
//
// Logs are read as UTF-8 line by line; a line that is not UTF-8 was written by an 8-bit writer
// and is read as ISO-8859-1, so old files and files that mix both still show every character.
// Results are UTF-8. Plain C++: no wx; any thread.

#include "conversations/LogFormat.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

// How many bytes of a text log the conversation windows show when they open.
constexpr std::size_t kRecentLogBytes = 8192;

// The bytes as UTF-8: lines (ending in LF) that are UTF-8 stay, other lines are read as
// ISO-8859-1.
std::string DecodeLogBytes(std::string bytes);

// A path whose last three characters are "txt" in any case names a text log; any other an XML log.
bool IsTextLogPath(const std::string& path);

// The whole file's bytes; false when it cannot be read.
bool ReadLogFileBytes(const std::string& path, std::string& bytes);

// The whole text log, decoded. False when it cannot be read.
bool ReadTextLog(const std::string& path, std::string& text);
// At most the last `maxBytes` of a text log, starting at a line start (at the file's start, or
// after the first LF in the tail; a tail without any LF starts at its first whole character).
bool ReadRecentTextLog(const std::string& path, std::string& text, std::size_t maxBytes = kRecentLogBytes);
// The same for bytes in memory: `tail` is the file's last bytes, at most maxBytes + 1 of them;
// `whole` says whether it is the whole file.
std::string TakeRecentLines(const std::string& tail, bool whole, std::size_t maxBytes = kRecentLogBytes);

// The msg records of an XML log's bytes in file order. A log damaged part way (cut short, edited)
// gives the records before the damage; one that is no XML at all gives none. Children other than
// From, To, Time, Num and Text are ignored; the text of a field is all its direct text, as written.
struct CXmlLogContent
{
    std::vector<CLogRecord> m_Records;
    // The whole file is well-formed XML.
    bool m_WellFormed = false;
};
CXmlLogContent ParseXmlLog(const std::string& bytes);
CXmlLogContent ReadXmlLog(const std::string& path);
// Calls `visit` for each record as it is read, in order, until it returns false (the rest is not
// read). False when the bytes turned out not to be well-formed before the visiting stopped.
bool ForEachXmlLogRecord(const std::string& bytes, const std::function<bool(const CLogRecord&)>& visit);
