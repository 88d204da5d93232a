#pragma once
// What a file is, rather than where: a path names a file only for as long as nothing is renamed,
// linked or written there.
// - CFileIdentity: a file as it was at one moment (device, inode, links, length, modification
//   time). A download's part is its own only while the file at its path is still the file its bytes
//   stopped in: the same one, unchanged since, a regular file with one link.
// - CFileKey: which file a path names whatever its spelling ("Downloads/./a", a linked folder, a
//   hard link): where something is, its device and inode; where nothing is yet, the real path of
//   its folder and its name.
#include <cstdint>
#include <optional>
#include <string>

struct CFileIdentity
{
    std::uint64_t m_Device = 0;
    std::uint64_t m_Inode = 0;
    std::uint64_t m_Links = 0;
    std::uint64_t m_Length = 0;
    std::int64_t m_ModifiedSeconds = 0;
    std::int64_t m_ModifiedNanoseconds = 0;

    // Read from a file: no file has inode 0.
    bool IsKnown() const { return m_Inode != 0; }
    bool IsSameFile(const CFileIdentity& other) const
    {
        return IsKnown() && m_Device == other.m_Device && m_Inode == other.m_Inode;
    }
    // The same file, with the same links, length and modification time.
    bool IsUnchanged(const CFileIdentity& now) const
    {
        return IsSameFile(now) && m_Links == now.m_Links && m_Length == now.m_Length &&
               m_ModifiedSeconds == now.m_ModifiedSeconds && m_ModifiedNanoseconds == now.m_ModifiedNanoseconds;
    }
    bool operator==(const CFileIdentity& other) const
    {
        return m_Device == other.m_Device && m_Inode == other.m_Inode && m_Links == other.m_Links &&
               m_Length == other.m_Length && m_ModifiedSeconds == other.m_ModifiedSeconds &&
               m_ModifiedNanoseconds == other.m_ModifiedNanoseconds;
    }
    bool operator!=(const CFileIdentity& other) const { return !(*this == other); }
};

// The regular file at `path` now, through links; nothing for anything else or nothing there.
std::optional<CFileIdentity> ReadFileIdentity(const std::string& path);
// The regular file an open descriptor reads or writes.
std::optional<CFileIdentity> ReadFileIdentity(int descriptor);
// Whether `path` itself (never through a link) is still the part `identity` describes: the same
// regular file with one link, its length and modification time unchanged.
bool IsUnchangedPart(const std::string& path, const CFileIdentity& identity);

struct CFileKey
{
    std::uint64_t m_Device = 0;
    std::uint64_t m_Inode = 0;  // 0: nothing is there yet
    std::string m_Where;        // nothing there: the folder's real path and the name

    bool operator==(const CFileKey& other) const
    {
        return m_Inode != 0 ? m_Device == other.m_Device && m_Inode == other.m_Inode
                            : other.m_Inode == 0 && m_Where == other.m_Where;
    }
    bool operator!=(const CFileKey& other) const { return !(*this == other); }
};

// The file `path` names: links are followed as opening it to write would (also a link that leads
// where nothing is yet).
CFileKey FileKeyOf(const std::string& path);
