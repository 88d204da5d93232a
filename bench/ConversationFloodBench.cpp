// A scripted peer floods one client through the test server: Bob, logged in beside Alice, sends
// her 2,000 short messages, 200 messages of 1 MB, 300 conference invitations and 2,000 buzzes
// over their direct connection, each as fast as her client acknowledges them. Alice's side is
// the program's own: single conversation windows, invitation frames, pop-up notices, the URL
// history. For each flood the program prints the peak memory of the process and the longest time
// the main loop (every window of it) did not answer, beside the same figures of a quiet spell of
// the same run, and how long the flood took to show.
//
// Needs a display: xvfb-run -a build/bench/conversation_flood_bench [--small]
// (--small: a tenth of every flood, for a quick look).
#include "bench/BenchWindows.h"
#include "tests/conversations/ChatEndToEndFixture.h"

#include "conversations/ChatRoomInvitationDlg.h"
#include "conversations/ChatSingleDlg.h"
#include "conversations/ConferenceElements.h"
#include "conversations/ConferenceSeams.h"
#include "conversations/ConferenceWindows.h"
#include "conversations/URLHistory.h"
#include "core/NotifyPopup.h"
#include "core/SoundPlayer.h"
#include "support/FakeSoundPlayer.h"

#include <wx/app.h>
#include <wx/init.h>
#include <wx/timer.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

int g_Scale = 1; // 10 with --small

// Peak resident memory of the process since the last reset, in MB.
double PeakMegabytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0;
    return 0;
}

void ResetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

// Ticks every 10 ms on the main loop and keeps the longest time between two ticks: how long the
// windows could not answer.
class CAnswerProbe : public wxTimer
{
public:
    void Begin()
    {
        m_Longest = 0;
        m_Last = Clock::now();
        Start(10);
    }
    double End()
    {
        Notify();
        Stop();
        return m_Longest;
    }
    void Notify() override
    {
        const Clock::time_point now = Clock::now();
        m_Longest = std::max(m_Longest, std::chrono::duration<double, std::milli>(now - m_Last).count());
        m_Last = now;
    }

private:
    Clock::time_point m_Last;
    double m_Longest = 0;
};

class ConversationFlood : public ChatEndToEndFixture
{
protected:
    void InstallMoreConversations() override
    {
        InstallConferences();
        InstallConferenceWindows();
    }

    void SetUp() override
    {
        ChatEndToEndFixture::SetUp();
        // Alice's side as the program has it: the clock, pop-ups and the URL history are real.
        CChatWindowPlatform& platform = GetChatWindowPlatform();
        platform.m_Now = nullptr;
        platform.m_ShowPopup = nullptr;
        for (CClientCore* account : {&Alice(), &Bob()})
            account->GetPreferences().m_Chat.m_Grouped = false;
        m_PreviousPlayer = SetSoundPlayer(std::make_unique<CFakeSoundPlayer>());
        Bob().GetContactList().FindContact(kAliceId)->SetOnline(true, 2);
    }

    void TearDown() override
    {
        SetSoundPlayer(std::move(m_PreviousPlayer));
        ChatEndToEndFixture::TearDown();
    }

    CDirectConnection* BobsLink() { return ConnectionOf(Bob(), kAliceId); }

    CChatSingleDlg* AlicesWindow() { return FindSingleConversation(Alice(), kBobId); }

    // Sends `count` elements made by `make`, each once Bob's queue has room (the peer waits for
    // acknowledgements), then waits until `shown` holds. Prints one line of figures.
    void Flood(const char* name, int count, const std::function<std::unique_ptr<CXmlMessage>(int)>& make,
               const std::function<bool()>& shown)
    {
        PumpFor(std::chrono::milliseconds(200));
        ResetPeak();
        const Clock::time_point start = Clock::now();
        m_Probe.Begin();
        for (int i = 0; i < count; ++i) {
            TestSupport::PumpUntil([&] { return !BobsLink() || !BobsLink()->HasQueuedMessages(); },
                                   std::chrono::minutes(10));
            SendToContactById(&Bob(), kAliceId, make(i), true);
            TestSupport::PumpUntil([] { return false; }, std::chrono::milliseconds(0));
        }
        const bool done = TestSupport::PumpUntil(shown, std::chrono::minutes(10));
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        const double longest = m_Probe.End();
        const double peak = PeakMegabytes();
        std::printf("%-24s %6d  %9.0f MB  %9.0f MB  %10.0f ms  %10.0f ms  %8.1f s%s\n", name, count, peak,
                    m_QuietPeak, longest, m_QuietLongest, seconds, done ? "" : "  (not all shown)");
        std::fflush(stdout);
    }

    static void PumpFor(std::chrono::milliseconds duration) { TestSupport::PumpFor(duration); }

    int Received() const
    {
        CChatSingleDlg* window = FindSingleConversation(const_cast<ConversationFlood*>(this)->Alice(), kBobId);
        return window ? window->GetModel().GetReceivedCount() : 0;
    }

    std::unique_ptr<CSoundPlayer> m_PreviousPlayer;
    CAnswerProbe m_Probe;
    double m_QuietPeak = 0;
    double m_QuietLongest = 0;
};

std::unique_ptr<CXmlMessage> Text(const std::string& text, int number)
{
    auto message = std::make_unique<CXmlMessage>("ConvMsg");
    message->AddTextChild("Msg", text);
    message->AddTextChild("Number", std::to_string(number));
    return message;
}

TEST_F(ConversationFlood, Run)
{
    // Bob's first message opens Alice's window and the connection.
    SendToContactById(&Bob(), kAliceId, Text("hello", 1), true);
    ASSERT_TRUE(TestSupport::PumpUntil([&] { return Received() == 1; }, std::chrono::seconds(30)));

    ResetPeak();
    m_Probe.Begin();
    PumpFor(std::chrono::seconds(2));
    m_QuietLongest = m_Probe.End();
    m_QuietPeak = PeakMegabytes();
    std::printf("%-24s %6s  %12s  %12s  %13s  %13s  %10s\n", "flood", "count", "peak memory", "(quiet)",
                "longest stall", "(quiet)", "shown in");

    int number = 1;
    const int shortCount = 2000 / g_Scale;
    int target = Received() + shortCount;
    Flood("short messages", shortCount,
          [&](int i) { return Text("short message " + std::to_string(i) + " http://example.com/" + std::to_string(i), ++number); },
          [&] { return Received() >= target; });

    const int bigCount = 200 / g_Scale;
    std::string megabyte;
    while (megabyte.size() < 1048576)
        megabyte += "the quick brown fox jumps over the lazy dog ";
    megabyte.resize(1048576);
    target = Received() + bigCount;
    Flood("messages of 1 MB", bigCount, [&](int) { return Text(megabyte, ++number); },
          [&] { return Received() >= target; });

    const int invitations = 300 / g_Scale;
    int invitationsSeen = 0;
    Flood("invitations", invitations,
          [&](int i) {
              return BuildConferenceInvitation(false, kBobId, "bob", "RoomFlood" + std::to_string(i),
                                               "Flood " + std::to_string(i));
          },
          [&] {
              // Nothing shows for a dropped invitation: wait until Bob's link is idle.
              invitationsSeen = 0;
              for (wxWindow* window : wxTopLevelWindows)
                  invitationsSeen += dynamic_cast<CChatRoomInvitationDlg*>(window) != nullptr;
              return BobsLink() && !BobsLink()->HasQueuedMessages() && !BobsLink()->IsSendingMessage();
          });
    std::printf("%-24s %d invitation window(s) open\n", "", invitationsSeen);

    const int buzzes = 2000 / g_Scale;
    target = Received() + buzzes;
    int popups = 0;
    Flood("buzzes", buzzes, [&](int) { return Text("BUZZ!", ++number); },
          [&] {
              int live = 0;
              for (wxWindow* window : wxTopLevelWindows)
                  live += dynamic_cast<CNotifyPopup*>(window) != nullptr;
              popups = std::max(popups, live);
              return Received() >= target;
          });
    std::printf("%-24s %d pop-up(s) at most at once\n", "", popups);
}

} // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]) == "--small")
            g_Scale = 10;
    ::testing::InitGoogleTest(&argc, argv);
    if (!StartWindowToolkit(argv[0])) {
        std::fprintf(stderr, "wx could not start: run under xvfb-run -a\n");
        return 2;
    }
    wxInitAllImageHandlers();
    delete wxLog::SetActiveTarget(new wxLogStderr());
    const int result = RUN_ALL_TESTS();
    wxEntryCleanup();
    return result;
}
