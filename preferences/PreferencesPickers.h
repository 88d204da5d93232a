#pragma once
// The platform pickers that Preferences pages open: the font dialog, the colour dialog and the
// chooser of a file to open. Each goes through a hook, so that tests answer it; an empty hook
// shows the real one (GTK's), over the page's top-level window. Main thread only.

#include <wx/string.h>

#include <functional>

class wxColourData;
class wxFontData;
class wxWindow;

struct CPreferencesPickers
{
    // The font dialog, titled "Select Font", starting from `data`; on OK `data` holds the choice and
    // the result is true.
    std::function<bool(wxWindow* parent, wxFontData& data)> m_ChooseFont;
    // The colour dialog with its title, starting from `data` (colour and custom colours); on OK
    // `data` holds the dialog's state and the result is true.
    std::function<bool(wxWindow* parent, const wxString& title, wxColourData& data)> m_ChooseColour;
    // An open chooser for one existing file: title, start folder (empty: none), wildcard. Empty
    // when cancelled.
    std::function<wxString(wxWindow* parent, const wxString& title, const wxString& folder, const wxString& wildcard)>
        m_ChooseFile;
};

CPreferencesPickers& GetPreferencesPickers();

bool ChoosePreferencesFont(wxWindow* parent, wxFontData& data);
bool ChoosePreferencesColour(wxWindow* parent, const wxString& title, wxColourData& data);
wxString ChoosePreferencesFile(wxWindow* parent, const wxString& title, const wxString& folder,
                               const wxString& wildcard);
