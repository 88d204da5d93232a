/*
 * Connects the generic saved-records editor to the account's macro table. CMacroRecords answers
 * the editor's lookups and carries out its changes, MacroTexts supplies its messages, and
 * CMacrosPage keeps the list box in step with the table. The table owns the macros; the list
 * entries carry only their names and plain pointers to them. New macros arrive as an event from a
 * separate window and go into the table first, then into the list.
 */
#include "preferences/MacrosPage.h"

#include "conversations/NewMacroDlg.h"
#include "core/MacroTable.h"
#include "layouts/ConversationPreferencesLayouts.h"
#include "preferences/PreferencesPageTable.h"
#include "session/ClientCore.h"

#include <wx/intl.h>
#include <wx/listbox.h>

namespace {

// The macro table as the editing rules see it.
class CMacroRecords : public CSavedRecordStore
{
public:
    // Keeps a reference, so the table must outlive this store.
    explicit CMacroRecords(CMacroTable& table) : m_Table(table) {}

    bool Contains(const std::string& name) const override { return m_Table.Find(name) != nullptr; }
    std::string GetText(const std::string& name) const override
    {
        // An unknown name gives an empty text, so a caller that must tell it from an empty
        // definition has to ask Contains.
        const CMacro* macro = m_Table.Find(name);
        return macro ? macro->GetDefinition() : std::string();
    }
    bool Store(const std::string& oldName, const std::string& newName, const std::string& text) override
    {
        // The rename comes first because the text is then set under the new name; if the rename
        // fails, the text is not touched.
        return m_Table.Rename(oldName, newName) && m_Table.Set(newName, text);
    }
    bool Remove(const std::string& name) override { return m_Table.Remove(name); }

private:
    CMacroTable& m_Table;
};

CSavedRecordTexts MacroTexts()
{
    CSavedRecordTexts texts;
    texts.m_EmptyNameCaption = _("Error: Missing Macro Name").utf8_string();
    texts.m_EmptyNameText =
        _("A macro cannot be saved with an empty name.\nDo you want to discard your changes?").utf8_string();
    texts.m_EmptyTextCaption = _("Error: Missing Macro Definition").utf8_string();
    texts.m_EmptyTextText =
        _("A macro cannot be saved with an empty defintion.\nDo you want to discard your changes?").utf8_string();
    texts.m_DuplicateCaption = _("Error: Cannot Duplicate Macro").utf8_string();
    texts.m_DuplicateText =
        _("A macro cannot be saved with the same name as another macro.\nDo you want to discard your changes?")
            .utf8_string();
    texts.m_RemoveCaption = _("Are You Sure?").utf8_string();
    // The %s stands for the macro's name and has to survive translation.
    texts.m_RemoveQuestion = _("Are you sure you want to remove the macro %s?").utf8_string();
    texts.m_RemoveFailedCaption = _("Error: Couldn't Remove Macro").utf8_string();
    texts.m_RemoveFailedText =
        _("The specified macro could not be removed for an unknown reason.  Please submit a bug report.").utf8_string();
    return texts;
}

} // namespace

CMacrosPage::CMacrosPage(CClientCore& account, wxWindow* pageWindow)
    : CSavedRecordsPage(account, pageWindow,
                        {ID_MACROS_PAGE_LIST, ID_MACROS_PAGE_NAME, ID_MACROS_PAGE_DEFINITION, ID_MACROS_PAGE_REMOVE},
                        std::make_unique<CMacroRecords>(account.GetPreferences().m_Macros), MacroTexts())
{
    // The base class is constructed before this call creates the controls, so it is given their
    // ids and not the controls.
    MacrosPageLayout(pageWindow, true, true);
    Bind(wxEVT_BUTTON, &CMacrosPage::OnAdd, this, ID_MACROS_PAGE_ADD);
    Bind(EVT_MACROS_CHANGED, &CMacrosPage::OnMacroSaved, this);
    CMacrosPage::TransferToControls();
}

void CMacrosPage::TransferToControls()
{
    wxListBox* list = GetList();
    if (!list)
        return;
    list->Clear();
    for (const auto& entry : GetAccount()->GetPreferences().m_Macros.GetMap())
        list->Append(wxString::FromUTF8(entry.first), entry.second.get());
    // Clearing the list dropped its selection, so it has to be restored after refilling.
    ReselectInList();
}

void CMacrosPage::AppendMacro(const std::string& name)
{
    wxListBox* list = GetList();
    if (CMacro* macro = GetAccount()->GetPreferences().m_Macros.Find(name); list && macro)
        list->Append(wxString::FromUTF8(name), macro);
}

void CMacrosPage::OnRecordStored(const std::string& oldName, const std::string& newName)
{
    wxListBox* list = GetList();
    if (!list || oldName == newName)
        return;
    // A sorted list puts the new name in its place only when it is inserted anew.
    wxString chosen = list->GetStringSelection();
    // If "brb" is renamed to "afk" while "brb" is selected, "afk" is selected afterwards; if
    // another macro was selected, that one stays selected. The selection is remembered by name
    // because deleting and inserting shift the positions.
    if (chosen == wxString::FromUTF8(oldName))
        chosen = wxString::FromUTF8(newName);
    const int at = list->FindString(wxString::FromUTF8(oldName), true);
    if (at != wxNOT_FOUND)
        list->Delete(static_cast<unsigned>(at));
    // Looks the macro up in the table, so the table must already hold the new name when this
    // method is called.
    AppendMacro(newName);
    // Names that differ only in case are different macros.
    if (const int shown = list->FindString(chosen, true); !chosen.empty() && shown != wxNOT_FOUND)
        list->SetSelection(shown);
}

void CMacrosPage::OnAdd(wxCommandEvent& /*event*/)
{
    ShowNewMacroWindow(GetAccount(), GetPageWindow(), this);
}

void CMacrosPage::OnMacroSaved(CMacroEvent& event)
{
    // Released when this returns, added or not.
    const std::unique_ptr<CMacro> macro = event.TakeMacro();
    if (!macro)
        return;
    // Add is given the name and definition, not the object. When it refuses, the list stays as it
    // was.
    if (GetAccount()->GetPreferences().m_Macros.Add(macro->GetName(), macro->GetDefinition()))
        AppendMacro(macro->GetName());
}

TALVERA_PREFERENCES_PAGE(Macros, "Macros")
{
    return std::make_unique<CMacrosPage>(account, page);
}
