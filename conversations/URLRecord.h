#pragma once
// One URL of an account's URL history, and the order in which URL lists sort them.
// Plain C++: no wx. Texts are UTF-8.

#include <cstdint>
#include <string>

// Names a record of a CURLList for as long as the list lives: ids are never reused, and a record
// that went (trimmed, removed) is simply not found by its id any more. 0 is no record.
using URLRecordId = std::uint64_t;

class CURLRecord
{
public:
    CURLRecord(const std::string& target, const std::string& comment, const std::string& sender,
               std::int32_t timestamp)
        : m_Sender(sender), m_Target(target), m_Comment(comment), m_Timestamp(timestamp)
    {
    }
    virtual ~CURLRecord() = default;

    // Who sent the message the URL came from ("Added from Logs" for URLs taken from logs).
    std::string GetSender() const { return m_Sender; }
    std::string GetTarget() const { return m_Target; }
    // "None" for a URL recorded from a message until the user writes one.
    std::string GetComment() const { return m_Comment; }
    // Seconds since 1970 UTC when it was recorded.
    std::int32_t GetTimestamp() const { return m_Timestamp; }
    // Given by the list that holds it; 0 for a record of no list.
    URLRecordId GetId() const { return m_Id; }

    void SetSender(const std::string& sender) { m_Sender = sender; }
    void SetComment(const std::string& comment) { m_Comment = comment; }
    void SetTimestamp(std::int32_t timestamp) { m_Timestamp = timestamp; }

private:
    // The list indexes its records by URL and id: a held record's URL changes through
    // CURLList::SetTarget, and its id is the list's to give.
    friend class CURLList;

    std::string m_Sender;
    std::string m_Target;
    std::string m_Comment;
    std::int32_t m_Timestamp;
    URLRecordId m_Id = 0;
};

enum EURLColumn : int
{
    URL_COLUMN_URL = 0,
    URL_COLUMN_COMMENT = 1,
    URL_COLUMN_SENDER = 2,
    URL_COLUMN_TIME = 3
};

struct URLSortState
{
    int m_Column = URL_COLUMN_TIME;
    bool m_Ascending = false;
};

// Negative, zero or positive. URL, comment and sender compare without case; the time column
// compares the timestamps as decimal texts (so "9" sorts after "10"). 0 when anything is missing.
int CompareURLRecords(const CURLRecord* first, const CURLRecord* second, const URLSortState* state);
