// Ending every modal loop at once: dialogs of our own, the native message box, text prompts, and
// stacks of them, each opened inside the one before, as the end of the desktop session finds them.
// And the log-off of one account, which waits for the boxes over its windows.
#include "core/ModalWindows.h"

#include "core/PersistentFrame.h"
#include "support/EventPump.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/msgdlg.h>
#include <wx/textdlg.h>
#include <wx/timer.h>

#include <gtk/gtk.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

enum class EKind
{
    OwnDialog,  // a wxDialog in the class library's modal loop
    MessageBox, // GTK's own message dialog and loop
    TextPrompt  // the class library's text-entry dialog
};

int ShowModalOf(EKind kind, wxWindow* parent = nullptr)
{
    switch (kind) {
    case EKind::OwnDialog: {
        wxDialog dialog(parent, wxID_ANY, "Own dialog");
        return dialog.ShowModal();
    }
    case EKind::MessageBox: {
        wxMessageDialog box(parent, "A question", "Message box", wxYES_NO);
        return box.ShowModal();
    }
    case EKind::TextPrompt: {
        wxTextEntryDialog prompt(parent, "Your address:", "Text prompt");
        return prompt.ShowModal();
    }
    }
    return wxID_NONE;
}

// Opens the windows one inside the other (each from a timer of its own, so that it runs inside
// the loop of the one before), then ends them all as the end of the session does.
class CModalStack
{
public:
    explicit CModalStack(std::vector<EKind> kinds) : m_Kinds(std::move(kinds)) {}

    void Run()
    {
        Open(0);
    }

    std::vector<int> m_Results;
    int m_EndingTicks = 0;
    bool m_Nested = true; // every window opened while the one before was in its loop

private:
    void Open(size_t level)
    {
        if (level + 1 < m_Kinds.size())
            After([this, level] { Open(level + 1); });
        else
            After([this] { StartEnding(); });
        const size_t before = CModalWindows::Get().GetOpenDialogs().size();
        m_Nested = m_Nested && before == level;
        m_Results.push_back(ShowModalOf(m_Kinds[level]));
    }

    void StartEnding()
    {
        m_Nested = m_Nested && CModalWindows::Get().GetOpenDialogs().size() == m_Kinds.size();
        auto timer = std::make_unique<wxTimer>();
        timer->Bind(wxEVT_TIMER, [this, raw = timer.get()](wxTimerEvent&) {
            CModalWindows& modal = CModalWindows::Get();
            if (!modal.IsAnyModalLoopRunning() || ++m_EndingTicks > 200) {
                raw->Stop();
                return;
            }
            modal.EndAll();
        });
        timer->Start(20);
        m_Timers.push_back(std::move(timer));
    }

    void After(std::function<void()> action)
    {
        auto timer = std::make_unique<wxTimer>();
        timer->Bind(wxEVT_TIMER, [action](wxTimerEvent&) { action(); });
        timer->StartOnce(150);
        m_Timers.push_back(std::move(timer));
    }

    std::vector<EKind> m_Kinds;
    std::vector<std::unique_ptr<wxTimer>> m_Timers;
};

class ModalWindowsTest : public ::testing::Test
{
protected:
    void SetUp() override { CModalWindows::Get().Reset(); }
    void TearDown() override { CModalWindows::Get().Reset(); }

    // Runs the action from a timer, that is inside the modal loop open by then.
    void After(int milliseconds, std::function<void()> action)
    {
        auto timer = std::make_unique<wxTimer>();
        timer->Bind(wxEVT_TIMER, [action](wxTimerEvent&) { action(); });
        timer->StartOnce(milliseconds);
        m_Timers.push_back(std::move(timer));
    }

    // The user answers the innermost box: OK for a dialog, Yes for a message box.
    static void AnswerInnermost()
    {
        wxDialog* dialog = CModalWindows::Get().GetOpenDialogs().back();
        if (dialog->IsModal())
            dialog->EndModal(wxID_OK);
        else
            gtk_dialog_response(GTK_DIALOG(dialog->GetHandle()), GTK_RESPONSE_YES);
    }

    // Runs `check(kind, case, alice, bob)` for each kind of box that can have an owner and each
    // case, with account 7's window "Alice" and account 8's window "Bob" on the screen (a box
    // takes as owner only a window on the screen). A case whose keeper goes first destroys
    // Alice's window itself.
    template <typename Case, std::size_t N, typename Check>
    void ForEachBoxAndCase(const Case (&cases)[N], Check check)
    {
        for (const EKind kind : {EKind::OwnDialog, EKind::MessageBox}) {
            for (const Case& c : cases) {
                SCOPED_TRACE(std::string(c.name) + (kind == EKind::OwnDialog ? ", own dialog" : ", message box"));
                auto* alice = new CPersistentFrame(7, wxString(), nullptr, wxID_ANY, "Alice");
                auto* bob = new CPersistentFrame(8, wxString(), nullptr, wxID_ANY, "Bob");
                alice->Show();
                bob->Show();
                check(kind, c, alice, bob);
                // The timers may hold the check's own variables.
                m_Timers.clear();
                if (!c.keeperGoesFirst)
                    alice->Destroy();
                bob->Destroy();
                wxTheApp->ProcessIdle();
            }
        }
    }

    std::vector<std::unique_ptr<wxTimer>> m_Timers;
};

TEST_F(ModalWindowsTest, EveryStackOfModalWindowsEndsWithCancel)
{
    struct Case {
        const char* name;
        std::vector<EKind> stack; // outermost first
    };
    const Case kCases[] = {
        {"own dialog", {EKind::OwnDialog}},
        {"message box", {EKind::MessageBox}},
        {"text prompt", {EKind::TextPrompt}},
        {"message box over a dialog", {EKind::OwnDialog, EKind::MessageBox}},
        {"prompt over a dialog", {EKind::OwnDialog, EKind::TextPrompt}},
        {"dialog over a message box", {EKind::MessageBox, EKind::OwnDialog}},
        {"three deep", {EKind::OwnDialog, EKind::TextPrompt, EKind::MessageBox}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        CModalWindows::Get().Reset();
        CModalStack stack(c.stack);
        stack.Run();
        EXPECT_TRUE(stack.m_Nested) << "each window was opened inside the one before";
        ASSERT_EQ(stack.m_Results.size(), c.stack.size());
        for (const int result : stack.m_Results)
            EXPECT_EQ(result, wxID_CANCEL);
        EXPECT_LE(stack.m_EndingTicks, 20) << "one loop after the other, without waiting";
        EXPECT_TRUE(CModalWindows::Get().GetOpenDialogs().empty());
        EXPECT_FALSE(CModalWindows::Get().IsAnyModalLoopRunning());
    }
}

TEST_F(ModalWindowsTest, OnceEndingAModalWindowReturnsCancelWithoutShowing)
{
    CModalWindows::Get().EndAll();
    EXPECT_TRUE(CModalWindows::Get().IsEnding());
    for (const EKind kind : {EKind::OwnDialog, EKind::MessageBox, EKind::TextPrompt})
        EXPECT_EQ(ShowModalOf(kind), wxID_CANCEL);
    EXPECT_EQ(wxMessageBox("Go on?", "Question", wxYES_NO), wxCANCEL);
    EXPECT_TRUE(CModalWindows::Get().GetOpenDialogs().empty());
}

// The log-off of account 7 arrives while a box is open: over one of its windows the box is ended,
// over another account's window it stays until answered. Either way the code after the box runs
// before the teardown, and a teardown whose window went another way meanwhile is dropped.
TEST_F(ModalWindowsTest, AnAccountsTeardownWaitsUntilEveryBoxHasReturned)
{
    struct Case
    {
        const char* name;
        bool overClosingAccount;
        bool keeperGoesFirst;
    };
    const Case kCases[] = {
        {"box over the account's window", true, false},
        {"box over another account's window", false, false},
        {"keeper closed while the box was open", false, true},
    };
    CModalWindows& modal = CModalWindows::Get();
    ForEachBoxAndCase(kCases, [&](EKind kind, const Case& c, CPersistentFrame* alice, CPersistentFrame* bob) {
        wxWindow* owner = c.overClosingAccount ? static_cast<wxWindow*>(alice) : bob;
        bool tornDown = false;
        bool waitedForAnswer = false;
        After(150, [&] {
            modal.RunWhenNoBoxOpen(*alice, 7, [&tornDown] { tornDown = true; });
            if (c.overClosingAccount) {
                // Bounds a failing run: a box that was not ended is answered.
                After(5000, [&modal] {
                    if (!modal.GetOpenDialogs().empty())
                        AnswerInnermost();
                });
                return;
            }
            After(100, [&] {
                waitedForAnswer = !tornDown && modal.IsClosing(7) && !modal.GetOpenDialogs().empty();
                if (c.keeperGoesFirst)
                    alice->Destroy();
                AnswerInnermost();
            });
        });
        const int answered = kind == EKind::OwnDialog ? wxID_OK : wxID_YES;
        EXPECT_EQ(ShowModalOf(kind, owner), c.overClosingAccount ? wxID_CANCEL : answered);
        EXPECT_FALSE(tornDown) << "the code after the box runs first";
        EXPECT_EQ(waitedForAnswer, !c.overClosingAccount);
        if (c.overClosingAccount) {
            EXPECT_EQ(ShowModalOf(kind, alice), wxID_CANCEL) << "no new box over a window that is to close";
        }

        EXPECT_TRUE(TestSupport::PumpUntil([&] { return !modal.IsClosing(7); }));
        EXPECT_EQ(tornDown, !c.keeperGoesFirst);
    });
}

// A question of account 7's own (its private key after a login) waits until the boxes over its
// windows are answered, ending none of them, but not for a box over another account's window. It
// never runs on the stack that asked for it, and goes with its window.
TEST_F(ModalWindowsTest, AnAccountsQuestionWaitsForItsBoxesWithoutEndingThem)
{
    struct Case
    {
        const char* name;
        std::int32_t boxOwner; // 0: no box
        bool keeperGoesFirst;
        bool runsWhileBoxOpen;
        bool runs;
    };
    const Case kCases[] = {
        {"no box open", 0, false, false, true},
        {"box over the account's window", 7, false, false, true},
        {"box over another account's window", 8, false, true, true},
        {"keeper closed while the box was open", 7, true, false, false},
    };
    CModalWindows& modal = CModalWindows::Get();
    ForEachBoxAndCase(kCases, [&](EKind kind, const Case& c, CPersistentFrame* alice, CPersistentFrame* bob) {
        bool ran = false;
        bool boxOpenWhenRun = false;
        const auto question = [&] {
            ran = true;
            boxOpenWhenRun = !modal.GetOpenDialogs().empty();
        };
        if (c.boxOwner == 0) {
            modal.RunWhenNoBoxOfAccountOpen(*alice, 7, question);
            EXPECT_FALSE(ran) << "not on the stack that asked";
        } else {
            bool ranBeforeAnswer = false;
            // The box is answered once the question ran, or after a while when it must wait
            // (bounded: a loaded machine may be slow to run it).
            const auto answerAfter = std::chrono::milliseconds(c.runsWhileBoxOpen ? 10000 : 300);
            wxTimer answer;
            std::chrono::steady_clock::time_point asked;
            answer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
                if (!ran && std::chrono::steady_clock::now() - asked < answerAfter)
                    return;
                answer.Stop();
                ranBeforeAnswer = ran;
                if (c.keeperGoesFirst)
                    alice->Destroy();
                AnswerInnermost();
            });
            After(150, [&] {
                modal.RunWhenNoBoxOfAccountOpen(*alice, 7, question);
                asked = std::chrono::steady_clock::now();
                answer.Start(20);
            });
            wxWindow* owner = c.boxOwner == 7 ? static_cast<wxWindow*>(alice) : bob;
            EXPECT_EQ(ShowModalOf(kind, owner), kind == EKind::OwnDialog ? wxID_OK : wxID_YES)
                << "the box was answered, not ended";
            EXPECT_EQ(ranBeforeAnswer, c.runsWhileBoxOpen);
        }
        if (c.runs)
            EXPECT_TRUE(TestSupport::PumpUntil([&] { return ran; }));
        else
            TestSupport::PumpFor(std::chrono::milliseconds(200));
        EXPECT_EQ(ran, c.runs);
        EXPECT_EQ(boxOpenWhenRun, c.runsWhileBoxOpen);
    });
}

} // namespace
