/*
 * Draws a block of text, measures it and writes it out. The size starts at zero and comes from
 * Measure, so bounding rectangle and hit test mean something only after a device has measured the
 * text. Draw calls Measure itself, which selects the scaled font through SelectFont and measures
 * again only when the resolution changed.
 */
#include "whiteboard/WhiteboardText.h"

#include "core/TextConversions.h"
#include "core/XmlDocument.h"
#include "core/XmlMessage.h"
#include "whiteboard/WhiteboardGeometry.h"
#include "whiteboard/WhiteboardScreen.h"

#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/dc.h>
#include <wx/log.h>

namespace {

std::string TabsAsSpaces(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        // Works byte by byte, which is sound for UTF-8: a tab byte never occurs inside a longer
        // character. Tab stops are not honoured, so "a\tb" has four spaces between the letters
        // whatever the column.
        if (c == '\t')
            out += "    ";
        else
            out += c;
    }
    return out;
}

} // namespace

// m_Label is built from m_Text, which works because members are initialised in declaration order;
// m_Text has to stay declared before it.
CWhiteboardText::CWhiteboardText(const std::string& id, const wxPoint& topLeft, const wxFont& font,
                                 const wxColour& colour, const std::string& text)
    : CWhiteboardShape(id, topLeft, colour, wxNullColour, 0), m_Text(TabsAsSpaces(text)),
      m_Label(wxString::FromUTF8(m_Text)), m_Font(font)
{
    m_Size = wxSize(0, 0);
}

std::unique_ptr<CXmlNode> CWhiteboardText::ToXml() const
{
    std::unique_ptr<CXmlNode> node = CWhiteboardShape::ToXml();
    CXmlMessage element(node.get());
    element.AddTextChild("Text", m_Text);
    element.AddTextChild("Font", FontToStr(m_Font));
    return node;
}

bool CWhiteboardText::HitTest(const wxPoint& point, const wxColour&) const
{
    // The pixel is ignored, so a click between the letters hits too.
    return GetBoundingRect().Contains(point);
}

bool CWhiteboardText::SelectFont(wxDC& dc)
{
    const int ppi = GetWhiteboardTextPpi(dc);
    // m_Font never changes after construction, so the resolution alone decides whether the scaled
    // font is still right.
    const bool same = m_DrawFont.IsOk() && ppi == m_DrawFontPpi;
    if (!same) {
        m_DrawFont = m_Font.IsOk() ? m_Font : *wxNORMAL_FONT;
        if (ppi > 0 && ppi != 96) {
            const int points = m_DrawFont.GetPointSize();
            // Adding ppi - 1 rounds up: 12 points at 120 pixels per inch give (1152 + 119) / 120 =
            // 10, where the exact value is 9.6.
            m_DrawFont.SetPointSize(std::max(1, (points * 96 + ppi - 1) / ppi));
        }
        m_DrawFontPpi = ppi;
    }
    dc.SetFont(m_DrawFont);
    return same;
}

void CWhiteboardText::Measure(wxDC& dc)
{
    // SelectFont stands first so that it runs even when nothing was measured yet; the font has to
    // be in the device for both measuring and drawing.
    if (SelectFont(dc) && m_Measured)
        return;
    m_Measured = true;
    wxCoord width = 0;
    wxCoord height = 0;
    dc.GetMultiLineTextExtent(m_Label, &width, &height);
    m_Size = wxSize(width, height);
}

bool CWhiteboardText::Draw(wxDC& dc)
{
    Measure(dc);
    // Texts have no fill unless a peer gave them one; then it is the background of the letters.
    const int mode = dc.GetBackgroundMode();
    if (m_BackColour.IsOk()) {
        dc.SetTextBackground(m_BackColour);
        dc.SetBackgroundMode(wxBRUSHSTYLE_SOLID);
    }
    if (m_ForeColour.IsOk())
        dc.SetTextForeground(m_ForeColour);
    dc.DrawLabel(m_Label, ClampedRect(m_Start.x, m_Start.y, m_Size.x, m_Size.y), wxALIGN_LEFT | wxALIGN_TOP);
    // Put back so that a solid background does not carry over to what is drawn next on this
    // device.
    dc.SetBackgroundMode(mode);
    return true;
}

wxRect CWhiteboardText::GetBoundingRect() const
{
    return ClampedRect(std::int64_t(m_Start.x) - 1, std::int64_t(m_Start.y) - 1, std::int64_t(m_Size.x) + 2,
                       std::int64_t(m_Size.y) + 2);
}

std::unique_ptr<CWhiteboardShape> CWhiteboardText::Clone(const std::string& newId) const
{
    auto copy = std::make_unique<CWhiteboardText>(newId, m_Start, m_Font, m_ForeColour, m_Text);
    // Gives the copy a usable size at once; it still measures itself on first use, as m_Measured
    // starts out false.
    copy->CopyGeometry(*this);
    copy->MoveBy(wxPoint(10, 10));
    return copy;
}

bool CWhiteboardText::CopyToClipboard() const
{
    if (!wxTheClipboard->Open())
        return false;
    // The clipboard takes ownership of the data object, so it is not deleted here.
    if (!wxTheClipboard->SetData(new wxTextDataObject(wxString::FromUTF8(m_Text))))
        wxLogError("Can't copy image to the clipboard.");
    wxTheClipboard->Close();
    return true;
}
