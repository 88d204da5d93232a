/*
 * Saves a list of download parts to the configuration and reads it back, so that they can be found
 * again after a restart. Each entry gets a numbered group of its own, with names and paths as text
 * or hex and numbers as decimal text. Reading checks form and ranges only and drops an entry that
 * fails. Whether the file on the disk is still that part is decided later, in
 * CDownloadFiles::Join. Writing replaces the whole group, so the caller passes the complete record
 * each time.
 */
#include "transfer/DownloadRecord.h"

#include "core/PreferenceGroup.h"
#include "core/PreferenceReading.h"
#include "core/TextConversions.h"

#include <wx/config.h>

#include <cerrno>
#include <cstdlib>

namespace {

// Without a leading slash the group is relative to the configuration's current path, so reading
// and writing must start from the same path.
constexpr char kGroup[] = "PartialDownloads";

// Names and paths exactly as written: no "$NAME" in them is expanded, and bytes that are no UTF-8
// come back as they were.
bool ReadBytes(wxConfigBase& config, const wxString& key, std::string& bytes)
{
    wxString text;
    // The hex form wins when both keys exist; WriteBytes writes just one of them for a value.
    if (config.HasEntry(key + "Bytes")) {
        ReadPlainText(config, key + "Bytes", text);
        // Only what writing wrote: even, lowercase digits.
        const std::string hex = text.utf8_string();
        const std::vector<std::uint8_t> decoded = HexDecode(hex);
        // Encoding the result again must give the same text: "0A" is refused, because byte 10 is
        // written as "0a".
        if (HexEncode(decoded) != hex)
            return false;
        bytes.assign(decoded.begin(), decoded.end());
        return true;
    }
    if (!config.HasEntry(key))
        return false;
    ReadPlainText(config, key, text);
    bytes = text.utf8_string();
    return true;
}

// The key tells the reader which form was used: valid UTF-8 goes under the key itself, other bytes
// as hex under the key with "Bytes" added.
bool WriteBytes(wxConfigBase& config, const wxString& key, const std::string& bytes)
{
    if (IsValidUtf8(bytes))
        return config.Write(key, wxString::FromUTF8(bytes));
    return config.Write(key + "Bytes", wxString::FromUTF8(HexEncode(bytes.data(), bytes.size())));
}

// A number written as text, exactly (inodes use every bit of 64).
bool ReadNumber(wxConfigBase& config, const wxString& key, std::uint64_t& number)
{
    wxString text;
    if (!config.Read(key, &text) || text.empty())
        return false;
    const std::string digits = text.utf8_string();
    // The digits are checked first because strtoull would also take leading spaces and a sign. The
    // largest 64-bit value, 18446744073709551615, has 20 digits.
    if (digits.find_first_not_of("0123456789") != std::string::npos || digits.size() > 20)
        return false;
    // strtoull leaves errno alone on success, so an old error would refuse a good number. A
    // 20-digit value that is too large, such as 99999999999999999999, sets ERANGE and is refused
    // below.
    errno = 0;
    char* end = nullptr;
    const unsigned long long value = std::strtoull(digits.c_str(), &end, 10);
    if (errno != 0 || *end != '\0')
        return false;
    number = value;
    return true;
}

bool WriteNumber(wxConfigBase& config, const wxString& key, std::uint64_t number)
{
    return config.Write(key, wxString::FromUTF8(std::to_string(number)));
}

// One entry, as the configuration is in its group; false when it does not read cleanly.
bool ReadEntry(wxConfigBase& config, CDownloadFiles::CFile& file)
{
    std::uint64_t contact = 0;
    std::uint64_t size = 0;
    std::uint64_t settled = 0;
    std::uint64_t seconds = 0;
    std::uint64_t nanoseconds = 0;
    // Values go straight into the caller's file, so after a false return it may be half filled and
    // must be discarded.
    CFileIdentity& identity = file.m_Identity;
    if (!ReadNumber(config, "ContactID", contact) || !ReadNumber(config, "Size", size) ||
        !ReadBytes(config, "Name", file.m_Name) || !ReadBytes(config, "Path", file.m_Path) ||
        !ReadNumber(config, "Device", identity.m_Device) || !ReadNumber(config, "Inode", identity.m_Inode) ||
        !ReadNumber(config, "Links", identity.m_Links) || !ReadNumber(config, "Length", identity.m_Length) ||
        !ReadNumber(config, "Modified", seconds) || !ReadNumber(config, "ModifiedNanoseconds", nanoseconds) ||
        !ReadNumber(config, "Settled", settled))
        return false;
    // An absent owner path stays empty, which means not known; one that is there but cannot be
    // read drops the entry.
    if ((config.HasEntry("OwnerPath") || config.HasEntry("OwnerPathBytes")) &&
        !ReadBytes(config, "OwnerPath", file.m_OwnerPath))
        return false;
    // When the file came to be, where the file system said: an entry without it is of an earlier
    // version, or of a file system that keeps neither.
    std::uint64_t born = 0;
    std::uint64_t bornNanoseconds = 0;
    // Either key calls for both: half a birth time refuses the entry instead of counting as
    // unknown.
    if (config.HasEntry("Born") || config.HasEntry("BornNanoseconds")) {
        if (!ReadNumber(config, "Born", born) || !ReadNumber(config, "BornNanoseconds", bornNanoseconds) ||
            born > static_cast<std::uint64_t>(INT64_MAX) || bornNanoseconds >= 1000000000u)
            return false;
        identity.m_BirthKnown = true;
        identity.m_BornSeconds = static_cast<std::int64_t>(born);
        identity.m_BornNanoseconds = static_cast<std::int64_t>(bornNanoseconds);
    }
    if (config.HasEntry("Generation")) {
        if (!ReadNumber(config, "Generation", identity.m_Generation))
            return false;
        identity.m_GenerationKnown = true;
    }
    // The ranges are checked before the casts below narrow the values: a size of 4294967296 would
    // otherwise become 0.
    if (contact > 0x7FFFFFFFu || size == 0 || size > 0xFFFFFFFFu || file.m_Path.empty() || !identity.IsKnown() ||
        seconds > static_cast<std::uint64_t>(INT64_MAX) || nanoseconds >= 1000000000u || settled > 1)
        return false;
    // The result is not checked, as the alias is only for display and does not decide whether the
    // entry stays.
    wxString alias;
    ReadPlainText(config, "Alias", alias);
    file.m_Alias = alias.utf8_string();
    file.m_ContactId = static_cast<std::int32_t>(contact);
    file.m_Size = static_cast<std::uint32_t>(size);
    identity.m_ModifiedSeconds = static_cast<std::int64_t>(seconds);
    identity.m_ModifiedNanoseconds = static_cast<std::int64_t>(nanoseconds);
    file.m_Settled = settled == 1;
    return true;
}

} // namespace

// The entries keep the default transfer id 0 and the state Part, as neither is stored.
CDownloadFiles::CFiles ReadDownloadRecord(wxConfigBase& config)
{
    CDownloadFiles::CFiles record;
    if (!config.HasGroup(kGroup))
        return record;
    CConfigGroupScope scope(config, kGroup);
    for (const wxString& name : ConfigSubGroups(config)) {
        CConfigGroupScope inside(config, name);
        CDownloadFiles::CFile file;
        // An entry that fails is skipped alone; those after it are still read.
        if (ReadEntry(config, file))
            record.push_back(std::move(file));
    }
    return record;
}

bool WriteDownloadRecord(wxConfigBase& config, const CDownloadFiles::CFiles& record)
{
    // Old entries would otherwise stay: after a record of three, writing two would leave group 3.
    // An old "NameBytes" would also hide a newly written "Name".
    config.DeleteGroup(kGroup);
    bool written = true;
    int number = 0;
    for (const CDownloadFiles::CFile& file : record) {
        // Groups count from 1, as in "PartialDownloads/1". The path is relative, so the scope has
        // to end with each pass, before the next group is entered.
        CConfigGroupScope scope(config, wxString::Format("%s/%d", kGroup, ++number));
        const CFileIdentity& identity = file.m_Identity;
        // Negative values are written as 0, since ReadNumber takes no minus sign. The earlier
        // result comes last in the chain: a failure stops the rest of its own entry, but later
        // entries are still written and the total stays false.
        written = WriteNumber(config, "ContactID", static_cast<std::uint64_t>(std::max(file.m_ContactId, 0))) &&
                  WriteNumber(config, "Size", file.m_Size) && WriteBytes(config, "Name", file.m_Name) &&
                  WriteBytes(config, "Path", file.m_Path) &&
                  (file.m_OwnerPath.empty() || WriteBytes(config, "OwnerPath", file.m_OwnerPath)) &&
                  config.Write("Alias", wxString::FromUTF8(file.m_Alias)) &&
                  WriteNumber(config, "Device", identity.m_Device) && WriteNumber(config, "Inode", identity.m_Inode) &&
                  WriteNumber(config, "Links", identity.m_Links) && WriteNumber(config, "Length", identity.m_Length) &&
                  WriteNumber(config, "Modified", static_cast<std::uint64_t>(std::max<std::int64_t>(
                                                      identity.m_ModifiedSeconds, 0))) &&
                  WriteNumber(config, "ModifiedNanoseconds",
                              static_cast<std::uint64_t>(std::max<std::int64_t>(identity.m_ModifiedNanoseconds, 0))) &&
                  WriteNumber(config, "Settled", file.m_Settled ? 1 : 0) &&
                  (!identity.m_BirthKnown ||
                   (WriteNumber(config, "Born",
                                static_cast<std::uint64_t>(std::max<std::int64_t>(identity.m_BornSeconds, 0))) &&
                    WriteNumber(config, "BornNanoseconds", static_cast<std::uint64_t>(std::max<std::int64_t>(
                                                               identity.m_BornNanoseconds, 0))))) &&
                  (!identity.m_GenerationKnown || WriteNumber(config, "Generation", identity.m_Generation)) &&
                  written;
    }
    // Flush stands first so that it runs even when a write failed.
    return config.Flush() && written;
}
