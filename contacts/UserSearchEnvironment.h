#pragma once
// What the windows that add and find users ("Add Contact / Group", "Add Contact", "User Search"
// and the search results) take from their surroundings, so that tests replace it: the text
// prompt, the information box and the hooks of the add-contact exchange. Error boxes go through
// ShowErrorMessage (core/ErrorMessage.h). An empty member means the program's own. Main thread
// only.
#include "contacts/ContactListHooks.h"

#include <wx/string.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <unordered_map>

class wxFrame;
class wxTopLevelWindow;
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

// The registry of a window kind that exists at most once per account ("Add Contact / Group",
// "User Search"): the window enters it when made and leaves it in its destructor.
template <class TWindow>
class CUserSearchRegistry
{
public:
    static TWindow* Find(std::int32_t accountId)
    {
        const auto found = Windows().find(accountId);
        return found == Windows().end() ? nullptr : found->second;
    }
    static void Enter(std::int32_t accountId, TWindow* window) { Windows()[accountId] = window; }
    static void Leave(std::int32_t accountId, const TWindow* window)
    {
        const auto found = Windows().find(accountId);
        if (found != Windows().end() && found->second == window)
            Windows().erase(found);
    }

private:
    static std::unordered_map<std::int32_t, TWindow*>& Windows()
    {
        static std::unordered_map<std::int32_t, TWindow*> windows(100);
        return windows;
    }
};

// Sizes the frame to its panel, whose controls may have changed after the layout, and centres it.
void FitUserSearchFrame(wxFrame& frame, wxWindow* panel);
// Shows the window, restored when iconised, and raises it.
void RaiseUserSearchWindow(wxTopLevelWindow* window);
