// What tells two files in one inode apart: a file made in the inode a deleted one freed has the
// same device and inode number, and only its birth time or generation, where the file system
// keeps either, says it is another. Identities made by hand: no file system keeps every field.
#include "core/FileIdentity.h"

#include <gtest/gtest.h>

namespace {

enum class EKnows
{
    Nothing,
    Birth,
    Generation,
    Both
};

// A file in inode 42 of device 7, born at `born` with generation `generation`, as far as `knows`.
CFileIdentity FileIn42(EKnows knows, std::int64_t born, std::uint64_t generation)
{
    CFileIdentity identity;
    identity.m_Device = 7;
    identity.m_Inode = 42;
    identity.m_Links = 1;
    identity.m_Length = 3072;
    identity.m_BirthKnown = knows == EKnows::Birth || knows == EKnows::Both;
    identity.m_BornSeconds = identity.m_BirthKnown ? born : 0;
    identity.m_BornNanoseconds = identity.m_BirthKnown ? 500 : 0;
    identity.m_GenerationKnown = knows == EKnows::Generation || knows == EKnows::Both;
    identity.m_Generation = identity.m_GenerationKnown ? generation : 0;
    return identity;
}

TEST(FileIdentityTest, OnlyABirthOrGenerationKnownOnBothSidesProvesTheSameFile)
{
    struct Case
    {
        const char* Name;
        EKnows Entry;   // what the recorded identity knows
        EKnows There;   // what the file there tells now
        bool OtherFile; // the file there was born later, in the freed inode
        bool Same;      // IsSameFile: nothing known says it is another
        bool Provably;  // IsProvablySameFile
    };
    const Case kCases[] = {
        {"birth on both sides, the same file", EKnows::Birth, EKnows::Birth, false, true, true},
        {"birth on both sides, another file", EKnows::Birth, EKnows::Birth, true, false, false},
        {"generation on both sides, the same file", EKnows::Generation, EKnows::Generation, false, true, true},
        {"generation on both sides, another file", EKnows::Generation, EKnows::Generation, true, false, false},
        {"both on both sides, another file", EKnows::Both, EKnows::Both, true, false, false},
        {"the entry knows generation, the file system keeps birth", EKnows::Generation, EKnows::Birth, false, true,
         false},
        {"the entry knows birth, the file there tells both", EKnows::Birth, EKnows::Both, false, true, true},
        {"the entry knows birth, the file there tells nothing", EKnows::Birth, EKnows::Nothing, true, true, false},
        {"nothing known on either side", EKnows::Nothing, EKnows::Nothing, true, true, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.Name);
        const CFileIdentity entry = FileIn42(c.Entry, 1700000000, 9);
        const CFileIdentity there =
            c.OtherFile ? FileIn42(c.There, 1700000100, 10) : FileIn42(c.There, 1700000000, 9);
        EXPECT_EQ(entry.IsSameFile(there), c.Same);
        EXPECT_EQ(entry.IsProvablySameFile(there), c.Provably);
        EXPECT_EQ(there.IsProvablySameFile(entry), c.Provably) << "either side may ask";
    }
    CFileIdentity elsewhere = FileIn42(EKnows::Both, 1700000000, 9);
    elsewhere.m_Inode = 43;
    EXPECT_FALSE(FileIn42(EKnows::Both, 1700000000, 9).IsProvablySameFile(elsewhere));
}

} // namespace
