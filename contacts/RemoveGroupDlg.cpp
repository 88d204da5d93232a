/*
 * Asks whether a group's contacts move to another group or go with it. The constructor builds the
 * layout, looks its controls up by id, fills in the texts and the list of target groups, and binds
 * the two handlers. OnMoveToggled ties the choice to the check box, and OnRemove writes the answer
 * through the caller's pointer, which must therefore outlive the dialog.
 */
#include "contacts/RemoveGroupDlg.h"

#include "layouts/ContactLayouts.h"
#include "session/ClientCore.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

CRemoveGroupDlg::CRemoveGroupDlg(CClientCore* account, const std::string& groupName,
                                 const std::vector<std::string>& groupNames, std::string* result, wxWindow* parent)
    : wxDialog(parent, wxID_ANY, _("Remove Group Confirmation"), wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX, "Talvera"),
      m_Result(result)
{
    // Must come first: the FindWindow calls below look for the controls this creates.
    RemoveGroupLayout(this);
    if (account)
        SetIcons(account->GetPreferences().m_Theme.GetRemoveIcons());
    m_Move = wxDynamicCast(FindWindow(ID_REMOVE_GROUP_MOVE), wxCheckBox);
    m_Target = wxDynamicCast(FindWindow(ID_REMOVE_GROUP_TARGET), wxChoice);
    const wxString name = wxString::FromUTF8(groupName);
    wxDynamicCast(FindWindow(ID_REMOVE_GROUP_DELETE_TEXT), wxStaticText)
        ->SetLabel(wxString::Format(_("If not moved, contacts in %s will be deleted."), name));
    wxDynamicCast(FindWindow(ID_REMOVE_GROUP_QUESTION), wxStaticText)
        ->SetLabel(wxString::Format(_("Are you sure you want to remove %s?"), name));
    for (const std::string& other : groupNames) {
        // With the groups "Family", "Work" and "Friends", removing "Work" offers "Family" and
        // "Friends". If no other group exists the choice stays empty, and OnRemove then refuses a
        // move.
        if (other != groupName)
            m_Target->Append(wxString::FromUTF8(other));
    }
    if (m_Target->GetCount() > 0)
        m_Target->SetSelection(0);
    Bind(wxEVT_CHECKBOX, &CRemoveGroupDlg::OnMoveToggled, this, ID_REMOVE_GROUP_MOVE);
    Bind(wxEVT_BUTTON, &CRemoveGroupDlg::OnRemove, this, ID_REMOVE_GROUP_REMOVE);
    // Done after the labels are set, because the group name changes the width they need.
    GetSizer()->SetSizeHints(this);
    Fit();
    CentreOnScreen();
    FindWindow(ID_REMOVE_GROUP_REMOVE)->SetFocus();
}

void CRemoveGroupDlg::OnMoveToggled(wxCommandEvent& /*event*/)
{
    m_Target->Enable(m_Move->GetValue());
}

void CRemoveGroupDlg::OnRemove(wxCommandEvent& /*event*/)
{
    // Moving with no group chosen must never turn into deleting the contacts.
    if (m_Move->GetValue() && m_Target->GetSelection() == wxNOT_FOUND)
        return;
    // Written before the modal loop ends, so the caller can read it as soon as ShowModal returns:
    // "Family" for a move there, empty when the contacts are to be deleted.
    if (m_Result)
        *m_Result = m_Move->GetValue() ? m_Target->GetStringSelection().utf8_string() : std::string();
    EndModal(wxID_OK);
}
