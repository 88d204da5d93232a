#pragma once
// CSavedRecordsPage: the part that "Macros" and "Away / Idle" share: a list of saved records by
// name, an editor of the chosen record's name and text, and "&Remove", run by the editing rules of
// CSavedRecordEditor. The list shows record names; its items carry the records (the stores keep a
// record object when it is renamed), which the concrete page puts in and uses.
//
// The list and "&Remove" are enabled exactly while the edit is storable; choosing another record
// commits the edit first; leaving the page commits it or asks; a removal asks and shows the
// neighbour. The concrete page fills the list (TransferToControls) and hears of stored edits and
// removals to keep its other controls in step.

#include "preferences/PreferencesPage.h"
#include "preferences/SavedRecordEditor.h"

#include <memory>
#include <string>

class wxCommandEvent;
class wxListBox;
class wxTextCtrl;

class CSavedRecordsPage : public CPreferencesPage
{
public:
    struct CControls
    {
        int m_List;
        int m_Name;
        int m_Text;
        int m_Remove;
    };

    bool Validate(bool leaving) override;

    CSavedRecordEditor& GetEditor() { return m_Editor; }

protected:
    // The controls are found by their ids when needed, so the concrete page builds its layout after.
    CSavedRecordsPage(CClientCore& account, wxWindow* pageWindow, const CControls& controls,
                      std::unique_ptr<CSavedRecordStore> store, CSavedRecordTexts texts);

    wxListBox* GetList() const;
    CSavedRecordStore& GetStore() { return *m_Store; }
    CSavedRecordEditor::CEdit ReadEdit() const;
    // The edit into the store (when it is storable and changed), then OnRecordStored.
    void CommitEdit();
    // After the list was filled again: the record in the editor is chosen in it again, or the
    // editor is emptied when the record is gone.
    void ReselectInList();

    // A stored edit; the names differ when the record was renamed.
    virtual void OnRecordStored(const std::string& oldName, const std::string& newName) = 0;
    // A removed record, after the list showed its neighbour.
    virtual void OnRecordRemoved(const std::string& /*name*/) {}

private:
    void OnListSelect(wxCommandEvent& event);
    void OnEditChanged(wxCommandEvent& event);
    void OnRemove(wxCommandEvent& event);
    // The record chosen in the list into the editor (after committing the one there).
    void ShowChosenRecord();
    void ShowEmptyEditor(bool enabled);
    void UpdateEnabling();

    wxTextCtrl* GetNameField() const;
    wxTextCtrl* GetTextField() const;

    CControls m_Controls;
    std::unique_ptr<CSavedRecordStore> m_Store;
    CSavedRecordEditor m_Editor;
};
