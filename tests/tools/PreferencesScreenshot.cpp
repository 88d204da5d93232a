// Opens the Preferences window at one page, with sample settings, and saves a picture of it. Run
// under Xvfb by scripts/screenshot-preferences.sh:
// preferences-screenshot "<tree text>" <out.png>
#include "layouts/ConversationPreferencesLayouts.h"
#include "layouts/ServerPreferencesLayouts.h"
#include "preferences/ConversationPage.h"
#include "preferences/OfflineEmailRecord.h"
#include "preferences/PreferencesDlg.h"
#include "session/RequestCodes.h"
#include "session/ServerRequest.h"
#include "tests/tools/ScreenshotAccount.h"

#include <wx/ffile.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/listbox.h>
#include <wx/textctrl.h>
#include <wx/treectrl.h>

#include <cstdlib>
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
// A program folder of the run's own with alert sounds in "Sounds", so that the Alerts page shows
// its files; removed at exit.
class CSoundsFolder
{
public:
    CSoundsFolder()
    {
        char pattern[] = "/tmp/Talvera-XXXXXX";
        if (const char* made = ::mkdtemp(pattern))
            m_Folder = made;
        if (m_Folder.empty() || !wxMkdir(m_Folder + "/Sounds"))
            return;
        // A short, silent 16-bit wave.
        static const unsigned char kWave[] = {'R', 'I', 'F', 'F', 52,  0,   0,   0,   'W', 'A', 'V', 'E', 'f', 'm', 't',
                                              ' ', 16,  0,   0,   0,   1,   0,   1,   0,   64,  31,  0,   0,   128, 62,
                                              0,   0,   2,   0,   16,  0,   'd', 'a', 't', 'a', 16,  0,   0,   0};
        for (const char* name : {"New.wav", "Received.wav", "Conf-Received.wav", "Buzz.wav", "Online.wav"}) {
            wxFFile file(m_Folder + "/Sounds/" + name, "wb");
            file.Write(kWave, sizeof kWave);
            const unsigned char silence[16] = {};
            file.Write(silence, sizeof silence);
        }
        m_Context.m_ProgramFolder = m_Folder;
    }
    ~CSoundsFolder()
    {
        if (!m_Folder.empty())
            wxFileName::Rmdir(m_Folder, wxPATH_RMDIR_RECURSIVE);
    }
    const CPreferenceContext& GetContext() const { return m_Context; }

private:
    wxString m_Folder;
    CPreferenceContext m_Context;
};

class CScreenshotApp : public CAccountPictureApp
{
protected:
    const char* GetUsage() const override { return "preferences-screenshot \"<page in the tree>\""; }

    CSoundsFolder m_Sounds;

    wxTopLevelWindow* OpenWindow(const wxString& page) override
    {
        // The server pages' requests are replayed and answered below; nothing leaves the machine.
        CServerRequest::SetReplayMode(true);
        CClientCoreEnvironment environment;
        environment.m_Resolve = [](const std::string&, wxIPV4address& address) {
            return address.Hostname("127.0.0.1");
        };
        environment.m_PreferenceContext = &m_Sounds.GetContext();
        m_Account = MakeScreenshotAccount("alice", "secret", 7, environment);
        // The picture shows the box that only a working tray icon offers.
        CConversationPage::TrayTest() = [](CClientCore&) { return true; };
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
        preferences.m_Macros.Add("brb", "be right back");
        preferences.m_Macros.Add("bbiab", "back in a bit, the kettle is on");
        preferences.m_Macros.Add("sig", "Alice - boats mended, oars carved (%da)");
        preferences.m_AwayMessages.Add("Lunch", "Out to lunch, back at two.");
        preferences.m_AwayMessages.Add("Workshop", "In the workshop - I cannot hear the computer over the saw.");
        preferences.m_AwayMessages.Add("Sailing", "Out on the water until dark. %cd:2030/06/21 days to midsummer.");
        preferences.m_Away.m_AwayIdle = true;
        preferences.m_Away.m_AwayIdleMinutes = 15;
        preferences.m_Away.m_AwayIdleMessage = "Workshop";

        CPreferencesDlg* dialog = ShowPreferencesDlg(m_Account.get(), nullptr);
        const wxTreeItemId item = dialog->FindItem(page);
        if (!item.IsOk()) {
            dialog->Destroy();
            return nullptr;
        }
        dialog->GetTree()->SelectItem(item);
        AnswerServerPage(dialog->GetHostPanel());
        // The saved-records pages show their first record in the editor.
        for (int id : {ID_MACROS_PAGE_LIST, ID_AWAY_PAGE_LIST}) {
            auto* list = wxDynamicCast(dialog->GetHostPanel()->FindWindow(id), wxListBox);
            if (list && !list->IsEmpty()) {
                list->SetSelection(0);
                wxCommandEvent picked(wxEVT_LISTBOX, id);
                picked.SetEventObject(list);
                picked.SetInt(0);
                list->GetEventHandler()->ProcessEvent(picked);
            }
        }
        return dialog;
    }
};

} // namespace

wxIMPLEMENT_APP_NO_MAIN(CScreenshotApp);

int main(int argc, char** argv)
{
    return wxEntry(argc, argv);
}
