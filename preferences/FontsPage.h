#pragma once
// CFontsPage: "Fonts", the fonts and colours of the three kinds of conversation lines (from
// others, to others, system), each as a header (timestamp and name) and a message style, and the
// conversation background ("Font Preferences"). The page works on copies, shown at once in three
// sample boxes of the conversation windows' own text control; the group takes them when the page
// goes (or at an export), so "&Undo Changes" drops every choice made since.

#include "core/FontPreferences.h"
#include "preferences/PreferencesPage.h"

#include <wx/colourdata.h>
#include <wx/colour.h>
#include <wx/fontdata.h>

class wxCommandEvent;

class CFontsPage : public CPreferencesPage
{
public:
    CFontsPage(CClientCore& account, wxWindow* pageWindow);
    ~CFontsPage() override;

    void ResetDefaults() override;
    void TransferToControls() override;
    void TransferFromControls() override;

    // The three samples in the working styles and background.
    void UpdateSamples();

    const wxFontData& GetWorkingStyle(CFontPreferences::EStyle style) const { return m_Styles[style]; }
    const wxColour& GetWorkingBackground() const { return m_Background; }

private:
    void OnChooseFont(wxCommandEvent& event);
    void OnChooseColour(wxCommandEvent& event);
    void OnChooseBackground(wxCommandEvent& event);

    wxFontData m_Styles[CFontPreferences::StyleCount];
    wxColour m_Background;
    // The colour pickers' state (custom colours stay for the next one on this page).
    wxColourData m_ColourData;
};
