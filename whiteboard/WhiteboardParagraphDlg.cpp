/*
 * Runs the dialog in which a paragraph is typed and its font chosen. The constructor has the
 * layout create the controls, finds them by id and binds the handlers. The buttons, Escape and an
 * Enter that counts as a send key all end in Finish. The font data is the dialog's own copy, so a
 * font picked here reaches the owner only when it reads GetFontData.
 */
#include "whiteboard/WhiteboardParagraphDlg.h"

#include "layouts/WhiteboardLayouts.h"
#include "session/ClientCore.h"
#include "whiteboard/WhiteboardPlatform.h"
#include "whiteboard/WhiteboardWindowRules.h"

#include <wx/button.h>
#include <wx/textctrl.h>

CWhiteboardParagraphDlg::CWhiteboardParagraphDlg(wxWindow* parent, std::int32_t accountId,
                                                 const wxFontData& fontData)
    : wxDialog(parent, wxID_ANY, _("Whiteboard Paragraph"), wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxMINIMIZE_BOX | wxRESIZE_BORDER, "dialog"),
      m_AccountId(accountId), m_FontData(fontData)
{
    WhiteboardParagraphLayout(this);
    // Works only after the layout call above, since FindWindow finds only children that already
    // exist.
    m_Text = dynamic_cast<wxTextCtrl*>(FindWindow(ID_WB_PARAGRAPH_TEXT));
    m_Ok = dynamic_cast<wxButton*>(FindWindow(ID_WB_PARAGRAPH_OK));
    // The OK button starts disabled; OnTextChanged enables it while there is text.
    m_Ok->Enable(false);
    ShowFont();
    Bind(wxEVT_BUTTON, &CWhiteboardParagraphDlg::OnFont, this, ID_WB_PARAGRAPH_FONT);
    Bind(wxEVT_BUTTON, &CWhiteboardParagraphDlg::OnOk, this, ID_WB_PARAGRAPH_OK);
    Bind(wxEVT_BUTTON, &CWhiteboardParagraphDlg::OnCancel, this, ID_WB_PARAGRAPH_CANCEL);
    Bind(wxEVT_TEXT, &CWhiteboardParagraphDlg::OnTextChanged, this, ID_WB_PARAGRAPH_TEXT);
    Bind(wxEVT_CHAR_HOOK, &CWhiteboardParagraphDlg::OnCharHook, this);
    // Bound on the text control itself because key events do not travel up to the parent window as
    // command events do.
    m_Text->Bind(wxEVT_CHAR, &CWhiteboardParagraphDlg::OnTextChar, this);
    CentreOnScreen();
    Raise();
    m_Text->SetFocus();
}

std::string CWhiteboardParagraphDlg::GetParagraphText() const
{
    return ParagraphTextFromControl(m_Text->GetValue().utf8_string());
}

void CWhiteboardParagraphDlg::ShowFont()
{
    // SetStyle restyles the text already typed and SetDefaultStyle covers what is typed next;
    // without both, a font change would reach only part of the paragraph. Black stands in when the
    // font data has no valid colour.
    const wxFont font = m_FontData.GetInitialFont();
    const wxTextAttr style(m_FontData.GetColour().IsOk() ? m_FontData.GetColour() : *wxBLACK, wxNullColour, font);
    m_Text->SetFont(font);
    m_Text->SetStyle(0, m_Text->GetLastPosition(), style);
    m_Text->SetDefaultStyle(style);
}

void CWhiteboardParagraphDlg::OnFont(wxCommandEvent&)
{
    // The font dialog works on a copy, so cancelling leaves m_FontData as it was.
    wxFontData data = m_FontData;
    const auto& choose = GetWhiteboardPlatform().m_ChooseFont;
    if (!choose || !choose(this, data, _("Select Whiteboard Paragraph Font")))
        return;
    if (!data.GetChosenFont().IsOk())
        return;
    // The chosen font also becomes the initial one, because ShowFont reads the initial font.
    m_FontData.SetInitialFont(data.GetChosenFont());
    m_FontData.SetChosenFont(data.GetChosenFont());
    ShowFont();
}

void CWhiteboardParagraphDlg::OnTextChanged(wxCommandEvent&)
{
    m_Ok->Enable(!m_Text->IsEmpty());
}

bool CWhiteboardParagraphDlg::HandleEnter(bool shift, bool control, bool alt)
{
    CClientCore* account = FindWhiteboardAccount(m_AccountId);
    // False when the account has logged off, so Enter then just starts a new line.
    if (!account || !account->GetPreferences().m_Keys.IsEnterSend(shift, control, alt))
        return false;
    Finish(m_Ok->IsEnabled() ? wxID_OK : wxID_CANCEL);
    return true;
}

void CWhiteboardParagraphDlg::OnTextChar(wxKeyEvent& event)
{
    const int code = event.GetKeyCode();
    if ((code == WXK_RETURN || code == WXK_NUMPAD_ENTER || code == 10) &&
        HandleEnter(event.ShiftDown(), event.ControlDown(), event.AltDown()))
        return;
    // Skipping hands the key on to the text control; without it nothing typed would appear.
    event.Skip();
}

void CWhiteboardParagraphDlg::OnCharHook(wxKeyEvent& event)
{
    // The hook sees the key before the focused control does, so Escape works from inside the text
    // box.
    if (event.GetKeyCode() == WXK_ESCAPE) {
        Finish(wxID_CANCEL);
        return;
    }
    event.Skip();
}

void CWhiteboardParagraphDlg::OnOk(wxCommandEvent&)
{
    Finish(wxID_OK);
}

void CWhiteboardParagraphDlg::OnCancel(wxCommandEvent&)
{
    Finish(wxID_CANCEL);
}

void CWhiteboardParagraphDlg::Finish(int code)
{
    SetReturnCode(code);
    // EndModal is valid only while a modal loop runs.
    if (IsModal())
        EndModal(code);
    else
        Hide();
}
