// Opens one of the contact list's small windows and saves a picture of it: the contact alert
// window, the alert settings window of a contact or of a group, or the contact-icon question.
// Run under Xvfb by scripts/screenshot-contact-alerts.sh:
//   contact-alert-screenshot alert|settings|groupsettings|icon <out.png>
#include "contacts/ContactAlertDlg.h"
#include "contacts/ContactAlertSetDlg.h"
#include "contacts/ContactIconDlg.h"
#include "session/ClientCore.h"
#include "tests/tools/ScreenshotAccount.h"

#include <wx/filename.h>

#include <memory>

namespace {

constexpr std::int32_t kAccountId = 7;

// A contact icon as a peer might send one: a face on a coloured ground.
wxImage IconPicture()
{
    wxImage image(48, 48);
    // Later rectangles paint over earlier ones, so the ground comes first and the eyes and mouth
    // last. The face is centred: 12 + 24 + 12 and 10 + 28 + 10 both make 48. The eyes span 17 to
    // 20 and 27 to 30, evenly about the middle.
    image.SetRGB(wxRect(0, 0, 48, 48), 70, 130, 180);
    image.SetRGB(wxRect(12, 10, 24, 28), 250, 210, 160);
    image.SetRGB(wxRect(17, 18, 4, 4), 40, 40, 40);
    image.SetRGB(wxRect(27, 18, 4, 4), 40, 40, 40);
    image.SetRGB(wxRect(18, 29, 12, 3), 160, 60, 60);
    return image;
}

class CScreenshotApp : public CAccountPictureApp
{
protected:
    const char* GetUsage() const override { return "contact-alert-screenshot alert|settings|groupsettings|icon"; }

    wxTopLevelWindow* OpenWindow(const wxString& kind) override
    {
        m_Account = MakeScreenshotAccount("alice", "secret", kAccountId);
        m_Account->LoadPreferences();
        CContactList& list = m_Account->GetContactList();
        list.AddGroup("Project Atlas");
        const ContactPtr bob = list.AddContact("bob", 1000, "Project Atlas", "Bob Marchetti-Lindqvist", false, 'D', 0,
                                               false, 'D', 'D', -1, 0);
        const ContactPtr carol =
            list.AddContact("carol", 1001, "Project Atlas", "Carol", false, 'D', 0, false, 'D', 'D', -1, 0);
        // Just a long path to show in the settings; no sound file is created here.
        const wxString sound = wxFileName::GetTempDir() + "/Sounds/Project Atlas/bob-is-here.wav";
        bob->SetAlertSettings(true, true, true, true, sound.utf8_string());
        // Differs from Bob's settings in the second flag, so the group's window has to deal with
        // members that disagree on one setting and agree on the rest.
        carol->SetAlertSettings(true, false, true, true, sound.utf8_string());
        // Answers with this account whatever id is asked for. The lambda holds this, so Release()
        // has to take it out again.
        ContactAlertEnvironment().m_FindAccount = [this](std::int32_t) { return m_Account.get(); };

        if (kind == "alert") {
            auto* alert = new CContactAlertDlg(nullptr, *m_Account, bob);
            alert->ShowAway();
            m_Window = alert;
        } else if (kind == "settings") {
            // A contact with an empty group name asks for the contact's settings; the next branch
            // passes no contact and names the group instead.
            m_Window = new CContactAlertSetDlg(nullptr, *m_Account, bob, std::string());
        } else if (kind == "groupsettings") {
            m_Window = new CContactAlertSetDlg(nullptr, *m_Account, nullptr, "Project Atlas");
        } else if (kind == "icon") {
            auto* dialog = new CContactIconDlg(m_Account.get(), nullptr, wxID_ANY,
                                               "Accept contact icon from Bob Marchetti-Lindqvist?", IconPicture());
            dialog->Show();
            m_Window = dialog;
        }
        // Still null when the kind matched none of the branches.
        return m_Window.get();
    }

    void Release() override
    {
        // The window goes first because it refers to the account, then the lookup that reads
        // m_Account, and the base class's release comes last. If the window has already been
        // destroyed, the weak reference is null and delete does nothing.
        delete m_Window.get();
        ContactAlertEnvironment() = CContactAlertEnvironment();
        CAccountPictureApp::Release();
    }

private:
    wxWeakRef<wxTopLevelWindow> m_Window;
};

} // namespace

wxIMPLEMENT_APP_NO_MAIN(CScreenshotApp);

int main(int argc, char** argv)
{
    return wxEntry(argc, argv);
}
