// Opens the shared-files browser with a contact's list of folders and files (a folder chosen and
// one of its files selected), or the "Shared File Request" window with three requested files,
// and saves a picture of it.
// Run under Xvfb by scripts/screenshot-sharing.sh: sharing-screenshot browser|approval <out.png>
#include "core/XmlMessage.h"
#include "tests/tools/ScreenshotAccount.h"
#include "transfer/SharedFileRequestDlg.h"
#include "transfer/SharedFilesFrame.h"
#include "transfer/TransferPlatform.h"

#include <wx/listctrl.h>
#include <wx/treectrl.h>

namespace {

// Four texts, as neighbouring literals join into one until a comma. Within a text "|" parts the
// files and "*" parts a path from its size, so "/notes.txt*812 bytes" is a file outside any
// folder. The last text holds just "**".
const char* const kList[] = {
    "/Holidays/2023 Lake Garda/IMG_0412.jpg*2.31 MB|/Holidays/2023 Lake Garda/IMG_0413.jpg*2.28 MB|"
    "/Holidays/2023 Lake Garda/IMG_0420.jpg*2.64 MB|/Holidays/2023 Lake Garda/panorama.jpg*8.93 MB|"
    "/Holidays/2023 Lake Garda/route.gpx*184.20 kB|/Holidays/2024 Coast/beach.jpg*3.02 MB",
    "/Music/Jazz/Blue in Green.flac*24.61 MB|/Music/Jazz/So What.flac*61.07 MB|"
    "/Music/Rock/Highway Song.mp3*7.42 MB|/Recipes/bread.txt*2.05 kB|/Recipes/lasagne.pdf*512.00 kB",
    "/Work/budget 2024.xlsx*73.50 kB|/Work/minutes.txt*18.00 kB|/Work/slides.odp*5.00 MB|/notes.txt*812 bytes",
    "**"};

// OpenWindow replaces the sending function before any window opens, and then either feeds the list
// texts to the browser or hands three file names to the request window. The inherited Release
// frees the account.
class CScreenshotApp : public CAccountPictureApp
{
protected:
    const char* GetUsage() const override { return "sharing-screenshot browser|approval"; }

    wxTopLevelWindow* OpenWindow(const wxString& kind) override
    {
        m_Account = MakeScreenshotAccount("alice", "secret", 7);
        m_Account->SetFeatureMask({{1}});
        m_Account->GetPreferences().m_Chat.m_StealFocus = true;
        // Nothing leaves the machine.
        GetFileTransferPlatform().m_Send = [](CClientCore&, const ContactPtr&, std::unique_ptr<CXmlMessage>) {};
        auto bob = std::make_shared<CContact>(8, "bob", "Bobby", 'D', 0, false, 'D', 'D', -1, 0);
        // Bob is made here and not added to the contact list; he is set online before either
        // window is opened for him.
        bob->SetOnline(true, 0);
        if (kind == "browser")
            return ShowBrowser(bob);
        if (kind == "approval") {
            const std::vector<std::string> names{"/Holidays/2023 Lake Garda/panorama.jpg", "/Music/Jazz/So What.flac",
                                                 "/Work/budget 2024.xlsx"};
            std::vector<std::string> paths;
            // Names and paths run in parallel, one path for each name in the same order. The names
            // begin with a slash, so plain joining gives "/srv/share/Work/budget 2024.xlsx".
            for (const std::string& name : names)
                paths.push_back("/srv/share" + name);
            return CSharedFileRequestDlg::Open(*m_Account, bob, names, paths, nullptr);
        }
        return nullptr;
    }

private:
    wxTopLevelWindow* ShowBrowser(const ContactPtr& bob)
    {
        CSharedFilesFrame* frame = ShowSharedFiles(*m_Account, bob);
        if (!frame)
            return nullptr;
        // The texts go in one by one in array order, and the folder list is read only after the
        // last of them.
        for (const char* text : kList)
            frame->ReceiveText(text);
        // The first holiday folder, its panorama selected.
        const CSharedFileList& list = frame->GetList();
        // The folder is looked up by name, since its index depends on how the frame numbers the
        // folders it receives. If the name isn't found, folder 0 is shown.
        int garda = 0;
        for (std::size_t folder = 0; folder < list.GetFolders().size(); ++folder)
            if (list.GetFolder(static_cast<int>(folder)).m_Name == "2023 Lake Garda")
                garda = static_cast<int>(folder);
        wxTreeCtrl* tree = frame->GetTree();
        tree->ExpandAll();
        // The folder is chosen before the file rows are touched, because the rows belong to the
        // chosen folder.
        tree->SelectItem(frame->GetFolderItem(garda));
        wxListCtrl* files = frame->GetFileList();
        files->SetItemState(0, 0, wxLIST_STATE_SELECTED);
        const long state = wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED;
        // Row 3 is the fourth Lake Garda file in the texts, panorama.jpg. Passing the same bits as
        // state and mask sets both selection and focus, after the line above has cleared row 0.
        files->SetItemState(3, state, state);
        frame->SetStatusText(_("Navigate the files using the tree; files are requested from the list on the right."));
        return frame;
    }
};

} // namespace

wxIMPLEMENT_APP_NO_MAIN(CScreenshotApp);

int main(int argc, char** argv)
{
    return wxEntry(argc, argv);
}
