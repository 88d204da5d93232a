#pragma once
// CMacrosPage: "Macros", the account's macro table edited in place (CSavedRecordsPage): the sorted
// list of saved macros, the editor of the chosen one, "&Add..." and "&Remove", and the system
// macros that the expansion knows. "&Add..." opens the account's New Macro window, which hands the
// new macro back as EVT_MACROS_CHANGED; the page adds it unless its name was taken meanwhile. Edits
// reach the table when another macro is chosen or the page is left, additions and removals at
// once, so there is nothing to undo and no defaults.

#include "preferences/SavedRecordsPage.h"

class CMacroEvent;

class CMacrosPage : public CSavedRecordsPage
{
public:
    CMacrosPage(CClientCore& account, wxWindow* pageWindow);

    bool CanUndo() const override { return false; }
    bool CanRestoreDefaults() const override { return false; }
    void ResetDefaults() override {}
    void TransferToControls() override;
    void TransferFromControls() override {}

private:
    void OnRecordStored(const std::string& oldName, const std::string& newName) override;
    void OnAdd(wxCommandEvent& event);
    void OnMacroSaved(CMacroEvent& event);
    // Appends the table's macro of that name to the list (the list sorts it in).
    void AppendMacro(const std::string& name);
};
