// Opens the login window with two remembered users (one completed as if typed) and saves a
// picture of it, then one of the Server Setup dialog and one of Server Unreachable. Run under Xvfb by
// scripts/screenshot-login.sh: login-screenshot <login.png> x, login-screenshot --setup <setup.png>
// or login-screenshot --unreachable <unreachable.png>
#include "core/SecretStore.h"
#include "session/AppServices.h"
#include "session/LoginFrame.h"
#include "session/LoginWindowRules.h"
#include "session/ServerSetupDlg.h"
#include "session/ServerUnreachableDlg.h"
#include "tests/tools/WindowPicture.h"

#include <wx/app.h>
#include <wx/combobox.h>
#include <wx/fileconf.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/timer.h>

#include <cstdio>
#include <map>
#include <memory>

namespace {

// Remembered passwords for the picture only.
class CPictureSecrets : public CSecretStore
{
public:
    // Always available, so the login window finds a working store whether or not the system has
    // one.
    bool IsAvailable() override { return true; }
    bool Store(const std::string& user, const std::string& password) override
    {
        m_Secrets[user] = password;
        return true;
    }
    // An unknown user gives an empty optional, which differs from a stored password that is empty.
    std::optional<std::string> Lookup(const std::string& user) override
    {
        auto found = m_Secrets.find(user);
        return found == m_Secrets.end() ? std::nullopt : std::optional<std::string>(found->second);
    }
    bool Remove(const std::string& user) override
    {
        m_Secrets.erase(user);
        return true;
    }
    std::map<std::string, std::string> m_Secrets;
};

class CScreenshotApp : public wxApp
{
public:
    // Sets up a private configuration and secret store first, because the windows read them, then
    // opens one window and leaves a one-shot timer to take the picture and end the main loop.
    bool OnInit() override
    {
        // Both arguments are required in every mode, which is why the login picture is run with a
        // placeholder as its second one.
        if (argc < 3) {
            std::fprintf(stderr, "usage: login-screenshot <login.png> x | --setup <setup.png> | --unreachable <unreachable.png>\n");
            return false;
        }
        m_Output = argv[1];
        m_SetupOutput = argv[2];
        wxInitAllImageHandlers();
        m_ConfigPath = wxFileName::CreateTempFileName("talvera-shot");
        // With only the local file in use, the run neither reads nor changes the settings of the
        // user who starts it.
        auto* config = new wxFileConfig(wxString(), wxString(), m_ConfigPath, wxString(), wxCONFIG_USE_LOCAL_FILE);
        // The verifier is made from the same password that the secret store holds for alice below;
        // bob is remembered without one.
        config->Write("/_UserList/alice", wxString(LoginRules::MakePasswordVerifier("secret", 10)));
        config->Write("/_UserList/bob", "");
        config->Write("/ShowDetachedLogin", true);
        wxConfigBase::Set(config);
        auto secrets = std::make_unique<CPictureSecrets>();
        // Filled while the pointer is still ours; SetSecretStore takes ownership on the next line.
        secrets->m_Secrets["alice"] = "secret";
        SetSecretStore(std::move(secrets));
        GetApplicationState().m_TrayIconEnabled = false;

        if (m_Output == "--setup" || m_Output == "--unreachable") {
            // A process of its own, so that the picture shows a freshly drawn screen.
            wxDialog* setup = m_Output == "--setup" ? static_cast<wxDialog*>(new CServerSetupDlg(nullptr))
                                                    : new CServerUnreachableDlg(nullptr);
            setup->Move(20, 20);
            setup->Show();
            // The picture is taken from the timer, 1500 ms after Show, so that the main loop has
            // had time to draw the window. The dialog is destroyed only after it has been saved.
            m_Timer.Bind(wxEVT_TIMER, [this, setup](wxTimerEvent&) {
                m_Result = SaveWindowPicture(setup, m_SetupOutput) ? 0 : 1;
                setup->Destroy();
                ExitMainLoop();
            });
            m_Timer.StartOnce(1500);
            return true;
        }
        CLoginFrame* window = ShowLoginFrame(false, true);
        window->Move(20, 20);
        // "al" is the start of alice, the remembered name that the box can complete.
        window->GetUsernameBox()->SetValue("al");
        m_Timer.Bind(wxEVT_TIMER, [this, window](wxTimerEvent&) {
            m_Result = SaveWindowPicture(window, m_Output) ? 0 : 1;
            CloseLoginFrame();
            ExitMainLoop();
        });
        m_Timer.StartOnce(1500);
        return true;
    }

    int OnExit() override
    {
        // Set(nullptr) hands back the current configuration object, which is ours to delete.
        // Deleting it can still write pending changes to its file, so the file is removed
        // afterwards.
        delete wxConfigBase::Set(nullptr);
        wxRemoveFile(m_ConfigPath);
        return m_Result;
    }

private:
    wxString m_Output;
    wxString m_SetupOutput;
    wxString m_ConfigPath;
    wxTimer m_Timer;
    int m_Result = 1;
};

} // namespace

wxIMPLEMENT_APP_NO_MAIN(CScreenshotApp);

int main(int argc, char** argv)
{
    return wxEntry(argc, argv);
}
