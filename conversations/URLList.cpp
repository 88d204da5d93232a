#include "conversations/URLList.h"

#include "conversations/LogReader.h"
#include "core/TextConversions.h"
#include "core/UrlText.h"
#include "core/XmlDocument.h"
#include "core/XmlMessage.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <limits>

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

std::int32_t ToTimestamp(const std::string& text)
{
    const long value = StrToLong(text, 0);
    if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max())
        return 0;
    return static_cast<std::int32_t>(value);
}

} // namespace

CURLRecord* CURLList::Add(const std::string& url, const std::string& comment, const std::string& sender,
                          std::int32_t timestamp)
{
    int& count = m_TargetCounts[url];
    if (count > 0)
        return nullptr;
    ++count;
    m_Records.push_back(std::make_unique<CURLRecord>(url, comment, sender, timestamp));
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

bool CURLList::Remove(const std::string& url)
{
    return Remove(Find(url));
}

bool CURLList::Remove(const CURLRecord* record)
{
    const auto found = std::find_if(m_Records.begin(), m_Records.end(),
                                    [record](const std::unique_ptr<CURLRecord>& held) { return held.get() == record; });
    if (!record || found == m_Records.end())
        return false;
    Uncount(record->GetTarget());
    m_Records.erase(found);
    return true;
}

void CURLList::Clear()
{
    m_Records.clear();
    m_TargetCounts.clear();
}

void CURLList::SetTarget(CURLRecord& record, const std::string& target)
{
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
    CXmlMessage root("URLHistory");
    for (const auto& record : m_Records) {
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

bool CURLList::AddFromXml(const std::string& bytes)
{
    CXmlDocument document;
    if (!document.LoadFromMemory(bytes.data(), bytes.size(), "UTF-8")) {
        // An 8-bit writer declared "utf-8" but wrote ISO-8859-1.
        if (IsValidUtf8(bytes))
            return false;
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
        Add(target, comment, sender, ToTimestamp(timestamp));
    }
    return true;
}

bool CURLList::Save(const std::string& path) const
{
    const std::string bytes = ToXml();
    if (path.empty() || bytes.empty())
        return false;
    std::string temporary = path + ".XXXXXX";
    const int fd = ::mkstemp(&temporary[0]);
    if (fd < 0)
        return false;
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            break;
        done += static_cast<std::size_t>(written);
    }
    const bool closed = ::close(fd) == 0;
    if (done != bytes.size() || !closed || std::rename(temporary.c_str(), path.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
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
    for (const char* prefix : kUrlPrefixes)
        CutURLs(working, prefix, found);
    return found;
}

int ExtractURLs(CURLList& list, const std::string& text, const std::string& sender, std::int32_t timestamp)
{
    const std::vector<std::string> urls = FindURLs(text);
    for (const std::string& url : urls)
        list.Add(url, "None", sender, timestamp);
    return static_cast<int>(urls.size());
}
