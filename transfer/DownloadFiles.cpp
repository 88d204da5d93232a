#include "transfer/DownloadFiles.h"

#include "peer/FileTransferPaths.h"

#include <algorithm>
#include <sys/stat.h>

namespace {

using CFile = CDownloadFiles::CFile;
using EState = CFile::EState;

// What a file holds now: -1 when it is not there (or no regular file).
long long FileLength(const std::string& path)
{
    struct stat info{};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return -1;
    return static_cast<long long>(info.st_size);
}

bool IsPartOfItsSize(const CFile& file)
{
    const long long length = FileLength(file.m_Path);
    return length > 0 && length < static_cast<long long>(file.m_Size);
}

bool MayGoOn(const CFile& file)
{
    return file.m_Own && (file.m_State == EState::Writing || file.m_State == EState::Part);
}

} // namespace

void CDownloadFiles::Load(const CFiles& record)
{
    m_Earlier.clear();
    for (const CFile& file : record) {
        if (file.m_Path.empty() || !IsPartOfItsSize(file) ||
            std::any_of(m_Earlier.begin(), m_Earlier.end(),
                        [&](const CFile& kept) { return kept.m_Path == file.m_Path; }))
            continue;
        CFile kept = file;
        kept.m_Download = 0;
        kept.m_State = EState::Part;
        m_Earlier.push_back(std::move(kept));
    }
}

CDownloadFiles::CFiles CDownloadFiles::Update(const CFiles& rows)
{
    m_Earlier.erase(std::remove_if(m_Earlier.begin(), m_Earlier.end(),
                                   [&](const CFile& kept) {
                                       return std::any_of(rows.begin(), rows.end(), [&](const CFile& row) {
                                           return row.m_Path == kept.m_Path;
                                       });
                                   }),
                    m_Earlier.end());
    CFiles record;
    for (const CFile& row : rows) {
        if (!MayGoOn(row))
            continue;
        CFile entry = row;
        entry.m_Download = 0;
        entry.m_State = EState::Part;
        record.push_back(std::move(entry));
    }
    record.insert(record.end(), m_Earlier.begin(), m_Earlier.end());
    return record;
}

const CFile* CDownloadFiles::FindHolder(const CFiles& rows, const std::string& path, int except) const
{
    if (path.empty())
        return nullptr;
    for (const CFile& row : rows)
        if (row.m_Download != except && row.m_Path == path)
            return &row;
    for (const CFile& kept : m_Earlier)
        if (kept.m_Path == path)
            return &kept;
    return nullptr;
}

const CFile* CDownloadFiles::FindEarlierPart(const CFiles& rows, std::int32_t contactId, const std::string& name,
                                             std::uint32_t size) const
{
    for (const CFile& kept : m_Earlier) {
        if (kept.m_ContactId != contactId || kept.m_Name != name || kept.m_Size != size)
            continue;
        if (std::none_of(rows.begin(), rows.end(), [&](const CFile& row) { return row.m_Path == kept.m_Path; }))
            return &kept;
    }
    return nullptr;
}

bool CDownloadFiles::IsHeld(const CFiles& rows, const std::string& path) const
{
    return FindHolder(rows, path) != nullptr;
}

std::string CDownloadFiles::NewFile(const CFiles& rows, const std::string& folder, const std::string& name,
                                    const std::tm& localTime) const
{
    const std::string path = JoinReceivePath(folder, name);
    if (!PathExists(path) && !IsHeld(rows, path))
        return path;
    return FreshReceivePath(folder, name, localTime,
                            [&](const std::string& candidate) { return IsHeld(rows, candidate); });
}
