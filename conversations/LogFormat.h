#pragma once
// The byte forms of conversation and conference logs, and appending to the files.
//
// Text form: one line per message, "timestamp name: text" and CR LF; every line break inside the
// text becomes CR LF, and the new-conversation marker gets an empty line before it.
// XML form: "<Log>" LF, then one msg record per message, each followed by CR LF, then "</Log>"
// with no line end and no XML declaration. A record holds From (or To), Time, Num and Text.
//
// Logs are written in UTF-8; readers fall back to ISO-8859-1 for bytes that are not UTF-8
// (LogReader.h), so files of older writers still read. ASCII text gives the same bytes either way.
//
// Names from outside (the account's username, contacts' usernames, room names) reach the disk
// only through SanitizeLogName. Files are opened and closed within each call; a file that cannot
// be opened or written makes that one write do nothing, and writes go through the file layer
// (core/FileLayer.h), which undoes one that fails half-way. Plain C++: no wx.

#include <cstdint>
#include <string>

extern const char* const kNewConversationMarker;
// The longest file or folder name part the writers make, in bytes.
constexpr std::size_t kMaxLogNameBytes = 200;

// One msg record of an XML log.
struct CLogRecord
{
    // The name: the sender's (From), or in logs that mix contacts, for what the user sent, the
    // contact's alias (To).
    std::string m_Name;
    bool m_IsTo = false;
    // False for a record read without From and To.
    bool m_HasName = true;
    // Seconds since 1970 UTC; -1 when unknown or outside the 32-bit range.
    std::int64_t m_Time = -1;
    // The message number as decimal text.
    std::string m_Number;
    std::string m_Text;
};

// SanitizeFileName, cut to kMaxLogNameBytes without splitting a UTF-8 character; empty when
// nothing usable is left (the caller then writes no log).
std::string SanitizeLogName(const std::string& name);

// Whether a plain file (a folder) is at the path; links are followed.
bool IsLogFile(const std::string& path);
bool IsLogFolder(const std::string& path);

// "%04d-%02d-%02d": the name of a daily log.
std::string FormatLogDay(int year, int month, int day);

// One line of the text form, CR LF included. A lone LF in the text becomes CR LF; a CR LF stays.
std::string FormatTextLogLine(const std::string& timestamp, const std::string& name, const std::string& text);
// One record of the XML form from "<msg>" to its CR LF.
std::string FormatXmlLogRecord(const CLogRecord& record);
// The time as a record holds it: -1 outside the signed 32-bit range.
std::int64_t ClampLogTime(std::int64_t secondsSince1970);

// Appends the bytes, creating the file (owner only) when missing. False when it cannot be written,
// with the errno in `error`; the file is then as it was (a new one is not left behind).
bool AppendLogBytes(const std::string& path, const std::string& bytes, int* error = nullptr);

struct CXmlLogAppendResult
{
    bool m_Written = false;
    // Why nothing was written (an errno); 0 when it was.
    int m_Error = 0;
    // Where a file that was not an XML log went before a new log was started; else empty.
    std::string m_DamagedPath;
};

// Appends one record before the closing "</Log>". A file that does not begin with "<Log>" and
// end with "</Log>" (edited, cut short) is renamed unchanged to the first free
// "<path>.<n>.damaged" and a new log is started; when it cannot be renamed nothing is written.
// A write that fails (a full disk) leaves the log as it was, closing tag and all.
CXmlLogAppendResult AppendXmlLogRecord(const std::string& path, const CLogRecord& record);
