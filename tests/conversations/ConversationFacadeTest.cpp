// The conversation facade over fake single and grouped windows: which implementation each call
// reaches, what opens a conversation, the order of the events a new one gets, and the seams that
// start-up fills.
#include "contacts/ContactIconCtrl.h"
#include "contacts/ContactIconDlg.h"
#include "contacts/ContactWindowServices.h"
#include "conversations/ConversationEvents.h"
#include "conversations/ConversationFacade.h"
#include "conversations/ConversationSeams.h"
#include "conversations/ConversationWindowServices.h"
#include "layouts/ContactAlertLayouts.h"
#include "core/NotifyPopup.h"
#include "peer/DirectConnection.h"
#include "peer/DirectConnectionServices.h"
#include "tests/session/DispatcherFixture.h"

#include "support/EventPump.h"

#include <wx/app.h>
#include <wx/frame.h>

#include <map>

using namespace DispatchTest;

namespace {

// A conversation window that writes down what reaches it: "<event> <int> [<payload>]".
class CFakeWindow : public wxFrame
{
public:
    // The kind becomes the frame title, and Note puts that title at the front of each line, so the
    // title tells the tests which window an event reached. The log is held by reference and must
    // outlive the window.
    CFakeWindow(const std::string& kind, std::vector<std::string>& log) : wxFrame(nullptr, wxID_ANY, kind), m_Log(log)
    {
        // Builds a handler for events whose payload isn't logged. It keeps the bare name pointer,
        // which is sound because the callers here pass string literals.
        const auto plain = [this](const char* name) {
            return [this, name](CSessionEvent& event) { Note(name, event, ""); };
        };
        Bind(EVT_CONV_SHOW_PENDING, plain("pending"));
        Bind(EVT_CONTACT_CHANGED, plain("changed"));
        Bind(EVT_PEER_CONNECTED, plain("connected"));
        // The tag tells Bind which event class the handler takes, so the same CSessionEvent lambda
        // fits these two event types as well.
        Bind(wxEventTypeTag<CSessionEvent>(EVT_PEER_DISCONNECTED), plain("disconnected"));
        Bind(wxEventTypeTag<CSessionEvent>(EVT_PEER_CONNECT_FAILED), plain("failed"));
        // TakePayload hands the document over to the handler, which frees it on return. An event
        // without a payload is logged as "(none)", so a lost payload shows up as a failed
        // comparison instead of a crash.
        Bind(EVT_XML_MESSAGE, [this](CSessionEvent& event) {
            std::unique_ptr<CXmlDocument> message = event.TakePayload<CXmlDocument>();
            Note("message", event, message ? Describe(*message) : "(none)");
        });
        Bind(EVT_OFFLINE_SEND_RESULT, [this](CSessionEvent& event) {
            // The payload is written as result, slash, number: a result of -1 for number "4" gives
            // "-1/4". The contact id comes from the event's integer, not from this structure.
            std::unique_ptr<OfflineSendResult> result = event.TakePayload<OfflineSendResult>();
            Note("offline", event, result ? std::to_string(result->Result) + "/" + result->Number : "(none)");
        });
        Bind(EVT_CONTACT_RENAMED, [this](CSessionEvent& event) {
            std::unique_ptr<CXmlDocument> notice = event.TakePayload<CXmlDocument>();
            Note("renamed", event, notice ? Describe(*notice) : "(none)");
        });
        Bind(EVT_CONV_REFRESH_MENU, plain("menu"));
    }

private:
    void Note(const char* name, const CSessionEvent& event, const std::string& payload)
    {
        // An empty payload leaves no trailing blank, so a plain event reads "single-Bobby
        // connected 202", where 202 is the event's integer.
        m_Log.push_back(GetTitle().utf8_string() + " " + name + " " + std::to_string(event.GetInt()) +
                        (payload.empty() ? "" : " " + payload));
    }
    std::vector<std::string>& m_Log;
};

// Fills process-wide service tables with lambdas that write to m_Log, then lets each test call the
// facade or feed elements through the bench. The fakes' own calls are logged at once, while events
// to windows arrive through the queue. Tests therefore read the log through TakeLog, which lets
// the queue run first.
class ConversationFacadeTest : public ::testing::Test
{
protected:
    ConversationFacadeTest()
    {
        // What was there before the conversations came: their handlers must keep running.
        GetSessionServices().m_PeerConnected = [this](CClientCore&, std::int32_t id) {
            m_Log.push_back("voice connected " + std::to_string(id));
        };
        CDirectConnectionServices& connections = GetDirectConnectionServices();
        // Starts from an empty table, so that the only handler present before installation is the
        // one set next.
        connections = CDirectConnectionServices();
        connections.m_PeerDisconnected = [this](CClientCore&, std::int32_t id) {
            m_Log.push_back("voice disconnected " + std::to_string(id));
        };
        // Has to come after the two "voice" handlers above: SeamsFilledAtStartUp expects both to
        // go on running next to what this call installs.
        InstallConversations();
        // The bench's status window plays the main window for calls that name no owner. The
        // conversation window travels as untyped client data, so the cast relies on the sender
        // having put a frame there.
        m_Bench.m_Status.Bind(EVT_WINDOW_NOTIFY, [this](wxCommandEvent& event) {
            m_Log.push_back(std::string("main window-notify ") +
                            static_cast<wxFrame*>(event.GetClientData())->GetTitle().utf8_string());
        });
        m_Bench.m_Status.Bind(EVT_CLOSE_ALL_CONVERSATIONS,
                              [this](wxCommandEvent&) { m_Log.push_back("main close-all-conversations"); });

        CConversationImplementations& implementations = GetConversationImplementations();
        // Each fake set keeps a reference to its map, so a test that clears m_Singles or m_Grouped
        // also changes what m_Find and m_Open see.
        implementations.m_Single = Windows("single", m_Singles);
        implementations.m_Grouped = Windows("grouped", m_Grouped);
        // The event is made afresh for each conference, because wxQueueEvent takes ownership of
        // what it is given. One event queued to two windows would be deleted twice.
        implementations.m_PostToConferences = [this](CClientCore&, const std::function<wxEvent*()>& make) {
            for (auto& conference : m_Conferences)
                wxQueueEvent(conference, make());
        };
        SetGrouped(false);
    }

    // The tables reset here hold lambdas that capture this fixture, so they are emptied before it
    // goes away. The windows follow while m_Log still exists, since their handlers write to it.
    ~ConversationFacadeTest() override
    {
        GetConversationImplementations() = CConversationImplementations();
        GetDirectConnectionServices() = CDirectConnectionServices();
        GetContactWindowServices() = CContactWindowServices();
        GetConversationWindowServices() = CConversationWindowServices();
        CNotifyPopup::Environment().m_OpenConversation = nullptr;
        // Destroy only marks a top-level window for deletion; the idle processing in Settle at the
        // end carries it out.
        for (auto* windows : {&m_Singles, &m_Grouped})
            for (auto& entry : *windows)
                entry.second->Destroy();
        for (CFakeWindow* conference : m_Conferences)
            conference->Destroy();
        Settle();
    }

    // Single: one window per contact. Grouped: one window, named by the contacts it holds.
    CConversationWindows Windows(const std::string& kind, std::map<std::int32_t, wxFrame*>& windows)
    {
        const bool grouped = kind == "grouped";
        CConversationWindows implementation;
        // Does what the facade needs from an implementation: logs the request, finds or makes the
        // window and reports through isNew whether this contact's conversation has just begun. The
        // facade turns a new one into a "pending" event ahead of the message that opened it.
        implementation.m_Open = [this, kind, grouped, &windows](CClientCore&, const ContactPtr& contact, bool show,
                                                                bool userOpened, wxWindow*, bool& isNew) -> wxWindow* {
            m_Log.push_back(kind + " open " + std::to_string(contact->GetUserId()) + (show ? " shown" : " hidden") +
                            (userOpened ? " by user" : ""));
            // The grouped view has one window for all its contacts, so it is stored under the
            // fixed key 0. Single windows are stored under the contact's id.
            const std::int32_t key = grouped ? 0 : contact->GetUserId();
            // Must be worked out before the window and the contact are recorded below, or it would
            // be false each time. In the grouped view a contact can be new to an existing window:
            // with 202 already inside, opening 3 finds key 0 present but 3 missing from the set,
            // so isNew is true.
            isNew = windows.count(key) == 0 || (grouped && !m_GroupedContacts.count(contact->GetUserId()));
            if (!windows.count(key))
                windows[key] = new CFakeWindow(grouped ? "grouped" : "single-" + contact->GetAlias(), m_Log);
            if (grouped)
                m_GroupedContacts.insert(contact->GetUserId());
            return windows[key];
        };
        implementation.m_Find = [grouped, this, &windows](CClientCore&, std::int32_t id) -> wxWindow* {
            // Goes by the contacts held, not by whether the window exists, so an open grouped
            // window is not found for a contact outside it. The set and the map must be cleared
            // together: with a contact left in the set, windows[0] would insert a null entry.
            if (grouped)
                return m_GroupedContacts.count(id) ? windows[0] : nullptr;
            const auto found = windows.find(id);
            return found == windows.end() ? nullptr : found->second;
        };
        const auto note = [this, kind](const std::string& what) { m_Log.push_back(kind + " " + what); };
        // Logs the flag as "line" or "icons", which lets a test see that it was passed on
        // unchanged.
        implementation.m_NotifyPresence = [note](CClientCore&, const ContactPtr& contact, bool withText) {
            note("presence " + contact->GetAlias() + (withText ? " line" : " icons"));
        };
        implementation.m_PostMenuRefresh = [note] { note("menu refresh"); };
        implementation.m_RefreshToolbars = [note](CClientCore&) { note("toolbars"); };
        implementation.m_Destroy = [note](CClientCore&) { note("destroy"); };
        implementation.m_Show = [note](CClientCore&, bool show) { note(show ? "show" : "hide"); };
        implementation.m_SendNoMore = [note](CClientCore&) { note("nomore"); };
        return implementation;
    }

    // Idle processing comes first, then the event loop runs for a short while. Together they
    // deliver queued events and delete destroyed windows.
    void Settle()
    {
        if (wxTheApp)
            wxTheApp->ProcessIdle();
        TestSupport::PumpFor(std::chrono::milliseconds(10));
    }
    // Settles first, so that events still in the queue are included, then empties the log by
    // swapping. The next call returns only what happened since this one, and tests also call it
    // just to discard the lines of their set-up.
    std::vector<std::string> TakeLog()
    {
        Settle();
        std::vector<std::string> log;
        log.swap(m_Log);
        return log;
    }
    // Queued events keep their order per window only: the lines of the log that begin so.
    static std::vector<std::string> Lines(const std::vector<std::string>& log, const std::string& prefix)
    {
        // The prefix decides how much is picked: "single" takes calls and window events alike,
        // "single " (with the blank) only calls on the implementation, and "single-" only what the
        // windows received.
        std::vector<std::string> lines;
        for (const std::string& line : log)
            if (line.compare(0, prefix.size(), prefix) == 0)
                lines.push_back(line);
        return lines;
    }
    // Changes the preference alone. Windows already open stay as they are, which
    // GroupedIsReadAtEachCall depends on.
    void SetGrouped(bool grouped) { m_Bench.m_Account->GetPreferences().m_Chat.m_Grouped = grouped; }
    CClientCore& Account() { return *m_Bench.m_Account; }

    CDispatchBench m_Bench;
    std::vector<std::string> m_Log;
    std::map<std::int32_t, wxFrame*> m_Singles;
    std::map<std::int32_t, wxFrame*> m_Grouped;
    // Ids of the contacts inside the grouped window. m_Grouped can't tell them, as its one entry
    // is under key 0.
    std::set<std::int32_t> m_GroupedContacts;
    std::vector<CFakeWindow*> m_Conferences; // destroyed by the fixture
};

// Runs with no conversation open at the start of each case, so an empty expected log means both
// that nothing was opened and that nothing was delivered. Where a window does open, the expected
// lines fix the order: the open call, then "pending", then the element itself.
TEST_F(ConversationFacadeTest, IncomingElementsOpenOnlyWhatTheyShould)
{
    struct Case
    {
        const char* Label;
        std::string Xml;
        std::int32_t From;
        std::vector<std::string> Log;
    };
    const Case kCases[] = {
        {"a message opens the conversation, pending first", "<ConvMsg><Msg>hi</Msg><Number>1</Number></ConvMsg>", kBob,
         {"single open 202 shown", "single-Bobby pending 202",
          "single-Bobby message 202 ConvMsg[BuddyID=202]{Msg=hi,Number=1}"}},
        {"a file notice opens it too", "<FileMsg><RecvFinished>done</RecvFinished></FileMsg>", kBob,
         {"single open 202 shown", "single-Bobby pending 202",
          "single-Bobby message 202 FileMsg[BuddyID=202]{RecvFinished=done}"}},
        {"a status notice opens nothing", "<ConvStat>typ</ConvStat>", kBob, {}},
        {"a receipt opens nothing", "<ConvCode>recv1</ConvCode>", kBob, {}},
        {"an icon opens nothing", "<ConvIconMsg><IconTimestamp>4</IconTimestamp></ConvIconMsg>", kBob, {}},
        {"a temporary contact's message opens one", "<ConvMsg><Msg>hi</Msg></ConvMsg>", kTom,
         {"single open 303 shown", "single-Tom pending 303", "single-Tom message 303 ConvMsg[BuddyID=303]{Msg=hi}"}},
        {"someone who is no contact is dropped", "<ConvMsg><Msg>hi</Msg></ConvMsg>", 999, {}},
    };
    for (const Case& testCase : kCases) {
        SCOPED_TRACE(testCase.Label);
        // The sender's id comes back in the expected text as a BuddyID attribute, although the XML
        // passed in doesn't carry it.
        m_Bench.Receive(testCase.Xml, testCase.From);
        EXPECT_EQ(TakeLog(), testCase.Log);
        for (auto& entry : m_Singles)
            entry.second->Destroy();
        // Clearing the map makes m_Find forget the window. If it stayed, the status, receipt and
        // icon cases would be delivered to the conversation left by the case before.
        m_Singles.clear();
    }
}

TEST_F(ConversationFacadeTest, AnOpenConversationGetsEveryElement)
{
    // Opened directly rather than by a message; the TakeLog that follows throws away the "open"
    // and "pending" lines.
    ASSERT_TRUE(OpenConversation(Account(), m_Bench.Contact(kBob), true, false, nullptr));
    TakeLog();
    m_Bench.Receive("<ConvStat>typ</ConvStat>", kBob);
    m_Bench.Receive("<ConvCode upnum=\"3\">recv1</ConvCode>", kBob);
    // The same two kinds of element that open nothing by themselves do reach a window that is
    // already there. BuddyID is placed after the element's own attributes, so upnum stays first.
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"single-Bobby message 202 ConvStat[BuddyID=202]=typ",
                                                   "single-Bobby message 202 ConvCode[upnum=3,BuddyID=202]=recv1"}));
}

TEST_F(ConversationFacadeTest, AnOpenConversationKeepsItsContactsMessagesWhateverTheListSays)
{
    for (const bool grouped : {false, true}) {
        SCOPED_TRACE(grouped ? "grouped" : "single");
        SetGrouped(grouped);
        CContactList& list = Account().GetContactList();
        // Contacts are added on every pass, because the previous pass emptied the list and
        // OpenConversation needs the contact object.
        list.AddContact("bob", kBob, "Friends", "Bobby", false, 'D', 0, false, 'D', 'D', -1, 0);
        list.AddContact("carol", kCarol, "Friends", "Carol", false, 'D', 0, false, 'D', 'D', -1, 0);
        ASSERT_TRUE(OpenConversation(Account(), m_Bench.Contact(kBob), true, false, nullptr));
        TakeLog();
        // Another login removed both from the list: the download starts from an empty list and
        // brings back neither.
        list.ClearGroups();
        list.ClearTemporaryGroup();
        // Makes sure the premise holds: if Bob could still be found, the deliveries below would
        // prove nothing about contacts missing from the list.
        ASSERT_FALSE(list.FindContact(kBob));
        // Drops what the bench noted during set-up, so the comparisons below see only notes caused
        // by the elements received from here on.
        m_Bench.m_Log.clear();

        m_Bench.Receive("<ConvMsg><Msg>b3</Msg><Number>3</Number></ConvMsg>", kBob);
        m_Bench.Receive("<ConvStat>typ</ConvStat>", kBob);
        const std::string window = grouped ? "grouped" : "single-Bobby";
        EXPECT_EQ(TakeLog(), (std::vector<std::string>{window + " message 202 ConvMsg[BuddyID=202]{Msg=b3,Number=3}",
                                                       window + " message 202 ConvStat[BuddyID=202]=typ"}));
        // Delivery to an open conversation leaves no note, even though the sender is no longer on
        // the list.
        EXPECT_TRUE(m_Bench.m_Log.empty());

        // Without a conversation, a message shows nowhere: it is noted, never dropped silently;
        // other elements open nothing as before.
        m_Bench.Receive("<ConvMsg><Msg>c1</Msg><Number>1</Number></ConvMsg>", kCarol);
        m_Bench.Receive("<ConvStat>typ</ConvStat>", kCarol);
        EXPECT_TRUE(TakeLog().empty());
        // One note for two elements: the message leaves one and the status notice doesn't. Carol
        // has no conversation in either view, so neither element reaches a window.
        EXPECT_EQ(m_Bench.m_Log,
                  std::vector<std::string>{"event - Message not shown: sender not on the contact list"});
        for (auto& entry : grouped ? m_Grouped : m_Singles)
            entry.second->Destroy();
        (grouped ? m_Grouped : m_Singles).clear();
        // Goes with the clearing of the map above; otherwise the grouped fake would still count
        // Bob as held by a window that is gone.
        m_GroupedContacts.clear();
        Settle();
    }
}

// Checks the rule twice per case, by asking for it directly and by seeing what flag an incoming
// message passes to the implementation. The cases show that hiding when away needs both the state
// and the preference, while the tray preference hides on its own.
TEST_F(ConversationFacadeTest, TheShowFlagOfIncomingConversations)
{
    struct Case
    {
        const char* Label;
        bool Away, HideWhenAway, Tray;
        bool Shown;
    };
    const Case kCases[] = {
        {"available", false, false, false, true},
        {"away", true, false, false, true},
        {"away and hiding", true, true, false, false},
        {"hiding but available", false, true, false, true},
        {"to the tray", false, false, true, false},
    };
    for (const Case& testCase : kCases) {
        SCOPED_TRACE(testCase.Label);
        // All three settings are written in every case, so nothing carries over from the one
        // before.
        Account().SetPresenceState(testCase.Away ? CClientCore::PRESENCE_AWAY : CClientCore::PRESENCE_AVAILABLE);
        Account().GetPreferences().m_Away.SetHideWhenAway(testCase.HideWhenAway);
        Account().GetPreferences().m_Chat.m_Tray = testCase.Tray;
        EXPECT_EQ(IsIncomingConversationShown(Account()), testCase.Shown);
        m_Bench.Receive("<ConvMsg><Msg>hi</Msg></ConvMsg>", kCarol);
        const std::vector<std::string> log = TakeLog();
        // Stops the test here if nothing was logged, since front() on an empty vector is
        // undefined.
        ASSERT_FALSE(log.empty());
        // The open line comes first because the fake logs it during the call, while the window's
        // events wait in the queue. Carol's id is 3, so the available case reads "single open 3
        // shown".
        EXPECT_EQ(log.front(), std::string("single open 3 ") + (testCase.Shown ? "shown" : "hidden"));
        for (auto& entry : m_Singles)
            entry.second->Destroy();
        m_Singles.clear();
    }
}

TEST_F(ConversationFacadeTest, GroupedIsReadAtEachCall)
{
    SetGrouped(false);
    m_Bench.Receive("<ConvMsg><Msg>one</Msg></ConvMsg>", kBob);
    SetGrouped(true);
    // The single window stays, but new conversations and anything routed go to the grouped window.
    m_Bench.Receive("<ConvMsg><Msg>two</Msg></ConvMsg>", kCarol);
    // Bob has a single window but is not in the grouped one. With the grouped view on, his status
    // notice finds no conversation and opens none, so it appears in neither list below, and the
    // same goes for the routed change.
    m_Bench.Receive("<ConvStat>typ</ConvStat>", kBob);
    m_Bench.Receive("<ConvStat>typ</ConvStat>", kCarol);
    RouteEventToConversation(Account(), EVT_CONTACT_CHANGED, kBob);
    SetGrouped(false);
    // Back in the single view, the window made at the start is found again without a new "open"
    // line.
    m_Bench.Receive("<ConvStat>ret</ConvStat>", kBob);
    const std::vector<std::string> log = TakeLog();
    // The two windows are compared separately because the order of queued events is only relied on
    // within one window.
    EXPECT_EQ(Lines(log, "single"), (std::vector<std::string>{
                                        "single open 202 shown",
                                        "single-Bobby pending 202",
                                        "single-Bobby message 202 ConvMsg[BuddyID=202]{Msg=one}",
                                        "single-Bobby message 202 ConvStat[BuddyID=202]=ret",
                                    }));
    EXPECT_EQ(Lines(log, "grouped"), (std::vector<std::string>{
                                         "grouped open 3 shown",
                                         "grouped pending 3",
                                         "grouped message 3 ConvMsg[BuddyID=3]{Msg=two}",
                                         "grouped message 3 ConvStat[BuddyID=3]=typ",
                                     }));
    // Carol's message came while the grouped view was on, so no single window was made for her.
    EXPECT_EQ(m_Singles.size(), 1u);
}

// Makes each call once per view and compares the whole log, so a call that also reached the other
// implementation would fail the case.
TEST_F(ConversationFacadeTest, AccountWideOperationsFollowTheView)
{
    struct Case
    {
        const char* Label;
        std::function<void(CClientCore&)> Call;
        std::vector<std::string> Single; // with "Grouped" off
        std::vector<std::string> Grouped;
    };
    const Case kCases[] = {
        {"toolbars", RefreshConversationToolbars, {"single toolbars"}, {"grouped toolbars"}},
        {"destroy", DestroyConversationWindows, {"single destroy"}, {"grouped destroy"}},
        {"nomore", SendNoMoreToConversations, {"single nomore"}, {"grouped nomore"}},
        {"hide", [](CClientCore& account) { ShowConversationWindows(account, false); },
         {"single hide", "main close-all-conversations"}, {"grouped hide", "main close-all-conversations"}},
        {"presence", [this](CClientCore& account) {
             NotifyConversationPresence(account, m_Bench.Contact(kBob), true);
         }, {"single presence Bobby line"}, {"grouped presence Bobby line"}},
        {"no presence line for a blocked contact", [this](CClientCore& account) {
             m_Bench.Contact(kBob)->SetVisibility('B');
             NotifyConversationPresence(account, m_Bench.Contact(kBob), true);
             m_Bench.Contact(kBob)->SetVisibility('D');
         }, {}, {}},
        {"voice: both kinds always", [](CClientCore&) { NotifyVoiceStateChanged(); },
         {"grouped menu refresh", "single menu refresh"}, {"grouped menu refresh", "single menu refresh"}},
    };
    for (const Case& testCase : kCases) {
        SCOPED_TRACE(testCase.Label);
        SetGrouped(false);
        testCase.Call(Account());
        EXPECT_EQ(TakeLog(), testCase.Single);
        SetGrouped(true);
        testCase.Call(Account());
        EXPECT_EQ(TakeLog(), testCase.Grouped);
    }
}

// Opens the same conversation twice and expects one "pending" and one window-notify: the second
// call finds the window, is not by the user and so adds only its "open" line. The notice goes to
// the owner passed in, and no "main" line appears.
TEST_F(ConversationFacadeTest, OpeningByTheUserTellsTheMainWindow)
{
    auto* owner = new wxFrame(nullptr, wxID_ANY, "main");
    owner->Bind(EVT_WINDOW_NOTIFY, [this](wxCommandEvent& event) {
        m_Log.push_back("owner window-notify " + static_cast<wxFrame*>(event.GetClientData())->GetTitle().utf8_string());
    });
    EXPECT_TRUE(OpenConversation(Account(), m_Bench.Contact(kBob), true, true, owner));
    EXPECT_TRUE(OpenConversation(Account(), m_Bench.Contact(kBob), false, false, owner));
    // A null contact is turned away before any implementation is asked, hence no third "open"
    // line.
    EXPECT_FALSE(OpenConversation(Account(), nullptr, true, true, owner));
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"single open 202 shown by user", "single open 202 hidden",
                                                   "single-Bobby pending 202", "owner window-notify single-Bobby"}));
    // With an empty set of functions the facade reports failure instead of calling into it. The
    // window made earlier is still in m_Singles, so the destructor can destroy it.
    GetConversationImplementations().m_Single = CConversationWindows();
    EXPECT_FALSE(OpenConversation(Account(), m_Bench.Contact(kCarol), true, true, owner));
    owner->Destroy();
}

// Only Bob has a conversation. The events for Carol and for id 0 are dropped without opening
// anything, and so is Carol's result.
TEST_F(ConversationFacadeTest, EventsAndResultsReachOnlyOpenConversations)
{
    OpenConversation(Account(), m_Bench.Contact(kBob), true, false, nullptr);
    TakeLog();
    RouteEventToConversation(Account(), EVT_PEER_CONNECTED, kBob);
    RouteEventToConversation(Account(), EVT_PEER_CONNECTED, kCarol);
    RouteEventToConversation(Account(), EVT_PEER_CONNECTED, 0);
    OfflineSendResult result;
    result.ContactId = kBob;
    result.Result = -1;
    result.Number = "4";
    // Each call is given its own copy to own, so the local result can be changed and sent again
    // for Carol.
    RouteDirectConnectionEvent(Account(), std::make_unique<OfflineSendResult>(result));
    result.ContactId = kCarol;
    RouteDirectConnectionEvent(Account(), std::make_unique<OfflineSendResult>(result));
    // Events carry the contact id as their integer, so the result's -1 shows only in the payload
    // part, "-1/4".
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"single-Bobby connected 202", "single-Bobby offline 202 -1/4"}));
}

TEST_F(ConversationFacadeTest, ContactAndGroupChangesReachConferencesToo)
{
    // The fake conferences aren't tied to any contact, so they should receive the changes of Bob
    // and Carol alike, whether or not a conversation is open.
    m_Conferences.push_back(new CFakeWindow("room1", m_Log));
    m_Conferences.push_back(new CFakeWindow("room2", m_Log));
    OpenConversation(Account(), m_Bench.Contact(kBob), true, false, nullptr);
    TakeLog();
    CContactWindowServices& contacts = GetContactWindowServices();
    contacts.m_NotifyContactChanged(Account(), kBob);
    contacts.m_NotifyContactChanged(Account(), kCarol);
    // A renamed group concerns no single contact, so its event carries 0. The expected lines show
    // it at the conferences and not at Bob's window.
    contacts.m_NotifyGroupRenamed(Account(), "Friends", "Pals");
    const std::vector<std::string> log = TakeLog();
    EXPECT_EQ(Lines(log, "single"), std::vector<std::string>{"single-Bobby changed 202"});
    // Each room is checked by itself, since the lines of two windows may interleave in the log.
    for (const std::string room : {"room1", "room2"})
        EXPECT_EQ(Lines(log, room), (std::vector<std::string>{room + " changed 202", room + " changed 3",
                                                              room + " renamed 0 GroupRename{OldName=Friends,NewName=Pals}"}));
}

// Calls through the service tables that other parts use, not through the facade's functions, to
// show that installation connected them and kept the handlers set before it.
TEST_F(ConversationFacadeTest, SeamsFilledAtStartUp)
{
    OpenConversation(Account(), m_Bench.Contact(kBob), true, false, nullptr);
    TakeLog();
    // The session's and the connections' notices, after the handlers installed before.
    GetSessionServices().m_PeerConnected(Account(), kBob);
    GetDirectConnectionServices().m_PeerDisconnected(Account(), kBob);
    GetDirectConnectionServices().m_PeerConnectFailed(Account(), kBob);
    OfflineSendResult result;
    result.ContactId = kBob;
    result.Number = "0";
    GetDirectConnectionServices().m_OfflineSendResult(Account(), result);
    // Both "voice" lines come first because those handlers log during the call, while the
    // conversation's lines are written when its queued events are handled.
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"voice connected 202", "voice disconnected 202",
                                                   "single-Bobby connected 202", "single-Bobby disconnected 202",
                                                   "single-Bobby failed 202", "single-Bobby offline 202 0/0"}));

    // The contact list's windows and a click on a pop-up notice open conversations.
    CContactWindowServices& contacts = GetContactWindowServices();
    ASSERT_TRUE(contacts.m_OpenConversation);
    EXPECT_TRUE(contacts.m_OpenConversation(Account(), m_Bench.Contact(kCarol), true, true, nullptr));
    CNotifyPopup::Environment().m_OpenConversation(kOwnId, kMallory, nullptr);
    // Contact 999 is unknown, and the next call names an account id other than kOwnId. Neither
    // opens anything, so the log holds just one "open" line for 404.
    CNotifyPopup::Environment().m_OpenConversation(kOwnId, 999, nullptr);
    CNotifyPopup::Environment().m_OpenConversation(7, kMallory, nullptr);
    contacts.m_SendNoMoreToConversations(Account());
    contacts.m_ShowConversationWindows(Account(), true);
    contacts.m_DestroyConversationWindows(Account());
    contacts.m_NotifyConversationPresence(Account(), m_Bench.Contact(kBob), false);
    const std::vector<std::string> log = TakeLog();
    // The blank after "single" keeps the window events out of this comparison; they are checked on
    // their own just below.
    EXPECT_EQ(Lines(log, "single "), (std::vector<std::string>{"single open 3 shown by user",
                                                               "single open 404 shown by user", "single nomore",
                                                               "single show", "single destroy",
                                                               "single presence Bobby icons"}));
    EXPECT_EQ(Lines(log, "single-"), (std::vector<std::string>{"single-Carol pending 3", "single-Mallory pending 404"}));
    // This line comes from m_ShowConversationWindows: showing notifies the main window just as
    // hiding does, and the other calls made here don't.
    EXPECT_EQ(Lines(log, "main"), std::vector<std::string>{"main close-all-conversations"});

    // The extended away message gets its variables.
    Account().SetExternalAddress(0x0100007f);
    // The address is read from its lowest byte up: 0x0100007f holds 7f, 00, 00, 01, which gives
    // 127.0.0.1. The leading "/me" is replaced by the account's name.
    EXPECT_EQ(GetSessionServices().m_ExpandAwayMessage(Account(), "/me is at %ip"), "alice is at 127.0.0.1");
}

TEST_F(ConversationFacadeTest, ConversationWindowsAskTheContactListsQuestions)
{
    // The icon question: each of its answers, and the close box.
    const auto& ask = GetConversationWindowServices().m_AskContactIcon;
    ASSERT_TRUE(ask);
    struct Case
    {
        const char* Name;
        int Button; // 0: the close box
        EIconAnswer Answer;
    };
    const Case kCases[] = {
        {"Yes", ID_ICON_YES, EIconAnswer::Accept},
        {"No", ID_ICON_NO, EIconAnswer::Decline},
        {"Yes & Always Accept", ID_ICON_ALWAYS, EIconAnswer::AcceptAlways},
        {"No & Never Accept", ID_ICON_NEVER, EIconAnswer::DeclineNever},
        {"close box", 0, EIconAnswer::Decline},
    };
    wxImage picture(40, 30);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.Name);
        wxString title;
        // Has to be queued before the question is asked, because ask blocks in the dialog's modal
        // loop and the lambda runs inside that loop. Capturing c and title by reference works
        // since both outlive the call to ask.
        wxTheApp->CallAfter([&] {
            for (wxWindow* window : wxTopLevelWindows)
                if (auto* dialog = dynamic_cast<CContactIconDlg*>(window); dialog && dialog->IsModal()) {
                    // Copied while the dialog is still up; it is compared after ask has returned.
                    title = dialog->GetTitle();
                    if (c.Button == 0) {
                        // The close box must count as a plain "No" and not as "Never", so that
                        // closing the dialog doesn't decide about later icons.
                        dialog->Close();
                        return;
                    }
                    // Sends the click to the button's own handler, from where a command event
                    // travels up to the dialog as a real press would.
                    wxCommandEvent click(wxEVT_BUTTON, c.Button);
                    click.SetEventObject(dialog->FindWindow(c.Button));
                    dialog->FindWindow(c.Button)->GetEventHandler()->ProcessEvent(click);
                    return;
                }
        });
        EXPECT_EQ(ask(Account(), nullptr, "Bobby", picture), c.Answer);
        EXPECT_EQ(title, "Accept contact icon from Bobby?");
    }

    // The icon control with its menu.
    auto* frame = new wxFrame(nullptr, wxID_ANY, "icon");
    for (const bool canDisable : {false, true}) {
        wxWindow* made = GetConversationWindowServices().m_MakeContactIconCtrl(frame, picture, canDisable);
        // The seam returns a plain wxWindow, so the cast proves that the real control was made
        // before its flag is read. The frame is the parent and deletes both controls with it.
        auto* control = dynamic_cast<CContactIconCtrl*>(made);
        ASSERT_TRUE(control);
        EXPECT_EQ(control->GetCanDisable(), canDisable);
    }
    frame->Destroy();

    // The other doors are filled too.
    const CConversationWindowServices& windows = GetConversationWindowServices();
    // These four are only tested for being set and are not called.
    EXPECT_TRUE(windows.m_AskGroupForContact);
    EXPECT_TRUE(windows.m_PostAwayMessageReceived);
    EXPECT_TRUE(windows.m_ShowEventLog);
    EXPECT_TRUE(windows.m_ShowUrlHistory);
}

} // namespace
