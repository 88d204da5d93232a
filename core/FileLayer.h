#pragma once
// The file operations of the writers whose files must survive a full disk or a crash in the
// middle of a write: conversation logs, the URL history and the settings file. They write through
// the program-wide CFileLayer, which is the system's unless a test swaps in one that counts the
// bytes or runs out of space (tests/support/FakeFileLayer.h).
//
// The helpers below never leave a file half-written: a write that fails is undone (the file cut
// back to where it was), and a file replaced as a whole is written beside it and renamed over it
// once it is complete and on the disk. Each returns 0 or the errno of what failed. Reading goes
// to the system directly. Main thread only.
#include <sys/types.h>

#include <cstddef>
#include <string>

class CFileLayer
{
public:
    virtual ~CFileLayer() = default;

    // As open(2), write(2), pwrite(2), ftruncate(2), fsync(2), close(2), rename(2), unlink(2):
    // -1 with errno set on failure.
    virtual int Open(const std::string& path, int flags, mode_t mode);
    virtual ssize_t Write(int fd, const void* data, std::size_t size);
    virtual ssize_t WriteAt(int fd, const void* data, std::size_t size, off_t offset);
    virtual int Truncate(int fd, off_t size);
    virtual int Sync(int fd);
    virtual int Close(int fd);
    virtual int Rename(const std::string& from, const std::string& to);
    virtual int Unlink(const std::string& path);
};

// The program-wide layer.
CFileLayer& GetFileLayer();
// Makes the layer the program-wide one (not owned; null: the system's again); returns the old one.
CFileLayer* SetFileLayer(CFileLayer* layer);

// Appends the bytes, creating the file (with `mode`) when missing. On failure the file is cut back
// to its old length, and one that this call created is removed.
int AppendWholeFile(const std::string& path, const std::string& bytes, mode_t mode);

// For files that end in a fixed closing text (an XML document's closing tag): writes the bytes
// where the tail stands and the tail after them. ENOENT when there is no file, EILSEQ (nothing
// written) when the file does not end in the tail; on any other failure the file is as it was.
int InsertBeforeTail(const std::string& path, const std::string& tail, const std::string& bytes);

// Replaces the file by one holding the bytes: written to a new file beside it, synced, then
// renamed over it. On failure the old file is untouched and the new one removed.
int ReplaceWholeFile(const std::string& path, const std::string& bytes, mode_t mode);

// Reads exactly `size` bytes at `offset` (from the system: reading needs no layer); false when
// fewer are there.
bool ReadFileAt(int fd, char* buffer, std::size_t size, off_t offset);

// errno's text.
std::string DescribeFileError(int error);
