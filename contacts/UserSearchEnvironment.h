#pragma once
// What the windows that add and find users ("Add Contact / Group", "Add Contact", "User Search"
// and the search results) take from their surroundings, so that tests replace it: the text
// prompt, the information box and the hooks of the add-contact exchange. Error boxes go through
// ShowErrorMessage (core/ErrorMessage.h). An empty member means the program's own. Main thread
// only.
#include "contacts/ContactListHooks.h"

#include <wx/string.h>

#include <functional>
#include <optional>

class wxFrame;
class wxWindow;

struct CUserSearchEnvironment
{
    // A one-line text prompt centred on the parent; Cancel answers empty text. Null:
    // wxGetTextFromUser.
    std::function<wxString(wxWindow* parent, const wxString& message, const wxString& caption)> m_AskText;
    // A message box with the information icon. Null: wxMessageBox.
    std::function<void(wxWindow* parent, const wxString& caption, const wxString& text)> m_ShowInformation;
    // Null: DefaultContactListHooks().
    std::optional<CContactListHooks> m_Hooks;
};

CUserSearchEnvironment& UserSearchEnvironment();

wxString AskUserSearchText(wxWindow* parent, const wxString& message, const wxString& caption);
void ShowUserSearchInformation(wxWindow* parent, const wxString& caption, const wxString& text);
CContactListHooks UserSearchHooks();

// Fills the main window's seams for adding contacts, the user search and the chatty users. At
// start-up, before any login.
void InstallUserSearchWindows();

// Sizes the frame to its panel, whose controls may have changed after the layout, and centres it.
void FitUserSearchFrame(wxFrame& frame, wxWindow* panel);
