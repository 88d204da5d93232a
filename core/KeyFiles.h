#pragma once
// Key files on disk: contacts' identity public keys in the key store folder, and the user's own
// key pair files.
//
// A contact key file is "<store>/<username>-<network>-Key.txt" and holds the key text exactly as
// received. The user name comes from the server and from peers, so it becomes part of a path only
// when it passes the file-name rules (IsValidKeyFileUserName); a name that fails gets no path at
// all, never a cleaned-up one that could name another contact's file. Every function here is
// plain file I/O without locks; callers on worker threads pass the folder they read under their
// own lock.
//
// Files that hold a private key are created readable by the owner only (0600), and an existing
// file is narrowed to that mode before the key goes into it.

#include <optional>
#include <string>

enum class EKeyFileKind
{
    PublicKey, // created with the usual mode (umask applies)
    PrivateKey // 0600
};

// A user name that may become part of a key-file name: not empty, no path separator, no "..",
// no control byte, nothing that SanitizeFileName would remove.
bool IsValidKeyFileUserName(const std::string& username);

// "<folder>/<username>-<network>-Key.txt" ("/" after the folder only when it lacks one); empty
// when the folder is empty or the name is refused. The number is written also when it is 0.
std::string ContactKeyFilePath(const std::string& folder, const std::string& username, int network);

// Every CR LF pair becomes LF; a lone CR stays.
std::string CrLfToLf(const std::string& text);

// Larger files are no key files; the pickers never read a whole disk image by mistake.
constexpr long MaxKeyFileSize = 1 << 20;

// The whole file; nothing when it cannot be read or is larger than MaxKeyFileSize. Symbolic links are followed (a key file may be
// a link the user made); only writing refuses them.
std::optional<std::string> ReadKeyFile(const std::string& path);

// Creates or truncates the file and writes the text exactly, nothing added. A symbolic link in the
// last component is refused. True only when the file then holds exactly the text.
bool WriteKeyFile(const std::string& path, const std::string& text, EKeyFileKind kind);

// Removes a contact key file; true when it is gone afterwards.
bool RemoveKeyFile(const std::string& path);

// Narrows an existing file to 0600; true when it now has that mode or does not exist.
bool RestrictToOwner(const std::string& path);

// The permission bits of a file (0 when it does not exist); for checks and tests.
unsigned FilePermissions(const std::string& path);
