#include "app/ClientApp.h"

#include "contacts/BuddyListDlg.h"
#include "contacts/ContactListController.h"
#include "conversations/ConversationSeams.h"
#include "core/Autostart.h"
#include "core/IdleTracker.h"
#include "core/InstallationConfig.h"
#include "core/ProgramFolder.h"
#include "core/RemoteControl.h"
#include "core/RunningProgram.h"
#include "core/SettingsStore.h"
#include "peer/DirectConnectionInfoSource.h"
#include "peer/DirectConnectionServices.h"
#include "peer/IdentityKeyExchange.h"
#include "peer/KeyWindows.h"
#include "peer/PortMapping.h"
#include "session/AccountServicesBinding.h"
#include "session/AppServices.h"
#include "session/DetachedMode.h"
#include "session/DialUpDlg.h"
#include "session/IdleCheck.h"
#include "session/LoginFrame.h"
#include "session/MessageDispatcher.h"
#include "session/ScreenSaverProbe.h"
#include "session/SharedFiles.h"

#include <cryptopp/osrng.h>

#include <wx/clipbrd.h>
#include <wx/cmdline.h>
#include <wx/config.h>
#include <wx/dialup.h>
#include <wx/filesys.h>
#include <wx/fs_arc.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/snglinst.h>
#include <wx/socket.h>
#include <wx/utils.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

const wxCmdLineEntryDesc kSwitches[] = {
    {wxCMD_LINE_SWITCH, "d", "disable-dialup", "disable the dial-up manager", wxCMD_LINE_VAL_NONE, 0},
    {wxCMD_LINE_SWITCH, "s", "disable-systray", "disable the system tray icon (Windows and Linux only)",
     wxCMD_LINE_VAL_NONE, 0},
    {wxCMD_LINE_SWITCH, "l", "disable-large-systray",
     "use 16x16 icons instead of 24x24 in the system tray (Linux only)", wxCMD_LINE_VAL_NONE, 0},
    {wxCMD_LINE_SWITCH, "h", "help", "displays help on the command line parameters", wxCMD_LINE_VAL_NONE,
     wxCMD_LINE_OPTION_HELP},
    wxCMD_LINE_DESC_END};

constexpr char kInstanceLockName[] = ".talveralock";
constexpr char kAlreadyRunningCaption[] = "Error: Talvera Already Running";
constexpr char kAlreadyRunningText[] =
    "Talvera is already running on your system.  If you want to login in again with a different username, "
    "please select Login Simultaneously from the File menu of the currently running Talvera.";
// Lets the dial-up manager's last notifications drain before the process goes.
constexpr unsigned long kDialUpShutdownWaitMs = 500;

int g_StartUpExitCode = START_UP_EXIT_FAILED;

// wx registers some handlers (BMP) itself; a second one of a type is only noise in the log.
void AddImageHandler(std::unique_ptr<wxImageHandler> handler)
{
    if (!wxImage::FindHandler(handler->GetType()))
        wxImage::AddHandler(handler.release());
}

} // namespace

wxBEGIN_EVENT_TABLE(CClientApp, wxApp)
    EVT_DIALUP_CONNECTED(CClientApp::OnDialUpEvent)
    EVT_DIALUP_DISCONNECTED(CClientApp::OnDialUpEvent)
    EVT_QUERY_END_SESSION(CClientApp::OnQueryEndSession)
wxEND_EVENT_TABLE()

CClientApp::CClientApp() = default;

CClientApp::~CClientApp()
{
    GetApplicationState().m_DialUpManager = nullptr;
}

int CClientApp::GetStartUpExitCode()
{
    return g_StartUpExitCode;
}

// Connects the subsystems through their seams; before the first login can start.
static void InstallSubsystems()
{
    InstallAccountServices();
    InstallMessageDispatcher();
    InstallKeyWindowHandlers();
    InstallPeerServices();
    InstallDirectConnectionInfoSource();
    InstallIdentityKeyExchange();
    InstallDialUpWindow();
    InstallNetworkStateHandler();
    SetUserActivityHandler(ReturnFromIdleOnActivity);
    InstallScreenSaverProbe();
    InstallLogOffAllSessionsHandler();
    InstallContactListServices();
    InstallContactListWindows();
    // After the peer services: its handlers run after theirs.
    InstallConversations();
    // The session folder is built before the peer folder: the login window starts port mapping
    // through this.
    GetLoginFrameServices().m_StartUPnP = [](CClientCore& account) { StartPortMapping(account); };
}

bool CClientApp::OnInit()
{
    g_StartUpExitCode = START_UP_EXIT_FAILED;
    if (!ParseCommandLine()) {
        g_StartUpExitCode = START_UP_EXIT_USAGE;
        return false;
    }

    m_InstanceChecker = std::make_unique<wxSingleInstanceChecker>(kInstanceLockName);
    if (m_InstanceChecker->IsAnotherRunning())
        return HandOverToRunningCopy();

    // A session manager ends the desktop session with SIGTERM: log off and save as on a query.
    SetSignalHandler(SIGTERM, &CClientApp::OnTerminateSignal);

    GetApplicationState().m_ForceFile = false;
    wxSocketBase::Initialize();

    m_RemoteServer = std::make_unique<CRemoteServer>([] { ShowLoginFrame(false, true); });
    const std::string& serviceName = GetIpcServiceName();
    {
        // Without the service the program runs on; a later second start then says so.
        wxLogNull noLog;
        if (serviceName.empty() || !m_RemoteServer->Create(wxString::FromUTF8(serviceName)))
            m_RemoteServer.reset();
    }

    wxTheClipboard->UsePrimarySelection(false);

    AddImageHandler(std::make_unique<wxBMPHandler>());
    AddImageHandler(std::make_unique<wxGIFHandler>());
    AddImageHandler(std::make_unique<wxICOHandler>());
    AddImageHandler(std::make_unique<wxJPEGHandler>());
    AddImageHandler(std::make_unique<wxPNGHandler>());
    AddImageHandler(std::make_unique<wxXPMHandler>());
    wxFileSystem::AddHandler(new wxArchiveFSHandler);

    SetVendorName("Talvera Chat");
    SetAppName("Talvera");
    SetClassName("Talvera");

    m_ProgramFolder = ProgramFolderOf(GetRunningProgramPath());
    if (!m_ProgramFolder.empty()) {
        wxSetWorkingDirectory(wxString::FromUTF8(m_ProgramFolder));
        SetProgramFolder(m_ProgramFolder);
    }

    ChooseSettingsStore();
    InitLocale();
    SeedRandomGenerator();

    if (m_DialUpManager && !m_DialUpManager->IsOk()) {
        m_DialUpManager.reset();
        GetApplicationState().m_DialUpManager = nullptr;
    }

    RefreshAutostartEntry(GetAutostartEntryPath(), GetRunningProgramPath());

    InstallSubsystems();

    bool startShowLogin = true;
    ReadNumericFlag(*wxConfigBase::Get(), "/StartShowLogin", startShowLogin);
    ShowLoginFrame(true, startShowLogin);

    IdleTrackerTerm();
    IdleTrackerInit();
    return true;
}

bool CClientApp::ParseCommandLine()
{
    wxCmdLineParser parser(kSwitches, argc, argv);
    int result = 0;
    {
        wxLogNull noLog;
        result = parser.Parse(false);
    }
    if (result != 0 || parser.Found("h")) {
        parser.Usage();
        return false;
    }

    CApplicationState& state = GetApplicationState();
    if (!parser.Found("d")) {
        wxLogNull noLog;
        m_DialUpManager.reset(wxDialUpManager::Create());
    }
    state.m_DialUpManager = m_DialUpManager.get();
    state.m_TrayIconEnabled = !parser.Found("s");
    state.m_LargeTrayIcons = !parser.Found("l");
    return true;
}

bool CClientApp::HandOverToRunningCopy()
{
    if (SendRemoteLogin(GetIpcServiceName())) {
        g_StartUpExitCode = START_UP_EXIT_HANDED_OVER;
        return false;
    }
    wxMessageBox(kAlreadyRunningText, kAlreadyRunningCaption, wxOK | wxICON_ERROR, nullptr);
    g_StartUpExitCode = START_UP_EXIT_FAILED;
    return false;
}

void CClientApp::ChooseSettingsStore()
{
    const CInstallationConfig installation = LoadInstallationConfig(m_ProgramFolder);
    SetInstallationConfig(installation);

    CSettingsStoreFactory factory;
    CSettingsStoreChoice choice = ::ChooseSettingsStore(factory, installation.m_WithProgram, m_ProgramFolder);
    const bool withProgram = choice.m_Location == ESettingsLocation::ProgramFolder;
    CApplicationState& state = GetApplicationState();
    state.m_WithProgram = withProgram;
    state.m_ForceFile = choice.m_ForceFile && !withProgram;
    SetSettingsWithProgram(withProgram);

    delete wxConfigBase::Set(choice.m_Store.release());
    // Everything uses the chosen store; nothing may quietly create another one.
    wxConfigBase::DontCreateOnDemand();
}

void CClientApp::InitLocale()
{
    // A language without installed translations leaves the texts untranslated, silently.
    wxLogNull noLog;
    m_Locale.Init(wxLANGUAGE_DEFAULT, wxLOCALE_LOAD_DEFAULT);
    m_Locale.AddCatalog("Talvera");
    m_Locale.AddCatalog("wxstd");
}

void CClientApp::SeedRandomGenerator()
{
    // std::rand serves only uses where predictability does no harm (layout jitter, colours);
    // everything secret draws from Crypto++'s AutoSeededRandomPool directly.
    unsigned int seed = static_cast<unsigned int>(std::time(nullptr));
    try {
        CryptoPP::AutoSeededRandomPool pool;
        pool.GenerateBlock(reinterpret_cast<CryptoPP::byte*>(&seed), sizeof(seed));
    } catch (const CryptoPP::Exception&) {
        // The time seed stays.
    }
    std::srand(seed);
}

int CClientApp::OnExit()
{
    // File-list threads post to windows: none may outlive the event loop.
    StopSharedFileLists(0);
    m_InstanceChecker.reset();
    if (m_DialUpManager) {
        GetApplicationState().m_DialUpManager = nullptr;
        m_DialUpManager.reset();
        wxMilliSleep(kDialUpShutdownWaitMs);
    }
    m_RemoteServer.reset();
    // Deleting a file store writes its pending changes.
    delete wxConfigBase::Set(nullptr);
    IdleTrackerTerm();
    wxApp::OnExit();
    return 0;
}

int CClientApp::FilterEvent(wxEvent& event)
{
    const wxEventType type = event.GetEventType();
    if (event.IsKindOf(wxCLASSINFO(wxMouseEvent)) || event.IsKindOf(wxCLASSINFO(wxKeyEvent)) ||
        event.IsKindOf(wxCLASSINFO(wxMenuEvent)) || type == wxEVT_MENU || type == wxEVT_CLOSE_WINDOW)
        NotifyUserActivity();
    return wxEventFilter::Event_Skip;
}

void CClientApp::OnAssertFailure(const wxChar* file, int line, const wxChar* function, const wxChar* condition,
                                 const wxChar* message)
{
    std::fprintf(stderr, "%s(%d): check \"%s\" failed in %s(): %s\n", wxString(file).utf8_str().data(), line,
                 wxString(condition).utf8_str().data(), wxString(function).utf8_str().data(),
                 wxString(message).utf8_str().data());
}

void CClientApp::OnQueryEndSession(wxCloseEvent& /*event*/)
{
    LogOffAllSessions(true);
    CloseLoginFrame();
}

void CClientApp::OnDialUpEvent(wxDialUpEvent& event)
{
    LoginFrameDialUpEvent(event);
    OnNetworkStateChange(event);
    CloseDialUpWindow();
}

void CClientApp::OnTerminateSignal(int /*signal*/)
{
    // Runs from the event loop on the main thread, not in the signal's context.
    LogOffAllSessions(true);
    CloseLoginFrame();
    if (wxAppConsole* app = wxApp::GetInstance())
        app->ExitMainLoop();
}

bool CClientApp::IsTrayIconEnabled() const
{
    return GetApplicationState().m_TrayIconEnabled;
}

bool CClientApp::IsLargeTrayIconsEnabled() const
{
    return GetApplicationState().m_LargeTrayIcons;
}

wxDialUpManager* CClientApp::GetDialUpManager() const
{
    return GetApplicationState().m_DialUpManager;
}

bool CClientApp::GetWithProgram() const
{
    return GetApplicationState().m_WithProgram;
}

bool CClientApp::GetForceFile() const
{
    return GetApplicationState().m_ForceFile;
}
