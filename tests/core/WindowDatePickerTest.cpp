// The date picker and the forwarding combo box.
#include "WindowTestSupport.h"

#include "core/DatePicker.h"
#include "core/ForwardingComboBox.h"

#include <wx/frame.h>
#include <wx/panel.h>

#include <gtest/gtest.h>

namespace {

using WindowTest::DestroyNow;

// Chooses a day and presses a button from inside the modal loop.
int RunPicker(CCalendarDlg& dialog, const wxDateTime& choose, int button)
{
    // CallAfter queues the lambda before the modal loop exists, so it runs once ShowModal starts
    // handling pending events. The dialog can be captured by reference because ShowModal blocks
    // until the lambda's button press has ended it.
    dialog.CallAfter([&dialog, choose, button] {
        dialog.GetCalendar()->SetDate(choose);
        wxCommandEvent press(wxEVT_BUTTON, button);
        press.SetEventObject(dialog.FindWindow(button));
        dialog.GetEventHandler()->ProcessEvent(press);
    });
    return dialog.ShowModal();
}

TEST(DatePicker, OkReturnsTheChosenDayCancelReturnsNothing)
{
    const wxDateTime start(14, wxDateTime::Mar, 2009);
    const wxDateTime chosen(2, wxDateTime::Apr, 2009);
    {
        CCalendarDlg dialog(nullptr, "Pick a day", start);
        EXPECT_EQ(dialog.GetName(), "Talvera");
        EXPECT_TRUE(dialog.GetDate().IsSameDate(start));
        // The literals are the numeric values of wxID_OK and wxID_CANCEL in wxWidgets, so the test
        // pins the numbers that callers get back from ShowModal.
        EXPECT_EQ(RunPicker(dialog, chosen, wxID_OK), 5100);
        EXPECT_TRUE(dialog.GetDate().IsSameDate(chosen));
    }
    {
        CCalendarDlg dialog(nullptr, "Pick a day", start);
        EXPECT_EQ(RunPicker(dialog, chosen, wxID_CANCEL), 5101) << "the caller keeps its own date";
    }
}

TEST(ForwardComboBox, ParentSeesKeysFirst)
{
    auto* frame = new wxFrame(nullptr, wxID_ANY, "Login", wxPoint(10, 10), wxSize(300, 100));
    auto* panel = new wxPanel(frame);
    auto* box = new CForwardComboBox(panel, wxID_ANY, "alice");
    std::vector<int> seen;
    panel->Bind(wxEVT_KEY_DOWN, [&](wxKeyEvent& event) {
        seen.push_back(event.GetKeyCode());
        // A handler that doesn't skip has consumed the event, so ProcessEvent returns true for
        // Enter. Skipping lets the search for a handler go on, and the result for the letter is
        // false.
        if (event.GetKeyCode() != WXK_RETURN)
            event.Skip();
    });

    // Key events are not command events, so wxWidgets doesn't pass them up to the parent by
    // itself. The panel can see this one only because the box forwards it.
    wxKeyEvent enter(wxEVT_KEY_DOWN);
    enter.m_keyCode = WXK_RETURN;
    enter.SetEventObject(box);
    EXPECT_TRUE(box->GetEventHandler()->ProcessEvent(enter)) << "the parent handled Enter";

    wxKeyEvent letter(wxEVT_KEY_DOWN);
    letter.m_keyCode = 'X';
    letter.SetEventObject(box);
    EXPECT_FALSE(box->GetEventHandler()->ProcessEvent(letter)) << "unhandled keys go on to the box";
    EXPECT_EQ(seen, (std::vector<int>{WXK_RETURN, 'X'}));
    DestroyNow(frame);
}

} // namespace
