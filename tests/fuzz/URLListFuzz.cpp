// Reads arbitrary bytes as a URL history file and as a message text, and aborts when
//  - the records read do not survive being saved and read again (element text as NormalXmlText
//    compares it), or
//  - the URLs found in the text differ from those of the plain definition: cut each URL out of
//    the text, prefix by prefix, searching the whole text again after each cut, or
//  - records appended to a file in two parts do not give the file written whole, or the list
//    keeps more records, or takes more URLs of one text, than its bounds.
#include "conversations/URLList.h"
#include "tests/fuzz/FuzzCheck.h"

#include <cstdint>
#include <string>
#include <vector>

namespace {

const char* const kTarget = "URLListFuzz";

std::vector<std::string> ReferenceURLs(std::string text)
{
    static const char* const prefixes[] = {"https://", "http://", "ftp://", "www."};
    static const char* const terminators[] = {" ", ". ", ")", ">", "\r\n", "\n", "\v", ".\r\n", ".\n", "? ", ", ", "\""};
    std::vector<std::string> urls;
    for (const char* prefix : prefixes) {
        for (std::size_t start; (start = text.find(prefix)) != std::string::npos;) {
            const std::string rest = text.substr(start);
            std::size_t end = rest.size();
            for (const char* terminator : terminators)
                end = std::min(end, rest.find(terminator));
            std::string url = rest.substr(0, end);
            text.erase(start, url.size());
            if (!url.empty() && url.back() == '?')
                url.pop_back();
            urls.push_back(url);
        }
    }
    return urls;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);

    CURLList list;
    if (list.AddFromXml(bytes)) {
        CURLList again;
        if (!again.AddFromXml(list.ToXml()))
            FuzzFail(kTarget, "saved history does not read", list.ToXml());
        if (again.GetCount() != list.GetCount())
            FuzzFail(kTarget, "record count changed", list.ToXml());
        for (std::size_t i = 0; i < list.GetCount(); ++i) {
            const CURLRecord& a = *list.GetRecords()[i];
            const CURLRecord& b = *again.GetRecords()[i];
            if (a.GetTarget() != b.GetTarget() || NormalXmlText(a.GetComment()) != NormalXmlText(b.GetComment())
                || NormalXmlText(a.GetSender()) != NormalXmlText(b.GetSender()) || a.GetTimestamp() != b.GetTimestamp())
                FuzzFail(kTarget, "record changed by saving", list.ToXml());
        }
    }

    if (list.GetCount() > 0) {
        std::vector<CURLRecord*> records;
        for (const auto& record : list.GetRecords())
            records.push_back(record.get());
        const std::size_t half = records.size() / 2;
        const std::string first = CURLList::RecordsToXml({records.begin(), records.begin() + half});
        const std::string rest = CURLList::RecordsToXml({records.begin() + half, records.end()});
        const std::string whole = list.ToXml();
        if (whole.compare(whole.size() - CURLList::FileTail().size(), std::string::npos, CURLList::FileTail()) != 0 ||
            whole.find(first + rest + CURLList::FileTail()) == std::string::npos)
            FuzzFail(kTarget, "records appended in parts differ from the file written whole", list.ToXml());
    }

    if (FindURLs(bytes) != ReferenceURLs(bytes))
        FuzzFail(kTarget, "URLs differ from the definition", bytes);
    CURLList found;
    const int count = ExtractURLs(found, bytes, "fuzz", 1);
    if (count != static_cast<int>(ReferenceURLs(bytes).size()) || found.GetCount() > static_cast<std::size_t>(count))
        FuzzFail(kTarget, "URL count", bytes);
    if (found.GetCount() > CURLList::MaxURLsPerMessage)
        FuzzFail(kTarget, "more URLs taken from one text than the bound", bytes);
    for (const auto& record : found.GetRecords())
        if (record->GetTarget().size() > CURLList::MaxURLBytes)
            FuzzFail(kTarget, "a URL longer than the bound was kept", bytes);
    found.Trim();
    if (found.GetCount() > CURLList::MaxRecords)
        FuzzFail(kTarget, "more records kept than the bound", bytes);
    return 0;
}
