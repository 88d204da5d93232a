/*
 * Decides who may share, which file a requested name stands for and how the list of shared files
 * is written. Listing runs from CollectSharedPaths through MakeFileListEntry to the chunker, which
 * joins entries and ends the list. ResolveSharedFile serves both requests and listing, so a file
 * is listed only if its name resolves the way a request for it would. Only the chunker carries
 * state from call to call.
 */
#include "session/SharedFilesRules.h"

#include "core/TextConversions.h"
#include "session/LoginRecords.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Resolves links and dot parts; empty when the path does not exist. realpath allocates the result,
// so it is freed here.
std::optional<std::string> RealPath(const std::string& path)
{
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (!resolved)
        return std::nullopt;
    std::string result(resolved);
    std::free(resolved);
    return result;
}

// Both paths must already be resolved, as this only compares text. The slash after the root is
// what tells /srv/share/a from /srv/shared/a, since both begin with /srv/share.
bool IsBelow(const std::string& root, const std::string& target)
{
    if (root == "/")
        return target.size() > 1 && target[0] == '/';
    return target.size() > root.size() + 1 && target.compare(0, root.size(), root) == 0 && target[root.size()] == '/';
}

// The folder text without trailing separators ("/" stays "/").
std::string TrimFolder(const std::string& folder)
{
    std::string trimmed = folder;
    while (trimmed.size() > 1 && trimmed.back() == '/')
        trimmed.pop_back();
    return trimmed;
}

} // namespace

bool IsOpenableFolder(const std::string& path)
{
    if (path.empty())
        return false;
    DIR* folder = ::opendir(path.c_str());
    if (!folder)
        return false;
    ::closedir(folder);
    return true;
}

// The order sets what outranks what: the disable switch and the rule for temporary contacts beat
// the contact's mode, while a mode of yes or always makes up for sharing not being enabled. The
// folder is opened last, after the cheap tests.
bool MayShareFiles(const CSharingSettings& settings, bool temporaryContact, char fileSharingMode)
{
    if (settings.m_DisableFileSharing)
        return false;
    if (temporaryContact && !settings.m_AllowNonContacts)
        return false;
    if (fileSharingMode == FILE_SHARING_NEVER)
        return false;
    if (!settings.m_EnableFileSharing && fileSharingMode != FILE_SHARING_YES && fileSharingMode != FILE_SHARING_ALWAYS)
        return false;
    return IsOpenableFolder(settings.m_ShareFolder);
}

bool NeedsApproval(const CSharingSettings& settings, bool alreadyOffered, char fileSharingMode)
{
    return settings.m_IMustApprove && !alreadyOffered && fileSharingMode != FILE_SHARING_ALWAYS;
}

std::optional<std::string> ResolveSharedFile(const std::string& shareFolder, const std::string& requestedName,
                                             bool subfolders)
{
    if (shareFolder.empty() || requestedName.find('\0') != std::string::npos)
        return std::nullopt;
    // The name is relative to the folder whatever it begins with; an absolute path from the peer
    // only ever names something below the folder.
    const std::size_t start = requestedName.find_first_not_of('/');
    if (start == std::string::npos)
        return std::nullopt;
    const std::string relative = requestedName.substr(start);
    if (!subfolders && relative.find('/') != std::string::npos)
        return std::nullopt;
    const std::optional<std::string> root = RealPath(shareFolder);
    if (!root)
        return std::nullopt;
    // Resolving before the check is what catches dot parts and links: for /srv/share, ../x becomes
    // /srv/x and fails IsBelow, and a link pointing outside fails the same way.
    const std::optional<std::string> target = RealPath(*root + (*root == "/" ? "" : "/") + relative);
    if (!target || !IsBelow(*root, *target))
        return std::nullopt;
    // A name without a slash may still be a link into a subfolder, so the resolved parent must be
    // the root itself. For root / the parent of /a is the empty text.
    if (!subfolders && target->substr(0, target->rfind('/')) != (*root == "/" ? "" : *root))
        return std::nullopt;
    struct stat status {};
    if (::stat(target->c_str(), &status) != 0 || !S_ISREG(status.st_mode))
        return std::nullopt;
    return target;
}

std::string SharedFileOfferName(const std::string& requestedName, const std::string& resolvedPath)
{
    const auto lastComponent = [](const std::string& path) {
        const std::size_t slash = path.find_last_of('/');
        return slash == std::string::npos ? path : path.substr(slash + 1);
    };
    const std::string asked = lastComponent(requestedName);
    if (!asked.empty() && asked != "." && asked != "..")
        return asked;
    return lastComponent(resolvedPath);
}

// An error or a stop ends the walk but keeps what was found, so a caller with a stop flag must
// check it before taking the result as whole. Sorting makes the order independent of the
// directory's own.
std::vector<std::string> CollectSharedPaths(const std::string& shareFolder, bool subfolders,
                                            const std::atomic<bool>* stop)
{
    std::vector<std::string> paths;
    const std::string folder = TrimFolder(shareFolder);
    if (folder.empty())
        return paths;
    const auto stopped = [stop] { return stop && stop->load(std::memory_order_relaxed); };
    const auto take = [&paths](const fs::directory_entry& entry) {
        std::error_code error;
        // Follows links: a link to a folder is a folder and is skipped (never entered either).
        if (!entry.is_directory(error))
            paths.push_back(entry.path().string());
    };
    std::error_code error;
    const auto options = fs::directory_options::skip_permission_denied;
    if (subfolders) {
        fs::recursive_directory_iterator it(folder, options, error), end;
        for (; !error && it != end && !stopped(); it.increment(error))
            take(*it);
    } else {
        fs::directory_iterator it(folder, options, error), end;
        for (; !error && it != end && !stopped(); it.increment(error))
            take(*it);
    }
    std::sort(paths.begin(), paths.end());
    return paths;
}

// 1536 bytes give 1.50 and the kilobyte word; 1048575 still counts as kilobytes and rounds to
// 1024.00.
std::string FormatListedSize(std::uint32_t byteCount, const CByteSizeUnits& units)
{
    char number[64];
    if (byteCount < 1024)
        return std::to_string(byteCount) + " " + units.m_Bytes;
    if (byteCount < 1048576) {
        std::snprintf(number, sizeof number, "%01.*f", 2, byteCount / 1024.0);
        return std::string(number) + " " + units.m_KiloBytes;
    }
    std::snprintf(number, sizeof number, "%01.*f", 2, byteCount / 1048576.0);
    return std::string(number) + " " + units.m_MegaBytes;
}

std::optional<std::string> MakeFileListEntry(const std::string& shareFolder, const std::string& path, bool subfolders,
                                             const CByteSizeUnits& units)
{
    const std::string folder = TrimFolder(shareFolder);
    const std::string prefix = folder == "/" ? "" : folder;
    if (path.size() <= prefix.size() + 1 || path.compare(0, prefix.size(), prefix) != 0 || path[prefix.size()] != '/')
        return std::nullopt;
    const std::string relative = path.substr(prefix.size());
    // The bar separates entries in a text, so a name holding one would be read as two.
    if (relative.find('|') != std::string::npos || !IsValidUtf8(relative))
        return std::nullopt;
    const std::optional<std::string> target = ResolveSharedFile(folder, relative, subfolders);
    if (!target)
        return std::nullopt;
    // Non-blocking, so that a file swapped for a pipe meanwhile cannot hang the walk.
    const int descriptor = ::open(target->c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0)
        return std::nullopt;
    struct stat status {};
    const bool known = ::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode);
    ::close(descriptor);
    // Empty files are left out, and so are those of 4 GiB or more, whose size does not fit 32
    // bits.
    if (!known || status.st_size <= 0 ||
        static_cast<std::uint64_t>(status.st_size) > std::numeric_limits<std::uint32_t>::max())
        return std::nullopt;
    return relative + "*" + FormatListedSize(static_cast<std::uint32_t>(status.st_size), units);
}

// Paths without an entry still count towards PathsPerChunk, so a chunk may hold fewer entries than
// that.
std::optional<std::string> CFileListChunker::Add(const std::optional<std::string>& entry)
{
    if (entry) {
        if (!m_Text.empty())
            m_Text += "|";
        m_Text += *entry;
    }
    ++m_PathsWalked;
    if (++m_PathsInChunk < PathsPerChunk)
        return std::nullopt;
    m_PathsInChunk = 0;
    // An empty text is the browser's "shares nothing": none is sent in the middle of a list.
    if (m_Text.empty())
        return std::nullopt;
    return std::exchange(m_Text, std::string());
}

// No path at all gives one empty text. Otherwise any rest comes before the end mark, so a folder
// whose files were all left out gives the end mark alone.
std::vector<std::string> CFileListChunker::Finish()
{
    if (m_PathsWalked == 0)
        return {std::string()};
    std::vector<std::string> texts;
    if (m_PathsInChunk > 0 && !m_Text.empty())
        texts.push_back(std::exchange(m_Text, std::string()));
    m_PathsInChunk = 0;
    texts.push_back(SharedFileTexts::EndOfList);
    return texts;
}

// Takes the same steps as CSharedFilesListThread::Run, but in one call and without a stop flag; a
// change to one belongs in the other.
std::vector<std::string> BuildFileListTexts(const std::string& shareFolder, bool subfolders,
                                            const CByteSizeUnits& units)
{
    std::vector<std::string> texts;
    CFileListChunker chunker;
    for (const std::string& path : CollectSharedPaths(shareFolder, subfolders))
        if (std::optional<std::string> text = chunker.Add(MakeFileListEntry(shareFolder, path, subfolders, units)))
            texts.push_back(std::move(*text));
    for (std::string& text : chunker.Finish())
        texts.push_back(std::move(text));
    return texts;
}

std::string FillFileRequestResponse(const std::string& response, const std::string& fileName)
{
    const std::string format = CutUtf8(response, response.size(), MaxRefusalTextBytes);
    const std::string name = CutUtf8(fileName, fileName.size(), MaxRefusalTextBytes);
    std::string text;
    std::size_t from = 0;
    std::size_t at = 0;
    for (int filled = 0; filled < MaxRefusalNamesFilled && (at = format.find("%s", from)) != std::string::npos;
         ++filled, from = at + 2)
        text.append(format, from, at - from).append(name);
    return text.append(format, from, std::string::npos);
}
