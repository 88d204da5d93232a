// Opens the File Transfer Manager with rows in several states, the "Send file to" window with a
// file and a description, or the incoming-file window of an offer, and saves a picture of it.
// Run under Xvfb by scripts/screenshot-transfer.sh: transfer-screenshot manager|sendfile|incoming <out.png>
#include "core/XmlMessage.h"
#include "support/FakeTransferEngine.h"
#include "tests/tools/ScreenshotAccount.h"
#include "transfer/FileTransferManager.h"
#include "transfer/IncomingFileDlg.h"
#include "transfer/SendFileDlg.h"
#include "transfer/TransferPlatform.h"

#include <wx/filename.h>
#include <wx/listctrl.h>
#include <wx/textctrl.h>

#include <fcntl.h>
#include <unistd.h>

namespace {

// A fixed clock for the transfers: it is installed as the platform's time, and Progress counts
// start times back from it, so the elapsed times are the same on every run.
constexpr std::int64_t kNow = 1700000000;

// The fake engine holds the transfers and the real model and manager show them. A row is made by
// changing the engine's transfer first and then telling the model what happened, in the order a
// real transfer would report it.
class CScreenshotApp : public CAccountPictureApp
{
protected:
    const char* GetUsage() const override { return "transfer-screenshot manager|sendfile|incoming"; }

    wxTopLevelWindow* OpenWindow(const wxString& kind) override
    {
        m_Account = MakeScreenshotAccount("alice", "secret", 7);
        char pattern[] = "/tmp/talvera-transfer-picture-XXXXXX";
        if (const char* made = ::mkdtemp(pattern))
            m_Folder = made;
        // Set before the manager is made, so that it and its model see the fixed time from the
        // start.
        GetFileTransferPlatform().m_Now = [] { return kNow; };
        m_Bob = MakeContact(8, "bob", "Bobby");
        m_Carol = MakeContact(9, "carol", "Carol");
        auto engine = std::make_unique<CFakeTransferEngine>();
        // The manager takes ownership of the engine on the next line. This plain pointer is kept
        // to steer the transfers and is valid only while the manager keeps the engine.
        m_Engine = engine.get();
        m_Manager = new CFileTransferManager(*m_Account, std::move(engine));
        if (kind == "manager")
            return ShowManager();
        if (kind == "sendfile") {
            CSendFileDlg* window = CSendFileDlg::Open(nullptr, *m_Account, m_Bob,
                                                      MakeFile("Quarterly report (final).pdf", 2457600), false);
            window->GetDescriptionBox()->ChangeValue("The figures we spoke about, with the charts on page 4.");
            return window;
        }
        if (kind == "incoming") {
            m_Account->GetPreferences().m_Chat.m_StealFocus = true;
            // The engine must know the offer before the model hears of it: Incoming gives the id,
            // OnIncoming reports it, and then the window can be found by that id.
            const int id = m_Engine->Incoming(m_Bob, "holiday photos.zip", 48234496,
                                              "All the pictures from the lake, sorted by day.");
            m_Manager->GetModel()->OnIncoming(id);
            return m_Manager->FindIncomingDialog(id);
        }
        return nullptr;
    }

    void Release() override
    {
        if (!m_Folder.empty())
            wxFileName::Rmdir(m_Folder, wxPATH_RMDIR_RECURSIVE);
        CAccountPictureApp::Release();
    }

private:
    static ContactPtr MakeContact(std::int32_t id, const std::string& name, const std::string& alias)
    {
        auto contact = std::make_shared<CContact>(id, name, alias, 'D', 0, false, 'D', 'D', -1, 0);
        contact->SetOnline(true, 0);
        return contact;
    }

    // A file of that size without writing it (the blocks stay a hole).
    std::string MakeFile(const std::string& name, off_t size)
    {
        const std::string path = m_Folder + "/" + name;
        // O_TRUNC empties an existing file and ftruncate then stretches it to the wanted size, so
        // even a large file takes next to no space. On failure the path is still returned, with
        // the file missing or of the wrong size.
        const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (file >= 0) {
            if (::ftruncate(file, size) != 0)
                std::perror("ftruncate");
            ::close(file);
        }
        return path;
    }

    int Upload(const ContactPtr& to, const std::string& name, off_t size)
    {
        int id = 0;
        // OfferFile gives the new id back through the pointer; if it sets none, the result is 0.
        m_Manager->GetModel()->OfferFile(to, MakeFile(name, size), std::string(), false, &id);
        return id;
    }

    // Data flowed for `seconds` and reached `position`.
    void Progress(int id, std::uint32_t position, int seconds)
    {
        // The id must already be known to the engine, since the result is used without a check for
        // null.
        CFileTransfer& transfer = *m_Engine->GetTransfer(id);
        m_Engine->Find(id)->m_Connected = true;
        transfer.m_Decision = CFileTransfer::DecisionAccepted;
        // Moves the start back so that position and time fit together: 1015808 bytes in 8 seconds
        // make an average of 126976 bytes a second.
        transfer.m_StartTime = static_cast<std::int32_t>(kNow - seconds);
        transfer.m_Position = position;
        // The model is told only now, when the engine's transfer already has its new state.
        m_Manager->GetModel()->OnQueued(id);
        m_Manager->GetModel()->OnProgress(id);
    }

    wxTopLevelWindow* ShowManager()
    {
        CFileTransferModel& model = *m_Manager->GetModel();

        const int sending = Upload(m_Bob, "Quarterly report.pdf", 2457600);
        model.OnConnected(sending);
        Progress(sending, 1015808, 8);

        const int complete = Upload(m_Carol, "minutes.txt", 18432);
        // The position equals the file size, 18432, so the row is full before OnComplete is
        // reported.
        Progress(complete, 18432, 1);
        model.OnComplete(complete);

        const int dropped = Upload(m_Bob, "slides.odp", 5242880);
        model.OnConnected(dropped);
        Progress(dropped, 1310720, 4);
        // The transfer stops at 1310720 of 5242880 bytes, a quarter. The engine's flag is cleared
        // before the model hears of the break, so both agree.
        m_Engine->Find(dropped)->m_Connected = false;
        model.OnDisconnected(dropped);

        // One upload at a time: the next waits in the local queue.
        m_Account->GetPreferences().m_FileTransfer.m_MaxUploads = 1;
        // The limit was lowered after the three uploads above had begun, so it holds back this one
        // and not them; the first is still running and takes up the one place.
        Upload(m_Carol, "budget.xlsx", 73728);

        // Received without asking: the receive loop chose the path in the receive folder.
        const int receiving = m_Engine->Incoming(m_Carol, "holiday photos.zip", 48234496);
        m_Engine->GetTransfer(receiving)->SetPath(m_Folder + "/holiday photos.zip");
        // OnIncoming is left out here, unlike for the declined offer below, so this row starts
        // without a question to the user.
        model.OnStarting(receiving);
        Progress(receiving, 20971520, 30);

        const int declined = m_Engine->Incoming(m_Bob, "setup.exe", 104857600);
        // Reporting the offer is what opens its window. Declining goes through that window if
        // there is one, and OnRefused then puts the refusal into the model.
        model.OnIncoming(declined);
        if (CIncomingFileDlg* dialog = m_Manager->FindIncomingDialog(declined))
            dialog->Decline();
        model.OnRefused(declined);

        model.Select(0);
        // The row is selected in the model and in the list control, so that both point at the same
        // row.
        m_Manager->GetList()->SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
        m_Manager->SetSize(m_Manager->FromDIP(wxSize(780, 250)));
        m_Manager->ShowAndRaise();
        return m_Manager;
    }

    std::string m_Folder;
    ContactPtr m_Bob;
    ContactPtr m_Carol;
    CFakeTransferEngine* m_Engine = nullptr;
    CFileTransferManager* m_Manager = nullptr;
};

} // namespace

wxIMPLEMENT_APP_NO_MAIN(CScreenshotApp);

int main(int argc, char** argv)
{
    return wxEntry(argc, argv);
}
