#pragma once
// The application object. Start-up (OnInit) parses the command line, keeps the program to one
// running copy per user (a second start hands over to the first and exits), chooses the settings
// store, reads the installation file, sets up the process-wide services and opens the login
// window; shutdown (OnExit) releases them in order. No account exists here: logins, sessions and
// worker threads begin from the login window.
//
// Code below the program reads what start-up decided through GetApplicationState()
// (session/AppServices.h); wxGetApp() is for the program's own folder only.

#include "app/CommandLine.h"

#include <wx/app.h>
#include <wx/intl.h>
#include <wx/timer.h>

#include <memory>
#include <string>
#include <vector>

class CRemoteServer;
class wxDialUpEvent;
class wxDialUpManager;
class wxSingleInstanceChecker;

// Exit status of a start that ended before the event loop ran.
enum EStartUpExit : int
{
    START_UP_EXIT_HANDED_OVER = 0, // another copy runs and was asked to show its login window
    START_UP_EXIT_HELP = 0,        // "-h": the usage text was asked for
    START_UP_EXIT_FAILED = 1,      // another copy runs but could not be reached, or wx did not start
    START_UP_EXIT_USAGE = 2        // a command line that is not understood
};

class CClientApp : public wxApp
{
public:
    CClientApp();
    ~CClientApp() override;

    bool OnInit() override;
    int OnExit() override;
    int FilterEvent(wxEvent& event) override;
    // Reports a failed library check on stderr instead of in a modal dialog, so that a damaged
    // settings file can never stop the program at start.
    void OnAssertFailure(const wxChar* file, int line, const wxChar* function, const wxChar* condition,
                         const wxChar* message) override;

    bool IsTrayIconEnabled() const;
    bool IsLargeTrayIconsEnabled() const;
    wxDialUpManager* GetDialUpManager() const;
    bool GetWithProgram() const;
    bool GetForceFile() const;

    // Folder of the running program without a trailing separator; empty when unknown.
    std::string m_ProgramFolder;

    // Why the last OnInit in this process returned false.
    static int GetStartUpExitCode();
    // The command line as main() read it, before the application object exists.
    static void SetCommandLine(const CCommandLine& commandLine);

    // The end of the desktop session (SIGTERM, SIGINT, SIGHUP): ends every modal loop, then logs
    // every session off, closes the login window and leaves the main loop. Windows close only
    // once no modal loop runs on the stack any more.
    void BeginEndOfSession();

private:
    void ApplyCommandLine();
    bool HandOverToRunningCopy();
    void ChooseSettingsStore();
    void InitLocale();
    void SeedRandomGenerator();
    void OnQueryEndSession(wxCloseEvent& event);
    void OnDialUpEvent(wxDialUpEvent& event);
    void InstallEndOfSessionSignals();
    void OnEndOfSessionTimer(wxTimerEvent& event);
    void FinishEndOfSession();
    void CloseWindowsAndSessions();

    std::unique_ptr<wxDialUpManager> m_DialUpManager;
    wxLocale m_Locale;
    std::unique_ptr<wxSingleInstanceChecker> m_InstanceChecker;
    std::unique_ptr<CRemoteServer> m_RemoteServer;
    wxTimer m_EndOfSessionTimer;
    long long m_EndOfSessionStartMs = -1; // -1: the session is not ending
    std::vector<unsigned int> m_SignalSources;

    wxDECLARE_EVENT_TABLE();
};

wxDECLARE_APP(CClientApp);
