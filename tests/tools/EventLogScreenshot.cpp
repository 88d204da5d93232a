// Opens an Event Log window with sample lines and saves a picture of it, so that a person can
// see what the window looks like without logging in; with "--full", the window after more
// lines than it keeps. Run under Xvfb by scripts/screenshot-eventlog.sh:
// eventlog-screenshot <output.png> [--full]
#include "core/AccountServices.h"
#include "core/EventLog.h"
#include "core/EventLogDlg.h"
#include "core/EventLogEntry.h"
#include "core/PreferenceStore.h"
#include "tests/tools/WindowPicture.h"

#include <wx/app.h>
#include <wx/fileconf.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/timer.h>

#include <cstdio>
#include <memory>

namespace {

// The one id the account lookup below answers to; any other gets no account.
constexpr std::int32_t kAccount = 1;

class CScreenshotApp : public wxApp
{
public:
    // Prepares everything the log window asks for, fills it and leaves the picture to a timer.
    // Returning false ends the program without entering the event loop.
    bool OnInit() override
    {
        if (argc < 2) {
            std::fprintf(stderr, "usage: eventlog-screenshot <output.png> [--full]\n");
            return false;
        }
        m_Output = argv[1];
        wxInitAllImageHandlers();
        // A fresh temporary file backs the configuration, so the run neither reads nor changes a
        // user's own settings.
        m_Config = std::make_unique<wxFileConfig>(wxString(), wxString(),
                                                  wxFileName::CreateTempFileName("talvera-shot"), wxString(),
                                                  wxCONFIG_USE_LOCAL_FILE);
        m_Preferences = std::make_unique<CPreferenceStore>(m_Context);
        // Installed before the window is requested, since the window belongs to an account that is
        // found through it. The view carries plain pointers to members of this object, so both the
        // configuration and the preferences must exist by now.
        GetAccountServices().m_FindAccount = [this](std::int32_t id) -> std::optional<CAccountView> {
            if (id != kAccount)
                return std::nullopt;
            CAccountView view;
            view.m_UserId = kAccount;
            view.m_Username = "alice";
            view.m_Preferences = m_Preferences.get();
            view.m_Config = m_Config.get();
            view.m_NodePath = "/alice";
            return view;
        };

        CEventLogDlg* window = GetEventLogDlg(kAccount);
        if (!window)
            return false;
        window->Move(20, 20);
        const CContactSnapshot tobin{"Tobin Ashgrove", false};
        const CContactSnapshot carol{"Carol", false};
        const CContactSnapshot dave{"dave.k", false};
        // A null contact makes an entry that concerns the account itself; the others point to one
        // of the snapshots above.
        PostEventLogEntry(kAccount, nullptr, "Logged in to server", "");
        PostEventLogEntry(kAccount, &tobin, "Signed on", "192.168.1.20");
        PostEventLogEntry(kAccount, &carol, "Direct connection established", "10.0.0.7");
        PostEventLogEntry(kAccount, &dave, "Went away", "");
        PostEventLogEntry(kAccount, &tobin, "Voice chat requested", "");
        PostEventLogEntry(kAccount, &carol, "Connection lost", "10.0.0.7");
        if (argc > 2 && argv[2] == "--full") {
            // A contact that came and went all day long, before the lines above arrive.
            CEventLogEntry entry;
            entry.m_HasContact = true;
            entry.m_Alias = "dave.k";
            entry.m_Detail = "10.0.0.9";
            // Goes 37 entries past the limit. Even numbers connect and odd ones disconnect, one
            // second apart: entry 0 is established at 1700000000, entry 1 lost at 1700000001.
            for (std::size_t i = 0; i < CEventLogDlg::MaxEntries + 37; ++i) {
                entry.m_Event = i % 2 == 0 ? "Direct connection established" : "Connection lost";
                entry.m_Time = 1700000000 + static_cast<std::time_t>(i);
                window->AddEntry(entry);
            }
        }
        ShowEventLogDlg(kAccount);

        m_Timer.Bind(wxEVT_TIMER, [this, window](wxTimerEvent&) { Capture(window); });
        // The picture has to wait for the event loop, which starts after OnInit() returns. The 1.5
        // seconds leave time for posted entries to arrive and for the window to be painted.
        m_Timer.StartOnce(1500);
        return true;
    }

    int OnExit() override
    {
        // Drops the lookup while the members its lambda points to still exist.
        GetAccountServices() = CAccountServices();
        return m_Result;
    }

private:
    void Capture(CEventLogDlg* window)
    {
        // Saved before the window is closed, as the picture is taken from it. Leaving the loop
        // then leads to OnExit(), which returns this result as the exit code.
        m_Result = SaveWindowPicture(window, m_Output) ? 0 : 1;
        CloseEventLogDlg(kAccount);
        ExitMainLoop();
    }

    wxString m_Output;
    // Declared before the preference store built on it, so that it is destroyed after the store.
    CPreferenceContext m_Context;
    std::unique_ptr<wxFileConfig> m_Config;
    std::unique_ptr<CPreferenceStore> m_Preferences;
    wxTimer m_Timer;
    // Starts as failure, so a run that ends before Capture() does not report success.
    int m_Result = 1;
};

} // namespace

wxIMPLEMENT_APP_NO_MAIN(CScreenshotApp);

int main(int argc, char** argv)
{
    return wxEntry(argc, argv);
}
