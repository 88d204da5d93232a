// The call session and its facade on one account without a server: the requests that go out,
// what each report does in each state, hang-ups, and the session's lifetime against its window
// and its threads. The worker threads and the window are the stand-ins of VoiceTestSupport.h.
#include "VoiceTestSupport.h"

#include "contacts/ContactWindowServices.h"
#include "conversations/ConversationFacade.h"
#include "conversations/ConversationWindowServices.h"
#include "core/CryptoKeys.h"
#include "core/ErrorMessage.h"
#include "peer/DirectConnectionServices.h"
#include "tests/session/DispatcherFixture.h"
#include "voice/VoiceCallRules.h"
#include "voice/VoiceInvitation.h"
#include "voice/VoiceSeams.h"

#include <arpa/inet.h>
#include <wx/thread.h>

#include <array>
#include <functional>

namespace {

using namespace VoiceTest;
using DispatchTest::kBob;
using DispatchTest::kCarol;

// The contact to whom no direct connection can be made; SetUp adds it to the list.
constexpr std::int32_t kSystemContact = 5;

class VoiceSessionTest : public ::testing::Test
{
public:
    void SetUp() override
    {
        m_StandIns.Install(m_BusyAudio);
        // Whatever account is asked for, the answer is this one holder, so the free functions and
        // the installed services act on the same call as the tests.
        GetVoiceServices().m_FindCallHolder = [this](const CClientCore&) -> CVoiceCallHolder& { return m_Holder; };
        InstallVoice();
        // The bench's connections are no CDirectConnection: their key comes from here.
        GetDispatchHandlers().m_GetSessionKeyText = [](CDirectConnectionBase& connection) {
            // Bob's id is 202, so his key text is "key202", the one the tests pass to OnAccepted
            // or expect in the cipher.
            return "key" + std::to_string(connection.GetContactId());
        };
        // Messages go into the bench's log as "box caption: text", so a test can compare them and
        // no dialog waits for a click.
        m_PreviousErrors = SetErrorMessageHandler([this](wxWindow*, const wxString& caption, const wxString& text) {
            m_Bench.m_Log.push_back("box " + caption.utf8_string() + ": " + text.utf8_string());
        });
        // Counts all refreshes, and those on a wrong thread once more: the comparison adds 1 or 0.
        GetConversationImplementations().m_Single.m_PostMenuRefresh = [this] {
            m_RefreshesOffMainThread += !wxIsMainThread();
            ++m_Refreshes;
        };
        // Without a server the connect thread reports port 0 to the peer and needs no network.
        Account().GetPreferences().m_Voice.m_StunServer.clear();
        // Addresses are kept in network byte order. The loopback address keeps the calls'
        // datagrams on this machine.
        Bob()->SetAddress(htonl(INADDR_LOOPBACK), false);
        Account().GetContactList().AddContact("system", kSystemContact, "Friends", "System", false, 'D', 0, false,
                                              'D', 'D', -1, 0);
    }

    void TearDown() override
    {
        // The tables reset below and the error handler outlive the fixture, and some of their
        // functions hold its address. They are put back so that the next test does not call into a
        // destroyed object.
        m_StandIns.Clear({&m_Holder});
        SetErrorMessageHandler(m_PreviousErrors);
        GetConversationImplementations() = CConversationImplementations();
        GetContactWindowServices() = CContactWindowServices();
        GetConversationWindowServices() = CConversationWindowServices();
        GetDirectConnectionServices() = CDirectConnectionServices();
    }

    CClientCore& Account() { return *m_Bench.m_Account; }
    ContactPtr Bob() { return m_Bench.Contact(kBob); }
    std::shared_ptr<CVoiceChatSession> Session() { return m_Holder.GetSession(); }
    CStubCallWindow* Window() { return m_StandIns.WindowOf(Session()); }
    // -1 if there is no session; the states run from 0 to 5, so it cannot be taken for one of
    // them.
    int State() { return Session() ? Session()->GetState() : -1; }

    // A call to Bob brought to the state through the facade, as the peer's answers would.
    std::shared_ptr<CVoiceChatSession> CallInState(int state)
    {
        // With the connection already up, a call starts in CALLING; without it, it waits in
        // CONNECTING.
        if (state >= CVoiceChatSession::STATE_CALLING)
            m_Bench.Connect(kBob);
        EXPECT_TRUE(m_Holder.StartVoiceChat(Account(), Bob(), nullptr));
        // ENDED has the highest number, so the comparisons below would lead it through every
        // earlier step if it were not left out.
        const bool ended = state == CVoiceChatSession::STATE_ENDED;
        if (state >= CVoiceChatSession::STATE_ACCEPTED && !ended) {
            EXPECT_TRUE(m_Holder.OnAccepted("key202", 1));
        }
        if (state >= CVoiceChatSession::STATE_NEGOTIATING && !ended) {
            // Port 0, the answer of a peer without a STUN server, moves the call on as well.
            EXPECT_TRUE(m_Holder.OnStunPort(0));
        }
        if (state == CVoiceChatSession::STATE_TALKING) {
            EXPECT_TRUE(Session()->SetTalking());
        }
        if (ended) {
            // An ended call is reached straight from CALLING, without an answer, so it has neither
            // started threads nor opened a socket.
            EXPECT_TRUE(m_Holder.OnConnectFailed(Account(), kBob));
        }
        EXPECT_EQ(State(), state);
        return Session();
    }

    // Pumps events while it waits, because a returned thread hands back its share of the session
    // through work posted to the main thread. The count covers all voice threads, not just those
    // of one call.
    bool WaitForThreads() { return TestSupport::PumpUntil([] { return CountVoiceThreads() == 0; }, 30s); }

    // Declared first: the bench's account outlives every session and window.
    DispatchTest::CDispatchBench m_Bench;
    CVoiceStandIns m_StandIns;
    CVoiceCallHolder m_Holder;
    // SetUp reads this once, so a derived fixture has to set it before calling the base.
    bool m_BusyAudio = false;
    CErrorMessageHandler m_PreviousErrors;
    int m_Refreshes = 0;
    int m_RefreshesOffMainThread = 0;
};

TEST_F(VoiceSessionTest, AStartedCallAsksTheContactTwice)
{
    // Three devices with the defaults 1 and 2. The stored input 7 does not exist, so starting the
    // call replaces it with 1.
    m_StandIns.m_Devices = CAudioDeviceInfo{3, 1, 2, {}};
    Account().GetPreferences().m_Voice.m_InputDevice = 7;
    ASSERT_TRUE(StartVoiceChat(Account(), Bob(), nullptr));
    EXPECT_EQ(m_Bench.SentTexts(), (std::vector<std::string>{"202 VoiceChatReq2[CallID=alicebob1700000000]=1",
                                                             "202 FeatureCapableRequest=voice2"}));
    EXPECT_EQ(m_Bench.m_Log, (std::vector<std::string>{"event Bobby Request voice chat"}));
    EXPECT_EQ(State(), CVoiceChatSession::STATE_CONNECTING);
    EXPECT_TRUE(Session()->IsCaller());
    // -1 means that no mode is agreed yet; the answer brings it.
    EXPECT_EQ(Session()->GetSpeexMode(), -1);
    EXPECT_EQ(Session()->GetCallIdInt(), ComputeCallIdInt("alicebob1700000000"));
    EXPECT_TRUE(IsVoiceChatWith(Account(), Bob()));
    EXPECT_EQ(m_Holder.GetCallId(), "alicebob1700000000");
    // Its window was made and shown ("ShowInfoSettings"), and the sound devices checked.
    ASSERT_TRUE(Window());
    EXPECT_EQ(Window()->m_Raised, 1);
    EXPECT_EQ(Account().GetPreferences().m_Voice.m_InputDevice, 1);
    EXPECT_EQ(Account().GetPreferences().m_Voice.m_OutputDevice, 2);

    // The connection comes up: calling.
    GetSessionServices().m_PeerConnected(Account(), kBob);
    EXPECT_EQ(State(), CVoiceChatSession::STATE_CALLING);
    // The state changes within the call above, but the notice is posted to the window and arrives
    // only when events run.
    TestSupport::PumpFor(5ms);
    EXPECT_EQ(Window()->m_Notices, (std::vector<int>{ID_VOICE_CALLING}));
}

TEST_F(VoiceSessionTest, StartVoiceChatRefusals)
{
    struct Case
    {
        const char* Label;
        std::function<void(VoiceSessionTest&)> Arrange;
        std::int32_t Contact;
        std::vector<std::string> Log;
    };
    // The second case sets up a call with Carol first, so it also shows that a refused start
    // leaves a running call alone.
    const Case kCases[] = {
        {"voice switched off", [](VoiceSessionTest& t) { t.m_Bench.SetFeatures({28}); }, kBob,
         {"box Feature Disabled: Voice chat has been disabled by your Talvera administrator."}},
        {"a call is active", [](VoiceSessionTest& t) { t.m_Holder.AcceptVoiceChat(t.Account(), t.m_Bench.Contact(kCarol), "c1", 0); },
         kBob, {}},
        {"no direct connection can be made", nullptr, kSystemContact,
         {"box Voice Chat Requires Direct Connect: Voice chat requires that you have established a direct "
          "connection, and you are unable to connect to System."}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.Label);
        if (c.Arrange)
            c.Arrange(*this);
        const std::shared_ptr<CVoiceChatSession> before = Session();
        // Arranging a case may write to the log, and only what the refused call itself reports
        // should be compared.
        m_Bench.m_Log.clear();
        EXPECT_FALSE(m_Holder.StartVoiceChat(Account(), m_Bench.Contact(c.Contact), nullptr));
        EXPECT_EQ(m_Bench.m_Log, c.Log);
        EXPECT_TRUE(m_Bench.SentTexts().empty());
        // The same pointer as before: the refusal has neither made a session nor replaced one.
        EXPECT_EQ(Session(), before);
        // Undoes what the case arranged. The ended session stays in the holder, so a later case
        // may find one there that is not active.
        m_Bench.SetFeatures({0});
        m_Holder.HangUp();
    }
}

TEST_F(VoiceSessionTest, WhatEachReportDoesInEachState)
{
    using Results = std::array<bool, 6>;
    using States = std::array<int, 6>;
    struct Case
    {
        const char* Label;
        std::function<bool(VoiceSessionTest&)> Report;
        Results Acts;      // by starting state 0..5
        States After;      // the state once the threads have settled
        int Notice;        // posted when it acts (0: none)
        const char* End;   // the window's end handling when it acts
    };
    // Each row is read by starting state. "accepted" acts only in state 1 and leads to 2, so its
    // second result is true and its second state is 2. A report that comes too early, too late or
    // for another contact returns false and changes nothing.
    const Case kCases[] = {
        {"accepted", [](VoiceSessionTest& t) { return t.m_Holder.OnAccepted("key202", 1); },
         {false, true, false, false, false, false}, {0, 2, 2, 3, 4, 5}, ID_VOICE_STARTED, nullptr},
        {"peer's STUN port", [](VoiceSessionTest& t) { return t.m_Holder.OnStunPort(5000); },
         {false, false, true, false, false, false}, {0, 1, 3, 3, 4, 5}, 0, nullptr},
        {"busy", [](VoiceSessionTest& t) { return t.m_Holder.OnBusy(); },
         {false, true, false, false, false, false}, {0, 5, 2, 3, 4, 5}, 0, "Busy"},
        {"declined", [](VoiceSessionTest& t) { return t.m_Holder.OnDeclined(); },
         {false, true, false, false, false, false}, {0, 5, 2, 3, 4, 5}, 0, "Declined"},
        // A connection that comes up again keeps a running call where it is.
        {"connection up", [](VoiceSessionTest& t) { return t.m_Holder.OnDirectConnection(t.Account(), kBob); },
         {true, false, false, false, false, false}, {1, 1, 2, 3, 4, 5}, ID_VOICE_CALLING, nullptr},
        {"another contact's connection up",
         [](VoiceSessionTest& t) { return t.m_Holder.OnDirectConnection(t.Account(), kCarol); },
         {false, false, false, false, false, false}, {0, 1, 2, 3, 4, 5}, 0, nullptr},
        {"connection failed", [](VoiceSessionTest& t) { return t.m_Holder.OnConnectFailed(t.Account(), kBob); },
         {true, true, true, true, true, false}, {5, 5, 5, 5, 5, 5}, ID_VOICE_NO_DIRECT_CONNECTION, nullptr},
        {"version mismatch", [](VoiceSessionTest& t) { return t.m_Holder.OnVersionMismatch(t.Account(), kBob); },
         {true, true, true, true, true, false}, {5, 5, 5, 5, 5, 5}, ID_VOICE_VERSION_MISMATCH, nullptr},
        {"another user's version answer",
         [](VoiceSessionTest& t) { return t.m_Holder.OnVersionMismatch(t.Account(), kCarol); },
         {false, false, false, false, false, false}, {0, 1, 2, 3, 4, 5}, 0, nullptr},
        {"hang-up", [](VoiceSessionTest& t) { return t.m_Holder.HangUp(); },
         {true, true, true, true, true, false}, {5, 5, 5, 5, 5, 5}, ID_VOICE_ENDED, nullptr},
        {"talking", [](VoiceSessionTest& t) { return t.Session()->SetTalking(); },
         {false, false, false, true, false, false}, {0, 1, 2, 4, 4, 5}, ID_VOICE_TALKING, nullptr},
    };
    for (const Case& c : kCases) {
        for (int state = 0; state <= 5; ++state) {
            SCOPED_TRACE(std::string(c.Label) + " in state " + std::to_string(state));
            const std::shared_ptr<CVoiceChatSession> session = CallInState(state);
            // Delivers what bringing the call to its state has posted. Clearing the notices
            // afterwards leaves only those of the report under test.
            TestSupport::PumpFor(2ms);
            CStubCallWindow* window = m_StandIns.WindowOf(session);
            ASSERT_TRUE(window);
            window->m_Notices.clear();
            EXPECT_EQ(c.Report(*this), c.Acts[state]);
            // Where threads run, the end is set by one of them a little later, so the state is
            // waited for. The check below repeats the comparison to print the actual state if the
            // wait fails.
            EXPECT_TRUE(TestSupport::PumpUntil([&] { return session->GetState() == c.After[state]; }, 20s));
            EXPECT_EQ(session->GetState(), c.After[state]);
            // If the state was right at once, the wait above ran no longer than needed; this gives
            // a wrongly posted notice time to arrive.
            TestSupport::PumpFor(2ms);
            if (c.Acts[state] && c.Notice) {
                // A worker thread posts the end after it set the state. The end may come twice:
                // from the connect thread and from the audio thread.
                EXPECT_TRUE(TestSupport::PumpUntil([&] { return window->Count(c.Notice) >= 1; }, 20s));
            }
            if (!c.Acts[state]) {
                EXPECT_TRUE(window->m_Notices.empty());
            }
            // Exactly one end handling or none at all: a second "Busy" would fail too.
            EXPECT_EQ(window->m_Ends,
                      c.Acts[state] && c.End ? std::vector<std::string>{c.End} : std::vector<std::string>{});
            // The result is ignored, since a call that has already ended returns false.
            m_Holder.HangUp();
            ASSERT_TRUE(WaitForThreads());
            // A connection left over would let the next call start in CALLING, and state 0 could
            // not be reached.
            m_Bench.m_Connected.clear();
        }
    }
}

TEST_F(VoiceSessionTest, StartTakesTheModeItsBitrateTheKeyAndTheSocket)
{
    struct Case
    {
        bool Caller;
        int AcceptedMode; // the callee's own mode
        int AnsweredMode;
        int Mode;
        int Bitrate;
    };
    // Modes 0, 1 and 2 give the bitrates 12, 20 and 40. A caller takes the mode of the answer, and
    // anything else, here 3 and -1, falls back to 0. A callee keeps the mode it accepted with and
    // ignores the -1 passed with the answer.
    const Case kCases[] = {
        {true, 0, 0, 0, 12}, {true, 0, 1, 1, 20}, {true, 0, 2, 2, 40}, {true, 0, 3, 0, 12}, {true, 0, -1, 0, 12},
        {false, 2, -1, 2, 40}, {false, 1, -1, 1, 20},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.Caller ? "caller" : "callee") + " answered " + std::to_string(c.AnsweredMode));
        m_Bench.Connect(kBob);
        if (c.Caller)
            ASSERT_TRUE(m_Holder.StartVoiceChat(Account(), Bob(), nullptr));
        else
            ASSERT_TRUE(m_Holder.AcceptVoiceChat(Account(), Bob(), "bobalice1", c.AcceptedMode));
        ASSERT_EQ(State(), CVoiceChatSession::STATE_CALLING);
        ASSERT_TRUE(m_Holder.OnAccepted("sixteen byte key", c.AnsweredMode));
        EXPECT_EQ(Session()->GetSpeexMode(), c.Mode);
        EXPECT_EQ(Session()->GetBitrate(), c.Bitrate);
        EXPECT_TRUE(Session()->AreSettingsChanged());
        ASSERT_TRUE(Session()->GetCipher());
        EXPECT_EQ(Session()->GetCipher()->GetSessionKey(), "sixteen byte key");
        ASSERT_TRUE(Session()->GetSocket());
        EXPECT_TRUE(Session()->GetSocket()->IsOpen());
        EXPECT_EQ(Session()->GetPeerAddress(), htonl(INADDR_LOOPBACK));
        // The connect thread tells the peer its STUN port: none without a server.
        EXPECT_TRUE(TestSupport::PumpUntil([&] { return m_Bench.SentTexts().size() >= (c.Caller ? 3u : 1u); }));
        EXPECT_EQ(m_Bench.SentTexts().back(), "202 VoiceChatSTUN[CallID=" + Session()->GetCallId() + "]=0");
        m_Holder.HangUp();
        ASSERT_TRUE(WaitForThreads());
        // The message counts above start from zero in each case.
        m_Bench.m_Sent.clear();
    }
}

TEST_F(VoiceSessionTest, AnsweredCallWithoutAUsableModeStartsNarrowband)
{
    CallInState(CVoiceChatSession::STATE_CALLING);
    const std::string callId = Session()->GetCallId();
    // The answer comes in as the peer's message, so the key is fetched through m_GetSessionKeyText
    // and not passed by the test. "x" is no number, and the call still starts, in narrowband.
    m_Bench.Receive("<VoiceChatResp CallID=\"" + callId + "\" SpeexMode=\"x\">Yes</VoiceChatResp>", kBob);
    EXPECT_EQ(State(), CVoiceChatSession::STATE_ACCEPTED);
    EXPECT_EQ(Session()->GetSpeexMode(), SpeexNarrowband);
    EXPECT_EQ(Session()->GetCipher()->GetSessionKey(), "key202");
}

TEST_F(VoiceSessionTest, HangUpBeforeAndAfterTheAnswer)
{
    for (int state = 0; state <= 4; ++state) {
        SCOPED_TRACE("state " + std::to_string(state));
        // Plays the other end of the call. Port 0 lets the system pick a free one, so the session
        // has to be told which it got.
        CUdpSocket peer(htonl(INADDR_LOOPBACK), htonl(INADDR_LOOPBACK), 0);
        const std::shared_ptr<CVoiceChatSession> session = CallInState(state);
        // Only an accepted call has a socket. Its send port is pointed at the peer, because
        // CallInState reports port 0 or none, and the goodbye would not arrive here.
        if (session->GetSocket())
            session->SetSendPort(peer.GetLocalPort());
        TestSupport::PumpFor(2ms);
        CStubCallWindow* window = m_StandIns.WindowOf(session);
        window->m_Notices.clear();
        ASSERT_TRUE(m_Holder.HangUp());
        if (state <= CVoiceChatSession::STATE_CALLING) {
            // At once, and the peer hears nothing.
            EXPECT_EQ(session->GetState(), CVoiceChatSession::STATE_ENDED);
        } else {
            // The socket closes with a goodbye; the connect thread ends the call.
            EXPECT_FALSE(session->GetSocket()->IsOpen());
            std::uint8_t goodbye[8];
            peer.SetReceiveTimeout(5s);
            // The buffer is larger than the goodbye, so the 4 is the datagram's real size. The
            // timeout turns a missing goodbye into a failed check instead of an endless wait.
            EXPECT_EQ(peer.Receive(goodbye, sizeof goodbye), 4);
            EXPECT_TRUE(TestSupport::PumpUntil([&] { return session->GetState() == CVoiceChatSession::STATE_ENDED; }));
        }
        ASSERT_TRUE(WaitForThreads());
        TestSupport::PumpFor(2ms);
        // At least one, since the connect thread and the audio thread may both post the end.
        EXPECT_GE(window->Count(ID_VOICE_ENDED), 1);
        // A second hang-up finds nothing to end, yet the holder keeps the session for its window.
        EXPECT_FALSE(m_Holder.HangUp());
        EXPECT_TRUE(m_Holder.HasSession());
        m_Bench.m_Connected.clear();
    }
}

TEST_F(VoiceSessionTest, WithoutThreadsAHangUpStillEndsTheCall)
{
    // With no thread to end the call later, HangUp has to set the state itself, even after the
    // answer.
    GetVoiceServices().m_MakeAudioThread = nullptr;
    GetVoiceServices().m_MakeConnectThread = nullptr;
    const std::shared_ptr<CVoiceChatSession> session = CallInState(CVoiceChatSession::STATE_ACCEPTED);
    EXPECT_FALSE(session->HasRunningThreads());
    ASSERT_TRUE(m_Holder.HangUp());
    EXPECT_EQ(session->GetState(), CVoiceChatSession::STATE_ENDED);
    EXPECT_FALSE(session->GetSocket()->IsOpen());
}

TEST_F(VoiceSessionTest, AHangUpAtLogOffLeavesAnotherAccountsCall)
{
    wxMemoryConfig config;
    CClientCoreEnvironment environment;
    environment.m_Config = &config;
    CClientCore other("carl", "secret", false, false, "login.test", 0, true, 10, 120, environment);
    other.SetUserId(900);
    const std::shared_ptr<CVoiceChatSession> session = CallInState(CVoiceChatSession::STATE_NEGOTIATING);
    const CContactWindowServices& contacts = GetContactWindowServices();
    const CSessionServices& services = GetSessionServices();
    // Both accounts lead to the same holder here, so the refusal must come from comparing the
    // session's account with the one that logs off.
    EXPECT_FALSE(contacts.m_HangUpVoiceChat(other));
    EXPECT_FALSE(services.m_IsVoiceActive(other));
    EXPECT_TRUE(services.m_IsVoiceActive(Account()));
    EXPECT_EQ(session->GetState(), CVoiceChatSession::STATE_NEGOTIATING);

    EXPECT_TRUE(contacts.m_HangUpVoiceChat(Account()));
    // Log-off waits until the threads are gone, not only until the call ended.
    ASSERT_TRUE(TestSupport::PumpUntil([&] { return !services.m_IsVoiceActive(Account()); }));
    EXPECT_EQ(session->GetState(), CVoiceChatSession::STATE_ENDED);
    EXPECT_FALSE(session->HasRunningThreads());
}

TEST_F(VoiceSessionTest, ConversationWindowsHearOfTheEndOnTheMainThread)
{
    const std::shared_ptr<CVoiceChatSession> session = CallInState(CVoiceChatSession::STATE_NEGOTIATING);
    // Lets the refreshes of the setup arrive first, so that those counted from here on belong to
    // the end of the call.
    TestSupport::PumpFor(2ms);
    const int before = m_Refreshes;
    // The connect thread ends this call, off the main thread.
    ASSERT_TRUE(m_Holder.HangUp());
    ASSERT_TRUE(WaitForThreads());
    EXPECT_TRUE(TestSupport::PumpUntil([&] { return m_Refreshes > before; }));
    EXPECT_EQ(m_RefreshesOffMainThread, 0);
}

TEST_F(VoiceSessionTest, AnEndedCallStaysUntilItsWindowLetsGo)
{
    const std::shared_ptr<CVoiceChatSession> session = CallInState(CVoiceChatSession::STATE_CALLING);
    ASSERT_TRUE(m_Holder.OnDeclined());
    EXPECT_FALSE(m_Holder.IsActive());
    EXPECT_TRUE(m_Holder.HasSession());
    // An ended call no longer gives its ID, although the session is still there.
    EXPECT_EQ(m_Holder.GetCallId(), "");
    const int raised = Window()->m_Raised;
    EXPECT_TRUE(m_Holder.RaiseWindow());
    EXPECT_EQ(Window()->m_Raised, raised + 1);

    // A new call replaces it; the old window then releases a session that is no longer current.
    CStubCallWindow* oldWindow = Window();
    m_StandIns.m_Now += 1;
    ASSERT_TRUE(m_Holder.StartVoiceChat(Account(), Bob(), nullptr));
    // The local pointer keeps the old session alive, so its address cannot be used again and the
    // comparison is reliable.
    EXPECT_NE(Session(), session);
    oldWindow->LetGo();
    // The holder lets go only of its current session. If the old window's request counted, closing
    // it would take the new call away.
    EXPECT_FALSE(oldWindow->m_Released);
    EXPECT_TRUE(m_Holder.HasSession());

    Window()->LetGo();
    // With the session gone Window() would find nothing, so the newest window is taken from the
    // list.
    EXPECT_TRUE(m_StandIns.m_Windows.back()->m_Released);
    EXPECT_FALSE(m_Holder.HasSession());
    EXPECT_FALSE(m_Holder.RaiseWindow());
}

class VoiceSessionBusyThreadsTest : public VoiceSessionTest
{
protected:
    void SetUp() override
    {
        m_BusyAudio = true;
        VoiceSessionTest::SetUp();
    }
};

// The window goes while the audio thread posts to it: nothing is posted to it afterwards (the
// sanitizer runs would see that), and the session lives until both threads have returned.
TEST_F(VoiceSessionBusyThreadsTest, TheWindowLetsGoWhileThreadsRun)
{
    // A weak pointer, so that the test itself does not keep the session alive and can see when the
    // last owner lets go.
    std::weak_ptr<CVoiceChatSession> watched = CallInState(CVoiceChatSession::STATE_ACCEPTED);
    // More than 50 notices show that the thread is in full run when the window disappears.
    ASSERT_TRUE(TestSupport::PumpUntil([this] { return m_StandIns.m_ThreadLog.m_NoticesPosted > 50; }));
    m_StandIns.m_Windows.clear();
    EXPECT_FALSE(m_Holder.HasSession());
    // Taken after the window has gone: 50 further notices prove that the thread still reports to
    // the session, which has nobody to pass them on to.
    const int posted = m_StandIns.m_ThreadLog.m_NoticesPosted;
    EXPECT_TRUE(TestSupport::PumpUntil([&] { return m_StandIns.m_ThreadLog.m_NoticesPosted > posted + 50; }));
    // The holder has let go, so only the threads' shares hold the session now.
    EXPECT_FALSE(watched.expired());
    // The lock succeeds because the threads are still running. The pointer it gives is dropped at
    // the end of this line and does not delay the session's end.
    watched.lock()->HangUp();
    ASSERT_TRUE(WaitForThreads());
    // A returned thread lets its share go on the main thread, by posted work, once it is joined.
    EXPECT_TRUE(TestSupport::PumpUntil([&] { return watched.expired(); }));
    // Runs any work still posted while the fixture's objects exist to receive it.
    TestSupport::PumpFor(5ms);
}

} // namespace
