#pragma once
// A block of text, possibly of several lines, at its top-left corner. Its size is what the text
// measures in its font; the page measures it as soon as the shape exists, and every drawing
// measures again. Tabs become four spaces.
#include "whiteboard/WhiteboardShape.h"

#include <wx/font.h>

class CWhiteboardText : public CWhiteboardShape
{
public:
    // The text colour is the border colour.
    CWhiteboardText(const std::string& id, const wxPoint& topLeft, const wxFont& font, const wxColour& colour,
                    const std::string& text);

    // Adds "Text" and "Font".
    std::unique_ptr<CXmlNode> ToXml() const override;
    void SetEndPoint(const wxPoint&) override {}
    bool HitTest(const wxPoint& point, const wxColour& pixel) const override;
    // Drawn for 96 pixels per inch: on a device of another resolution the point size becomes
    // ceil(size × 96 ÷ resolution), so text covers the same pixels everywhere.
    bool Draw(wxDC& dc) override;
    wxRect GetBoundingRect() const override;
    std::unique_ptr<CWhiteboardShape> Clone(const std::string& newId) const override;
    std::string GetTypeName() const override { return "Text"; }
    bool CarriesLineWidth() const override { return false; }

    // Sets the size to what the text measures on the device, without drawing.
    void Measure(wxDC& dc);
    const std::string& GetText() const { return m_Text; }
    const wxFont& GetFont() const { return m_Font; }
    bool CopyToClipboard() const;

private:
    // The font as drawn on the device, selected into it; false when it changed since the last time.
    bool SelectFont(wxDC& dc);

    std::string m_Text;
    wxString m_Label; // m_Text as the device takes it
    wxFont m_Font;
    // The font at the resolution it was last drawn for.
    wxFont m_DrawFont;
    int m_DrawFontPpi = 0;
    // m_Size was measured in m_DrawFont: drawing at the same resolution need not measure again.
    bool m_Measured = false;
};
