/*
 * Points an existing desktop autostart entry at the running program. RefreshAutostartEntry checks
 * the program path and the entry file, reads the text, has RewriteAutostartEntry compute the new
 * text and replaces the file only when the two differ. The rewriting works on strings alone and
 * touches no file, while the escaping helpers turn the path into values the entry format can
 * carry. A missing entry is left missing, since the refresh stops before anything is written.
 */
#include "core/Autostart.h"

#include "core/SettingsStore.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Longest program path written, and the largest entry file read.
constexpr std::size_t kMaxProgramPath = 4096;
constexpr std::streamoff kMaxEntrySize = 64 * 1024;

// Backslashes are the file's string escape; a literal one is written twice.
std::string EscapeStringValue(const std::string& text)
{
    std::string escaped;
    for (const char c : text) {
        if (c == '\\')
            escaped += '\\';
        escaped += c;
    }
    return escaped;
}

// Blanks before the equals sign are dropped, so "Exec = x" gives "Exec". A line without "=" gives
// an empty key, and a commented "#Exec=x" gives "#Exec"; neither matches a key that is replaced.
std::string KeyOf(const std::string& line)
{
    const std::size_t equals = line.find('=');
    if (equals == std::string::npos)
        return std::string();
    std::string key = line.substr(0, equals);
    while (!key.empty() && (key.back() == ' ' || key.back() == '\t'))
        key.pop_back();
    return key;
}

// Control characters are refused because a line break in the path would split the Exec line in
// two. The cast matters where char is signed: bytes of 0x80 and up would otherwise be negative and
// count as below 0x20.
bool IsUsableProgramPath(const std::string& path)
{
    if (path.empty() || path[0] != '/' || path.size() > kMaxProgramPath)
        return false;
    for (const char c : path) {
        if (static_cast<unsigned char>(c) < 0x20)
            return false;
    }
    return true;
}

} // namespace

std::string GetAutostartEntryPath()
{
    const std::string folder = GetUserConfigFolder();
    return folder.empty() ? std::string() : folder + "/autostart/talvera.desktop";
}

// Two layers of escaping, in this order: /opt/a$b is first quoted as "/opt/a\$b" and then written
// as "/opt/a\\$b". One backslash in the path therefore ends up as four.
std::string DesktopExecValue(const std::string& programPath)
{
    std::string quoted = "\"";
    for (const char c : programPath) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            quoted += '\\';
        else if (c == '%')
            quoted += '%'; // "%%" is a literal percent sign, not a field code
        quoted += c;
    }
    quoted += '"';
    return EscapeStringValue(quoted);
}

std::string RewriteAutostartEntry(const std::string& text, const std::string& programPath)
{
    std::vector<std::string> lines;
    std::istringstream input(text);
    for (std::string line; std::getline(input, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    const std::string execLine = "Exec=" + DesktopExecValue(programPath);
    const std::string tryExecLine = "TryExec=" + EscapeStringValue(programPath);

    bool inEntry = false;
    bool sawEntry = false;
    bool wroteExec = false;
    std::size_t entryHeader = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (!line.empty() && line[0] == '[') {
            // Only the first [Desktop Entry] group counts. Any other header ends it, so Exec lines
            // of later groups, such as desktop actions, stay as they are.
            inEntry = line == "[Desktop Entry]" && !sawEntry;
            if (inEntry) {
                sawEntry = true;
                entryHeader = i;
            }
            continue;
        }
        if (!inEntry)
            continue;
        const std::string key = KeyOf(line);
        if (key == "Exec") {
            lines[i] = execLine;
            wroteExec = true;
        } else if (key == "TryExec") {
            lines[i] = tryExecLine;
        }
    }
    if (!sawEntry) {
        lines.insert(lines.begin(), {"[Desktop Entry]", "Type=Application", "Name=Talvera", execLine});
    } else if (!wroteExec) {
        // Inserted directly below the header, because at the end of the text the line could fall
        // into another group.
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(entryHeader) + 1, execLine);
    }
    // Every line ends in a plain newline here, so a file with CRLF endings or no final newline
    // differs once and is rewritten; the next run finds it unchanged.
    std::string result;
    for (const std::string& line : lines)
        result += line + "\n";
    return result;
}

bool RefreshAutostartEntry(const std::string& entryPath, const std::string& programPath)
{
    if (entryPath.empty() || !IsUsableProgramPath(programPath))
        return false;
    struct stat info {};
    if (::stat(entryPath.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > kMaxEntrySize)
        return false;
    std::ifstream file(entryPath, std::ios::binary);
    if (!file)
        return false;
    std::ostringstream contents;
    contents << file.rdbuf();
    const std::string text = contents.str();
    const std::string rewritten = RewriteAutostartEntry(text, programPath);
    if (rewritten == text)
        return false;

    // The temporary file lies beside the entry so that the rename stays within one file system and
    // swaps the file in one step. mkstemp replaces the X's in this string, which then holds the
    // real name for the rename and the unlink.
    std::string temporary = entryPath + ".XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0)
        return false;
    bool written = ::write(fd, rewritten.data(), rewritten.size()) == static_cast<ssize_t>(rewritten.size());
    // close stands first so that it runs even after a failed or short write; its own failure also
    // counts, and the old entry then stays in place.
    written = ::close(fd) == 0 && written;
    if (!written || std::rename(temporary.c_str(), entryPath.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}
