#pragma once
// The "Talvera Setup" dialog: login server, network number, routing server, LAN address, punch
// port, UPnP, dial-up handling, where settings live, the login window at start, autostart and the
// list of remembered users. Save writes the server settings (CServerSettings) and the autostart
// file, and switches the live settings store when the storage choice changed (only while nobody
// is logged in: the choices are disabled otherwise).
#include "core/SettingsStore.h"
#include "session/ServerSettings.h"

#include <wx/dialog.h>

#include <functional>
#include <memory>
#include <string>

class ISettingsStoreFactory;

class CServerSetupDlg : public wxDialog
{
public:
    explicit CServerSetupDlg(wxWindow* parent);

    // A name was removed from the remembered users.
    bool IsUserListChanged() const { return m_UserListChanged; }
    // Runs Save as the "&Save" button does; false, after an error box, when the settings could
    // not be written (the dialog then stays open).
    bool Save();
    void RemoveSelectedUser();
    void UpdateEnabledStates();

    // Seams for tests: the autostart entry's path, the program path written there, and the
    // stores a storage switch opens.
    static std::function<std::string()>& AutostartPath();
    static std::function<std::string()>& ProgramPath();
    static std::function<std::unique_ptr<ISettingsStoreFactory>()>& StoreFactory();

private:
    void ShowLanAddress(long address);
    void OnDetectLan(wxCommandEvent& event);
    void OnOverrideLan(wxCommandEvent& event);
    ESettingsLocation ChosenLocation();
    void CopyControls(CServerSettings& settings);
    // Moves the settings to the chosen store; false, with an error box and nothing changed, when
    // the store cannot be opened or written or the choice cannot be recorded.
    bool SwitchStore(ESettingsLocation chosen);

    std::unique_ptr<CServerSettings> m_Settings;
    bool m_UserListChanged = false;
};

// Opens the dialog modally; true when it removed a remembered user.
bool ShowServerSetupDialog(wxWindow* parent);
