// The self-closing message: its layout, its one-shot timer and the modal loop it ends.
#include "session/TimedMessageDlg.h"
#include "support/EventPump.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/stattext.h>
#include <wx/weakref.h>

namespace {

TEST(TimedMessageDlg, ClosesItselfWhenItsTimeIsUp)
{
    const wxString text = "Please wait while we attempt to log you off at your original location.  This takes about "
                          "10 seconds.";
    CTimedMessageDialog dialog(nullptr, text, wxString(), 10, 0);
    EXPECT_EQ(dialog.GetName(), "Talvera");
    EXPECT_TRUE(dialog.GetTitle().empty());
    auto* message = dynamic_cast<wxStaticText*>(dialog.FindWindow(CTimedMessageDialog::MessageId));
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->GetName(), "staticText");
    EXPECT_EQ(message->GetLabel(), text);
    EXPECT_EQ(dialog.FindWindow(wxID_OK), nullptr);

    wxTimer& timer = dialog.GetCloseTimer();
    EXPECT_TRUE(timer.IsRunning());
    EXPECT_TRUE(timer.IsOneShot());
    EXPECT_EQ(timer.GetInterval(), 10000);

    // No person answers: only the timer ends the loop (fired here instead of waiting 10 s).
    bool firedWhileModal = false;
    wxTheApp->CallAfter([&dialog, &firedWhileModal] {
        firedWhileModal = dialog.IsModal();
        dialog.GetCloseTimer().Notify();
    });
    EXPECT_EQ(dialog.ShowModal(), wxID_CANCEL);
    EXPECT_TRUE(firedWhileModal);
}

TEST(TimedMessageDlg, OutOfRangeTimesAreBounded)
{
    struct Case {
        int Seconds;
        int IntervalMs;
    };
    const Case kCases[] = {{0, 0}, {-5, 0}, {1, 1000}, {3000000, CTimedMessageDialog::MaxSeconds * 1000}};
    for (const Case& c : kCases) {
        CTimedMessageDialog dialog(nullptr, "text", "title", c.Seconds, wxCAPTION);
        EXPECT_TRUE(dialog.GetCloseTimer().IsRunning()) << c.Seconds;
        EXPECT_EQ(dialog.GetCloseTimer().GetInterval(), c.IntervalMs) << c.Seconds;
    }
}

TEST(TimedMessageDlg, ARealShortTimerEndsTheLoop)
{
    CTimedMessageDialog dialog(nullptr, "text", wxString(), 0, 0);
    EXPECT_EQ(dialog.ShowModal(), wxID_CANCEL);
}

TEST(TimedMessageDlg, TimeRunOutBeforeTheLoopStillEndsIt)
{
    // Without the guard the loop would start after its only end and never return.
    CTimedMessageDialog dialog(nullptr, "text", wxString(), 10, 0);
    dialog.GetCloseTimer().Notify();
    // Should the loop start anyway, end it with another code instead of hanging the run.
    wxWeakRef<wxDialog> watched(&dialog);
    wxTheApp->CallAfter([watched] {
        if (watched && watched->IsModal())
            watched->EndModal(wxID_OK);
    });
    EXPECT_EQ(dialog.ShowModal(), wxID_CANCEL);
    TestSupport::PumpFor(std::chrono::milliseconds(5));
    EXPECT_FALSE(dialog.IsShown());
}

} // namespace
