#pragma once
// The rules of sharing one folder with contacts, apart from threads, sessions and windows: who may
// see the list and ask for files, which requested name leads to which file, how the list of shared
// files is cut into "FileList" texts, and the texts of the answers.
//
// Names from peers: a requested name is resolved only inside the share folder, after following
// links (realpath); a name that leads anywhere else, or to anything but a regular file, reads as
// "not found". The list offers only files that such a request would find, so everything listed
// can be asked for and nothing else can.
//
// Paths and texts are UTF-8. Everything here is safe to call from any thread: it reads the file
// system and its arguments, nothing else.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The "File Sharing Preferences" values the rules read.
struct CSharingSettings
{
    bool m_DisableFileSharing = true;
    bool m_EnableFileSharing = false;
    bool m_ShareSubfolders = true;
    bool m_IMustApprove = true;
    bool m_AllowNonContacts = false;
    std::string m_ShareFolder;
};

// The words of a size text, translated by the caller ("bytes", "kB", "MB").
struct CByteSizeUnits
{
    std::string m_Bytes = "bytes";
    std::string m_KiloBytes = "kB";
    std::string m_MegaBytes = "MB";
};

namespace SharedFileTexts {
// Catalogue keys; the "%s" in the answers is filled in by the requester, never here.
constexpr const char* RequestDenied = "Your request to receive %s was denied.";
constexpr const char* RequestDeniedMany = "Your request to receive %s and others was denied.";
constexpr const char* NotFound = "%s could not be found and cannot be sent.";
constexpr const char* NotFoundMany = "%s and others could not be found and cannot be sent.";
constexpr const char* RequestedFile = "%s has requested the file %s.";
constexpr const char* RequestedFiles = "%s has requested %d files.";
constexpr const char* DeniedTitle = "File Request Denied";
constexpr const char* EndOfList = "**";
} // namespace SharedFileTexts

// The contact's "FileSharing" letters.
constexpr char FILE_SHARING_NEVER = 'N';
constexpr char FILE_SHARING_YES = 'Y';
constexpr char FILE_SHARING_ALWAYS = 'A';

// The permission test, in its order: sharing switched off; a temporary contact while non-contacts
// are not allowed; the contact's letter 'N'; sharing not switched on and the letter neither 'Y'
// nor 'A'; and last the share folder must be a folder that can be opened.
bool MayShareFiles(const CSharingSettings& settings, bool temporaryContact, char fileSharingMode);
bool IsOpenableFolder(const std::string& path);

// A found file needs the user's approval: "IMustApprove" is on, the file was not offered to this
// user before and the contact's letter is not 'A'.
bool NeedsApproval(const CSharingSettings& settings, bool alreadyOffered, char fileSharingMode);

// The canonical path of the regular file that the requested name (a path relative to the share
// folder, normally beginning with "/") names inside the share folder, directly in it when
// subfolders are not shared. None for everything else: an empty name, a name that leads out of
// the folder by "..", an absolute path that does not exist below the folder, a link inside the
// folder that points outside it, a folder, a missing file.
std::optional<std::string> ResolveSharedFile(const std::string& shareFolder, const std::string& requestedName,
                                             bool subfolders);

// The name a found file is offered under: the last component of the name that was asked for,
// which is the name the list showed (a link in the share keeps its own name, not its target's);
// the resolved file's own name when the asked name ends in no usable component.
std::string SharedFileOfferName(const std::string& requestedName, const std::string& resolvedPath);

// Every name below the folder that is not a folder (links to folders are neither listed nor
// entered), in byte order; with subfolders off only the folder's own names. Stops early, with
// what it has, once `stop` is set.
std::vector<std::string> CollectSharedPaths(const std::string& shareFolder, bool subfolders,
                                            const std::atomic<bool>* stop = nullptr);

// "1023 bytes", "1.00 kB", "1.00 MB".
std::string FormatListedSize(std::uint32_t byteCount, const CByteSizeUnits& units);

// The list entry of one collected path: "<path relative to the folder, beginning with "/">*<size>"
// when the file is listable: it resolves as a request for its relative path would, it can be
// opened for reading, its size is above 0 and fits the 32-bit size of a transfer, and its name
// can travel in the list (valid UTF-8 without "|", which separates entries).
std::optional<std::string> MakeFileListEntry(const std::string& shareFolder, const std::string& path, bool subfolders,
                                             const CByteSizeUnits& units);

// Cuts walked paths into "FileList" texts: a text after every 50 walked paths (listable or not)
// and after the last one, then "**". A text without entries is left out (an empty text tells the
// browser that nothing is shared), so a folder whose paths are none of them listable gives only
// "**"; a folder without any path gives one empty text and no "**".
class CFileListChunker
{
public:
    static constexpr int PathsPerChunk = 50;

    // Takes the entry of one walked path (none: not listable); a finished text after every 50th
    // that holds an entry.
    std::optional<std::string> Add(const std::optional<std::string>& entry);
    // The texts still due after the last path.
    std::vector<std::string> Finish();

private:
    std::string m_Text;
    int m_PathsInChunk = 0;
    std::size_t m_PathsWalked = 0;
};

// The whole list of the folder as texts, in the order they are sent.
std::vector<std::string> BuildFileListTexts(const std::string& shareFolder, bool subfolders,
                                            const CByteSizeUnits& units);

// Bounds on a peer's refusal: both texts are cut to this many bytes (never inside a character)
// and at most this many "%s" are filled in, so that the text shown grows with the sum of the
// peer's two sizes, never with their product.
constexpr std::size_t MaxRefusalTextBytes = 1024;
constexpr int MaxRefusalNamesFilled = 3;

// The peer's refusal text: the first "%s" of the response (at most MaxRefusalNamesFilled of them)
// replaced by the file name; nothing else in either text is interpreted.
std::string FillFileRequestResponse(const std::string& response, const std::string& fileName);
