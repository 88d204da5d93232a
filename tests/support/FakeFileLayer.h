#pragma once
// A file layer over the real files that counts the bytes written and, when given a space limit,
// runs out of room like a full disk: a write that does not fit writes what fits, and the next
// one fails with ENOSPC. Only growth takes room; cutting a file back, removing it or renaming
// over it gives room back. Install it with CFakeFileLayer::CScope for one test.
#include "core/FileLayer.h"

#include <cstddef>
#include <optional>
#include <string>

class CFakeFileLayer : public CFileLayer
{
public:
    ssize_t Write(int fd, const void* data, std::size_t size) override;
    ssize_t WriteAt(int fd, const void* data, std::size_t size, off_t offset) override;
    int Truncate(int fd, off_t size) override;
    int Rename(const std::string& from, const std::string& to) override;
    int Unlink(const std::string& path) override;

    // Bytes that reached files through Write and WriteAt.
    std::size_t m_BytesWritten = 0;
    // Writes that failed for want of room.
    int m_Refused = 0;
    // Room left for files to grow; none: no limit.
    std::optional<std::size_t> m_SpaceLeft;

    class CScope
    {
    public:
        explicit CScope(CFakeFileLayer& fake) : m_Previous(SetFileLayer(&fake)) {}
        ~CScope() { SetFileLayer(m_Previous); }
        CScope(const CScope&) = delete;
        CScope& operator=(const CScope&) = delete;

    private:
        CFileLayer* m_Previous;
    };

private:
    // How many of `size` bytes written at `offset` fit; -1 (errno ENOSPC) when none do.
    ssize_t Fit(int fd, std::size_t size, off_t offset);
    void GiveBack(const std::string& path);
};
