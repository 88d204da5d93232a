// The away message editor under Xvfb with Alice logged in: its forms, when its box and button are
// enabled, saving under a title, its three error boxes, the keys that set the message, the result
// its opener receives, and the extended away record that reaches the test server.
#include "PresenceWindowFixture.h"

#include "contacts/AwayMessageDlg.h"
#include "contacts/ContactWindowEvents.h"
#include "contacts/ContactWindowServices.h"
#include "contacts/PresenceWindows.h"
#include "core/AwayMessageStore.h"
#include "core/ChatTextCtrl.h"
#include "layouts/PresenceLayouts.h"
#include "session/DispatchHandlers.h"

#include <wx/checkbox.h>
#include <wx/frame.h>

using TestSupport::PumpUntil;

// Editors opened by OpenNew and OpenEdit answer to m_Target, whose handler writes each result as
// "title=message" into m_Results. An untitled message therefore starts with "=".
class AwayMessageEditorTest : public PresenceWindowFixture
{
protected:
    void SetUp() override
    {
        PresenceWindowFixture::SetUp();
        // Both calls return references to shared objects. They are copied before
        // InstallPresenceWindows runs, so that TearDown can put back what was there and other
        // tests are not affected.
        m_SavedServices = GetContactWindowServices();
        m_SavedHandlers = GetDispatchHandlers();
        InstallPresenceWindows();
        m_Target.Bind(EVT_AWAY_MESSAGES_CHANGED, [this](CSessionEvent& event) {
            EXPECT_EQ(event.GetId(), 0);
            // TakePayload hands the message over to the caller, so it can be taken only once, and
            // the unique_ptr frees it here.
            if (std::unique_ptr<CAwayMessage> message = event.TakePayload<CAwayMessage>())
                m_Results.push_back(message->GetTitle().utf8_string() + "=" + message->GetMessage().utf8_string());
        });
        // "Lunch" is in the store at the start of every test; the tests use it as the title
        // already saved and include it in their counts.
        Saved().Add("Lunch", "Out for lunch");
        // A text none of the tests type, so a record that carried the account's message instead of
        // the editor's would stand out.
        Account().SetAwayMessage("whatever the account had");
    }
    void TearDown() override
    {
        // Assigned through the returned references, while the fixture below is still up.
        GetContactWindowServices() = m_SavedServices;
        GetDispatchHandlers() = m_SavedHandlers;
        PresenceWindowFixture::TearDown();
    }

    CAwayMessageStore& Saved() { return Account().GetPreferences().m_AwayMessages; }
    // The pointer is only borrowed. Once the message has been set, the window closes and is
    // deleted, so a test asks IsOpen before it touches the editor again.
    CAwayMessageDlg* OpenNew(bool saveMode = false)
    {
        auto* editor = new CAwayMessageDlg(Account(), saveMode, nullptr, &m_Target);
        editor->Show();
        Settle();
        return editor;
    }
    // The constructor with a title and a text makes the editing form; an empty title is allowed
    // and leaves the title field open for typing.
    CAwayMessageDlg* OpenEdit(const std::string& title, const std::string& text)
    {
        auto* editor = new CAwayMessageDlg(Account(), title, text, nullptr, &m_Target);
        editor->Show();
        Settle();
        return editor;
    }
    static wxTextCtrl* Field(wxWindow* editor, int id) { return wxDynamicCast(editor->FindWindow(id), wxTextCtrl); }
    static void Type(wxWindow* editor, const wxString& message, const wxString& title)
    {
        // Each SetValue sends a text event, so the box and the button are up to date on return.
        // Both fields are always replaced: an empty title clears the one that was there.
        Field(editor, ID_AWAY_EDITOR_MESSAGE)->SetValue(message);
        Field(editor, ID_AWAY_EDITOR_TITLE)->SetValue(title);
    }
    static bool StoreEnabled(wxWindow* editor) { return editor->FindWindow(ID_AWAY_EDITOR_STORE)->IsEnabled(); }
    static bool SetEnabled(wxWindow* editor) { return editor->FindWindow(ID_AWAY_EDITOR_SET)->IsEnabled(); }
    static void Check(wxWindow* editor, bool checked)
    {
        // Unlike the text fields, a check box sends no event from SetValue, so what counts is its
        // state when the button is pressed.
        wxDynamicCast(editor->FindWindow(ID_AWAY_EDITOR_STORE), wxCheckBox)->SetValue(checked);
    }
    // A character as the field sees it; it goes to the window first.
    static void Char(wxWindow* field, int code, bool shift, bool control, bool alt)
    {
        // The modifiers are given explicitly and the real keyboard is not asked. The event is
        // handled before the call returns, but the closing it may cause is finished later, which
        // is why callers go through IsOpen.
        wxKeyEvent key(wxEVT_CHAR);
        key.m_keyCode = code;
        key.SetShiftDown(shift);
        key.SetControlDown(control);
        key.SetAltDown(alt);
        key.SetEventObject(field);
        field->GetEventHandler()->ProcessEvent(key);
    }
    // The editor may already be deleted, so its address is only compared with the living top-level
    // windows and never followed. A window that is waiting for its deletion counts as closed.
    bool IsOpen(CAwayMessageDlg* editor)
    {
        Settle();
        for (wxWindow* window : wxTopLevelWindows)
            if (window == editor)
                return !window->IsBeingDeleted();
        return false;
    }
    // Finds an editor that was opened through the services, which return no pointer to it. A
    // second open editor fails the test, and null means there is none.
    static CAwayMessageDlg* OnlyEditor()
    {
        CAwayMessageDlg* found = nullptr;
        for (wxWindow* window : wxTopLevelWindows)
            if (auto* editor = dynamic_cast<CAwayMessageDlg*>(window); editor && !editor->IsBeingDeleted()) {
                EXPECT_FALSE(found);
                found = editor;
            }
        return found;
    }
    // The extended away records the server has received, as (first field, text).
    std::vector<std::pair<std::int32_t, std::string>> StoredRecords()
    {
        std::vector<std::pair<std::int32_t, std::string>> records;
        // A record is 2056 bytes: a number at 0 and the text from 8 on, 8 + 2048 = 2056. One of
        // another size is reported and then skipped, so nothing is read past its end.
        for (const std::vector<std::uint8_t>& bytes : m_Service.GetWrites(TestSupport::kTestRequestExtAwaySet)) {
            EXPECT_EQ(bytes.size(), 2056u);
            if (bytes.size() == 2056u)
                records.emplace_back(TestSupport::CTestServer::GetInt32(bytes.data()),
                                     TestSupport::CTestContactService::GetText(bytes.data() + 8, 2048));
        }
        return records;
    }

    wxEvtHandler m_Target;
    std::vector<std::string> m_Results;
    CContactWindowServices m_SavedServices;
    CDispatchHandlers m_SavedHandlers;
};

TEST_F(AwayMessageEditorTest, TheForms)
{
    CAwayMessageDlg* fresh = OpenNew();
    EXPECT_EQ(fresh->GetTitle(), "New Away Message (Alice)");
    EXPECT_EQ(fresh->GetName(), "Talvera");
    EXPECT_TRUE(dynamic_cast<CChatTextCtrl*>(fresh->FindWindow(ID_AWAY_EDITOR_MESSAGE)));
    EXPECT_TRUE(dynamic_cast<CChatTextCtrl*>(fresh->FindWindow(ID_AWAY_EDITOR_TITLE)));
    EXPECT_EQ(fresh->FindWindow(ID_AWAY_EDITOR_SET)->GetLabel(), "&Set Away");
    EXPECT_EQ(fresh->FindWindow(ID_AWAY_EDITOR_STORE)->GetLabel(), "S&tore to server as extended away message");
    // With no message there is nothing to set or store, so both controls start disabled.
    EXPECT_FALSE(StoreEnabled(fresh));
    EXPECT_FALSE(SetEnabled(fresh));
    EXPECT_TRUE(Field(fresh, ID_AWAY_EDITOR_TITLE)->IsEnabled());
    EXPECT_EQ(wxWindow::FindFocus(), fresh->FindWindow(ID_AWAY_EDITOR_MESSAGE));

    EXPECT_EQ(OpenNew(true)->FindWindow(ID_AWAY_EDITOR_SET)->GetLabel(), "&Save");

    struct Case
    {
        const char* Name;
        std::string Title;
        std::string Text;
        std::string Shown;
        bool TitleEnabled;
    };
    // The store wins over the text handed in, as the "stale copy" row shows. Any given title locks
    // the title field, even one no longer in the store; only an untitled message may still be
    // named.
    const Case kCases[] = {
        {"a saved title shows the saved text", "Lunch", "stale copy", "Out for lunch", false},
        {"a title no longer saved shows the given text", "Dentist", "At the dentist", "At the dentist", false},
        {"no title", "", "Just out", "Just out", true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.Name);
        CAwayMessageDlg* editor = OpenEdit(c.Title, c.Text);
        EXPECT_EQ(editor->GetTitle(), "Edit Away Message (Alice)");
        EXPECT_EQ(Field(editor, ID_AWAY_EDITOR_TITLE)->GetValue(), c.Title);
        EXPECT_EQ(Field(editor, ID_AWAY_EDITOR_MESSAGE)->GetValue(), c.Shown);
        EXPECT_EQ(Field(editor, ID_AWAY_EDITOR_TITLE)->IsEnabled(), c.TitleEnabled);
        // Set is enabled here even for "Lunch", which a new message may not use as its title:
        // editing is meant to replace the saved text.
        EXPECT_TRUE(SetEnabled(editor));
        EXPECT_TRUE(StoreEnabled(editor));
    }
}

TEST_F(AwayMessageEditorTest, BoxAndButtonFollowWhatIsTyped)
{
    struct Case
    {
        const char* Name;
        std::string Message;
        std::string Title;
        bool Store;
        bool Set;
    };
    // The two controls follow different rules. A title already saved blocks setting but not
    // storing, and it is compared without outer blanks but with its case. A message over 900
    // characters blocks storing but not setting.
    const Case kCases[] = {
        {"a message", "Out", "", true, true},
        {"white space only", "  \n\t ", "", false, false},
        {"a saved title", "Out", "Lunch", true, false},
        {"the saved title with blanks", "Out", " Lunch ", true, false},
        {"another case is another title", "Out", "lunch", true, true},
        {"the title cleared again", "Out", "", true, true},
        {"900 characters", std::string(900, 'a'), "", true, true},
        {"901 characters", std::string(901, 'a'), "", false, true},
    };
    // One editor goes through all rows, so each row also shows that a control comes back after the
    // row before had switched it off.
    CAwayMessageDlg* editor = OpenNew();
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.Name);
        Type(editor, wxString::FromUTF8(c.Message), wxString::FromUTF8(c.Title));
        EXPECT_EQ(StoreEnabled(editor), c.Store);
        EXPECT_EQ(SetEnabled(editor), c.Set);
    }
}

TEST_F(AwayMessageEditorTest, SaveModeNeedsATitleAndNeverStores)
{
    CAwayMessageDlg* editor = OpenNew(true);
    Type(editor, "At the dentist", "");
    // The message is short enough to be stored, so it is the save mode alone that keeps the box
    // off.
    EXPECT_FALSE(StoreEnabled(editor));
    EXPECT_FALSE(SetEnabled(editor));
    // Enter must not get round the disabled button: without a title the window stays and no result
    // is sent.
    Char(Field(editor, ID_AWAY_EDITOR_MESSAGE), WXK_RETURN, false, false, false);
    EXPECT_TRUE(IsOpen(editor));
    EXPECT_TRUE(m_Results.empty());

    Type(editor, "At the dentist", "Dentist");
    EXPECT_FALSE(StoreEnabled(editor));
    Click(editor, ID_AWAY_EDITOR_SET);
    EXPECT_FALSE(IsOpen(editor));
    EXPECT_EQ(m_Results, (std::vector<std::string>{"Dentist=At the dentist"}));
    // ASSERT and not EXPECT, because the next line follows the pointer that Find returns.
    ASSERT_TRUE(Saved().Find("Dentist"));
    EXPECT_EQ(Saved().Find("Dentist")->GetMessage(), "At the dentist");
    // Gives a request sent by mistake the time to reach the server before the count is taken.
    Settle();
    EXPECT_EQ(m_Server.CountHeaders(TestSupport::kTestRequestExtAwaySet), 0);
}

TEST_F(AwayMessageEditorTest, SavingUnderATitle)
{
    struct Case
    {
        const char* Name;
        // Stored as a function so that the editor opens in its row's turn and sees the store as
        // the earlier rows left it.
        std::function<CAwayMessageDlg*()> Open;
        wxString Message;
        wxString Title; // typed into an enabled title field; empty: left as it is
        std::string Result;
        std::string SavedTitle;
        std::string SavedText;
    };
    const Case kCases[] = {
        {"new, titled", [this] { return OpenNew(); }, "Gone", "Gym", "Gym=Gone", "Gym", "Gone"},
        {"new, untitled: nothing saved", [this] { return OpenNew(); }, "Gone again", "", "=Gone again", "", ""},
        {"editing replaces the saved text", [this] { return OpenEdit("Lunch", ""); }, "Long lunch", "",
         "Lunch=Long lunch", "Lunch", "Long lunch"},
        {"editing a title no longer saved saves it anew", [this] { return OpenEdit("Meeting", "In a meeting"); },
         "In a long meeting", "", "Meeting=In a long meeting", "Meeting", "In a long meeting"},
        {"editing without a title: a title typed saves it", [this] { return OpenEdit("", "Out"); }, "Out", "Errands",
         "Errands=Out", "Errands", "Out"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.Name);
        m_Results.clear();
        CAwayMessageDlg* editor = c.Open();
        // The fields are set one by one instead of through Type, which would clear the title of an
        // editing window when the row gives none.
        Field(editor, ID_AWAY_EDITOR_MESSAGE)->SetValue(c.Message);
        if (!c.Title.empty())
            Field(editor, ID_AWAY_EDITOR_TITLE)->SetValue(c.Title);
        Click(editor, ID_AWAY_EDITOR_SET);
        EXPECT_FALSE(IsOpen(editor));
        EXPECT_EQ(m_Results, (std::vector<std::string>{c.Result}));
        if (!c.SavedTitle.empty()) {
            ASSERT_TRUE(Saved().Find(wxString::FromUTF8(c.SavedTitle)));
            EXPECT_EQ(Saved().Find(wxString::FromUTF8(c.SavedTitle))->GetMessage(), c.SavedText);
        }
    }
    // Lunch from SetUp with its text replaced, and Gym, Meeting and Errands added: four. The
    // untitled message added nothing.
    EXPECT_EQ(Saved().GetCount(), 4u);
}

TEST_F(AwayMessageEditorTest, ErrorBoxesLeaveTheWindowAsItWas)
{
    struct Case
    {
        const char* Name;
        std::function<void(CAwayMessageDlg*)> Prepare;
        const char* Caption;
    };
    // Every row starts from a state in which the message could be set and changes it afterwards,
    // so the check has to be made again at the press. In the second row the box is checked at 3
    // characters and stays checked when 901 switch it off. In the third the store changes behind
    // the editor without any text event.
    const Case kCases[] = {
        {"stored while detached",
         [this](CAwayMessageDlg* editor) {
             Type(editor, "Out", "");
             Check(editor, true);
             Account().SetDetached(true);
         },
         "Error: Cannot Set Extended Away Message"},
        {"grown past 900 after checking",
         [](CAwayMessageDlg* editor) {
             Type(editor, "Out", "");
             Check(editor, true);
             Type(editor, wxString(901, 'a'), "");
         },
         "Error: Extended Away Message Too Long"},
        {"the title was saved meanwhile",
         [this](CAwayMessageDlg* editor) {
             Type(editor, "Out", "Gym");
             Saved().Add("Gym", "elsewhere");
         },
         "Error: Cannot Set Away Message"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.Name);
        m_ErrorBoxes.clear();
        CAwayMessageDlg* editor = OpenNew();
        c.Prepare(editor);
        // Read after Prepare, so the comparison below is with the text at the moment of the press.
        const wxString message = Field(editor, ID_AWAY_EDITOR_MESSAGE)->GetValue();
        Click(editor, ID_AWAY_EDITOR_SET);
        // Attached again before the checks, so the next row does not start detached.
        Account().SetDetached(false);
        ASSERT_EQ(m_ErrorBoxes.size(), 1u);
        EXPECT_EQ(m_ErrorBoxes[0].Caption, c.Caption);
        EXPECT_TRUE(IsOpen(editor));
        EXPECT_EQ(Field(editor, ID_AWAY_EDITOR_MESSAGE)->GetValue(), message);
        EXPECT_TRUE(m_Results.empty());
        // An error leaves the window open, so each row removes its own.
        editor->Destroy();
    }
    Settle();
    EXPECT_EQ(m_Server.CountHeaders(TestSupport::kTestRequestExtAwaySet), 0);
}

TEST_F(AwayMessageEditorTest, EnterSetsTheMessageAsTheKeysPreferencesSay)
{
    struct Case
    {
        const char* Name;
        bool EnterSends, ShiftEnterSends, CtrlEnterSends;
        bool Shift, Control, Alt;
        int Code;
        bool Sets;
    };
    // Each modifier has its own switch, and plain Enter does not stand in for it. Control is
    // looked at before Alt: Ctrl+Alt+Enter still sets the message, while Alt+Enter does not even
    // with all three switches on.
    const Case kCases[] = {
        {"plain Enter", true, false, false, false, false, false, WXK_RETURN, true},
        {"line feed", true, false, false, false, false, false, '\n', true},
        {"plain Enter, switched off", false, false, false, false, false, false, WXK_RETURN, false},
        {"Shift+Enter without ShiftEnterSends", true, false, false, true, false, false, WXK_RETURN, false},
        {"Shift+Enter with ShiftEnterSends", false, true, false, true, false, false, WXK_RETURN, true},
        {"Ctrl+Enter with CtrlEnterSends", false, false, true, false, true, false, WXK_RETURN, true},
        {"Ctrl+Alt+Enter with CtrlEnterSends", false, false, true, false, true, true, WXK_RETURN, true},
        {"Alt+Enter", true, true, true, false, false, true, WXK_RETURN, false},
        {"another key", true, true, true, false, false, false, 'a', false},
    };
    // A reference into the account's live preferences, so the values written in the loop are the
    // ones the next editor works with.
    CKeysPreferences& keys = Account().GetPreferences().m_Keys;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.Name);
        keys.m_EnterSends = c.EnterSends;
        keys.m_ShiftEnterSends = c.ShiftEnterSends;
        keys.m_CtrlEnterSends = c.CtrlEnterSends;
        m_Results.clear();
        CAwayMessageDlg* editor = OpenNew();
        Type(editor, "Out", "");
        // Sent to the title field, since Enter has to work there too and not only in the message
        // field.
        Char(Field(editor, ID_AWAY_EDITOR_TITLE), c.Code, c.Shift, c.Control, c.Alt);
        EXPECT_EQ(!IsOpen(editor), c.Sets);
        EXPECT_EQ(m_Results.size(), c.Sets ? 1u : 0u);
        // An editor that Enter closed is already gone or going; only one still open may be
        // destroyed here.
        if (IsOpen(editor))
            editor->Destroy();
    }
}

TEST_F(AwayMessageEditorTest, StoredOnTheServerWithTheTextSetHere)
{
    // The main window's own editor: the account's one "New Away Message" window.
    CAwayMessageDlg* editor = ShowAwayMessageDlg(&Account(), nullptr);
    // Asking again returns the window that is already open instead of making a second one.
    EXPECT_EQ(ShowAwayMessageDlg(&Account(), nullptr), editor);
    EXPECT_EQ(CAwayMessageDlg::Find(kAlice), editor);
    // The euro sign is three bytes in UTF-8, so the comparison below also shows that the text
    // reaches the server in that encoding.
    const std::string typed = "Back at five \xE2\x82\xAC";
    Type(editor, wxString::FromUTF8(typed), "");
    Check(editor, true);
    Click(editor, ID_AWAY_EDITOR_SET);
    // Find stops returning the editor at once, with no pass through the event loop in between.
    EXPECT_EQ(CAwayMessageDlg::Find(kAlice), nullptr);
    ASSERT_TRUE(PumpUntil([&] { return m_Status.HasText("Extended Away Success"); }));
    // The status text and the server's record arrive independently of each other, so each has its
    // own wait.
    ASSERT_TRUE(PumpUntil([&] { return StoredRecords().size() == 1; }));
    EXPECT_EQ(StoredRecords()[0], std::make_pair(kAlice, typed));

    // The contact tree's form: a window of its own that answers the tree, and the record carries
    // what was typed there, not the account's away message.
    wxFrame tree(nullptr, wxID_ANY, "tree");
    std::vector<std::string> treeResults;
    tree.Bind(EVT_AWAY_MESSAGES_CHANGED, [&](CSessionEvent& event) {
        if (std::unique_ptr<CAwayMessage> message = event.TakePayload<CAwayMessage>())
            treeResults.push_back(message->GetMessage().utf8_string());
    });
    // The empty string opens the editor without a text, and the tree is passed as the window to
    // answer.
    GetContactWindowServices().m_ShowAwayMessageEditor(Account(), &tree, std::string());
    Settle();
    CAwayMessageDlg* treeEditor = OnlyEditor();
    ASSERT_TRUE(treeEditor);
    // The tree's editor is not registered as the account's own window, so both can be open without
    // one being taken for the other.
    EXPECT_EQ(CAwayMessageDlg::Find(kAlice), nullptr);
    Type(treeEditor, "Only for Bob", "");
    Check(treeEditor, true);
    Click(treeEditor, ID_AWAY_EDITOR_SET);
    // The service keeps earlier records, so this second one is at index 1.
    ASSERT_TRUE(PumpUntil([&] { return StoredRecords().size() == 2; }));
    EXPECT_EQ(StoredRecords()[1], std::make_pair(kAlice, std::string("Only for Bob")));
    EXPECT_EQ(treeResults, (std::vector<std::string>{"Only for Bob"}));
    // The later record has replaced the first as the account's extended away text.
    EXPECT_EQ(m_Service.GetExtendedAway(kAlice).value_or(""), "Only for Bob");
}

TEST_F(AwayMessageEditorTest, EditingThroughTheServicesAnswersTheWindowThatAsked)
{
    wxFrame tree(nullptr, wxID_ANY, "tree");
    std::vector<std::string> treeResults;
    tree.Bind(EVT_AWAY_MESSAGES_CHANGED, [&](CSessionEvent& event) {
        if (std::unique_ptr<CAwayMessage> message = event.TakePayload<CAwayMessage>())
            treeResults.push_back(message->GetTitle().utf8_string() + "=" + message->GetMessage().utf8_string());
    });
    // "Custom" is not in the store, so the editor shows the text passed here.
    GetContactWindowServices().m_EditAwayMessage(Account(), &tree, "Custom", "For the family");
    Settle();
    CAwayMessageDlg* editor = OnlyEditor();
    ASSERT_TRUE(editor);
    EXPECT_EQ(Field(editor, ID_AWAY_EDITOR_MESSAGE)->GetValue(), "For the family");
    Click(editor, ID_AWAY_EDITOR_SET);
    Settle();
    // Pressing the button without typing returns the message unchanged, under its title, to the
    // frame that asked for it.
    EXPECT_EQ(treeResults, (std::vector<std::string>{"Custom=For the family"}));
}
