// Ending every modal loop at once: dialogs of our own, the native message box, text prompts, and
// stacks of them, each opened inside the one before, as the end of the desktop session finds them.
#include "core/ModalWindows.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/msgdlg.h>
#include <wx/textdlg.h>
#include <wx/timer.h>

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

int ShowModalOf(EKind kind)
{
    switch (kind) {
    case EKind::OwnDialog: {
        wxDialog dialog(nullptr, wxID_ANY, "Own dialog");
        return dialog.ShowModal();
    }
    case EKind::MessageBox: {
        wxMessageDialog box(nullptr, "A question", "Message box", wxYES_NO);
        return box.ShowModal();
    }
    case EKind::TextPrompt: {
        wxTextEntryDialog prompt(nullptr, "Your address:", "Text prompt");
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

} // namespace
