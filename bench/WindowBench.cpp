// What the windows a user looks at most cost to draw, beside their baselines from the same run.
//
// display: received lines into the conversation display (CChatTextCtrl, AppendMessageLine) beside
//   a bare wxTextCtrl of the same flags given the same lines with the same style switches (name
//   style for the timestamp and "name: ", message style for the text). Every line is followed by
//   the event loop's pending work (layout, scrolling, drawing), as lines arriving one by one are.
//   The two controls take turns round by round; min, median and max of the rounds.
// paints: the main window from the login (from the login window, as a user logs in) until its
//   tree lists a 200-contact list in eight groups, with presence, through the test server and its
//   push service: how many times the window was drawn (the frames of its top-level widget) and
//   the paint events of the tree and of the status bar, counted until the listed tree has been
//   drawn, and again 0.8 s later (GTK's overlay scrollbar fades its indicator in once the list is
//   longer than the window, redrawing the tree on each frame of the fade). Each round logs in
//   twice: the list downloaded, then kept locally from that login.
//
// Needs a display: xvfb-run -a build/bench/window_bench
// Usage: window_bench [lines [rounds [section]]]   (default 10000 lines, 3 rounds; section:
// display or paints to run only that one; chat or bare fills one control once, for a profiler)
#include "bench/BenchWindows.h"
#include "contacts/BuddyListDlg.h"
#include "contacts/BuddyListStatusBar.h"
#include "contacts/ContactListController.h"
#include "core/ChatTextCtrl.h"
#include "core/ErrorMessage.h"
#include "core/SecretStore.h"
#include "session/AppServices.h"
#include "session/ClientCore.h"
#include "session/LoginFrame.h"
#include "session/ServerRequest.h"
#include "session/ServerSession.h"
#include "support/EventPump.h"
#include "support/FakeSecretStore.h"
#include "support/TestLogin.h"
#include "support/TestServer.h"
#include "support/TestServerContacts.h"
#include "support/TestServerPush.h"

#include <wx/app.h>
#include <wx/combobox.h>
#include <wx/fileconf.h>
#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/sizer.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>

#include <cryptopp/osrng.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration duration)
{
    return std::chrono::duration<double>(duration).count();
}

struct Spread
{
    double min = 0;
    double median = 0;
    double max = 0;
};

Spread SpreadOf(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    if (values.empty())
        return {};
    return {values.front(), values[values.size() / 2], values.back()};
}

// ---- display ----

struct Line
{
    wxString timestamp;
    wxString text;
};

// Chat-like lines: words of varied length, now and then a link, a long line or an action.
std::vector<Line> MakeLines(int count)
{
    static const char* words[] = {"ok", "so", "I", "think", "we", "should", "meet", "tomorrow", "at", "the", "station",
        "lol", "yes", "really?", "that", "sounds", "great", "thanks", "for", "sending", "photos", "weekend",
        "http://www.example.com/page?id=42", "café", "naïve", "about", "later", "sure", "hmm", "what", "time"};
    // Both controls get the same lines within a run.
    CryptoPP::AutoSeededRandomPool pool;
    const auto random = [&pool](unsigned below) { return pool.GenerateWord32(0, below - 1); };
    std::vector<Line> lines;
    for (int i = 0; i < count; ++i) {
        Line line;
        line.timestamp = wxString::Format("[%02d:%02d:%02d] ", 10 + i / 3600 % 12, i / 60 % 60, i % 60);
        const int length = 2 + static_cast<int>(random(12)) + (random(15) == 0 ? 40 : 0);
        if (random(25) == 0)
            line.text = "bob ";
        for (int w = 0; w < length; ++w) {
            if (w > 0)
                line.text += ' ';
            line.text += wxString::FromUTF8(words[random(std::size(words))]);
        }
        lines.push_back(line);
    }
    return lines;
}

wxFontData Style(const wxColour& colour, wxFontWeight weight)
{
    wxFontData style;
    style.SetInitialFont(wxFont(wxFontInfo(10).Family(wxFONTFAMILY_SWISS).Weight(weight)));
    style.SetColour(colour);
    return style;
}

// GTK's pending work: layout, scrolling, the frame when one is due, queued calls.
void Drain()
{
    for (int i = 0; i < 200 && gtk_events_pending(); ++i)
        gtk_main_iteration_do(FALSE);
    wxTheApp->ProcessPendingEvents();
}

// Seconds for the lines into a new control of the conversation display's flags.
double FillDisplay(const std::vector<Line>& lines, bool bare)
{
    const wxColour background(0xFF, 0xFF, 0xF0);
    const wxFontData name = Style(wxColour(0x20, 0x40, 0xA0), wxFONTWEIGHT_BOLD);
    const wxFontData message = Style(*wxBLACK, wxFONTWEIGHT_NORMAL);
    auto* frame = new wxFrame(nullptr, wxID_ANY, "display bench", wxPoint(20, 20), wxSize(520, 420));
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    const long style = wxTE_MULTILINE | wxTE_READONLY | wxTE_RICH2 | wxTE_AUTO_URL;
    wxTextCtrl* control = nullptr;
    if (bare)
        control = new wxTextCtrl(frame, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, style);
    else
        control = new CChatTextCtrl(frame, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, style);
    control->SetBackgroundColour(background);
    control->SetDefaultStyle(wxTextAttr(wxNullColour, background));
    sizer->Add(control, 1, wxEXPAND);
    frame->SetSizer(sizer);
    frame->Show();
    for (int i = 0; i < 20; ++i)
        Drain();

    const wxTextAttr nameAttributes(name.GetColour(), wxNullColour, name.GetInitialFont());
    const wxTextAttr messageAttributes(message.GetColour(), wxNullColour, message.GetInitialFont());
    const auto start = Clock::now();
    for (const Line& line : lines) {
        if (bare) {
            control->SetDefaultStyle(nameAttributes);
            if (line.text.StartsWith("bob ")) {
                control->AppendText(line.timestamp + "Bob" + line.text.Mid(3) + "\n");
            } else {
                control->AppendText(line.timestamp + "Bob: ");
                control->SetDefaultStyle(messageAttributes);
                control->AppendText(line.text + "\n");
            }
        } else {
            AppendMessageLine(*static_cast<CChatTextCtrl*>(control), line.text, line.timestamp, "bob", "Bob",
                              "alice", name, message);
        }
        Drain();
    }
    for (int i = 0; i < 1000 && gtk_events_pending(); ++i)
        Drain();
    const double seconds = Seconds(Clock::now() - start);
    if (control->GetNumberOfLines() < static_cast<int>(lines.size()))
        std::fprintf(stderr, "the display holds %d lines of %zu\n", control->GetNumberOfLines(), lines.size());
    frame->Destroy();
    for (int i = 0; i < 20; ++i)
        Drain();
    return seconds;
}

void RunDisplay(int lineCount, int rounds)
{
    const std::vector<Line> lines = MakeLines(lineCount);
    // Untimed first: fonts, shaping caches and the allocator settle.
    FillDisplay(MakeLines(300), true);
    FillDisplay(MakeLines(300), false);
    std::vector<double> bare;
    std::vector<double> chat;
    for (int round = 0; round < rounds; ++round) {
        bare.push_back(FillDisplay(lines, true));
        chat.push_back(FillDisplay(lines, false));
    }
    const Spread b = SpreadOf(bare);
    const Spread c = SpreadOf(chat);
    std::vector<double> ratios;
    for (int round = 0; round < rounds; ++round)
        ratios.push_back(chat[static_cast<std::size_t>(round)] / bare[static_cast<std::size_t>(round)]);
    const Spread r = SpreadOf(ratios);
    std::printf("\nConversation display, %d received lines, %d rounds (min / median / max)\n", lineCount, rounds);
    std::printf("  bare styled wxTextCtrl   %8.3f %8.3f %8.3f s   %6.3f ms a line\n", b.min, b.median, b.max,
                1e3 * b.median / lineCount);
    std::printf("  CChatTextCtrl            %8.3f %8.3f %8.3f s   %6.3f ms a line\n", c.min, c.median, c.max,
                1e3 * c.median / lineCount);
    std::printf("  ratio (round by round)   %8.2f %8.2f %8.2f     goal <= 1.5\n", r.min, r.median, r.max);
    std::fflush(stdout);
}

// ---- paints ----

struct PaintCount
{
    int frames = 0; // the main window drawn (its top-level widget), whatever part of it changed
    int tree = 0;
    int statusBar = 0;
    int all = 0; // paint events of every window inside it
    double seconds = 0;
};

// Counts the main window's drawing: paint events of the windows inside it, and the draws of its
// top-level widget, which GTK makes once for every frame in which anything in it was drawn.
class CPaintCounter : public wxEventFilter
{
public:
    CPaintCounter() { wxEvtHandler::AddFilter(this); }
    ~CPaintCounter() override { wxEvtHandler::RemoveFilter(this); }

    int FilterEvent(wxEvent& event) override
    {
        auto* window = wxDynamicCast(event.GetEventObject(), wxWindow);
        auto* main = window ? dynamic_cast<CBuddyListDlg*>(wxGetTopLevelParent(window)) : nullptr;
        if (!main)
            return Event_Skip;
        if (main != m_Watched) {
            // Seen before it is first shown: its construction sizes it.
            m_Watched = main;
            g_signal_connect(main->GetHandle(), "draw", G_CALLBACK(&CPaintCounter::OnDraw), &m_Count);
        }
        if (event.GetEventType() == wxEVT_PAINT) {
            ++m_Count.all;
            if (dynamic_cast<CBuddyListCtrl*>(window))
                ++m_Count.tree;
            else if (dynamic_cast<wxStatusBar*>(window))
                ++m_Count.statusBar;
        }
        return Event_Skip;
    }
    const PaintCount& Get() const { return m_Count; }

private:
    static gboolean OnDraw(GtkWidget*, cairo_t*, gpointer data)
    {
        ++static_cast<PaintCount*>(data)->frames;
        return FALSE;
    }

    wxWindow* m_Watched = nullptr;
    PaintCount m_Count;
};

// An account "alice" with 200 contacts in eight groups (most online, some away) on the test
// server, logged in from the login window with her main window shown.
class CMainWindowRun
{
public:
    static constexpr std::int32_t kAlice = 101;
    static constexpr int kContacts = 200;

    bool Start()
    {
        if (!m_Push.Start())
            return false;
        TestSupport::LoginReplyFields reply;
        reply.PushPort = m_Push.GetPort();
        m_Server.SetLoginReply(reply);
        m_Push.AllowSession(kAlice, reply.SessionValue);
        m_Server.AddUser({"alice", "pw", kAlice, {}});
        std::string list;
        for (int i = 0; i < kContacts; ++i) {
            const std::int32_t id = 1000 + i;
            const std::string name = "contact" + std::to_string(id);
            m_Server.AddUser({name, "pw", id, {}});
            list += (list.empty() ? "" : ",") + std::string("Group ") + std::to_string(i % 8) + "/" + name;
            TestSupport::ServerPresence presence;
            presence.Online = i % 5 != 0;
            presence.Away = i % 7 == 0;
            presence.OnlineSince = 1700000000;
            presence.AwaySince = presence.Away ? 1700000100 : 0;
            m_Service.SetPresence(id, presence);
        }
        if (m_Service.GiveContacts(kAlice, list, m_Server.GetUsers()) || !m_Server.Start())
            return false;
        SetLoginServerPortOverride(m_Server.GetPort());
        CServerRequest::SetDefaultTimeout(std::chrono::milliseconds(5000));
        m_Path = wxFileName::CreateTempFileName("talvera-bench").utf8_string();
        m_Config = new wxFileConfig(wxString(), wxString(), wxString::FromUTF8(m_Path), wxString(),
                                    wxCONFIG_USE_LOCAL_FILE);
        m_Config->Write("/TalveraServer", "127.0.0.1");
        m_Config->Write("/alice/Preferences/Contact List Client Preferences/DisplayOnLogin", true);
        m_Config->Flush();
        m_PreviousConfig = wxConfigBase::Set(m_Config);
        m_PreviousSecrets = SetSecretStore(std::make_unique<CFakeSecretStore>());
        m_PreviousErrorHandler = SetErrorMessageHandler([](wxWindow*, const wxString& caption, const wxString&) {
            std::fprintf(stderr, "error box: %s\n", caption.utf8_string().c_str());
        });
        TestSupport::PrepareTestLogin(m_Server.GetPublicKeyHex());
        // No tray: the window stays shown.
        MainWindowEnvironment().m_MakeTrayIcon = [](CClientCore&, wxTopLevelWindow*, CTrayIconServices) {
            return TrayIconPtr();
        };
        return true;
    }

    // From the login until the tree, listed, has been drawn (`listed`), and with what is drawn
    // in the 800 ms after that (`settled`: GTK's overlay scrollbar fades its indicator in once the
    // list is longer than the window, drawing the tree on every frame of the fade).
    bool LogIn(PaintCount& listed, PaintCount& settled)
    {
        CPaintCounter counter;
        const auto start = Clock::now();
        CLoginFrame* frame = ShowLoginFrame(false, true);
        frame->GetUsernameBox()->SetValue("alice");
        frame->GetPasswordField()->SetValue("pw");
        frame->StartLogin();
        const bool whole = TestSupport::PumpUntil(
            [] {
                CBuddyListDlg* window = Window();
                if (!window || !window->IsContactListEnabled())
                    return false;
                CBuddyListCtrl* tree = window->GetBuddyListCtrl();
                return tree->GetItemsInOrder().size() == static_cast<std::size_t>(kContacts + 8) &&
                       tree->GetController()->GetShownRecords().size() == static_cast<std::size_t>(kContacts + 8);
            },
            std::chrono::seconds(30));
        const int treePaints = counter.Get().tree;
        const bool drawn = whole && TestSupport::PumpUntil([&] { return counter.Get().tree > treePaints; },
                                                           std::chrono::seconds(5));
        listed = counter.Get();
        listed.seconds = Seconds(Clock::now() - start);
        TestSupport::PumpFor(std::chrono::milliseconds(800));
        settled = counter.Get();
        settled.seconds = Seconds(Clock::now() - start);
        return drawn;
    }

    // Newer stamps on the server than any the client keeps: the next login downloads the list.
    void RenewServerList(int round)
    {
        m_Service.SetTimestamps(kAlice, 10000000 + round, 10000000 + round);
    }

    void LogOff() { TestSupport::CloseTestSessions({kAlice}); }

    void Stop()
    {
        LogOff();
        m_Service.SetPushService(nullptr);
        TestSupport::UndoTestLogin();
        SetErrorMessageHandler(m_PreviousErrorHandler);
        SetSecretStore(std::move(m_PreviousSecrets));
        CServerRequest::SetDefaultTimeout(CServerRequest::DefaultTimeout);
        SetLoginServerPortOverride(0);
        delete wxConfigBase::Set(m_PreviousConfig);
        wxRemoveFile(wxString::FromUTF8(m_Path));
    }

private:
    static CBuddyListDlg* Window()
    {
        CClientCore* account = FindClientCore(kAlice);
        return account ? CBuddyListDlg::Find(account) : nullptr;
    }

    TestSupport::CTestServer m_Server;
    TestSupport::CTestContactService m_Service{m_Server};
    TestSupport::CTestPushServer m_Push;
    std::string m_Path;
    wxFileConfig* m_Config = nullptr;
    wxConfigBase* m_PreviousConfig = nullptr;
    std::unique_ptr<CSecretStore> m_PreviousSecrets;
    CErrorMessageHandler m_PreviousErrorHandler;
};

bool RunPaints(int rounds)
{
    CMainWindowRun run;
    if (!run.Start()) {
        std::fprintf(stderr, "the test server did not start\n");
        return false;
    }
    // Each round: a login that downloads the list, then one that finds it kept from the first.
    std::vector<PaintCount> downloaded;
    std::vector<PaintCount> kept;
    std::vector<PaintCount> downloadedSettled;
    std::vector<PaintCount> keptSettled;
    bool listed = true;
    for (int round = 0; round < rounds && listed; ++round) {
        run.RenewServerList(round);
        PaintCount count;
        PaintCount settled;
        listed = run.LogIn(count, settled);
        downloaded.push_back(count);
        downloadedSettled.push_back(settled);
        run.LogOff();
        listed = listed && run.LogIn(count, settled);
        kept.push_back(count);
        keptSettled.push_back(settled);
        run.LogOff();
    }
    run.Stop();
    if (!listed) {
        std::fprintf(stderr, "the main window did not list the contacts\n");
        return false;
    }
    std::printf("\nMain window from the login to its listed tree of %d contacts in 8 groups, through the test server, "
                "%d rounds\n",
                CMainWindowRun::kContacts, rounds);
    std::printf("  %-30s %-16s %-16s %-16s %-16s %-18s\n", "(min / median / max)", "frames", "tree paints",
                "status bar", "all paints", "seconds");
    const auto print = [](const char* name, const std::vector<PaintCount>& counts) {
        const auto spread = [&counts](auto field) {
            std::vector<double> values;
            for (const PaintCount& count : counts)
                values.push_back(static_cast<double>(field(count)));
            return SpreadOf(values);
        };
        const Spread frames = spread([](const PaintCount& c) { return c.frames; });
        const Spread tree = spread([](const PaintCount& c) { return c.tree; });
        const Spread status = spread([](const PaintCount& c) { return c.statusBar; });
        const Spread all = spread([](const PaintCount& c) { return c.all; });
        const Spread seconds = spread([](const PaintCount& c) { return c.seconds; });
        std::printf("  %-30s %4.0f %4.0f %4.0f   %4.0f %4.0f %4.0f   %4.0f %4.0f %4.0f   %4.0f %4.0f %4.0f   "
                    "%5.2f %5.2f %5.2f\n",
                    name, frames.min, frames.median, frames.max, tree.min, tree.median, tree.max, status.min,
                    status.median, status.max, all.min, all.median, all.max, seconds.min, seconds.median, seconds.max);
    };
    print("downloaded, until drawn", downloaded);
    print("kept locally, until drawn", kept);
    print("downloaded, 0.8 s after", downloadedSettled);
    print("kept locally, 0.8 s after", keptSettled);
    std::printf("  goal: at most 10 frames until the listed tree is drawn (the later ones are GTK's scrollbar fade)\n");
    std::fflush(stdout);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    const int lines = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10000;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    const std::string only = argc > 3 ? argv[3] : "";
    if (!StartWindowToolkit(argv[0])) {
        std::fprintf(stderr, "no display: run under xvfb-run -a\n");
        return 2;
    }
    wxTheApp->CallOnInit();
    // The session's debug lines would come between the figures.
    wxLog::SetLogLevel(wxLOG_Warning);
    int result = 0;
    if (only.empty() || only == "display")
        RunDisplay(lines, rounds);
    if ((only.empty() || only == "paints") && !RunPaints(rounds))
        result = 1;
    if (only == "chat" || only == "bare")
        std::printf("%.3f\n", FillDisplay(MakeLines(lines), only == "bare"));
    wxEntryCleanup();
    return result;
}
