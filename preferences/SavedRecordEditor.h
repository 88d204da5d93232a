#pragma once
// The editing rules of the Preferences pages that edit a list of saved records in place: the
// macros ("Macros") and the saved away messages ("Away / Idle"). A page shows one record at a time
// in an editor of a name and a text; this class decides, without windows, what happens to the
// edit:
//  - An edit is read trimmed of white space at both ends (the page's fields keep what was typed).
//  - It is storable when name and text are not empty and the name is not another record's. The
//    page keeps its list (and "&Remove") enabled exactly while the edit is storable, so another
//    record can only be chosen with a storable edit pending.
//  - A storable edit reaches the store when another record is chosen or the page is left, as a
//    rename (the store keeps the record object) followed by the new text.
//  - Leaving the page with an edit that cannot be stored asks whether to drop it (by the first
//    problem: empty name, empty text, name of another record); leaving for good drops it silently.
//  - A removal asks first; the record shown next is the one that took the removed one's place in
//    the list, or the one before it at the end.
// Texts are UTF-8. The questions go through the prompts the page passes. Main thread only.

#include <functional>
#include <string>

// The store a page edits, by record name (names are exact and unique).
class CSavedRecordStore
{
public:
    virtual ~CSavedRecordStore() = default;
    virtual bool Contains(const std::string& name) const = 0;
    // The stored text of the record; empty when there is none.
    virtual std::string GetText(const std::string& name) const = 0;
    // Files the record under the new name (the same name leaves it in place) and gives it the text;
    // false when the store refuses.
    virtual bool Store(const std::string& oldName, const std::string& newName, const std::string& text) = 0;
    virtual bool Remove(const std::string& name) = 0;
};

// The page's own words for its questions.
struct CSavedRecordTexts
{
    std::string m_EmptyNameCaption;
    std::string m_EmptyNameText;
    std::string m_EmptyTextCaption;
    std::string m_EmptyTextText;
    std::string m_DuplicateCaption;
    std::string m_DuplicateText;
    std::string m_RemoveCaption;
    // "%s" stands for the record's name.
    std::string m_RemoveQuestion;
    std::string m_RemoveFailedCaption;
    std::string m_RemoveFailedText;
};

struct CSavedRecordPrompts
{
    // A Yes/No box, with the question icon or (errorIcon) the error icon; true for Yes.
    std::function<bool(const std::string& caption, const std::string& text, bool errorIcon)> m_AskYesNo;
    // An error box with an OK button.
    std::function<void(const std::string& caption, const std::string& text)> m_ShowError;
};

class CSavedRecordEditor
{
public:
    enum class EProblem { None, EmptyName, EmptyText, DuplicateName };
    enum class ECommit { Unchanged, Stored, Refused };
    enum class ELeave {
        Commit, // the edit (if any) is storable: the page commits it and may go
        Drop,   // the edit is dropped and the page may go
        Stay    // the user keeps the edit and stays
    };

    struct CEdit
    {
        std::string m_Name;
        std::string m_Text;
    };

    CSavedRecordEditor(CSavedRecordStore& store, CSavedRecordTexts texts, CSavedRecordPrompts prompts);

    // The edit as the two fields hold it, trimmed.
    static CEdit ReadEdit(const std::string& name, const std::string& text);

    bool HasSelection() const { return m_HasSelection; }
    // The stored name of the record in the editor.
    const std::string& GetSelectedName() const { return m_SelectedName; }
    void Select(const std::string& name);
    void ClearSelection();

    // What keeps the edit from being stored; None while no record is in the editor.
    EProblem Check(const CEdit& edit) const;
    // The edit into the store when it is storable and differs from the record; the editor then
    // holds the record under its new name. Refused for an edit that cannot be stored.
    ECommit Commit(const CEdit& edit);
    // Whether the page may be left with this edit; asks (leaving false) about one that cannot be
    // stored. Commit is the page's to do, so that it can show the result.
    ELeave DecideLeave(const CEdit& edit, bool leaving) const;

    // Asks whether to remove the record and removes it (an error box when the store refuses); the
    // editor is emptied when it held that record. True when it went.
    bool Remove(const std::string& name);
    // The list position to show after the item at `position` went from a list that now holds
    // `count` items; -1 when the list is empty.
    static int NeighbourAfterRemoval(int position, int count);

private:
    CSavedRecordStore& m_Store;
    CSavedRecordTexts m_Texts;
    CSavedRecordPrompts m_Prompts;
    bool m_HasSelection = false;
    std::string m_SelectedName;
};
