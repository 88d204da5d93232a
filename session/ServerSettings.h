#pragma once
// The program-wide connection and start-up settings that belong to no account: login server,
// network id, reconnection, routing server, punch port, UPnP, dial-up handling, where settings
// live and whether the login window shows at start. They are plain keys of the root group of the
// program's settings store. A user builds a CServerSettings where needed (it loads at once),
// reads or changes the fields and saves; nothing keeps one around.
//
// Defaults of several keys come from the installation file (CInstallationConfig). When the
// installation sets "Force", its login server, network, routing server and UPnP values replace
// the stored ones on every load, so a save writes the installation's values back.
//
// Numbers are kept as decimal text, as they are stored. Validate brings them into range: text
// that is not a number counts as 0, the network id becomes its canonical decimal form (a negative
// or over-long one becomes "0"), the attempt interval lies in 30..999 seconds and the attempts
// in 1..99; a port that is not a number from 0 to 65535 goes back to the installation's value.

#include "core/InstallationConfig.h"

#include <string>

class wxConfigBase;

class CServerSettings
{
public:
    // Loads from the program-wide store with the program's installation values; without a store
    // every field keeps its default.
    CServerSettings();
    // Loads from the given store; hasDialUpManager decides whether "TRManageISP" is read and written.
    CServerSettings(const wxConfigBase& store, const CInstallationConfig& installation, bool hasDialUpManager);

    void Load(const wxConfigBase& store);
    void Validate();
    // Validates, writes every field but "ShowDetachedLogin" to the root group and flushes the
    // store; false when a write or the flush failed or there is no program-wide store.
    bool Save();
    bool Save(wxConfigBase& store);

    std::string m_LoginServer;
    bool m_UsePrivateGroup = false;
    std::string m_PrivateGroup;
    bool m_ShowGroupOnLogin = false;
    std::string m_AttemptInterval = "120";
    std::string m_MaxAttempts = "10";
    bool m_ReconnectAutomatically = true;
    bool m_ManageDialUp = false;
    bool m_ForceFile = false;
    bool m_UseRoutingServer = false;
    std::string m_RoutingServerAddress;
    std::string m_RoutingServerPort;
    std::string m_UPnPWorldAddress;
    bool m_StartShowLogin = true;
    bool m_ShowDetachedLogin = false;
    bool m_UseUPnP = true;
    bool m_UsePunchPort = true;
    std::string m_PunchPort;

private:
    void SetDefaults();
    void ApplyInstallationOverride();

    CInstallationConfig m_Installation;
    bool m_HasDialUpManager = false;
};
