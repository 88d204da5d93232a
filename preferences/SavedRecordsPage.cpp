/*
 * Runs the shared record list and editor: it moves text between the controls and m_Editor, which
 * decides whether an edit may be stored, dropped or must keep the user on the page. Choosing
 * another list item commits the current edit first and then loads the chosen record, while each
 * typed change recalculates which controls are enabled. Text crosses this boundary as UTF-8
 * std::string on the editor side and wxString on the control side. List positions are looked up
 * fresh each time, and the selected record is tracked by name.
 */
#include "preferences/SavedRecordsPage.h"

#include "core/ErrorMessage.h"
#include "preferences/PreferencesPrompts.h"

#include <wx/listbox.h>
#include <wx/textctrl.h>

namespace {

// Both callbacks capture the raw window pointer, so the window must still exist whenever the
// editor asks or reports something.
CSavedRecordPrompts MakePrompts(wxWindow* pageWindow)
{
    CSavedRecordPrompts prompts;
    prompts.m_AskYesNo = [pageWindow](const std::string& caption, const std::string& text, bool errorIcon) {
        return AskPreferencesQuestion(pageWindow, wxString::FromUTF8(caption), wxString::FromUTF8(text),
                                      errorIcon ? wxICON_ERROR : wxICON_QUESTION);
    };
    prompts.m_ShowError = [pageWindow](const std::string& caption, const std::string& text) {
        ShowErrorMessage(pageWindow, wxString::FromUTF8(caption), wxString::FromUTF8(text));
    };
    return prompts;
}

} // namespace

// m_Editor is built from *m_Store, which works because the header declares m_Store before
// m_Editor. Members are initialised in declaration order, so swapping them there would dereference
// a pointer that is not yet set.
CSavedRecordsPage::CSavedRecordsPage(CClientCore& account, wxWindow* pageWindow, const CControls& controls,
                                     std::unique_ptr<CSavedRecordStore> store, CSavedRecordTexts texts)
    : CPreferencesPage(&account, pageWindow), m_Controls(controls), m_Store(std::move(store)),
      m_Editor(*m_Store, std::move(texts), MakePrompts(pageWindow))
{
    Bind(wxEVT_LISTBOX, &CSavedRecordsPage::OnListSelect, this, m_Controls.m_List);
    Bind(wxEVT_TEXT, &CSavedRecordsPage::OnEditChanged, this, m_Controls.m_Name);
    Bind(wxEVT_TEXT, &CSavedRecordsPage::OnEditChanged, this, m_Controls.m_Text);
    Bind(wxEVT_BUTTON, &CSavedRecordsPage::OnRemove, this, m_Controls.m_Remove);
}

wxListBox* CSavedRecordsPage::GetList() const
{
    return FindCtrlAs<wxListBox>(m_Controls.m_List);
}

wxTextCtrl* CSavedRecordsPage::GetNameField() const
{
    return FindCtrlAs<wxTextCtrl>(m_Controls.m_Name);
}

wxTextCtrl* CSavedRecordsPage::GetTextField() const
{
    return FindCtrlAs<wxTextCtrl>(m_Controls.m_Text);
}

CSavedRecordEditor::CEdit CSavedRecordsPage::ReadEdit() const
{
    wxTextCtrl* name = GetNameField();
    wxTextCtrl* text = GetTextField();
    return CSavedRecordEditor::ReadEdit(name ? name->GetValue().utf8_string() : std::string(),
                                        text ? text->GetValue().utf8_string() : std::string());
}

void CSavedRecordsPage::CommitEdit()
{
    // Copied before the commit, because a rename changes the selected name and OnRecordStored
    // needs both the old and the new one.
    const std::string before = m_Editor.GetSelectedName();
    if (m_Editor.Commit(ReadEdit()) == CSavedRecordEditor::ECommit::Stored)
        OnRecordStored(before, m_Editor.GetSelectedName());
}

void CSavedRecordsPage::ReselectInList()
{
    wxListBox* list = GetList();
    if (!list || !m_Editor.HasSelection())
        return;
    // The true asks for a case-sensitive match, so names differing only in case count as different
    // records.
    const int at = list->FindString(wxString::FromUTF8(m_Editor.GetSelectedName()), true);
    if (at != wxNOT_FOUND) {
        list->SetSelection(at);
        return;
    }
    m_Editor.ClearSelection();
    ShowEmptyEditor(false);
    UpdateEnabling();
}

bool CSavedRecordsPage::Validate(bool leaving)
{
    switch (m_Editor.DecideLeave(ReadEdit(), leaving)) {
    case CSavedRecordEditor::ELeave::Commit:
        CommitEdit();
        return true;
    case CSavedRecordEditor::ELeave::Drop:
        return true;
    case CSavedRecordEditor::ELeave::Stay:
        break;
    }
    return false;
}

void CSavedRecordsPage::OnListSelect(wxCommandEvent& event)
{
    ShowChosenRecord();
    event.Skip();
}

void CSavedRecordsPage::ShowChosenRecord()
{
    wxListBox* list = GetList();
    const int at = list ? list->GetSelection() : wxNOT_FOUND;
    if (at == wxNOT_FOUND)
        return;
    const std::string name = list->GetString(static_cast<unsigned>(at)).utf8_string();
    // Choosing the record already being edited stops here, which keeps typed but uncommitted text
    // from being overwritten by the stored text.
    if (m_Editor.HasSelection() && m_Editor.GetSelectedName() == name)
        return;
    // The commit must come before Select, since it reads the fields and the old selection. The new
    // name was copied out of the list beforehand, so it stays usable even if OnRecordStored
    // rebuilds the list.
    CommitEdit();
    m_Editor.Select(name);
    if (wxTextCtrl* field = GetNameField()) {
        // ChangeValue, unlike SetValue, sends no wxEVT_TEXT, so OnEditChanged cannot run while the
        // name is new and the text is still the old record's.
        field->ChangeValue(wxString::FromUTF8(name));
        field->Enable();
    }
    if (wxTextCtrl* field = GetTextField()) {
        field->ChangeValue(wxString::FromUTF8(GetStore().GetText(name)));
        field->Enable();
    }
    UpdateEnabling();
}

void CSavedRecordsPage::OnEditChanged(wxCommandEvent& event)
{
    if (m_Editor.HasSelection())
        UpdateEnabling();
    event.Skip();
}

void CSavedRecordsPage::UpdateEnabling()
{
    const bool storable = m_Editor.Check(ReadEdit()) == CSavedRecordEditor::EProblem::None;
    if (wxListBox* list = GetList())
        list->Enable(storable);
    if (wxWindow* remove = FindCtrl(m_Controls.m_Remove))
        remove->Enable(storable && m_Editor.HasSelection());
}

void CSavedRecordsPage::ShowEmptyEditor(bool enabled)
{
    for (wxTextCtrl* field : {GetNameField(), GetTextField()}) {
        if (field) {
            field->ChangeValue(wxString());
            field->Enable(enabled);
        }
    }
}

void CSavedRecordsPage::OnRemove(wxCommandEvent& /*event*/)
{
    wxListBox* list = GetList();
    const int at = list ? list->GetSelection() : wxNOT_FOUND;
    if (at == wxNOT_FOUND)
        return;
    const std::string name = list->GetString(static_cast<unsigned>(at)).utf8_string();
    // When the editor refuses the removal, the list, the fields and the selection stay untouched.
    if (!m_Editor.Remove(name))
        return;
    list->Delete(static_cast<unsigned>(at));
    m_Editor.ClearSelection();
    // The count is taken after the deletion: removing position 2 of three items passes 2 and 2. A
    // negative result means there is no neighbour to show, and the fields stay disabled.
    const int next = CSavedRecordEditor::NeighbourAfterRemoval(at, static_cast<int>(list->GetCount()));
    ShowEmptyEditor(next >= 0);
    UpdateEnabling();
    if (next >= 0) {
        // SetSelection sends no list event, so the neighbour must be loaded by hand. The editor
        // selection was cleared above, so the same-name check in ShowChosenRecord cannot skip it.
        list->SetSelection(next);
        ShowChosenRecord();
    }
    OnRecordRemoved(name);
}
