// The Server Setup dialog: enabled states, removing remembered users, the autostart file, what
// Save writes, and switching where settings live.
#include "core/SettingsStore.h"
#include "layouts/SessionLayouts.h"
#include "session/AppServices.h"
#include "session/DialUpManagerService.h"
#include "session/ServerSetupDlg.h"
#include "session/SessionServices.h"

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

#include <fstream>
#include <iterator>
#include <memory>

namespace {

class CFileStoreFactory : public ISettingsStoreFactory
{
public:
    explicit CFileStoreFactory(std::string folder) : m_Folder(std::move(folder)) {}
    std::unique_ptr<wxConfigBase> OpenUserStore() override { return OpenSettingsFile(m_Folder + "/user.ini"); }
    std::unique_ptr<wxConfigBase> OpenHomeFileStore() override { return OpenSettingsFile(m_Folder + "/home.ini"); }
    std::unique_ptr<wxConfigBase> OpenProgramFolderStore(const std::string&) override
    {
        return OpenSettingsFile(m_Folder + "/program.ini");
    }
    std::string m_Folder;
};

class ServerSetupDlgTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Folder = wxFileName::CreateTempFileName("talvera-setup").utf8_string();
        wxRemoveFile(m_Folder);
        wxFileName::Mkdir(m_Folder, 0700);
        m_PreviousConfig = wxConfigBase::Set(OpenSettingsFile(m_Folder + "/user.ini").release());
        m_PreviousState = GetApplicationState();
        GetApplicationState().m_WithProgram = false;
        GetApplicationState().m_ForceFile = false;
        m_PreviousAutostartPath = CServerSetupDlg::AutostartPath();
        m_PreviousProgramPath = CServerSetupDlg::ProgramPath();
        m_PreviousStoreFactory = CServerSetupDlg::StoreFactory();
        CServerSetupDlg::AutostartPath() = [this] { return m_Folder + "/autostart/talvera.desktop"; };
        CServerSetupDlg::ProgramPath() = [] { return std::string("/opt/talvera/talvera"); };
        const std::string folder = m_Folder;
        CServerSetupDlg::StoreFactory() = [folder] {
            return std::unique_ptr<ISettingsStoreFactory>(new CFileStoreFactory(folder));
        };
    }

    void TearDown() override
    {
        // The hooks point into this fixture; a dialog of a later test must not call them.
        CServerSetupDlg::AutostartPath() = m_PreviousAutostartPath;
        CServerSetupDlg::ProgramPath() = m_PreviousProgramPath;
        CServerSetupDlg::StoreFactory() = m_PreviousStoreFactory;
        delete wxConfigBase::Set(m_PreviousConfig);
        GetApplicationState() = m_PreviousState;
        wxFileName::Rmdir(m_Folder, wxPATH_RMDIR_RECURSIVE);
    }

    template <class T>
    static T* Get(wxWindow* dialog, int id)
    {
        return dynamic_cast<T*>(dialog->FindWindow(id));
    }
    static void Click(wxCheckBox* box, bool value)
    {
        box->SetValue(value);
        wxCommandEvent event(wxEVT_CHECKBOX, box->GetId());
        event.SetEventObject(box);
        box->GetEventHandler()->ProcessEvent(event);
    }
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
};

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
    ASSERT_FALSE(CDialUpManagerService::IsManagerUsable()) << "a system whose dial-up manager is used";
    std::unique_ptr<wxDialUpManager> manager;
    {
        wxLogNull quiet;
        manager.reset(wxDialUpManager::Create());
    }
    ASSERT_TRUE(manager);
    for (wxDialUpManager* given : {manager.get(), static_cast<wxDialUpManager*>(nullptr)}) {
        SCOPED_TRACE(given ? "a manager" : "-d");
        GetApplicationState().m_DialUpManager = given;
        CServerSetupDlg dialog(nullptr);
        auto* dialUp = Get<wxCheckBox>(&dialog, ID_SETUP_DIAL_UP);
        ASSERT_NE(dialUp, nullptr);
        EXPECT_FALSE(dialUp->IsEnabled());
        EXPECT_EQ(dialUp->GetToolTipText(), wxString::FromUTF8(kDialUpUnavailableText));
    }
    GetApplicationState().m_DialUpManager = nullptr;
}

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
    Click(Get<wxCheckBox>(&dialog, ID_SETUP_USE_NETWORK), true);
    Get<wxTextCtrl>(&dialog, ID_SETUP_NETWORK)->ChangeValue("0012");
    Get<wxTextCtrl>(&dialog, ID_SETUP_SERVER)->ChangeValue("127.0.0.1");
    ASSERT_TRUE(dialog.Save());
    wxConfigBase* config = wxConfigBase::Get();
    EXPECT_EQ(config->Read("/PrivateGroup", wxString()), "12");
    EXPECT_EQ(config->Read("/TalveraServer", wxString()), "127.0.0.1");
    EXPECT_TRUE(config->ReadBool("/UsePrivateGroup", false));
}

TEST_F(ServerSetupDlgTest, StorageSwitchesWriteTheRightFiles)
{
    struct Case {
        const char* Name;
        int Radio;
        const char* SavedInto;
        bool WithProgram;
        bool ForceFile;
    };
    const Case kCases[] = {
        {"home folder", ID_SETUP_STORE_HOME, "home.ini", false, true},
        {"with the program", ID_SETUP_STORE_PROGRAM, "program.ini", true, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.Name);
        delete wxConfigBase::Set(OpenSettingsFile(m_Folder + "/user.ini").release());
        GetApplicationState().m_WithProgram = false;
        GetApplicationState().m_ForceFile = false;
        CServerSetupDlg dialog(nullptr);
        Get<wxRadioButton>(&dialog, c.Radio)->SetValue(true);
        Get<wxTextCtrl>(&dialog, ID_SETUP_SERVER)->ChangeValue("switch.example");
        ASSERT_TRUE(dialog.Save());
        wxConfigBase::Get()->Flush();
        EXPECT_EQ(GetApplicationState().m_WithProgram, c.WithProgram);
        EXPECT_EQ(GetApplicationState().m_ForceFile, c.ForceFile);
        EXPECT_NE(ReadFile(c.SavedInto).find("TalveraServer=switch.example"), std::string::npos);
        EXPECT_NE(ReadFile("user.ini").find(c.ForceFile ? "ForceFile=1" : "ForceFile=0"), std::string::npos);
        wxRemoveFile(m_Folder + "/" + c.SavedInto);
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
    const long stored = 0x0302010A;
    const Case kCases[] = {
        {"before any login", 0, false, lan, "Current LAN IP: 192.168.4.20"},
        {"detected once, machine moved on", stored, false, lan, "Current LAN IP: 192.168.4.20"},
        {"entered by hand", stored, true, lan, "Current LAN IP: 10.1.2.3"},
        {"no network", 0, false, 0, "Current LAN IP: 0.0.0.0"},
    };
    CSessionServices& services = GetSessionServices();
    const auto previous = services.m_FindLanAddress;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        wxConfigBase* config = wxConfigBase::Get();
        config->Write("/InternalIP", c.stored);
        config->Write("/ManualIP", c.manual);
        services.m_FindLanAddress = [&c] { return c.found; };
        auto* dialog = new CServerSetupDlg(nullptr);
        EXPECT_EQ(dialog->FindWindow(ID_SETUP_LAN_ADDRESS)->GetLabel(), c.shown);
        // Showing stores nothing: a login decides what is kept.
        EXPECT_EQ(config->Read("/InternalIP", -1L), c.stored);
        dialog->Destroy();
    }
    services.m_FindLanAddress = previous;
}
