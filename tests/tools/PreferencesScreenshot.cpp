// Opens the Preferences window at one page, with sample settings, and saves a picture of it. Run
// under Xvfb by scripts/screenshot-preferences.sh:
// preferences-screenshot "<tree text>" <out.png>
#include "preferences/PreferencesDlg.h"
#include "tests/tools/ScreenshotAccount.h"

#include <wx/treectrl.h>

#include <memory>

namespace {

class CScreenshotApp : public CAccountPictureApp
{
protected:
    const char* GetUsage() const override { return "preferences-screenshot \"<page in the tree>\""; }

    wxTopLevelWindow* OpenWindow(const wxString& page) override
    {
        m_Account = MakeScreenshotAccount("alice", "secret", 7);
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
        return dialog;
    }
};

} // namespace

wxIMPLEMENT_APP_NO_MAIN(CScreenshotApp);

int main(int argc, char** argv)
{
    return wxEntry(argc, argv);
}
