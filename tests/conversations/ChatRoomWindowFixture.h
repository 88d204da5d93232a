/*
 * Runs conference windows without a network by standing at both ends of their traffic. Outgoing
 * messages are caught at the platform's send hook, turned into text, sorted by kind and kept for
 * the tests to compare. Incoming ones are written as XML text and pushed through the registry's
 * routing functions, so they take the same way to a window as real ones. Setup builds the contacts
 * before it installs the conferences and its send hook, and teardown destroys the rooms before it
 * clears the hooks. Windows may handle events later, so helpers that deliver or click pump the
 * event loop before they return.
 */
#pragma once
// The conference windows' test bench: the conversation windows' bench (account "alice" with Bob
// as "Bobby" in "Friends"), Carol and Dave online in "Work", the conference windows installed,
// and every element the windows hand to the send path kept whole. What the account sends to
// itself comes back as its loopback connection would bring it, stamped with its own user id.
#include "ChatWindowFixture.h"

#include "conversations/ChatRoomDlg.h"
#include "conversations/ConferenceRegistry.h"
#include "conversations/ConferenceSeams.h"
#include "conversations/ConferenceWindows.h"
#include "conversations/ConversationEvents.h"
#include "layouts/ConferenceLayouts.h"

#include <wx/listctrl.h>

// Kept as plain text because the message itself belongs to the send hook's call and is gone when
// that returns.
struct CSentDocument
{
    std::int32_t ContactId = 0;
    std::string Kind; // the envelope's child, or the root's name
    std::string Text; // the whole document
};

class ChatRoomWindowFixture : public ChatWindowFixture
{
protected:
    static constexpr std::int32_t kDave = 404;

    void SetUp() override
    {
        // The base must come first: the account, the controller and the contact list used below
        // are its work.
        ChatWindowFixture::SetUp();
        Populate({{"Work", {}}});
        for (const auto& [name, id, alias] : {std::tuple<const char*, std::int32_t, const char*>{"carol", kCarol, "Carol"},
                                              {"dave", kDave, "Dave"}}) {
            ASSERT_EQ(m_Controller->AddContact(name, id, "Work", alias, 'D', 0, false, 'D', 'D', -1, 0),
                      EContactAddResult::Added);
            List().FindContact(id)->SetOnline(true, 2);
        }
        m_Carol = List().FindContact(kCarol);
        InstallConferences();
        InstallConferenceWindows();
        // Installed after the base's setup so that this hook is the one in force. It captures the
        // fixture and must not be called once the fixture is gone.
        GetChatWindowPlatform().m_Send = [this](CClientCore&, const ContactPtr& contact,
                                                std::unique_ptr<CXmlMessage> message, bool queue) {
            // Comes before the null check, so a call without a contact or message is passed on
            // too. The message is only lent here.
            Record(contact, message.get(), queue);
            if (!contact || !message)
                return;
            CSentDocument sent;
            sent.ContactId = contact->GetUserId();
            sent.Text = message->ToString();
            // Parsing the sent text again gives a separate document, which the loopback below can
            // give away.
            auto parsed = ParseDocument(sent.Text);
            const CXmlNode* root = parsed ? parsed->GetRoot() : nullptr;
            const CXmlNode* child = root ? FirstChildElement(*root) : nullptr;
            // A ChatRoom envelope is filed under its first child element, any other document under
            // its root. An envelope without a child counts as "ChatRoom", and text that does not
            // parse gets an empty kind.
            sent.Kind = root && root->GetName() == "ChatRoom" && child ? child->GetName()
                                                                     : root ? root->GetName() : std::string();
            // Recorded before the loopback, because handling the returned message may send more
            // through this same hook; the records thus stay in sending order.
            m_Documents.push_back(sent);
            if (sent.ContactId == kAlice && root && root->GetName() == "ChatRoom") {
                // The stamp goes on after the text was taken, so the record shows the message as
                // the window sent it. Routing then takes the document over, and root and child
                // must not be used after that.
                parsed->GetRoot()->AddProperty("BuddyID", std::to_string(kAlice));
                RouteConferenceMessage(kAlice, std::move(parsed));
            }
        };
    }

    void TearDown() override
    {
        // Rooms go while their hooks are still in place. The defaults assigned next drop the
        // installed handlers, and the base takes its own parts down last.
        DestroyConferences(kAlice);
        GetConferenceWindowHooks() = CConferenceWindowHooks();
        GetDispatchHandlers() = CDispatchHandlers();
        ChatWindowFixture::TearDown();
    }

    // ---- rooms ----
    CChatRoomDlg* Create(const std::string& name, const std::vector<ContactPtr>& invitees = {})
    {
        // The result can be null when no room was made, so tests check it before use.
        CChatRoomDlg* window = CChatRoomDlg::FromRoom(CreateConference(*m_Account, name, nullptr, invitees));
        TestSupport::PumpFor(std::chrono::milliseconds(10));
        return window;
    }
    // A guest's window under the host, confirmed by the host's Enter about the account.
    CChatRoomDlg* Join(std::int32_t hostId, const std::string& hostName, bool confirm = true)
    {
        CChatRoomDlg* window = CChatRoomDlg::FromRoom(
            OpenConferenceAsGuest(*m_Account, hostId, hostName, kRoomId, "Plans", nullptr));
        // The host reports that the account has entered, which is what confirms a guest. With
        // confirm off the window stays in its waiting state, and nothing is pumped.
        if (window && confirm)
            Deliver(hostId, StatusNotice("ChatRoomStatus", kAlice, "alice", "Enter", hostId));
        return window;
    }
    static CChatRoomDlg* Room(const std::string& roomId)
    {
        return CChatRoomDlg::FromRoom(FindConference(kAlice, roomId));
    }

    // ---- elements from peers ----
    static std::string StatusNotice(const char* kind, std::int32_t userId, const std::string& name, const char* action,
                              std::int32_t originator)
    {
        // BuddyID is the member the notice is about and Originator the one it comes from. The name
        // goes in unescaped, so a caller must escape markup characters itself.
        return "<" + std::string(kind) + "><BuddyID>" + std::to_string(userId) + "</BuddyID><BuddyName>" + name +
               "</BuddyName><Action>" + action + "</Action><Originator>" + std::to_string(originator) +
               "</Originator></" + kind + ">";
    }
    static std::string Text(const char* kind, std::int32_t authorId, const std::string& name, const std::string& text)
    {
        // The author here may differ from the sender given to Deliver, which is how a test plays a
        // message passed on by another member.
        return "<" + std::string(kind) + "><BuddyID>" + std::to_string(authorId) + "</BuddyID><BuddyName>" + name +
               "</BuddyName><Msg>" + text + "</Msg></" + kind + ">";
    }
    // The child in the room's envelope from the sender, through the registry as the dispatcher
    // hands it on.
    static void Deliver(std::int32_t senderId, const std::string& child, const std::string& roomId = kRoomId)
    {
        // The envelope's BuddyID is the direct sender, whoever the child names. A child that is
        // not well-formed makes ParseDocument return null.
        RouteConferenceMessage(kAlice, ParseDocument("<ChatRoom ID=\"" + roomId + "\" BuddyID=\"" +
                                                     std::to_string(senderId) + "\">" + child + "</ChatRoom>"));
        TestSupport::PumpFor(std::chrono::milliseconds(10));
    }
    static void DeliverCapability(std::int32_t senderId)
    {
        // The reply carries no room ID, so it is broadcast for the account instead of routed to
        // one room.
        BroadcastConferenceMessage(
            kAlice, ParseDocument("<FeatureCapableResponse BuddyID=\"" + std::to_string(senderId) +
                                  "\"><Feature>chatroom</Feature><Capable>T</Capable><Version>0</Version>"
                                  "</FeatureCapableResponse>"));
        TestSupport::PumpFor(std::chrono::milliseconds(10));
    }
    static void PostToRoom(CChatRoomDlg* window, wxEventType type, std::int32_t userId)
    {
        // The event is made on the heap because the room takes it over.
        window->GetRoom().Post(new CSessionEvent(type, userId));
        TestSupport::PumpFor(std::chrono::milliseconds(10));
    }

    // ---- what the window shows ----
    static std::string Display(CChatRoomDlg* window) { return window->GetDisplay()->GetValue().utf8_string(); }
    // Counts without overlap, as the search goes on behind each hit: "aa" is found twice in
    // "aaaa". The part must not be empty, since it would match at the same place forever.
    static std::size_t Count(const std::string& text, const std::string& part)
    {
        std::size_t count = 0;
        for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
            ++count;
        return count;
    }
    static std::string Cell(CChatRoomDlg* window, std::int32_t userId, int column)
    {
        const long row = window->FindRow(userId);
        // A missing row gives a text of its own, so a failed check can tell it from an empty cell.
        return row < 0 ? std::string("<no row>") : window->GetParticipantList()->GetItemText(row, column).utf8_string();
    }
    static std::vector<std::string> Names(CChatRoomDlg* window)
    {
        std::vector<std::string> names;
        wxListCtrl* list = window->GetParticipantList();
        for (long row = 0; row < list->GetItemCount(); ++row)
            names.push_back(list->GetItemText(row).utf8_string());
        return names;
    }
    static void Select(CChatRoomDlg* window, std::int32_t userId)
    {
        // The member must have a row. The state is passed twice because the last argument names
        // the bits to change and the one before it their new values.
        window->GetParticipantList()->SetItemState(window->FindRow(userId), wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                                                   wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    }
    static void ClickSend(CChatRoomDlg* window)
    {
        wxCommandEvent click(wxEVT_BUTTON, ID_CHAT_SEND);
        click.SetEventObject(window->GetSendButton());
        window->GetSendButton()->GetEventHandler()->ProcessEvent(click);
        TestSupport::PumpFor(std::chrono::milliseconds(10));
    }
    static void Say(CChatRoomDlg* window, const std::string& text)
    {
        // ChangeValue raises no text event, so this sends a line without passing for typing.
        window->GetInputCtrl()->ChangeValue(wxString::FromUTF8(text));
        ClickSend(window);
    }
    // Kinds in sending order with repeats kept, so comparing the whole list also proves that
    // nothing else was sent to the contact.
    std::vector<std::string> SentKinds(std::int32_t contactId) const
    {
        std::vector<std::string> kinds;
        for (const CSentDocument& sent : m_Documents)
            if (sent.ContactId == contactId)
                kinds.push_back(sent.Kind);
        return kinds;
    }
    std::size_t CountDocuments(const std::string& kind) const
    {
        // Counts over all contacts, including what the account sent to itself.
        return static_cast<std::size_t>(std::count_if(m_Documents.begin(), m_Documents.end(),
                                                      [&](const CSentDocument& sent) { return sent.Kind == kind; }));
    }
    // Top-level windows of the class, not on their way out.
    template <class Window>
    static std::vector<Window*> Windows()
    {
        std::vector<Window*> found;
        // A destroyed frame can stay in wxTopLevelWindows until the event loop deletes it, so
        // those already being deleted are left out.
        for (wxWindow* window : wxTopLevelWindows)
            if (auto* typed = dynamic_cast<Window*>(window); typed && !typed->IsBeingDeleted())
                found.push_back(typed);
        return found;
    }

    static inline const std::string kRoomId = "RoomPlans1700000000";

    ContactPtr m_Carol;
    // Grows through the whole test; a test that checks several cases clears it between them.
    std::vector<CSentDocument> m_Documents;
};
