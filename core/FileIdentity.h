#pragma once
// What a file is, rather than where: a path names a file only for as long as nothing is renamed,
// linked or written there.
// - CFileIdentity: a file as it was at one moment (device, inode, links, length, modification
//   time, and when it came to be). A download's part is its own only while the file at its path is
//   still the file its bytes stopped in: the same one, unchanged since, a regular file with one
//   link. An inode number is handed out again once its file is gone (on ext4 often at once); the
//   file's birth time and the inode's generation are not, so where the file system keeps either,
//   a file made in a freed inode is told apart from the one before it.
// - CFileKey: which file a path names whatever its spelling ("Downloads/./a", a linked folder, a
//   hard link): where something is, its device and inode; where nothing is yet, its folder's and
//   its name.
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
    // When the file came to be, where the file system says.
    bool m_BirthKnown = false;
    std::int64_t m_BornSeconds = 0;
    std::int64_t m_BornNanoseconds = 0;
    bool m_GenerationKnown = false;
    std::uint64_t m_Generation = 0;

    // Read from a file: no file has inode 0.
    bool IsKnown() const { return m_Inode != 0; }
    // The same device and inode, and nothing known of either tells of another file born there.
    bool IsSameFile(const CFileIdentity& other) const
    {
        return IsKnown() && m_Device == other.m_Device && m_Inode == other.m_Inode && !IsOtherBirth(other);
    }
    // The same file, and something beyond the inode number says so: its birth time or generation
    // is known on both sides and the same. Without either, a file made in a freed inode looks alike.
    bool IsProvablySameFile(const CFileIdentity& other) const
    {
        return IsSameFile(other) && ((m_BirthKnown && other.m_BirthKnown) ||
                                     (m_GenerationKnown && other.m_GenerationKnown));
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
               m_ModifiedNanoseconds == other.m_ModifiedNanoseconds && m_BirthKnown == other.m_BirthKnown &&
               m_BornSeconds == other.m_BornSeconds && m_BornNanoseconds == other.m_BornNanoseconds &&
               m_GenerationKnown == other.m_GenerationKnown && m_Generation == other.m_Generation;
    }
    bool operator!=(const CFileIdentity& other) const { return !(*this == other); }

private:
    bool IsOtherBirth(const CFileIdentity& other) const
    {
        return (m_BirthKnown && other.m_BirthKnown &&
                (m_BornSeconds != other.m_BornSeconds || m_BornNanoseconds != other.m_BornNanoseconds)) ||
               (m_GenerationKnown && other.m_GenerationKnown && m_Generation != other.m_Generation);
    }
};

// The regular file at `path` now, through links; nothing for anything else or nothing there. Its
// birth time where the file system keeps one; no generation (that needs the file opened).
std::optional<CFileIdentity> ReadFileIdentity(const std::string& path);
// The regular file an open descriptor reads or writes, with its generation where the file system
// keeps one.
std::optional<CFileIdentity> ReadFileIdentity(int descriptor);
// The regular file at `path` itself (never through a link), opened to read what only an open file
// tells (its generation); nothing for anything else, nothing there, or a file that cannot be opened.
std::optional<CFileIdentity> ReadWholeFileIdentity(const std::string& path);
// Whether `path` itself (never through a link) is still the part `identity` describes: the same
// regular file with one link, its length and modification time unchanged.
bool IsUnchangedPart(const std::string& path, const CFileIdentity& identity);

struct CFileKey
{
    std::uint64_t m_Device = 0; // of the file, or where nothing is there yet, of its folder
    std::uint64_t m_Inode = 0;  // 0: nothing is there yet
    std::uint64_t m_FolderInode = 0;
    std::string m_Where; // nothing there: the name in the folder (the whole path, normalised, without one)

    bool operator==(const CFileKey& other) const
    {
        if (m_Inode != 0)
            return m_Device == other.m_Device && m_Inode == other.m_Inode;
        return other.m_Inode == 0 && m_Device == other.m_Device && m_FolderInode == other.m_FolderInode &&
               m_Where == other.m_Where;
    }
    bool operator!=(const CFileKey& other) const { return !(*this == other); }
};

// The file `path` names: links are followed as opening it to write would (also a link that leads
// where nothing is yet).
CFileKey FileKeyOf(const std::string& path);
