// The contact-icon question and the icon control: each answer of the question (and its close
// box), the picture it shows, and the icon's menu with its greyed item and its commands handed
// to the top-level window.
#include "contacts/ContactIconCtrl.h"
#include "contacts/ContactIconDlg.h"
#include "layouts/ContactAlertLayouts.h"
#include "support/EventPump.h"

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/statbmp.h>

#include <memory>
#include <vector>

namespace {

// At 40 by 30 the picture is smaller than the 64 by 64 the pane must have at least, so the pane's
// size cannot come from the picture alone.
wxImage Picture()
{
    wxImage image(40, 30);
    image.SetRGB(wxRect(0, 0, 40, 30), 200, 40, 40);
    return image;
}

} // namespace

TEST(ContactIconDlg, EveryAnswerAndTheCloseBox)
{
    struct Case
    {
        const char* name;
        int button; // 0: the close box
        int result;
    };
    // The close box must count as a plain "No". It must not give wxCANCEL, which here is the
    // answer "No & Never Accept".
    const Case kCases[] = {
        {"Yes", ID_ICON_YES, wxYES},
        {"No", ID_ICON_NO, wxNO},
        {"Yes & Always Accept", ID_ICON_ALWAYS, wxOK},
        {"No & Never Accept", ID_ICON_NEVER, wxCANCEL},
        {"close box", 0, wxNO},
    };
    for (const Case& c : kCases) {
        CContactIconDlg dialog(nullptr, nullptr, wxID_ANY, "Accept contact icon from bob?", Picture());
        EXPECT_EQ(dialog.GetTitle(), "Accept contact icon from bob?");
        // ShowModal blocks, so the answer is queued beforehand and runs inside the dialog's own
        // event loop. Capturing by reference works because the dialog and the case both outlive
        // that loop.
        dialog.CallAfter([&dialog, &c] {
            if (c.button == 0) {
                dialog.Close();
                return;
            }
            wxWindow* button = dialog.FindWindow(c.button);
            wxCommandEvent click(wxEVT_BUTTON, c.button);
            click.SetEventObject(button);
            button->GetEventHandler()->ProcessEvent(click);
        });
        EXPECT_EQ(dialog.ShowModal(), c.result) << c.name;
    }
}

TEST(ContactIconDlg, ThePictureStandsInItsPane)
{
    CContactIconDlg dialog(nullptr, nullptr, wxID_ANY, "Accept contact icon from bob?", Picture());
    wxWindow* pane = dialog.FindWindow(ID_ICON_PANE);
    ASSERT_NE(pane, nullptr);
    ASSERT_EQ(pane->GetChildren().size(), 1u);
    auto* picture = wxDynamicCast(pane->GetChildren().front(), wxStaticBitmap);
    ASSERT_NE(picture, nullptr);
    // The picture keeps its own size and is not stretched to fill the pane.
    EXPECT_EQ(picture->GetBitmap().GetSize(), wxSize(40, 30));
    EXPECT_GE(pane->GetSize().GetWidth(), 64);
    EXPECT_GE(pane->GetSize().GetHeight(), 64);
    for (int id : {ID_ICON_YES, ID_ICON_NO, ID_ICON_ALWAYS, ID_ICON_NEVER})
        EXPECT_NE(dialog.FindWindow(id), nullptr) << id;
}

TEST(ContactIconCtrl, MenuGreysDisablingUnlessAllowedAndHandsCommandsToTheWindow)
{
    auto* frame = new wxFrame(nullptr, wxID_ANY, "conversation");
    std::vector<int> handled;
    // Bound without an id, so it records every menu command that reaches the frame.
    frame->Bind(wxEVT_MENU, [&](wxCommandEvent& event) { handled.push_back(event.GetId()); });
    auto* icon = new CContactIconCtrl(frame, wxID_ANY, wxBitmap(Picture()));

    // One control is switched from forbidden to allowed, and the menu is built anew each time, so
    // it has to follow the current setting. The preferences item stays enabled in both rounds.
    for (bool allowed : {false, true}) {
        icon->SetCanDisable(allowed);
        const std::unique_ptr<wxMenu> menu = icon->MakeMenu();
        ASSERT_NE(menu->FindItem(ID_ICON_PREFERENCES), nullptr);
        ASSERT_NE(menu->FindItem(ID_ICON_DO_NOT_DISPLAY), nullptr);
        EXPECT_TRUE(menu->IsEnabled(ID_ICON_PREFERENCES));
        EXPECT_EQ(menu->IsEnabled(ID_ICON_DO_NOT_DISPLAY), allowed);
        EXPECT_EQ(menu->GetLabelText(ID_ICON_DO_NOT_DISPLAY), "Do not display this icon again");
    }

    for (int id : {ID_ICON_PREFERENCES, ID_ICON_DO_NOT_DISPLAY}) {
        wxCommandEvent chosen(wxEVT_MENU, id);
        // The icon posts the command on to its top-level window. If it simply let the event travel
        // up to its parent, the frame would have handled it before this call returned.
        icon->GetEventHandler()->ProcessEvent(chosen);
    }
    EXPECT_TRUE(handled.empty()) << "posted, not handled on the spot";
    ASSERT_TRUE(TestSupport::PumpUntil([&] { return handled.size() == 2; }));
    // The posted commands arrive in the order in which they were chosen.
    EXPECT_EQ(handled, (std::vector<int>{ID_ICON_PREFERENCES, ID_ICON_DO_NOT_DISPLAY}));
    // Destroy only schedules the deletion, which takes the icon with it as a child. The pump below
    // gives it time to happen while handled, which the frame's handler refers to, still exists.
    frame->Destroy();
    TestSupport::PumpFor(std::chrono::milliseconds(10));
}
