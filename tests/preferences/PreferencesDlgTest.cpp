// The Preferences window with real controls: its tree by the administrator's feature bits and the
// account's detached state, the page switch with a page that refuses to be left, how the window
// grows, one window per account, the page buttons and their questions, and the overview pages.
#include "preferences/ProfilePage.h"
#include "tests/preferences/PreferencesFixture.h"

namespace {

// Drives real Preferences windows through the fixture and compares what they show, store and ask
// with fixed expectations. A test makes an account, opens its window, moves through the tree or
// clicks a button, then reads the tree, the page controls, the account's preferences and the
// questions the fixture recorded. Where only the order of asking, committing and leaving matters,
// a counting test page replaces the real one. Page makers have to be registered before the page is
// selected, and answers queued before the click that asks for them.
class PreferencesDlgTest : public PreferencesFixture
{
protected:
    // Flattens the tree into one string per item, with two leading spaces per level, so a single
    // vector comparison checks text, order and nesting. The root's own text is left out, and its
    // children are at depth 0.
    static std::vector<std::string> TreeTexts(const CPreferencesDlg& dialog)
    {
        std::vector<std::string> texts;
        wxTreeCtrl* tree = dialog.GetTree();
        std::vector<wxTreeItemId> pending{tree->GetRootItem()};
        // Depth first, in tree order: each item's children come right after it.
        std::vector<wxTreeItemId> order;
        // Held in a std::function because the lambda calls itself by name, which needs a declared
        // type and capture by reference.
        const std::function<void(wxTreeItemId, int)> walk = [&](wxTreeItemId item, int depth) {
            // The cookie belongs to one level of the walk. Each recursive call has its own, so
            // visiting grandchildren does not disturb the iteration over their parents.
            wxTreeItemIdValue cookie;
            for (wxTreeItemId child = tree->GetFirstChild(item, cookie); child.IsOk();
                 child = tree->GetNextChild(item, cookie)) {
                // "Fonts" lies under "Conversation", which lies under "Client": depth 2 gives four
                // spaces, so the entry reads "    Fonts".
                texts.push_back(std::string(static_cast<std::size_t>(depth) * 2, ' ') +
                                tree->GetItemText(child).utf8_string());
                walk(child, depth + 1);
            }
        };
        walk(tree->GetRootItem(), 0);
        return texts;
    }

    // Finds an item at whatever depth it sits: the indentation is skipped and the rest must match
    // in full. "Contacts" is therefore not found through "Contact List".
    static bool Has(const std::vector<std::string>& texts, const std::string& text)
    {
        // The npos check must come first, since substr throws when given npos as its start on an
        // entry that is empty or all blanks.
        for (const std::string& seen : texts)
            if (seen.find_first_not_of(' ') != std::string::npos && seen.substr(seen.find_first_not_of(' ')) == text)
                return true;
        return false;
    }
};

TEST_F(PreferencesDlgTest, EveryPageInTreeOrderWithBasicQuickFirst)
{
    CClientCore& alice = MakeAccount("alice", 7);
    CPreferencesDlg* dialog = ShowPreferencesDlg(&alice, nullptr);
    ASSERT_TRUE(dialog);
    // The indentation carries the hierarchy, so a page that moves to another parent fails here
    // even if the order of the names stays the same.
    const std::vector<std::string> expected = {
        "Client",     "  Basic / Quick", "  Encryption", "  Conversation", "    Fonts",        "    Contact Icons",
        "    Keys",   "    Voice",       "  Logging",    "    Advanced",   "    Formats",      "  Alerts",
        "  Contact List", "  File Transfer", "  File Sharing", "  Themes", "  Away / Idle",   "  Macros",
        "  Helpers",  "Server",          "  Password",   "  Offline E-mail", "  Contacts"};
    EXPECT_EQ(TreeTexts(*dialog), expected);
    EXPECT_TRUE(dialog->GetTree()->IsExpanded(dialog->GetClientItem()));
    EXPECT_TRUE(dialog->GetTree()->IsExpanded(dialog->FindItem("Server")));
    // The children of "Conversation" still appear in the list above, because the walk reads items
    // whether or not their parent is expanded.
    EXPECT_FALSE(dialog->GetTree()->IsExpanded(dialog->FindItem("Conversation")));

    EXPECT_EQ(dialog->GetSelectedPageName(), "Basic / Quick");
    ASSERT_TRUE(dialog->GetCurrentPage());
    EXPECT_TRUE(Control<wxTextCtrl>(dialog->GetHostPanel(), ID_PROFILE_TEXT));
    EXPECT_EQ(dialog->GetTitle(), "Preferences (alice)");
    EXPECT_EQ(dialog->GetName(), "_Preferences");

    // Tree texts are never edited.
    wxTreeEvent edit(wxEVT_TREE_BEGIN_LABEL_EDIT, dialog->GetTree(), dialog->GetClientItem());
    // ProcessEvent runs the handlers before it returns, so a veto can be read from the same event
    // object right away.
    dialog->GetTree()->GetEventHandler()->ProcessEvent(edit);
    EXPECT_FALSE(edit.IsAllowed());
}

TEST_F(PreferencesDlgTest, FeatureBitsAndTheDetachedStateDecideTheTree)
{
    struct Case
    {
        std::vector<int> features;
        bool detached;
        bool contactIcons, fileSharing, themes, server;
    };
    // Bits 24, 29 and 23 are first set one at a time, so each must bring in its own page and no
    // other optional one. The last row sets all three on a detached account: the optional pages
    // stay, and only the "Server" branch goes.
    const Case kCases[] = {
        {{}, false, false, false, false, true},
        {{24}, false, true, false, false, true},
        {{29}, false, false, true, false, true},
        {{23}, false, false, false, true, true},
        {{23, 24, 29}, true, true, true, true, false},
    };
    // Each case gets its own id and name, "user20" to "user24", so it opens a window of its own
    // instead of meeting one from an earlier case.
    std::int32_t id = 20;
    for (const Case& test : kCases) {
        CClientCore& account = MakeAccount("user" + std::to_string(id), id, 0, test.detached, &test.features);
        ++id;
        CPreferencesDlg* dialog = ShowPreferencesDlg(&account, nullptr);
        const std::vector<std::string> texts = TreeTexts(*dialog);
        SCOPED_TRACE(account.GetUsername());
        EXPECT_EQ(Has(texts, "Contact Icons"), test.contactIcons);
        EXPECT_EQ(Has(texts, "File Sharing"), test.fileSharing);
        EXPECT_EQ(Has(texts, "Themes"), test.themes);
        EXPECT_EQ(Has(texts, "Server"), test.server);
        // "Contacts" is a child of "Server", so it must come and go with that branch.
        EXPECT_EQ(Has(texts, "Contacts"), test.server);
        EXPECT_EQ(dialog->GetContactIconsItem().IsOk(), test.contactIcons);
        // "Voice" is expected in every row, with or without feature bits and detached or not.
        EXPECT_TRUE(Has(texts, "Voice"));
        dialog->CloseAndDestroy();
    }

    // A detached account that attaches while its window is open keeps the window without "Server".
    CClientCore& detached = MakeAccount("traveller", 40, 0, true);
    CPreferencesDlg* dialog = ShowPreferencesDlg(&detached, nullptr);
    detached.SetDetached(false);
    // The second call returns the window already open for the account. The tree is not rebuilt for
    // the new state, so "Server" stays absent until a new window is made.
    EXPECT_EQ(ShowPreferencesDlg(&detached, nullptr), dialog);
    EXPECT_FALSE(dialog->FindItem("Server").IsOk());
}

TEST_F(PreferencesDlgTest, AwayAndContactIconEntriesSelectTheirPagesWhenPresent)
{
    CClientCore& alice = MakeAccount("alice", 7);
    CPreferencesDlg* dialog = ShowAwayPreferences(&alice, nullptr);
    EXPECT_EQ(dialog->GetSelectedPageName(), "Away / Idle");
    // The same account yields the same window, moved from "Away / Idle" to the other page.
    EXPECT_EQ(ShowContactIconPreferences(&alice, nullptr), dialog);
    EXPECT_EQ(dialog->GetSelectedPageName(), "Contact Icons");

    // Bit 24 is missing, so this tree has no "Contact Icons" item. The window still opens and
    // stays on its usual first page.
    const std::vector<int> noIcons{23, 29};
    CClientCore& bob = MakeAccount("bob", 8, 0, false, &noIcons);
    CPreferencesDlg* bobs = ShowContactIconPreferences(&bob, nullptr);
    EXPECT_NE(bobs, dialog);
    EXPECT_EQ(bobs->GetSelectedPageName(), "Basic / Quick");
    EXPECT_EQ(bobs->GetTitle(), "Preferences (bob)");

    EXPECT_EQ(ShowPreferencesDlg(nullptr, nullptr), nullptr);
}

TEST_F(PreferencesDlgTest, APageThatRefusesKeepsTheSelectionTheWindowAndStopsTheExport)
{
    CClientCore& alice = MakeAccount("alice", 7);
    CTestPage::CCounts keys;
    UseTestPage("Keys", wxSize(100, 100), keys);
    CPreferencesDlg* dialog = ShowPreferencesDlg(&alice, nullptr);
    Select(*dialog, "Keys");
    ASSERT_EQ(dialog->GetSelectedPageName(), "Keys");
    keys.m_Refuse = true;

    Select(*dialog, "Fonts");
    EXPECT_EQ(dialog->GetSelectedPageName(), "Keys");
    // A refused switch must not commit either, otherwise a half-finished edit would be stored
    // while the user is still on the page.
    EXPECT_EQ(keys.m_Committed, 0);

    EXPECT_FALSE(CloseByUser(dialog));
    m_ChosenFile = Path("export.txt");
    Click(dialog, ID_PREFERENCES_EXPORT);
    // The page is asked before the file chooser opens, so its refusal ends the export with no
    // chooser shown, even though a file name is ready.
    EXPECT_EQ(m_ExportChoosers, 0);
    // One question each for the switch to "Fonts", the close by the user and the export.
    EXPECT_EQ(keys.m_AskedToLeave, 3);
    EXPECT_EQ(keys.m_Committed, 0);

    // Log-off closes it all the same; the page goes its way out and commits.
    ClosePreferencesDlg(&alice);
    EXPECT_EQ(CPreferencesDlg::Find(7), nullptr);
    // m_Refuse is still true here, so this way of closing does not depend on the page's consent.
    EXPECT_EQ(keys.m_Left, 1);
    EXPECT_EQ(keys.m_Committed, 1);
}

TEST_F(PreferencesDlgTest, APageThatLetsGoCommitsOnceWhenLeftOrClosed)
{
    CClientCore& alice = MakeAccount("alice", 7);
    CTestPage::CCounts keys;
    UseTestPage("Keys", wxSize(100, 100), keys);
    // An empty maker leaves "Fonts" without a controller, so the switch also covers going from a
    // live page to none.
    UsePage("Fonts", CPreferencesPageMaker());
    CPreferencesDlg* dialog = ShowPreferencesDlg(&alice, nullptr);
    Select(*dialog, "Keys");
    Select(*dialog, "Fonts");
    EXPECT_EQ(keys.m_AskedToLeave, 1);
    EXPECT_EQ(keys.m_Committed, 1);
    // No controller serves "Fonts" here: the panel stays empty and both page buttons are off.
    EXPECT_EQ(dialog->GetCurrentPage(), nullptr);
    EXPECT_TRUE(dialog->GetHostPanel()->GetChildren().empty());
    EXPECT_FALSE(dialog->GetUndoButton()->IsEnabled());

    Select(*dialog, "Keys");
    EXPECT_TRUE(CloseByUser(dialog));
    // The counts run over both visits to "Keys": one question and one commit for the switch, and
    // the same again for the close. m_Left ends at 1 although the page was left twice.
    EXPECT_EQ(keys.m_AskedToLeave, 2);
    EXPECT_EQ(keys.m_Left, 1);
    EXPECT_EQ(keys.m_Committed, 2);
}

TEST_F(PreferencesDlgTest, TheWindowGrowsForALargerPageAndNeverShrinks)
{
    CClientCore& alice = MakeAccount("alice", 7);
    CTestPage::CCounts small;
    CTestPage::CCounts large;
    UseTestPage("Fonts", wxSize(50, 50), small);
    UseTestPage("Keys", wxSize(900, 640), large);
    CPreferencesDlg* dialog = ShowPreferencesDlg(&alice, nullptr);
    Select(*dialog, "Fonts");
    // Measured with the small page showing, so the growth seen next comes from the 900 by 640 page
    // alone.
    const wxSize before = dialog->GetClientSize();

    Select(*dialog, "Keys");
    const wxSize grown = dialog->GetClientSize();
    EXPECT_GT(grown.x, before.x);
    EXPECT_GT(grown.y, before.y);
    // At least, not exactly: the panel may be larger than the page asks for, but the page must fit
    // in full.
    EXPECT_GE(dialog->GetHostPanel()->GetClientSize().x, 900);
    EXPECT_GE(dialog->GetHostPanel()->GetClientSize().y, 640);

    Select(*dialog, "Fonts");
    EXPECT_EQ(dialog->GetClientSize(), grown);
    Select(*dialog, "Keys");
    // Returning to the large page adds nothing, so the growth does not pile up with each visit.
    EXPECT_EQ(dialog->GetClientSize(), grown);
}

TEST_F(PreferencesDlgTest, UndoAndRestoreDefaultsAskFirst)
{
    CClientCore& alice = MakeAccount("alice", 7);
    // Set before the window opens, so that "Sailing" is the stored text the page loads and Undo
    // goes back to.
    alice.GetPreferences().m_StatusProfile.SetStatusProfile("Sailing");
    // The profile page is hosted under "Keys" because Undo is enabled there, while "Basic / Quick"
    // opens with Undo disabled.
    UsePage("Keys", [](CClientCore& account, wxWindow* page) { return std::make_unique<CProfilePage>(account, page); });
    CPreferencesDlg* dialog = ShowPreferencesDlg(&alice, nullptr);
    Select(*dialog, "Keys");
    auto* text = Control<wxTextCtrl>(dialog->GetHostPanel(), ID_PROFILE_TEXT);
    ASSERT_TRUE(text);
    EXPECT_EQ(text->GetValue(), "Sailing");
    EXPECT_TRUE(dialog->GetUndoButton()->IsEnabled());
    EXPECT_TRUE(dialog->GetRestoreDefaultsButton()->IsEnabled());

    struct Case
    {
        int button;
        bool answer;
        std::string question;
        std::string textAfter;
        std::string storedAfter;
    };
    // The rows share one account and one page, so their order matters. The first three leave
    // "Sailing" stored; the last clears it and has to stay last. Answering no keeps the typed
    // "Fishing" in the field. Undo puts the stored text back, while restoring defaults empties
    // both the field and the stored value at once.
    const Case kCases[] = {
        {ID_PREFERENCES_UNDO, false, "Are you sure you want to undo your changes?", "Fishing", "Sailing"},
        {ID_PREFERENCES_UNDO, true, "Are you sure you want to undo your changes?", "Sailing", "Sailing"},
        {ID_PREFERENCES_RESTORE_DEFAULTS, false, "Are you sure you want to restore default settings?", "Fishing",
         "Sailing"},
        {ID_PREFERENCES_RESTORE_DEFAULTS, true, "Are you sure you want to restore default settings?", "", ""},
    };
    for (const Case& test : kCases) {
        // Typing alone does not store anything: after a no, the preferences still hold "Sailing".
        text->SetValue("Fishing");
        m_Asked.clear();
        m_Answers = {test.answer};
        Click(dialog, test.button);
        SCOPED_TRACE(test.question + (test.answer ? " yes" : " no"));
        ASSERT_EQ(m_Asked.size(), 1u);
        EXPECT_EQ(m_Asked[0].Caption, "Are You Sure?");
        EXPECT_EQ(m_Asked[0].Text, test.question);
        EXPECT_EQ(m_Asked[0].Icon, wxICON_QUESTION);
        EXPECT_EQ(text->GetValue().utf8_string(), test.textAfter);
        EXPECT_EQ(alice.GetPreferences().m_StatusProfile.GetStatusProfile().utf8_string(), test.storedAfter);
    }
    // The defaults survive leaving the page.
    Select(*dialog, "Client");
    // Leaving must not write an earlier text such as "Sailing" or "Fishing" back over the restored
    // default.
    EXPECT_EQ(alice.GetPreferences().m_StatusProfile.GetStatusProfile(), "");
}

TEST_F(PreferencesDlgTest, OverviewPagesDisableBothPageButtonsAndNameTheServerPages)
{
    struct Case
    {
        std::int32_t network;
        std::string contactsText;
    };
    // The account's network decides the wording: 0 names three server settings, 3 only the add
    // notifications.
    const Case kCases[] = {
        {0, "Modify add notifications, whitelisting and being a super buddy."},
        {3, "Modify add notifications setting."},
    };
    std::int32_t id = 50;
    for (const Case& test : kCases) {
        CClientCore& account = MakeAccount("user" + std::to_string(id), id, test.network);
        ++id;
        CPreferencesDlg* dialog = ShowPreferencesDlg(&account, nullptr);
        // The first page has Restore Defaults enabled, so finding it disabled on the overview
        // pages below shows a real change.
        EXPECT_TRUE(dialog->GetRestoreDefaultsButton()->IsEnabled());
        EXPECT_FALSE(dialog->GetUndoButton()->IsEnabled());
        // "Server" has to come last, because the contacts text is looked up on the page the loop
        // ends on.
        for (const char* page : {"Client", "Server"}) {
            Select(*dialog, page);
            SCOPED_TRACE(page);
            ASSERT_TRUE(dialog->GetCurrentPage());
            EXPECT_FALSE(dialog->GetUndoButton()->IsEnabled());
            EXPECT_FALSE(dialog->GetRestoreDefaultsButton()->IsEnabled());
        }
        auto* contacts = Control<wxStaticText>(dialog->GetHostPanel(), ID_SERVER_PAGE_CONTACTS_TEXT);
        ASSERT_TRUE(contacts);
        wxString shown = contacts->GetLabel();
        // The label may be wrapped over several lines to fit the page. Turning the breaks into
        // spaces makes the comparison independent of where they fall.
        shown.Replace("\n", " ");
        EXPECT_EQ(shown.utf8_string(), test.contactsText);
        Select(*dialog, "Client");
        auto* helpers = Control<wxStaticText>(dialog->GetHostPanel(), ID_CLIENT_PAGE_HELPERS_TEXT);
        ASSERT_TRUE(helpers);
        EXPECT_EQ(helpers->GetLabel(), "External programs used by Talvera.");
        dialog->CloseAndDestroy();
    }
}

TEST_F(PreferencesDlgTest, ImportOffersFourKindsEachWithItsTitle)
{
    CClientCore& alice = MakeAccount("alice", 7);
    CPreferencesDlg* dialog = ShowPreferencesDlg(&alice, nullptr);
    Click(dialog, ID_PREFERENCES_IMPORT);
    // Both the order and the exact labels are compared, including the ampersands that mark the
    // keyboard mnemonics.
    const std::vector<std::pair<int, std::string>> menu = {{ID_PREFERENCES_IMPORT_ALL, "All &Preferences"},
                                                           {ID_PREFERENCES_IMPORT_AWAY, "&Away Messages"},
                                                           {ID_PREFERENCES_IMPORT_MACROS, "&Macros"},
                                                           {ID_PREFERENCES_IMPORT_FONTS, "&Font Settings"}};
    EXPECT_EQ(m_PoppedUp, menu);

    // Cancelled choosers change nothing.
    for (const auto& item : menu)
        Menu(dialog, item.first);
    // One title per menu item, in menu order, shows that each command opened its own chooser
    // exactly once.
    EXPECT_EQ(m_ImportTitles, (std::vector<std::string>{"Import Preferences", "Import Away Messages",
                                                         "Import Macros", "Import Font Settings"}));
    // The suggested file name is built from the account's user name.
    EXPECT_EQ(m_DefaultName, "alice.txt");
    EXPECT_TRUE(m_Errors.empty());
    EXPECT_EQ(dialog->GetSelectedPageName(), "Basic / Quick");
}

} // namespace
