// The voice windows under Xvfb, driven through their real controls: the call window (what each
// notice of the call shows, why a call ended, hang-up, call back, settings, volumes), the
// invitation (answers, "AutoAccept", the ring) and the UDP help window. The account is the
// dispatcher bench's; the call's threads are the stand-ins of VoiceTestSupport.h.
#include "VoiceTestSupport.h"

#include "conversations/ChatPlatformFakes.h"
#include "core/AccountServices.h"
#include "core/AlertsPreferences.h"
#include "core/ErrorMessage.h"
#include "core/SoundPlayer.h"
#include "core/TextConversions.h"
#include "layouts/VoiceLayouts.h"
#include "session/AccountServicesBinding.h"
#include "support/FakeSoundPlayer.h"
#include "support/WindowFocus.h"
#include "tests/session/DispatcherFixture.h"
#include "voice/UdpInfoFrame.h"
#include "voice/VoiceChatDlg.h"
#include "voice/VoiceInvitationDlg.h"
#include "voice/VoiceSeams.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/config.h>
#include <wx/dialog.h>
#include <wx/gauge.h>
#include <wx/slider.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/uiaction.h>

#include <ctime>
#include <functional>

namespace {

using namespace VoiceTest;
using DispatchTest::kBob;
using DispatchTest::kTom;
using TestSupport::PumpFor;
using TestSupport::PumpUntil;

// Walks wxWidgets' global list of top-level windows and keeps those of class T. Windows already
// being deleted are left out, because a top-level window that was told to go can remain in that
// list for a while. The result is a copy, so a caller may destroy windows while looping over it.
template <class T>
std::vector<T*> OpenWindows()
{
    std::vector<T*> found;
    for (wxWindow* window : wxTopLevelWindows)
        if (auto* typed = dynamic_cast<T*>(window); typed && !window->IsBeingDeleted())
            found.push_back(typed);
    return found;
}

// Destroy() on a top-level window puts the real deletion off until the event loop is idle. The
// loop is therefore pumped until none of class T is open, for at most five seconds, so that the
// next case doesn't find an old window.
template <class T>
void DestroyAll()
{
    for (T* window : OpenWindows<T>())
        window->Destroy();
    PumpUntil([] { return OpenWindows<T>().empty(); }, 5s);
}

// Fixture that runs the real windows over replaced process-wide hooks: error boxes, modal dialogs,
// timers, sounds and the clock are recorded or driven by hand. Whatever SetUp replaces, TearDown
// has to put back. Members are public because the case tables reach them through a VoiceWindowTest
// reference, and a test class derived from the fixture could not use protected members that way.
class VoiceWindowTest : public ::testing::Test
{
public:
    void SetUp() override
    {
        m_StandIns.Install();
        CVoiceServices& services = GetVoiceServices();
        services.m_CreateCallWindow = nullptr;
        services.m_OpenInvitationWindow = nullptr;
        // Whichever account asks, the answer is the fixture's own holder. A call started by a
        // received message therefore shows up in Session() and Window() just like one started by
        // the test.
        services.m_FindCallHolder = [this](const CClientCore&) -> CVoiceCallHolder& { return m_Holder; };
        InstallVoice();
        // The same text that CallInState hands to OnAccepted as the key.
        GetDispatchHandlers().m_GetSessionKeyText = [](CDirectConnectionBase&) { return std::string("key202"); };
        // Instead of opening a box, each error becomes one string of the form "caption: text" in
        // m_Boxes. The parent window is ignored. The previous handler is kept for TearDown.
        m_PreviousErrors = SetErrorMessageHandler([this](wxWindow*, const wxString& caption, const wxString& text) {
            m_Boxes.push_back(caption.utf8_string() + ": " + text.utf8_string());
        });
        CChatWindowPlatform& platform = GetChatWindowPlatform();
        platform.m_Now = [] { return std::int64_t{1700000000}; };
        // Timers made here report to m_Timers and fire when a test says so, so an eight-second
        // interval costs no waiting.
        platform.m_MakeTimer = [this](std::function<void()> fire) {
            return std::make_unique<CFakeChatTimer>(m_Timers, std::move(fire));
        };
        // A real modal dialog would block the test in its own event loop. Only the title is noted,
        // and the caller gets the answer of a dialog that was closed.
        platform.m_ShowModal = [this](wxDialog& dialog) {
            m_Modals.push_back(dialog.GetTitle().utf8_string());
            return wxID_CLOSE;
        };
        auto player = std::make_unique<CFakeSoundPlayer>();
        // Ownership of the player moves to SetSoundPlayer in the next step. This raw pointer lets
        // tests read what was played, and it is good until TearDown puts the previous player back.
        m_Sounds = player.get();
        m_PreviousPlayer = SetSoundPlayer(std::move(player));
        // Copied before InstallAccountServices() changes the shared services, since TearDown
        // restores them from this copy.
        m_SavedAccountServices = GetAccountServices();
        InstallAccountServices();
        Account().GetPreferences().m_Voice.m_StunServer.clear();
    }

    void TearDown() override
    {
        m_Holder.HangUp();
        PumpUntil([] { return CountVoiceThreads() == 0; }, 30s);
        DestroyAll<CVoiceChatDlg>();
        DestroyAll<CUdpInfoFrame>();
        DestroyAll<CVoiceInvitationDlg>();
        m_StandIns.Clear({&m_Holder});
        SetErrorMessageHandler(m_PreviousErrors);
        GetChatWindowPlatform() = CChatWindowPlatform();
        SetSoundPlayer(std::move(m_PreviousPlayer));
        GetAccountServices() = m_SavedAccountServices;
    }

    CClientCore& Account() { return *m_Bench.m_Account; }
    ContactPtr Bob() { return m_Bench.Contact(kBob); }
    std::shared_ptr<CVoiceChatSession> Session() { return m_Holder.GetSession(); }
    // Finds the window by the current session, not merely the first one open, because the window
    // of an ended call can stay beside that of a new call. Null if the current session has no
    // window.
    CVoiceChatDlg* Window()
    {
        for (CVoiceChatDlg* window : OpenWindows<CVoiceChatDlg>())
            if (window->GetSession() == Session())
                return window;
        return nullptr;
    }
    // Null when the call has no window, the id is not found, or the control is of another class
    // than T.
    template <class T>
    T* Control(int id)
    {
        return Window() ? dynamic_cast<T*>(Window()->FindWindow(id)) : nullptr;
    }
    // The placeholder text makes a comparison fail with a readable message when there is no
    // window, where a null pointer would crash the test.
    wxString Status() { return Window() ? Window()->GetStatus() : wxString("<no window>"); }
    // The notice is posted, not delivered directly, so the event loop has to run before the window
    // can show it. Needs a current session.
    void Notice(int id)
    {
        Session()->PostNotice(id);
        PumpFor(5ms);
    }
    // Hands the event straight to the control's handler, from where it travels up to the dialog.
    // This bypasses the enabled state, which a real mouse click would respect, so tests check
    // IsEnabled() separately.
    void Click(int id)
    {
        wxWindow* control = Window()->FindWindow(id);
        ASSERT_TRUE(control);
        wxCommandEvent click(wxEVT_BUTTON, id);
        click.SetEventObject(control);
        control->GetEventHandler()->ProcessEvent(click);
        PumpFor(5ms);
    }
    void Check(int id, bool checked)
    {
        auto* box = Control<wxCheckBox>(id);
        ASSERT_TRUE(box);
        // SetValue() changes the box without sending an event, so the event is built by hand. The
        // value is set first, so that a handler reading either the box or the event finds the same
        // state.
        box->SetValue(checked);
        wxCommandEvent event(wxEVT_CHECKBOX, id);
        event.SetInt(checked ? 1 : 0);
        event.SetEventObject(box);
        box->GetEventHandler()->ProcessEvent(event);
    }
    // A slider moved to the value, with the event its kind of move gives.
    void Slide(int id, int value, wxEventType type)
    {
        // As with the check box, SetValue() on a slider sends nothing. The two kinds of move need
        // different event classes: wxEVT_SLIDER is a plain command event, while the wxEVT_SCROLL_
        // types are delivered as wxScrollEvent.
        auto* slider = Control<wxSlider>(id);
        ASSERT_TRUE(slider);
        slider->SetValue(value);
        if (type == wxEVT_SLIDER) {
            wxCommandEvent event(wxEVT_SLIDER, id);
            event.SetInt(value);
            event.SetEventObject(slider);
            slider->GetEventHandler()->ProcessEvent(event);
        } else {
            wxScrollEvent event(type, id, value, wxHORIZONTAL);
            event.SetEventObject(slider);
            slider->GetEventHandler()->ProcessEvent(event);
        }
    }
    // Counts log lines equal to the whole text, so a test can tell an event logged once from one
    // logged twice.
    int Logged(const std::string& line) const
    {
        return static_cast<int>(std::count(m_Bench.m_Log.begin(), m_Bench.m_Log.end(), line));
    }
    // Counts sent messages by their full text, which begins with the receiver's number, as in "202
    // VoiceChatReq2[CallID=alicebob1700000002]=1".
    int Sent(const std::string& text) const
    {
        const std::vector<std::string> sent = m_Bench.SentTexts();
        return static_cast<int>(std::count(sent.begin(), sent.end(), text));
    }

    // A call to bob in the state, as the peer's answers and the threads would bring it there.
    void CallInState(int state)
    {
        // The comparisons rely on the order of the states: connecting, calling, accepted,
        // negotiating, talking. A later state passes through each step before it, so STATE_TALKING
        // runs them all and STATE_CONNECTING runs only StartVoiceChat. The connection has to be up
        // before the call starts if the call is to open on "Calling".
        if (state >= CVoiceChatSession::STATE_CALLING)
            m_Bench.Connect(kBob);
        ASSERT_TRUE(m_Holder.StartVoiceChat(Account(), Bob(), nullptr));
        if (state >= CVoiceChatSession::STATE_ACCEPTED) {
            ASSERT_TRUE(m_Holder.OnAccepted("key202", 1));
        }
        if (state >= CVoiceChatSession::STATE_NEGOTIATING) {
            ASSERT_TRUE(PumpUntil([this] { return m_Bench.SentTexts().size() >= 3; }, 10s));
            ASSERT_TRUE(m_Holder.OnStunPort(0));
        }
        if (state >= CVoiceChatSession::STATE_TALKING) {
            ASSERT_TRUE(Session()->SetTalking());
        }
        PumpFor(5ms);
        ASSERT_TRUE(Window());
        // Confirms that the steps led to the state asked for. A failed ASSERT in this helper
        // leaves the helper alone: the failure is recorded, but the calling test goes on with its
        // next line.
        ASSERT_EQ(Session()->GetState(), state);
    }

    // Declared first: the bench's account outlives every session and window.
    DispatchTest::CDispatchBench m_Bench;
    CVoiceStandIns m_StandIns;
    CVoiceCallHolder m_Holder;
    CErrorMessageHandler m_PreviousErrors;
    // Error messages as "caption: text", in the order they came. Tests that loop over cases clear
    // it to count one case at a time.
    std::vector<std::string> m_Boxes;
    std::vector<std::string> m_Modals;
    // Gives access to the fake timers; m_Live holds those still running, so an empty m_Live means
    // that nothing would ring again.
    CChatTimers m_Timers;
    CFakeSoundPlayer* m_Sounds = nullptr;
    std::unique_ptr<CSoundPlayer> m_PreviousPlayer;
    CAccountServices m_SavedAccountServices;
};

TEST_F(VoiceWindowTest, TheWindowOpensWithTheCallAndNamesThePeer)
{
    // No connection to bob is made for this state, so the call waits on "Connecting".
    CallInState(CVoiceChatSession::STATE_CONNECTING);
    EXPECT_EQ(Window()->GetTitle(), "Voice Chat with Bobby (alice)");
    EXPECT_TRUE(Window()->IsShown());
    EXPECT_EQ(Status(), "Connecting");
    // Until audio flows the settings stay locked, but for the frames per packet and the volumes.
    for (int id : {ID_VOICE_VBR, ID_VOICE_FORCE_ABR, ID_VOICE_BITRATE, ID_VOICE_COMPLEXITY, ID_VOICE_MUTE_MICROPHONE,
                   ID_VOICE_MUTE_INCOMING})
        EXPECT_FALSE(Window()->FindWindow(id)->IsEnabled()) << id;
    for (int id : {ID_VOICE_FRAMES, ID_VOICE_MY_VOLUME, ID_VOICE_INCOMING_VOLUME, ID_VOICE_HANG_UP, ID_VOICE_HIDE})
        EXPECT_TRUE(Window()->FindWindow(id)->IsEnabled()) << id;
    EXPECT_EQ(Control<wxSlider>(ID_VOICE_FRAMES)->GetValue(), 10);
    EXPECT_EQ(Control<wxSlider>(ID_VOICE_MY_VOLUME)->GetValue(), 25);
    EXPECT_EQ(Control<wxStaticBitmap>(ID_VOICE_LOCK)->GetToolTipText(), "128-bit Blowfish Encryption");

    // A caller whose connection is up opens on "Calling".
    ASSERT_TRUE(m_Holder.HangUp());
    // The call id ends in the clock's seconds, as "alicebob1700000002" shows further down. Moving
    // the clock on gives the second call an id of its own. Its window is then the one Window()
    // returns, even if the first is still open.
    m_StandIns.m_Now += 1;
    CallInState(CVoiceChatSession::STATE_CALLING);
    EXPECT_EQ(Status(), "Calling");
}

TEST_F(VoiceWindowTest, EachNoticeOfTheCallShows)
{
    // The clock around the statistics notice: the window reads it in between.
    std::time_t noticeFrom = 0;
    // Filled by Act of the "7500 packet sent" case and read by its Expect, which is why those two
    // lambdas capture by reference.
    std::time_t noticeTo = 0;
    struct Case
    {
        const char* Label;
        int State;
        // Act runs once the call has reached State, then Expect looks at the window. An empty Act
        // means that CallInState itself has already brought the notice about.
        std::function<void(VoiceWindowTest&)> Act;
        std::function<void(VoiceWindowTest&)> Expect;
    };
    const Case kCases[] = {
        {"7504 calling", CVoiceChatSession::STATE_CONNECTING,
         [](VoiceWindowTest& t) { t.Notice(ID_VOICE_CALLING); },
         [](VoiceWindowTest& t) { EXPECT_EQ(t.Status(), "Calling"); }},
        {"7506 no direct connection", CVoiceChatSession::STATE_CONNECTING,
         [](VoiceWindowTest& t) {
             t.m_Holder.OnConnectFailed(t.Account(), kBob);
             PumpFor(5ms);
         },
         [](VoiceWindowTest& t) {
             EXPECT_EQ(t.Status(), "No Direct Connection");
             EXPECT_TRUE(t.Window()->IsEnded());
         }},
        {"7508 started", CVoiceChatSession::STATE_ACCEPTED,
         [](VoiceWindowTest&) {},
         [](VoiceWindowTest& t) {
             EXPECT_EQ(t.Status(), "Confirming UDP");
             EXPECT_EQ(t.Control<wxStaticText>(ID_VOICE_CONNECTION)->GetLabel(), "Broadband (16 kHz)");
             EXPECT_EQ(t.Control<wxSlider>(ID_VOICE_BITRATE)->GetValue(), 20);
         }},
        {"7505 talking", CVoiceChatSession::STATE_TALKING,
         [](VoiceWindowTest&) {},
         [](VoiceWindowTest& t) {
             // The same six controls that are locked while the call is still connecting.
             for (int id : {ID_VOICE_VBR, ID_VOICE_FORCE_ABR, ID_VOICE_BITRATE, ID_VOICE_COMPLEXITY,
                            ID_VOICE_MUTE_MICROPHONE, ID_VOICE_MUTE_INCOMING})
                 EXPECT_TRUE(t.Window()->FindWindow(id)->IsEnabled()) << id;
             EXPECT_EQ(t.Logged("event Bobby Voice chat begun"), 1);
         }},
        {"7500 packet sent", CVoiceChatSession::STATE_TALKING,
         [&](VoiceWindowTest& t) {
             noticeFrom = std::time(nullptr);
             // A start 75 seconds back reads as "01:15 minutes": 75 / 60 is 1 and 75 % 60 is 15.
             t.Session()->SetCallStartTime(noticeFrom - 75);
             for (int i = 0; i < 3; ++i) {
                 // Three rounds give 3 * 1160 = 3480 bytes sent and 3 * 300 = 900 bytes received,
                 // with a packet count of 3 each way.
                 t.Session()->AddSent(1160);
                 t.Session()->AddReceived(300);
             }
             // The meters show a level divided by 100000. 2500000 becomes 25 and fits the range of
             // 40; 6000000 becomes 60 and goes beyond it.
             t.Session()->SetMyLevel(2500000);
             t.Session()->SetIncomingLevel(6000000);
             t.Notice(ID_VOICE_PACKET_SENT);
             noticeTo = std::time(nullptr);
         },
         [&](VoiceWindowTest& t) {
             // 75 seconds, and as many more as passed on the way (a busy machine may take several).
             bool shown = false;
             // Accepts any second between the two clock readings. If the notice took two seconds,
             // 01:15, 01:16 and 01:17 all pass.
             for (int elapsed = 75; elapsed <= 75 + int(noticeTo - noticeFrom); ++elapsed)
                 shown = shown || t.Status() == wxString::Format("%02d:%02d minutes", elapsed / 60, elapsed % 60);
             EXPECT_TRUE(shown) << t.Status() << " after " << (noticeTo - noticeFrom) << " s";
             EXPECT_EQ(t.Control<wxStaticText>(ID_VOICE_PACKETS_SENT)->GetLabel(), "3");
             EXPECT_EQ(t.Control<wxStaticText>(ID_VOICE_PACKETS_RECEIVED)->GetLabel(), "3");
             EXPECT_EQ(t.Control<wxStaticText>(ID_VOICE_DATA_SENT)->GetLabel(), wxString::FromUTF8(FormatByteSize(3480)));
             EXPECT_EQ(t.Control<wxStaticText>(ID_VOICE_DATA_RECEIVED)->GetLabel(), "900 bytes");
             EXPECT_EQ(t.Control<wxGauge>(ID_VOICE_MY_LEVEL)->GetValue(), 25);
             EXPECT_EQ(t.Control<wxGauge>(ID_VOICE_MY_LEVEL)->GetRange(), 40);
             // Louder than the meter's range: the range grows.
             EXPECT_EQ(t.Control<wxGauge>(ID_VOICE_INCOMING_LEVEL)->GetValue(), 60);
             EXPECT_EQ(t.Control<wxGauge>(ID_VOICE_INCOMING_LEVEL)->GetRange(), 60);
         }},
        {"7503 bitrate changed", CVoiceChatSession::STATE_TALKING,
         [](VoiceWindowTest& t) {
             // The requested rate belongs to the slider and the measured one to the label. They
             // are given different values, 30 and 27800, so a mix-up of the two would show.
             t.Session()->RequestBitrate(30);
             t.Session()->SetActualBitrate(27800);
             t.Notice(ID_VOICE_BITRATE_CHANGED);
         },
         [](VoiceWindowTest& t) {
             EXPECT_EQ(t.Control<wxSlider>(ID_VOICE_BITRATE)->GetValue(), 30);
             EXPECT_EQ(t.Control<wxStaticText>(ID_VOICE_ACTUAL_BITRATE)->GetLabel(), "27800");
         }},
        {"7507 version mismatch", CVoiceChatSession::STATE_CALLING,
         [](VoiceWindowTest& t) {
             t.m_Holder.OnVersionMismatch(t.Account(), kBob);
             PumpFor(5ms);
         },
         [](VoiceWindowTest& t) {
             EXPECT_EQ(t.Status(), "Version Incompatibility");
             ASSERT_EQ(t.m_Boxes.size(), 1u);
             // The 39 characters are the caption "Error", the ": " added by the handler in SetUp,
             // and the first 32 characters of the message. The text after them is left open.
             EXPECT_EQ(t.m_Boxes[0].substr(0, 39), "Error: Talvera Version Incompatibility:");
         }},
        {"busy", CVoiceChatSession::STATE_CALLING,
         [](VoiceWindowTest& t) { t.m_Holder.OnBusy(); },
         [](VoiceWindowTest& t) { EXPECT_EQ(t.Status(), "Busy"); }},
        {"declined", CVoiceChatSession::STATE_CALLING,
         [](VoiceWindowTest& t) { t.m_Holder.OnDeclined(); },
         [](VoiceWindowTest& t) { EXPECT_EQ(t.Status(), "Declined"); }},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.Label);
        m_Boxes.clear();
        CallInState(c.State);
        c.Act(*this);
        // The busy and declined cases don't pump the event loop in Act, so the window has to show
        // those two ends by the time OnBusy() or OnDeclined() returns.
        c.Expect(*this);
        // Each case leaves nothing behind for the next: the call is over, its threads are done,
        // its window is gone, and the clock is one second on for a new call id.
        m_Holder.HangUp();
        PumpUntil([] { return CountVoiceThreads() == 0; }, 30s);
        DestroyAll<CVoiceChatDlg>();
        m_StandIns.m_Now += 1;
    }
}

TEST_F(VoiceWindowTest, TheEndSaysWhyTheCallEnded)
{
    struct Case
    {
        const char* Label;
        // Puts the session in the condition that the end notice has to explain.
        std::function<void(CVoiceChatSession&)> Arrange;
        bool ShowUdpHelp; // "UDPInfo" is not false
        const char* Status; // empty: the status stays as it read
        bool UdpWindow;
    };
    const Case kCases[] = {
        {"a) the peer's sound device failed", [](CVoiceChatSession& s) { s.SetPeerStunPort(1); }, true,
         "Remote Audio Error", false},
        {"b) the own sound device failed", [](CVoiceChatSession& s) { s.SetLocalAudioError(); }, true,
         "Local Audio Error", false},
        {"c) confirmed, no audio yet", [](CVoiceChatSession&) {}, true, "Hung Up", false},
        {"d) audio began, still confirming", [](CVoiceChatSession& s) { s.SetCallStartTime(std::time(nullptr)); },
         true, "No UDP Reception", false},
        {"d) audio began, the duration stays",
         [](CVoiceChatSession& s) {
             // In the case before this one audio has begun but no packet notice came, so the
             // status still reads "Confirming UDP" and is replaced. Here the notice first puts a
             // duration on the window, and the end has to leave that standing.
             s.SetCallStartTime(std::time(nullptr) - 75);
             s.PostNotice(ID_VOICE_PACKET_SENT);
         },
         true, "", false},
        {"e) the peer was heard, not confirmed",
         [](CVoiceChatSession& s) {
             s.SetHeardPeer();
             // Has to be taken back explicitly, because the path counts as confirmed after
             // CallInState: case c) changes nothing and ends as "Hung Up". Having heard the peer
             // is all that separates this case from f).
             s.SetPathConfirmed(false);
         },
         true, "Remote UDP Error", false},
        {"f) nothing heard", [](CVoiceChatSession& s) { s.SetPathConfirmed(false); }, true, "No UDP Reception", true},
        {"f) nothing heard, UDP help turned off", [](CVoiceChatSession& s) { s.SetPathConfirmed(false); }, false,
         "No UDP Reception", false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.Label);
        {
            // No entry counts as "show the help", so the entry is deleted for that case, which
            // also removes a false written by an earlier case. The key is relative to the config's
            // current path, and the path is then set back to the root.
            wxConfigBase* config = Account().GetUserConfig();
            if (c.ShowUdpHelp)
                config->DeleteEntry("UDPInfo");
            else
                config->Write("UDPInfo", false);
            config->SetPath("/");
        }
        CallInState(CVoiceChatSession::STATE_ACCEPTED);
        ASSERT_EQ(Status(), "Confirming UDP");
        c.Arrange(*Session());
        PumpFor(5ms);
        // Read after the pump, so a notice posted by Arrange already shows. Where the case gives
        // no status of its own, the text after the end is compared with this one.
        const wxString before = Status();
        // The notice is posted by hand while the call itself is still up; the hang-up comes only
        // in the cleanup below.
        Notice(ID_VOICE_ENDED);
        EXPECT_EQ(Status(), *c.Status ? wxString(c.Status) : before);
        if (!*c.Status) {
            EXPECT_TRUE(before.EndsWith("minutes")) << before;
        }
        EXPECT_EQ(OpenWindows<CUdpInfoFrame>().size(), c.UdpWindow ? 1u : 0u);
        if (c.UdpWindow) {
            EXPECT_EQ(OpenWindows<CUdpInfoFrame>()[0]->GetTitle(), "UDP Connection Information");
        }
        m_Holder.HangUp();
        PumpUntil([] { return CountVoiceThreads() == 0; }, 30s);
        DestroyAll<CVoiceChatDlg>();
        DestroyAll<CUdpInfoFrame>();
        m_StandIns.m_Now += 1;
    }
}

TEST_F(VoiceWindowTest, AHangUpWhileTalkingEndsTheWindowAtOnce)
{
    CallInState(CVoiceChatSession::STATE_TALKING);
    // Under a minute the duration ends in "seconds", from a minute on in "minutes". Starting at 42
    // leaves some 17 seconds before the wording would change on a slow machine.
    Session()->SetCallStartTime(std::time(nullptr) - 42);
    Notice(ID_VOICE_PACKET_SENT);
    const wxString duration = Status();
    ASSERT_TRUE(duration.EndsWith("seconds")) << duration;

    Click(ID_VOICE_HANG_UP);
    // At once, before the threads end the call.
    EXPECT_TRUE(Window()->IsEnded());
    EXPECT_FALSE(Window()->FindWindow(ID_VOICE_HANG_UP)->IsEnabled());
    EXPECT_TRUE(Window()->FindWindow(ID_VOICE_CALL_BACK)->IsEnabled());
    EXPECT_EQ(Window()->FindWindow(ID_VOICE_HIDE)->GetLabel(), "&Close");
    for (int id : {ID_VOICE_VBR, ID_VOICE_BITRATE, ID_VOICE_MY_VOLUME, ID_VOICE_MUTE_INCOMING})
        EXPECT_FALSE(Window()->FindWindow(id)->IsEnabled()) << id;
    EXPECT_EQ(Status(), duration);
    EXPECT_EQ(Logged("event Bobby Voice chat ended"), 1);

    // The threads' own end, and the figures after it, change nothing.
    ASSERT_TRUE(PumpUntil([this] { return Session()->GetState() == CVoiceChatSession::STATE_ENDED; }, 30s));
    // If the window still took in figures after its end, this start time would turn the status
    // into "08:20 minutes".
    Session()->SetCallStartTime(std::time(nullptr) - 500);
    Notice(ID_VOICE_ENDED);
    Notice(ID_VOICE_PACKET_SENT);
    EXPECT_EQ(Status(), duration);
    EXPECT_EQ(Logged("event Bobby Voice chat ended"), 1);
    EXPECT_TRUE(Window()->FindWindow(ID_VOICE_CALL_BACK)->IsEnabled());
}

TEST_F(VoiceWindowTest, ClosingHidesTheWindowUntilTheCallHasEnded)
{
    CallInState(CVoiceChatSession::STATE_CALLING);
    CVoiceChatDlg* window = Window();
    // The desktop maps a shown window a moment later; a hide before that would be undone (as a
    // person who clicks so fast never would).
    ASSERT_TRUE(PumpUntil([window] { return TestSupport::IsShownAtServer(*window); }));
    Click(ID_VOICE_HIDE);
    EXPECT_FALSE(window->IsShown());
    ASSERT_TRUE(m_Holder.RaiseWindow());
    EXPECT_TRUE(window->IsShown());
    ASSERT_TRUE(PumpUntil([window] { return TestSupport::IsShownAtServer(*window); }));
    // Close(false) lets the window refuse, and false means that it did: it hides and stays alive,
    // as the same window found below confirms.
    EXPECT_FALSE(window->Close(false));
    PumpFor(5ms);
    ASSERT_EQ(Window(), window);
    EXPECT_FALSE(window->IsShown());

    // Ended, the same button closes it for good and the call is let go.
    m_Holder.HangUp();
    // Nothing is pumped in between: a call that was still calling is over as soon as HangUp()
    // returns. While talking, the end is waited for.
    ASSERT_EQ(Session()->GetState(), CVoiceChatSession::STATE_ENDED);
    Click(ID_VOICE_HIDE);
    ASSERT_TRUE(PumpUntil([] { return OpenWindows<CVoiceChatDlg>().empty(); }, 5s));
    EXPECT_FALSE(m_Holder.HasSession());
}

TEST_F(VoiceWindowTest, CallBackStartsTheCallAgainUnlessAnotherIsActive)
{
    CallInState(CVoiceChatSession::STATE_CALLING);
    m_Holder.OnDeclined();
    // Kept as a pointer because Window() follows the current session and will soon mean the window
    // of the call to carol.
    CVoiceChatDlg* ended = Window();
    ASSERT_TRUE(ended->IsEnded());

    // Another call (to carol) is active: the old window stays and says so.
    m_StandIns.m_Now += 1;
    ASSERT_TRUE(m_Holder.StartVoiceChat(Account(), m_Bench.Contact(DispatchTest::kCarol), nullptr));
    // Holding on to this session also keeps its address from being used again, so the later
    // comparison with the new session really tells the two apart.
    const auto other = Session();
    wxCommandEvent click(wxEVT_BUTTON, ID_VOICE_CALL_BACK);
    click.SetEventObject(ended->FindWindow(ID_VOICE_CALL_BACK));
    // Sent to the old window itself, since Click() would look for the button in the current call's
    // window.
    ended->ProcessWindowEvent(click);
    ASSERT_EQ(m_Boxes.size(), 1u);
    EXPECT_EQ(m_Boxes[0], "Voice Already Active: You currently are on another voice chat, and cannot start another.");
    EXPECT_EQ(OpenWindows<CVoiceChatDlg>().size(), 2u);

    // Once that call is over, the old window goes and bob is called again.
    m_Holder.HangUp();
    // Second step of the clock: bob's first call began at 1700000000, carol's at 1700000001, and
    // the new call gets 1700000002, the number in the request below.
    m_StandIns.m_Now += 1;
    const int requests = Sent("202 VoiceChatReq2[CallID=alicebob1700000002]=1");
    ended->ProcessWindowEvent(click);
    ASSERT_TRUE(PumpUntil([&] {
        const auto windows = OpenWindows<CVoiceChatDlg>();
        // The pointer is only looked up in the list and not followed, because the window may
        // already be deleted.
        return std::find(windows.begin(), windows.end(), ended) == windows.end();
    }, 5s));
    EXPECT_NE(Session(), other);
    EXPECT_EQ(Session()->GetContact(), Bob());
    EXPECT_TRUE(Session()->IsActive());
    EXPECT_EQ(Sent("202 VoiceChatReq2[CallID=alicebob1700000002]=1"), requests + 1);
    EXPECT_TRUE(Window());
}

TEST_F(VoiceWindowTest, TheCallsSettingsReachTheSessionAndThePreferences)
{
    CallInState(CVoiceChatSession::STATE_TALKING);
    // The settings sliders count at the end of each scroll, the volumes at every move.
    Slide(ID_VOICE_COMPLEXITY, 7, wxEVT_SCROLL_CHANGED);
    Slide(ID_VOICE_FRAMES, 12, wxEVT_SCROLL_CHANGED);
    Slide(ID_VOICE_BITRATE, 33, wxEVT_SCROLL_CHANGED);
    Slide(ID_VOICE_MY_VOLUME, 40, wxEVT_SLIDER);
    Slide(ID_VOICE_INCOMING_VOLUME, 60, wxEVT_SLIDER);
    EXPECT_EQ(Session()->GetComplexity(), 7);
    EXPECT_EQ(Session()->GetFramesPerPacket(), 12);
    EXPECT_EQ(Session()->GetBitrate(), 33);
    EXPECT_EQ(Session()->GetMyVolume(), 40);
    EXPECT_EQ(Session()->GetIncomingVolume(), 60);

    // Variable bitrate off locks "Force Average Bitrate" and clears it.
    Check(ID_VOICE_FORCE_ABR, true);
    EXPECT_EQ(Session()->GetForce(), 1);
    Check(ID_VOICE_VBR, false);
    EXPECT_EQ(Session()->GetVbr(), 0);
    EXPECT_EQ(Session()->GetForce(), 0);
    EXPECT_FALSE(Control<wxCheckBox>(ID_VOICE_FORCE_ABR)->IsEnabled());
    EXPECT_FALSE(Control<wxCheckBox>(ID_VOICE_FORCE_ABR)->GetValue());
    Check(ID_VOICE_VBR, true);
    EXPECT_TRUE(Control<wxCheckBox>(ID_VOICE_FORCE_ABR)->IsEnabled());
    Check(ID_VOICE_MUTE_MICROPHONE, true);
    Check(ID_VOICE_MUTE_INCOMING, true);
    EXPECT_TRUE(Session()->IsMicrophoneMuted());
    EXPECT_TRUE(Session()->IsIncomingMuted());

    // Four of them go back into the voice preferences at the end.
    Click(ID_VOICE_HANG_UP);
    // The preferences are read after the hang-up because the window writes them at the end. The
    // bitrate is not among the four.
    const CVoicePreferences& voice = Account().GetPreferences().m_Voice;
    EXPECT_EQ(voice.GetComplexity(), 7);
    EXPECT_EQ(voice.GetFramesPerPacket(), 12);
    EXPECT_EQ(voice.GetMyVolume(), 40);
    EXPECT_EQ(voice.GetIncomingVolume(), 60);
}

TEST_F(VoiceWindowTest, KeyboardMovesOfTheSlidersCount)
{
    CallInState(CVoiceChatSession::STATE_TALKING);
    Window()->Raise();
    // The simulated keys go to whichever window holds the keyboard, so the test waits until the
    // call window has it.
    ASSERT_TRUE(PumpUntil([this] { return TestSupport::HoldsKeyboard(*Window()); }));
    wxUIActionSimulator keyboard;
    struct Case
    {
        int Slider;
        std::function<int(CVoiceChatSession&)> Value;
    };
    const Case kCases[] = {
        {ID_VOICE_MY_VOLUME, [](CVoiceChatSession& s) { return s.GetMyVolume(); }},
        {ID_VOICE_INCOMING_VOLUME, [](CVoiceChatSession& s) { return s.GetIncomingVolume(); }},
        {ID_VOICE_COMPLEXITY, [](CVoiceChatSession& s) { return s.GetComplexity(); }},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.Slider);
        auto* slider = Control<wxSlider>(c.Slider);
        const int before = slider->GetValue();
        slider->SetFocus();
        // The focus may arrive a little later than SetFocus(). A key sent too early would move
        // another control.
        ASSERT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() == slider; }));
        keyboard.Char(WXK_RIGHT);
        ASSERT_TRUE(PumpUntil([&] { return slider->GetValue() == before + 1; }));
        // Checked apart from the slider's position, because a slider that moves doesn't prove that
        // its event reached the session.
        ASSERT_TRUE(PumpUntil([&] { return c.Value(*Session()) == before + 1; }));
    }
}

TEST_F(VoiceWindowTest, TheHelpMenuOpensVoiceSettingsHelp)
{
    CallInState(CVoiceChatSession::STATE_CALLING);
    // The modal hook in SetUp stands in for the dialog, so only its title is left to check and
    // nothing has to be closed.
    wxCommandEvent menu(wxEVT_MENU, ID_VOICE_MENU_HELP);
    Window()->ProcessWindowEvent(menu);
    EXPECT_EQ(m_Modals, (std::vector<std::string>{"Voice Settings Help"}));
}

// ---- the invitation ----

class VoiceInvitationWindowTest : public VoiceWindowTest
{
protected:
    // Returns the first invitation still open, or null. A window that is already being deleted
    // counts as gone, which is what the waits after an answer rely on.
    CVoiceInvitationDlg* Invitation()
    {
        const auto windows = OpenWindows<CVoiceInvitationDlg>();
        return windows.empty() ? nullptr : windows.front();
    }
    // Feeds the request in as a message received from the contact, so the invitation opens, or is
    // skipped, by way of the normal message handling.
    void Request(std::int32_t from, const std::string& callId)
    {
        m_Bench.Receive("<VoiceChatReq2 CallID=\"" + callId + "\">1</VoiceChatReq2>", from);
        PumpFor(5ms);
    }
    // The file name is set either way; only the flag decides whether it is played.
    void SetRingSound(bool on)
    {
        CAlertsPreferences& alerts = Account().GetPreferences().m_Alerts;
        alerts.m_PlaySound[ALERT_VOICE_CHAT_INVITATION] = on;
        alerts.m_Sound[ALERT_VOICE_CHAT_INVITATION] = "ring.wav";
    }
};

TEST_F(VoiceInvitationWindowTest, TheInvitationNamesTheCallerAndAnswers)
{
    struct Case
    {
        const char* Label;
        std::function<void(CVoiceInvitationDlg&)> Answer;
        // The one message that may go out. Closing the window or pressing Escape sends the same
        // "No" as the decline button.
        const char* Sent;
        bool Call;
    };
    const Case kCases[] = {
        {"accept",
         [](CVoiceInvitationDlg& window) {
             wxCommandEvent click(wxEVT_BUTTON, ID_VOICE_INVITE_ACCEPT);
             click.SetEventObject(window.FindWindow(ID_VOICE_INVITE_ACCEPT));
             window.ProcessWindowEvent(click);
         },
         "202 VoiceChatResp[SpeexMode=1,CallID=bobalice1]=Yes", true},
        {"decline",
         [](CVoiceInvitationDlg& window) {
             wxCommandEvent click(wxEVT_BUTTON, ID_VOICE_INVITE_DECLINE);
             click.SetEventObject(window.FindWindow(ID_VOICE_INVITE_DECLINE));
             window.ProcessWindowEvent(click);
         },
         "202 VoiceChatResp[CallID=bobalice1]=No", false},
        {"close box", [](CVoiceInvitationDlg& window) { window.Close(); }, "202 VoiceChatResp[CallID=bobalice1]=No",
         false},
        {"Escape",
         [](CVoiceInvitationDlg& window) {
             // Dialogs receive Escape as a wxEVT_CHAR_HOOK event, so one is built here without
             // needing the keyboard focus.
             wxKeyEvent escape(wxEVT_CHAR_HOOK);
             escape.m_keyCode = WXK_ESCAPE;
             escape.SetEventObject(&window);
             window.ProcessWindowEvent(escape);
         },
         "202 VoiceChatResp[CallID=bobalice1]=No", false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.Label);
        // Emptied so that the answer can be compared with the complete list of messages, which
        // also catches an answer sent twice.
        m_Bench.m_Sent.clear();
        Request(kBob, "bobalice1");
        CVoiceInvitationDlg* window = Invitation();
        ASSERT_TRUE(window);
        EXPECT_EQ(window->GetTitle(), "Voice Invitation (alice)");
        EXPECT_EQ(window->FindWindow(ID_VOICE_INVITE_CALLER)->GetLabel(), "Bobby");
        EXPECT_FALSE(window->FindWindow(ID_VOICE_INVITE_TIME)->GetLabel().empty());
        c.Answer(*window);
        ASSERT_TRUE(PumpUntil([this] { return !Invitation(); }, 5s));
        EXPECT_EQ(m_Bench.SentTexts(), std::vector<std::string>{c.Sent});
        EXPECT_EQ(m_Holder.IsActive(), c.Call);
        m_Holder.HangUp();
        PumpUntil([] { return CountVoiceThreads() == 0; }, 30s);
        DestroyAll<CVoiceChatDlg>();
    }
}

TEST_F(VoiceInvitationWindowTest, AutoAcceptAnswersListContactsWithoutAWindow)
{
    Account().GetPreferences().m_Voice.m_AutoAccept = true;
    SetRingSound(true);
    Request(kBob, "bobalice1");
    EXPECT_FALSE(Invitation());
    EXPECT_EQ(Sent("202 VoiceChatResp[SpeexMode=1,CallID=bobalice1]=Yes"), 1);
    ASSERT_TRUE(m_Holder.IsActive());
    EXPECT_EQ(Session()->GetState(), CVoiceChatSession::STATE_CALLING);
    // Its call window opens (shown: "ShowInfoSettings"), and the ring sounded once.
    ASSERT_TRUE(Window());
    EXPECT_TRUE(Window()->IsShown());
    EXPECT_EQ(m_Sounds->m_Played.size(), 1u);
    // Nothing is left to answer, so the single ring must not be followed by a repeating timer.
    EXPECT_TRUE(m_Timers.m_Live.empty());

    // Someone who is not on the list is asked about.
    m_Holder.HangUp();
    // "AutoAccept" is still on here, so it is the caller alone that makes the difference.
    Request(kTom, "tomalice1");
    ASSERT_TRUE(Invitation());
    EXPECT_EQ(Invitation()->FindWindow(ID_VOICE_INVITE_CALLER)->GetLabel(), "Tom");
    EXPECT_EQ(Sent("303 VoiceChatResp[SpeexMode=1,CallID=tomalice1]=Yes"), 0);
}

TEST_F(VoiceInvitationWindowTest, ItRingsEveryEightSecondsOnlyAfterAFirstRing)
{
    struct Case
    {
        const char* Label;
        bool Sound;
    };
    for (const Case c : {Case{"sound on", true}, Case{"sound off", false}}) {
        SCOPED_TRACE(c.Label);
        SetRingSound(c.Sound);
        // Cleared so that the counts below belong to this case: silence with the sound off, one
        // ring on opening with it on.
        m_Sounds->m_Played.clear();
        Request(kBob, "bobalice1");
        CVoiceInvitationDlg* window = Invitation();
        ASSERT_TRUE(window);
        if (!c.Sound) {
            EXPECT_FALSE(window->GetRingTimer());
            EXPECT_TRUE(m_Sounds->m_Played.empty());
        } else {
            ASSERT_EQ(m_Timers.m_Live.size(), 1u);
            EXPECT_EQ(m_Timers.m_Live[0]->m_Milliseconds, 8000);
            EXPECT_FALSE(m_Timers.m_Live[0]->m_OneShot);
            EXPECT_EQ(m_Sounds->m_Played.size(), 1u);
            // One ring on opening and one for each firing make three.
            m_Timers.m_Live[0]->Fire();
            m_Timers.m_Live[0]->Fire();
            EXPECT_EQ(m_Sounds->m_Played.size(), 3u);
        }
        window->Close();
        ASSERT_TRUE(PumpUntil([this] { return !Invitation(); }, 5s));
        // The repeating timer has to end with the window, or it would go on ringing after the
        // answer.
        EXPECT_TRUE(m_Timers.m_Live.empty());
    }
}

// ---- the UDP help window ----

TEST_F(VoiceWindowTest, UntickingTheUdpHelpTurnsItOffForGood)
{
    // The ticked round has to come first: the other one stores a false that stays in the same
    // config, and the first round expects to find no entry.
    for (bool untick : {false, true}) {
        SCOPED_TRACE(untick ? "unticked" : "ticked");
        // Not deleted here: a wxWidgets frame deletes itself after closing, and the wait below
        // makes sure that it has gone.
        auto* frame = new CUdpInfoFrame(nullptr, Account(), Bob());
        EXPECT_EQ(frame->FindWindow(ID_UDP_INFO_MESSAGE)->GetLabel(), "You are unable to receive UDP data from Bobby.");
        EXPECT_TRUE(frame->FindWindow(ID_UDP_INFO_LINK)->GetLabel().EndsWith("/docs/VoiceConnections.php"));
        auto* box = dynamic_cast<wxCheckBox*>(frame->FindWindow(ID_UDP_INFO_SHOW_AGAIN));
        ASSERT_TRUE(box);
        EXPECT_TRUE(box->GetValue());
        box->SetValue(!untick);
        wxCommandEvent close(wxEVT_BUTTON, ID_VOICE_INFO_CLOSE);
        close.SetEventObject(frame->FindWindow(ID_VOICE_INFO_CLOSE));
        frame->ProcessWindowEvent(close);
        ASSERT_TRUE(PumpUntil([] { return OpenWindows<CUdpInfoFrame>().empty(); }, 5s));
        wxConfigBase* config = Account().GetUserConfig();
        // Read() returns false and leaves the variable alone when there is no entry. Left ticked,
        // that gives stored = false and show = true; unticked, it gives stored = true and show =
        // false.
        bool show = true;
        const bool stored = config->Read("UDPInfo", &show);
        config->SetPath("/");
        EXPECT_EQ(stored, untick);
        EXPECT_EQ(show, !untick);
    }
}

} // namespace
