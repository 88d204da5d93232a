// "Macros" with its real controls, working on the account's macro table in place: choosing,
// editing and renaming, the three questions on leaving with an edit that cannot be stored,
// removals and the neighbour shown after them, and new macros from the New Macro window.
#include "core/MacroTable.h"
#include "tests/preferences/ConversationPagesFixture.h"

namespace {

class MacrosPageTest : public ConversationPagesFixture
{
protected:
    CClientCore& Alice()
    {
        CClientCore& alice = MakeAccount("alice", 7);
        CMacroTable& macros = alice.GetPreferences().m_Macros;
        macros.Add("brb", "be right back");
        macros.Add("lol", "laughing out loud");
        macros.Add("afk", "away from keyboard");
        return alice;
    }
    static CMacroTable& Macros(CClientCore& account) { return account.GetPreferences().m_Macros; }
    static std::string Definition(CClientCore& account, const std::string& name)
    {
        const CMacro* macro = Macros(account).Find(name);
        return macro ? macro->GetDefinition() : "<none>";
    }
    // The list position of a name.
    static int At(CPreferencesDlg* dialog, const std::string& name)
    {
        return Control<wxListBox>(Page(dialog), ID_MACROS_PAGE_LIST)->FindString(wxString::FromUTF8(name), true);
    }
    static void PickMacro(CPreferencesDlg* dialog, const std::string& name)
    {
        const int at = At(dialog, name);
        ASSERT_NE(at, wxNOT_FOUND) << name;
        Pick(Page(dialog), ID_MACROS_PAGE_LIST, at);
    }
    static bool ListEnabled(CPreferencesDlg* dialog) { return Enabled(dialog, ID_MACROS_PAGE_LIST); }
    static bool RemoveEnabled(CPreferencesDlg* dialog) { return Enabled(dialog, ID_MACROS_PAGE_REMOVE); }
    std::vector<std::string> Captions() const
    {
        std::vector<std::string> captions;
        for (const CAsked& asked : m_Asked)
            captions.push_back(asked.Caption);
        return captions;
    }
};

TEST_F(MacrosPageTest, TheTableIsListedByNameAndNothingIsUndoneOrRestored)
{
    CClientCore& alice = Alice();
    const std::string before = Stored(Macros(alice));
    CPreferencesDlg* dialog = OpenAt(alice, "Macros");
    EXPECT_EQ(Entries(Page(dialog), ID_MACROS_PAGE_LIST), (std::vector<std::string>{"afk", "brb", "lol"}));
    auto* list = Control<wxListBox>(Page(dialog), ID_MACROS_PAGE_LIST);
    for (unsigned index = 0; index < list->GetCount(); ++index)
        EXPECT_EQ(list->GetClientData(index), Macros(alice).Find(list->GetString(index).utf8_string()));
    EXPECT_FALSE(dialog->GetUndoButton()->IsEnabled());
    EXPECT_FALSE(dialog->GetRestoreDefaultsButton()->IsEnabled());
    // Nothing chosen: the editor and "&Remove" are off.
    for (int id : {ID_MACROS_PAGE_NAME, ID_MACROS_PAGE_DEFINITION, ID_MACROS_PAGE_REMOVE})
        EXPECT_FALSE(Enabled(dialog, id)) << id;
    Leave(dialog);
    EXPECT_EQ(Stored(Macros(alice)), before);
    EXPECT_TRUE(m_Asked.empty());
}

TEST_F(MacrosPageTest, AnEditReachesTheTableWhenAnotherMacroIsChosenOrThePageGoes)
{
    CClientCore& alice = Alice();
    const CMacro* brb = Macros(alice).Find("brb");
    CPreferencesDlg* dialog = OpenAt(alice, "Macros");
    PickMacro(dialog, "brb");
    EXPECT_EQ(Text(dialog, ID_MACROS_PAGE_NAME), "brb");
    EXPECT_EQ(Text(dialog, ID_MACROS_PAGE_DEFINITION), "be right back");
    for (int id : {ID_MACROS_PAGE_NAME, ID_MACROS_PAGE_DEFINITION, ID_MACROS_PAGE_REMOVE})
        EXPECT_TRUE(Enabled(dialog, id)) << id;

    // Only the definition: stored under the same name when another macro is chosen.
    Type(Page(dialog), ID_MACROS_PAGE_DEFINITION, "back in five");
    EXPECT_EQ(Definition(alice, "brb"), "be right back");
    PickMacro(dialog, "lol");
    EXPECT_EQ(Definition(alice, "brb"), "back in five");
    EXPECT_EQ(Text(dialog, ID_MACROS_PAGE_NAME), "lol");

    // A name typed with blanks around it is stored without them; the field keeps what was typed.
    PickMacro(dialog, "brb");
    Type(Page(dialog), ID_MACROS_PAGE_NAME, "  bib  ");
    EXPECT_TRUE(ListEnabled(dialog));
    Leave(dialog);
    EXPECT_EQ(Definition(alice, "bib"), "back in five");
    EXPECT_EQ(Macros(alice).Find("bib"), brb); // the same record
    EXPECT_EQ(Macros(alice).Find("brb"), nullptr);
    EXPECT_TRUE(m_Asked.empty());

    // Renamed while another is chosen: the list shows the new name in its sorted place.
    Select(*dialog, "Macros");
    PickMacro(dialog, "lol");
    Type(Page(dialog), ID_MACROS_PAGE_NAME, " zzz ");
    EXPECT_EQ(Text(dialog, ID_MACROS_PAGE_NAME), " zzz ");
    PickMacro(dialog, "afk");
    EXPECT_EQ(Entries(Page(dialog), ID_MACROS_PAGE_LIST), (std::vector<std::string>{"afk", "bib", "zzz"}));
    EXPECT_EQ(Chosen(Page(dialog), ID_MACROS_PAGE_LIST), std::optional<std::string>("afk"));
    EXPECT_EQ(Definition(alice, "zzz"), "laughing out loud");
    // Shown again, the name has no blanks.
    PickMacro(dialog, "zzz");
    EXPECT_EQ(Text(dialog, ID_MACROS_PAGE_NAME), "zzz");

    // Names that differ only in case stay apart in the list's choice.
    Macros(alice).Add("AFK", "away from keys");
    Leave(dialog);
    Select(*dialog, "Macros");
    PickMacro(dialog, "zzz");
    Type(Page(dialog), ID_MACROS_PAGE_NAME, "yyy");
    PickMacro(dialog, "AFK");
    EXPECT_EQ(Chosen(Page(dialog), ID_MACROS_PAGE_LIST), std::optional<std::string>("AFK"));
    EXPECT_EQ(Text(dialog, ID_MACROS_PAGE_DEFINITION), "away from keys");
}

TEST_F(MacrosPageTest, AnEditThatCannotBeStoredLocksTheListAndLeavingAsks)
{
    CClientCore& alice = Alice();
    const std::string before = Stored(Macros(alice));
    CPreferencesDlg* dialog = OpenAt(alice, "Macros");
    PickMacro(dialog, "brb");

    struct Case
    {
        const char* m_Name;
        const char* m_Definition;
        const char* m_Caption;
        const char* m_Text;
    };
    const Case kCases[] = {
        {"lol", "be right back", "Error: Cannot Duplicate Macro",
         "A macro cannot be saved with the same name as another macro.\nDo you want to discard your changes?"},
        {"  ", "be right back", "Error: Missing Macro Name",
         "A macro cannot be saved with an empty name.\nDo you want to discard your changes?"},
        {"brb", " ", "Error: Missing Macro Definition",
         "A macro cannot be saved with an empty defintion.\nDo you want to discard your changes?"},
    };
    for (const Case& test : kCases) {
        Type(Page(dialog), ID_MACROS_PAGE_NAME, test.m_Name);
        Type(Page(dialog), ID_MACROS_PAGE_DEFINITION, test.m_Definition);
        EXPECT_FALSE(ListEnabled(dialog)) << test.m_Caption;
        EXPECT_FALSE(RemoveEnabled(dialog)) << test.m_Caption;
        // No: the user stays on the page with the edit.
        m_Asked.clear();
        m_Answers = {false};
        Leave(dialog);
        ASSERT_EQ(m_Asked.size(), 1u);
        EXPECT_EQ(m_Asked[0].Caption, test.m_Caption);
        EXPECT_EQ(m_Asked[0].Text, test.m_Text);
        EXPECT_EQ(m_Asked[0].Icon, wxICON_ERROR);
        EXPECT_EQ(dialog->GetSelectedPageName(), "Macros");
        EXPECT_EQ(Text(dialog, ID_MACROS_PAGE_NAME), test.m_Name);
    }
    // Storable again: the list comes back.
    Type(Page(dialog), ID_MACROS_PAGE_DEFINITION, "be right back");
    EXPECT_TRUE(ListEnabled(dialog));
    EXPECT_TRUE(RemoveEnabled(dialog));

    // Yes: the edit is dropped and both macros stay as they were.
    Type(Page(dialog), ID_MACROS_PAGE_NAME, "lol");
    m_Answers = {true};
    Leave(dialog);
    EXPECT_EQ(dialog->GetSelectedPageName(), "Client");
    EXPECT_EQ(Stored(Macros(alice)), before);
}

TEST_F(MacrosPageTest, ARemovalAsksAndShowsTheNeighbour)
{
    CClientCore& alice = Alice();
    CPreferencesDlg* dialog = OpenAt(alice, "Macros");
    PickMacro(dialog, "lol");
    m_Answers = {false};
    Click(Page(dialog), ID_MACROS_PAGE_REMOVE);
    ASSERT_EQ(m_Asked.size(), 1u);
    EXPECT_EQ(m_Asked[0].Caption, "Are You Sure?");
    EXPECT_EQ(m_Asked[0].Text, "Are you sure you want to remove the macro lol?");
    EXPECT_EQ(m_Asked[0].Icon, wxICON_QUESTION);
    EXPECT_NE(Macros(alice).Find("lol"), nullptr);

    // The last one goes: the one before it is shown.
    m_Answers = {true};
    Click(Page(dialog), ID_MACROS_PAGE_REMOVE);
    EXPECT_EQ(Macros(alice).Find("lol"), nullptr);
    EXPECT_EQ(Entries(Page(dialog), ID_MACROS_PAGE_LIST), (std::vector<std::string>{"afk", "brb"}));
    EXPECT_EQ(Chosen(Page(dialog), ID_MACROS_PAGE_LIST), std::optional<std::string>("brb"));
    EXPECT_EQ(Text(dialog, ID_MACROS_PAGE_DEFINITION), "be right back");

    // The first one goes: the next one moves into its place.
    PickMacro(dialog, "afk");
    m_Answers = {true};
    Click(Page(dialog), ID_MACROS_PAGE_REMOVE);
    EXPECT_EQ(Chosen(Page(dialog), ID_MACROS_PAGE_LIST), std::optional<std::string>("brb"));
    EXPECT_EQ(Text(dialog, ID_MACROS_PAGE_NAME), "brb");

    // A macro that left the table meanwhile cannot be removed.
    Macros(alice).Remove("brb");
    m_Answers = {true};
    Click(Page(dialog), ID_MACROS_PAGE_REMOVE);
    ASSERT_EQ(m_Errors.size(), 1u);
    EXPECT_EQ(m_Errors[0].Caption, "Error: Couldn't Remove Macro");
    EXPECT_EQ(m_Errors[0].Text,
              "The specified macro could not be removed for an unknown reason.  Please submit a bug report.");
    EXPECT_EQ(Entries(Page(dialog), ID_MACROS_PAGE_LIST), std::vector<std::string>{"brb"});

    // The only one goes: the editor is empty and off.
    Macros(alice).Add("brb", "be right back");
    Leave(dialog);
    Select(*dialog, "Macros");
    PickMacro(dialog, "brb");
    m_Answers = {true};
    Click(Page(dialog), ID_MACROS_PAGE_REMOVE);
    EXPECT_EQ(Macros(alice).GetCount(), 0u);
    EXPECT_TRUE(Entries(Page(dialog), ID_MACROS_PAGE_LIST).empty());
    for (int id : {ID_MACROS_PAGE_NAME, ID_MACROS_PAGE_DEFINITION}) {
        EXPECT_FALSE(Enabled(dialog, id)) << id;
        EXPECT_EQ(Text(dialog, id), "") << id;
    }
    EXPECT_FALSE(RemoveEnabled(dialog));
}

TEST_F(MacrosPageTest, ANewMacroFromTheNewMacroWindowIsListedUnlessItsNameWasTakenMeanwhile)
{
    CClientCore& alice = Alice();
    CPreferencesDlg* dialog = OpenAt(alice, "Macros");
    PickMacro(dialog, "afk");
    Click(Page(dialog), ID_MACROS_PAGE_ADD);
    CNewMacroDlg* window = CNewMacroDlg::Find(7);
    ASSERT_TRUE(window);
    Type(window, ID_NEW_MACRO_NAME, "ttyl");
    Type(window, ID_NEW_MACRO_DEFINITION, "talk to you later");
    Click(window, ID_NEW_MACRO_SAVE);
    ASSERT_TRUE(TestSupport::PumpUntil([&] { return Macros(alice).Find("ttyl") != nullptr; }));
    EXPECT_EQ(Definition(alice, "ttyl"), "talk to you later");
    EXPECT_EQ(Entries(Page(dialog), ID_MACROS_PAGE_LIST), (std::vector<std::string>{"afk", "brb", "lol", "ttyl"}));
    auto* list = Control<wxListBox>(Page(dialog), ID_MACROS_PAGE_LIST);
    EXPECT_EQ(list->GetClientData(static_cast<unsigned>(At(dialog, "ttyl"))), Macros(alice).Find("ttyl"));
    // The macro in the editor stays chosen.
    EXPECT_EQ(Chosen(Page(dialog), ID_MACROS_PAGE_LIST), std::optional<std::string>("afk"));

    // While a second window is open, "lol" is renamed to the name typed there.
    Click(Page(dialog), ID_MACROS_PAGE_ADD);
    window = CNewMacroDlg::Find(7);
    ASSERT_TRUE(window);
    Type(window, ID_NEW_MACRO_NAME, "gtg");
    Type(window, ID_NEW_MACRO_DEFINITION, "got to go");
    PickMacro(dialog, "lol");
    Type(Page(dialog), ID_MACROS_PAGE_NAME, "gtg");
    PickMacro(dialog, "brb");
    ASSERT_EQ(Definition(alice, "gtg"), "laughing out loud");
    Click(window, ID_NEW_MACRO_SAVE);
    TestSupport::PumpFor(std::chrono::milliseconds(50));
    EXPECT_EQ(Definition(alice, "gtg"), "laughing out loud");
    EXPECT_EQ(Entries(Page(dialog), ID_MACROS_PAGE_LIST), (std::vector<std::string>{"afk", "brb", "gtg", "ttyl"}));

    // An event without a macro changes nothing.
    dialog->GetCurrentPage()->ProcessEvent(*std::make_unique<CMacroEvent>(EVT_MACROS_CHANGED));
    EXPECT_EQ(Macros(alice).GetCount(), 4u);
}

TEST_F(MacrosPageTest, TheNewMacroWindowGoesWithThePageAndAMacroForAGonePageIsFreed)
{
    CClientCore& alice = Alice();
    CPreferencesDlg* dialog = OpenAt(alice, "Macros");
    Click(Page(dialog), ID_MACROS_PAGE_ADD);
    ASSERT_TRUE(CNewMacroDlg::Find(7));
    Leave(dialog);
    EXPECT_EQ(CNewMacroDlg::Find(7), nullptr);

    // Saved, and the page goes before the macro arrives: the queued macro goes with the page.
    Select(*dialog, "Macros");
    Click(Page(dialog), ID_MACROS_PAGE_ADD);
    CNewMacroDlg* window = CNewMacroDlg::Find(7);
    ASSERT_TRUE(window);
    Type(window, ID_NEW_MACRO_NAME, "ttyl");
    Type(window, ID_NEW_MACRO_DEFINITION, "talk to you later");
    Click(window, ID_NEW_MACRO_SAVE);
    Leave(dialog);
    TestSupport::PumpFor(std::chrono::milliseconds(20));
    EXPECT_EQ(Macros(alice).GetCount(), 3u);
}

} // namespace
