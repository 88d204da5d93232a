// What the session does with server notices: the reverse-request honour rules, presence sounds
// and lines, quiet notices, offline messages waiting and the other-login notice.
#include "core/SoundPlayer.h"
#include "session/ClientCore.h"
#include "session/ServerNotice.h"
#include "session/ServerNotices.h"
#include "session/ServerSession.h"
#include "session/SessionEvents.h"
#include "support/EventPump.h"
#include "support/FakeSoundPlayer.h"

#include <gtest/gtest.h>
#include <wx/memconf.h>

#include <memory>
#include <string>
#include <vector>

using TestSupport::PumpFor;
using TestSupport::PumpUntil;

namespace {

// The letters are the visibility each contact gets in SetUp. The reverse-request rules depend on
// them.
constexpr std::int32_t kOwnId = 101;
constexpr std::int32_t kCarol = 7;   // 'D'
constexpr std::int32_t kVic = 8;     // 'V'
constexpr std::int32_t kIvy = 9;     // 'I'
constexpr std::int32_t kBlocked = 10; // 'B'
constexpr std::int32_t kTom = 11;    // temporary
// Not added to the contact list, so a notice from this id comes from somebody the account does not
// know.
constexpr std::int32_t kStranger = 12;

// A link that carries nothing and only knows its contact. The tests look at which links are made
// and kept, not at what they send.
class CFakeConnection : public CDirectConnectionBase
{
public:
    explicit CFakeConnection(std::int32_t contactId) : m_ContactId(contactId) {}
    std::int32_t GetContactId() const override { return m_ContactId; }
    bool Send(std::unique_ptr<CXmlMessage>, bool) override { return false; }
    bool IsConnected() const override { return false; }
    bool IsSecure() const override { return false; }
    int GetKeyStatus() const override { return 0; }
    bool HasFailed() const override { return false; }
    void Drop() override {}
    void Abort() override {}
    bool Shutdown() override { return true; }
    bool TakeOverQueue(CDirectConnectionBase&) override { return true; }

private:
    std::int32_t m_ContactId;
};

class CNoticeWindow : public wxEvtHandler
{
public:
    CNoticeWindow()
    {
        Bind(EVT_SERVER_NOTIFY, [this](CSessionEvent& event) {
            // Takes the record out of the event, so the window owns it and frees it here. A
            // missing record is noted as -999, so it cannot be confused with a real kind.
            auto record = event.TakePayload<ServerNotice>();
            m_Notices.push_back({record ? record->m_Kind : -999, event.GetInt()});
        });
        Bind(EVT_DETACHED, [this](wxCommandEvent& event) { m_Detached.push_back(event.GetInt()); });
    }
    struct Seen
    {
        std::int32_t Kind;
        int Value;
    };
    std::vector<Seen> m_Notices;
    std::vector<int> m_Detached;
};

class NoticeHandlingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Environment.m_Config = &m_Config;
        m_Environment.m_Resolve = [](const std::string&, wxIPV4address& address) {
            return address.Hostname("127.0.0.1");
        };
        auto account = std::make_unique<CClientCore>("alice", "secret", false, false, "login.test", 0, true, 10, 120,
                                                     m_Environment);
        account->SetUserId(kOwnId);
        // Kept before the account is moved into the session, because the tests still need to reach
        // it.
        m_Account = account.get();
        CContactList& list = m_Account->GetContactList();
        list.AddContact("carol", kCarol, "Friends", "Carol", false, 'D', 0, false, 'D', 'D', -1, 0);
        list.AddContact("vic", kVic, "Friends", "Vic", false, 'V', 0, false, 'D', 'D', -1, 0);
        list.AddContact("ivy", kIvy, "Friends", "Ivy", false, 'I', 0, false, 'D', 'D', -1, 0);
        list.AddContact("mal", kBlocked, "Friends", "Mal", false, 'B', 0, false, 'D', 'D', -1, 0);
        // The temporary contact: no group and visibility 0, which the honour rules treat
        // differently from 'D' once the whitelist is on.
        list.AddContact("tom", kTom, "", "Tom", true, 0, 0, false, 'D', 'D', -1, 0);
        CAlertsPreferences& alerts = m_Account->GetPreferences().m_Alerts;
        const char* files[] = {"available.wav", "logoff.wav", "returns.wav", "away.wav"};
        for (int event = ALERT_CONTACT_AVAILABLE; event <= ALERT_CONTACT_AWAY; ++event) {
            alerts.m_PlaySound[event] = true;
            // The file names follow the order of the alert values: the first alert takes index 0,
            // "available.wav", and the last takes index 3, "away.wav". Changing either order alone
            // would attach sounds to the wrong events.
            alerts.m_Sound[event] = files[event - ALERT_CONTACT_AVAILABLE];
        }
        alerts.m_EnableSounds = true;
        // Keeps sounds quiet while the account itself is away; SilencedCasesStillReachTheWindow
        // relies on it.
        alerts.m_SuppressWhenAway = true;

        m_Session = new CServerSession(std::move(account), &m_Window);
        RegisterSession(m_Account, m_Session);
        auto sound = std::make_unique<CFakeSoundPlayer>();
        m_Sound = sound.get();
        // The player is global, so the previous one is kept and put back in TearDown.
        m_PreviousSound = SetSoundPlayer(std::move(sound));

        GetSessionServices().m_CreateDirectConnection = [this](CClientCore&, const ContactPtr& contact,
                                                               CServerSession&, int mode) {
            m_Created.push_back({contact->GetUserId(), mode});
            return std::make_unique<CFakeConnection>(contact->GetUserId());
        };
        GetSessionServices().m_FetchOfflineMessages = [this](CServerSession& session) {
            // Stores whether the session was in quiet mode at the moment of the fetch, since that
            // may change afterwards.
            m_Fetches.push_back(session.IsQuietOfflineFetch());
        };
        CNoticeServices& notices = GetNoticeServices();
        notices.m_ReverseConnect = [this](CDirectConnectionBase& connection, int mode) {
            m_Reversed.push_back({connection.GetContactId(), mode});
        };
        notices.m_ConnectionClosedNotice = [this](CDirectConnectionBase& connection) {
            m_ClosedNotices.push_back(connection.GetContactId());
        };
        notices.m_WritePresenceLine = [this](CClientCore&, const ContactPtr& contact, bool notify) {
            m_Lines.push_back({contact->GetUserId(), notify});
        };
        notices.m_RetryFailedTransfers = [this](CClientCore&, std::int32_t contactId) {
            m_Retries.push_back(contactId);
        };
        notices.m_LookupUser = [this](CServerSession&, std::unique_ptr<ServerNotice> record) {
            m_Lookups.push_back(record->m_ContactId);
        };
    }

    // The session is unregistered before the services are reset. Resetting matters because the
    // recorders capture this fixture and would otherwise be called after it is gone.
    void TearDown() override
    {
        UnregisterSession(m_Account);
        SetSoundPlayer(std::move(m_PreviousSound));
        GetSessionServices() = CSessionServices();
        GetNoticeServices() = CNoticeServices();
        PumpFor(std::chrono::milliseconds(5));
    }

    void Notice(std::int32_t kind, std::int32_t contactId, char status = 0, std::int32_t punchPort = 0)
    {
        auto record = std::make_unique<ServerNotice>();
        record->m_Kind = kind;
        record->m_AccountId = kOwnId;
        record->m_ContactId = contactId;
        record->m_Status = status;
        record->m_PunchPort = punchPort;
        // The loopback address with its first octet in the lowest byte: 0x7F is 127, giving
        // 127.0.0.1.
        record->m_Address = 0x0100007F;
        // Through the session's event table, as the push channel delivers it.
        auto* event = new CSessionEvent(EVT_SERVER_NOTIFY);
        event->SetPayload(std::move(record));
        // The queue takes ownership of the event. The pump after it lets the session handle the
        // notice before this returns, so tests can check most results directly.
        wxQueueEvent(m_Session, event);
        PumpFor(std::chrono::milliseconds(20));
    }

    struct Pair
    {
        std::int32_t Id;
        int Mode;
        // Lets EXPECT_EQ compare whole pairs.
        bool operator==(const Pair& other) const { return Id == other.Id && Mode == other.Mode; }
    };
    struct Line
    {
        std::int32_t Id;
        bool Notify;
    };

    wxMemoryConfig m_Config;
    CClientCoreEnvironment m_Environment;
    CClientCore* m_Account = nullptr;
    CServerSession* m_Session = nullptr;
    CNoticeWindow m_Window;
    // Only observes the player, which SetSoundPlayer now owns. It is invalid once TearDown puts
    // the previous one back.
    CFakeSoundPlayer* m_Sound = nullptr;
    std::unique_ptr<CSoundPlayer> m_PreviousSound;
    std::vector<Pair> m_Created;
    std::vector<Pair> m_Reversed;
    std::vector<std::int32_t> m_ClosedNotices;
    std::vector<Line> m_Lines;
    std::vector<std::int32_t> m_Retries;
    std::vector<std::int32_t> m_Lookups;
    std::vector<bool> m_Fetches;
};

} // namespace

TEST(ReverseRequestRules, HonourMatrix)
{
    struct Case
    {
        bool Invisible;
        bool Whitelist;
        char Visibility;
        bool Honoured;
    };
    // In these rows 'I' and 'B' are refused and 'V' is honoured whatever the flags say. 'D' is
    // honoured unless the account is invisible, and 0 is honoured until the whitelist is on.
    const Case kCases[] = {
        {false, false, 'D', true}, {true, false, 'D', false}, {true, false, 'V', true},  {false, false, 'V', true},
        {false, false, 'I', false}, {true, false, 'I', false}, {false, false, 'B', false}, {false, false, 0, true},
        {false, true, 0, false},   {false, true, 'D', true},   {true, true, 'V', true},   {false, true, 'B', false},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(IsReverseRequestHonoured(c.Invisible, c.Whitelist, c.Visibility), c.Honoured)
            << c.Invisible << c.Whitelist << c.Visibility;
}

// A conversation uses mode 2 and one link per contact, so a second request reconnects the link
// already there. File requests use mode 4 and get a link each, because transfers run side by side.
TEST_F(NoticeHandlingTest, ReverseRequestsReuseOneConversationLinkButMakeNewFileLinks)
{
    Notice(ServerNotice::NOTICE_REVERSE_CONNECT, kCarol, 0, 5555);
    Notice(ServerNotice::NOTICE_REVERSE_CONNECT, kCarol, 0, 5556);
    ASSERT_EQ(m_Created.size(), 1u);
    EXPECT_EQ(m_Created[0], (Pair{kCarol, 2}));
    EXPECT_EQ(m_Reversed.size(), 2u);
    EXPECT_NE(m_Session->FindConnection(kCarol), nullptr);
    // The second request brought a different port, and the contact must keep the newest one for
    // the reconnect to reach it.
    EXPECT_EQ(m_Account->GetContactList().FindContact(kCarol)->GetPunchPort(), 5556);

    m_Created.clear();
    m_Reversed.clear();
    Notice(ServerNotice::NOTICE_REVERSE_CONNECT_FILE, kVic);
    Notice(ServerNotice::NOTICE_REVERSE_CONNECT_FILE, kVic);
    EXPECT_EQ(m_Created.size(), 2u);
    EXPECT_EQ(m_Reversed.size(), 2u);
    for (const Pair& created : m_Created)
        EXPECT_EQ(created, (Pair{kVic, 4}));
    // File links are counted separately and must not be found as the contact's conversation link.
    EXPECT_EQ(m_Session->FindConnection(kVic), nullptr);
    EXPECT_EQ(m_Session->CountFileConnections(), 2);
}

// Carol is refused because the account is invisible; ivy and mal are refused by their own
// visibility. Vic is still honoured, so being invisible does not block everybody.
TEST_F(NoticeHandlingTest, ReverseRequestsThatAreNotHonouredDoNothing)
{
    m_Account->SetInvisible(true);
    for (std::int32_t id : {kCarol, kIvy, kBlocked})
        Notice(ServerNotice::NOTICE_REVERSE_CONNECT, id);
    EXPECT_TRUE(m_Created.empty());
    Notice(ServerNotice::NOTICE_REVERSE_CONNECT, kVic);
    EXPECT_EQ(m_Created.size(), 1u);
}

TEST_F(NoticeHandlingTest, StrangersCostALookupUnlessWhitelisted)
{
    Notice(ServerNotice::NOTICE_REVERSE_CONNECT, kStranger);
    // An unknown contact has no entry to judge by, so the session asks for a lookup and makes no
    // link yet.
    EXPECT_EQ(m_Lookups, std::vector<std::int32_t>{kStranger});
    m_Account->SetWhitelist(true);
    // A new unknown id, so the missing lookup comes from the whitelist and not from the first
    // stranger having been looked up already. Tom is in the list but has visibility 0, which the
    // whitelist refuses too.
    Notice(ServerNotice::NOTICE_REVERSE_CONNECT, kStranger + 1);
    Notice(ServerNotice::NOTICE_REVERSE_CONNECT, kTom);
    EXPECT_EQ(m_Lookups.size(), 1u);
    EXPECT_TRUE(m_Created.empty());
}

TEST_F(NoticeHandlingTest, PresenceKindsPlayTheirSoundsAndWriteLines)
{
    struct Case
    {
        std::int32_t Kind;
        const char* Sound; // null: none
    };
    // The order matters, as each notice changes carol's state for the next: she goes away before
    // she returns and logs off before she logs in again. A repeated away, for instance, would not
    // reach the window.
    const Case kCases[] = {
        {ServerNotice::PRESENCE_LOGGED_IN, "available.wav"},
        {ServerNotice::PRESENCE_AWAY, "away.wav"},
        {ServerNotice::PRESENCE_RETURNED, "returns.wav"},
        {ServerNotice::PRESENCE_CHATTY_ON, nullptr},
        {ServerNotice::PRESENCE_LOGGED_OFF, "logoff.wav"},
        {ServerNotice::PRESENCE_LOGGED_IN_CHATTY, "available.wav"},
    };
    for (const Case& c : kCases) {
        m_Sound->m_Played.clear();
        m_Lines.clear();
        // The window's list grows over the whole loop, so each row checks that exactly one entry
        // was added.
        const std::size_t before = m_Window.m_Notices.size();
        Notice(c.Kind, kCarol);
        ASSERT_EQ(m_Window.m_Notices.size(), before + 1) << c.Kind;
        EXPECT_EQ(m_Window.m_Notices.back().Value, 0);
        if (c.Sound) {
            ASSERT_EQ(m_Sound->m_Played.size(), 1u) << c.Kind;
            EXPECT_EQ(m_Sound->m_Played[0], c.Sound);
        } else {
            EXPECT_TRUE(m_Sound->m_Played.empty()) << c.Kind;
        }
        ASSERT_EQ(m_Lines.size(), 1u) << c.Kind;
        // Turning chatty on is written as a line but not announced, which matches its row having
        // no sound.
        EXPECT_EQ(m_Lines[0].Notify, c.Kind != ServerNotice::PRESENCE_CHATTY_ON);
    }
    // Coming online retries failed transfers.
    EXPECT_EQ(m_Retries, (std::vector<std::int32_t>{kCarol, kCarol}));
}

TEST_F(NoticeHandlingTest, QuietNoticeReachesTheWindowWithoutAlerting)
{
    // Status 'S' marks the notice as quiet. The window learns this through the value 1, where a
    // normal notice carries 0.
    Notice(ServerNotice::PRESENCE_LOGGED_IN, kCarol, 'S');
    ASSERT_EQ(m_Window.m_Notices.size(), 1u);
    EXPECT_EQ(m_Window.m_Notices[0].Value, 1);
    EXPECT_TRUE(m_Sound->m_Played.empty());
    EXPECT_TRUE(m_Lines.empty());
    EXPECT_TRUE(m_Retries.empty());
    // Quiet affects only the alerts; the contact's state is updated all the same.
    EXPECT_TRUE(m_Account->GetContactList().FindContact(kCarol)->IsOnline());
}

// Three separate reasons for silence: alerts turned off for vic, a blocked contact, and the
// account itself being away. The window still gets all three notices, because its list has to stay
// right.
TEST_F(NoticeHandlingTest, SilencedCasesStillReachTheWindow)
{
    m_Account->GetContactList().FindContact(kVic)->SetDisablePopups(true);
    Notice(ServerNotice::PRESENCE_LOGGED_IN, kVic);
    Notice(ServerNotice::PRESENCE_LOGGED_IN, kBlocked);
    m_Account->SetPresenceState(CClientCore::PRESENCE_AWAY);
    Notice(ServerNotice::PRESENCE_LOGGED_IN, kCarol);
    EXPECT_EQ(m_Window.m_Notices.size(), 3u);
    EXPECT_TRUE(m_Sound->m_Played.empty());
}

// The second notice changes nothing, so the window is not told again, yet the line is still
// written and marked for announcing.
TEST_F(NoticeHandlingTest, AwayAgainWritesTheLineWithoutAnnouncing)
{
    Notice(ServerNotice::PRESENCE_AWAY, kCarol);
    m_Lines.clear();
    const std::size_t before = m_Window.m_Notices.size();
    Notice(ServerNotice::PRESENCE_AWAY, kCarol);
    EXPECT_EQ(m_Window.m_Notices.size(), before);
    ASSERT_EQ(m_Lines.size(), 1u);
    EXPECT_TRUE(m_Lines[0].Notify);
}

// A login means that a link from before belongs to an earlier session of that contact, so its
// closed notice runs once.
TEST_F(NoticeHandlingTest, ComingOnlineRunsTheOldConnectionsClosedNotice)
{
    Notice(ServerNotice::NOTICE_REVERSE_CONNECT, kCarol);
    ASSERT_NE(m_Session->FindConnection(kCarol), nullptr);
    Notice(ServerNotice::PRESENCE_LOGGED_IN, kCarol);
    EXPECT_EQ(m_ClosedNotices, std::vector<std::int32_t>{kCarol});
}

TEST_F(NoticeHandlingTest, OfflineMessagesWaitingStartsAQuietFetch)
{
    Notice(ServerNotice::NOTICE_OFFLINE_MESSAGE, 0);
    // The fetch may start later than the short pump inside Notice, so the test waits for it.
    ASSERT_TRUE(PumpUntil([&] { return !m_Fetches.empty(); }));
    EXPECT_TRUE(m_Fetches[0]);
}

TEST_F(NoticeHandlingTest, OtherLoginDetachesOnce)
{
    Notice(ServerNotice::NOTICE_OTHER_LOGIN, 0);
    ASSERT_TRUE(PumpUntil([&] { return !m_Window.m_Detached.empty(); }));
    // Comparing with a list of one entry checks both the value 1 and that the window heard it a
    // single time.
    EXPECT_EQ(m_Window.m_Detached, std::vector<int>{1});
    EXPECT_TRUE(m_Account->IsDetached());
}
