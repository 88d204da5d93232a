// The Interface Selection Wizard: whatever closes it, the choice shown becomes "Grouped" and it
// does not come again; the main window shows it only while the account asks for it.
#include "conversations/ChatConsolidatedDlg.h"
#include "conversations/ChatWindowPlatform.h"
#include "conversations/InterfaceWizardDlg.h"
#include "layouts/InterfaceWizardLayouts.h"
#include "tests/contacts/MainWindowFixture.h"

#include <wx/radiobut.h>
#include <wx/statbmp.h>

namespace {

// Runs the interface wizard without a user and checks what it leaves in the account. The fixture
// replaces the platform's modal hook with a function that records the dialog's title, optionally
// selects single windows, and then ends the wizard by its Apply button or by closing it. Tests set
// the choice and the EAction first, start the wizard directly or through the main window, then
// compare the recorded titles, the grouped preference and the prompt flag. One test instead
// constructs the dialog itself and inspects its initial state.
enum class EAction
{
    Apply,
    CloseBox
};

class InterfaceWizardTest : public MainWindowFixture
{
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        GetChatWindowPlatform().m_ShowModal = [this](wxDialog& dialog) -> int {
            m_Shown.push_back(dialog.GetTitle().utf8_string());
            auto* wizard = dynamic_cast<CInterfaceWizardDlg*>(&dialog);
            // Any other dialog is cancelled, but its title is already recorded, so an unexpected
            // one still upsets the checks on m_Shown.
            if (!wizard)
                return wxID_CANCEL;
            // When false, no button is touched, so the result comes from the wizard's own initial
            // selection.
            if (m_ChooseSingle)
                wizard->GetSingleButton()->SetValue(true);
            if (m_Action == EAction::Apply) {
                wxCommandEvent apply(wxEVT_BUTTON, ID_WIZARD_APPLY);
                apply.SetEventObject(wizard->FindWindow(ID_WIZARD_APPLY));
                // ProcessEvent runs the handler before returning, so the checks below see its
                // outcome.
                wizard->GetEventHandler()->ProcessEvent(apply);
            } else {
                wizard->Close();
            }
            EXPECT_FALSE(wizard->IsShown());
            return wizard->GetReturnCode();
        };
    }

    void TearDown() override
    {
        // The hook captures this fixture, so it must not outlive it; a default platform takes its
        // place.
        GetChatWindowPlatform() = CChatWindowPlatform();
        MainWindowFixture::TearDown();
    }

    std::unique_ptr<CClientCore> MakeAccount(bool prompt, bool grouped)
    {
        auto account = std::make_unique<CClientCore>("alice", "pw", true, false, "login.test", 0, true, 10, 120,
                                                     m_Environment);
        account->SetUserId(kAlice);
        account->SetUIPrompt(prompt);
        account->GetPreferences().m_Chat.m_Grouped = grouped;
        return account;
    }

    std::vector<std::string> m_Shown;
    bool m_ChooseSingle = false;
    EAction m_Action = EAction::Apply;
};

TEST_F(InterfaceWizardTest, TheCloseBoxStoresTheChoiceAsApplyDoes)
{
    const struct Case
    {
        const char* Name;
        bool ChooseSingle;
        EAction Action;
        // Expected IsGrouped() afterwards; "applied untouched" starts from false and must end
        // true.
        bool Grouped;
    } kCases[] = {
        {"applied untouched", false, EAction::Apply, true},
        {"applied with single windows", true, EAction::Apply, false},
        {"closed untouched", false, EAction::CloseBox, true},
        {"closed with single windows", true, EAction::CloseBox, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.Name);
        m_ChooseSingle = c.ChooseSingle;
        m_Action = c.Action;
        // The hook only appends, so titles from the previous case would break the comparison with
        // a single title.
        m_Shown.clear();
        // The opposite beforehand, so that the wizard is seen to set it.
        std::unique_ptr<CClientCore> account = MakeAccount(true, !c.Grouped);
        RunInterfaceWizard(*account, nullptr);
        EXPECT_EQ(m_Shown, std::vector<std::string>{"Interface Selection Wizard"});
        EXPECT_EQ(account->GetPreferences().m_Chat.IsGrouped(), c.Grouped);
        EXPECT_FALSE(account->GetUIPrompt());
    }
}

TEST_F(InterfaceWizardTest, ItOpensWithGroupedChosenAndBothPictures)
{
    // Stored as not grouped, which shows that the initial selection does not follow the
    // preference.
    std::unique_ptr<CClientCore> account = MakeAccount(true, false);
    CInterfaceWizardDlg wizard(*account, nullptr);
    EXPECT_TRUE(wizard.GetGroupedButton()->GetValue());
    EXPECT_FALSE(wizard.GetSingleButton()->GetValue());
    for (int id : {ID_WIZARD_GROUPED_PICTURE, ID_WIZARD_SINGLE_PICTURE}) {
        auto* picture = wxDynamicCast(wizard.FindWindow(id), wxStaticBitmap);
        // Stops here on a missing picture, since the next line dereferences it.
        ASSERT_TRUE(picture);
        EXPECT_TRUE(picture->GetBitmap().IsOk());
    }
    EXPECT_EQ(wizard.GetName(), "Talvera");
}

TEST_F(InterfaceWizardTest, TheMainWindowShowsItOnlyWhileTheAccountAsksForIt)
{
    InstallGroupedConversations();
    // The account's stored settings (default: grouped) come with the main window.
    for (const bool prompt : {false, true}) {
        SCOPED_TRACE(prompt ? "asked" : "answered before");
        m_Shown.clear();
        // Differs from the grouped default, so the passes can be told apart: unprompted gives no
        // dialog and grouped, prompted gives one dialog and single windows.
        m_ChooseSingle = true;
        m_Account = MakeAccount(prompt, true);
        std::array<std::uint8_t, 16> everything{};
        everything[0] = 1;
        m_Account->SetFeatureMask(everything);
        m_Window = new CBuddyListDlg(m_Account.get());
        EXPECT_EQ(m_Shown.size(), prompt ? 1u : 0u);
        EXPECT_FALSE(m_Account->GetUIPrompt());
        // Single windows when the wizard was answered with them; the default otherwise.
        EXPECT_EQ(m_Account->GetPreferences().m_Chat.IsGrouped(), !prompt);
        // The window was given a raw pointer to the account, so it goes first.
        CloseWindow();
        m_Account.reset();
    }
}

} // namespace
