/*
 * Keeps the list of unfinished downloads in memory and can store it as text lines. An offer counts
 * as a known partial only when path, contact and size all match one entry. Each access to the list
 * takes the lock, while file reading and writing happen outside it.
 */
#include "peer/FileTransferPartials.h"

#include "core/TextConversions.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

void CFileTransferPartials::Record(const std::string& path, std::int32_t contactId, std::uint32_t fileSize)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    // Removing and adding under one lock means no other thread sees the path missing or listed
    // twice.
    m_Entries.erase(std::remove_if(m_Entries.begin(), m_Entries.end(),
                                   [&](const CEntry& entry) { return entry.m_Path == path; }),
                    m_Entries.end());
    m_Entries.push_back({path, contactId, fileSize});
}

void CFileTransferPartials::Forget(const std::string& path)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    m_Entries.erase(std::remove_if(m_Entries.begin(), m_Entries.end(),
                                   [&](const CEntry& entry) { return entry.m_Path == path; }),
                    m_Entries.end());
}

bool CFileTransferPartials::IsPartial(const std::string& path, std::int32_t contactId, std::uint32_t fileSize) const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return std::any_of(m_Entries.begin(), m_Entries.end(), [&](const CEntry& entry) {
        // Paths are compared as plain text, so another spelling of the same file does not match.
        return entry.m_Path == path && entry.m_ContactId == contactId && entry.m_FileSize == fileSize;
    });
}

std::vector<CFileTransferPartials::CEntry> CFileTransferPartials::GetEntries() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_Entries;
}

bool CFileTransferPartials::Save(const std::string& fileName) const
{
    std::ofstream file(fileName, std::ios::binary | std::ios::trunc);
    if (!file)
        return false;
    // GetEntries returns a copy and takes the lock itself. Save must not hold the lock here, since
    // a std::mutex cannot be locked twice by one thread.
    for (const CEntry& entry : GetEntries()) {
        if (entry.m_Path.find_first_of("\t\r\n") != std::string::npos)
            continue;
        file << entry.m_ContactId << '\t' << entry.m_FileSize << '\t' << entry.m_Path << '\n';
    }
    return static_cast<bool>(file);
}

bool CFileTransferPartials::Load(const std::string& fileName)
{
    std::vector<CEntry> entries;
    std::ifstream file(fileName, std::ios::binary);
    const bool readable = static_cast<bool>(file);
    std::string line;
    while (readable && std::getline(file, line)) {
        const std::size_t first = line.find('\t');
        // For "7", tab, "4096", tab, "/tmp/a" the tabs are at 1 and 6, so the size is the 4
        // characters from 2 and the path starts at 7. A line with fewer than two tabs or an empty
        // path is skipped.
        const std::size_t second = first == std::string::npos ? first : line.find('\t', first + 1);
        if (second == std::string::npos || second + 1 >= line.size())
            continue;
        const long contact = StrToLong(line.substr(0, first), -1);
        const std::string sizeText = line.substr(first + 1, second - first - 1);
        const long long size = std::atoll(sizeText.c_str());
        // The digit test is needed because atoll would read "12x" as 12. The upper bound refuses
        // 4294967296, which the cast below would turn into 0.
        if (contact < 0 || size < 0 || size > 0xFFFFFFFFLL || sizeText.find_first_not_of("0123456789") != std::string::npos)
            continue;
        entries.push_back({line.substr(second + 1), static_cast<std::int32_t>(contact), static_cast<std::uint32_t>(size)});
    }
    // Locked only for the swap, so other threads see either the old list or the complete new one.
    std::lock_guard<std::mutex> lock(m_Lock);
    m_Entries = std::move(entries);
    return readable;
}
