#pragma once
// CPathLabel: a label that keeps a full text (as a rule a file or folder path) and shows it
// shortened to fit its width (core/PathShortening.h), or "None specified" when it is empty.
// GetLabel always returns the full text. The text is shown literally ("&" is no mnemonic).

#include <wx/stattext.h>

class CPathLabel : public wxStaticText
{
public:
    // Shows the label unshortened until the first size event or SetLabel.
    CPathLabel(wxWindow* parent, wxWindowID id, const wxString& label, const wxPoint& pos = wxDefaultPosition,
               const wxSize& size = wxDefaultSize, long style = 0, const wxString& name = wxStaticTextNameStr);

    void SetLabel(const wxString& text) override;
    wxString GetLabel() const override;
    // What the label shows now.
    const wxString& GetShownText() const { return m_ShownText; }

private:
    void OnSize(wxSizeEvent& event);
    void ShowFittingText();

    wxString m_FullText;
    wxString m_ShownText;
    bool m_Showing = false;

    wxDECLARE_EVENT_TABLE();
};
