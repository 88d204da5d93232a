// Windows after a peer flooded them, and saves a picture of one: a single conversation window
// whose status line counts the buzzes that did not alert and whose display shows a 1 MB message
// cut; the same window on a full disk, its status line telling that the log could not be
// written; the conference list of an answer with more rooms than it lists. Every line comes
// through the window's own handling of what arrived. Run under Xvfb by
// scripts/screenshot-flood.sh: flood-screenshot buzzes|full-disk|rooms <out.png>
#include "conversations/ChatRoomListDlg.h"
#include "conversations/ChatSingleDlg.h"
#include "conversations/ChatWindowPlatform.h"
#include "core/ChatTextCtrl.h"
#include "core/XmlDocument.h"
#include "peer/PeerMessageCodec.h"
#include "session/ClientCore.h"
#include "session/SessionEvents.h"
#include "support/FakeFileLayer.h"
#include "tests/tools/ScreenshotAccount.h"

#include <wx/filename.h>
#include <wx/listbox.h>

#include <ctime>
#include <memory>
#include <string>

namespace {

constexpr std::int32_t kAlice = 7;
constexpr std::int32_t kBob = 8;

void Deliver(wxWindow* window, const std::string& xml)
{
    auto* event = new CSessionEvent(EVT_XML_MESSAGE, kBob);
    event->SetPayload(ParsePeerMessage(xml, kBob));
    wxQueueEvent(window, event);
}

std::string Message(const std::string& text, int number)
{
    return "<ConvMsg><Msg>" + text + "</Msg><Number>" + std::to_string(number) + "</Number></ConvMsg>";
}

class CScreenshotApp : public CAccountPictureApp
{
protected:
    const char* GetUsage() const override { return "flood-screenshot buzzes|full-disk|rooms"; }

    wxTopLevelWindow* OpenWindow(const wxString& kind) override
    {
        m_Account = MakeScreenshotAccount("alice", "secret", kAlice);
        CClientCore& account = *m_Account;
        account.GetContactList().AddGroup("Friends");
        ContactPtr bob = account.GetContactList().AddContact("bob", kBob, "Friends", "Bobby", false, 'D', 0, false,
                                                             'D', 'D', 120, 0);
        bob->SetOnline(true, 2);
        // No pop-ups beside the window, and a clock that stands still: every buzz after the first
        // comes within the interval.
        CChatWindowPlatform& platform = GetChatWindowPlatform();
        platform.m_ShowPopup = [](CClientCore&, const ContactPtr&, wxWindow*, int, const wxString&,
                                  const wxString&) {};
        platform.m_Now = [] { return static_cast<std::int64_t>(std::time(nullptr)); };
        if (kind == "rooms") {
            auto* frame = new CChatRoomListDlg(account, bob, nullptr);
            std::string rooms;
            for (int room = 10040; room > 0; --room)
                rooms += "<ChatRoom Name=\"Room " + std::to_string(room) + "\"><ChatID>Room" + std::to_string(room) +
                         "</ChatID></ChatRoom>";
            auto* event = new CSessionEvent(EVT_XML_MESSAGE, kBob);
            event->SetPayload(ParsePeerMessage("<ChatRoomList>" + rooms + "</ChatRoomList>", kBob));
            wxQueueEvent(frame, event);
            // Scrolled to its end, where the line about the rooms left out stands.
            frame->CallAfter([frame] {
                wxListBox* rooms = frame->GetList();
                rooms->EnsureVisible(static_cast<int>(rooms->GetCount()) - 1);
            });
            return frame;
        }
        auto* window = new CChatSingleDlg(account, bob, false, nullptr);
        if (kind == "buzzes") {
            std::string megabyte;
            while (megabyte.size() < 1048576)
                megabyte += "the quick brown fox jumps over the lazy dog ";
            for (int number = 1; number <= 40; ++number)
                Deliver(window, Message("BUZZ!", number));
            Deliver(window, Message("Here is the whole file:", 41));
            Deliver(window, Message(megabyte, 42));
            Deliver(window, Message("Did it come through?", 43));
        } else if (kind == "full-disk") {
            const wxString folder = wxFileName::CreateTempFileName("flood-logs");
            wxRemoveFile(folder);
            wxFileName::Mkdir(folder);
            CLoggingPreferences& logging = account.GetPreferences().m_Logging;
            logging.m_ChatLocation = folder;
            logging.m_ChatLogging = true;
            m_Disk.m_SpaceLeft = 0;
            m_Scope = std::make_unique<CFakeFileLayer::CScope>(m_Disk);
            Deliver(window, Message("Did you get the minutes?", 1));
            Deliver(window, Message("They are in the shared folder.", 2));
        } else {
            window->Destroy();
            return nullptr;
        }
        window->SetSize(520, 420);
        window->Show();
        return window;
    }

private:
    CFakeFileLayer m_Disk;
    std::unique_ptr<CFakeFileLayer::CScope> m_Scope;
};

} // namespace

wxIMPLEMENT_APP_NO_MAIN(CScreenshotApp);

int main(int argc, char** argv)
{
    return wxEntry(argc, argv);
}
