/*
 * Replaces the process-wide services around the dispatcher and turns every outcome into text that
 * a test can compare. CDispatchBench registers a session for account 100 and takes XML in through
 * Receive(); replies pass through CRecordingConnection::Send() into m_Sent, while hand-overs,
 * prompts and event-log entries go to m_Log. Messages are rendered by Describe() in both lists.
 * The services, handlers, prompts and idle tracker are global and point back into the bench, so
 * only one bench may exist at a time, and its destructor clears them before its members go.
 */
#pragma once
// A logged-in account for the dispatcher and file-sharing tests, without a server: a registered
// session with a few contacts, direct connections that record what is sent, and dispatch
// handlers that record what is handed to the later subsystems. Messages arrive as the receiving
// connection delivers them: parsed with the connection's contact stamped as "BuddyID".
#include "core/BuiltinImages.h"
#include "core/IdleTracker.h"
#include "core/XmlDocument.h"
#include "core/XmlMessage.h"
#include "peer/PeerMessageCodec.h"
#include "session/ClientCore.h"
#include "session/DispatchHandlers.h"
#include "session/MessageDispatcher.h"
#include "session/ServerSession.h"
#include "session/SessionEvents.h"
#include "session/SessionPrompts.h"
#include "session/SessionServices.h"
#include "session/SharedFiles.h"
#include "support/FakeIdleTracker.h"

#include <gtest/gtest.h>
#include <wx/memconf.h>

#include <array>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace DispatchTest {

// The ids all differ, so an answer that goes to the wrong contact shows in the recipient id of the
// recorded text.
constexpr std::int32_t kOwnId = 100;
constexpr std::int32_t kAdmin = 2; // a system user id
constexpr std::int32_t kCarol = 3;
constexpr std::int32_t kBob = 202;
constexpr std::int32_t kTom = 303; // temporary contact
constexpr std::int32_t kMallory = 404;

// "Name[attr=v,...]=text" or "Name[...]{Child=text,...}".
inline std::string Describe(const CXmlNode& node)
{
    std::string text = node.GetName();
    std::string attributes;
    // Attributes keep the order of the node's property list, so expected texts depend on it:
    // ChatRoom[ID=r1,BuddyID=202] and the reverse order are different results.
    for (const CXmlProperty* property = node.GetProperties(); property; property = property->GetNext())
        attributes += (attributes.empty() ? "" : ",") + property->GetName() + "=" + property->GetValue();
    if (!attributes.empty())
        text += "[" + attributes + "]";
    const CXmlNode* child = node.GetChildren();
    // The first child alone decides. If it is text, its content is shown and later siblings are
    // left out; an empty text child still gives the equals sign, as in "StatusProfile=".
    if (child && child->GetKind() == CXmlNode::Text)
        return text + "=" + child->GetContent();
    std::string inner;
    // Child elements are described recursively and joined with commas; other kinds of nodes are
    // skipped.
    for (; child; child = child->GetNext())
        if (child->GetKind() == CXmlNode::Element)
            inner += (inner.empty() ? "" : ",") + Describe(*child);
    // An element without child elements gets no braces, so <ChatRoomList/> from Bob reads
    // ChatRoomList[BuddyID=202].
    return inner.empty() ? text : text + "{" + inner + "}";
}

inline std::string Describe(const CXmlDocument& document)
{
    return document.GetRoot() ? Describe(*document.GetRoot()) : std::string("(none)");
}

// One message handed to a recording connection. The text is made at once because Send() owns the
// message and frees it when it returns.
struct CSent
{
    std::int32_t m_To;
    bool m_Queue;
    std::string m_Text;
};

// Stands in for the windows that would wait for a user. ShowMessage() is the one prompt that
// leaves a trace in the log; the others do nothing, and a yes/no question is answered No.
class CRecordingPrompts : public CSessionPrompts
{
public:
    CRecordingPrompts(std::vector<std::string>& log, wxEvtHandler* statusWindow)
        : m_Log(log), m_StatusWindow(statusWindow)
    {
    }
    void ShowMessage(wxEvtHandler* owner, const wxString& title, const wxString& text, EIcon icon) override
    {
        // The word after "prompt" tells whether the prompt was given the status window as its
        // owner, for example "prompt status info File Request Denied: No /a.txt for you".
        m_Log.push_back("prompt " + std::string(owner == m_StatusWindow ? "status" : "other") + " " +
                        (icon == EIcon::Information ? "info " : "error ") + title.utf8_string() + ": " +
                        text.utf8_string());
    }
    bool AskYesNo(wxEvtHandler*, const wxString&, const wxString&) override { return false; }
    void ShowNewVersion(wxEvtHandler*, const CClientCore&, const wxString&, const wxString&) override {}
    void ShowTimedMessage(wxEvtHandler*, const wxString&, const wxString&, int) override {}

private:
    // Refers to the bench's own log, so these prompts must be taken out of the global slot before
    // the bench is gone.
    std::vector<std::string>& m_Log;
    wxEvtHandler* m_StatusWindow;
};

// The connection refers to the bench and the bench creates connections. This declaration breaks
// the circle, and the two methods that look into the bench are defined after it.
class CDispatchBench;

// Keeps no connection state of its own: whether it is connected is looked up in the bench's
// m_Connected by contact id. A test can thus switch a connection on even after the dispatcher has
// created it.
class CRecordingConnection : public CDirectConnectionBase
{
public:
    CRecordingConnection(std::int32_t contactId, CDispatchBench& bench) : m_ContactId(contactId), m_Bench(bench) {}
    std::int32_t GetContactId() const override { return m_ContactId; }
    bool Send(std::unique_ptr<CXmlMessage> message, bool queue) override;
    bool IsConnected() const override;
    bool IsSecure() const override { return IsConnected(); }
    int GetKeyStatus() const override { return 0; }
    bool HasFailed() const override { return false; }
    void Drop() override {}
    void Abort() override {}
    bool Shutdown() override { return true; }
    bool TakeOverQueue(CDirectConnectionBase&) override { return true; }

private:
    std::int32_t m_ContactId;
    CDispatchBench& m_Bench;
};

class CDispatchBench
{
public:
    CDispatchBench()
    {
        // The real answer asks the system each time, which costs a child process.
        OverridePreXPWindows(false);
        m_Environment.m_Config = &m_Config;
        // Each host name resolves to the local machine, so no name lookup leaves it.
        m_Environment.m_Resolve = [](const std::string&, wxIPV4address& address) {
            return address.Hostname("127.0.0.1");
        };
        auto account = std::make_unique<CClientCore>("alice", "secret", false, false, "login.test", 0, true, 10, 120,
                                                     m_Environment);
        account->SetUserId(kOwnId);
        // The raw pointer is taken before the account moves into the session below. From then on
        // the session owns the account, and m_Account is valid only until the session is
        // unregistered.
        m_Account = account.get();
        SetFeatures({0});
        m_Account->SetAwayMessage("gone fishing");
        // Event-log entries share m_Log with the hand-overs, so their relative order is checked
        // too. An event without a contact is logged with "-".
        m_Account->SetEventLogPoster([this](CClientCore&, CContact* contact, const wxString& event, const wxString&) {
            m_Log.push_back("event " + (contact ? contact->GetAlias() : std::string("-")) + " " + event.utf8_string());
        });
        CContactList& list = m_Account->GetContactList();
        list.AddContact("admin", kAdmin, "Friends", "Admin", false, 'D', 0, false, 'D', 'D', -1, 0);
        list.AddContact("carol", kCarol, "Friends", "Carol", false, 'D', 0, false, 'D', 'D', -1, 0);
        // Bob's alias differs from his user name by more than case, so an expected text shows
        // which of the two was used.
        list.AddContact("bob", kBob, "Friends", "Bobby", false, 'D', 0, false, 'D', 'D', -1, 0);
        list.AddContact("tom", kTom, "", "Tom", true, 0, 0, false, 'D', 'D', -1, 0);
        list.AddContact("mallory", kMallory, "Friends", "Mallory", false, 'D', 0, false, 'D', 'D', -1, 0);

        m_Session = new CServerSession(std::move(account), &m_Status);
        RegisterSession(m_Account, m_Session);
        // Supplies a connection whenever the session needs one for a contact, so replies are
        // recorded even if the test never called Connect(). Such a connection still reports that
        // it is not connected.
        GetSessionServices().m_CreateDirectConnection = [this](CClientCore&, const ContactPtr& contact,
                                                               CServerSession&, int) {
            return std::make_unique<CRecordingConnection>(contact->GetUserId(), *this);
        };
        InstallMessageDispatcher();
        SetSessionPrompts(std::make_unique<CRecordingPrompts>(m_Log, &m_Status));
        auto idle = std::make_unique<CFakeIdleTracker>();
        m_Idle = idle.get();
        // The global slot takes over the fake, and m_Idle stays as a plain pointer for setting
        // idle seconds. The former tracker is kept so the destructor can put it back.
        m_PreviousIdle = SetIdleTracker(std::move(idle));
        InstallRecordingHandlers();
    }

    ~CDispatchBench()
    {
        StopSharedFileLists(kOwnId);
        // File requests are forgotten by account id, and each bench uses id 100 again. A request
        // for /a.txt left over from one case could otherwise make a refusal nobody asked for look
        // expected in the next.
        ForgetFileRequests(kOwnId);
        // Null after LogOff(), which has already unregistered the session.
        if (m_Account)
            UnregisterSession(m_Account);
        GetSessionServices() = CSessionServices();
        // The installed handlers capture this bench. Swapping in empty ones here keeps the
        // dispatcher from calling into a destroyed object.
        GetDispatchHandlers() = CDispatchHandlers();
        SetSessionPrompts(nullptr);
        SetIdleTracker(std::move(m_PreviousIdle));
        OverridePreXPWindows(std::nullopt);
    }

    // Handlers, connections and prompts hold the address of this bench, which a copy would not
    // share.
    CDispatchBench(const CDispatchBench&) = delete;
    CDispatchBench& operator=(const CDispatchBench&) = delete;

    // Replaces the whole mask instead of adding to it, so bits set earlier, including the
    // constructor's bit 0, are cleared unless listed again.
    void SetFeatures(std::initializer_list<int> bits)
    {
        std::array<std::uint8_t, 16> mask{};
        // Bit n lives in byte n / 8 at position n % 8: 29 sets 0x20 in byte 3 and 36 sets 0x10 in
        // byte 4. With 16 bytes, valid numbers run from 0 to 127.
        for (int bit : bits)
            mask[bit / 8] |= static_cast<std::uint8_t>(1u << (bit % 8));
        m_Account->SetFeatureMask(mask);
    }

    // The account logs off: its session and account data are deleted.
    void LogOff()
    {
        UnregisterSession(m_Account);
        // Contact(), SetFeatures() and Receive() use these pointers without a check, so they must
        // not be called after logging off.
        m_Account = nullptr;
        m_Session = nullptr;
    }

    ContactPtr Contact(std::int32_t id) const { return m_Account->GetContactList().FindContact(id); }

    // The message as the connection to `connectionId` hands it to the session.
    void Receive(const std::string& xml, std::int32_t connectionId)
    {
        std::unique_ptr<CXmlDocument> document = ParsePeerMessage(xml, connectionId);
        // A failed assertion leaves only this function; the test goes on and then fails its
        // comparisons as well.
        ASSERT_TRUE(document) << xml;
        CSessionEvent event(EVT_XML_MESSAGE);
        event.SetPayload(std::move(document));
        // Handled during the call, so the replies and log entries made by the handler can be
        // compared as soon as Receive() returns.
        m_Session->ProcessEvent(event);
    }

    // A connected direct connection to the contact.
    void Connect(std::int32_t contactId)
    {
        // Marked before the connection is handed over, so the session sees it connected from the
        // start. If one exists already, this entry alone turns it on.
        m_Connected.insert(contactId);
        if (!m_Session->FindConnection(contactId))
            m_Session->AdoptConnection(std::make_unique<CRecordingConnection>(contactId, *this));
    }

    std::vector<std::string> SentTexts() const
    {
        std::vector<std::string> texts;
        // Gives lines such as "202 ChatRoomList". The queue flag is not part of the text and has
        // to be checked on m_Sent itself.
        for (const CSent& sent : m_Sent)
            texts.push_back(std::to_string(sent.m_To) + " " + sent.m_Text);
        return texts;
    }

    wxMemoryConfig m_Config;
    CClientCoreEnvironment m_Environment;
    wxEvtHandler m_Status;
    CClientCore* m_Account = nullptr;
    CServerSession* m_Session = nullptr;
    CFakeIdleTracker* m_Idle = nullptr;
    std::unique_ptr<IIdleTracker> m_PreviousIdle;

    std::vector<CSent> m_Sent;
    std::vector<std::string> m_Log;
    std::set<std::int32_t> m_Connected;

    // What the later subsystems report.
    std::set<std::pair<std::string, std::int32_t>> m_ConferenceMembers; // (room, user)
    std::set<std::string> m_GuestRooms;
    std::set<std::pair<std::int32_t, std::string>> m_ExpectedAutoInvites; // (host, room)
    std::string m_GameId = "g1";
    std::int32_t m_GameOpponent = kBob;
    bool m_VoiceActive = false;
    std::string m_CallId;
    std::int32_t m_VoicePeer = 0;
    // Entries have the form "202:/a.txt", the user id and the path joined by a colon.
    std::set<std::string> m_OfferedBefore;
    CKeyAlertSettings m_KeySettings;
    std::string m_StoredKey;
    std::string m_KeyPath;

private:
    void InstallRecordingHandlers()
    {
        CDispatchHandlers& handlers = GetDispatchHandlers();
        // Starts from empty handlers so that nothing set earlier stays active beside the recording
        // ones.
        handlers = CDispatchHandlers();
        // Makes a handler that logs the message under a given word. The message is freed when the
        // handler returns, and the word is kept as a bare pointer, so it must be a string literal.
        const auto record = [this](const char* what) {
            return [this, what](CClientCore&, std::unique_ptr<CXmlDocument> message) {
                m_Log.push_back(std::string(what) + " " + Describe(*message));
            };
        };
        handlers.m_RouteConversation = [this](CClientCore&, std::unique_ptr<CXmlDocument> message,
                                              wxEvtHandler* window) {
            // Shows whether the dispatcher passed the status window along; the plain word
            // "conversation" stands for the case where it did.
            m_Log.push_back(std::string(window == &m_Status ? "conversation " : "conversation(no window) ") +
                            Describe(*message));
        };
        handlers.m_RouteConferenceEvent = record("conference");
        handlers.m_RouteConferenceListReply = record("conference-list");
        handlers.m_BroadcastConferenceEvent = record("broadcast");
        handlers.m_RouteStatusProfileReply = record("status");
        handlers.m_DeliverSharedFileList = record("browser");
        handlers.m_IsConferenceMember = [this](CClientCore&, const std::string& room, std::int32_t user) {
            return m_ConferenceMembers.count({room, user}) > 0;
        };
        handlers.m_IsConferenceGuest = [this](CClientCore&, const std::string& room) {
            return m_GuestRooms.count(room) > 0;
        };
        handlers.m_IsAutoInviteExpected = [this](CClientCore&, std::int32_t host, const std::string& room) {
            return m_ExpectedAutoInvites.count({host, room}) > 0;
        };
        // The window and the direct join log the same fields, so the first word alone tells them
        // apart: "invitation 202 bob r1 Lounge" against "join 202 bob r1 Lounge".
        const auto invitation = [this](const char* what) {
            return [this, what](CClientCore&, const CConferenceInvitation& invitation, wxEvtHandler*) {
                m_Log.push_back(std::string(what) + " " + std::to_string(invitation.m_RequesterId) + " " +
                                invitation.m_InviterName + " " + invitation.m_RoomId + " " + invitation.m_RoomName);
            };
        };
        handlers.m_OpenConferenceInvitation = invitation("invitation");
        handlers.m_JoinConferenceAsGuest = invitation("join");
        handlers.m_GetGameOpponent = [this](CClientCore&, const std::string& gameId) {
            // An unknown game gives 0, an id that no contact of the bench has, so no sender can
            // pass as its opponent.
            return gameId == m_GameId ? m_GameOpponent : 0;
        };
        handlers.m_RouteConquestMessage = [this](CClientCore&, const std::string& gameId,
                                                 std::unique_ptr<CXmlDocument> message) {
            m_Log.push_back("game " + gameId + " " + Describe(*message));
        };
        handlers.m_IsVoiceChatActive = [this](CClientCore&) { return m_VoiceActive; };
        handlers.m_GetVoiceCallId = [this](CClientCore&) { return m_CallId; };
        // The peer counts only while a call is active, so a test has to set both fields.
        handlers.m_IsVoicePeer = [this](CClientCore&, std::int32_t user) { return m_VoiceActive && user == m_VoicePeer; };
        handlers.m_VoiceOnAccepted = [this](CClientCore&, const std::string& key, int mode) {
            m_Log.push_back("voice accepted " + key + " " + std::to_string(mode));
        };
        handlers.m_VoiceOnBusy = [this](CClientCore&) { m_Log.push_back("voice busy"); };
        handlers.m_VoiceOnDeclined = [this](CClientCore&) { m_Log.push_back("voice declined"); };
        handlers.m_VoiceOnStunPort = [this](CClientCore&, int port) {
            m_Log.push_back("voice stun " + std::to_string(port));
        };
        handlers.m_VoiceOnVersionMismatch = [this](CClientCore&, std::int32_t user) {
            m_Log.push_back("voice mismatch " + std::to_string(user));
        };
        handlers.m_OpenVoiceInvitation = [this](wxEvtHandler*, CClientCore&, const ContactPtr& contact,
                                                const std::string& callId, int mode) {
            m_Log.push_back("voice invitation " + contact->GetAlias() + " " + callId + " " + std::to_string(mode));
        };
        handlers.m_GetSessionKeyText = [](CDirectConnectionBase& connection) {
            // Builds the key from the contact id, so "key202" in the log proves that the key came
            // from Bob's connection.
            return "key" + std::to_string(connection.GetContactId());
        };
        handlers.m_IsFileOfferedToPeer = [this](CClientCore&, std::int32_t user, const std::string& path) {
            return m_OfferedBefore.count(std::to_string(user) + ":" + path) > 0;
        };
        handlers.m_OfferSharedFile = [this](CClientCore&, const ContactPtr& contact, const std::string& path,
                                            const std::string& offeredName) {
            m_Log.push_back("offer " + contact->GetAlias() + " " + path + " as " + offeredName);
        };
        handlers.m_OpenSharedFileRequest = [this](CClientCore&, const ContactPtr& contact,
                                                  const std::vector<std::string>& names,
                                                  const std::vector<std::string>& paths, wxEvtHandler*) {
            std::string text = "approval " + contact->GetAlias();
            // The two lists run in parallel: paths must have an entry for each name.
            for (std::size_t i = 0; i < names.size(); ++i)
                text += " " + names[i] + "=" + paths[i];
            m_Log.push_back(text);
        };
        // Hands out a copy. A change reaches the bench only through m_SetShownKeyNoStore below.
        handlers.m_GetKeyAlertSettings = [this](CClientCore&) { return m_KeySettings; };
        handlers.m_SetShownKeyNoStore = [this](CClientCore&) { m_KeySettings.m_ShownKeyNoStore = true; };
        handlers.m_ReadStoredPublicKey = [this](CClientCore&, const CContact&) { return m_StoredKey; };
        handlers.m_GetPublicKeyPath = [this](CClientCore&, const CContact&) { return m_KeyPath; };
        handlers.m_OpenMissingKeyWindow = [this](CClientCore&, const ContactPtr& contact, const std::string& key,
                                                 wxEvtHandler*) {
            m_Log.push_back("missing-key " + contact->GetAlias() + " " + key);
        };
        handlers.m_OpenReceivedKeyWindow = [this](wxEvtHandler*, CClientCore&, const ContactPtr& contact) {
            m_Log.push_back("received-key " + contact->GetAlias());
        };
        handlers.m_OpenIncorrectKeyWindow = [this](wxEvtHandler*, CClientCore&, const ContactPtr& contact,
                                                   const std::string& key) {
            m_Log.push_back("incorrect-key " + contact->GetAlias() + " " + key);
        };
    }
};

inline bool CRecordingConnection::Send(std::unique_ptr<CXmlMessage> message, bool queue)
{
    // Recorded whether or not the contact is marked connected, and always reported as a success.
    m_Bench.m_Sent.push_back({m_ContactId, queue, Describe(*message->GetElement())});
    return true;
}

inline bool CRecordingConnection::IsConnected() const
{
    return m_Bench.m_Connected.count(m_ContactId) > 0;
}

} // namespace DispatchTest
