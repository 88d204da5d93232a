// Calls between two real clients in one process: Alice (127.0.0.2) and bob (127.0.0.3), logged in
// to the test server, talking over their direct connection with the real dispatcher. Each
// account has a call holder of its own, as two programs would. The call windows and worker
// threads are the stand-ins of VoiceTestSupport.h; the invitation is answered by the test.
#include "VoiceAudioSupport.h"
#include "VoiceTestSupport.h"

#include "contacts/ContactWindowServices.h"
#include "conversations/ConversationWindowServices.h"
#include "core/CryptoKeys.h"
#include "core/XmlDocument.h"
#include "session/DispatchHandlers.h"
#include "session/MessageDispatcher.h"
#include "support/StunResponder.h"
#include "tests/peer/DirectConnectionFixture.h"
#include "voice/VoiceCallRules.h"
#include "voice/VoiceCallThreads.h"
#include "voice/VoiceInvitation.h"
#include "voice/VoiceSeams.h"

#include <cstdio>
#include <map>
#include <unistd.h>

namespace {

using namespace VoiceTest;
using TestSupport::PumpUntil;

constexpr auto kWait = 20s;

// The arguments an invitation window was opened with, kept so that a test can answer later with
// exactly the same ones.
struct CInvitation
{
    std::int32_t m_AccountId = 0;
    ContactPtr m_Caller;
    std::string m_CallId;
    int m_Mode = 0;
};

class VoiceEndToEndTest : public DirectConnectionFixture
{
protected:
    // Wait leaves the invitation open, so the test can answer it itself or let something else
    // happen first.
    enum class EAnswer { Wait, Accept, Decline };

    void SetUp() override
    {
        DirectConnectionFixture::SetUp();
        InstallMessageDispatcher();
        // Every message is noted (account, name) on its way to the real dispatcher.
        GetSessionServices().m_DispatchXmlMessage = [this](CServerSession& session, CSessionEvent& event) {
            // The message is noted before it is dispatched. Events without an XML document or a
            // root element go on to the dispatcher unnoted.
            if (const CXmlDocument* document = event.GetPayload<CXmlDocument>(); document && document->GetRoot())
                m_Arrived.emplace_back(session.GetClientCore()->GetUserId(), document->GetRoot()->GetName());
            DispatchXmlMessage(session, event);
        };
        m_StandIns.Install();
        CVoiceServices& services = GetVoiceServices();
        services.m_FindCallHolder = [this](const CClientCore& account) -> CVoiceCallHolder& {
            // The first lookup creates an empty holder. References into a std::map stay valid
            // while other accounts are added, so the returned one can be kept.
            return m_Holders[account.GetUserId()];
        };
        services.m_OpenInvitationWindow = [this](wxEvtHandler*, CClientCore& account, const ContactPtr& caller,
                                                 const std::string& callId, int mode) {
            // Noted before it is answered, because the answer runs inside this callback and a test
            // has to find the invitation in either case.
            m_Invitations.push_back({account.GetUserId(), caller, callId, mode});
            if (m_Answer == EAnswer::Accept)
                AcceptVoiceInvitation(account, caller, callId, mode);
            else if (m_Answer == EAnswer::Decline)
                DeclineVoiceInvitation(account, caller, callId);
        };
        InstallVoice();
        ChooseVoicePort();
        // The responder runs in each test, but the accounts' server text is cleared below, so only
        // a test that sets it again uses the responder.
        ASSERT_TRUE(m_Stun.Start("127.0.0.1"));
        LogInBoth();
        for (CClientCore* account : {&Alice(), &Bob()})
            account->GetPreferences().m_Voice.m_StunServer.clear();
    }

    void TearDown() override
    {
        // The calls are hung up first, while the services and the clients' connections they use
        // are still in place.
        for (auto& [id, holder] : m_Holders)
            holder.HangUp();
        m_StandIns.m_ThreadLog.m_Hold = false;
        // The map creates holders that are missing, so the pointers are valid even when carol
        // never took part or an account had no call.
        m_StandIns.Clear({&m_Holders[kAliceId], &m_Holders[kBobId], &m_Holders[kCarolId]});
        // These tables belong to the whole process, so they go back to their defaults before the
        // next test.
        GetDispatchHandlers() = CDispatchHandlers();
        GetContactWindowServices() = CContactWindowServices();
        GetConversationWindowServices() = CConversationWindowServices();
        m_Stun.Stop();
        DirectConnectionFixture::TearDown();
    }

    // One UDP port free on both addresses: each client receives on "the" voice port.
    void ChooseVoicePort()
    {
        for (int attempt = 0; attempt < 20; ++attempt) {
            CUdpSocket first(0, Address("127.0.0.2"), 0);
            // Asks for the port the system just gave the first socket. If it is taken on this
            // address, the next attempt draws a new one. A first socket that failed to open would
            // report port 0, which lets the second open on any port, so both have to be checked.
            CUdpSocket second(0, Address("127.0.0.3"), first.GetLocalPort());
            if (first.IsOpen() && second.IsOpen()) {
                // One setting serves both clients; their different loopback addresses keep the two
                // sockets apart.
                GetVoiceNetworkSettings().VoicePort = first.GetLocalPort();
                return;
            }
        }
        FAIL() << "no common UDP port";
    }

    std::shared_ptr<CVoiceChatSession> CallOf(std::int32_t accountId) { return m_Holders[accountId].GetSession(); }
    int StateOf(std::int32_t accountId)
    {
        const auto session = CallOf(accountId);
        // The value -1 stands for an account without a session, so a test can start waiting for
        // the callee's state before the callee has a call.
        return session ? session->GetState() : -1;
    }
    bool WaitForState(std::int32_t accountId, int state) { return PumpUntil([&] { return StateOf(accountId) == state; }, kWait); }
    int CountArrived(std::int32_t accountId, const std::string& name) const
    {
        int count = 0;
        for (const auto& [id, arrived] : m_Arrived)
            count += id == accountId && arrived == name;
        return count;
    }
    // The count runs from the start of the test, because m_Arrived is never emptied. To wait for a
    // repeated message, pass the earlier count plus one, as CarolSays does.
    bool WaitForArrived(std::int32_t accountId, const std::string& name, int count = 1)
    {
        return PumpUntil([&] { return CountArrived(accountId, name) >= count; }, kWait);
    }
    bool HangUpVoiceChatOf(std::int32_t accountId) { return m_Holders[accountId].HangUp(); }
    CStubCallWindow* WindowOf(std::int32_t accountId) { return m_StandIns.WindowOf(CallOf(accountId)); }
    // Alice calls bob.
    void AliceCallsBob()
    {
        ASSERT_TRUE(StartVoiceChat(Alice(), Alice().GetContactList().FindContact(kBobId), nullptr));
    }

    CVoiceStandIns m_StandIns;
    std::map<std::int32_t, CVoiceCallHolder> m_Holders;
    TestSupport::CStunResponder m_Stun;
    EAnswer m_Answer = EAnswer::Accept;
    std::vector<CInvitation> m_Invitations;
    std::vector<std::pair<std::int32_t, std::string>> m_Arrived;
};

TEST_F(VoiceEndToEndTest, AnAcceptedCallSharesOneKeyAndExchangesStunPorts)
{
    struct Case
    {
        const char* Label;
        bool Stun; // both point "STUNServer" at the loopback responder
    };
    for (const Case c : {Case{"without a STUN server", false}, Case{"with a STUN server", true}}) {
        SCOPED_TRACE(c.Label);
        for (CClientCore* account : {&Alice(), &Bob()})
            account->GetPreferences().m_Voice.m_StunServer = c.Stun ? wxString(m_Stun.GetServerText()) : wxString();
        // Set before the call starts; otherwise the connect threads could carry both sides past
        // STATE_ACCEPTED before the checks below.
        m_StandIns.m_ThreadLog.m_Hold = true;
        AliceCallsBob();
        ASSERT_TRUE(WaitForState(kAliceId, CVoiceChatSession::STATE_ACCEPTED));
        ASSERT_TRUE(WaitForState(kBobId, CVoiceChatSession::STATE_ACCEPTED));
        ASSERT_EQ(m_Invitations.size(), 1u);
        EXPECT_EQ(m_Invitations[0].m_Caller->GetUserId(), kAliceId);
        EXPECT_EQ(m_Invitations[0].m_CallId, CallOf(kAliceId)->GetCallId());

        // One call, one key: the direct connection's, on both sides.
        const auto alice = CallOf(kAliceId);
        const auto bob = CallOf(kBobId);
        EXPECT_TRUE(alice->IsCaller());
        EXPECT_FALSE(bob->IsCaller());
        EXPECT_EQ(alice->GetCallId(), bob->GetCallId());
        EXPECT_EQ(alice->GetCallIdInt(), bob->GetCallIdInt());
        // The key is read from Alice's end of the direct connection and then compared with both
        // ciphers and with bob's end.
        const std::string key = ConnectionOf(Alice(), kBobId)->GetSessionKey();
        EXPECT_FALSE(key.empty());
        EXPECT_EQ(alice->GetCipher()->GetSessionKey(), key);
        EXPECT_EQ(bob->GetCipher()->GetSessionKey(), key);
        EXPECT_EQ(ConnectionOf(Bob(), kAliceId)->GetSessionKey(), key);
        // Alice asked for mode 1, bob allows 1.
        EXPECT_EQ(alice->GetSpeexMode(), 1);
        EXPECT_EQ(bob->GetSpeexMode(), 1);
        EXPECT_EQ(alice->GetSocket()->GetLocalPort(), GetVoiceNetworkSettings().VoicePort);

        // The connect threads send their "VoiceChatSTUN": both sides go on to the path.
        m_StandIns.m_ThreadLog.m_Hold = false;
        ASSERT_TRUE(WaitForState(kAliceId, CVoiceChatSession::STATE_NEGOTIATING));
        ASSERT_TRUE(WaitForState(kBobId, CVoiceChatSession::STATE_NEGOTIATING));
        // A side without a server tells its peer port 0. With the responder it learns the port its
        // datagram came from, and as nothing translates addresses on loopback, that is the voice
        // port itself.
        const int port = c.Stun ? GetVoiceNetworkSettings().VoicePort : 0;
        EXPECT_EQ(alice->GetPeerStunPort(), port);
        EXPECT_EQ(bob->GetPeerStunPort(), port);
        EXPECT_FALSE(alice->HasRemoteAudioError());
        EXPECT_FALSE(bob->HasRemoteAudioError());

        ASSERT_TRUE(HangUpVoiceChatOf(kAliceId));
        ASSERT_TRUE(WaitForState(kAliceId, CVoiceChatSession::STATE_ENDED));
        // Each side is hung up on its own here, unlike in the audio test, where Alice's goodbye
        // ends bob's call.
        ASSERT_TRUE(HangUpVoiceChatOf(kBobId));
        ASSERT_TRUE(WaitForState(kBobId, CVoiceChatSession::STATE_ENDED));
        // The next round uses the same port and holders, so the threads of this one have to be
        // gone first.
        ASSERT_TRUE(PumpUntil([] { return CountVoiceThreads() == 0; }, kWait));
        m_Invitations.clear();
        // A CallID is made of both names and the second, so without this step the next round would
        // get the same one.
        m_StandIns.m_Now += 1;
    }
}

TEST_F(VoiceEndToEndTest, ACalleeInAnotherCallAnswersBusy)
{
    ContactPtr carl = AddContact(Bob(), "carl", 909, Address("127.0.0.9"));
    // Puts bob into a call with carl, who is only a contact entry with no client behind him, so
    // this call stays in STATE_CALLING.
    ASSERT_TRUE(AcceptVoiceChat(Bob(), carl, "carlbob1", 0));
    AliceCallsBob();
    ASSERT_TRUE(WaitForState(kAliceId, CVoiceChatSession::STATE_ENDED));
    EXPECT_EQ(WindowOf(kAliceId)->m_Ends, (std::vector<std::string>{"Busy"}));
    // Bob was never asked: the busy answer goes out without opening an invitation.
    EXPECT_TRUE(m_Invitations.empty());
    // Bob's own call goes on.
    EXPECT_EQ(CallOf(kBobId)->GetCallId(), "carlbob1");
    EXPECT_EQ(StateOf(kBobId), CVoiceChatSession::STATE_CALLING);
}

TEST_F(VoiceEndToEndTest, ARefusedCallEndsDeclined)
{
    struct Case
    {
        const char* Label;
        bool VoiceAllowed; // bob's administrator feature bit 36
        EAnswer Answer;
        std::size_t Invitations;
    };
    // The first case would accept, but the refusal comes before an invitation opens, so the answer
    // is never used and none is counted.
    const Case kCases[] = {
        {"voice switched off at the callee", false, EAnswer::Accept, 0},
        {"the callee declines", true, EAnswer::Decline, 1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.Label);
        // The mask starts empty, which switches voice off. The second case sets its first byte and
        // replaces the mask the first case left on the same account.
        std::array<std::uint8_t, 16> mask{};
        if (c.VoiceAllowed)
            mask[0] = 1;
        Bob().SetFeatureMask(mask);
        m_Answer = c.Answer;
        m_Invitations.clear();
        AliceCallsBob();
        ASSERT_TRUE(WaitForState(kAliceId, CVoiceChatSession::STATE_ENDED));
        EXPECT_EQ(WindowOf(kAliceId)->m_Ends, (std::vector<std::string>{"Declined"}));
        EXPECT_EQ(m_Invitations.size(), c.Invitations);
        // A refused call leaves nothing behind at the callee, so the next case starts with a free
        // holder.
        EXPECT_FALSE(m_Holders[kBobId].HasSession());
        m_StandIns.m_Now += 1;
    }
}

TEST_F(VoiceEndToEndTest, APeerThatCannotDoThisCallEndsItAsAMismatch)
{
    // Without an answer from bob the call stays in STATE_CALLING, so only the feature answers can
    // change it.
    m_Answer = EAnswer::Wait;
    AliceCallsBob();
    // Bob's own client answers the feature question "T", which changes nothing.
    ASSERT_TRUE(WaitForArrived(kAliceId, "FeatureCapableResponse"));
    ASSERT_TRUE(WaitForState(kAliceId, CVoiceChatSession::STATE_CALLING));
    // An older client would answer "F".
    auto answer = std::make_unique<CXmlMessage>("FeatureCapableResponse");
    answer->AddTextChild("Feature", "voice2");
    answer->AddTextChild("Capable", "F");
    answer->AddTextChild("Version", "0");
    SendToContactById(&Bob(), kAliceId, std::move(answer), true);
    ASSERT_TRUE(WaitForState(kAliceId, CVoiceChatSession::STATE_ENDED));
    // Pumps a little longer before counting, so that a second notice to the window would show up
    // too.
    TestSupport::PumpFor(5ms);
    EXPECT_EQ(WindowOf(kAliceId)->Count(ID_VOICE_VERSION_MISMATCH), 1);
}

TEST_F(VoiceEndToEndTest, AYesAfterTheCallerGaveUpIsNotConfirmed)
{
    m_Answer = EAnswer::Wait;
    AliceCallsBob();
    // The invitation has to reach bob before Alice gives up, or there would be nothing for him to
    // accept.
    ASSERT_TRUE(PumpUntil([this] { return !m_Invitations.empty(); }, kWait));
    ASSERT_TRUE(HangUpVoiceChatOf(kAliceId));
    EXPECT_EQ(StateOf(kAliceId), CVoiceChatSession::STATE_ENDED);

    const CInvitation invitation = m_Invitations[0];
    // Accepting still succeeds, since bob's side learns of the hang-up only from the confirmation.
    // Until that arrives his call waits in STATE_CALLING.
    ASSERT_TRUE(AcceptVoiceInvitation(Bob(), invitation.m_Caller, invitation.m_CallId, invitation.m_Mode));
    EXPECT_EQ(StateOf(kBobId), CVoiceChatSession::STATE_CALLING);
    ASSERT_TRUE(WaitForState(kBobId, CVoiceChatSession::STATE_ENDED));
    EXPECT_EQ(WindowOf(kBobId)->m_Ends, (std::vector<std::string>{"Declined"}));
    // Alice does answer his yes, with a single confirmation message that turns the call down.
    EXPECT_EQ(CountArrived(kBobId, "VoiceChatConfirm"), 1);
}

TEST_F(VoiceEndToEndTest, AcceptingWhileAnotherCallBecameActiveAnswersBusy)
{
    m_Answer = EAnswer::Wait;
    AliceCallsBob();
    ASSERT_TRUE(PumpUntil([this] { return !m_Invitations.empty(); }, kWait));
    ContactPtr carl = AddContact(Bob(), "carl", 909, Address("127.0.0.9"));
    // Bob was free when the invitation opened, so the check made at that moment is not enough; the
    // other call begins while the invitation is still waiting.
    ASSERT_TRUE(AcceptVoiceChat(Bob(), carl, "carlbob1", 0));
    const CInvitation invitation = m_Invitations[0];
    // The refusal shows at both ends: bob's accept returns false, and Alice still gets an answer
    // instead of being left calling.
    EXPECT_FALSE(AcceptVoiceInvitation(Bob(), invitation.m_Caller, invitation.m_CallId, invitation.m_Mode));
    ASSERT_TRUE(WaitForState(kAliceId, CVoiceChatSession::STATE_ENDED));
    EXPECT_EQ(WindowOf(kAliceId)->m_Ends, (std::vector<std::string>{"Busy"}));
    EXPECT_EQ(CallOf(kBobId)->GetCallId(), "carlbob1");
}

// Adds carol as a third logged-in client who shares a contact entry with Alice but has no part in
// the call.
class VoiceThirdUserTest : public VoiceEndToEndTest
{
protected:
    void SetUp() override
    {
        // Set before the base class sets up the clients, so that it already counts the third one.
        m_ThirdClient = true;
        VoiceEndToEndTest::SetUp();
        LogInCarol();
        ASSERT_TRUE(AddContact(Carol(), "Alice", kAliceId, Address("127.0.0.2")));
        ASSERT_TRUE(AddContact(Alice(), "carol", kCarolId, Address("127.0.0.4")));
        Carol().GetPreferences().m_Voice.m_StunServer.clear();
    }

    // Carol writes to Alice about Alice's call, and Alice has read it.
    void CarolSays(const std::string& name, const std::string& text)
    {
        // Taken before sending, so that an earlier message of the same name, such as "Busy" before
        // "No", cannot satisfy the wait.
        const int before = CountArrived(kAliceId, name);
        // The CallID is the right one, so the sender is the only thing wrong with the message and
        // the only ground for ignoring it.
        auto message = std::make_unique<CXmlMessage>(name, "CallID", CallOf(kAliceId)->GetCallId());
        message->SetText(text);
        SendToContactById(&Carol(), kAliceId, std::move(message), true);
        ASSERT_TRUE(WaitForArrived(kAliceId, name, before + 1));
    }
};

TEST_F(VoiceThirdUserTest, AnotherUsersAnswersForTheCallAreIgnored)
{
    m_Answer = EAnswer::Wait;
    // Keeps bob's own port message back, so Alice stays in STATE_ACCEPTED until carol's has been
    // read.
    m_StandIns.m_ThreadLog.m_Hold = true;
    AliceCallsBob();
    ASSERT_TRUE(PumpUntil([this] { return !m_Invitations.empty(); }, kWait));
    ASSERT_TRUE(WaitForState(kAliceId, CVoiceChatSession::STATE_CALLING));
    CarolSays("VoiceChatResp", "Busy");
    CarolSays("VoiceChatResp", "No");
    EXPECT_EQ(StateOf(kAliceId), CVoiceChatSession::STATE_CALLING);

    const CInvitation invitation = m_Invitations[0];
    ASSERT_TRUE(AcceptVoiceInvitation(Bob(), invitation.m_Caller, invitation.m_CallId, invitation.m_Mode));
    ASSERT_TRUE(WaitForState(kAliceId, CVoiceChatSession::STATE_ACCEPTED));
    // Port 0 is a valid answer from a side without a STUN server. If Alice took it from carol, the
    // call would go on to STATE_NEGOTIATING.
    CarolSays("VoiceChatSTUN", "0");
    EXPECT_EQ(StateOf(kAliceId), CVoiceChatSession::STATE_ACCEPTED);
    // Bob's own port moves the call on.
    m_StandIns.m_ThreadLog.m_Hold = false;
    ASSERT_TRUE(WaitForState(kAliceId, CVoiceChatSession::STATE_NEGOTIATING));
}

// The real call threads between the two clients: each plays a WAV tone into its call, and what
// the other plays of it is kept.
class VoiceAudioEndToEndTest : public VoiceEndToEndTest
{
protected:
    void SetUp() override
    {
        VoiceEndToEndTest::SetUp();
        char pattern[] = "/tmp/talvera-voice-call-XXXXXX";
        // mkstemp creates the file and returns it open. Only the unique name is needed, so the
        // descriptor is closed and the tone is written by path.
        const int file = ::mkstemp(pattern);
        ASSERT_GE(file, 0);
        ::close(file);
        m_TonePath = pattern;
        // Two seconds are enough for a call of any length, because the file input starts again at
        // the end.
        ASSERT_TRUE(WriteWaveSamples(m_TonePath, MakeTone(16000, 2.0), 16000));
        CVoiceServices& services = GetVoiceServices();
        services.m_MakeConnectThread = nullptr;
        services.m_MakeAudioThread = nullptr;
        InstallVoiceCallThreads(services);
        services.m_OpenAudioInput = [this](const CAudioStreamRequest& request) {
            return OpenWaveFileInput(m_TonePath, request);
        };
        // Both accounts' connect threads open their playback at once: the records exist before any
        // call, and the threads only look them up.
        m_Played.try_emplace(kAliceId);
        // The record is built in place, because its mutex can be neither copied nor moved.
        m_Played.try_emplace(kBobId);
        services.m_OpenAudioOutput = [this](const CAudioStreamRequest& request) -> std::unique_ptr<CAudioOutput> {
            // find leaves the map unchanged, so both connect threads may look up at the same time,
            // where operator[] could insert. An account without a record gets no stream.
            const auto found = m_Played.find(request.m_AccountId);
            return found == m_Played.end() ? nullptr : found->second.Opener()(request);
        };
    }

    void TearDown() override
    {
        // The base class hangs up the calls first, since their threads may still be reading the
        // tone file.
        VoiceEndToEndTest::TearDown();
        std::remove(m_TonePath.c_str());
    }

    double PlayedRms(std::int32_t accountId)
    {
        // Samples() copies under the record's lock, so the call can go on playing while the
        // loudness is worked out.
        const std::vector<std::int16_t> samples = m_Played.at(accountId).Samples();
        // The codec settles over the first frames.
        const std::size_t settle = std::min<std::size_t>(samples.size(), 320 * 5);
        // The first 1600 samples, five wideband frames, are left out. With fewer samples than that
        // the count becomes 0 and Rms returns 0, which fails the loudness check instead of reading
        // past the end.
        return Rms(samples.data() + settle, samples.size() - settle);
    }

    std::string m_TonePath;
    std::map<std::int32_t, CPlayed> m_Played;
};

TEST_F(VoiceAudioEndToEndTest, AToneIsHeardOnTheOtherSideAndAHangUpEndsBoth)
{
    struct Case
    {
        const char* Label;
        bool Stun;
    };
    for (const Case c : {Case{"without a STUN server", false}, Case{"with a STUN server", true}}) {
        SCOPED_TRACE(c.Label);
        for (CClientCore* account : {&Alice(), &Bob()})
            account->GetPreferences().m_Voice.m_StunServer = c.Stun ? wxString(m_Stun.GetServerText()) : wxString();
        for (auto& [id, played] : m_Played) {
            // The same lock that a playback write takes on the call's thread.
            std::lock_guard<std::mutex> lock(played.m_Lock);
            played.m_Samples.clear();
            played.m_Frames = 0;
        }
        AliceCallsBob();
        ASSERT_TRUE(WaitForState(kAliceId, CVoiceChatSession::STATE_TALKING));
        ASSERT_TRUE(WaitForState(kBobId, CVoiceChatSession::STATE_TALKING));
        // Half a second of each other's tone, at the mode both allow (wideband).
        ASSERT_TRUE(PumpUntil([&] { return m_Played.at(kAliceId).Frames() >= 25 && m_Played.at(kBobId).Frames() >= 25; },
                              kWait));
        EXPECT_EQ(CallOf(kAliceId)->GetSpeexMode(), SpeexWideband);
        // The tone as made has an RMS of about 3900, so 1000 leaves room for what the codec
        // changes while silence or faint noise still fails.
        EXPECT_GT(PlayedRms(kBobId), 1000.0);
        EXPECT_GT(PlayedRms(kAliceId), 1000.0);
        EXPECT_GT(CallOf(kBobId)->GetStatistics().m_PacketsReceived, 0);
        EXPECT_EQ(CallOf(kAliceId)->GetSendPort(), GetVoiceNetworkSettings().VoicePort);

        // Alice hangs up: her goodbye ends bob's call too.
        ASSERT_TRUE(HangUpVoiceChatOf(kAliceId));
        ASSERT_TRUE(WaitForState(kAliceId, CVoiceChatSession::STATE_ENDED));
        ASSERT_TRUE(WaitForState(kBobId, CVoiceChatSession::STATE_ENDED));
        // The ended session stays in the holder, so it can still be asked whether the call had
        // really found its path.
        EXPECT_TRUE(CallOf(kBobId)->IsPathConfirmed());
        // The playback records are emptied for the next round, so no thread of this call may be
        // left to write into them.
        ASSERT_TRUE(PumpUntil([] { return CountVoiceThreads() == 0; }, kWait));
        m_Invitations.clear();
        m_StandIns.m_Now += 1;
    }
}

} // namespace
