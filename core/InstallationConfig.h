#pragma once
// The installation's own settings: "TalveraConfig.ini" beside the program, written by whoever
// installs the program and only ever read here. Start-up reads it once (LoadInstallationConfig)
// and keeps the result program-wide (SetInstallationConfig) before any worker thread exists;
// afterwards it is only read. "WithProgram" decides where user settings live; every other key
// is a default of the server settings (CServerSettings), and "Force" makes those defaults win
// over the user's stored values.
//
// Booleans are numbers (0 false, any other number true). An absent key, a boolean that is not a
// number, or a number or port out of range keeps the built-in default.

#include <optional>
#include <string>
#include <string_view>

class wxConfigBase;

// The login server of an installation that names none.
inline constexpr char kDefaultLoginServer[] = "login.talvera.net";
// The login server older installations stored; a user's stored value equal to it is replaced
// by the installation's server.
inline constexpr char kRetiredLoginServer[] = "im.talvera.net";
inline constexpr char kInstallationFileName[] = "TalveraConfig.ini";

struct CInstallationConfig
{
    bool m_WithProgram = false;
    std::string m_LoginServer = kDefaultLoginServer;
    bool m_UseNetwork = false;
    std::string m_NetworkId = "0";
    bool m_UseUPnP = true;
    bool m_UseRoutingServer = false;
    std::string m_RoutingServerAddress;
    std::string m_RoutingServerPort = "4200";
    bool m_Force = false;
    bool m_UsePunchPort = true;
    std::string m_PunchPort = "0";
    std::string m_UPnPWorldAddress;
    // Further installation keys (such as the login server's public key) join here.
};

// The whole text (blanks around it allowed) as a base-10 integer; nullopt when it is not one or
// does not fit.
std::optional<long long> ParseDecimalNumber(std::string_view text);
// A decimal number from 0 to 65535.
bool IsPortNumber(std::string_view text);
// A decimal number that fits the wire's signed 32-bit network id and is not negative.
bool IsNetworkId(std::string_view text);

// Reads a numeric boolean of the store's current group; false (value unchanged) when the key is
// absent or its text is not a number.
bool ReadNumericFlag(const wxConfigBase& store, const char* key, bool& value);
// Reads a text of the store's current group as UTF-8; false (value unchanged) when absent.
bool ReadText(const wxConfigBase& store, const char* key, std::string& value);

// The installation keys of the root group of an open installation file.
CInstallationConfig ReadInstallationConfig(const wxConfigBase& file);
// Reads "<programFolder>/TalveraConfig.ini" without ever writing it. An empty folder (the
// program's folder is unknown), a missing, unreadable or oversized file give the defaults.
CInstallationConfig LoadInstallationConfig(const std::string& programFolder);

const CInstallationConfig& GetInstallationConfig();
void SetInstallationConfig(const CInstallationConfig& config);
