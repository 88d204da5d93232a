#include "transfer/DownloadRecord.h"

#include "core/PreferenceGroup.h"
#include "core/PreferenceReading.h"

#include <wx/config.h>

namespace {

constexpr char kGroup[] = "PartialDownloads";

// One entry, as the configuration is in its group; false when it does not read cleanly.
bool ReadEntry(wxConfigBase& config, CDownloadFiles::CFile& file)
{
    long contact = -1;
    wxLongLong_t size = -1;
    if (!config.Read("ContactID", &contact) || !config.Read("Size", &size) || !config.HasEntry("Name") ||
        !config.HasEntry("Path"))
        return false;
    // Names and paths exactly as written: no "$NAME" in them is expanded.
    wxString name;
    wxString path;
    ReadPlainText(config, "Name", name);
    ReadPlainText(config, "Path", path);
    if (contact < 0 || contact > 0x7FFFFFFFL || size <= 0 || size > 0xFFFFFFFFLL || path.empty())
        return false;
    file.m_ContactId = static_cast<std::int32_t>(contact);
    file.m_Name = name.utf8_string();
    file.m_Size = static_cast<std::uint32_t>(size);
    file.m_Path = path.utf8_string();
    return true;
}

} // namespace

CDownloadFiles::CFiles ReadDownloadRecord(wxConfigBase& config)
{
    CDownloadFiles::CFiles record;
    if (!config.HasGroup(kGroup))
        return record;
    CConfigGroupScope scope(config, kGroup);
    for (const wxString& name : ConfigSubGroups(config)) {
        CConfigGroupScope inside(config, name);
        CDownloadFiles::CFile file;
        if (ReadEntry(config, file))
            record.push_back(std::move(file));
    }
    return record;
}

bool WriteDownloadRecord(wxConfigBase& config, const CDownloadFiles::CFiles& record)
{
    config.DeleteGroup(kGroup);
    bool written = true;
    int number = 0;
    for (const CDownloadFiles::CFile& file : record) {
        CConfigGroupScope scope(config, wxString::Format("%s/%d", kGroup, ++number));
        written = config.Write("ContactID", static_cast<long>(file.m_ContactId)) &&
                  config.Write("Size", static_cast<wxLongLong_t>(file.m_Size)) &&
                  config.Write("Name", wxString::FromUTF8(file.m_Name)) &&
                  config.Write("Path", wxString::FromUTF8(file.m_Path)) && written;
    }
    return config.Flush() && written;
}
