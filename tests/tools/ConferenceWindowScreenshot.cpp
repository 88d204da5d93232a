// Opens a conference window with participants in several states and lines from several people, or
// one of the windows around it (Create Conference, Conference Invitation, Invite to Conference,
// the conference list), and saves a picture of it. Run under Xvfb by
// scripts/screenshot-conference-windows.sh:
// conference-window-screenshot room|columns|create|invitation|invite|list <out.png>
#include "conversations/ChatRoomCreateDlg.h"
#include "conversations/ChatRoomDlg.h"
#include "conversations/ChatRoomInvitationDlg.h"
#include "conversations/ChatRoomInviteDlg.h"
#include "conversations/ChatRoomListDlg.h"
#include "core/ChatTextCtrl.h"
#include "core/XmlDocument.h"
#include "layouts/ConferenceLayouts.h"
#include "session/ClientCore.h"
#include "session/SessionEvents.h"
#include "tests/tools/ScreenshotAccount.h"
#include "tests/tools/WindowPicture.h"

#include <wx/listctrl.h>
#include <wx/splitter.h>
#include <wx/textctrl.h>

#include <memory>

namespace {

// OpenRoom() also writes Frank's 12 and Bob's 8 as plain digits inside an XML string, so a change
// to either constant must be made there too.
constexpr std::int32_t kAlice = 7;
constexpr std::int32_t kBob = 8;
constexpr std::int32_t kCarol = 9;
constexpr std::int32_t kDave = 10;
constexpr std::int32_t kErin = 11;
constexpr std::int32_t kFrank = 12;
// Shared by the room's opening, the invitation and the element built in Receive(), so that they
// all speak of the same conference.
constexpr char kRoomId[] = "RoomPlans1700000000";

std::unique_ptr<CXmlDocument> Parse(const std::string& text)
{
    auto document = std::make_unique<CXmlDocument>();
    document->LoadFromMemory(text.data(), text.size(), "UTF-8");
    return document;
}

// What a participant's client would send, as the window's model receives it.
void Receive(CChatRoomDlg& window, std::int32_t senderId, const std::string& child)
{
    // The document stays in a local because the model is given a reference to its root, which must
    // outlive the call below.
    const auto document = Parse("<ChatRoom ID=\"" + std::string(kRoomId) + "\">" + child + "</ChatRoom>");
    // Two steps: the model takes in the element, then Apply() hands its result to the window.
    // Connection events in OpenRoom() go the same way, so a call to the model alone would leave
    // out the window's part.
    window.Apply(window.GetModel().Receive(senderId, *document->GetRoot()));
}

void Answer(CChatRoomDlg& window, std::int32_t senderId, const char* answer)
{
    // With "T" the element becomes <ChatRoom
    // ID="RoomPlans1700000000"><ChatRoomResp>T</ChatRoomResp></ChatRoom>. OpenRoom() passes "T"
    // for Bob, who joins, and "F" for Erin, who declines.
    Receive(window, senderId, std::string("<ChatRoomResp>") + answer + "</ChatRoomResp>");
}

void Capable(CChatRoomDlg& window, std::int32_t senderId)
{
    // Bypasses Receive() because this answer has no ChatRoom element around it and names no room:
    // it tells what the client can do, whichever conference asked.
    const auto document =
        Parse("<FeatureCapableResponse><Feature>chatroom</Feature><Capable>T</Capable><Version>0</Version>"
              "</FeatureCapableResponse>");
    window.Apply(window.GetModel().Receive(senderId, *document->GetRoot()));
}

std::string Text(std::int32_t authorId, const std::string& name, const std::string& text)
{
    // The author is written into the element and is separate from the sender given to Receive(),
    // so one participant can pass on what another wrote. Name and text are inserted unescaped.
    return "<ChatRoomMsgToHost><BuddyID>" + std::to_string(authorId) + "</BuddyID><BuddyName>" + name +
           "</BuddyName><Msg>" + text + "</Msg></ChatRoomMsgToHost>";
}

class CScreenshotApp : public CWindowPictureApp
{
protected:
    const char* GetUsage() const override
    {
        return "conference-window-screenshot room|columns|start|create|invitation|invite|list";
    }

    wxTopLevelWindow* OpenWindow(const wxString& kind) override
    {
        m_Account = MakeScreenshotAccount("alice", "secret", kAlice);
        CClientCore& account = *m_Account;
        CContactList& list = account.GetContactList();
        list.AddGroup("Friends");
        list.AddGroup("Work");
        const auto add = [&](const char* name, std::int32_t id, const char* group, const char* alias, int offset) {
            ContactPtr contact = list.AddContact(name, id, group, alias, false, 'D', 0, false, 'D', 'D', offset, 0);
            contact->SetOnline(true, 2);
            return contact;
        };
        const ContactPtr bob = add("bob", kBob, "Friends", "Bobby", 120);
        const ContactPtr carol = add("carol", kCarol, "Work", "Carol", -300);
        const ContactPtr dave = add("dave", kDave, "Work", "Dave", -1);
        const ContactPtr erin = add("erin", kErin, "Friends", "Erin", 60);
        // The account's own user is in the list too, under the hidden group, with the same id the
        // account was made with.
        list.AddContact("alice", kAlice, CContactList::HiddenGroupName, "alice", true, 0, 0, false, 'D', 'D', -1, 0);

        // Frank is absent from both the contact list and the invitees. The window learns his name
        // from the message Bob sends about him.
        if (kind == "room" || kind == "columns" || kind == "start")
            return OpenRoom(account, {bob, carol, dave, erin}, kind);
        if (kind == "create") {
            auto* frame = new CChatRoomCreateDlg(nullptr, account, nullptr);
            frame->GetNameCtrl()->SetValue("Planning the spring meeting of the whole team");
            frame->Show();
            return frame;
        }
        if (kind == "invitation") {
            CConferenceInvitation invitation;
            invitation.m_RequesterId = kBob;
            invitation.m_Requester = bob;
            invitation.m_InviterName = "bob";
            invitation.m_RoomId = kRoomId;
            invitation.m_RoomName = "Plans for the spring meeting";
            auto* frame = new CChatRoomInvitationDlg(nullptr, account, invitation);
            frame->Show();
            return frame;
        }
        if (kind == "invite") {
            auto* dialog = new CChatRoomInviteDlg(account, nullptr);
            // One entry is a contact's alias and the other a group's name, so the picture shows
            // both kinds in the same field.
            dialog->GetNamesCtrl()->SetValue("Bobby, Work");
            dialog->Show();
            return dialog;
        }
        if (kind == "list") {
            auto* frame = new CChatRoomListDlg(account, bob, nullptr);
            auto* event = new CSessionEvent(EVT_XML_MESSAGE, kBob);
            event->SetPayload(Parse("<ChatRoomList>"
                                    "<ChatRoom Name=\"Plans\"><ChatID>RoomPlans1</ChatID></ChatRoom>"
                                    "<ChatRoom Name=\"Lunch on Friday\"><ChatID>RoomLunch2</ChatID></ChatRoom>"
                                    "<ChatRoom Name=\"Release review\"><ChatID>RoomReview3</ChatID></ChatRoom>"
                                    "</ChatRoomList>"));
            // wxQueueEvent() takes ownership, hence the event on the heap. The frame handles it
            // once the event loop runs, after OpenWindow() has returned.
            wxQueueEvent(frame, event);
            return frame;
        }
        return nullptr;
    }

    void Release() override { m_Account.reset(); }

private:
    // Alice hosts "Plans": Bobby joined and talks, Carol's client is asked whether it can take
    // part, Dave cannot be reached, Erin declined, and Frank came in through Bobby.
    // "columns": the participant list is dragged wide open, as a user would to see every column;
    // "start": the window at the size it opens at, under a long name.
    wxTopLevelWindow* OpenRoom(CClientCore& account, const std::vector<ContactPtr>& invitees, const wxString& kind)
    {
        const bool columns = kind == "columns";
        CConferenceOpening opening;
        opening.m_RoomId = kRoomId;
        opening.m_RoomName = kind == "start" ? "Planning the spring meeting of the whole team" : "Plans";
        // Alice is the host, so the host's id and name below are those of the account itself.
        opening.m_AsHost = true;
        opening.m_HostId = kAlice;
        opening.m_HostName = "alice";
        auto* window = new CChatRoomDlg(account, opening, nullptr);
        CConferenceModel& model = window->GetModel();
        // The invitations go out first, since the connection results and answers that follow are
        // replies to them.
        window->InviteContacts(invitees);
        // Each invitee is left at a different stage. Bob passes through connected, capable and
        // "T"; Erin through connected, capable and "F"; Carol stops after connecting, because no
        // Capable() call follows for her; Dave's connection fails.
        window->Apply(model.OnPeerConnected(kBob));
        window->Apply(model.OnPeerConnected(kCarol));
        window->Apply(model.OnPeerConnected(kErin));
        window->Apply(model.OnPeerConnectFailed(kDave));
        Capable(*window, kBob);
        Capable(*window, kErin);
        Answer(*window, kBob, "T");
        Answer(*window, kErin, "F");
        // The 12 is kFrank and the 8 is kBob: Bob reports that Frank entered through him. This
        // comes before Frank's line below, so that he is already a participant when he speaks.
        Receive(*window, kBob,
                "<ChatRoomStatusToHost><BuddyID>12</BuddyID><BuddyName>frank</BuddyName><Action>Enter</Action>"
                "<Originator>8</Originator></ChatRoomStatusToHost>");
        // Alice's own line takes the same path as the others, with her id as both sender and
        // author.
        Receive(*window, kAlice, Text(kAlice, "alice", "Welcome everybody, the agenda is on http://talvera.example/agenda"));
        Receive(*window, kBob, Text(kBob, "bob", "Thanks! I have added two points."));
        // Sender and author differ here: Frank's words arrive over Bob's connection, as he is
        // linked to the room through Bob.
        Receive(*window, kBob, Text(kFrank, "frank", "Hello from Frank"));
        window->GetInputCtrl()->SetValue("Shall we start at ten?");
        // Set after all the messages, so that nothing they write to the status line replaces it.
        window->SetStatusText("Message 1 sent");
        // Larger than the first size, so that every column and line is in the picture.
        if (kind != "start")
            window->SetSize(window->FromDIP(wxSize(columns ? 1000 : 760, 420)));
        window->Show();
        // Moved after SetSize() and Show(), because a splitter fits its sash to the size it has at
        // that moment. The sash goes to 660 of the 1000 units of width. If the splitter is not
        // found, the cast gives null and the sash stays where it is.
        if (columns)
            if (auto* splitter = wxDynamicCast(window->FindWindow(ID_ROOM_OUTER_SPLITTER), wxSplitterWindow))
                splitter->SetSashPosition(window->FromDIP(660));
        return window;
    }

    std::unique_ptr<CClientCore> m_Account;
};

} // namespace

wxIMPLEMENT_APP_NO_MAIN(CScreenshotApp);

int main(int argc, char** argv)
{
    // wxEntry() creates the application, runs its event loop and returns the exit code.
    return wxEntry(argc, argv);
}
