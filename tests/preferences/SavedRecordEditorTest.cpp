// The editing rules of the saved-records pages without any window: which edits can be stored,
// what a commit does to the store, when leaving asks and which question, and removals.
#include "preferences/SavedRecordEditor.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

// Runs the real editor against an in-memory map and scripted prompts, so that each rule shows up
// as a return value or a recorded string. The fixture hands the store and a set of fixed texts to
// the editor, and collects the editor's questions in m_Asked and its errors in m_Errors. Tests
// play the user through m_Answer and a failing store through m_Refuse, both of which may change
// between calls. The neighbour test at the end needs none of this, as it calls a static function
// with plain numbers.
class CFakeRecords : public CSavedRecordStore
{
public:
    bool Contains(const std::string& name) const override { return m_Records.count(name) > 0; }
    std::string GetText(const std::string& name) const override
    {
        const auto found = m_Records.find(name);
        return found == m_Records.end() ? std::string() : found->second;
    }
    bool Store(const std::string& oldName, const std::string& newName, const std::string& text) override
    {
        // Logged before the refusal check, so that refused attempts show up too: an empty m_Stores
        // means the editor never called the store at all.
        m_Stores.push_back(oldName + ">" + newName + "=" + text);
        if (m_Refuse || !Contains(oldName))
            return false;
        // The old entry has to go first. When only the text changes, both names are equal, and
        // erasing after the insert would delete the record just written.
        m_Records.erase(oldName);
        m_Records[newName] = text;
        return true;
    }
    // The refusal is tested before the erase, so a refused removal leaves the map untouched. An
    // unknown name erases nothing and also gives false.
    bool Remove(const std::string& name) override { return !m_Refuse && m_Records.erase(name) > 0; }

    std::map<std::string, std::string> m_Records{{"brb", "be right back"}, {"lol", "laughing"}};
    std::vector<std::string> m_Stores;
    bool m_Refuse = false;
};

class SavedRecordEditorTest : public ::testing::Test
{
protected:
    SavedRecordEditorTest() : m_Editor(m_Store, Texts(), Prompts()) {}

    static CSavedRecordTexts Texts()
    {
        CSavedRecordTexts texts;
        texts.m_EmptyNameCaption = "no name";
        texts.m_EmptyNameText = "name?";
        texts.m_EmptyTextCaption = "no text";
        texts.m_EmptyTextText = "text?";
        texts.m_DuplicateCaption = "taken";
        texts.m_DuplicateText = "another?";
        texts.m_RemoveCaption = "sure";
        // The editor puts the record's name in place of %s: for "brb" the question reads "Remove
        // brb now?".
        texts.m_RemoveQuestion = "Remove %s now?";
        texts.m_RemoveFailedCaption = "failed";
        texts.m_RemoveFailedText = "could not";
        return texts;
    }
    // Called while m_Editor is being constructed, before m_Asked, m_Errors and m_Answer exist.
    // That works because the lambdas only capture this here and touch those members when the
    // editor asks something later. m_Answer is therefore read at the time of each question.
    CSavedRecordPrompts Prompts()
    {
        CSavedRecordPrompts prompts;
        prompts.m_AskYesNo = [this](const std::string& caption, const std::string& text, bool errorIcon) {
            m_Asked.push_back(caption + ": " + text + (errorIcon ? " (error)" : " (question)"));
            return m_Answer;
        };
        prompts.m_ShowError = [this](const std::string& caption, const std::string& text) {
            m_Errors.push_back(caption + ": " + text);
        };
        return prompts;
    }

    // Must stay declared before m_Editor: the editor's constructor receives it, and members are
    // built in declaration order.
    CFakeRecords m_Store;
    CSavedRecordEditor m_Editor;
    std::vector<std::string> m_Asked;
    std::vector<std::string> m_Errors;
    bool m_Answer = true;
};

TEST_F(SavedRecordEditorTest, AnEditIsReadTrimmedAndCheckedForItsFirstProblem)
{
    // Trimming takes blanks, tabs and line breaks off both ends, while the spaces inside the text
    // stay.
    const CSavedRecordEditor::CEdit read = CSavedRecordEditor::ReadEdit("  brb\t", "\n be back soon \r\n");
    EXPECT_EQ(read.m_Name, "brb");
    EXPECT_EQ(read.m_Text, "be back soon");

    using EProblem = CSavedRecordEditor::EProblem;
    struct Case
    {
        const char* m_Name;
        const char* m_Text;
        EProblem m_Problem;
    };
    const Case kCases[] = {
        {"brb", "be right back", EProblem::None},  // as stored
        {"brb2", "be right back", EProblem::None}, // a new name
        {"", "", EProblem::EmptyName},             // the name is asked about first
        {"   ", "text", EProblem::EmptyName},
        {"brb", " \t", EProblem::EmptyText},
        {"lol", "be right back", EProblem::DuplicateName}, // another record's name
        {"BRB", "be right back", EProblem::None},          // names are exact
    };
    // Nothing in the editor: nothing to store, nothing in the way.
    EXPECT_EQ(m_Editor.Check(CSavedRecordEditor::ReadEdit("", "")), EProblem::None);
    // The selected record is the one an edit is measured against: keeping the name "brb" is no
    // duplicate, but taking "lol" is.
    m_Editor.Select("brb");
    for (const Case& test : kCases)
        EXPECT_EQ(m_Editor.Check(CSavedRecordEditor::ReadEdit(test.m_Name, test.m_Text)), test.m_Problem)
            << "'" << test.m_Name << "' / '" << test.m_Text << "'";
}

TEST_F(SavedRecordEditorTest, ACommitStoresOnlyAChangedStorableEditAndFollowsTheRename)
{
    using ECommit = CSavedRecordEditor::ECommit;
    EXPECT_EQ(m_Editor.Commit({"x", "y"}), ECommit::Unchanged); // nothing in the editor
    m_Editor.Select("brb");
    EXPECT_EQ(m_Editor.Commit({"brb", "be right back"}), ECommit::Unchanged);
    EXPECT_EQ(m_Editor.Commit({"lol", "x"}), ECommit::Refused);
    EXPECT_EQ(m_Editor.Commit({"", "x"}), ECommit::Refused);
    // None of the four commits above reached the store, so these two refusals were the editor's
    // own decision.
    EXPECT_TRUE(m_Store.m_Stores.empty());

    // The text alone goes in under the same name.
    EXPECT_EQ(m_Editor.Commit({"brb", "back in five"}), ECommit::Stored);
    // A rename moves the record, and the editor follows it.
    EXPECT_EQ(m_Editor.Commit({"bbl", "back in five"}), ECommit::Stored);
    EXPECT_EQ(m_Editor.GetSelectedName(), "bbl");
    // The second entry starts from "brb" because the text-only commit kept that name.
    EXPECT_EQ(m_Store.m_Stores, (std::vector<std::string>{"brb>brb=back in five", "brb>bbl=back in five"}));
    EXPECT_EQ(m_Store.m_Records, (std::map<std::string, std::string>{{"bbl", "back in five"}, {"lol", "laughing"}}));

    // A store that refuses leaves the editor on the record as it was.
    m_Store.m_Refuse = true;
    // The edit itself is storable, a free name and some text, so this refusal comes from Store.
    // Following the new name anyway would leave the editor on a record that does not exist.
    EXPECT_EQ(m_Editor.Commit({"later", "x"}), ECommit::Refused);
    EXPECT_EQ(m_Editor.GetSelectedName(), "bbl");
}

TEST_F(SavedRecordEditorTest, LeavingCommitsAStorableEditAndAsksAboutAnyOther)
{
    using ELeave = CSavedRecordEditor::ELeave;
    // Commit is harmless as an answer here, since a commit with nothing selected returns
    // Unchanged.
    EXPECT_EQ(m_Editor.DecideLeave({"", ""}, false), ELeave::Commit); // nothing in the editor
    m_Editor.Select("brb");
    // DecideLeave only gives the decision. The changed text is not stored, which the check of
    // m_Stores at the end confirms.
    EXPECT_EQ(m_Editor.DecideLeave({"brb", "changed"}, false), ELeave::Commit);
    EXPECT_TRUE(m_Asked.empty());

    struct Case
    {
        CSavedRecordEditor::CEdit m_Edit;
        const char* m_Question;
    };
    // Each edit breaks a different rule. The first breaks two, and only the question about the
    // name may appear.
    const Case kCases[] = {
        {{"", ""}, "no name: name? (error)"},
        {{"brb", ""}, "no text: text? (error)"},
        {{"lol", "x"}, "taken: another? (error)"},
    };
    for (const Case& test : kCases) {
        m_Asked.clear();
        // Leaving for good drops it without a word.
        EXPECT_EQ(m_Editor.DecideLeave(test.m_Edit, true), ELeave::Drop);
        EXPECT_TRUE(m_Asked.empty());
        // Yes gives up the edit, no keeps the user on the record.
        m_Answer = true;
        EXPECT_EQ(m_Editor.DecideLeave(test.m_Edit, false), ELeave::Drop);
        m_Answer = false;
        EXPECT_EQ(m_Editor.DecideLeave(test.m_Edit, false), ELeave::Stay);
        // One entry for each of the two calls that may ask. The clear at the top of the loop keeps
        // the questions of earlier cases out.
        EXPECT_EQ(m_Asked, (std::vector<std::string>{test.m_Question, test.m_Question}));
    }
    EXPECT_TRUE(m_Store.m_Stores.empty());
}

TEST_F(SavedRecordEditorTest, ARemovalAsksFirstAndSaysWhenTheStoreRefuses)
{
    m_Editor.Select("brb");
    m_Answer = false;
    EXPECT_FALSE(m_Editor.Remove("brb"));
    // A removal is asked about with the question icon, whereas an edit that cannot be stored gets
    // the error icon.
    EXPECT_EQ(m_Asked, std::vector<std::string>{"sure: Remove brb now? (question)"});
    EXPECT_TRUE(m_Store.Contains("brb"));
    EXPECT_TRUE(m_Editor.HasSelection());

    m_Answer = true;
    // The user agrees this time and the store fails, so an error is shown and the selection has to
    // survive along with the record.
    m_Store.m_Refuse = true;
    EXPECT_FALSE(m_Editor.Remove("brb"));
    EXPECT_EQ(m_Errors, std::vector<std::string>{"failed: could not"});
    EXPECT_TRUE(m_Editor.HasSelection());

    m_Store.m_Refuse = false;
    // Another record goes without touching the editor.
    EXPECT_TRUE(m_Editor.Remove("lol"));
    EXPECT_EQ(m_Editor.GetSelectedName(), "brb");
    // Removing the selected record clears the selection, so that no later commit can refer to a
    // name that is gone.
    EXPECT_TRUE(m_Editor.Remove("brb"));
    EXPECT_FALSE(m_Editor.HasSelection());
    EXPECT_TRUE(m_Store.m_Records.empty());
}

TEST(SavedRecordNeighbourTest, TheRecordInTheRemovedOnesPlaceOrTheOneBeforeItAtTheEnd)
{
    struct Case
    {
        int m_Position;
        int m_Count; // after the removal
        int m_Shown;
    };
    // The result equals the smaller of position and count - 1. Position 3 with 3 records left
    // gives 2, and an empty list gives -1, meaning nothing to show.
    const Case kCases[] = {
        {0, 3, 0},                        // the first went: the next one moved up
        {1, 3, 1}, {3, 3, 2},             // the last went: the one before it
        {0, 1, 0}, {1, 1, 0}, {0, 0, -1}, // the only one went
    };
    for (const Case& test : kCases)
        EXPECT_EQ(CSavedRecordEditor::NeighbourAfterRemoval(test.m_Position, test.m_Count), test.m_Shown)
            << test.m_Position << " of " << test.m_Count;
}

} // namespace
