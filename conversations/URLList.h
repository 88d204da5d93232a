#pragma once
// An account's URL history: the URLs that appeared in its conversations, in the order they were
// recorded, each at most once (by exact URL), and the file that keeps them.
//
// File: an XML document (declaration "utf-8") with the root URLHistory and one URL element per
// record, in list order: attribute "target", children Comment, Timestamp (decimal) and Sender.
// It is written in UTF-8 (owner only). New records are appended before the closing tag; the file
// is replaced as a whole (a new file renamed over the old one) only when records were trimmed,
// removed or edited. Reading falls back to ISO-8859-1 for lines that are not UTF-8 (files of
// 8-bit writers).
//
// What others' messages may cost is bounded: at most MaxRecords records are kept (the oldest go
// first, MaxRecords - TrimRecords remaining, so that trimming and its rewrite are rare), at most
// MaxURLsPerMessage URLs are taken from one text, and a URL longer than MaxURLBytes is not kept.
//
// A window that shows records names them by their id (URLRecord.h) and hears through
// CURLListObserver which ids went: a trim runs whenever a message brings URLs, whatever window is
// open.
//
// URLs come from other people; the history only keeps their text. Opening one goes through
// core/UrlOpener.h, which opens only http, https, ftp, mailto and "www." links. Plain C++: no wx.

#include "conversations/URLRecord.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

extern const char* const kURLFromLogsSender;

class CURLListObserver
{
public:
    virtual ~CURLListObserver() = default;
    // Records went (trimmed, removed or cleared) and are already deleted: `ids` name them in
    // list order, which is ascending.
    virtual void OnURLRecordsRemoved(const std::vector<URLRecordId>& ids) = 0;
};

class CURLList
{
public:
    static constexpr std::size_t MaxRecords = 5000;
    static constexpr std::size_t TrimRecords = 1000;
    static constexpr std::size_t MaxURLsPerMessage = 100;
    static constexpr std::size_t MaxURLBytes = 2048;

    CURLList() = default;
    virtual ~CURLList() = default;
    CURLList(const CURLList&) = delete;
    CURLList& operator=(const CURLList&) = delete;

    // The new record, or null when one with exactly that URL is already held.
    CURLRecord* Add(const std::string& url, const std::string& comment, const std::string& sender,
                    std::int32_t timestamp);
    CURLRecord* Find(const std::string& url) const;
    // The held record with that id, or null (also once it went).
    CURLRecord* FindById(URLRecordId id) const;
    // Removes and deletes the first record with that URL.
    bool Remove(const std::string& url);
    // Removes and deletes that record (a URL edited in place may equal another's).
    bool Remove(const CURLRecord* record);
    void Clear();
    // Changes a held record's URL; another record may hold the same URL afterwards.
    void SetTarget(CURLRecord& record, const std::string& target);

    std::size_t GetCount() const { return m_Records.size(); }
    const std::vector<std::unique_ptr<CURLRecord>>& GetRecords() const { return m_Records; }

    // Observers are told of every record that goes; one must leave before it is destroyed.
    void AddObserver(CURLListObserver* observer);
    void RemoveObserver(CURLListObserver* observer);

    // Past MaxRecords, the oldest records go until MaxRecords - TrimRecords are left; true when
    // some went.
    bool Trim();
    // The records added since MarkSaved (and still held), oldest first.
    const std::vector<CURLRecord*>& GetUnsaved() const { return m_Unsaved; }
    void MarkSaved() { m_Unsaved.clear(); }

    // The file's bytes for the list.
    std::string ToXml() const;
    // The file's closing tag and line end, before which new records are appended.
    static const std::string& FileTail();
    // The bytes of those records as they stand inside the file, before FileTail.
    static std::string RecordsToXml(const std::vector<CURLRecord*>& records);
    // Adds the records of a file's bytes in file order (URLs already held are skipped). False, and
    // nothing added, when the bytes are not an XML document.
    bool AddFromXml(const std::string& bytes);
    bool Save(const std::string& path) const;
    // False when the file cannot be read or parsed.
    bool Load(const std::string& path);

private:
    void Uncount(const std::string& url);
    void TellRemoved(const std::vector<URLRecordId>& ids);

    std::vector<std::unique_ptr<CURLRecord>> m_Records;
    std::vector<CURLRecord*> m_Unsaved;
    // How many records hold each URL, so that adding stays fast in a long history.
    std::unordered_map<std::string, int> m_TargetCounts;
    // Records are appended with ever higher ids, so m_Records stays in id order.
    URLRecordId m_NextId = 1;
    std::vector<CURLListObserver*> m_Observers;
};

// The URLs of a message text in the order they are found: "https://" ones first, then "http://",
// "ftp://" and "www."; each is cut out of the text before the next search, so it is found once.
// A URL ends before a blank, ". ", ")", ">", a line break, a vertical tab, ". " at a line end,
// "? ", ", " or a double quote; a last "?" is dropped.
std::vector<std::string> FindURLs(const std::string& text);
// Adds the URLs of the text to the list with the comment "None", the sender and the time (the
// first MaxURLsPerMessage of at most MaxURLBytes each); returns how many were found (ones already
// held included).
int ExtractURLs(CURLList& list, const std::string& text, const std::string& sender, std::int32_t timestamp);
