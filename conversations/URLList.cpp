/*
 * Finds URLs in message text, holds them as records and turns the records into XML and back.
 * ExtractURLs and AddFromXml both feed Add, which refuses a URL already held. m_TargetCounts has
 * to follow each change of a record's URL, so SetTarget, Remove, Trim and Clear keep it up;
 * m_Unsaved holds plain pointers to records owned by m_Records and must lose a record whenever
 * m_Records does. Records stay in id order, which FindById's binary search relies on, and
 * observers hear of removals only once the list is consistent again.
 */
#include "conversations/URLList.h"

#include "conversations/LogReader.h"
#include "core/FileLayer.h"
#include "core/TextConversions.h"
#include "core/UrlText.h"
#include "core/XmlDocument.h"
#include "core/XmlMessage.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <unordered_set>

const char* const kURLFromLogsSender = "Added from Logs";

namespace {

bool EndsWith(const std::string& text, const char* tail, std::size_t length)
{
    return text.size() >= length && text.compare(text.size() - length, length, tail) == 0;
}

// One prefix's turn: moves the URLs that begin with it from `text` to `found`, leaving the rest.
// Cutting a URL out joins what stood before it to the terminator after it; the only prefix such
// a join can make is "www." ("www" before, "." of ". " after), which is taken as the next URL.
void CutURLs(std::string& text, const std::string& prefix, std::vector<std::string>& found)
{
    const bool joins = prefix == "www.";
    std::string rest;
    rest.reserve(text.size());
    std::size_t pos = 0;
    bool justCut = false;
    while (true) {
        std::string url;
        if (justCut && joins && pos < text.size() && text[pos] == '.' && EndsWith(rest, "www", 3)) {
            rest.resize(rest.size() - 3);
            // "www" holds no terminator, so the URL ends where the text's next one starts.
            const std::size_t end = FindUrlTerminator(text, pos);
            url = "www" + text.substr(pos, end - pos);
            pos = end;
        } else {
            const std::size_t start = text.find(prefix, pos);
            if (start == std::string::npos)
                break;
            rest.append(text, pos, start - pos);
            const std::size_t end = FindUrlTerminator(text, start);
            url = text.substr(start, end - start);
            pos = end;
        }
        justCut = true;
        if (!url.empty() && url.back() == '?')
            url.pop_back();
        found.push_back(url);
    }
    rest.append(text, pos, std::string::npos);
    text.swap(rest);
}

std::string DocumentOf(const std::vector<CURLRecord*>& records)
{
    CXmlMessage root("URLHistory");
    for (const CURLRecord* record : records) {
        CXmlMessage url("URL", "target", record->GetTarget());
        url.AddTextChild("Comment", record->GetComment());
        url.AddTextChild("Timestamp", std::to_string(record->GetTimestamp()));
        url.AddTextChild("Sender", record->GetSender());
        root.AppendChild(url);
    }
    CXmlDocument document;
    document.SetRoot(root.ReleaseElement());
    std::string bytes;
    document.SaveToString(bytes, true);
    return bytes;
}

std::int32_t ToTimestamp(const std::string& text)
{
    const long value = StrToLong(text, 0);
    // A number beyond 32 bits, such as 3000000000, becomes 0 instead of wrapping; where long
    // itself has 32 bits the test never holds.
    if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max())
        return 0;
    return static_cast<std::int32_t>(value);
}

} // namespace

CURLRecord* CURLList::Add(const std::string& url, const std::string& comment, const std::string& sender,
                          std::int32_t timestamp)
{
    // The index operator makes an entry of 0 for a new URL, so one lookup serves both the test and
    // the count.
    int& count = m_TargetCounts[url];
    if (count > 0)
        return nullptr;
    ++count;
    m_Records.push_back(std::make_unique<CURLRecord>(url, comment, sender, timestamp));
    m_Records.back()->m_Id = m_NextId++;
    m_Unsaved.push_back(m_Records.back().get());
    return m_Records.back().get();
}

CURLRecord* CURLList::Find(const std::string& url) const
{
    const auto counted = m_TargetCounts.find(url);
    if (counted == m_TargetCounts.end() || counted->second == 0)
        return nullptr;
    for (const auto& record : m_Records) {
        if (record->GetTarget() == url)
            return record.get();
    }
    return nullptr;
}

CURLRecord* CURLList::FindById(URLRecordId id) const
{
    const auto found = std::lower_bound(
        m_Records.begin(), m_Records.end(), id,
        [](const std::unique_ptr<CURLRecord>& record, URLRecordId wanted) { return record->GetId() < wanted; });
    return found != m_Records.end() && (*found)->GetId() == id ? found->get() : nullptr;
}

bool CURLList::Remove(const std::string& url)
{
    return Remove(Find(url));
}

bool CURLList::Remove(const CURLRecord* record)
{
    // The search compares addresses and does not read through the pointer, so null or a pointer
    // the list no longer holds gives false.
    const auto found = std::find_if(m_Records.begin(), m_Records.end(),
                                    [record](const std::unique_ptr<CURLRecord>& held) { return held.get() == record; });
    if (!record || found == m_Records.end())
        return false;
    // Taken first, because `record` dangles once its owner is erased below.
    const URLRecordId id = record->GetId();
    Uncount(record->GetTarget());
    m_Unsaved.erase(std::remove(m_Unsaved.begin(), m_Unsaved.end(), record), m_Unsaved.end());
    m_Records.erase(found);
    TellRemoved({id});
    return true;
}

void CURLList::Clear()
{
    std::vector<URLRecordId> ids;
    ids.reserve(m_Records.size());
    for (const auto& record : m_Records)
        ids.push_back(record->GetId());
    m_Records.clear();
    m_Unsaved.clear();
    m_TargetCounts.clear();
    if (!ids.empty())
        TellRemoved(ids);
}

void CURLList::AddObserver(CURLListObserver* observer)
{
    if (observer && std::find(m_Observers.begin(), m_Observers.end(), observer) == m_Observers.end())
        m_Observers.push_back(observer);
}

void CURLList::RemoveObserver(CURLListObserver* observer)
{
    m_Observers.erase(std::remove(m_Observers.begin(), m_Observers.end(), observer), m_Observers.end());
}

void CURLList::TellRemoved(const std::vector<URLRecordId>& ids)
{
    // An observer may leave while it is told.
    const std::vector<CURLListObserver*> observers = m_Observers;
    // The copy keeps the loop valid, and the second look skips an observer that an earlier one in
    // the loop took out.
    for (CURLListObserver* observer : observers)
        if (std::find(m_Observers.begin(), m_Observers.end(), observer) != m_Observers.end())
            observer->OnURLRecordsRemoved(ids);
}

bool CURLList::Trim()
{
    if (m_Records.size() <= MaxRecords)
        return false;
    // Goes below the limit by TrimRecords, so that a full list is not trimmed again for each new
    // URL. If the limit were 100 and TrimRecords 10, 101 records would lose the oldest 11 and
    // leave 90.
    const std::size_t gone = m_Records.size() - (MaxRecords - TrimRecords);
    std::unordered_set<const CURLRecord*> going;
    std::vector<URLRecordId> ids;
    ids.reserve(gone);
    for (std::size_t i = 0; i < gone; ++i) {
        Uncount(m_Records[i]->GetTarget());
        going.insert(m_Records[i].get());
        ids.push_back(m_Records[i]->GetId());
    }
    m_Unsaved.erase(std::remove_if(m_Unsaved.begin(), m_Unsaved.end(),
                                   [&going](const CURLRecord* record) { return going.count(record) > 0; }),
                    m_Unsaved.end());
    m_Records.erase(m_Records.begin(), m_Records.begin() + static_cast<std::ptrdiff_t>(gone));
    TellRemoved(ids);
    return true;
}

void CURLList::SetTarget(CURLRecord& record, const std::string& target)
{
    // Unlike Add, this accepts a URL that is already held. Its count then becomes 2, so removing
    // one of the two records still leaves the other known to Add and Find.
    Uncount(record.GetTarget());
    ++m_TargetCounts[target];
    record.m_Target = target;
}

void CURLList::Uncount(const std::string& url)
{
    const auto counted = m_TargetCounts.find(url);
    if (counted != m_TargetCounts.end() && --counted->second <= 0)
        m_TargetCounts.erase(counted);
}

std::string CURLList::ToXml() const
{
    std::vector<CURLRecord*> records;
    records.reserve(m_Records.size());
    for (const auto& record : m_Records)
        records.push_back(record.get());
    return DocumentOf(records);
}

const std::string& CURLList::FileTail()
{
    // RecordsToXml cuts at this same tail, so it has to match the bytes the writer puts at the end
    // of a document.
    static const std::string tail = "</URLHistory>\r\n";
    return tail;
}

std::string CURLList::RecordsToXml(const std::vector<CURLRecord*>& records)
{
    // The records as the whole document would hold them: between the root's opening line and
    // its closing tag.
    const std::string document = DocumentOf(records);
    const std::string opening = "<URLHistory>\n";
    const std::size_t start = document.find(opening);
    const std::size_t end = document.rfind(FileTail());
    // The last test keeps the unsigned subtraction below from wrapping when the tail is found
    // before the opening line ends.
    if (records.empty() || start == std::string::npos || end == std::string::npos || end < start + opening.size())
        return std::string();
    return document.substr(start + opening.size(), end - start - opening.size());
}

bool CURLList::AddFromXml(const std::string& bytes)
{
    CXmlDocument document;
    if (!document.LoadFromMemory(bytes.data(), bytes.size(), "UTF-8")) {
        // An 8-bit writer declared "utf-8" but wrote ISO-8859-1.
        if (IsValidUtf8(bytes))
            return false;
        // Only bytes that are not valid UTF-8 get here; valid ones that fail to parse are broken
        // XML, which another decoding would not mend.
        const std::string decoded = DecodeLogBytes(bytes);
        if (!document.LoadFromMemory(decoded.data(), decoded.size(), "UTF-8"))
            return false;
    }
    for (CXmlNode* node = document.GetRoot()->GetChildren(); node; node = node->GetNext()) {
        if (node->GetKind() != CXmlNode::Element || node->GetName() != "URL")
            continue;
        CXmlMessage url(node);
        const std::string target = url.GetAttribute("target");
        const std::string comment = url.TakeChildText("Comment");
        const std::string timestamp = url.TakeChildText("Timestamp");
        const std::string sender = url.TakeChildText("Sender");
        // URLs already held are passed over, and new records count as unsaved until the caller
        // marks them saved.
        Add(target, comment, sender, ToTimestamp(timestamp));
    }
    return true;
}

bool CURLList::Save(const std::string& path) const
{
    const std::string bytes = ToXml();
    if (path.empty() || bytes.empty())
        return false;
    return ReplaceWholeFile(path, bytes, 0600) == 0;
}

bool CURLList::Load(const std::string& path)
{
    std::string bytes;
    return ReadLogFileBytes(path, bytes) && AddFromXml(bytes);
}

std::vector<std::string> FindURLs(const std::string& text)
{
    std::vector<std::string> found;
    std::string working = text;
    // Each prefix searches only what the earlier ones left, so one stretch of text yields one URL;
    // the results come grouped by prefix and not in the order of the text.
    for (const char* prefix : kUrlPrefixes)
        CutURLs(working, prefix, found);
    return found;
}

int ExtractURLs(CURLList& list, const std::string& text, const std::string& sender, std::int32_t timestamp)
{
    const std::vector<std::string> urls = FindURLs(text);
    std::size_t taken = 0;
    for (const std::string& url : urls) {
        if (taken == CURLList::MaxURLsPerMessage)
            break;
        if (url.size() > CURLList::MaxURLBytes)
            continue;
        // A URL that is too long does not use up the limit, while one already held does.
        ++taken;
        list.Add(url, "None", sender, timestamp);
    }
    // Counts the URLs found in the text, including those too long or already held, and not the
    // records added; AddUrls measures those itself from the unsaved list.
    return static_cast<int>(urls.size());
}
