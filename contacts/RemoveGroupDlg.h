#pragma once
// CRemoveGroupDlg: "Remove Group Confirmation", asked when a group that still holds contacts is
// removed. It only collects the answer: OK means remove the group, and the caller's text then
// names the group that receives the contacts, or is empty when they go with the group; any other
// end means nothing is done and the text is left alone. The caller owns the dialog and shows it
// modally; it never asks for the only group or for an empty one. Main thread only.
#include <wx/dialog.h>

#include <string>
#include <vector>

class CClientCore;
class wxCheckBox;
class wxChoice;

class CRemoveGroupDlg : public wxDialog
{
public:
    // groupNames: every group of the account in list order (the removed one is left out of the
    // choice); result: UTF-8, written by "&Remove" only.
    CRemoveGroupDlg(CClientCore* account, const std::string& groupName, const std::vector<std::string>& groupNames,
                    std::string* result, wxWindow* parent);

    wxCheckBox* GetMoveBox() const { return m_Move; }
    wxChoice* GetTargetChoice() const { return m_Target; }

private:
    void OnMoveToggled(wxCommandEvent& event);
    void OnRemove(wxCommandEvent& event);

    std::string* m_Result;
    wxCheckBox* m_Move = nullptr;
    wxChoice* m_Target = nullptr;
};
