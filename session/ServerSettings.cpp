/*
 * Builds the login, reconnect, routing, punch-port and UPnP settings in layers: installation
 * values and fixed defaults first, then the entries of a wxConfig store, then the installation's
 * values again for some of them when its force flag is set. Validate closes each load and opens
 * each save, so numbers held as text are brought into range in both directions. Its fallbacks come
 * from m_Installation, which the constructors therefore set before calling anything else. Saving
 * writes the same root-group keys that loading reads.
 */
#include "session/ServerSettings.h"

#include "session/DialUpService.h"

#include <wx/config.h>

#include <algorithm>
#include <cstdint>
#include <limits>

namespace {

constexpr long long kMinAttemptInterval = 30;
constexpr long long kMaxAttemptInterval = 999;
constexpr long long kMinAttempts = 1;
constexpr long long kMaxAttempts = 99;

// Text that does not parse counts as 0, so callers handle it through their range check and need no
// separate error path.
long long NumberOrZero(const std::string& text)
{
    return ParseDecimalNumber(text).value_or(0);
}

// Unparsable text ends at the lower bound, since it enters the clamp as 0. With the bounds 30 and
// 999, "abc" and "5" both give "30", and "5000" gives "999".
std::string Clamped(const std::string& text, long long low, long long high)
{
    return std::to_string(std::clamp(NumberOrZero(text), low, high));
}

bool WriteText(wxConfigBase& store, const char* key, const std::string& value)
{
    return store.Write(wxString("/") + key, wxString::FromUTF8(value));
}

bool WriteFlag(wxConfigBase& store, const char* key, bool value)
{
    return store.Write(wxString("/") + key, value);
}

// Keys live in the root group; absolute names leave the store's current group alone.
void Read(const wxConfigBase& store, const char* key, std::string& value)
{
    ReadText(store, (std::string("/") + key).c_str(), value);
}

void Read(const wxConfigBase& store, const char* key, bool& value)
{
    ReadNumericFlag(store, (std::string("/") + key).c_str(), value);
}

} // namespace

// Get(false) returns null instead of creating a config object when the program has set none. The
// defaults then stand alone, but still pass through Validate because the installation's values may
// need the same corrections.
CServerSettings::CServerSettings()
    : m_Installation(GetInstallationConfig())
    , m_HasDialUpManager(GetDialUpService() != nullptr)
{
    SetDefaults();
    if (const wxConfigBase* store = wxConfigBase::Get(false))
        Load(*store);
    else
        Validate();
}

CServerSettings::CServerSettings(const wxConfigBase& store, const CInstallationConfig& installation,
                                 bool hasDialUpManager)
    : m_Installation(installation)
    , m_HasDialUpManager(hasDialUpManager)
{
    SetDefaults();
    Load(store);
}

void CServerSettings::SetDefaults()
{
    m_LoginServer = m_Installation.m_LoginServer;
    m_UsePrivateGroup = m_Installation.m_UseNetwork;
    m_PrivateGroup = m_Installation.m_NetworkId;
    m_ShowGroupOnLogin = false;
    m_AttemptInterval = "120";
    m_MaxAttempts = "10";
    m_ReconnectAutomatically = true;
    m_ManageDialUp = false;
    m_ForceFile = false;
    m_UseRoutingServer = m_Installation.m_UseRoutingServer;
    m_RoutingServerAddress = m_Installation.m_RoutingServerAddress;
    m_RoutingServerPort = m_Installation.m_RoutingServerPort;
    m_UPnPWorldAddress = m_Installation.m_UPnPWorldAddress;
    m_StartShowLogin = true;
    m_ShowDetachedLogin = false;
    m_UseUPnP = m_Installation.m_UseUPnP;
    m_UsePunchPort = m_Installation.m_UsePunchPort;
    m_PunchPort = m_Installation.m_PunchPort;
}

// Starting from the defaults again keeps values of an earlier load from surviving where this store
// has no entry.
void CServerSettings::Load(const wxConfigBase& store)
{
    SetDefaults();
    Read(store, "TalveraServer", m_LoginServer);
    Read(store, "UsePrivateGroup", m_UsePrivateGroup);
    Read(store, "PrivateGroup", m_PrivateGroup);
    Read(store, "ShowGroupOnLogin", m_ShowGroupOnLogin);
    Read(store, "AttemptInterval", m_AttemptInterval);
    Read(store, "MaxAttempts", m_MaxAttempts);
    Read(store, "ReconnectAutomatically", m_ReconnectAutomatically);
    // Without a dial-up manager there is nothing to manage.
    if (m_HasDialUpManager)
        Read(store, "TRManageISP", m_ManageDialUp);
    Read(store, "ForceFile", m_ForceFile);
    Read(store, "StartShowLogin", m_StartShowLogin);
    Read(store, "UseRoutingServer", m_UseRoutingServer);
    Read(store, "RoutingServerIP", m_RoutingServerAddress);
    Read(store, "RoutingServerPort", m_RoutingServerPort);
    Read(store, "UsePunchPort", m_UsePunchPort);
    Read(store, "PunchPort", m_PunchPort);
    Read(store, "UPnP", m_UseUPnP);
    Read(store, "UPnPWorldIP", m_UPnPWorldAddress);

    // A stored entry that still names the retired server is replaced in memory here; the store
    // itself changes only at the next Save.
    if (m_LoginServer == kRetiredLoginServer)
        m_LoginServer = m_Installation.m_LoginServer;
    // This must follow the reads, or stored entries would replace the forced values. The
    // installation's m_Force decides, not the "ForceFile" entry read above.
    if (m_Installation.m_Force)
        ApplyInstallationOverride();
    Read(store, "ShowDetachedLogin", m_ShowDetachedLogin);
    Validate();
}

// Covers fewer members than SetDefaults: the punch-port pair, the reconnect values and the
// login-window flags keep what the store gave. A later Save writes the forced values into the
// store.
void CServerSettings::ApplyInstallationOverride()
{
    m_LoginServer = m_Installation.m_LoginServer;
    m_UsePrivateGroup = m_Installation.m_UseNetwork;
    m_PrivateGroup = m_Installation.m_NetworkId;
    m_UseRoutingServer = m_Installation.m_UseRoutingServer;
    m_RoutingServerAddress = m_Installation.m_RoutingServerAddress;
    m_RoutingServerPort = m_Installation.m_RoutingServerPort;
    m_UseUPnP = m_Installation.m_UseUPnP;
    m_UPnPWorldAddress = m_Installation.m_UPnPWorldAddress;
}

void CServerSettings::Validate()
{
    // The network id travels as a signed 32-bit number.
    const long long privateGroup = NumberOrZero(m_PrivateGroup);
    // Out-of-range ids become "0" rather than the nearest bound, which would be a different
    // network id: 2147483647 is kept, 2147483648 gives "0".
    m_PrivateGroup = privateGroup < 0 || privateGroup > std::numeric_limits<std::int32_t>::max()
                         ? "0"
                         : std::to_string(privateGroup);
    m_AttemptInterval = Clamped(m_AttemptInterval, kMinAttemptInterval, kMaxAttemptInterval);
    m_MaxAttempts = Clamped(m_MaxAttempts, kMinAttempts, kMaxAttempts);
    if (m_LoginServer.empty())
        m_LoginServer = m_Installation.m_LoginServer;
    // The dereference below relies on IsPortNumber accepting only text that ParseDecimalNumber can
    // parse. A rejected port takes the use flag back to the installation's value with it, while
    // the address stays as it was.
    if (IsPortNumber(m_RoutingServerPort)) {
        m_RoutingServerPort = std::to_string(*ParseDecimalNumber(m_RoutingServerPort));
    } else {
        m_UseRoutingServer = m_Installation.m_UseRoutingServer;
        m_RoutingServerPort = m_Installation.m_RoutingServerPort;
    }
    if (IsPortNumber(m_PunchPort))
        m_PunchPort = std::to_string(*ParseDecimalNumber(m_PunchPort));
    else
        m_PunchPort = m_Installation.m_PunchPort;
}

bool CServerSettings::Save()
{
    wxConfigBase* store = wxConfigBase::Get(false);
    return store ? Save(*store) : false;
}

// Validating first changes the members too, so memory and store agree afterwards.
bool CServerSettings::Save(wxConfigBase& store)
{
    Validate();
    bool written = true;
    // The &= does not short-circuit, so a failed write is remembered while the remaining keys are
    // still attempted.
    written &= WriteText(store, "TalveraServer", m_LoginServer);
    written &= WriteFlag(store, "UsePrivateGroup", m_UsePrivateGroup);
    written &= WriteText(store, "PrivateGroup", m_PrivateGroup);
    written &= WriteFlag(store, "ShowGroupOnLogin", m_ShowGroupOnLogin);
    written &= WriteText(store, "AttemptInterval", m_AttemptInterval);
    written &= WriteText(store, "MaxAttempts", m_MaxAttempts);
    written &= WriteFlag(store, "ReconnectAutomatically", m_ReconnectAutomatically);
    // Without a dial-up manager the entry was never loaded, so writing the default here would
    // overwrite the user's stored choice.
    if (m_HasDialUpManager)
        written &= WriteFlag(store, "TRManageISP", m_ManageDialUp);
    written &= WriteFlag(store, "ForceFile", m_ForceFile);
    written &= WriteFlag(store, "StartShowLogin", m_StartShowLogin);
    written &= WriteFlag(store, "UPnP", m_UseUPnP);
    written &= WriteFlag(store, "UseRoutingServer", m_UseRoutingServer);
    written &= WriteText(store, "RoutingServerIP", m_RoutingServerAddress);
    written &= WriteText(store, "RoutingServerPort", m_RoutingServerPort);
    written &= WriteFlag(store, "UsePunchPort", m_UsePunchPort);
    written &= WriteText(store, "PunchPort", m_PunchPort);
    written &= WriteText(store, "UPnPWorldIP", m_UPnPWorldAddress);
    // Flush stands first so that it runs even after a failed write; the other order would skip it
    // and leave the successful writes unflushed.
    return store.Flush() && written;
}
