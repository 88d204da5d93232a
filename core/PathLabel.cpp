/*
 * Keeps the full text apart from the shortened one that the base class displays. SetLabel and each
 * size event run ShowFittingText, which starts again from the full text, so a label that grows
 * wider gets its folders back.
 */
#include "core/PathLabel.h"

#include "core/PathShortening.h"

wxBEGIN_EVENT_TABLE(CPathLabel, wxStaticText)
    EVT_SIZE(CPathLabel::OnSize)
wxEND_EVENT_TABLE()

CPathLabel::CPathLabel(wxWindow* parent, wxWindowID id, const wxString& label, const wxPoint& pos,
                       const wxSize& size, long style, const wxString& name)
    : wxStaticText(parent, id, wxControl::EscapeMnemonics(label), pos, size, style, name), m_FullText(label),
      m_ShownText(label)
{
}

void CPathLabel::SetLabel(const wxString& text)
{
    m_FullText = text;
    ShowFittingText();
}

wxString CPathLabel::GetLabel() const
{
    return m_FullText;
}

void CPathLabel::OnSize(wxSizeEvent& event)
{
    ShowFittingText();
    // Skipping lets the base class handle the size event as well.
    event.Skip();
}

void CPathLabel::ShowFittingText()
{
    // Showing a new text may resize the label (without wxST_NO_AUTORESIZE), which sends a size
    // event back here.
    if (m_Showing)
        return;
    m_Showing = true;
    const wxString shown = FitPathText(m_FullText, GetSize().GetWidth(), [this](const wxString& text) {
        return GetTextExtent(text).GetWidth();
    });
    // The base label is set only when it would differ, which avoids needless layout and
    // repainting. Ampersands are doubled on the way in, so the comparison doubles them too.
    if (shown != m_ShownText || wxStaticText::GetLabel() != wxControl::EscapeMnemonics(shown)) {
        m_ShownText = shown;
        wxStaticText::SetLabel(wxControl::EscapeMnemonics(shown));
    }
    m_Showing = false;
}
