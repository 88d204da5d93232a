/*
 * Reads the installer's settings file into a plain structure and keeps one program-wide copy of
 * it. Loading takes the file's text, cuts it down to the lines of the root group, parses that from
 * memory and picks out the known keys. Each key is read over a default already in place, so a
 * reader that refuses a value simply leaves the field alone. Loading does not install its result:
 * the caller passes it to SetInstallationConfig.
 */
#include "core/InstallationConfig.h"

#include <wx/fileconf.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/wfstream.h>

#include <cctype>
#include <charconv>
#include <cstdint>
#include <limits>

namespace {

// An installation file is a few lines; anything larger is not one.
constexpr wxFileOffset kMaxInstallationFileSize = 1024 * 1024;

CInstallationConfig& InstallationConfig()
{
    static CInstallationConfig config;
    return config;
}

// Stores the number rewritten in plain form rather than the text as found: " +0080 " becomes "80".
// The dereference relies on IsPortNumber having parsed the same text.
void ReadPort(const wxConfigBase& file, const char* key, std::string& port)
{
    std::string text;
    if (ReadText(file, key, text) && IsPortNumber(text))
        port = std::to_string(*ParseDecimalNumber(text));
}

void ReadNetworkId(const wxConfigBase& file, const char* key, std::string& networkId)
{
    std::string text;
    if (ReadText(file, key, text) && IsNetworkId(text))
        networkId = std::to_string(*ParseDecimalNumber(text));
}

// The lines before the first group header, without lines of an empty key: the parser stops on
// those with an assertion (a dialog in the program) instead of skipping them.
std::string RootGroupLines(const std::string& text)
{
    std::string kept;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        // Leading blanks are skipped for the test only, so an indented "[Group]" also ends the
        // root group; the kept line retains its blanks.
        const std::size_t first = line.find_first_not_of(" \t\r");
        if (first != std::string::npos && line[first] == '[')
            break;
        if (first != std::string::npos && line[first] == '=')
            continue;
        // Each kept line gets a line feed, including a last line that had none in the file.
        kept += line + "\n";
    }
    return kept;
}

} // namespace

std::optional<long long> ParseDecimalNumber(std::string_view text)
{
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    // std::from_chars accepts a minus sign but no plus sign, so the plus is removed by hand.
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    if (text.empty())
        return std::nullopt;
    long long value = 0;
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, value, 10);
    // Both tests are needed: the error code catches text without digits and overflow, while the
    // end pointer catches trailing characters, as in "12ab", where parsing stops after 12 without
    // an error.
    if (result.ec != std::errc() || result.ptr != end)
        return std::nullopt;
    return value;
}

bool IsPortNumber(std::string_view text)
{
    const auto value = ParseDecimalNumber(text);
    return value && *value >= 0 && *value <= 65535;
}

bool IsNetworkId(std::string_view text)
{
    const auto value = ParseDecimalNumber(text);
    return value && *value >= 0 && *value <= std::numeric_limits<std::int32_t>::max();
}

bool ReadNumericFlag(const wxConfigBase& store, const char* key, bool& value)
{
    std::string text;
    if (!ReadText(store, key, text))
        return false;
    const auto number = ParseDecimalNumber(text);
    if (!number)
        return false;
    // Any non-zero number counts as true, so "2" and "-1" both switch the flag on.
    value = *number != 0;
    return true;
}

bool ReadText(const wxConfigBase& store, const char* key, std::string& value)
{
    wxString text;
    if (!store.Read(wxString::FromUTF8(key), &text))
        return false;
    value = text.utf8_string();
    return true;
}

CInstallationConfig ReadInstallationConfig(const wxConfigBase& file)
{
    CInstallationConfig config;
    ReadNumericFlag(file, "WithProgram", config.m_WithProgram);

    std::string server;
    // An empty server entry is treated like an absent one, so the built-in server stays.
    if (ReadText(file, "TalveraServer", server) && !server.empty())
        config.m_LoginServer = server;
    // The older names are read first so that the newer ones win when both are present.
    ReadNumericFlag(file, "UsePrivateGroup", config.m_UseNetwork);
    // When this key is absent or not a number, the value from the older key survives.
    ReadNumericFlag(file, "UseNetwork", config.m_UseNetwork);
    ReadNetworkId(file, "PrivateGroup", config.m_NetworkId);
    ReadNetworkId(file, "NetworkID", config.m_NetworkId);
    ReadNumericFlag(file, "UseUPnP", config.m_UseUPnP);
    ReadNumericFlag(file, "UseRoutingServer", config.m_UseRoutingServer);
    ReadText(file, "RoutingServerIP", config.m_RoutingServerAddress);
    ReadPort(file, "RoutingServerPort", config.m_RoutingServerPort);
    ReadNumericFlag(file, "Force", config.m_Force);
    ReadNumericFlag(file, "UsePunchPort", config.m_UsePunchPort);
    ReadPort(file, "PunchPort", config.m_PunchPort);
    ReadText(file, "UPnPWorldIP", config.m_UPnPWorldAddress);
    return config;
}

CInstallationConfig LoadInstallationConfig(const std::string& programFolder)
{
    // Without the program's folder the path would name a file in the file-system root.
    if (programFolder.empty())
        return CInstallationConfig();
    const wxString path = wxString::FromUTF8(programFolder + "/" + kInstallationFileName);
    // A broken file is the installer's concern; its parse complaints must not open dialogs.
    wxLogNull noLog;
    if (!wxFileName::FileExists(path))
        return CInstallationConfig();
    wxFileInputStream stream(path);
    // The size is checked before the buffer is allocated, so a huge file costs no memory.
    if (!stream.IsOk() || stream.GetLength() > kMaxInstallationFileSize)
        return CInstallationConfig();
    std::string text(static_cast<std::size_t>(stream.GetLength()), '\0');
    stream.Read(text.data(), text.size());
    // A read may deliver less than the announced length; without the cut, the tail would be zero
    // bytes handed to the parser.
    text.resize(stream.LastRead());
    const std::string rootGroup = RootGroupLines(text);
    // Built from a stream, the configuration has no file to write back to.
    wxMemoryInputStream rootStream(rootGroup.data(), rootGroup.size());
    wxFileConfig file(rootStream);
    // Keeps a value such as "$HOME" as literal text instead of replacing it from the environment.
    file.SetExpandEnvVars(false);
    file.SetPath("/");
    return ReadInstallationConfig(file);
}

const CInstallationConfig& GetInstallationConfig()
{
    return InstallationConfig();
}

void SetInstallationConfig(const CInstallationConfig& config)
{
    // Assigns into the one shared object, so references obtained earlier from
    // GetInstallationConfig see the new values. There is no lock, hence the need to call it before
    // other threads read.
    InstallationConfig() = config;
}
