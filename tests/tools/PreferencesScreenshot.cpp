// Opens the Preferences window at one page, with sample settings, and saves a picture of it. Run
// under Xvfb by scripts/screenshot-preferences.sh:
// preferences-screenshot "<tree text>" <out.png>
#include "layouts/ServerPreferencesLayouts.h"
#include "preferences/OfflineEmailRecord.h"
#include "preferences/PreferencesDlg.h"
#include "session/RequestCodes.h"
#include "session/ServerRequest.h"
#include "tests/tools/ScreenshotAccount.h"

#include <wx/textctrl.h>
#include <wx/treectrl.h>

#include <memory>

namespace {

// What the server of a sample account answers, and on the Password page the current password typed.
void AnswerServerPage(wxWindow* host)
{
    for (CServerRequest* request : ListOpenRequests()) {
        if (request->GetHeader().m_Code == REQ_CONTACT_PREFS_GET) {
            const std::uint8_t settings[2] = {'N', 'Y'};
            request->ReplayInput(settings, sizeof settings);
        } else if (request->GetHeader().m_Code == REQ_OFFLINE_EMAIL_GET) {
            COfflineEmailRecord record;
            record.m_Enabled = 'Y';
            record.m_Whose = 'B';
            record.m_Format = 'D';
            record.m_Recipient = "alice.springfield@example.org";
            record.m_Sender = "talvera@example.org";
            record.m_Subject = "Messages while you were away";
            record.m_MaxPerDay = 20;
            record.m_Count = 3;
            const auto bytes = record.Write();
            request->ReplayInput(bytes.data(), bytes.size());
        }
    }
    if (auto* current = wxDynamicCast(host->FindWindow(ID_PASSWORD_PAGE_CURRENT), wxTextCtrl))
        current->SetValue("secret");
}

class CScreenshotApp : public CAccountPictureApp
{
protected:
    const char* GetUsage() const override { return "preferences-screenshot \"<page in the tree>\""; }

    wxTopLevelWindow* OpenWindow(const wxString& page) override
    {
        // The server pages' requests are replayed and answered below; nothing leaves the machine.
        CServerRequest::SetReplayMode(true);
        CClientCoreEnvironment environment;
        environment.m_Resolve = [](const std::string&, wxIPV4address& address) {
            return address.Hostname("127.0.0.1");
        };
        m_Account = MakeScreenshotAccount("alice", "secret", 7, environment);
        // Attached when the window opens, so that the tree has its Server branch.
        m_Account->SetDetached(false);
        m_Account->SetFeatureMask({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                   0xFF, 0xFF, 0xFF});
        CPreferenceStore& preferences = m_Account->GetPreferences();
        preferences.m_Logging.m_ChatLocation = "/home/alice/Talvera/Logs";
        preferences.m_Logging.m_ChatLogging = true;
        preferences.m_Logging.m_RoomLogging = true;
        preferences.m_Logging.m_URLHistory = true;
        preferences.m_FileSharing.m_ShareFolder = "/home/alice/Shared with friends";
        preferences.m_StatusProfile.SetStatusProfile(
            "Boat builder in Springfield. Out on the water most weekends - ask me about oak and knots.");

        CPreferencesDlg* dialog = ShowPreferencesDlg(m_Account.get(), nullptr);
        const wxTreeItemId item = dialog->FindItem(page);
        if (!item.IsOk()) {
            dialog->Destroy();
            return nullptr;
        }
        dialog->GetTree()->SelectItem(item);
        AnswerServerPage(dialog->GetHostPanel());
        return dialog;
    }
};

} // namespace

wxIMPLEMENT_APP_NO_MAIN(CScreenshotApp);

int main(int argc, char** argv)
{
    return wxEntry(argc, argv);
}
