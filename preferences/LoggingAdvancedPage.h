#pragma once
// CLoggingAdvancedPage: "Advanced" under "Logging": the timestamp formats of conversation logs
// and of the log viewer, whether own URLs enter the URL history, XML logs in conversation
// colours, and the log viewer's two search highlight colours, with a preview of them.
//
// The colours are worked on in the page and reach the group only when the page commits; the
// formats are stored as typed.
#include "preferences/PreferencesPage.h"

#include <wx/colour.h>

class wxCommandEvent;

class CLoggingAdvancedPage : public CPreferencesPage
{
public:
    CLoggingAdvancedPage(CClientCore& account, wxWindow* pageWindow);
    ~CLoggingAdvancedPage() override;

    void ResetDefaults() override;
    void TransferToControls() override;
    void TransferFromControls() override;

    const wxColour& GetMatchColour() const { return m_MatchColour; }
    const wxColour& GetOldMatchColour() const { return m_OldMatchColour; }

private:
    // Three sample lines: plain-text logs, a current match, earlier matches.
    void UpdatePreview();
    void ChooseColour(wxColour& colour, const wxString& title);
    void OnMatchColour(wxCommandEvent& event);
    void OnOldMatchesColour(wxCommandEvent& event);

    wxColour m_MatchColour;
    wxColour m_OldMatchColour;
};
