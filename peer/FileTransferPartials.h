#pragma once
// The files this client left partial: a download that ended before its last byte is recorded
// here, and an automatic accept resumes a file only when it is recorded for the same contact and
// the same offered size. A file of the same name that came from elsewhere is never appended to.
//
// Shared by the transfer threads of an account: every member takes the list's own lock.
// Persistence is optional (Load/Save of a small text file the manager chooses).
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

class CFileTransferPartials
{
public:
    struct CEntry
    {
        std::string m_Path;
        std::int32_t m_ContactId = 0;
        std::uint32_t m_FileSize = 0;
    };

    // Replaces any entry of the same path.
    void Record(const std::string& path, std::int32_t contactId, std::uint32_t fileSize);
    void Forget(const std::string& path);
    bool IsPartial(const std::string& path, std::int32_t contactId, std::uint32_t fileSize) const;
    std::vector<CEntry> GetEntries() const;

    // One entry a line: contact id, file size and path, separated by tabs. Paths holding a tab or
    // a line break are not written. Load replaces the entries; false when the file cannot be read
    // (the list is then empty).
    bool Save(const std::string& fileName) const;
    bool Load(const std::string& fileName);

private:
    mutable std::mutex m_Lock;
    std::vector<CEntry> m_Entries;
};
