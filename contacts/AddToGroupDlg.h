#pragma once
// CAddToGroupDlg: "Add Contact", the modal question "Add %s to which group?" that windows adding
// a user they already show (the search results, conversations) ask before they start request
// 1090 themselves (CAddContactExchange) with the answer. "&Add" stores the chosen group's name and
// its index in the choice and ends with OK; "&Cancel" and Escape end with Cancel. The caller owns
// the dialog and shows it modally. Main thread only.
#include <wx/dialog.h>

#include <cstdint>
#include <string>

class CClientCore;
class CContactListEditor;
class wxChoice;

class CAddToGroupDlg : public wxDialog
{
public:
    // The choice holds the editor's group names in list order (none without an editor).
    CAddToGroupDlg(CContactListEditor* editor, CClientCore* client, const std::string& name, wxWindow* parent);

    // Set by "&Add" only.
    std::string GetGroupName() const { return m_GroupName; }
    std::int32_t GetGroupIndex() const { return m_GroupIndex; }
    wxChoice* GetGroupChoice() const { return m_Choice; }

private:
    void OnAdd(wxCommandEvent& event);

    wxChoice* m_Choice = nullptr;
    std::string m_GroupName;
    std::int32_t m_GroupIndex = -1;
};
