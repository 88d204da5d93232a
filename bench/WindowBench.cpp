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
//   the paint events of the tree and of the status bar. Once with the list downloaded, once with
//   the list kept locally from the first login.
//
// Needs a display: xvfb-run -a build/bench/window_bench
// Usage: window_bench [lines [rounds [section]]]   (default 10000 lines, 3 rounds; section:
// display or paints to run only that one; chat or bare fills one control once, for a profiler)
#include "contacts/BuddyListDlg.h"
#include "contacts/BuddyListStatusBar.h"
#include "contacts/ContactListController.h"
#include "contacts/ContactWindowServices.h"
#include "core/ChatTextCtrl.h"
#include "core/ErrorMessage.h"
#include "core/SecretStore.h"
#include "session/AppServices.h"
#include "session/ClientCore.h"
#include "session/LoginFrame.h"
#include "session/ServerRequest.h"
#include "session/ServerSession.h"
#include "session/SessionPrompts.h"
#include "support/EventPump.h"
#include "support/FakeSecretStore.h"
#include "support/TestServer.h"
#include "support/TestServerContacts.h"
#include "support/TestServerPush.h"

#include <wx/app.h>
#include <wx/combobox.h>
#include <wx/fileconf.h>
#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/init.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>
#include <wx/weakref.h>

#include <gtk/gtk.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <random>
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
    std::mt19937 random(11);
    std::vector<Line> lines;
    for (int i = 0; i < count; ++i) {
        Line line;
        line.timestamp = wxString::Format("[%02d:%02d:%02d] ", 10 + i / 3600 % 12, i / 60 % 60, i % 60);
        const int length = 2 + static_cast<int>(random() % 12) + (random() % 15 == 0 ? 40 : 0);
        if (random() % 25 == 0)
            line.text = "bob ";
        for (int w = 0; w < length; ++w) {
            if (w > 0)
                line.text += ' ';
            line.text += wxString::FromUTF8(words[random() % std::size(words)]);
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
    wxTextCtrl* control = bare ? new wxTextCtrl(frame, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, style)
                               : new CChatTextCtrl(frame, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, style);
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

} // namespace

int main(int argc, char** argv)
{
    const int lines = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10000;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    const std::string only = argc > 3 ? argv[3] : "";
    wxApp::SetInstance(new wxApp());
    int wxArgc = 1;
    char* wxArgv[] = {argv[0], nullptr};
    if (!wxEntryStart(wxArgc, wxArgv)) {
        std::fprintf(stderr, "no display: run under xvfb-run -a\n");
        return 2;
    }
    wxTheApp->CallOnInit();
    int result = 0;
    if (only.empty() || only == "display")
        RunDisplay(lines, rounds);
    if (only == "chat" || only == "bare")
        std::printf("%.3f\n", FillDisplay(MakeLines(lines), only == "bare"));
    wxEntryCleanup();
    return result;
}
