/*
 * Shows the program's setup choices and writes them to the settings store the program is using, or
 * to another one. The constructor loads a CServerSettings into the controls, and edits stay in the
 * controls until Save copies them back. Save then compares the chosen storage place with the one
 * in the application state and either writes in place or goes through SwitchStore; only after that
 * succeeds does it touch the autostart file. The LAN buttons and the removal of a user bypass Save
 * and change the live store at once, so Cancel does not undo them.
 */
#include "session/ServerSetupDlg.h"

#include "core/Autostart.h"
#include "core/BuiltinImages.h"
#include "core/ErrorMessage.h"
#include "core/InstallationConfig.h"
#include "core/ProgramFolder.h"
#include "core/SettingsStore.h"
#include "layouts/SessionLayouts.h"
#include "session/AppServices.h"
#include "session/DialUpService.h"
#include "session/DialUpManagerService.h"
#include "session/LoginFrame.h"
#include "session/ServerSession.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/config.h>
#include <wx/fileconf.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/stdpaths.h>
#include <wx/textctrl.h>
#include <wx/textdlg.h>
#include <wx/valtext.h>

#include <arpa/inet.h>
#include <fstream>
#include <sstream>

namespace {

// Returns null when the dialog has no child with this id or the child is of another class. Callers
// use the result unchecked except for the dial-up box, the one control the constructor may
// destroy.
template <class T>
T* Control(wxWindow* dialog, int id)
{
    return dynamic_cast<T*>(dialog->FindWindow(id));
}

wxString Dotted(long address)
{
    in_addr in{};
    // A stored address can be negative, because it comes from a signed 32-bit value; the cast
    // drops the sign extension and gets the original four bytes back.
    in.s_addr = static_cast<std::uint32_t>(address);
    // inet_ntoa returns a static buffer that the next call overwrites, so the text is copied into
    // a wxString straight away.
    return wxString(inet_ntoa(in));
}

wxString Text(const std::string& text)
{
    return wxString::FromUTF8(text);
}

// Derives the place from two flags. m_WithProgram is tested first, so it wins when both are set,
// and the user store is what remains when neither is. SwitchStore must keep both flags current, or
// Save would misjudge whether the place changed.
ESettingsLocation CurrentLocation()
{
    const CApplicationState& state = GetApplicationState();
    if (state.m_WithProgram)
        return ESettingsLocation::ProgramFolder;
    if (state.m_ForceFile)
        return ESettingsLocation::HomeFile;
    return ESettingsLocation::UserStore;
}

} // namespace

// Returns a reference to the stored function, so assigning to the result replaces it for the whole
// program. The constructor and Save both call it afresh, so they should get the same path from it.
std::function<std::string()>& CServerSetupDlg::AutostartPath()
{
    static std::function<std::string()> path = [] { return GetAutostartEntryPath(); };
    return path;
}

std::function<std::string()>& CServerSetupDlg::ProgramPath()
{
    static std::function<std::string()> path = [] { return wxStandardPaths::Get().GetExecutablePath().utf8_string(); };
    return path;
}

// The function makes a new factory for each storage switch; SwitchStore owns that factory and
// drops it when it returns.
std::function<std::unique_ptr<ISettingsStoreFactory>()>& CServerSetupDlg::StoreFactory()
{
    static std::function<std::unique_ptr<ISettingsStoreFactory>()> factory = [] {
        return std::unique_ptr<ISettingsStoreFactory>(new CSettingsStoreFactory);
    };
    return factory;
}

// Works in a fixed order: layout first, since every lookup needs the controls, then values, limits
// and event handlers, and UpdateEnabledStates near the end, when the check boxes it reads are
// filled.
CServerSetupDlg::CServerSetupDlg(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, "Talvera Setup", wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX)
    , m_Settings(std::make_unique<CServerSettings>())
{
    ServerSetupDlgLayout(this);
    SetIcons(GetQuestionIcons());
    // Two cases are kept apart: without a usable manager the box stays visible but disabled, while
    // with a usable manager that the application state does not hold, the box is removed. After
    // removal a lookup of its id gives null.
    if (!CDialUpManagerService::IsManagerUsable()) {
        // Shown greyed with the reason, so that nobody expects dialling from it.
        auto* dialUp = Control<wxCheckBox>(this, ID_SETUP_DIAL_UP);
        dialUp->SetToolTip(wxString::FromUTF8(kDialUpUnavailableText));
        dialUp->Disable();
    } else if (!GetApplicationState().m_DialUpManager) {
        FindWindow(ID_SETUP_DIAL_UP)->Destroy();
    }

    const CServerSettings& s = *m_Settings;
    // ChangeValue, unlike SetValue, sends no text event, so filling the fields does not look like
    // typing.
    Control<wxTextCtrl>(this, ID_SETUP_SERVER)->ChangeValue(Text(s.m_LoginServer));
    Control<wxTextCtrl>(this, ID_SETUP_NETWORK)->ChangeValue(Text(s.m_PrivateGroup));
    Control<wxTextCtrl>(this, ID_SETUP_ROUTING_ADDRESS)->ChangeValue(Text(s.m_RoutingServerAddress));
    Control<wxTextCtrl>(this, ID_SETUP_ROUTING_PORT)->ChangeValue(Text(s.m_RoutingServerPort));
    Control<wxTextCtrl>(this, ID_SETUP_PUNCH_PORT)->ChangeValue(Text(s.m_PunchPort));
    Control<wxTextCtrl>(this, ID_SETUP_UPNP_WORLD)->ChangeValue(Text(s.m_UPnPWorldAddress));
    switch (CurrentLocation()) {
    case ESettingsLocation::ProgramFolder: Control<wxRadioButton>(this, ID_SETUP_STORE_PROGRAM)->SetValue(true); break;
    case ESettingsLocation::HomeFile: Control<wxRadioButton>(this, ID_SETUP_STORE_HOME)->SetValue(true); break;
    case ESettingsLocation::UserStore: Control<wxRadioButton>(this, ID_SETUP_STORE_USER)->SetValue(true); break;
    }
    // Null here means the box was destroyed above; CopyControls makes the same test.
    if (auto* dialUp = Control<wxCheckBox>(this, ID_SETUP_DIAL_UP))
        dialUp->SetValue(s.m_ManageDialUp);
    Control<wxCheckBox>(this, ID_SETUP_SHOW_LOGIN)->SetValue(s.m_StartShowLogin);
    Control<wxCheckBox>(this, ID_SETUP_USE_NETWORK)->SetValue(s.m_UsePrivateGroup);
    Control<wxCheckBox>(this, ID_SETUP_SHOW_NETWORK)->SetValue(s.m_ShowGroupOnLogin);
    Control<wxCheckBox>(this, ID_SETUP_USE_ROUTING)->SetValue(s.m_UseRoutingServer);
    Control<wxCheckBox>(this, ID_SETUP_UPNP)->SetValue(s.m_UseUPnP);
    Control<wxCheckBox>(this, ID_SETUP_USE_PUNCH)->SetValue(s.m_UsePunchPort);

    // SetValidator stores a clone, so one local validator can serve several fields. These
    // validators have no variable attached: they filter what is typed and transfer nothing.
    const wxTextValidator ascii(wxFILTER_ASCII);
    Control<wxTextCtrl>(this, ID_SETUP_SERVER)->SetValidator(ascii);
    Control<wxTextCtrl>(this, ID_SETUP_ROUTING_ADDRESS)->SetValidator(ascii);
    const wxTextValidator digits(wxFILTER_DIGITS);
    // The lengths limit digits, not values. Ten digits hold the largest unsigned 32-bit number,
    // 4294967295, and five hold 65535, but 70000 fits too and is left to the range check made when
    // the settings are saved.
    for (auto [id, length] : {std::pair{ID_SETUP_NETWORK, 10}, {ID_SETUP_ROUTING_PORT, 5}, {ID_SETUP_PUNCH_PORT, 5}}) {
        Control<wxTextCtrl>(this, id)->SetValidator(digits);
        Control<wxTextCtrl>(this, id)->SetMaxLength(length);
    }

    // The address a login would use, before any login stored one.
    if (wxConfigBase* config = wxConfigBase::Get(false))
        ShowLanAddress(LanAddressToUse(*config));

    // Which file each choice means on this system.
    const std::string& programFolder = GetProgramFolder();
    // An unknown program folder must give an empty path here; joined with the slash it would name
    // a file in the root directory. Choices with an empty path get no tooltip.
    const std::pair<int, std::string> storeFiles[] = {
        {ID_SETUP_STORE_USER, GetUserStorePath()},
        {ID_SETUP_STORE_HOME, GetHomeSettingsFilePath()},
        {ID_SETUP_STORE_PROGRAM, programFolder.empty() ? std::string() : programFolder + "/" + kSettingsFileName}};
    for (const auto& [id, file] : storeFiles)
        if (!file.empty())
            FindWindow(id)->SetToolTip(wxString::FromUTF8(file));

    // With a session open, neither the login server nor the storage place can be changed.
    // UpdateEnabledStates may later disable the server field but never enables it, so this
    // decision holds for the life of the dialog.
    const bool nobodyLoggedIn = CountSessions() == 0;
    Control<wxTextCtrl>(this, ID_SETUP_SERVER)->Enable(nobodyLoggedIn);
    for (int id : {ID_SETUP_STORE_USER, ID_SETUP_STORE_HOME, ID_SETUP_STORE_PROGRAM})
        FindWindow(id)->Enable(nobodyLoggedIn);

    // The remembered users are the entry names of the group; their values are not read.
    auto* users = Control<wxComboBox>(this, ID_SETUP_USERS);
    if (wxConfigBase* config = wxConfigBase::Get(false); config && config->HasGroup("/_UserList")) {
        config->SetPath("/_UserList");
        wxString name;
        long cookie = 0;
        // The cookie carries the position of the enumeration, so the group must not be changed
        // while this loop runs.
        for (bool more = config->GetFirstEntry(name, cookie); more; more = config->GetNextEntry(name, cookie))
            if (!name.empty() && name != "Default" && name != "(Default)")
                users->Append(name);
        // The live store is shared, and its current path outlasts this block. Left inside the
        // group, it would make relative keys used elsewhere resolve there.
        config->SetPath("/");
    }

    // The box only reflects an entry that the user has; it is offered when the folder is known.
    const std::string entry = AutostartPath()();
    // Ticked means that the file exists; its content is not examined. With an empty path the box
    // is disabled and unticked, and Save leaves autostart alone.
    auto* autostart = Control<wxCheckBox>(this, ID_SETUP_AUTOSTART);
    autostart->Enable(!entry.empty());
    autostart->SetValue(!entry.empty() && wxFileName::FileExists(Text(entry)));

    // A failed Save leaves the dialog open with the controls as they are, so the user can correct
    // the cause or choose another place.
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        if (Save())
            EndModal(wxID_OK);
    }, ID_SETUP_SAVE);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(wxID_CANCEL); }, ID_SETUP_CANCEL);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { RemoveSelectedUser(); }, ID_SETUP_REMOVE);
    Bind(wxEVT_BUTTON, &CServerSetupDlg::OnDetectLan, this, ID_SETUP_DETECT_LAN);
    Bind(wxEVT_BUTTON, &CServerSetupDlg::OnOverrideLan, this, ID_SETUP_OVERRIDE_LAN);
    for (int id : {ID_SETUP_USE_NETWORK, ID_SETUP_USE_ROUTING, ID_SETUP_USE_PUNCH})
        Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { UpdateEnabledStates(); }, id);
    Bind(wxEVT_COMBOBOX, [this](wxCommandEvent&) { UpdateEnabledStates(); }, ID_SETUP_USERS);
    // The Escape key and the window's close button now act like Cancel.
    SetEscapeId(ID_SETUP_CANCEL);
    UpdateEnabledStates();
    Fit();
    Centre();
}

// Recomputes the states from the controls alone, so it can be called at any time and as often as
// needed. Disabling a field keeps its text, and CopyControls still saves that text.
void CServerSetupDlg::UpdateEnabledStates()
{
    const bool network = Control<wxCheckBox>(this, ID_SETUP_USE_NETWORK)->GetValue();
    const bool routing = Control<wxCheckBox>(this, ID_SETUP_USE_ROUTING)->GetValue();
    const bool punch = Control<wxCheckBox>(this, ID_SETUP_USE_PUNCH)->GetValue();
    FindWindow(ID_SETUP_NETWORK)->Enable(network);
    FindWindow(ID_SETUP_SHOW_NETWORK)->Enable(network);
    FindWindow(ID_SETUP_ROUTING_ADDRESS)->Enable(routing);
    FindWindow(ID_SETUP_ROUTING_PORT)->Enable(routing);
    FindWindow(ID_SETUP_PUNCH_PORT)->Enable(punch);
    // RemoveSelectedUser works on a list index, so the button is offered only while one is
    // selected.
    FindWindow(ID_SETUP_REMOVE)->Enable(Control<wxComboBox>(this, ID_SETUP_USERS)->GetSelection() != wxNOT_FOUND);
    // Has to come last: it overrides whatever the check boxes enabled above. The dial-up, start-up
    // and storage controls are not in the list and stay usable.
    if (GetInstallationConfig().m_Force)
        for (int id : {ID_SETUP_SERVER_LABEL, ID_SETUP_SERVER, ID_SETUP_USE_NETWORK, ID_SETUP_NETWORK,
                       ID_SETUP_SHOW_NETWORK, ID_SETUP_USE_ROUTING, ID_SETUP_ROUTING_ADDRESS, ID_SETUP_ROUTING_PORT,
                       ID_SETUP_USE_PUNCH, ID_SETUP_PUNCH_PORT, ID_SETUP_UPNP, ID_SETUP_UPNP_WORLD})
            FindWindow(id)->Disable();
}

// Changes the label only; callers store the address themselves.
void CServerSetupDlg::ShowLanAddress(long address)
{
    FindWindow(ID_SETUP_LAN_ADDRESS)->SetLabel(wxString::Format("Current LAN IP: %s", Dotted(address)));
}

void CServerSetupDlg::OnDetectLan(wxCommandEvent& /*event*/)
{
    const std::int32_t address = DetectLanAddress();
    if (address == 0)
        wxMessageBox("You do not appear to have any valid IP addresses.", "LAN IP Configuration Results",
                     wxOK | wxICON_ERROR, this);
    if (wxConfigBase* config = wxConfigBase::Get(false)) {
        // The two keys are written as a pair: false marks the address as detected, and
        // OnOverrideLan writes true for one typed by hand.
        config->Write("/InternalIP", static_cast<long>(address));
        config->Write("/ManualIP", false);
    }
    ShowLanAddress(address);
}

void CServerSetupDlg::OnOverrideLan(wxCommandEvent& /*event*/)
{
    const wxString answer = wxGetTextFromUser("Please enter your LAN IP address:", "Override Detected LAN IP Address",
                                              wxString(), this);
    // Cancelling the prompt and confirming it empty both give an empty string, and both leave the
    // stored address alone.
    if (answer.empty())
        return;
    // Only a dotted address is taken: a name typed here is never sent to a resolver.
    in_addr parsed{};
    const long address = inet_pton(AF_INET, answer.utf8_string().c_str(), &parsed) == 1
                             ? static_cast<std::int32_t>(parsed.s_addr)
                             : 0;
    if (wxMessageBox(wxString::Format("You entered the IP address %s, is this correct?", Dotted(address)),
                     "Confirm LAN IP Address Override", wxYES_NO | wxICON_QUESTION, this) != wxYES)
        return;
    if (wxConfigBase* config = wxConfigBase::Get(false)) {
        config->Write("/InternalIP", address);
        config->Write("/ManualIP", true);
    }
    ShowLanAddress(address);
}

// Takes effect at once, in the list and in the store. The changed flag is set even when the store
// or the password removal then fails, because the name has already left this list.
void CServerSetupDlg::RemoveSelectedUser()
{
    auto* users = Control<wxComboBox>(this, ID_SETUP_USERS);
    const int selected = users->GetSelection();
    if (selected == wxNOT_FOUND)
        return;
    m_UserListChanged = true;
    // The name must be read before the deletion; afterwards the same index means the next user, or
    // none.
    const wxString name = users->GetString(static_cast<unsigned int>(selected));
    users->Delete(static_cast<unsigned int>(selected));
    // Forgetting a name forgets its remembered password too: with the name gone from the list,
    // nothing else could clear it.
    if (wxConfigBase* config = wxConfigBase::Get(false)) {
        // The two results are independent. When both steps fail, both explanations appear in one
        // box, separated by a blank line.
        const CForgottenUser forgotten = ForgetLoginUser(*config, name.utf8_string());
        wxString text;
        if (!forgotten.m_SettingsWritten)
            text = wxString::Format("The settings file could not be written, so %s and the check of that user's "
                                    "password stay in it until the settings can be saved. Make room on the disk, or "
                                    "allow writing to the settings file.",
                                    name);
        if (!forgotten.m_PasswordRemoved)
            text += wxString(text.empty() ? "" : "\n\n") +
                    wxString::Format("The remembered password of %s could not be removed from the desktop's secret "
                                     "store. Remove it with the desktop's password manager, or try again once the "
                                     "secret service runs.",
                                     name);
        // Captioned by what failed: a password that left the secret store is forgotten there.
        if (!text.empty())
            ShowErrorMessage(this,
                             forgotten.m_PasswordRemoved ? "Error: Settings Not Saved" : "Error: Password Not Forgotten",
                             text);
    }
    // Selects the neighbour above, or the new first entry when the first was removed: of three
    // users, removing index 2 selects 1 and removing index 0 selects 0. An emptied list needs its
    // text field cleared explicitly.
    if (users->GetCount() > 0)
        users->SetSelection(selected > 0 ? selected - 1 : 0);
    else
        users->SetValue(wxString());
    // Selecting from code sends no combo box event, so the Remove button has to be updated here.
    UpdateEnabledStates();
}

// The user store is the fallback when neither of the other two buttons is set, in line with
// CurrentLocation.
ESettingsLocation CServerSetupDlg::ChosenLocation()
{
    if (Control<wxRadioButton>(this, ID_SETUP_STORE_PROGRAM)->GetValue())
        return ESettingsLocation::ProgramFolder;
    if (Control<wxRadioButton>(this, ID_SETUP_STORE_HOME)->GetValue())
        return ESettingsLocation::HomeFile;
    return ESettingsLocation::UserStore;
}

// Copies raw control values without checking them; saving the settings validates them. Fields that
// have no control here, such as the reconnection numbers, keep what the object loaded.
void CServerSetupDlg::CopyControls(CServerSettings& s)
{
    if (auto* dialUp = Control<wxCheckBox>(this, ID_SETUP_DIAL_UP))
        s.m_ManageDialUp = dialUp->GetValue();
    s.m_StartShowLogin = Control<wxCheckBox>(this, ID_SETUP_SHOW_LOGIN)->GetValue();
    // Under a forced installation the remaining controls are disabled, and their fields keep the
    // values the settings object loaded.
    if (GetInstallationConfig().m_Force)
        return;
    s.m_UseUPnP = Control<wxCheckBox>(this, ID_SETUP_UPNP)->GetValue();
    s.m_UPnPWorldAddress = Control<wxTextCtrl>(this, ID_SETUP_UPNP_WORLD)->GetValue().utf8_string();
    s.m_LoginServer = Control<wxTextCtrl>(this, ID_SETUP_SERVER)->GetValue().utf8_string();
    s.m_UsePrivateGroup = Control<wxCheckBox>(this, ID_SETUP_USE_NETWORK)->GetValue();
    s.m_PrivateGroup = Control<wxTextCtrl>(this, ID_SETUP_NETWORK)->GetValue().utf8_string();
    s.m_ShowGroupOnLogin = Control<wxCheckBox>(this, ID_SETUP_SHOW_NETWORK)->GetValue();
    s.m_UseRoutingServer = Control<wxCheckBox>(this, ID_SETUP_USE_ROUTING)->GetValue();
    s.m_RoutingServerAddress = Control<wxTextCtrl>(this, ID_SETUP_ROUTING_ADDRESS)->GetValue().utf8_string();
    s.m_RoutingServerPort = Control<wxTextCtrl>(this, ID_SETUP_ROUTING_PORT)->GetValue().utf8_string();
    s.m_UsePunchPort = Control<wxCheckBox>(this, ID_SETUP_USE_PUNCH)->GetValue();
    s.m_PunchPort = Control<wxTextCtrl>(this, ID_SETUP_PUNCH_PORT)->GetValue().utf8_string();
}

// Goes from the reversible to the final: fill the new store, record the choice for the next start,
// then switch the running program. Each step that can refuse comes before the application state
// changes, so after a refusal the old store and m_Settings are still in use.
bool CServerSetupDlg::SwitchStore(ESettingsLocation chosen)
{
    wxLogDebug("Setup: Config location changed!");
    const std::string folder = GetProgramFolder();
    const std::string storeFile = chosen == ESettingsLocation::ProgramFolder
                                      ? (folder.empty() ? std::string() : folder + "/" + kSettingsFileName)
                                      : chosen == ESettingsLocation::HomeFile ? GetHomeSettingsFilePath()
                                                                              : GetUserStorePath();
    // Returns false in every case, so a failing step can report and leave in one statement.
    const auto refuse = [this](const wxString& what) {
        ShowErrorMessage(this, "Error: Settings Not Moved",
                         what + "\n\nYour settings stay where they were; nothing was changed. Choose another "
                                "place to keep them, or make that one writable and save again.");
        return false;
    };
    // The new store is opened and the settings written into it before anything points at it.
    std::unique_ptr<ISettingsStoreFactory> factory = StoreFactory()();
    std::unique_ptr<wxConfigBase> store;
    switch (chosen) {
    case ESettingsLocation::ProgramFolder: store = factory->OpenProgramFolderStore(folder); break;
    case ESettingsLocation::HomeFile: store = factory->OpenHomeFileStore(); break;
    case ESettingsLocation::UserStore: store = factory->OpenUserStore(); break;
    }
    if (!store)
        return refuse(chosen == ESettingsLocation::ProgramFolder
                          ? wxString("The program's folder is not known, so no settings file can be kept beside it.")
                          : wxString("Your home folder is not known, so no settings file can be kept there."));
    store->SetPath("/");
    // Starts from what the new store already holds, so settings without a control come from there
    // or from the defaults, not from the old store. The controls are then laid over them.
    auto settings = std::make_unique<CServerSettings>(*store, GetInstallationConfig(), GetDialUpService() != nullptr);
    settings->m_ForceFile = chosen == ESettingsLocation::HomeFile;
    CopyControls(*settings);
    // A refusal here may leave a partly written file behind, but no flag points to it yet.
    if (!settings->Save(*store))
        return refuse(wxString::Format("The settings could not be written to %s.", wxString::FromUTF8(storeFile)));

    // Where start-up looks next time: "ForceFile" in the user store (the new store writes its own
    // when it is the user store), "WithProgram" in the installation file. The installation file
    // is only written when its value changes, so a read-only program folder matters only when
    // the choice involves it.
    const ESettingsLocation current = CurrentLocation();
    // openedUserStore owns a store opened just for this switch, while userStore only borrows that
    // one or the live one. For a move to the user store it stays null, since the new store has
    // already saved its own ForceFile.
    std::unique_ptr<wxConfigBase> openedUserStore;
    wxConfigBase* userStore = nullptr;
    bool previousForceFile = false;
    const bool forceFile = chosen == ESettingsLocation::HomeFile;
    if (chosen != ESettingsLocation::UserStore) {
        // The live store when it is the user store: a second object on the same file would be
        // overwritten by the live one's next write.
        if (current == ESettingsLocation::UserStore) {
            userStore = wxConfigBase::Get(false);
        } else {
            openedUserStore = factory->OpenUserStore();
            userStore = openedUserStore.get();
        }
    }
    // Recorded before the write, so that undoing can tell an absent key from one that was false
    // and delete it instead of leaving a new entry.
    const bool hadForceFile = userStore && userStore->HasEntry("/ForceFile");
    // Puts the user store's value back, in memory too: the live store may still write it later.
    const auto restoreForceFile = [&] {
        if (!userStore)
            return;
        if (hadForceFile)
            userStore->Write("/ForceFile", previousForceFile);
        else
            userStore->DeleteEntry("/ForceFile", false);
        userStore->Flush();
    };
    if (userStore) {
        ReadNumericFlag(*userStore, "/ForceFile", previousForceFile);
        wxLogDebug("Writing ForceFile to Registry with value: %d", forceFile);
        // A failed write stops the switch only for the home file, which depends on ForceFile being
        // true. For the program folder the value is false and WithProgram makes the choice, so the
        // switch goes on.
        if (!(userStore->Write("/ForceFile", forceFile) && userStore->Flush()) && forceFile) {
            restoreForceFile();
            return refuse(wxString::Format("Your choice could not be written to %s.",
                                           wxString::FromUTF8(GetUserStorePath())));
        }
    } else if (forceFile) {
        return refuse("Your choice could not be written: your settings folder is not known.");
    }
    const bool withProgram = chosen == ESettingsLocation::ProgramFolder;
    // Compares with the value freshly read from the file. Moving from the program folder to the
    // home file turns true into false and writes; moving between the home file and the user store
    // with false already there writes nothing.
    if (!folder.empty() && withProgram != LoadInstallationConfig(folder).m_WithProgram) {
        const std::string installationPath = folder + "/" + kInstallationFileName;
        std::unique_ptr<wxFileConfig> installation = OpenSettingsFile(installationPath);
        wxLogDebug("Writing WithProgram to TalveraConfig.ini with value: %d", withProgram);
        const bool stored = installation && installation->Write("/WithProgram", withProgram) && installation->Flush();
        if (!stored) {
            // ForceFile may already hold the new choice; without this step the next start would
            // find one flag changed and the other not.
            restoreForceFile();
            return refuse(wxString::Format("Your choice could not be written to %s.",
                                           wxString::FromUTF8(installationPath)));
        }
    }

    // No refusal follows from here on. CurrentLocation now reports the chosen place, so a second
    // Save would write in place.
    CApplicationState& state = GetApplicationState();
    state.m_WithProgram = withProgram;
    state.m_ForceFile = forceFile;
    SetSettingsWithProgram(withProgram);
    switch (chosen) {
    case ESettingsLocation::ProgramFolder: wxLogDebug("Switch to With Program configuration"); break;
    case ESettingsLocation::HomeFile: wxLogDebug("Switch to Home Directory configuration"); break;
    case ESettingsLocation::UserStore: wxLogDebug("Switch to Registry configuration"); break;
    }
    // Set takes ownership of the new store and returns the previous one, which is deleted here.
    // userStore may point to that old object, so neither it nor restoreForceFile may be used after
    // this line.
    delete wxConfigBase::Set(store.release());
    m_Settings = std::move(settings);
    return true;
}

// The settings come first, and a failure there returns before the autostart file is created or
// removed. SwitchStore shows its own error box, so only the write in place reports one here.
bool CServerSetupDlg::Save()
{
    TransferDataFromWindow();
    const ESettingsLocation chosen = ChosenLocation();
    if (chosen != CurrentLocation()) {
        if (!SwitchStore(chosen))
            return false;
    } else {
        CopyControls(*m_Settings);
        if (!m_Settings->Save()) {
            ShowErrorMessage(this, "Error: Settings Not Saved",
                             "The settings could not be written to their file. Make room on the disk, or make "
                             "the file writable, and save again.");
            return false;
        }
    }

    const std::string entry = AutostartPath()();
    if (!entry.empty()) {
        if (Control<wxCheckBox>(this, ID_SETUP_AUTOSTART)->GetValue()) {
            // Creates missing parent folders as well, with access for the owner only; an existing
            // folder is no error.
            wxFileName::Mkdir(wxFileName(Text(entry)).GetPath(), 0700, wxPATH_MKDIR_FULL);
            // The entry is replaced on each save with the box ticked, so it picks up the program's
            // present path after a move, and manual edits to it are lost.
            std::ofstream out(entry, std::ios::binary | std::ios::trunc);
            out << RewriteAutostartEntry(std::string(), ProgramPath()());
        } else if (wxFileName::FileExists(Text(entry))) {
            wxRemoveFile(Text(entry));
        }
    }
    return true;
}

// The result does not depend on which button closed the dialog, because a removal is already done
// when Cancel is pressed.
bool ShowServerSetupDialog(wxWindow* parent)
{
    CServerSetupDlg dialog(parent);
    dialog.ShowModal();
    return dialog.IsUserListChanged();
}
