// Two accounts, each with conversation models behind the facade, talking over real direct
// connections: messages, receipts and notices both ways, a reopened side resynchronised by
// "upnum", and forms a peer must not send dropped on arrival.
#include "conversations/ConversationBinding.h"
#include "conversations/ConversationEvents.h"
#include "conversations/ConversationFacade.h"
#include "conversations/ConversationSeams.h"
#include "contacts/ContactWindowServices.h"
#include "core/NotifyPopup.h"
#include "session/DispatchHandlers.h"
#include "session/MessageDispatcher.h"
#include "tests/peer/DirectConnectionFixture.h"

#include <wx/frame.h>

#include <map>

using TestSupport::PumpUntil;

namespace {

// A conversation window reduced to its model: what it shows is written down as lines.
class CModelWindow : public wxFrame
{
public:
    // The frame has no parent, so nothing but an explicit Destroy removes it before the program
    // ends. The handlers capture this, which holds because they are bound to the window itself and
    // go with it.
    CModelWindow(CClientCore& account, const ContactPtr& contact)
        : wxFrame(nullptr, wxID_ANY, wxString::FromUTF8(contact->GetUsername())),
          m_Model(contact, CConversationVariant::Single(), MakeConversationEnvironment(account, contact))
    {
        // The payload is moved out of the event, so this handler owns the document from here. An
        // event without a document, or a document without a root, changes nothing.
        Bind(EVT_XML_MESSAGE, [this](CSessionEvent& event) {
            std::unique_ptr<CXmlDocument> message = event.TakePayload<CXmlDocument>();
            if (message && message->GetRoot())
                Show(m_Model.Receive(*message->GetRoot()));
        });
        // Written down as a line of its own, so that a test can check its place among the
        // messages.
        Bind(EVT_CONV_SHOW_PENDING, [this](CSessionEvent&) { m_Lines.push_back("(pending)"); });
        Bind(EVT_PEER_CONNECTED, [this](CSessionEvent&) { ++m_ConnectedNotices; });
    }

    // Sends check.m_Text and not the caller's text, so what goes out is what CheckSend made of it.
    // True means the model was given the text to send, not that the peer has it; use WaitForLine
    // on the other side for that.
    bool Say(const std::string& text)
    {
        const CSendCheck check = m_Model.CheckSend(text);
        if (check.m_Result != CSendCheck::Send)
            return false;
        Show(m_Model.SendText(check.m_Text));
        return true;
    }
    // Compares whole lines, so name, count and text must match together: "Alice 1: first" is not
    // found by "first".
    bool HasLine(const std::string& line) const
    {
        return std::find(m_Lines.begin(), m_Lines.end(), line) != m_Lines.end();
    }

    CConversationModel m_Model;
    std::vector<std::string> m_Lines; // "<name> <count>: <text>"
    std::string m_Status;
    int m_ConnectedNotices = 0;

private:
    // Both parts of the effects are optional. Lines pile up in order, while a new status replaces
    // the last one, so an earlier status cannot be looked up afterwards.
    void Show(const CConversationEffects& effects)
    {
        if (effects.m_Line)
            m_Lines.push_back(effects.m_Line->m_Name + " " + std::to_string(effects.m_Line->m_Count) + ": " +
                              effects.m_Line->m_Text);
        if (effects.m_StatusText)
            m_Status = *effects.m_StatusText;
    }
};

class ConversationLinkTest : public DirectConnectionFixture
{
protected:
    void SetUp() override
    {
        // The base fixture comes first because the accounts belong to it. The window callbacks are
        // registered before LogInBoth, so they are in place by the time messages can arrive.
        DirectConnectionFixture::SetUp();
        InstallMessageDispatcher();
        InstallConversations();
        CConversationWindows single;
        single.m_Open = [this](CClientCore& account, const ContactPtr& contact, bool, bool userOpened, wxWindow*,
                               bool& isNew) -> wxWindow* {
            // operator[] adds a null slot for a pair not seen before, and the reference lets the
            // new window be stored straight into it. Inserting other pairs into a std::map leaves
            // this reference valid, but erasing this pair would not.
            CModelWindow*& window = m_Windows[{account.GetUserId(), contact->GetUserId()}];
            isNew = window == nullptr;
            if (!window)
                window = new CModelWindow(account, contact);
            // A window opened by an arriving message skips this step; only an opening by the local
            // user prepares a connection and tries the notice.
            if (userOpened) {
                // Only prepares the connection; the notice goes once it is up.
                SendToContact(&account, contact, nullptr);
                window->m_Model.SendOpenNotice();
            }
            return window;
        };
        single.m_Find = [this](CClientCore& account, std::int32_t contactId) -> wxWindow* {
            // Uses find and not operator[], so that asking for a window does not leave an empty
            // slot behind.
            const auto found = m_Windows.find({account.GetUserId(), contactId});
            return found == m_Windows.end() ? nullptr : found->second;
        };
        GetConversationImplementations().m_Single = single;
        LogInBoth();
        Alice().GetPreferences().m_Chat.m_Grouped = false;
        Bob().GetPreferences().m_Chat.m_Grouped = false;
    }

    void TearDown() override
    {
        // The windows go before the base fixture takes down the accounts that their models were
        // built on.
        for (auto& entry : m_Windows)
            if (entry.second)
                entry.second->Destroy();
        m_Windows.clear();
        // The installed callbacks capture this fixture. The global tables are emptied so that the
        // next test cannot call into one that is gone.
        GetConversationImplementations() = CConversationImplementations();
        GetDispatchHandlers() = CDispatchHandlers();
        GetContactWindowServices() = CContactWindowServices();
        CNotifyPopup::Environment().m_OpenConversation = nullptr;
        DirectConnectionFixture::TearDown();
    }

    CModelWindow* Window(CClientCore& account, std::int32_t contactId)
    {
        const auto found = m_Windows.find({account.GetUserId(), contactId});
        return found == m_Windows.end() ? nullptr : found->second;
    }
    // Closes a window as a user would; the next message opens a fresh one.
    void Close(CClientCore& account, std::int32_t contactId)
    {
        CModelWindow* window = Window(account, contactId);
        ASSERT_TRUE(window);
        // The entry is erased before Destroy, because wxWidgets may delete a top-level window
        // later than the call. From here m_Find returns null, and the next opening builds a new
        // window with a fresh model.
        m_Windows.erase({account.GetUserId(), contactId});
        window->Destroy();
    }
    bool WaitForLine(CClientCore& account, std::int32_t contactId, const std::string& line)
    {
        // The window is looked up again on each pass, since it may not exist until the message
        // that opens it has arrived.
        return PumpUntil([&] {
            CModelWindow* window = Window(account, contactId);
            return window && window->HasLine(line);
        });
    }
    // Matches the latest status alone. Wait for a status before doing something that would replace
    // it.
    bool WaitForStatus(CClientCore& account, std::int32_t contactId, const std::string& status)
    {
        return PumpUntil([&] {
            CModelWindow* window = Window(account, contactId);
            return window && window->m_Status == status;
        });
    }

    // Keyed by the account's user ID and then the contact's, so the two ends of one conversation
    // are separate entries. The pointers do not own the windows; Destroy ends them.
    std::map<std::pair<std::int32_t, std::int32_t>, CModelWindow*> m_Windows;
};

// Alice opens her window by hand, while Bob's is opened by her message. Each side counts what it
// sends, so both first messages carry the number 1.
TEST_F(ConversationLinkTest, MessagesReceiptsAndNoticesBothWays)
{
    ContactPtr bob = Alice().GetContactList().FindContact(kBobId);
    ASSERT_TRUE(OpenConversation(Alice(), bob, true, true, nullptr));
    ASSERT_TRUE(PumpUntil([&] { return IsPeerConnected(&Alice(), bob.get()); }));
    CModelWindow* alice = Window(Alice(), kBobId);
    ASSERT_TRUE(alice);
    EXPECT_TRUE(PumpUntil([&] { return alice->m_ConnectedNotices > 0; }));

    // The user opened it while the connection was still coming: "open" goes now.
    ASSERT_TRUE(alice->m_Model.SendOpenNotice());
    ASSERT_TRUE(alice->Say("hello bob"));
    ASSERT_TRUE(WaitForLine(Bob(), kAliceId, "Alice 1: hello bob"));
    // WaitForLine succeeded, so Bob's window exists, and the pointer stays good because this test
    // does not close it.
    CModelWindow* bobSide = Window(Bob(), kAliceId);
    EXPECT_EQ(bobSide->m_Lines.front(), "(pending)");
    EXPECT_TRUE(WaitForStatus(Alice(), kBobId, "Message 1 received by bob"));

    // Bob's side answers with notices and a message.
    ContactPtr alicesContact = Bob().GetContactList().FindContact(kAliceId);
    // Being connected is asked per account: Alice's side being up, as checked above, does not
    // answer for Bob's.
    ASSERT_TRUE(PumpUntil([&] { return IsPeerConnected(&Bob(), alicesContact.get()); }));
    ASSERT_TRUE(bobSide->m_Model.IsPeerEngaged());
    ASSERT_TRUE(bobSide->m_Model.SendStatusNotice("typ"));
    EXPECT_TRUE(PumpUntil([&] { return alice->m_Model.GetTypingState() == ETypingState::Typing; }));
    ASSERT_TRUE(bobSide->Say("hi alice"));
    EXPECT_TRUE(WaitForLine(Alice(), kBobId, "bob 1: hi alice"));
    // The test sends no notice after "typ", so it is Bob's message that ends the typing state at
    // Alice's side.
    EXPECT_EQ(alice->m_Model.GetTypingState(), ETypingState::StoppedTyping);
    EXPECT_TRUE(WaitForStatus(Bob(), kAliceId, "Message 1 received by Alice"));
    ASSERT_TRUE(alice->m_Model.SendStatusNotice("leave"));
    EXPECT_TRUE(PumpUntil([&] { return bobSide->m_Model.GetTypingState() == ETypingState::LookedElsewhere; }));
}

TEST_F(ConversationLinkTest, AReopenedSideIsToldTheCountByUpnum)
{
    ContactPtr bob = Alice().GetContactList().FindContact(kBobId);
    ASSERT_TRUE(OpenConversation(Alice(), bob, true, true, nullptr));
    for (int number = 1; number <= 3; ++number)
        ASSERT_TRUE(Window(Alice(), kBobId)->Say("message " + std::to_string(number)));
    ASSERT_TRUE(WaitForLine(Bob(), kAliceId, "Alice 3: message 3"));
    // The receipt for the last message is awaited before closing, so that it cannot reach the
    // reopened window and move its count.
    ASSERT_TRUE(WaitForStatus(Alice(), kBobId, "Message 3 received by bob"));

    // Alice closes her window and opens it again: her count starts over.
    Close(Alice(), kBobId);
    ASSERT_TRUE(OpenConversation(Alice(), bob, true, true, nullptr));
    CModelWindow* reopened = Window(Alice(), kBobId);
    ASSERT_EQ(reopened->m_Model.GetSentCount(), 0);
    // Alice's new model stands at 0, but Bob's has already shown three messages from her. He
    // therefore shows this one as 4, his receipt brings that number back, and her next message is
    // 5.
    ASSERT_TRUE(reopened->Say("back again"));
    ASSERT_TRUE(WaitForLine(Bob(), kAliceId, "Alice 4: back again"));
    // Bob's receipt carried his count: Alice's next message continues from there.
    ASSERT_TRUE(PumpUntil([&] { return reopened->m_Model.GetSentCount() == 4; }));
    ASSERT_TRUE(reopened->Say("in step"));
    EXPECT_TRUE(WaitForLine(Bob(), kAliceId, "Alice 5: in step"));
    EXPECT_TRUE(WaitForStatus(Alice(), kBobId, "Message 5 received by bob"));
}

TEST_F(ConversationLinkTest, FormsOnlyThisClientBuildsAreDroppedFromPeers)
{
    ContactPtr bob = Alice().GetContactList().FindContact(kBobId);
    ASSERT_TRUE(OpenConversation(Alice(), bob, true, true, nullptr));
    ASSERT_TRUE(Window(Alice(), kBobId)->Say("first"));
    ASSERT_TRUE(WaitForLine(Bob(), kAliceId, "Alice 1: first"));

    // Goes straight to SendToContact, past the conversation model, so a form can be sent that the
    // model would not build for the user. Each forged message is a root with a single text child.
    const auto forge = [&](const std::string& root, const std::string& child, const std::string& text) {
        auto message = std::make_unique<CXmlMessage>(root);
        message->AddTextChild(child, text);
        SendToContact(&Alice(), bob, std::move(message), true);
    };
    forge("ConvMsg", "AwayResp", "forged answer");
    forge("ConvMsg", "ExtAway", "forged away");
    forge("ConvMsg", "OffMsg", "forged offline");
    forge("FileMsg", "RecvFinished", "forged notice");
    // This ordinary message marks the end of the forged ones: once Bob shows it, the earlier
    // messages have had their turn. Its number is 2, so none of them moved his count.
    ASSERT_TRUE(Window(Alice(), kBobId)->Say("after"));
    ASSERT_TRUE(WaitForLine(Bob(), kAliceId, "Alice 2: after"));
    // The whole list is compared, so an extra line from a forged form would fail the test wherever
    // it stood.
    EXPECT_EQ(Window(Bob(), kAliceId)->m_Lines,
              (std::vector<std::string>{"(pending)", "Alice 1: first", "Alice 2: after"}));
}

} // namespace
