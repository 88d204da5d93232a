/*
 * Finds the key once and keeps it for the rest of the run. The first GetLoginServerKey call reads
 * and checks the installation file; SetLoginServerKey replaces the stored value at any time, and
 * when it comes first, GetLoginServerKey does not read the file.
 */
#include "session/LoginServerKey.h"

#include "core/InstallationConfig.h"
#include "core/ProgramFolder.h"

#include <wx/fileconf.h>
#include <wx/filename.h>
#include <wx/wfstream.h>

#include <cctype>
#include <optional>

namespace {

constexpr wxFileOffset kMaxFileSize = 1024 * 1024;
constexpr std::size_t kMaxKeyLength = 4096;

std::optional<std::string>& StoredKey()
{
    static std::optional<std::string> key;
    return key;
}

bool IsHexText(const std::string& text)
{
    // Two hex digits make one byte, so an odd length cannot be a key.
    if (text.empty() || text.size() % 2 != 0 || text.size() > kMaxKeyLength)
        return false;
    for (unsigned char c : text)
        if (!std::isxdigit(c))
            return false;
    return true;
}

} // namespace

std::string ReadLoginServerKey(const std::string& programFolder)
{
    if (programFolder.empty())
        return {};
    const wxFileName path(wxString::FromUTF8(programFolder), kInstallationFileName);
    if (!path.FileExists())
        return {};
    wxFileInputStream stream(path.GetFullPath());
    if (!stream.IsOk() || stream.GetLength() > kMaxFileSize)
        return {};
    wxFileConfig file(stream);
    std::string key;
    if (!ReadText(file, "ServerPublicKey", key))
        return {};
    while (!key.empty() && std::isspace(static_cast<unsigned char>(key.back())))
        key.pop_back();
    while (!key.empty() && std::isspace(static_cast<unsigned char>(key.front())))
        key.erase(key.begin());
    return IsHexText(key) ? key : std::string();
}

const std::string& GetLoginServerKey()
{
    // An unset optional means not looked up yet; an empty key is a stored result, so a missing
    // file is not tried again.
    auto& key = StoredKey();
    if (!key)
        key = ReadLoginServerKey(GetProgramFolder());
    return *key;
}

void SetLoginServerKey(const std::string& publicKeyHex)
{
    StoredKey() = publicKeyHex;
}
