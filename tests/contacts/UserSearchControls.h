#pragma once
// Driving the controls of the windows that add and find users as a person would: only enabled
// buttons click, a choice reports its selection, a list row is selected.
#include "contacts/UserDisplayDlg.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/listctrl.h>

#include <string>
#include <vector>

namespace UserSearchControls {

// A click on an enabled button; false (nothing happens) when it is disabled.
inline bool Press(wxWindow* button)
{
    if (!button || !button->IsEnabled())
        return false;
    wxCommandEvent event(wxEVT_BUTTON, button->GetId());
    event.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(event);
    return true;
}

inline void Choose(wxChoice* choice, int item)
{
    choice->SetSelection(item);
    wxCommandEvent event(wxEVT_CHOICE, choice->GetId());
    event.SetEventObject(choice);
    event.SetInt(item);
    choice->GetEventHandler()->ProcessEvent(event);
}

inline std::vector<std::string> Items(wxChoice* choice)
{
    std::vector<std::string> items;
    for (unsigned k = 0; k < choice->GetCount(); ++k)
        items.push_back(choice->GetString(k).utf8_string());
    return items;
}

inline void SelectRow(CUserDisplayDlg* results, long row)
{
    results->GetList()->SetItemState(row, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                                     wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
}

// The row whose username is the name, or -1.
inline long RowOf(CUserDisplayDlg* results, const std::string& name)
{
    for (long row = 0; row < results->GetList()->GetItemCount(); ++row)
        if (results->GetList()->GetItemText(row).utf8_string() == name)
            return row;
    return -1;
}

// The texts of a column, top to bottom.
inline std::vector<std::string> Column(CUserDisplayDlg* results, int column)
{
    std::vector<std::string> texts;
    for (long row = 0; row < results->GetList()->GetItemCount(); ++row)
        texts.push_back(results->GetList()->GetItemText(row, column).utf8_string());
    return texts;
}

} // namespace UserSearchControls
