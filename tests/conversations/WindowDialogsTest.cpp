// The New Macro window and the "Send Password Protection" question under Xvfb, driven through
// their real controls.
#include "conversations/ChatPasswordDlg.h"
#include "conversations/NewMacroDlg.h"
#include "conversations/PasswordCheck.h"
#include "core/ChatTextCtrl.h"
#include "core/MacroTable.h"
#include "layouts/ConversationLayouts.h"
#include "session/ClientCore.h"
#include "support/EventPump.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/memconf.h>
#include <wx/stattext.h>

#include <functional>
#include <memory>

namespace {

using TestSupport::PumpFor;
using TestSupport::PumpUntil;

// wxWidgets puts off the deletion of a destroyed top-level window until idle time, so idle
// processing comes first to make it happen. The short pump then delivers events that are still
// queued. Tests call this before they look at what arrived.
void Settle()
{
    if (wxTheApp)
        wxTheApp->ProcessIdle();
    PumpFor(std::chrono::milliseconds(30));
}

// Sends the button event straight to the button, without mouse or focus. As a command event it
// travels up to the parents, so the window's own handler runs as for a real click. If the button
// is not found, the ASSERT leaves only this function and the calling test goes on.
void Click(wxWindow* window, int id)
{
    wxWindow* button = window->FindWindow(id);
    ASSERT_TRUE(button) << id;
    wxCommandEvent click(wxEVT_BUTTON, id);
    click.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(click);
}

// The account "alice" with the password "Secret9", not logged in anywhere.
class AccountFixture : public ::testing::Test
{
protected:
    AccountFixture()
    {
        // Settings live in memory and name lookups fail at once, so the account neither reads
        // stored preferences nor reaches a server.
        CClientCoreEnvironment environment;
        environment.m_Config = &m_Config;
        environment.m_Resolve = [](const std::string&, wxIPV4address&) { return false; };
        m_Account = std::make_unique<CClientCore>("alice", "Secret9", true, false, "login.invalid", 0, true, 10, 120,
                                                  environment);
        m_Account->SetUserId(100);
        CClientCore* account = m_Account.get();
        // The lookup is shared by the whole process. It is saved here and put back in the
        // destructor, because the new one holds a plain pointer to this fixture's account and
        // would dangle after the test.
        m_SavedLookup = CNewMacroDlg::AccountLookup();
        CNewMacroDlg::AccountLookup() = [account](std::int32_t id) { return id == 100 ? account : nullptr; };
    }
    ~AccountFixture() override
    {
        // The order matters: a window left open is destroyed and its deletion carried out while
        // the account and the lookup still exist. Only then is the lookup restored. The members
        // themselves go after this body has run.
        if (CNewMacroDlg* window = CNewMacroDlg::Find(100))
            window->Destroy();
        Settle();
        CNewMacroDlg::AccountLookup() = m_SavedLookup;
        // Also shared by the process, so it is emptied here to keep one test from influencing the
        // next.
        PasswordSendAsker() = nullptr;
    }

    // Declared before the account, which was given its address, so that it is destroyed after it.
    wxMemoryConfig m_Config;
    std::unique_ptr<CClientCore> m_Account;
    std::function<CClientCore*(std::int32_t)> m_SavedLookup;
};

// ---- New Macro ----

class NewMacroTest : public AccountFixture
{
protected:
    NewMacroTest()
    {
        // Added before a window opens, so that "brb" is a name already taken.
        m_Account->GetPreferences().m_Macros.Add("brb", "be right back");
        m_Target.Bind(EVT_MACROS_CHANGED, [this](CMacroEvent& event) {
            // The event gives its macro away and the handler owns it from here. Only
            // "name=definition" is kept, for easy comparison.
            std::unique_ptr<CMacro> macro = event.TakeMacro();
            if (macro)
                m_Received.push_back(macro->GetName() + "=" + macro->GetDefinition());
        });
    }

    // Shows the window, or raises the one already open for the account. Saved macros are sent to
    // m_Target.
    CNewMacroDlg* Open() { return ShowNewMacroWindow(m_Account.get(), nullptr, &m_Target); }
    static wxTextCtrl* Field(CNewMacroDlg* window, int id) { return wxDynamicCast(window->FindWindow(id), wxTextCtrl); }
    static bool SaveEnabled(CNewMacroDlg* window) { return window->FindWindow(ID_NEW_MACRO_SAVE)->IsEnabled(); }
    static void Type(CNewMacroDlg* window, const wxString& name, const wxString& definition)
    {
        // SetValue sends a text event as typing does, so the window gets to decide anew about the
        // Save button. ChangeValue would put the text in silently.
        Field(window, ID_NEW_MACRO_NAME)->SetValue(name);
        Field(window, ID_NEW_MACRO_DEFINITION)->SetValue(definition);
    }
    // A character as the field sees it; it goes to the window first.
    static bool Char(wxWindow* field, int code, bool shift = false, bool control = false)
    {
        wxKeyEvent key(wxEVT_CHAR);
        key.m_keyCode = code;
        key.SetShiftDown(shift);
        key.SetControlDown(control);
        key.SetEventObject(field);
        // True means that a handler consumed the key; false means it was skipped and would go on
        // to the field. The made-up event does not itself insert a character.
        return field->GetEventHandler()->ProcessEvent(key);
    }

    // Destroyed before the base fixture closes a window left open, so such a window outlives its
    // receiver for a moment.
    wxEvtHandler m_Target;
    std::vector<std::string> m_Received;
};

TEST_F(NewMacroTest, WindowAndControls)
{
    CNewMacroDlg* window = Open();
    EXPECT_EQ(window->GetTitle(), "New Macro (alice)");
    EXPECT_EQ(window->GetName(), "Talvera");
    EXPECT_TRUE(window->IsShown());
    // Both fields have to be chat text controls and not plain ones.
    EXPECT_TRUE(wxDynamicCast(window->FindWindow(ID_NEW_MACRO_DEFINITION), CChatTextCtrl));
    EXPECT_TRUE(wxDynamicCast(window->FindWindow(ID_NEW_MACRO_NAME), CChatTextCtrl));
    EXPECT_EQ(wxDynamicCast(window->FindWindow(ID_NEW_MACRO_LABEL), wxStaticText)->GetLabel(), "Macro name:");
    auto* save = wxDynamicCast(window->FindWindow(ID_NEW_MACRO_SAVE), wxButton);
    ASSERT_TRUE(save);
    EXPECT_EQ(save->GetLabel(), "&Save");
    EXPECT_FALSE(save->IsEnabled());
    EXPECT_EQ(wxDynamicCast(window->FindWindow(ID_NEW_MACRO_CANCEL), wxButton)->GetLabel(), "&Cancel");
    // The window opens with the focus in the definition, not in the name.
    EXPECT_EQ(wxWindow::FindFocus(), window->FindWindow(ID_NEW_MACRO_DEFINITION));
}

TEST_F(NewMacroTest, SaveIsEnabledOnlyForANewNameAndADefinition)
{
    struct Case
    {
        const char* Label;
        wxString Name;
        wxString Definition;
        bool Enabled;
    };
    // Names are compared after trimming and with case: "  brb " is the taken "brb", while "BRB" is
    // free. A name of white space only trims to nothing and counts as no name.
    const Case kCases[] = {
        {"a new name", "afk", "away from keys", true},
        {"a name taken exactly", "brb", "x", false},
        {"another case is another name", "BRB", "x", true},
        {"a name taken once trimmed", "  brb ", "x", false},
        {"white space only", "   \t", "x", false},
        {"no definition", "afk", "", false},
        {"nothing", "", "", false},
    };
    // One window serves all the rows. Each row sets both fields, so the button has to be switched
    // off again as well as on.
    CNewMacroDlg* window = Open();
    for (const Case& testCase : kCases) {
        SCOPED_TRACE(testCase.Label);
        Type(window, testCase.Name, testCase.Definition);
        EXPECT_EQ(SaveEnabled(window), testCase.Enabled);
    }
}

TEST_F(NewMacroTest, SavingHandsTheTrimmedMacroOverAndCloses)
{
    CNewMacroDlg* window = Open();
    // The name is trimmed to "sig", but the definition keeps its line breaks, the last one
    // included.
    Type(window, "  sig ", "Alice\nwonderland.example\n");
    Click(window, ID_NEW_MACRO_SAVE);
    // Checked before Settle: the window can no longer be found as soon as the click returns, even
    // if its deletion is still to come.
    EXPECT_EQ(CNewMacroDlg::Find(100), nullptr);
    Settle();
    EXPECT_EQ(m_Received, std::vector<std::string>{"sig=Alice\nwonderland.example\n"});
    // The window never touches the table itself.
    EXPECT_EQ(m_Account->GetPreferences().m_Macros.Find("sig"), nullptr);
}

TEST_F(NewMacroTest, ASecondShowRaisesTheSameWindowWithItsTexts)
{
    CNewMacroDlg* window = Open();
    Type(window, "afk", "away");
    // Opening again returns the same pointer, and the texts typed so far are not reset.
    EXPECT_EQ(Open(), window);
    EXPECT_EQ(Field(window, ID_NEW_MACRO_NAME)->GetValue(), "afk");
    EXPECT_EQ(Field(window, ID_NEW_MACRO_DEFINITION)->GetValue(), "away");
    // Without an account there is no window to show, and null is returned.
    EXPECT_EQ(ShowNewMacroWindow(nullptr, nullptr, &m_Target), nullptr);
    // Once closed, the next one is fresh.
    Click(window, ID_NEW_MACRO_CANCEL);
    CNewMacroDlg* fresh = Open();
    // The pointer is checked only for null. That this is a new window shows in its empty name
    // field.
    EXPECT_NE(fresh, nullptr);
    EXPECT_TRUE(Field(fresh, ID_NEW_MACRO_NAME)->GetValue().empty());
    Settle();
    // Neither the repeated opening nor Cancel sends a macro.
    EXPECT_TRUE(m_Received.empty());
}

// The key preferences of the account decide which form of Enter saves. A form that is not enabled
// is left to the field, where it makes a new line.
TEST_F(NewMacroTest, EnterSavesUnderTheKeyPreferences)
{
    struct Case
    {
        const char* Label;
        bool EnterSends, ShiftEnterSends, CtrlEnterSends;
        bool Shift, Control;
        bool Saves;
    };
    const Case kCases[] = {
        {"Enter with EnterSends", true, false, false, false, false, true},
        {"Shift+Enter with only EnterSends is a new line", true, false, false, true, false, false},
        {"Shift+Enter with ShiftEnterSends", false, true, false, true, false, true},
        {"Ctrl+Enter with CtrlEnterSends", false, false, true, false, true, true},
        {"Enter with nothing set is a new line", false, false, false, false, false, false},
    };
    for (const Case& testCase : kCases) {
        SCOPED_TRACE(testCase.Label);
        m_Received.clear();
        CKeysPreferences& keys = m_Account->GetPreferences().m_Keys;
        // Set before the window opens, so the row holds whenever the window reads them.
        keys.m_EnterSends = testCase.EnterSends;
        keys.m_ShiftEnterSends = testCase.ShiftEnterSends;
        keys.m_CtrlEnterSends = testCase.CtrlEnterSends;
        CNewMacroDlg* window = Open();
        Type(window, "afk", "away");
        const bool consumed = Char(Field(window, ID_NEW_MACRO_DEFINITION), WXK_RETURN, testCase.Shift, testCase.Control);
        // Consuming the key and saving go together: a key that saves must not reach the field as
        // well, and one that does not save must reach it.
        EXPECT_EQ(consumed, testCase.Saves);
        EXPECT_EQ(CNewMacroDlg::Find(100) == nullptr, testCase.Saves);
        Settle();
        EXPECT_EQ(m_Received.size(), testCase.Saves ? 1u : 0u);
        // Rows that do not save leave their window open. It has to go, or the next Open would
        // raise it instead of making a new one.
        if (CNewMacroDlg* open = CNewMacroDlg::Find(100))
            open->Destroy();
        Settle();
    }
    // Other keys go on to the field.
    CNewMacroDlg* window = Open();
    EXPECT_FALSE(Char(Field(window, ID_NEW_MACRO_NAME), 'x'));
}

// Escape closes the window without saving. The second half saves to a receiver that has been
// deleted in the meantime, which must neither crash nor keep the window open.
TEST_F(NewMacroTest, EscapeClosesAndAGoneReceiverIsNoFault)
{
    CNewMacroDlg* window = Open();
    // The hook event goes to the window itself, which is where Escape is caught before a field
    // would see it.
    wxKeyEvent escape(wxEVT_CHAR_HOOK);
    escape.m_keyCode = WXK_ESCAPE;
    escape.SetEventObject(window);
    window->GetEventHandler()->ProcessEvent(escape);
    EXPECT_EQ(CNewMacroDlg::Find(100), nullptr);
    Settle();

    auto target = std::make_unique<wxEvtHandler>();
    window = ShowNewMacroWindow(m_Account.get(), nullptr, target.get());
    Type(window, "afk", "away");
    // The window was given a plain pointer to this object, so it has to notice the deletion by
    // itself before Save sends anything.
    target.reset();
    Click(window, ID_NEW_MACRO_SAVE);
    Settle();
    EXPECT_EQ(CNewMacroDlg::Find(100), nullptr);
}

// ---- Send Password Protection ----

class ChatPasswordTest : public AccountFixture
{
protected:
    // Runs the real dialog; `answer` acts on it once it is up.
    bool Confirm(const std::string& text, std::function<void(wxDialog&)> answer)
    {
        m_Shown = 0;
        // Queued beforehand because ConfirmPasswordSend does not return while its dialog is up;
        // the call then runs inside the dialog's own event loop. If no dialog appears, it runs in
        // Settle, finds nothing modal and leaves m_Shown at 0. The answer is copied in, so it
        // stays valid until then.
        wxTheApp->CallAfter([this, answer] {
            for (wxWindow* window : wxTopLevelWindows)
                if (auto* dialog = dynamic_cast<CChatPasswordDlg*>(window); dialog && dialog->IsModal()) {
                    ++m_Shown;
                    m_Title = dialog->GetTitle();
                    answer(*dialog);
                    // Leaves the loop at once, since the answer may have closed the dialog and
                    // changed the list being walked.
                    return;
                }
        });
        const bool result = ConfirmPasswordSend(nullptr, *m_Account, text);
        // Also uses up the queued call when no dialog came, so that it cannot answer the dialog of
        // a later Confirm.
        Settle();
        return result;
    }
    // Packs a button press as an answer for Confirm, to be carried out once the dialog is there.
    static std::function<void(wxDialog&)> Press(int id)
    {
        return [id](wxDialog& dialog) { Click(&dialog, id); };
    }
    int PWProtect() const { return m_Account->GetPreferences().m_Chat.GetPWProtect(); }

    int m_Shown = 0;
    wxString m_Title;
};

// Tests the decision as a plain function, with no dialog. The setting is 0 for never, 1 for ask
// and 2 for always.
TEST_F(ChatPasswordTest, DecisionsWithoutAsking)
{
    struct Case
    {
        const char* Label;
        int PWProtect;
        std::string Password;
        std::string Text;
        EPasswordSend Decision;
    };
    // The password counts wherever it stands, inside a longer word and in any letter case.
    // "GRÜSSE" alone would not match "Grüße", but "GRÜßE" after it does. A blank inside breaks the
    // match. An empty password would be found in every text, so it matches none. Settings other
    // than 0, 1 and 2 lead to the question, which neither sends nor refuses unasked.
    const Case kCases[] = {
        {"always: not even looked at", 2, "Secret9", "my Secret9", EPasswordSend::Send},
        {"never: refused", 0, "Secret9", "my Secret9", EPasswordSend::Refuse},
        {"ask", 1, "Secret9", "my Secret9", EPasswordSend::Ask},
        {"another letter case counts", 0, "Secret9", "SECRET9!", EPasswordSend::Refuse},
        {"inside a longer word counts", 0, "Secret9", "topsecret9ish", EPasswordSend::Refuse},
        {"letters beyond ASCII fold too", 0, "Grüße", "GRÜSSE oder GRÜßE", EPasswordSend::Refuse},
        {"no password in the text", 0, "Secret9", "Secret 9", EPasswordSend::Send},
        {"an empty password matches nothing", 0, "", "anything", EPasswordSend::Send},
        {"a hand-edited 7 asks", 7, "Secret9", "Secret9", EPasswordSend::Ask},
        {"a hand-edited -1 asks", -1, "Secret9", "Secret9", EPasswordSend::Ask},
        {"text that is no UTF-8 is still examined", 0, "Secret9", "\xff Secret9", EPasswordSend::Refuse},
    };
    for (const Case& testCase : kCases) {
        SCOPED_TRACE(testCase.Label);
        EXPECT_EQ(DecidePasswordSend(testCase.PWProtect, testCase.Password, testCase.Text), testCase.Decision);
    }
}

TEST_F(ChatPasswordTest, DialogAndAnswers)
{
    struct Case
    {
        const char* Label;
        std::function<void(wxDialog&)> Answer;
        bool Sent;
        int PWProtectAfter;
    };
    // Sent as a hook event to the dialog, as in the macro window.
    const auto escape = [](wxDialog& dialog) {
        wxKeyEvent key(wxEVT_CHAR_HOOK);
        key.m_keyCode = WXK_ESCAPE;
        key.SetEventObject(&dialog);
        dialog.GetEventHandler()->ProcessEvent(key);
    };
    const auto closeBox = [](wxDialog& dialog) { dialog.Close(); };
    // Only the two lasting answers change the setting: Never Send to 0 and Always Send to 2.
    // Escape and the close box count as Don't Send and leave it at 1.
    const Case kCases[] = {
        {"Don't Send", Press(ID_PASSWORD_DONT_SEND), false, 1},
        {"Send", Press(ID_PASSWORD_SEND), true, 1},
        {"Never Send", Press(ID_PASSWORD_NEVER_SEND), false, 0},
        {"Always Send", Press(ID_PASSWORD_ALWAYS_SEND), true, 2},
        {"Escape", escape, false, 1},
        {"the close box", closeBox, false, 1},
    };
    for (const Case& testCase : kCases) {
        SCOPED_TRACE(testCase.Label);
        // Set back for every row, because after Never Send or Always Send no dialog would appear
        // and the next row would have nothing to answer.
        m_Account->GetPreferences().m_Chat.SetPWProtect(1);
        EXPECT_EQ(Confirm("here is Secret9", testCase.Answer), testCase.Sent);
        EXPECT_EQ(m_Shown, 1);
        EXPECT_EQ(m_Title, "Send Password Protection (alice)");
        EXPECT_EQ(PWProtect(), testCase.PWProtectAfter);
    }
}

TEST_F(ChatPasswordTest, AnswersLastAsLongAsTheyShould)
{
    // "Send" lets this one go and asks again next time.
    EXPECT_TRUE(Confirm("Secret9", Press(ID_PASSWORD_SEND)));
    EXPECT_FALSE(Confirm("again Secret9", Press(ID_PASSWORD_DONT_SEND)));
    EXPECT_EQ(m_Shown, 1);
    // "Never Send": the next one is refused without a question.
    Confirm("Secret9", Press(ID_PASSWORD_NEVER_SEND));
    // The prepared answer is the opposite of the expected result. Had the dialog appeared, Send
    // would have made this true, so false comes from the stored setting. The checks further down
    // use Don't Send in the same way.
    EXPECT_FALSE(Confirm("Secret9", Press(ID_PASSWORD_SEND)));
    EXPECT_EQ(m_Shown, 0);
    // "Always Send": nothing is examined any more.
    m_Account->GetPreferences().m_Chat.SetPWProtect(1);
    Confirm("Secret9", Press(ID_PASSWORD_ALWAYS_SEND));
    EXPECT_TRUE(Confirm("Secret9", Press(ID_PASSWORD_DONT_SEND)));
    EXPECT_EQ(m_Shown, 0);
    // A text without the password never asks, whatever the setting.
    for (int setting : {0, 1, 2}) {
        m_Account->GetPreferences().m_Chat.SetPWProtect(setting);
        EXPECT_TRUE(Confirm("hello", Press(ID_PASSWORD_DONT_SEND)));
        EXPECT_EQ(m_Shown, 0);
    }
}

TEST_F(ChatPasswordTest, ControlsInTheirOrder)
{
    // Built on the stack and never shown, so the positions below depend on the layout done during
    // construction.
    CChatPasswordDlg dialog(nullptr, *m_Account);
    EXPECT_FALSE(dialog.HasFlag(wxRESIZE_BORDER));
    const struct
    {
        int Id;
        const char* Label;
    } kButtons[] = {{ID_PASSWORD_DONT_SEND, "&Don't Send"},
                    {ID_PASSWORD_NEVER_SEND, "&Never Send"},
                    {ID_PASSWORD_SEND, "&Send"},
                    {ID_PASSWORD_ALWAYS_SEND, "&Always Send"}};
    // Starts below 0 so that a first button at the very left edge passes.
    int previousX = -1;
    for (const auto& expected : kButtons) {
        auto* button = wxDynamicCast(dialog.FindWindow(expected.Id), wxButton);
        ASSERT_TRUE(button) << expected.Label;
        EXPECT_EQ(button->GetLabel(), expected.Label);
        // The order is checked by position, left to right, because that is what the user sees.
        // Don't Send comes first.
        EXPECT_GT(button->GetPosition().x, previousX);
        previousX = button->GetPosition().x;
    }
    std::vector<wxString> texts;
    // Children are listed in the order they were created, so this fixes the wording and the
    // sequence of the texts together.
    for (wxWindow* child : dialog.GetChildren())
        if (auto* text = dynamic_cast<wxStaticText*>(child))
            texts.push_back(text->GetLabel());
    EXPECT_EQ(texts, (std::vector<wxString>{
                         "The message that you are sending contains your Talvera password, which you usually want "
                         "to keep private.",
                         "Do you still want to send this message?",
                         "Note: Talvera administrators will never ask for your Talvera password."}));
}

} // namespace
