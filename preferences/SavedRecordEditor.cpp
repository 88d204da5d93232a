/*
 * Decides what becomes of an edited record, without touching a window. A page selects a record,
 * turns its fields into a trimmed edit with ReadEdit, and passes that edit to Check, DecideLeave
 * or Commit. Check is the one rule for what can be stored, and the other two build on it. The
 * selected name is the key into the store, so it has to follow each rename.
 */
#include "preferences/SavedRecordEditor.h"

#include <utility>

namespace {

std::string Trimmed(const std::string& text)
{
    const char* const blanks = " \t\r\n\f\v";
    const std::size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos)
        return std::string();
    // For " ab " first is 1 and the last non-blank is at 2, so 2 - 1 + 1 = 2 characters are kept.
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

} // namespace

CSavedRecordEditor::CSavedRecordEditor(CSavedRecordStore& store, CSavedRecordTexts texts, CSavedRecordPrompts prompts)
    : m_Store(store), m_Texts(std::move(texts)), m_Prompts(std::move(prompts))
{}

CSavedRecordEditor::CEdit CSavedRecordEditor::ReadEdit(const std::string& name, const std::string& text)
{
    return {Trimmed(name), Trimmed(text)};
}

void CSavedRecordEditor::Select(const std::string& name)
{
    m_HasSelection = true;
    m_SelectedName = name;
}

void CSavedRecordEditor::ClearSelection()
{
    m_HasSelection = false;
    m_SelectedName.clear();
}

CSavedRecordEditor::EProblem CSavedRecordEditor::Check(const CEdit& edit) const
{
    if (!m_HasSelection)
        return EProblem::None;
    if (edit.m_Name.empty())
        return EProblem::EmptyName;
    if (edit.m_Text.empty())
        return EProblem::EmptyText;
    // The record's own name is always in the store, so it counts as a duplicate only when the name
    // was changed.
    if (edit.m_Name != m_SelectedName && m_Store.Contains(edit.m_Name))
        return EProblem::DuplicateName;
    return EProblem::None;
}

CSavedRecordEditor::ECommit CSavedRecordEditor::Commit(const CEdit& edit)
{
    if (!m_HasSelection)
        return ECommit::Unchanged;
    if (Check(edit) != EProblem::None)
        return ECommit::Refused;
    if (edit.m_Name == m_SelectedName && edit.m_Text == m_Store.GetText(m_SelectedName))
        return ECommit::Unchanged;
    if (!m_Store.Store(m_SelectedName, edit.m_Name, edit.m_Text))
        return ECommit::Refused;
    // Without this the next commit would look for the record under the name it no longer has.
    m_SelectedName = edit.m_Name;
    return ECommit::Stored;
}

CSavedRecordEditor::ELeave CSavedRecordEditor::DecideLeave(const CEdit& edit, bool leaving) const
{
    const EProblem problem = Check(edit);
    // Also the answer when nothing is selected; Commit then returns Unchanged.
    if (problem == EProblem::None)
        return ELeave::Commit;
    if (leaving)
        return ELeave::Drop;
    const std::string* caption = &m_Texts.m_DuplicateCaption;
    const std::string* text = &m_Texts.m_DuplicateText;
    if (problem == EProblem::EmptyName) {
        caption = &m_Texts.m_EmptyNameCaption;
        text = &m_Texts.m_EmptyNameText;
    } else if (problem == EProblem::EmptyText) {
        caption = &m_Texts.m_EmptyTextCaption;
        text = &m_Texts.m_EmptyTextText;
    }
    // With no prompt set nobody can agree to lose the edit, so the answer is Stay.
    const bool discard = m_Prompts.m_AskYesNo && m_Prompts.m_AskYesNo(*caption, *text, true);
    return discard ? ELeave::Drop : ELeave::Stay;
}

bool CSavedRecordEditor::Remove(const std::string& name)
{
    std::string question = m_Texts.m_RemoveQuestion;
    // Only the first "%s" is replaced, and a "%s" inside the name itself stays as it is.
    if (const std::size_t at = question.find("%s"); at != std::string::npos)
        question.replace(at, 2, name);
    if (!m_Prompts.m_AskYesNo || !m_Prompts.m_AskYesNo(m_Texts.m_RemoveCaption, question, false))
        return false;
    if (!m_Store.Remove(name)) {
        if (m_Prompts.m_ShowError)
            m_Prompts.m_ShowError(m_Texts.m_RemoveFailedCaption, m_Texts.m_RemoveFailedText);
        return false;
    }
    if (m_HasSelection && m_SelectedName == name)
        ClearSelection();
    return true;
}

int CSavedRecordEditor::NeighbourAfterRemoval(int position, int count)
{
    if (count <= 0)
        return -1;
    if (position < 0)
        return 0;
    // With 3 items left, removing position 1 shows 1, the item that moved up; removing the former
    // last one, position 3, shows 2.
    return position < count ? position : count - 1;
}
