#pragma once
// "Whiteboard Paragraph": the user writes a block of text of several lines in a chosen font, which
// the paragraph tool then places on the page. Opened modally by the whiteboard window from "Add a
// Paragraph"; on OK the window takes GetParagraphText and GetFontData.
//
// Enter closes the dialog when the account's "Keys Preferences" make it a send key (with OK when
// "&OK" is enabled, that is when there is text, else with Cancel); any other Enter starts a new
// line. Escape closes with Cancel.
#include <wx/dialog.h>
#include <wx/fontdata.h>

#include <cstdint>
#include <string>

class wxButton;
class wxKeyEvent;
class wxTextCtrl;

class CWhiteboardParagraphDlg : public wxDialog
{
public:
    // `fontData` is the whiteboard window's (set to show no effects in the font dialog); its font is
    // the initial font, as the preferences keep it.
    CWhiteboardParagraphDlg(wxWindow* parent, std::int32_t accountId, const wxFontData& fontData);

    const wxFontData& GetFontData() const { return m_FontData; }
    // The text, vertical tabs turned into line feeds.
    std::string GetParagraphText() const;

    wxTextCtrl* GetTextCtrl() const { return m_Text; }
    wxButton* GetOkButton() const { return m_Ok; }

    // An Enter with these modifiers; true when it closed the dialog.
    bool HandleEnter(bool shift, bool control, bool alt);

private:
    void OnFont(wxCommandEvent& event);
    void OnTextChanged(wxCommandEvent& event);
    void OnTextChar(wxKeyEvent& event);
    void OnCharHook(wxKeyEvent& event);
    void OnOk(wxCommandEvent& event);
    void OnCancel(wxCommandEvent& event);
    // Ends the modal loop with the code (or hides the dialog when it runs without one).
    void Finish(int code);
    void ShowFont();

    std::int32_t m_AccountId;
    wxFontData m_FontData;
    wxTextCtrl* m_Text = nullptr;
    wxButton* m_Ok = nullptr;
};
