#pragma once
// The boxes and choosers of the Preferences window and its pages. Each goes through a hook, so
// that tests answer it; an empty hook shows the real one. While the account's log-off waits for
// a box to return, a box about to open over its windows answers No (or nothing) without asking.
// Main thread only.

#include <wx/colour.h>
#include <wx/string.h>

#include <functional>

class wxMenu;
class wxWindow;

struct CPreferencesPrompts
{
    // A Yes/No box with the icon (wxICON_QUESTION or wxICON_ERROR); true for Yes.
    std::function<bool(wxWindow* parent, const wxString& caption, const wxString& text, long icon)> m_AskYesNo;
    // The folder chooser (with a button that makes a folder); empty when cancelled.
    std::function<wxString(wxWindow* parent, const wxString& message, const wxString& start)> m_ChooseFolder;
    // The export's save chooser (asks before overwriting). With `offerPrivateKey` it shows the
    // check box "Include my private key", unticked; `includePrivateKey` says how it was left.
    std::function<wxString(wxWindow* parent, const wxString& defaultName, bool offerPrivateKey,
                           bool& includePrivateKey)>
        m_ChooseExportFile;
    // An import's open chooser (the file must exist).
    std::function<wxString(wxWindow* parent, const wxString& title, const wxString& defaultName)> m_ChooseImportFile;
    // Pops the menu up over the window at the mouse; returns when it is dismissed.
    std::function<void(wxWindow* window, wxMenu& menu)> m_PopupMenu;
};

CPreferencesPrompts& GetPreferencesPrompts();

// Through the hooks above, or the real boxes. The parent's top-level window owns each box.
bool AskPreferencesQuestion(wxWindow* parent, const wxString& caption, const wxString& text, long icon);
wxString ChoosePreferencesFolder(wxWindow* parent, const wxString& message, const wxString& start);
wxString ChoosePreferencesExportFile(wxWindow* parent, const wxString& defaultName, bool offerPrivateKey,
                                     bool& includePrivateKey);
wxString ChoosePreferencesImportFile(wxWindow* parent, const wxString& title, const wxString& defaultName);
void PopupPreferencesMenu(wxWindow* window, wxMenu& menu);
