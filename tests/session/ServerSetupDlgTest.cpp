// The Server Setup dialog: enabled states, removing remembered users, the autostart file, what
// Save writes, and switching where settings live.
#include "core/ErrorMessage.h"
#include "core/ProgramFolder.h"
#include "core/SettingsStore.h"
#include "layouts/SessionLayouts.h"
#include "session/AppServices.h"
#include "session/DialUpManagerService.h"
#include "session/LoginFrame.h"
#include "session/ServerSetupDlg.h"
#include "session/SessionServices.h"
#include "support/FakeSecretStore.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/defs.h> // before dialup.h, which tests wxUSE_DIALUP_MANAGER without including it
#include <wx/dialup.h>
#include <wx/fileconf.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>

namespace {

// The three stores as files of a folder; a store named by an empty path cannot be opened.
struct CStorePaths
{
    // Names are relative to the factory's folder. One such as "missing/home.ini" can still be
    // opened, but nothing can be written to it, because its folder does not exist.
    std::string m_User = "user.ini";
    std::string m_Home = "home.ini";
    std::string m_Program = "program.ini";
};

// Stands in for the real stores behind the dialog's StoreFactory hook. Every call opens a new
// store object owned by the caller, so two objects can be open on one file at once, for instance
// when the user store is both in use and opened again here.
class CFileStoreFactory : public ISettingsStoreFactory
{
public:
    CFileStoreFactory(std::string folder, CStorePaths paths) : m_Folder(std::move(folder)), m_Paths(std::move(paths)) {}
    std::unique_ptr<wxConfigBase> OpenUserStore() override { return Open(m_Paths.m_User); }
    std::unique_ptr<wxConfigBase> OpenHomeFileStore() override { return Open(m_Paths.m_Home); }
    // The folder argument is ignored; a test picks the file through m_Program alone.
    std::unique_ptr<wxConfigBase> OpenProgramFolderStore(const std::string&) override { return Open(m_Paths.m_Program); }

private:
    std::unique_ptr<wxConfigBase> Open(const std::string& name)
    {
        // Null is the answer for a store that cannot be opened, which the dialog reports as an
        // unknown home or program folder.
        if (name.empty())
            return nullptr;
        return OpenSettingsFile(m_Folder + "/" + name);
    }
    std::string m_Folder;
    CStorePaths m_Paths;
};

// Replaces the process-wide state these tests depend on: the global configuration, application
// state, path and store hooks, secret store, error handler and program folder. SetUp keeps each
// previous value and TearDown puts it back, so anything new that a test changes globally needs the
// same pair.
class ServerSetupDlgTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The call creates a file to reserve a unique name. That file has to go before a folder
        // can take the same name.
        m_Folder = wxFileName::CreateTempFileName("talvera-setup").utf8_string();
        wxRemoveFile(m_Folder);
        wxFileName::Mkdir(m_Folder, 0700);
        // Set returns the previous configuration without deleting it, and the global slot becomes
        // the owner of the new one until TearDown deletes it.
        m_PreviousConfig = wxConfigBase::Set(OpenSettingsFile(m_Folder + "/user.ini").release());
        m_PreviousState = GetApplicationState();
        GetApplicationState().m_WithProgram = false;
        GetApplicationState().m_ForceFile = false;
        m_PreviousAutostartPath = CServerSetupDlg::AutostartPath();
        m_PreviousProgramPath = CServerSetupDlg::ProgramPath();
        m_PreviousStoreFactory = CServerSetupDlg::StoreFactory();
        // The "autostart" folder itself is not created here, so a dialog that writes the entry
        // starts without it.
        CServerSetupDlg::AutostartPath() = [this] { return m_Folder + "/autostart/talvera.desktop"; };
        CServerSetupDlg::ProgramPath() = [] { return std::string("/opt/talvera/talvera"); };
        UseStores(CStorePaths());
        auto secrets = std::make_unique<CFakeSecretStore>();
        // The pointer is taken before ownership moves to the global slot, so tests can still
        // inspect the fake and make it fail.
        m_Secrets = secrets.get();
        m_PreviousSecrets = SetSecretStore(std::move(secrets));
        // Messages are collected as "caption: text" instead of being shown. Tests therefore match
        // the caption as a prefix and can count the messages.
        m_PreviousErrorHandler = SetErrorMessageHandler([this](wxWindow*, const wxString& caption, const wxString& text) {
            m_Errors.push_back(caption + ": " + text);
        });
        m_PreviousProgramFolder = GetProgramFolder();
        m_PreviousWithProgram = GetSettingsWithProgram();
    }

    void UseStores(const CStorePaths& paths)
    {
        // Folder and paths are copied into the hook, because it outlives this call and the
        // caller's CStorePaths may be a temporary, as in SetUp. Calling UseStores again simply
        // replaces the hook.
        const std::string folder = m_Folder;
        CServerSetupDlg::StoreFactory() = [folder, paths] {
            return std::unique_ptr<ISettingsStoreFactory>(new CFileStoreFactory(folder, paths));
        };
    }

    void TearDown() override
    {
        // The hooks point into this fixture; a dialog of a later test must not call them.
        CServerSetupDlg::AutostartPath() = m_PreviousAutostartPath;
        CServerSetupDlg::ProgramPath() = m_PreviousProgramPath;
        CServerSetupDlg::StoreFactory() = m_PreviousStoreFactory;
        SetErrorMessageHandler(m_PreviousErrorHandler);
        // The fake store returned by this call is dropped, so m_Secrets must not be used
        // afterwards.
        SetSecretStore(std::move(m_PreviousSecrets));
        SetProgramFolder(m_PreviousProgramFolder);
        SetSettingsWithProgram(m_PreviousWithProgram);
        // Deletes whichever store is installed by now, which may be one that a test or a storage
        // switch put in place. It comes before the folder is removed, since a file-backed store
        // may write pending changes when destroyed.
        delete wxConfigBase::Set(m_PreviousConfig);
        GetApplicationState() = m_PreviousState;
        wxFileName::Rmdir(m_Folder, wxPATH_RMDIR_RECURSIVE);
    }

    // Gives null both when no control has the id and when the control is of another type.
    template <class T>
    static T* Get(wxWindow* dialog, int id)
    {
        return dynamic_cast<T*>(dialog->FindWindow(id));
    }
    // SetValue changes the box without sending an event, so the event is sent by hand.
    // ProcessEvent runs the handlers before it returns, and the dependent fields can be checked
    // straight away.
    static void Click(wxCheckBox* box, bool value)
    {
        box->SetValue(value);
        wxCommandEvent event(wxEVT_CHECKBOX, box->GetId());
        event.SetEventObject(box);
        box->GetEventHandler()->ProcessEvent(event);
    }
    // The Remove button beside the user list, as the user presses it.
    static void ClickRemove(wxWindow& dialog)
    {
        wxWindow* button = dialog.FindWindow(ID_SETUP_REMOVE);
        // A greyed button could not be pressed by a user, so pressing it here would prove nothing.
        // A failed assertion leaves only this helper, not the calling test.
        ASSERT_TRUE(button && button->IsEnabled());
        wxCommandEvent event(wxEVT_BUTTON, ID_SETUP_REMOVE);
        event.SetEventObject(button);
        button->GetEventHandler()->ProcessEvent(event);
    }
    // A missing file reads as an empty text. A check that something is not in the file therefore
    // also passes when the file does not exist.
    std::string ReadFile(const std::string& name)
    {
        std::ifstream in(m_Folder + "/" + name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    std::string m_Folder;
    wxConfigBase* m_PreviousConfig = nullptr;
    CApplicationState m_PreviousState;
    std::function<std::string()> m_PreviousAutostartPath;
    std::function<std::string()> m_PreviousProgramPath;
    std::function<std::unique_ptr<ISettingsStoreFactory>()> m_PreviousStoreFactory;
    CFakeSecretStore* m_Secrets = nullptr;
    // Holds the secret store that was installed before the fake, so that it outlives the test.
    std::unique_ptr<CSecretStore> m_PreviousSecrets;
    CErrorMessageHandler m_PreviousErrorHandler;
    std::vector<wxString> m_Errors;
    std::string m_PreviousProgramFolder;
    bool m_PreviousWithProgram = false;
};

// One check box can govern several controls: the network box switches the number field and the
// "show" box together, the routing box both address and port.
TEST_F(ServerSetupDlgTest, CheckBoxesSwitchTheirFields)
{
    CServerSetupDlg dialog(nullptr);
    Click(Get<wxCheckBox>(&dialog, ID_SETUP_USE_NETWORK), false);
    EXPECT_FALSE(dialog.FindWindow(ID_SETUP_NETWORK)->IsEnabled());
    EXPECT_FALSE(dialog.FindWindow(ID_SETUP_SHOW_NETWORK)->IsEnabled());
    Click(Get<wxCheckBox>(&dialog, ID_SETUP_USE_ROUTING), true);
    EXPECT_TRUE(dialog.FindWindow(ID_SETUP_ROUTING_ADDRESS)->IsEnabled());
    EXPECT_TRUE(dialog.FindWindow(ID_SETUP_ROUTING_PORT)->IsEnabled());
    Click(Get<wxCheckBox>(&dialog, ID_SETUP_USE_PUNCH), false);
    EXPECT_FALSE(dialog.FindWindow(ID_SETUP_PUNCH_PORT)->IsEnabled());
    // Nobody is logged in: the storage choices are open.
    EXPECT_TRUE(dialog.FindWindow(ID_SETUP_STORE_PROGRAM)->IsEnabled());
}

// Where the dial-up manager is never used, its check box is shown greyed and says why, with or
// without "-d".
TEST_F(ServerSetupDlgTest, DialUpIsGreyedWithTheReasonWhereNothingIsDialled)
{
    // The test describes systems where the manager is never used; elsewhere it stops here with
    // that explanation.
    ASSERT_FALSE(CDialUpManagerService::IsManagerUsable()) << "a system whose dial-up manager is used";
    std::unique_ptr<wxDialUpManager> manager;
    {
        // Silences whatever creating the manager logs, for this block only; the test's own checks
        // further down log as usual.
        wxLogNull quiet;
        manager.reset(wxDialUpManager::Create());
    }
    ASSERT_TRUE(manager);
    // The cast gives both elements the same type. A bare nullptr beside a pointer would leave the
    // list's type undeducible.
    for (wxDialUpManager* given : {manager.get(), static_cast<wxDialUpManager*>(nullptr)}) {
        SCOPED_TRACE(given ? "a manager" : "-d");
        // Set before the dialog is constructed, because the check box is inspected without any
        // further update.
        GetApplicationState().m_DialUpManager = given;
        CServerSetupDlg dialog(nullptr);
        auto* dialUp = Get<wxCheckBox>(&dialog, ID_SETUP_DIAL_UP);
        ASSERT_NE(dialUp, nullptr);
        EXPECT_FALSE(dialUp->IsEnabled());
        EXPECT_EQ(dialUp->GetToolTipText(), wxString::FromUTF8(kDialUpUnavailableText));
    }
    GetApplicationState().m_DialUpManager = nullptr;
}

// The second removal makes no selection of its own: it works because the first one moved the
// selection to the neighbour. With alice at index 0 gone, bob is selected; with bob gone, the
// list, the button and the group in the settings are all spent.
TEST_F(ServerSetupDlgTest, RemovingUsersSelectsTheNeighbourAndEmptiesTheGroup)
{
    wxConfigBase* config = wxConfigBase::Get();
    config->Write("/_UserList/alice", "");
    config->Write("/_UserList/bob", "");
    CServerSetupDlg dialog(nullptr);
    auto* users = Get<wxComboBox>(&dialog, ID_SETUP_USERS);
    ASSERT_EQ(users->GetCount(), 2u);
    EXPECT_FALSE(dialog.FindWindow(ID_SETUP_REMOVE)->IsEnabled());
    users->SetSelection(0);
    // Selecting from code sends no event, so the Remove button learns of the selection only
    // through this call.
    dialog.UpdateEnabledStates();
    dialog.RemoveSelectedUser();
    EXPECT_TRUE(dialog.IsUserListChanged());
    EXPECT_EQ(users->GetStringSelection(), "bob");
    EXPECT_FALSE(config->HasEntry("/_UserList/alice"));
    dialog.RemoveSelectedUser();
    EXPECT_EQ(users->GetCount(), 0u);
    EXPECT_FALSE(dialog.FindWindow(ID_SETUP_REMOVE)->IsEnabled());
    EXPECT_FALSE(config->HasGroup("/_UserList"));
}

// Forgetting a name leaves no secret of that user behind: neither the password in the secret
// store nor its verifiers in the settings.
TEST_F(ServerSetupDlgTest, RemovingAUserForgetsItsPassword)
{
    wxConfigBase* config = wxConfigBase::Get();
    // One call spreads a user over three places: the password in the secret store, and an entry
    // under each of "/_UserList" and "/_IDList". All three are checked after the removal.
    ASSERT_TRUE(StoreLoginUserEntry(*config, "Alice", "wonderland", 101));
    ASSERT_TRUE(StoreLoginUserEntry(*config, "bob", "builder", 102));
    CServerSetupDlg dialog(nullptr);
    auto* users = Get<wxComboBox>(&dialog, ID_SETUP_USERS);
    const auto remove = [&](const char* name) {
        // The second argument asks for an exact match of case, so the name must be written as it
        // was stored.
        users->SetSelection(users->FindString(name, true));
        dialog.UpdateEnabledStates();
        dialog.RemoveSelectedUser();
    };
    remove("Alice");
    EXPECT_FALSE(m_Secrets->Lookup("Alice"));
    // The other user's entries must keep a text of more than one character, which shows that
    // removing Alice did not empty or delete them.
    for (const char* group : {"/_UserList/", "/_IDList/"}) {
        EXPECT_FALSE(config->HasEntry(wxString(group) + "Alice")) << group;
        EXPECT_GT(config->Read(wxString(group) + "bob", wxString()).length(), 1u) << group;
    }
    EXPECT_EQ(m_Secrets->Lookup("bob"), std::optional<std::string>("builder"));
    // No message so far, so the single one counted below can only come from the refused removal.
    EXPECT_TRUE(m_Errors.empty());

    // A secret store that refuses: the name goes, and the user is told where the password stays.
    m_Secrets->m_RemoveFails = true;
    remove("bob");
    EXPECT_FALSE(config->HasEntry("/_UserList/bob"));
    ASSERT_EQ(m_Errors.size(), 1u);
    EXPECT_TRUE(m_Errors[0].StartsWith("Error: Password Not Forgotten: ")) << m_Errors[0];
    EXPECT_NE(m_Errors[0].Find("bob"), wxNOT_FOUND);
}

TEST_F(ServerSetupDlgTest, RemovingAUserClearsTheAutomaticLoginAndTheLastUserThatNameIt)
{
    struct Case {
        const char* Name;
        const char* Automatic;
        const char* Last;
        bool Cleared;
    };
    // The first case spells the automatic login "alice" while the stored user is "Alice". It must
    // still be cleared, so that name is matched without regard to case. The second case guards the
    // opposite: removing Alice leaves bob's settings alone.
    const Case kCases[] = {
        {"the removed user", "alice", "Alice", true},
        {"another user", "bob", "bob", false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.Name);
        wxConfigBase* config = wxConfigBase::Get();
        // Both users are stored again in every round, because the round before removed Alice; the
        // three keys below are overwritten likewise.
        ASSERT_TRUE(StoreLoginUserEntry(*config, "Alice", "wonderland", 101));
        ASSERT_TRUE(StoreLoginUserEntry(*config, "bob", "builder", 102));
        config->Write("/ConnectAutomatically", c.Automatic);
        // This setting has no name of its own and goes or stays together with the automatic login.
        config->Write("/InvisibleAutomatically", true);
        config->Write("/LastLoginUser", c.Last);
        CServerSetupDlg dialog(nullptr);
        auto* users = Get<wxComboBox>(&dialog, ID_SETUP_USERS);
        users->SetSelection(users->FindString("Alice", true));
        dialog.UpdateEnabledStates();
        dialog.RemoveSelectedUser();
        EXPECT_TRUE(m_Errors.empty());
        // Read back from the file: the store in use writes at once.
        const std::string written = ReadFile("user.ini");
        // Comparing "not found" with Cleared checks both directions in one line: a cleared key
        // must be missing, and a kept one must still be in the file with its value.
        EXPECT_EQ(written.find("ConnectAutomatically=" + std::string(c.Automatic)) == std::string::npos, c.Cleared)
            << written;
        EXPECT_EQ(written.find("InvisibleAutomatically=1") == std::string::npos, c.Cleared) << written;
        EXPECT_EQ(written.find("LastLoginUser=" + std::string(c.Last)) == std::string::npos, c.Cleared) << written;
    }
}

TEST_F(ServerSetupDlgTest, ARemovalThatCannotBeWrittenSaysSo)
{
    // The settings file's folder is gone: nothing can be written there any more.
    wxConfigBase* unwritable = OpenSettingsFile(m_Folder + "/missing/user.ini").release();
    // Deletes the store SetUp installed; TearDown will delete this one. Storing users in it still
    // succeeds, because the entries are held in memory and only the file is out of reach.
    delete wxConfigBase::Set(unwritable);
    ASSERT_TRUE(StoreLoginUserEntry(*unwritable, "Alice", "wonderland", 101));
    ASSERT_TRUE(StoreLoginUserEntry(*unwritable, "bob", "builder", 102));
    // This user is never removed, so the list does not run empty in either round.
    ASSERT_TRUE(StoreLoginUserEntry(*unwritable, "carol", "singer", 103));
    // One dialog serves both rounds. Each round therefore removes a different user and first
    // clears the messages of the round before.
    CServerSetupDlg dialog(nullptr);
    auto* users = Get<wxComboBox>(&dialog, ID_SETUP_USERS);

    for (const bool secretStoreRefuses : {false, true}) {
        SCOPED_TRACE(secretStoreRefuses ? "nor the secret store" : "the secret store forgot");
        m_Errors.clear();
        m_Secrets->m_RemoveFails = secretStoreRefuses;
        users->SetSelection(users->FindString(secretStoreRefuses ? "bob" : "Alice", true));
        dialog.UpdateEnabledStates();
        // Goes through the button's own handler, where the other removal tests call
        // RemoveSelectedUser directly.
        ClickRemove(dialog);
        // One message is expected even when both stores fail. It then carries the caption about
        // the password and names both failures; when only the file fails, the secret store must
        // not be mentioned.
        ASSERT_EQ(m_Errors.size(), 1u);
        // Captioned by what failed.
        EXPECT_TRUE(m_Errors[0].StartsWith(secretStoreRefuses ? "Error: Password Not Forgotten: "
                                                              : "Error: Settings Not Saved: "))
            << m_Errors[0];
        EXPECT_NE(m_Errors[0].Find("settings file could not be written"), wxNOT_FOUND) << m_Errors[0];
        EXPECT_EQ(m_Errors[0].Find("secret store") != wxNOT_FOUND, secretStoreRefuses) << m_Errors[0];
    }
}

// Each step uses a new dialog, so the box's initial state has to come from the autostart file:
// unchecked with no file, checked once the first dialog has saved. Setting the box alone changes
// nothing on disk until Save.
TEST_F(ServerSetupDlgTest, AutostartBoxWritesAndRemovesTheEntry)
{
    const std::string entry = m_Folder + "/autostart/talvera.desktop";
    {
        CServerSetupDlg dialog(nullptr);
        EXPECT_FALSE(Get<wxCheckBox>(&dialog, ID_SETUP_AUTOSTART)->GetValue());
        Get<wxCheckBox>(&dialog, ID_SETUP_AUTOSTART)->SetValue(true);
        ASSERT_TRUE(dialog.Save());
    }
    const std::string text = ReadFile("autostart/talvera.desktop");
    // The path comes from the ProgramPath hook and is written in quotes, which keeps a path with
    // spaces in one piece.
    EXPECT_NE(text.find("Exec=\"/opt/talvera/talvera\""), std::string::npos) << text;
    {
        CServerSetupDlg dialog(nullptr);
        EXPECT_TRUE(Get<wxCheckBox>(&dialog, ID_SETUP_AUTOSTART)->GetValue());
        Get<wxCheckBox>(&dialog, ID_SETUP_AUTOSTART)->SetValue(false);
        ASSERT_TRUE(dialog.Save());
    }
    EXPECT_FALSE(wxFileName::FileExists(entry));
}

TEST_F(ServerSetupDlgTest, SaveNormalisesNumbersAndWritesTheLoginServer)
{
    CServerSetupDlg dialog(nullptr);
    // Clicked rather than merely set, so that the number field is enabled as it would be for a
    // user typing into it.
    Click(Get<wxCheckBox>(&dialog, ID_SETUP_USE_NETWORK), true);
    Get<wxTextCtrl>(&dialog, ID_SETUP_NETWORK)->ChangeValue("0012");
    Get<wxTextCtrl>(&dialog, ID_SETUP_SERVER)->ChangeValue("127.0.0.1");
    ASSERT_TRUE(dialog.Save());
    // The storage choice was not touched, so Save wrote to the store already in use and the global
    // configuration is the place to look.
    wxConfigBase* config = wxConfigBase::Get();
    EXPECT_EQ(config->Read("/PrivateGroup", wxString()), "12");
    EXPECT_EQ(config->Read("/TalveraServer", wxString()), "127.0.0.1");
    EXPECT_TRUE(config->ReadBool("/UsePrivateGroup", false));
}

TEST_F(ServerSetupDlgTest, StorageSwitchesWriteTheRightFiles)
{
    struct Case {
        const char* Name;
        // From describes where the settings live before the dialog opens. SavedInto and the two
        // flags describe the state expected after Save.
        ESettingsLocation From;
        int Radio;
        const char* SavedInto;
        bool WithProgram;
        bool ForceFile;
    };
    const Case kCases[] = {
        {"home folder", ESettingsLocation::UserStore, ID_SETUP_STORE_HOME, "home.ini", false, true},
        {"with the program", ESettingsLocation::UserStore, ID_SETUP_STORE_PROGRAM, "program.ini", true, false},
        // The user store says "ForceFile" itself: the settings saved there must not say it again.
        {"back from the home folder", ESettingsLocation::HomeFile, ID_SETUP_STORE_USER, "user.ini", false, false},
        {"from the program to the home folder", ESettingsLocation::ProgramFolder, ID_SETUP_STORE_HOME, "home.ini",
         false, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.Name);
        for (const char* file : {"user.ini", "home.ini", "program.ini"})
            std::remove((m_Folder + "/" + file).c_str());
        const bool fromHome = c.From == ESettingsLocation::HomeFile;
        const bool fromProgram = c.From == ESettingsLocation::ProgramFolder;
        // Recreates what an earlier move to the home folder leaves behind. Moving back must turn
        // this 1 into 0, or the user store would go on pointing to the home file.
        if (fromHome) {
            std::ofstream(m_Folder + "/user.ini") << "ForceFile=1\n";
        }
        // The open store, the two state flags and SetSettingsWithProgram below describe one
        // situation and must agree, as the dialog has nothing else to tell it where the settings
        // live.
        const char* live = fromHome ? "home.ini" : fromProgram ? "program.ini" : "user.ini";
        delete wxConfigBase::Set(OpenSettingsFile(m_Folder + "/" + live).release());
        GetApplicationState().m_WithProgram = fromProgram;
        GetApplicationState().m_ForceFile = fromHome;
        SetSettingsWithProgram(fromProgram);
        CServerSetupDlg dialog(nullptr);
        // No event is sent for the radio button, so this relies on Save reading the choice from
        // the control itself.
        Get<wxRadioButton>(&dialog, c.Radio)->SetValue(true);
        Get<wxTextCtrl>(&dialog, ID_SETUP_SERVER)->ChangeValue("switch.example");
        ASSERT_TRUE(dialog.Save());
        // The configuration is fetched again after Save, because a switch puts another object in
        // the global slot. Flushing brings its contents to disk before the files are read.
        wxConfigBase::Get()->Flush();
        EXPECT_EQ(GetApplicationState().m_WithProgram, c.WithProgram);
        EXPECT_EQ(GetApplicationState().m_ForceFile, c.ForceFile);
        EXPECT_EQ(GetSettingsWithProgram(), c.WithProgram) << "stored paths follow the store";
        EXPECT_NE(ReadFile(c.SavedInto).find("TalveraServer=switch.example"), std::string::npos);
        // The user store records the choice even when the settings go elsewhere: with "with the
        // program" they are in program.ini, and user.ini must still say ForceFile=0.
        EXPECT_NE(ReadFile("user.ini").find(c.ForceFile ? "ForceFile=1" : "ForceFile=0"), std::string::npos)
            << ReadFile("user.ini");
        EXPECT_TRUE(m_Errors.empty());
    }
}

// A store that cannot be opened or written, or a choice that cannot be recorded where start-up
// looks for it: the user is told, and the program keeps using the store it had.
TEST_F(ServerSetupDlgTest, AFailedSwitchSaysWhyAndChangesNothing)
{
    struct Case {
        const char* Name;
        ESettingsLocation From;
        CStorePaths Stores;
        const char* ProgramFolder; // below the test's folder; null: unknown
        int Radio;
        const char* Says;
    };
    // The first three cases fail on the target store itself. In the fourth program.ini is
    // writable, but TalveraConfig.ini would go into a missing folder. In the last two home.ini is
    // writable and only recording ForceFile in the user store fails, once with the program's store
    // in use and once with the user store itself.
    const Case kCases[] = {
        {"home file in a missing folder", ESettingsLocation::UserStore, {"user.ini", "missing/home.ini", "program.ini"},
         nullptr, ID_SETUP_STORE_HOME, "could not be written to"},
        {"no home folder", ESettingsLocation::UserStore, {"user.ini", "", "program.ini"}, nullptr,
         ID_SETUP_STORE_HOME, "home folder is not known"},
        {"no program folder", ESettingsLocation::UserStore, {"user.ini", "home.ini", ""}, nullptr,
         ID_SETUP_STORE_PROGRAM, "program's folder is not known"},
        {"installation file not writable", ESettingsLocation::UserStore, {"user.ini", "home.ini", "program.ini"},
         "missing", ID_SETUP_STORE_PROGRAM, "TalveraConfig.ini"},
        {"user store cannot take the home choice", ESettingsLocation::ProgramFolder,
         {"missing/user.ini", "home.ini", "program.ini"}, nullptr, ID_SETUP_STORE_HOME, "could not be written"},
        // The store in use keeps no trace in memory either, for a later write to save.
        {"store in use cannot take the home choice", ESettingsLocation::UserStore,
         {"missing/user.ini", "home.ini", "program.ini"}, nullptr, ID_SETUP_STORE_HOME, "could not be written"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.Name);
        for (const char* file : {"user.ini", "home.ini", "program.ini"})
            std::remove((m_Folder + "/" + file).c_str());
        m_Errors.clear();
        UseStores(c.Stores);
        // An empty text means that the program's folder is unknown; "missing" names one that is
        // known but does not exist.
        SetProgramFolder(c.ProgramFolder ? m_Folder + "/" + c.ProgramFolder : std::string());
        const bool fromProgram = c.From == ESettingsLocation::ProgramFolder;
        // Taken from the case's own store names, so in the last case the store in use is itself
        // the unwritable "missing/user.ini".
        const std::string liveFile = fromProgram ? c.Stores.m_Program : c.Stores.m_User;
        // The raw pointer is kept to compare identities after Save. It stays usable because a
        // failed switch must leave this object installed and undeleted.
        wxConfigBase* live = OpenSettingsFile(m_Folder + "/" + liveFile).release();
        delete wxConfigBase::Set(live);
        GetApplicationState().m_WithProgram = fromProgram;
        GetApplicationState().m_ForceFile = false;
        SetSettingsWithProgram(fromProgram);

        CServerSetupDlg dialog(nullptr);
        Get<wxRadioButton>(&dialog, c.Radio)->SetValue(true);
        Get<wxTextCtrl>(&dialog, ID_SETUP_SERVER)->ChangeValue("switch.example");
        EXPECT_FALSE(dialog.Save());

        // One failure gives one message, even though a switch passes through several steps that
        // could each report.
        ASSERT_EQ(m_Errors.size(), 1u);
        EXPECT_TRUE(m_Errors[0].StartsWith("Error: Settings Not Moved: ")) << m_Errors[0];
        EXPECT_NE(m_Errors[0].Find(c.Says), wxNOT_FOUND) << m_Errors[0];
        // The argument false keeps Get from creating a default configuration if none is installed,
        // which would hide a lost store.
        EXPECT_EQ(wxConfigBase::Get(false), live) << "the store in use stays";
        EXPECT_EQ(GetApplicationState().m_WithProgram, fromProgram);
        EXPECT_FALSE(GetApplicationState().m_ForceFile);
        EXPECT_EQ(GetSettingsWithProgram(), fromProgram);
        // Reads the object in memory, not the file. An attempted ForceFile that had only failed to
        // reach the disk would still show up here.
        EXPECT_EQ(live->Read("/ForceFile", "absent"), "absent");
        // Flushing gives any leftover change the chance to reach the file, so the following checks
        // cover what a later write would have saved.
        live->Flush();
        EXPECT_EQ(ReadFile(liveFile).find("switch.example"), std::string::npos);
        EXPECT_EQ(ReadFile("user.ini").find("ForceFile=1"), std::string::npos);
        EXPECT_FALSE(wxFileName::FileExists(m_Folder + "/missing/TalveraConfig.ini"));
    }
}

} // namespace

TEST_F(ServerSetupDlgTest, CurrentLanAddressIsTheOneALoginWouldUse)
{
    struct Case {
        const char* name;
        long stored;          // "InternalIP", network byte order read as a number
        bool manual;          // "ManualIP"
        std::uint32_t found;  // what the machine has now
        const char* shown;
    };
    // 192.168.4.20 and 10.1.2.3 in network byte order.
    const std::uint32_t lan = 0x1404A8C0u;
    // The lowest byte is the first part of the address: 0x0A, 0x01, 0x02, 0x03 give 10.1.2.3. The
    // number above reads 0xC0, 0xA8, 0x04, 0x14 in the same way, giving 192.168.4.20.
    const long stored = 0x0302010A;
    const Case kCases[] = {
        {"before any login", 0, false, lan, "Current LAN IP: 192.168.4.20"},
        {"detected once, machine moved on", stored, false, lan, "Current LAN IP: 192.168.4.20"},
        {"entered by hand", stored, true, lan, "Current LAN IP: 10.1.2.3"},
        {"no network", 0, false, 0, "Current LAN IP: 0.0.0.0"},
    };
    CSessionServices& services = GetSessionServices();
    // SetUp and TearDown do not cover this hook, so the test keeps the previous function and
    // restores it after the loop.
    const auto previous = services.m_FindLanAddress;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        wxConfigBase* config = wxConfigBase::Get();
        // Written in every round, zero included, because the rounds share one configuration. The
        // later check reads with -1 as its default, so a deleted entry would not pass for a stored
        // 0.
        config->Write("/InternalIP", c.stored);
        config->Write("/ManualIP", c.manual);
        // Captures the case by reference, which holds only within this round; the next round or
        // the restoring line replaces the function.
        services.m_FindLanAddress = [&c] { return c.found; };
        auto* dialog = new CServerSetupDlg(nullptr);
        EXPECT_EQ(dialog->FindWindow(ID_SETUP_LAN_ADDRESS)->GetLabel(), c.shown);
        // Showing stores nothing: a login decides what is kept.
        EXPECT_EQ(config->Read("/InternalIP", -1L), c.stored);
        // A dialog created on the heap is released through Destroy, the way wxWidgets expects for
        // top-level windows.
        dialog->Destroy();
    }
    services.m_FindLanAddress = previous;
}
