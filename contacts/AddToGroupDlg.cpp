/*
 * Asks for a group and turns the picked entry into a stored name and index before ending the modal
 * loop. The layout has to run first, because the constructor then looks up the controls it made by
 * id. Without a pick the index stays -1 and the name empty.
 */
#include "contacts/AddToGroupDlg.h"

#include "contacts/ContactListEditor.h"
#include "layouts/UserSearchLayouts.h"
#include "session/ClientCore.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

CAddToGroupDlg::CAddToGroupDlg(CContactListEditor* editor, CClientCore* client, const std::string& name,
                               wxWindow* parent)
    : wxDialog(parent, wxID_ANY, _("Add Contact"), wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX, "Talvera")
{
    AddToGroupLayout(this, true, true);
    if (client)
        SetIcons(client->GetPreferences().m_Theme.GetAddIcons());
    wxDynamicCast(FindWindow(ID_ADD_TO_GROUP_QUESTION), wxStaticText)
        ->SetLabel(wxString::Format(_("Add %s to which group?"), wxString::FromUTF8(name)));
    m_Choice = wxDynamicCast(FindWindow(ID_ADD_TO_GROUP_CHOICE), wxChoice);
    if (editor) {
        for (const std::string& group : editor->GetGroupNames())
            m_Choice->Append(wxString::FromUTF8(group));
    }
    // Preselecting the first group lets the user confirm at once; an empty choice has no index 0
    // to select.
    if (m_Choice->GetCount() > 0)
        m_Choice->SetSelection(0);
    Bind(wxEVT_BUTTON, &CAddToGroupDlg::OnAdd, this, ID_ADD_TO_GROUP_ADD);
    SetEscapeId(ID_ADD_TO_GROUP_CANCEL);
    GetSizer()->SetSizeHints(this);
    Fit();
    // The question's text came after the first layout; the size alone may not have changed.
    Layout();
    CentreOnScreen();
    Raise();
}

void CAddToGroupDlg::OnAdd(wxCommandEvent& /*event*/)
{
    const int selection = m_Choice->GetSelection();
    // No group to add to: nothing to answer with.
    if (selection == wxNOT_FOUND)
        return;
    m_GroupName = m_Choice->GetString(static_cast<unsigned>(selection)).utf8_string();
    // The position counts from zero in the order the choice was filled: picking the third group
    // stores 2.
    m_GroupIndex = selection;
    EndModal(wxID_OK);
}
