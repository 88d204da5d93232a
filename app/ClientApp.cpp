#include "app/ClientApp.h"

#include "app/ProgramSubsystems.h"
#include "core/Autostart.h"
#include "core/ErrorMessage.h"
#include "core/IdleTracker.h"
#include "core/InstallationConfig.h"
#include "core/ModalWindows.h"
#include "core/NetlinkRouteWatch.h"
#include "core/PreferenceGroup.h"
#include "core/ProgramFolder.h"
#include "core/RemoteControl.h"
#include "core/RunningProgram.h"
#include "core/SettingsStore.h"
#include "peer/PortMapping.h"
#include "session/AppServices.h"
#include "session/DialUpManagerService.h"
#include "session/LoginFrame.h"
#include "session/NetworkWatch.h"
#include "session/ServerSession.h"
#include "session/SharedFiles.h"
#include "voice/VoiceChat.h"
#include "voice/VoiceServices.h"

#include <cryptopp/osrng.h>

#include <glib-unix.h>

#include <wx/clipbrd.h>
#include <wx/config.h>
#include <wx/dialup.h>
#include <wx/filesys.h>
#include <wx/fs_arc.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/snglinst.h>
#include <wx/socket.h>
#include <wx/time.h>
#include <wx/utils.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

constexpr char kInstanceLockName[] = ".talveralock";
constexpr char kAlreadyRunningCaption[] = "Error: Talvera Already Running";
constexpr char kAlreadyRunningText[] =
    "Talvera is already running on your system.  If you want to login in again with a different username, "
    "please select Login Simultaneously from the File menu of the currently running Talvera.";
// Lets the dial-up manager's last notifications drain before the process goes.
constexpr unsigned long kDialUpShutdownWaitMs = 500;

int g_StartUpExitCode = START_UP_EXIT_FAILED;
CCommandLine g_CommandLine;

// How often the end of the session looks whether every modal loop has unwound, and how long it
// waits for that before the program ends regardless.
constexpr int kEndOfSessionPollMs = 50;
constexpr long long kEndOfSessionBoundMs = 5000;

// GLib delivers the signal from whichever loop runs, the loop of a native message box included.
gboolean OnEndOfSessionSignal(gpointer /*data*/)
{
    if (auto* app = dynamic_cast<CClientApp*>(wxApp::GetInstance()))
        app->BeginEndOfSession();
    return G_SOURCE_CONTINUE;
}

// What every account's preference groups know of the running program: its folder (the defaults
// "Logs", "Keys", "Themes" ... lie there), whether settings travel with it, whether it has a tray.
CPreferenceContext& ProgramPreferenceContext()
{
    static CPreferenceContext context;
    return context;
}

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

CClientApp::CClientApp()
{
    m_EndOfSessionTimer.SetOwner(this);
    Bind(wxEVT_TIMER, &CClientApp::OnEndOfSessionTimer, this, m_EndOfSessionTimer.GetId());
}

CClientApp::~CClientApp()
{
    GetApplicationState().m_DialUpManager = nullptr;
}

int CClientApp::GetStartUpExitCode()
{
    return g_StartUpExitCode;
}

void CClientApp::SetCommandLine(const CCommandLine& commandLine)
{
    g_CommandLine = commandLine;
}

bool CClientApp::OnInit()
{
    g_StartUpExitCode = START_UP_EXIT_FAILED;
    // Diagnostics for developers stay out of a normal run's standard error.
    wxLog::SetLogLevel(wxLOG_Info);
    ApplyCommandLine();

    // Modal windows are counted from the first one on, so that the end of the session can end
    // them; the box that says another copy runs is one.
    CModalWindows::Get();
    InstallEndOfSessionSignals();

    m_InstanceChecker = std::make_unique<wxSingleInstanceChecker>(kInstanceLockName);
    if (m_InstanceChecker->IsAnotherRunning())
        return HandOverToRunningCopy();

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
    CPreferenceContext& preferences = ProgramPreferenceContext();
    preferences.m_ProgramFolder = wxString::FromUTF8(m_ProgramFolder);
    preferences.m_WithProgram = GetApplicationState().m_WithProgram;
    preferences.m_TrayIconEnabled = GetApplicationState().m_TrayIconEnabled;
    GetLoginFrameServices().m_Environment.m_PreferenceContext = &preferences;
    InitLocale();
    SeedRandomGenerator();

    if (m_DialUpManager && !m_DialUpManager->IsOk()) {
        m_DialUpManager.reset();
        GetApplicationState().m_DialUpManager = nullptr;
    }

    RefreshAutostartEntry(GetAutostartEntryPath(), GetRunningProgramPath());

    InstallProgramSubsystems();
    // Network changes reach the sessions as the dial-up manager's events would; without the
    // watch (no rtnetlink), only the heartbeat and the reconnect timer notice them.
    StartNetworkWatch(std::make_unique<CNetlinkRouteWatch>());

    bool startShowLogin = true;
    ReadNumericFlag(*wxConfigBase::Get(), "/StartShowLogin", startShowLogin);
    ShowLoginFrame(true, startShowLogin);

    IdleTrackerTerm();
    IdleTrackerInit();
    return true;
}

void CClientApp::ApplyCommandLine()
{
    CApplicationState& state = GetApplicationState();
    // Where the manager is never consulted it is not made: it would only cost the exit its wait.
    if (!g_CommandLine.m_DisableDialUp && CDialUpManagerService::IsManagerUsable()) {
        wxLogNull noLog;
        m_DialUpManager.reset(wxDialUpManager::Create());
    }
    state.m_DialUpManager = m_DialUpManager.get();
    state.m_TrayIconEnabled = !g_CommandLine.m_DisableTrayIcon;
    state.m_LargeTrayIcons = !g_CommandLine.m_SmallTrayIcons;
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
    if (!choice.m_DamagedCopy.empty())
        ShowErrorMessage(nullptr, kDamagedSettingsCaption, FormatDamagedSettingsText(choice.m_DamagedCopy));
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
    // Our own draws all come from Crypto++'s AutoSeededRandomPool; std::rand is seeded for the
    // libraries' sake, from the pool rather than the clock, so it never repeats a start-up's.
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
    m_EndOfSessionTimer.Stop();
    for (const unsigned int source : m_SignalSources)
        g_source_remove(source);
    m_SignalSources.clear();
    StopNetworkWatch();
    // File-list threads post to windows: none may outlive the event loop.
    StopSharedFileLists(0);
    StopPortMapping();
    // The call's threads use the sockets and post to the windows: they end first.
    EndVoiceCalls(GetVoiceNetworkSettings().ThreadEndBound);
    CloseWindowsAndSessions();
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
    BeginEndOfSession();
}

void CClientApp::OnDialUpEvent(wxDialUpEvent& event)
{
    LoginFrameDialUpEvent(event);
    OnNetworkStateChange(event);
    CloseDialUpWindow();
}

void CClientApp::InstallEndOfSessionSignals()
{
    // A session manager ends the desktop session with SIGTERM; a terminal sends SIGINT or SIGHUP.
    for (const int signal : {SIGTERM, SIGINT, SIGHUP})
        m_SignalSources.push_back(g_unix_signal_add(signal, &OnEndOfSessionSignal, nullptr));
}

void CClientApp::BeginEndOfSession()
{
    if (m_EndOfSessionStartMs >= 0)
        return;
    m_EndOfSessionStartMs = wxGetLocalTimeMillis().GetValue();
    CModalWindows::Get().EndAll();
    m_EndOfSessionTimer.Start(kEndOfSessionPollMs);
}

void CClientApp::OnEndOfSessionTimer(wxTimerEvent& /*event*/)
{
    CModalWindows& modal = CModalWindows::Get();
    if (!modal.IsAnyModalLoopRunning()) {
        FinishEndOfSession();
        return;
    }
    modal.EndAll();
    if (wxGetLocalTimeMillis().GetValue() - m_EndOfSessionStartMs < kEndOfSessionBoundMs)
        return;
    // A loop that does not end would keep the program past the end of the session: save what
    // can be saved and go.
    std::fprintf(stderr, "A modal window did not close at the end of the session; "
                         "ending without closing windows.\n");
    if (wxConfigBase* config = wxConfigBase::Get(false))
        config->Flush();
    std::_Exit(START_UP_EXIT_FAILED);
}

void CClientApp::CloseWindowsAndSessions()
{
    // Windows hold the account data of their sessions, so they go first, as the class library
    // would delete them after this; then the sessions that logged off at the end of the desktop
    // session let go of their accounts.
    DeletePendingObjects();
    while (wxWindowList::compatibility_iterator node = wxTopLevelWindows.GetFirst()) {
        wxWindow* window = node->GetData();
        wxTopLevelWindows.Erase(node);
        delete window;
    }
    std::vector<CClientCore*> accounts;
    ForEachSession([&accounts](CServerSession& session) { accounts.push_back(session.GetClientCore()); });
    for (CClientCore* account : accounts)
        UnregisterSession(account);
}

void CClientApp::FinishEndOfSession()
{
    m_EndOfSessionTimer.Stop();
    // A network change must not bring back a session that is being closed.
    StopNetworkWatch();
    LogOffAllSessions(true);
    CloseLoginFrame();
    ExitMainLoop();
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
