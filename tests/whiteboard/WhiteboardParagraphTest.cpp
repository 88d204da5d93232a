// The paragraph dialog's keys against the account's "Keys Preferences": which Enter closes it (with
// OK when there is text, Cancel when there is none) and which starts a new line; Escape cancels.
#include "tests/whiteboard/WhiteboardWindowFixture.h"

#include <wx/button.h>

using namespace WhiteboardTest;

namespace {

// Drives the dialog without a modal loop: it is opened, sent key events, and judged by whether it
// is still shown and by its return code. Open() presets that code to 0, so a 0 afterwards means
// that no way of closing has been recorded. SetKeys() writes the three switches into the account
// of the fixture, and each test calls it before its first Open(). Both tests then fill the text
// control, deliver a key and read the outcome from the dialog.
class WhiteboardParagraphTest : public WhiteboardWindowFixture
{
protected:
    CWhiteboardParagraphDlg* Open()
    {
        auto* dialog = new CWhiteboardParagraphDlg(nullptr, kAnn, wxFontData());
        // Zero is neither wxID_OK nor wxID_CANCEL, so one value tells "still open" from both ways
        // of closing. Show() returns at once, where ShowModal() would hold the test in its own
        // event loop.
        dialog->SetReturnCode(0);
        dialog->Show();
        return dialog;
    }
    void SetKeys(bool enter, bool shift, bool control)
    {
        CKeysPreferences& keys = m_Account->GetPreferences().m_Keys;
        keys.m_EnterSends = enter;
        keys.m_ShiftEnterSends = shift;
        keys.m_CtrlEnterSends = control;
    }
};

TEST_F(WhiteboardParagraphTest, EnterClosesOnlyAsASendKey)
{
    struct Case
    {
        bool enterSends, shiftSends, ctrlSends;
        bool shift, control;
        bool closes;
    };
    // The columns are the three switches, the modifiers held, and the outcome. A combination obeys
    // its own switch: in row two plain Enter sends but Shift+Enter is pressed, so the dialog
    // stays; row three turns the Shift switch on and the same press closes it.
    const Case kCases[] = {
        {true, false, false, false, false, true},  {true, false, false, true, false, false},
        {true, true, false, true, false, true},    {true, false, false, false, true, false},
        {false, false, true, false, true, true},   {false, false, true, false, false, false},
        {false, false, false, false, false, false}, {false, false, false, true, false, false},
        {false, false, false, false, true, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(::testing::Message() << c.enterSends << c.shiftSends << c.ctrlSends << " shift " << c.shift
                                          << " control " << c.control);
        SetKeys(c.enterSends, c.shiftSends, c.ctrlSends);
        CWhiteboardParagraphDlg* dialog = Open();
        dialog->GetTextCtrl()->SetValue("some text");
        EXPECT_TRUE(dialog->GetOkButton()->IsEnabled());
        Key(dialog->GetTextCtrl(), wxEVT_CHAR, WXK_RETURN, c.shift, c.control);
        EXPECT_EQ(dialog->IsShown(), !c.closes);
        EXPECT_EQ(dialog->GetReturnCode(), c.closes ? wxID_OK : 0);
        // A top-level window goes through Destroy() rather than delete, so that events still
        // pending for it can be dealt with first.
        dialog->Destroy();
    }
}

TEST_F(WhiteboardParagraphTest, WithoutTextEnterCancelsAndEscapeAlwaysDoes)
{
    SetKeys(true, false, false);
    CWhiteboardParagraphDlg* dialog = Open();
    EXPECT_FALSE(dialog->GetOkButton()->IsEnabled());
    dialog->GetTextCtrl()->SetValue("typed");
    EXPECT_TRUE(dialog->GetOkButton()->IsEnabled());
    dialog->GetTextCtrl()->SetValue("");
    EXPECT_FALSE(dialog->GetOkButton()->IsEnabled());
    Key(dialog->GetTextCtrl(), wxEVT_CHAR, WXK_RETURN);
    EXPECT_FALSE(dialog->IsShown());
    EXPECT_EQ(dialog->GetReturnCode(), wxID_CANCEL);

    // With the three switches off and text present, Escape still has to cancel, so neither the
    // preferences nor the content may matter to it.
    SetKeys(false, false, false);
    dialog = Open();
    dialog->GetTextCtrl()->SetValue("half a thought");
    Key(dialog, wxEVT_CHAR_HOOK, WXK_ESCAPE);
    EXPECT_FALSE(dialog->IsShown());
    EXPECT_EQ(dialog->GetReturnCode(), wxID_CANCEL);

    dialog = Open();
    // The vertical tab stands for a line break inside the control and has to come out of
    // GetParagraphText() as a plain newline.
    dialog->GetTextCtrl()->SetValue("first\vsecond");
    wxCommandEvent ok(wxEVT_BUTTON, ID_WB_PARAGRAPH_OK);
    dialog->GetEventHandler()->ProcessEvent(ok);
    EXPECT_EQ(dialog->GetReturnCode(), wxID_OK);
    EXPECT_EQ(dialog->GetParagraphText(), "first\nsecond");
}

} // namespace
