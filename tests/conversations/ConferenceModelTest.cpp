// One conference model of the account "alice" (100), with a clock, contacts and preferences the
// test sets and every element it sends written down as "<to> <queue flag> <element>".
#include "conversations/ConferenceModel.h"

#include "tests/session/DispatcherFixture.h"
#include "core/XmlDocument.h"
#include "core/XmlMessage.h"
#include "peer/BlockCodec.h"
#include "peer/PeerMessageCodec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

// std::tolower is undefined for negative values, so each char goes through unsigned char first.
// The folding works byte by byte, which is enough for the plain ASCII aliases used here.
std::string Lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The own id also serves as a sender: an element received from kOwn stands for one the root sent
// itself over the loopback.
constexpr std::int32_t kOwn = 100;
constexpr std::int32_t kBob = 202;
constexpr std::int32_t kCarol = 303;
constexpr std::int32_t kTom = 404; // temporary contact
constexpr std::int32_t kEve = 505; // known to nobody
// The expected strings below spell this id out in full instead of building it from the constant,
// so a change here must be repeated in each of them.
constexpr const char* kRoom = "RoomPlans1700000000";

// Drives one model through its public calls and through parsed peer elements. What the model does
// becomes visible in three ways: the effects a call returns, the member records, and the lines in
// m_Sent. Nothing is delivered back by itself, so a test that wants the root's loopback or another
// peer's reply has to feed it in with Receive.
class ConferenceModelTest : public ::testing::Test
{
protected:
    // Tom's visibility of 0 is what makes him a temporary contact; the others have 'D'. Eve is
    // left out on purpose, so every lookup of her id finds nothing.
    ConferenceModelTest()
    {
        AddContact(kOwn, "alice", "Alice", 'D');
        AddContact(kBob, "bob", "Bobby", 'D');
        AddContact(kCarol, "carol", "Caroline", 'D');
        AddContact(kTom, "tom", "Tom", 0);
        m_Connected = {kOwn, kBob, kCarol, kTom};
    }

    // Leaves the contact online but does not touch m_Connected, because being online and having a
    // direct connection are separate conditions for an invitation. Adding an id again replaces the
    // map entry with a new object, and a pointer taken earlier still refers to the old one.
    void AddContact(std::int32_t id, const char* username, const char* alias, char visibility)
    {
        auto contact = std::make_shared<CContact>(id, username, alias, visibility, 0, false, 'D', 'D', 60, 0);
        contact->SetOnline(true, 1);
        m_Contacts[id] = contact;
    }

    // The callbacks capture the fixture and not copies of its fields, so a test may change
    // settings, macros or connections after the model is built and the next call sees the new
    // values.
    CConferenceEnvironment Environment()
    {
        CConferenceEnvironment environment;
        environment.m_Now = [this] { return m_Now; };
        // Takes over the message and keeps just its description, so the message is gone when the
        // callback returns. A queued element to Bob reads "202 q ChatRoom[...]", one sent with the
        // flag off "202 - ChatRoom[...]".
        environment.m_Send = [this](std::int32_t to, std::unique_ptr<CXmlMessage> message, bool queue) {
            m_Sent.push_back(std::to_string(to) + (queue ? " q " : " - ") +
                             DispatchTest::Describe(*message->GetElement()));
        };
        environment.m_ReadSettings = [this] { return m_Settings; };
        environment.m_FindContact = [this](std::int32_t id) {
            const auto found = m_Contacts.find(id);
            return found == m_Contacts.end() ? nullptr : found->second;
        };
        // The return type is written out because the two returns, a shared pointer and nullptr,
        // would otherwise deduce different types.
        environment.m_FindContactByAlias = [this](const std::string& alias) -> ContactPtr {
            for (const auto& entry : m_Contacts)
                if (Lower(entry.second->GetAlias()) == Lower(alias))
                    return entry.second;
            return nullptr;
        };
        // Gives a contact only when the prefix is unambiguous: a second match returns null at
        // once. With the standard contacts "@bo" leads to Bobby alone, whereas an empty prefix
        // would match them all and so give null.
        environment.m_FindContactByAliasPrefix = [this](const std::string& prefix) -> ContactPtr {
            ContactPtr found;
            for (const auto& entry : m_Contacts) {
                // rfind with position 0 can match only at the very start, so an alias that merely
                // contains the prefix further on does not count.
                if (Lower(entry.second->GetAlias()).rfind(Lower(prefix), 0) == 0) {
                    if (found)
                        return nullptr;
                    found = entry.second;
                }
            }
            return found;
        };
        // Unlike the alias lookups this one is case-sensitive, and an alias without an entry gives
        // the empty string, meaning a contact in no group.
        environment.m_GroupOfAlias = [this](const std::string& alias) {
            const auto found = m_Groups.find(alias);
            return found == m_Groups.end() ? std::string() : found->second;
        };
        environment.m_IsPeerConnected = [this](std::int32_t id) { return m_Connected.count(id) > 0; };
        environment.m_IsPeerUnreachable = [this](std::int32_t id) { return m_Unreachable.count(id) > 0; };
        // Replaces each occurrence of each macro name, one macro after the other in map order. A
        // name must not be empty, since an empty one is found at every position and the loop would
        // not end.
        environment.m_ExpandOutgoing = [this](const std::string& text) {
            std::string out = text;
            // The search resumes behind the inserted value, so a value that contains its own name
            // is not expanded again. For "it is /pw" the name is found at 6, "Secret" replaces it,
            // and the search goes on from 12, the end of the text.
            for (const auto& [name, value] : m_Macros)
                for (std::size_t at = out.find(name); at != std::string::npos; at = out.find(name, at + value.size()))
                    out.replace(at, name.size(), value);
            return out;
        };
        environment.m_ExpandIncoming = [](const std::string& text) { return text; };
        // Uses the real decision function with a fixed password, so the cases exercise its
        // matching as well. As the cases show, mode 0 refuses the text, 1 asks and 2 lets it
        // through.
        environment.m_CheckPassword = [this](const std::string& text) {
            return DecidePasswordSend(m_PwProtect, "Secret", text);
        };
        // Draws nothing. It notes the name of the command, which shows whether the model applied
        // it at all, and answers with the two flags the test has set.
        environment.m_ApplyWhiteboard = [this](const CXmlNode& command) {
            m_Whiteboard.push_back(command.GetName());
            return CWhiteboardOutcome{m_WhiteboardChanges, m_WhiteboardShown};
        };
        environment.m_IsWhiteboardShown = [this] { return m_WhiteboardShown; };
        return environment;
    }

    // The root's window with Bob joined (invited by the account) and Carol under Bob.
    void MakeRoot()
    {
        // Starts a new window but resets only the model: settings, macros, contacts, connections
        // and the whiteboard log keep what an earlier case left in them.
        m_Model = std::make_unique<CConferenceModel>(CConferenceIdentity{kOwn, "alice", kRoom, "Plans"}, Environment());
        m_Model->OpenAsHost();
        // The last argument decides the place in the tree. Bob's Enter names the account as
        // originator, which makes him its direct invitee; Carol's names Bob, so she hangs below
        // him and is not the account's to kick.
        Receive(kOwn, Status("ChatRoomStatusToHost", kBob, "bob", "Enter", kOwn));
        Receive(kBob, Status("ChatRoomStatusToHost", kCarol, "carol", "Enter", kBob));
        // Drops what the setup itself sent, so that a test sees just the elements its own steps
        // cause.
        m_Sent.clear();
    }

    // A guest's window under Bob, confirmed, with Carol invited by the account.
    void MakeGuest()
    {
        m_Model = std::make_unique<CConferenceModel>(CConferenceIdentity{kOwn, "alice", kRoom, "Plans"}, Environment());
        m_Model->OpenAsGuest(kBob, "bob");
        // The own Enter coming from the host is what confirms the window. Until then it refuses to
        // send texts, and Leave tells nobody.
        Receive(kBob, Status("ChatRoomStatus", kOwn, "alice", "Enter", kBob));
        // The notice arrives from Bob, yet its originator is the account, so Carol becomes the
        // guest's own invitee and receives what the guest passes down.
        Receive(kBob, Status("ChatRoomStatus", kCarol, "carol", "Enter", kOwn));
        m_Sent.clear();
    }

    // The kind gives the direction: "ChatRoomStatusToHost" travels up towards the root,
    // "ChatRoomStatus" down from it. The name goes in unescaped, so it must not contain markup
    // characters.
    static std::string Status(const char* kind, std::int32_t user, const char* name, const char* action,
                              std::int32_t originator)
    {
        return std::string("<") + kind + "><BuddyID>" + std::to_string(user) + "</BuddyID><BuddyName>" + name +
               "</BuddyName><Action>" + action + "</Action><Originator>" + std::to_string(originator) +
               "</Originator></" + kind + ">";
    }

    // The author is independent of the sender given to Receive, which is how a text of Carol
    // relayed by Bob is written.
    static std::string Text(const char* kind, std::int32_t author, const char* name, const char* text)
    {
        return std::string("<") + kind + "><BuddyID>" + std::to_string(author) + "</BuddyID><BuddyName>" + name +
               "</BuddyName><Msg>" + text + "</Msg></" + kind + ">";
    }

    // An element of the room from the sender, as its connection delivers it.
    CConferenceEffects Receive(std::int32_t sender, const std::string& child, const std::string& room = kRoom)
    {
        return ReceiveRoot(sender, "<ChatRoom ID=\"" + room + "\">" + child + "</ChatRoom>");
    }

    // Runs the text through the real peer parser, so an element has to be well formed to reach the
    // model. If it does not parse, the test is marked failed and gets empty effects, and no null
    // document is dereferenced. The document owns the nodes and stays alive until the model has
    // returned.
    CConferenceEffects ReceiveRoot(std::int32_t sender, const std::string& xml)
    {
        std::unique_ptr<CXmlDocument> document = ParsePeerMessage(xml, sender);
        EXPECT_TRUE(document) << xml;
        return document ? m_Model->Receive(sender, *document->GetRoot()) : CConferenceEffects();
    }

    // The user must have a record, since the pointer is used unchecked. It is looked up anew each
    // time because the model may change its records between two calls.
    EConferenceMemberState State(std::int32_t user) const { return m_Model->FindMember(user)->m_State; }

    // Swapping empties the log, so each call returns just what was sent since the previous one. A
    // second call in a row therefore proves that nothing followed.
    std::vector<std::string> TakeSent()
    {
        std::vector<std::string> sent;
        sent.swap(m_Sent);
        return sent;
    }

    // Keeps the order in which the model produced them and leaves out effects of other kinds, even
    // those that also carry a text.
    static std::vector<std::string> Notices(const CConferenceEffects& effects)
    {
        std::vector<std::string> notices;
        for (const CConferenceEffect& effect : effects)
            if (effect.m_Kind == EConferenceEffect::Notice)
                notices.push_back(effect.m_Text);
        return notices;
    }

    static bool Has(const CConferenceEffects& effects, EConferenceEffect kind)
    {
        for (const CConferenceEffect& effect : effects)
            if (effect.m_Kind == kind)
                return true;
        return false;
    }

    // The clock stands still unless a test moves it, so message times can be compared exactly.
    std::int64_t m_Now = 1700000000;
    std::map<std::int32_t, ContactPtr> m_Contacts;
    std::map<std::string, std::string> m_Groups; // alias → group
    // An id in neither this set nor m_Unreachable is still being connected. Tom in the invitation
    // test is in both, and being unreachable wins.
    std::set<std::int32_t> m_Connected;
    std::set<std::int32_t> m_Unreachable;
    std::map<std::string, std::string> m_Macros;
    int m_PwProtect = 0;
    CConferenceSettings m_Settings;
    // Both flags are handed back for each applied command: whether it changed the drawing, and
    // whether the whiteboard is on screen. The second also answers the separate query.
    bool m_WhiteboardChanges = true;
    bool m_WhiteboardShown = false;
    std::vector<std::string> m_Whiteboard;
    std::vector<std::string> m_Sent;
    // Declared last and therefore destroyed first, while the fields its callbacks refer to still
    // exist.
    std::unique_ptr<CConferenceModel> m_Model;
};

TEST_F(ConferenceModelTest, OpeningAsHostOrGuest)
{
    m_Model = std::make_unique<CConferenceModel>(CConferenceIdentity{kOwn, "alice", kRoom, "Plans"}, Environment());
    CConferenceEffects effects = m_Model->OpenAsHost();
    EXPECT_TRUE(m_Model->IsRoot());
    EXPECT_TRUE(m_Model->IsConfirmed());
    EXPECT_EQ(m_Model->FindMember(kOwn)->m_DisplayName, "Alice");
    // The root is its own inviter, which marks the top of the tree.
    EXPECT_EQ(m_Model->FindMember(kOwn)->m_Inviter, kOwn);
    EXPECT_EQ(m_Model->GetHostName(), "alice");
    EXPECT_TRUE(Notices(effects).empty());

    m_Model = std::make_unique<CConferenceModel>(CConferenceIdentity{kOwn, "alice", kRoom, "Plans"}, Environment());
    // The name given here differs from Tom's contact on purpose: the record takes "tom" from the
    // contact and not the name passed in.
    effects = m_Model->OpenAsGuest(kTom, "tom-as-written");
    EXPECT_FALSE(m_Model->IsConfirmed());
    EXPECT_EQ(m_Model->GetHostId(), kTom);
    EXPECT_EQ(m_Model->FindMember(kTom)->m_Username, "tom");
    EXPECT_EQ(m_Model->FindMember(kTom)->m_DisplayName, "Tom");
    EXPECT_EQ(Notices(effects), std::vector<std::string>{ConferenceText::Waiting});
    EXPECT_TRUE(Has(effects, EConferenceEffect::UnknownSender)) << "a temporary host is offered as \"Add tom\"";
    // Asks for the status text of a harmless "hi", so the refusal can come only from the missing
    // confirmation.
    EXPECT_EQ(m_Model->CheckSend("hi").m_StatusText, ConferenceText::NotConfirmed);
}

TEST_F(ConferenceModelTest, InvitingContacts)
{
    MakeRoot();
    m_Contacts[kCarol]->SetOnline(false, 1);
    // Tom stays in m_Connected, so this also shows that an unreachable peer is given up even
    // though the connection lookup says yes.
    m_Unreachable = {kTom};
    m_Connected.erase(kBob);
    AddContact(606, "dan", "Dan", 'D');
    AddContact(707, "fay", "Fay", 'D');
    m_Model->InviteContacts({m_Contacts[kOwn], m_Contacts[kCarol], m_Contacts[kTom], m_Contacts[606],
                             m_Contacts[707]});
    // Entered after the invitation and before the failure is reported: the state follows the
    // event, so 707 still ends without a direct connection. 606 is the reverse case, told it is
    // connected while the lookup denies it.
    m_Connected.insert(707);
    EXPECT_EQ(State(kCarol), EConferenceMemberState::Joined) << "offline: skipped";
    EXPECT_EQ(State(kTom), EConferenceMemberState::NoDirectConnection);
    EXPECT_EQ(State(606), EConferenceMemberState::Connecting);
    EXPECT_EQ(State(707), EConferenceMemberState::Connecting);
    // The capability requests are queued right away, while both connections are still being made.
    // The account itself, Carol and Tom add no element.
    EXPECT_EQ(TakeSent(), (std::vector<std::string>{"606 q FeatureCapableRequest=chatroom",
                                                    "707 q FeatureCapableRequest=chatroom"}));
    m_Model->OnPeerConnected(606);
    m_Model->OnPeerConnectFailed(707);
    EXPECT_EQ(State(606), EConferenceMemberState::AwaitingCapability);
    EXPECT_EQ(State(707), EConferenceMemberState::NoDirectConnection);
    EXPECT_EQ(ConferenceStateText(State(606)), std::string("Pending"));
    EXPECT_EQ(ConferenceStateText(State(707)), std::string("No DC"));
}

// An invitation goes out only after the peer has answered the capability request with "T" and a
// version that reads as 0. Every other answer listed leaves the record at OldClient with nothing
// sent.
TEST_F(ConferenceModelTest, CapabilityAnswers)
{
    struct Case
    {
        const char* m_Name;
        std::string m_Children;
        bool m_SelfInvited;
        EConferenceMemberState m_State;
        std::string m_Sent;
    };
    const std::string invitation = "{BuddyID=100,BuddyName=alice,ChatRoomID=RoomPlans1700000000,ChatRoomName=Plans}";
    // The version is read leniently at its edges: " +0beta" gives 0 in spite of the blank, the
    // sign and the tail. The long one has the value 1, so a reader that gives up after a fixed
    // number of zeros would wrongly take it for 0. Capable has to come before Version, as the last
    // case shows.
    const Case kCases[] = {
        {"T, version 0", "<Capable>T</Capable><Version>0</Version>", false, EConferenceMemberState::Invited,
         "606 q ChatRoomReq" + invitation},
        {"no version reads as 0", "<Capable>T</Capable>", false, EConferenceMemberState::Invited,
         "606 q ChatRoomReq" + invitation},
        {"self-invited", "<Capable>T</Capable><Version>0</Version>", true, EConferenceMemberState::Invited,
         "606 q ChatRoomReqAuto" + invitation},
        {"blanks, a sign and a tail", "<Capable>T</Capable><Version> +0beta</Version>", false,
         EConferenceMemberState::Invited, "606 q ChatRoomReq" + invitation},
        {"version 1", "<Capable>T</Capable><Version>1</Version>", false, EConferenceMemberState::OldClient, ""},
        {"a huge version is no 0", "<Capable>T</Capable><Version>000000000000000000000000001</Version>", false,
         EConferenceMemberState::OldClient, ""},
        {"not capable", "<Capable>F</Capable><Version>0</Version>", false, EConferenceMemberState::OldClient, ""},
        {"children out of order", "<Version>0</Version><Capable>T</Capable>", false,
         EConferenceMemberState::OldClient, ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.m_Name);
        MakeRoot();
        AddContact(606, "dan", "Dan", 'D');
        // With a direct connection in place the invitation goes straight on to waiting for the
        // capability, which is the state in which the answer counts.
        m_Connected.insert(606);
        m_Model->InviteContacts({m_Contacts[606]});
        // Sets the flag directly instead of going through an "InviteMe". The invitation then goes
        // out as "ChatRoomReqAuto".
        if (c.m_SelfInvited)
            const_cast<CConferenceMember*>(m_Model->FindMember(606))->m_SelfInvited = true;
        // Removes the capability request, so that the invitation is the one element left to
        // compare.
        m_Sent.clear();
        ReceiveRoot(606, "<FeatureCapableResponse><Feature>chatroom</Feature>" + c.m_Children +
                             "</FeatureCapableResponse>");
        EXPECT_EQ(State(606), c.m_State);
        EXPECT_EQ(TakeSent(), c.m_Sent.empty() ? std::vector<std::string>() : std::vector<std::string>{c.m_Sent});
    }
    // A record that is not waiting for the answer ignores it; a stranger is told the account left.
    MakeRoot();
    // Bob has already joined, so a capable answer from him must not turn into a new invitation.
    // The check of the sent elements after Eve's answer covers this one too, as it allows only the
    // reply to her.
    ReceiveRoot(kBob, "<FeatureCapableResponse><Feature>chatroom</Feature><Capable>T</Capable></FeatureCapableResponse>");
    EXPECT_EQ(State(kBob), EConferenceMemberState::Joined);
    ReceiveRoot(kEve, "<FeatureCapableResponse><Feature>chatroom</Feature><Capable>T</Capable></FeatureCapableResponse>");
    EXPECT_EQ(TakeSent(), std::vector<std::string>{"505 q ChatRoom[ID=RoomPlans1700000000]{ChatRoomStatus{BuddyID=100,"
                                                   "BuddyName=alice,Action=Exit,Originator=100}}"});
}

TEST_F(ConferenceModelTest, AnswersToAnInvitation)
{
    struct Case
    {
        const char* m_Name;
        EConferenceMemberState m_Before;
        bool m_Awaited;
        const char* m_Answer;
        EConferenceMemberState m_After;
        std::vector<std::string> m_Notices;
        std::size_t m_Sent;
    };
    // Whether an answer counts depends on m_AnswerAwaited as well as on the state: "T" and "A"
    // from a closed record that nobody asked change nothing. The notice for a join uses the
    // display name "Dan", the others the username "dan".
    const Case kCases[] = {
        // The roster (alice, bob, carol), then Dan's Enter to Bob and to Dan.
        {"joins", EConferenceMemberState::Invited, true, "T", EConferenceMemberState::Joined,
         {"Dan has joined the conference."}, 5},
        {"joins, entered meanwhile from elsewhere: not in its own roster", EConferenceMemberState::Joined, true,
         "T", EConferenceMemberState::Joined, {}, 5},
        {"joins without an invitation awaiting the answer", EConferenceMemberState::Closed, false, "T",
         EConferenceMemberState::Closed, {}, 0},
        {"declines", EConferenceMemberState::Invited, true, "F", EConferenceMemberState::Declined,
         {"dan has declined the conference invitation."}, 0},
        {"a member's decline", EConferenceMemberState::Joined, true, "F", EConferenceMemberState::Joined, {}, 0},
        {"other host", EConferenceMemberState::Invited, true, "I", EConferenceMemberState::OtherHost,
         {FormatConferenceText(ConferenceText::OtherHost, "dan")}, 0},
        {"already a member", EConferenceMemberState::Invited, true, "A", EConferenceMemberState::Joined,
         {"dan is already a member of this conference."}, 0},
        {"already a member, unasked", EConferenceMemberState::Closed, false, "A", EConferenceMemberState::Closed,
         {}, 0},
        {"an unknown answer", EConferenceMemberState::Invited, true, "Y", EConferenceMemberState::Invited, {}, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.m_Name);
        MakeRoot();
        AddContact(606, "dan", "Dan", 'D');
        m_Model->InviteContacts({m_Contacts[606]});
        auto* dan = const_cast<CConferenceMember*>(m_Model->FindMember(606));
        // State and flag are written directly, so a case can start from combinations that are
        // awkward to reach by messages, such as a member who joined by another way while the
        // answer is still due.
        dan->m_State = c.m_Before;
        dan->m_AnswerAwaited = c.m_Awaited;
        m_Sent.clear();
        const CConferenceEffects effects = Receive(606, std::string("<ChatRoomResp>") + c.m_Answer + "</ChatRoomResp>");
        EXPECT_EQ(State(606), c.m_After);
        EXPECT_EQ(Notices(effects), c.m_Notices);
        // Compares just the number: a join gives 3 roster elements plus 2 Enter notices, which
        // makes 5, and every other answer gives 0.
        EXPECT_EQ(TakeSent().size(), c.m_Sent);
    }
}

TEST_F(ConferenceModelTest, AGuestPassesANewcomerUpInsteadOfEnteringIt)
{
    MakeGuest();
    AddContact(606, "dan", "Dan", 'D');
    m_Connected.insert(606);
    m_Model->InviteContacts({m_Contacts[606]});
    // Brings Dan from waiting for the capability to Invited, without which his "T" below would be
    // an answer nobody awaits.
    ReceiveRoot(606, "<FeatureCapableResponse><Feature>chatroom</Feature><Capable>T</Capable></FeatureCapableResponse>");
    m_Sent.clear();
    Receive(606, "<ChatRoomResp>T</ChatRoomResp>");
    const std::vector<std::string> sent = TakeSent();
    // Asserted and not merely expected, because back() on an empty vector is undefined.
    ASSERT_EQ(sent.size(), 4u);
    // The newcomer's Enter goes up to Bob with the account as originator, so the hosts above learn
    // who invited Dan.
    EXPECT_EQ(sent.back(), "202 q ChatRoom[ID=RoomPlans1700000000]{ChatRoomStatusToHost{BuddyID=606,BuddyName=dan,"
                           "Action=Enter,Originator=100}}");
    EXPECT_EQ(State(606), EConferenceMemberState::Invited) << "entered when the root's notice comes down";
}

// Covers what the check decides before anything is sent: blank texts, the "@" shortcut and the
// password. The password is looked for in the expanded text, since a macro could otherwise carry
// it past the check.
TEST_F(ConferenceModelTest, SendingATypedText)
{
    struct Case
    {
        const char* m_Name;
        std::string m_Input;
        int m_PwProtect;
        bool m_MacrosDisabled;
        CConferenceSendCheck::EResult m_Result;
        std::string m_Text;
        std::string m_Status;
    };
    // Blanks are cut off at both ends and an inner "\r" becomes "\n", so "\r hello\rworld\v "
    // turns into "hello\nworld". An "@" name is matched without regard to case, but a refusal
    // quotes it as typed. "it is secret" is refused although the password is written "Secret".
    // When the user has to be asked, the text is returned already expanded, ready to be sent after
    // a yes.
    const Case kCases[] = {
        {"empty", "", 0, false, CConferenceSendCheck::Nothing, "", ""},
        {"blank", " \t\r\n\v ", 0, false, CConferenceSendCheck::Nothing, "", ""},
        {"line breaks and blanks", "\r hello\rworld\v ", 0, false, CConferenceSendCheck::Send, "hello\nworld", ""},
        {"@ a contact on the list", "@bobby", 0, false, CConferenceSendCheck::OpenConversation, "", ""},
        {"@ a temporary contact", "@Tom", 0, false, CConferenceSendCheck::Refused, "",
         "Tom is not a contact on your contact list"},
        {"@ nobody", "@zed", 0, false, CConferenceSendCheck::Refused, "", "zed is not a contact on your contact list"},
        {"the password itself", "it is secret", 0, false, CConferenceSendCheck::Refused, "",
         ConferenceText::Blocked},
        {"the password from a macro", "it is /pw", 0, false, CConferenceSendCheck::Refused, "",
         ConferenceText::Blocked},
        {"the password from a macro, asked", "it is /pw", 1, false, CConferenceSendCheck::AskPassword,
         "it is Secret", ""},
        {"the password from a macro, allowed", "it is /pw", 2, false, CConferenceSendCheck::Send, "it is Secret", ""},
        {"macros disabled", "it is /pw", 0, true, CConferenceSendCheck::Send, "it is /pw", ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.m_Name);
        MakeRoot();
        m_Macros = {{"/pw", "Secret"}};
        m_PwProtect = c.m_PwProtect;
        m_Settings.m_MacrosDisabled = c.m_MacrosDisabled;
        const CConferenceSendCheck check = m_Model->CheckSend(c.m_Input);
        EXPECT_EQ(check.m_Result, c.m_Result);
        EXPECT_EQ(check.m_Text, c.m_Text);
        EXPECT_EQ(check.m_StatusText, c.m_Status);
        if (c.m_Result == CConferenceSendCheck::OpenConversation) {
            // Compares the shared pointers, so it must be the very contact from the list and not
            // an equal copy.
            EXPECT_EQ(check.m_Contact, m_Contacts[kBob]);
        }
    }
}

// A typed text is not shown at once. It travels up to the root, and the window shows it when it
// comes back from there, which gives all members one common order.
TEST_F(ConferenceModelTest, SentTextsGoToTheHost)
{
    struct Case
    {
        const char* m_Name;
        bool m_Root;
        std::string m_To;
        std::string m_Status;
    };
    const Case kCases[] = {
        {"root: over the loopback", true, "100", "Message 2 sent"},
        {"guest: to its host", false, "202", "Message 2 sent to your conference host"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.m_Name);
        c.m_Root ? MakeRoot() : MakeGuest();
        m_Settings.m_UrlHistory = true;
        m_Settings.m_Away = true;
        m_Settings.m_ComeOutOfAway = true;
        // Two texts are sent so that the number in the status has to be counted: the second call
        // must say 2.
        m_Model->SendText("one");
        const CConferenceEffects effects = m_Model->SendText("two");
        EXPECT_EQ(TakeSent().back(), c.m_To + " q ChatRoom[ID=RoomPlans1700000000]{ChatRoomMsgToHost{BuddyID=100,"
                                              "BuddyName=alice,Msg=two}}");
        // Stops the case before the first element of an empty list is read. The status text is
        // expected as the first effect.
        ASSERT_FALSE(effects.empty());
        EXPECT_EQ(effects[0].m_Text, c.m_Status);
        EXPECT_TRUE(Has(effects, EConferenceEffect::UrlHistory));
        EXPECT_TRUE(Has(effects, EConferenceEffect::GoOnline));
        EXPECT_TRUE(Has(effects, EConferenceEffect::SentSound));
        EXPECT_FALSE(Has(effects, EConferenceEffect::Message)) << "shown when the root echoes it";
    }
}

TEST_F(ConferenceModelTest, ShowingAMessage)
{
    MakeRoot();
    m_Settings.m_UrlHistory = true;
    // The sender is Bob and the author Carol, so counts, times and the shown name must follow the
    // author inside the element and not the connection it came over.
    CConferenceEffects effects = Receive(kBob, Text("ChatRoomMsgToHost", kCarol, "carol", "/me waves /me "));
    const CConferenceMember& carol = *m_Model->FindMember(kCarol);
    EXPECT_EQ(carol.m_MessageCount, 1);
    EXPECT_EQ(*carol.m_LastMessageTime, m_Now);
    // The local time kept with the message lies 3600 seconds ahead of the clock for this contact.
    EXPECT_EQ(*carol.m_LastMessageLocalTime, m_Now + 3600);
    const auto line = std::find_if(effects.begin(), effects.end(),
                                   [](const CConferenceEffect& e) { return e.m_Kind == EConferenceEffect::Message; });
    ASSERT_NE(line, effects.end());
    // Every "/me " is replaced by the display name and a blank, the one at the end included. The
    // relayed element further down still has the raw "/me", because each receiver puts in the name
    // it knows.
    EXPECT_EQ(line->m_Text, "Caroline waves Caroline ");
    EXPECT_EQ(line->m_Name, "Caroline");
    EXPECT_EQ(line->m_Count, 1);
    EXPECT_FALSE(line->m_Own);
    EXPECT_TRUE(Has(effects, EConferenceEffect::ReceivedSound));
    EXPECT_TRUE(Has(effects, EConferenceEffect::Flash));
    EXPECT_TRUE(Has(effects, EConferenceEffect::Log));
    // Relayed unchanged to the invitees.
    EXPECT_EQ(TakeSent(), std::vector<std::string>{"202 q ChatRoom[ID=RoomPlans1700000000]{ChatRoomMsg{BuddyID=303,"
                                                   "BuddyName=carol,Msg=/me waves /me }}"});

    // The own message comes over the loopback: no sound, no flash.
    effects = Receive(kOwn, Text("ChatRoomMsgToHost", kOwn, "alice", "mine"));
    EXPECT_FALSE(Has(effects, EConferenceEffect::ReceivedSound));
    EXPECT_FALSE(Has(effects, EConferenceEffect::Flash));

    // An author that is not joined is told the account left, and is still shown.
    const_cast<CConferenceMember*>(m_Model->FindMember(kCarol))->m_State = EConferenceMemberState::Closed;
    // Clears the relays of the previous messages, so that the first entry is the reply to Carol.
    m_Sent.clear();
    effects = Receive(kBob, Text("ChatRoomMsgToHost", kCarol, "carol", "late"));
    EXPECT_TRUE(Has(effects, EConferenceEffect::Message));
    // Only the first entry is compared, as the text may still be relayed after it.
    EXPECT_EQ(TakeSent().front(), "303 q ChatRoom[ID=RoomPlans1700000000]{ChatRoomStatus{BuddyID=100,"
                                  "BuddyName=alice,Action=Exit,Originator=100}}");
}

TEST_F(ConferenceModelTest, AMeCommandUnderALongNameStaysBounded)
{
    // A stranger's name is what the peer wrote; every "/me " becomes it.
    MakeRoot();
    // Unbounded, 1000 replacements of 100001 characters each would build a text of about 100 MB
    // from a message of 4000 characters.
    const std::string name(100000, 'e');
    Receive(kBob, Status("ChatRoomStatusToHost", kEve, name.c_str(), "Enter", kBob));
    ASSERT_NE(m_Model->FindMember(kEve), nullptr);
    std::string text;
    for (int i = 0; i < 1000; ++i)
        text += "/me ";
    const CConferenceEffects effects = Receive(kBob, Text("ChatRoomMsgToHost", kEve, "eve", text.c_str()));
    const auto line = std::find_if(effects.begin(), effects.end(),
                                   [](const CConferenceEffect& e) { return e.m_Kind == EConferenceEffect::Message; });
    ASSERT_NE(line, effects.end());
    EXPECT_LE(line->m_Text.size(), PeerFraming::MaxMessageLength);
    // The start must be one complete replacement, name and blank, so the limit may cut off later
    // ones but not spoil the first. It also shows that the name comes from the Enter and not from
    // the "eve" in the message.
    EXPECT_EQ(line->m_Text.compare(0, name.size() + 1, name + " "), 0);
}

TEST_F(ConferenceModelTest, WhiteboardElements)
{
    MakeRoot();
    const std::string command = "<WhiteboardToHost BuddyID=\"202\" Page=\"1\"><Line>1 2</Line></WhiteboardToHost>";
    CConferenceEffects effects = Receive(kBob, command);
    EXPECT_EQ(m_Whiteboard, std::vector<std::string>{"WhiteboardToHost"});
    EXPECT_EQ(Notices(effects), std::vector<std::string>{ConferenceText::WhiteboardChanged});
    EXPECT_TRUE(Has(effects, EConferenceEffect::ReceivedSound));
    // On its way down the command changes its name from "WhiteboardToHost" to "Whiteboard" and
    // keeps its attributes and lines. Bob, who drew it, gets it back like any other invitee, with
    // the queue flag off.
    EXPECT_EQ(TakeSent(), std::vector<std::string>{"202 - ChatRoom[ID=RoomPlans1700000000]{Whiteboard[BuddyID=202,"
                                                   "Page=1]{Line=1 2}}"});
    // The notice once, until the whiteboard is opened.
    effects = Receive(kBob, command);
    EXPECT_TRUE(Notices(effects).empty());
    EXPECT_FALSE(Has(effects, EConferenceEffect::ReceivedSound));
    // Opening the whiteboard arms the notice again, so the next change is announced once more.
    m_Model->OnWhiteboardOpened();
    EXPECT_EQ(Notices(Receive(kBob, command)).size(), 1u);
    // "WhiteboardOpenAuto" shows a hidden whiteboard instead, also for an own command, which is not
    // drawn twice.
    m_Settings.m_WhiteboardOpenAuto = true;
    // Empties the log, so that the check below proves the own command was not applied a second
    // time.
    m_Whiteboard.clear();
    effects = Receive(kOwn, "<WhiteboardToHost BuddyID=\"100\" Page=\"1\"/>");
    EXPECT_TRUE(m_Whiteboard.empty());
    EXPECT_TRUE(Has(effects, EConferenceEffect::ShowWhiteboard));

    // Drawing goes up with the own id, flag 0; a guest passes an invitee's up with flag 1.
    MakeGuest();
    auto drawn = std::make_unique<CXmlNode>(CXmlNode::Element, "Wb");
    // A wrong id is put in on purpose: sending has to replace 999 by the account's 100.
    drawn->AddProperty("BuddyID", "999");
    m_Model->SendWhiteboard(std::move(drawn));
    EXPECT_EQ(TakeSent(), std::vector<std::string>{"202 - ChatRoom[ID=RoomPlans1700000000]{WhiteboardToHost["
                                                   "BuddyID=100]}"});
    // Carol's id stays in the element, since the guest only passes it on. Apart from the id, the
    // queue flag tells it from the account's own drawing.
    Receive(kCarol, "<WhiteboardToHost BuddyID=\"303\"/>");
    EXPECT_EQ(TakeSent(), std::vector<std::string>{"202 q ChatRoom[ID=RoomPlans1700000000]{WhiteboardToHost["
                                                   "BuddyID=303]}"});
}

TEST_F(ConferenceModelTest, StrangersAreToldTheAccountLeftButNeverAnsweredAStatus)
{
    MakeRoot();
    struct Case
    {
        const char* m_Name;
        std::string m_Child;
        bool m_Answered;
    };
    // The reply to a stranger is itself a status. If a status were answered too, two windows that
    // do not know each other would go on telling one another that they left.
    const Case kCases[] = {
        {"message", Text("ChatRoomMsgToHost", kEve, "eve", "hi"), true},
        {"response", "<ChatRoomResp>T</ChatRoomResp>", true},
        {"unknown kind", "<Nonsense/>", true},
        {"empty envelope", "", true},
        {"status", Status("ChatRoomStatus", kEve, "eve", "Exit", kEve), false},
        {"status to the host", Status("ChatRoomStatusToHost", kEve, "eve", "Enter", kOwn), false},
        {"InviteMe", "<InviteMe></InviteMe>", false},
    };
    // All cases share one window, so the replies also show that an earlier element from Eve did
    // not give her a record that counts as a member.
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.m_Name);
        Receive(kEve, c.m_Child);
        EXPECT_EQ(TakeSent().size(), c.m_Answered ? 1u : 0u);
    }
    // Another room's element is not this window's business.
    Receive(kEve, "<ChatRoomResp>T</ChatRoomResp>", "RoomOther1");
    EXPECT_TRUE(TakeSent().empty());
}

TEST_F(ConferenceModelTest, KickingAndLeaving)
{
    MakeRoot();
    // Only direct invitees can be kicked: Bob was invited by the account, Carol by Bob, and the
    // account cannot kick itself.
    EXPECT_TRUE(m_Model->CanKick(kBob));
    EXPECT_FALSE(m_Model->CanKick(kCarol));
    EXPECT_FALSE(m_Model->CanKick(kOwn));
    m_Model->Kick(kBob);
    EXPECT_EQ(State(kBob), EConferenceMemberState::Closed);
    // Bob is told that the account left, which ends the conference for him, and the Exit on his
    // behalf goes to the root over the loopback. His state is Closed already, without waiting for
    // that element to come back.
    EXPECT_EQ(TakeSent(), (std::vector<std::string>{
                              "202 q ChatRoom[ID=RoomPlans1700000000]{ChatRoomStatus{BuddyID=100,BuddyName=alice,"
                              "Action=Exit,Originator=100}}",
                              "100 q ChatRoom[ID=RoomPlans1700000000]{ChatRoomStatusToHost{BuddyID=202,"
                              "BuddyName=bob,Action=Exit,Originator=100}}"}));
    // Carol is still on the list here, but as Bob's invitee she does not count.
    EXPECT_FALSE(m_Model->HasInvitees());

    MakeGuest();
    EXPECT_TRUE(m_Model->HasInvitees());
    // Leaving twice must tell the others once; the exact list below would show a second round. The
    // host gets the "ToHost" form and the invitee the plain one, both naming the account's inviter
    // 202 as originator.
    m_Model->Leave();
    m_Model->Leave();
    EXPECT_EQ(TakeSent(), (std::vector<std::string>{
                              "202 q ChatRoom[ID=RoomPlans1700000000]{ChatRoomStatusToHost{BuddyID=100,"
                              "BuddyName=alice,Action=Exit,Originator=202}}",
                              "303 q ChatRoom[ID=RoomPlans1700000000]{ChatRoomStatus{BuddyID=100,BuddyName=alice,"
                              "Action=Exit,Originator=202}}"}));
    // An unconfirmed window leaves without a word.
    m_Model = std::make_unique<CConferenceModel>(CConferenceIdentity{kOwn, "alice", kRoom, "Plans"}, Environment());
    m_Model->OpenAsGuest(kBob, "bob");
    m_Model->Leave();
    EXPECT_TRUE(TakeSent().empty());
}

TEST_F(ConferenceModelTest, RejoiningUnderAHostTheWindowHasNoRecordOf)
{
    MakeGuest();
    AddContact(606, "dan", "Dan", 'D');
    // Dan is a contact but not yet a member of this window, so the model has to create his record
    // before it can hang the account below him. The window needs a new confirmation afterwards.
    const CConferenceEffects effects = m_Model->Rejoin(606, "dan");
    EXPECT_FALSE(m_Model->IsConfirmed());
    EXPECT_EQ(m_Model->GetHostId(), 606);
    EXPECT_EQ(m_Model->FindMember(kOwn)->m_Inviter, 606);
    EXPECT_TRUE(Has(effects, EConferenceEffect::Raise));
    // The old host is told the account left; the invitees come along.
    EXPECT_EQ(TakeSent(), (std::vector<std::string>{
                              "202 q ChatRoom[ID=RoomPlans1700000000]{ChatRoomStatusToHost{BuddyID=100,"
                              "BuddyName=alice,Action=Exit,Originator=202}}",
                              "303 q ChatRoom[ID=RoomPlans1700000000]{ChatRoomStatus{BuddyID=100,"
                              "BuddyName=alice,Action=Enter,Originator=606}}"}));
    // The new host's notices count: the own Enter confirms the window.
    Receive(606, Status("ChatRoomStatus", kOwn, "alice", "Enter", 606));
    EXPECT_TRUE(m_Model->IsConfirmed());
    // And the window announces its fragment to the new host, inviters first.
    const std::vector<std::string> sent = TakeSent();
    ASSERT_FALSE(sent.empty());
    // Compares just the receiver of the first element, which must be the new host 606 and no
    // longer Bob.
    EXPECT_NE(sent.front().find("606 q"), std::string::npos);
}

TEST_F(ConferenceModelTest, CleaningTheListKeepsWhoIsStillOnTheWay)
{
    MakeRoot();
    // Together with the joined members from the setup this covers both groups: Invited, Connecting
    // and AwaitingCapability can still lead to a join and stay, while the other five have ended
    // and are removed.
    const std::pair<std::int32_t, EConferenceMemberState> kStates[] = {
        {601, EConferenceMemberState::Invited},       {602, EConferenceMemberState::Declined},
        {603, EConferenceMemberState::Connecting},    {604, EConferenceMemberState::NoDirectConnection},
        {605, EConferenceMemberState::Closed},        {606, EConferenceMemberState::AwaitingCapability},
        {607, EConferenceMemberState::OldClient},     {608, EConferenceMemberState::OtherHost},
    };
    for (const auto& [id, state] : kStates) {
        AddContact(id, ("user" + std::to_string(id)).c_str(), ("User" + std::to_string(id)).c_str(), 'D');
        m_Model->InviteContacts({m_Contacts[id]});
        // The invitation above serves to create the record; the state it produced is overwritten
        // with the one to be tested.
        const_cast<CConferenceMember*>(m_Model->FindMember(id))->m_State = state;
    }
    m_Model->CleanList();
    std::vector<std::int32_t> left;
    for (const CConferenceMember* member : m_Model->GetMembers())
        left.push_back(member->m_UserId);
    EXPECT_EQ(left, (std::vector<std::int32_t>{kOwn, kBob, kCarol, 601, 603, 606}));
}

TEST_F(ConferenceModelTest, WhoTheRoomIsListedTo)
{
    struct Case
    {
        const char* m_Name;
        std::string m_Group;
        std::string m_RequesterGroup;
        bool m_Allow;
        bool m_ContactsOnly;
        std::int32_t m_Requester;
        bool m_Listed;
    };
    // An empty group means the default, where the two settings decide. A named group replaces them
    // altogether: its members are listed although the setting is off, and others are not although
    // it is on.
    const Case kCases[] = {
        {"default, off", "", "Friends", false, false, kBob, false},
        {"default, on", "", "Friends", true, true, kBob, true},
        {"default, on, temporary requester, contacts only", "", "", true, true, kTom, false},
        {"default, on, temporary requester", "", "", true, false, kTom, true},
        {"group, requester in it", "Team", "Team", false, true, kBob, true},
        {"group, requester elsewhere", "Team", "Friends", true, false, kBob, false},
        {"group, requester nowhere", "Team", "", true, false, kTom, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.m_Name);
        MakeRoot();
        m_Settings.m_AllowSelfInvite = c.m_Allow;
        m_Settings.m_AllowSelfInviteContactsOnly = c.m_ContactsOnly;
        // Has to follow MakeRoot, as the group belongs to the model and a new one starts without
        // it.
        m_Model->SetSelfInviteGroup(c.m_Group);
        // The key is the alias exactly as the contact holds it. The assignment also removes the
        // entry of the previous case.
        m_Groups = {{m_Contacts[c.m_Requester]->GetAlias(), c.m_RequesterGroup}};
        EXPECT_EQ(m_Model->IsListedTo(*m_Contacts[c.m_Requester]), c.m_Listed);
        // "InviteMe" is taken exactly from those the room is listed to.
        m_Connected.insert(c.m_Requester);
        m_Sent.clear();
        Receive(c.m_Requester, "<InviteMe></InviteMe>");
        // Any element sent counts as acceptance, so this ties "InviteMe" to the same decision as
        // the listing. Bob is a member already and is still taken again.
        EXPECT_EQ(!TakeSent().empty(), c.m_Listed);
        if (c.m_Listed) {
            EXPECT_TRUE(m_Model->FindMember(c.m_Requester)->m_SelfInvited);
        }
    }
    // The chosen group follows a rename and falls back to "&Default" when it is gone.
    MakeRoot();
    m_Model->SetSelfInviteGroup("Team");
    // A rename of some other group must leave the choice alone; the next one hits it and turns
    // "Team" into "Crew".
    m_Model->OnGroupRenamed("Other", "X");
    m_Model->OnGroupRenamed("Team", "Crew");
    EXPECT_EQ(m_Model->GetSelfInviteGroup(), "Crew");
    m_Model->KeepSelfInviteGroupIn({"Crew", "Friends"});
    EXPECT_EQ(m_Model->GetSelfInviteGroup(), "Crew");
    m_Model->KeepSelfInviteGroupIn({"Friends"});
    EXPECT_EQ(m_Model->GetSelfInviteGroup(), "");
}

TEST_F(ConferenceModelTest, ComposingAndContactChanges)
{
    MakeRoot();
    m_Macros = {{"/brb", "be right back"}};
    // While typing, a prefix that fits one contact is enough, whereas CheckSend is tested with the
    // whole alias.
    EXPECT_EQ(m_Model->ComposeInput("@bo").m_OpenConversation, m_Contacts[kBob]);
    EXPECT_FALSE(m_Model->ComposeInput("@to").m_OpenConversation) << "a temporary contact";
    // The replacement is the complete new input and not just the expanded part. Without a macro in
    // the text there is no value at all, so the input field is left alone.
    EXPECT_EQ(*m_Model->ComposeInput("x /brb").m_ReplaceInput, "x be right back");
    EXPECT_FALSE(m_Model->ComposeInput("plain").m_ReplaceInput);

    // Changes the contact alone. The member record keeps its own display name until
    // OnContactChanged copies the new alias into it.
    m_Contacts[kCarol]->SetAlias("Caro");
    const CConferenceEffects effects = m_Model->OnContactChanged(kCarol);
    EXPECT_EQ(m_Model->FindMember(kCarol)->m_DisplayName, "Caro");
    EXPECT_TRUE(Has(effects, EConferenceEffect::RowChanged));
    EXPECT_EQ(m_Model->GetInvitedByText(*m_Model->FindMember(kCarol)), "Bobby");
    // No record has the id 9999, so the inviter cannot be named and the text falls back to
    // "Unknown".
    const_cast<CConferenceMember*>(m_Model->FindMember(kCarol))->m_Inviter = 9999;
    EXPECT_EQ(m_Model->GetInvitedByText(*m_Model->FindMember(kCarol)), "Unknown");
}

TEST_F(ConferenceModelTest, RecordsAreBounded)
{
    MakeRoot();
    // The setup already holds three members, so MaxMembers further Enters go three over the limit.
    // The last ones must be dropped without pushing out older records or growing the list.
    for (std::int32_t id = 1000; id < 1000 + static_cast<std::int32_t>(CConferenceModel::MaxMembers); ++id)
        Receive(kBob, Status("ChatRoomStatusToHost", id, "x", "Enter", kBob));
    EXPECT_EQ(m_Model->GetMembers().size(), CConferenceModel::MaxMembers);
}

} // namespace
