// Opens the Preferences window at one page, with sample settings, and saves a picture of it. Run
// under Xvfb by scripts/screenshot-preferences.sh:
// preferences-screenshot "<tree text>" <out.png>
// The kind "Window Icons" opens the Themes page and pictures its Window Icons dialog. The sample
// folders, files and theme live in a temporary folder that goes with the run.
#include "core/CryptoKeys.h"
#include "core/EncryptionPreferences.h"
#include "core/ThemeImages.h"
#include "core/ThemeSlots.h"
#include "layouts/ConversationPreferencesLayouts.h"
#include "layouts/ServerPreferencesLayouts.h"
#include "preferences/ConversationPage.h"
#include "preferences/OfflineEmailRecord.h"
#include "preferences/PreferencesDlg.h"
#include "preferences/ThemesPage.h"
#include "preferences/WindowIconsDlg.h"
#include "session/RequestCodes.h"
#include "session/ServerRequest.h"
#include "tests/tools/ScreenshotAccount.h"

#include <wx/dcmemory.h>
#include <wx/dir.h>
#include <wx/ffile.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/listbox.h>
#include <wx/mstream.h>
#include <wx/textctrl.h>
#include <wx/treectrl.h>
#include <wx/wfstream.h>
#include <wx/zipstrm.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace {

// What the server of a sample account answers, and on the Password page the current password typed.
void AnswerServerPage(wxWindow* host)
{
    // Requests with other codes stay open and unanswered. The page must already be selected when
    // this runs, since its requests have to exist before they can be found here.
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
            // The record is turned into bytes and replayed, so the page reads it through the same
            // input path as the settings above.
            const auto bytes = record.Write();
            request->ReplayInput(bytes.data(), bytes.size());
        }
    }
    // On a page without this box FindWindow returns null, the cast passes the null on, and nothing
    // is typed.
    if (auto* current = wxDynamicCast(host->FindWindow(ID_PASSWORD_PAGE_CURRENT), wxTextCtrl))
        current->SetValue("secret");
}

// A theme archive of the built-in pictures in other colours.
void WriteSampleTheme(const wxString& path)
{
    CThemeImages defaults;
    defaults.LoadDefaultImages();
    // The zip stream writes into the file stream, so it is declared second: it is destroyed first
    // and can still write its closing directory to the open file.
    wxFFileOutputStream file(path);
    wxZipOutputStream zip(file);
    for (int slot = 0; slot < kThemeSlotCount; ++slot) {
        const CThemeSlotInfo& info = GetThemeSlotInfo(slot);
        wxImage image = defaults.GetSlotImage(slot);
        // Slots in tray form and slots without a usable picture get no entry, so the archive may
        // hold fewer pictures than there are slots.
        if (info.m_TrayForm || !image.IsOk())
            continue;
        // The hue turns every pixel, the mask colour too: the mask becomes alpha first.
        if (image.HasMask() && !image.HasAlpha())
            image.InitAlpha();
        // wxWidgets takes the angle as a fraction of a full turn, so 0.45 turns the hue by 162
        // degrees. Greys have no hue and stay as they are.
        image.RotateHue(0.45);
        // Starts a new entry and closes the one before it; SaveFile then writes into this entry.
        // The name joins the slot's key and size, so a size of 16 ends in "-16.png".
        zip.PutNextEntry(wxString::Format("%s-%d.png", info.m_Key, info.m_Size));
        image.SaveFile(zip, wxBITMAP_TYPE_PNG);
    }
}

// A small picture as the user's own contact icon: a sail on the water.
void WriteSampleIcon(const wxString& path)
{
    wxBitmap bitmap(64, 64);
    {
        // The inner block ends the drawing context before the bitmap is converted. While a context
        // still holds the bitmap, its contents may not be complete.
        wxMemoryDC dc(bitmap);
        dc.SetBackground(wxBrush(wxColour(170, 210, 240)));
        dc.Clear();
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.SetBrush(wxBrush(wxColour(30, 90, 160)));
        dc.DrawRectangle(0, 44, 64, 20);
        dc.SetBrush(wxBrush(wxColour(120, 70, 30)));
        // Later shapes cover earlier ones. The water starts at row 44 and the hull takes rows 40
        // to 45, so the hull hides the top two rows of water and seems to sit in it.
        dc.DrawRectangle(16, 40, 32, 6);
        dc.SetBrush(*wxWHITE_BRUSH);
        const wxPoint sail[] = {{31, 8}, {31, 38}, {50, 38}};
        dc.DrawPolygon(3, sail);
    }
    bitmap.ConvertToImage().SaveFile(path, wxBITMAP_TYPE_PNG);
}

// The alert sounds as the build lays them beside the program, so that the Alerts page shows what
// a new user sees.
void CopyBuiltSounds(const wxString& folder)
{
    wxDir built(TALVERA_BUILT_SOUNDS);
    wxString name;
    // If the folder can't be opened the loop doesn't start, and the Sounds folder simply stays
    // empty. GetFirst and GetNext put the next file name into the variable and return false when
    // none is left.
    for (bool more = built.IsOpened() && built.GetFirst(&name, "*.wav", wxDIR_FILES); more; more = built.GetNext(&name))
        wxCopyFile(wxString(TALVERA_BUILT_SOUNDS) + "/" + name, folder + "/" + name);
}

// OpenWindow lays out the temporary folder, makes the account, loads and then overwrites its
// preferences, opens the window and selects the page. Only then can the page's requests be
// answered and its lists be filled. Release goes the other way: windows, account, folder.
class CScreenshotApp : public CAccountPictureApp
{
protected:
    const char* GetUsage() const override { return "preferences-screenshot \"<page in the tree>\"|\"Window Icons\""; }

    wxTopLevelWindow* OpenWindow(const wxString& kind) override
    {
        // Comes first because the preference context handed to the account below points into this
        // folder, and the sample settings name files in it.
        MakeSampleFolder();
        // The server pages' requests are replayed and answered below; nothing leaves the machine.
        CServerRequest::SetReplayMode(true);
        CClientCoreEnvironment environment;
        // Lookups succeed here, with the local machine as the address, so that requests can be
        // opened and then replayed. A resolver that returned false would report the server name as
        // unknown.
        environment.m_Resolve = [](const std::string&, wxIPV4address& address) {
            return address.Hostname("127.0.0.1");
        };
        // The environment holds a pointer to this member, so the context has to outlive the
        // account; Release frees the account while the application object still exists.
        environment.m_PreferenceContext = &m_Context;
        m_Account = MakeScreenshotAccount("alice", "secret", 7, environment);
        // The picture shows the box that only a working tray icon offers.
        CConversationPage::TrayTest() = [](CClientCore&) { return true; };
        // Attached when the window opens, so that the tree has its Server branch.
        m_Account->SetDetached(false);
        m_Account->SetFeatureMask({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                   0xFF, 0xFF, 0xFF});
        // Loading comes before the sample values, so that what is loaded cannot replace them.
        m_Account->LoadPreferences();
        FillSamplePreferences();

        // "Window Icons" is no page of the tree: it stands for the Themes page plus the dialog
        // opened from there.
        const bool windowIcons = kind == "Window Icons";
        const wxString page = windowIcons ? wxString("Themes") : kind;
        CPreferencesDlg* dialog = ShowPreferencesDlg(m_Account.get(), nullptr);
        const wxTreeItemId item = dialog->FindItem(page);
        // An unknown page name ends here. The window is already open, so it is destroyed before
        // null is returned.
        if (!item.IsOk()) {
            dialog->Destroy();
            return nullptr;
        }
        // Selecting the item brings up the page, and the steps below look for controls in the host
        // panel and for the page's requests, so they must follow it.
        dialog->GetTree()->SelectItem(item);
        if (!windowIcons) {
            AnswerServerPage(dialog->GetHostPanel());
            ShowFirstSavedRecord(dialog->GetHostPanel());
            return dialog;
        }
        auto* themes = dynamic_cast<CThemesPage*>(dialog->GetCurrentPage());
        if (!themes)
            return nullptr;
        // The dialog works on the theme that the page is editing, and it is the dialog, not the
        // Preferences window behind it, that is returned for the picture.
        auto* icons = new CWindowIconsDlg(*m_Account, dialog->GetHostPanel(), themes->GetWorkingTheme());
        icons->Show();
        return icons;
    }

    void Release() override
    {
        for (wxWindow* window : wxTopLevelWindows)
            window->Destroy();
        CAccountPictureApp::Release();
        // The folder goes last, after the account that was set up to use it. The name is empty if
        // no folder could be made, and then nothing is removed.
        if (!m_Folder.empty())
            wxFileName::Rmdir(m_Folder, wxPATH_RMDIR_RECURSIVE);
    }

private:
    wxString Sample(const wxString& name) const { return m_Folder + "/" + name; }

    // The saved-records pages show their first record in the editor.
    static void ShowFirstSavedRecord(wxWindow* host)
    {
        // A page holds at most the lists it was built with; for an id that isn't there the cast
        // gives null and the loop moves on.
        for (int id : {ID_MACROS_PAGE_LIST, ID_AWAY_PAGE_LIST}) {
            auto* list = wxDynamicCast(host->FindWindow(id), wxListBox);
            if (list && !list->IsEmpty()) {
                list->SetSelection(0);
                // SetSelection sends no event in wxWidgets, so the page would not notice the
                // choice. The event is built by hand, with the list as its source and row 0 as its
                // value, and travels up from the list as a real click's would.
                wxCommandEvent picked(wxEVT_LISTBOX, id);
                picked.SetEventObject(list);
                picked.SetInt(0);
                list->GetEventHandler()->ProcessEvent(picked);
            }
        }
    }

    void MakeSampleFolder()
    {
        // mkdtemp writes the chosen letters over the X's, so the pattern must be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/talvera-preferences-screenshot-XXXXXX";
        if (const char* made = ::mkdtemp(pattern))
            m_Folder = made;
        m_Context.m_ProgramFolder = m_Folder;
        // The folders are made before the files below, which are written straight into them. With
        // wxPATH_MKDIR_FULL a folder that already exists is no error.
        for (const char* folder : {"Logs", "Downloads", "Shared with friends", "Themes", "Keys", "ContactIcons",
                                   "Programs", "Sounds"})
            wxFileName::Mkdir(Sample(folder), wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
        CopyBuiltSounds(Sample("Sounds"));
        WriteSampleTheme(Sample("Themes/Ocean.zip"));
        WriteSampleTheme(Sample("Themes/Sunset.zip"));
        WriteSampleIcon(Sample("sailing.png"));
        // The temporary file object closes at the end of this statement, so the script is on disk
        // before the preferences name it.
        wxFFile(Sample("Programs/file-manager"), "w").Write(wxString("#!/bin/sh\n"));
    }

    void FillSamplePreferences()
    {
        CPreferenceStore& preferences = m_Account->GetPreferences();
        preferences.m_Logging.m_ChatLocation = Sample("Logs");
        preferences.m_Logging.m_ChatLogging = true;
        preferences.m_Logging.m_RoomLogging = true;
        preferences.m_Logging.m_URLHistory = true;
        preferences.m_FileSharing.m_ShareFolder = Sample("Shared with friends");
        preferences.m_FileSharing.m_DisableFileSharing = false;
        preferences.m_FileSharing.m_EnableFileSharing = true;
        preferences.m_FileTransfer.m_DefaultReceivePath = Sample("Downloads");
        preferences.m_FileTransfer.m_AutoReceive = true;
        preferences.m_Helpers.m_FileShellDefault = false;
        preferences.m_Helpers.m_FileShell = Sample("Programs/file-manager");
        preferences.m_ContactListClient.m_AutoAccept = true;
        preferences.m_BuddyIcons.SetOwnIconFile(Sample("sailing.png"), 1700000000);
        preferences.m_BuddyIcons.m_IconStore = Sample("ContactIcons");
        preferences.m_BuddyIcons.m_StoreIcons = true;
        preferences.m_Theme.m_ThemeDirectory = Sample("Themes");
        // Needs the theme directory set on the line above, and the name must match an archive
        // written by MakeSampleFolder, here Ocean.zip without its ending.
        preferences.m_Theme.SetThemeFromZip("Ocean");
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
        // Refers to an away message by its title, so it must match one of the titles added above.
        preferences.m_Away.m_AwayIdleMessage = "Workshop";
        if (CEncryptionPreferences* encryption = GetEncryptionPreferences(preferences)) {
            encryption->SetPublicKeyStore(Sample("Keys"));
            std::string privateText;
            std::string publicText;
            // The private text comes first here, but SetKeyPair takes the public text first. If no
            // pair can be made, the page is shown without one.
            if (CCryptoKeys::GenerateIdentityKeyPair(static_cast<int>(m_Account->GetMaxKeyBits()), privateText,
                                                     publicText))
                encryption->SetKeyPair(publicText, privateText);
        }
    }

    wxString m_Folder;
    CPreferenceContext m_Context;
};

} // namespace

wxIMPLEMENT_APP_NO_MAIN(CScreenshotApp);

int main(int argc, char** argv)
{
    return wxEntry(argc, argv);
}
