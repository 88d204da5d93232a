#include "transfer/DownloadRecord.h"

#include <wx/config.h>

namespace {

constexpr char kGroup[] = "PartialDownloads";

} // namespace

CDownloadFiles::CFiles ReadDownloadRecord(wxConfigBase& config)
{
    CDownloadFiles::CFiles record;
    if (!config.HasGroup(kGroup))
        return record;
    const wxString node = config.GetPath();
    config.SetPath(kGroup);
    std::vector<wxString> entries;
    wxString entry;
    long cookie = 0;
    for (bool more = config.GetFirstGroup(entry, cookie); more; more = config.GetNextGroup(entry, cookie))
        entries.push_back(entry);
    for (const wxString& name : entries) {
        config.SetPath(name);
        long contact = -1;
        wxLongLong_t size = -1;
        wxString offered;
        wxString path;
        const bool read = config.Read("ContactID", &contact) && config.Read("Size", &size) &&
                          config.Read("Name", &offered) && config.Read("Path", &path);
        config.SetPath("..");
        if (!read || contact < 0 || size <= 0 || size > 0xFFFFFFFFLL || path.empty())
            continue;
        CDownloadFiles::CFile file;
        file.m_ContactId = static_cast<std::int32_t>(contact);
        file.m_Name = offered.utf8_string();
        file.m_Size = static_cast<std::uint32_t>(size);
        file.m_Path = path.utf8_string();
        record.push_back(std::move(file));
    }
    config.SetPath(node);
    return record;
}

bool WriteDownloadRecord(wxConfigBase& config, const CDownloadFiles::CFiles& record)
{
    const wxString node = config.GetPath();
    config.DeleteGroup(kGroup);
    bool written = true;
    int number = 0;
    for (const CDownloadFiles::CFile& file : record) {
        config.SetPath(wxString::Format("%s/%d", kGroup, ++number));
        written = config.Write("ContactID", static_cast<long>(file.m_ContactId)) &&
                  config.Write("Size", static_cast<wxLongLong_t>(file.m_Size)) &&
                  config.Write("Name", wxString::FromUTF8(file.m_Name)) &&
                  config.Write("Path", wxString::FromUTF8(file.m_Path)) && written;
        config.SetPath(node);
    }
    return config.Flush() && written;
}
