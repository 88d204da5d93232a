#pragma once
// A picture at a display ratio (1.0: its own size). Pictures beyond the size a peer may send
// (core/PngHeader.h) are not kept: such a shape holds an invalid picture and draws nothing, on
// every side alike. The picture shown at the ratio is made once per ratio and kept.
#include "whiteboard/WhiteboardRect.h"

#include <wx/bitmap.h>
#include <wx/image.h>

class CWhiteboardImage : public CWhiteboardRect
{
public:
    CWhiteboardImage(const std::string& id, const wxPoint& topLeft, const wxImage& picture, double ratio);

    // Adds "Text" (the picture as hexadecimal PNG) and "ResizeRatio" (the ratio as a whole percentage).
    std::unique_ptr<CXmlNode> ToXml() const override;
    void SetEndPoint(const wxPoint&) override {}
    bool HitTest(const wxPoint& point, const wxColour& pixel) const override;
    bool Draw(wxDC& dc) override;
    std::unique_ptr<CWhiteboardShape> Clone(const std::string& newId) const override;
    std::string GetTypeName() const override { return "Image"; }
    bool CarriesBorderColour() const override { return false; }
    bool CarriesLineWidth() const override { return false; }

    // Whether a picture is within the size a peer may send.
    static bool IsPictureAllowed(const wxImage& picture);

    const wxImage& GetPicture() const { return m_Image; }
    double GetRatio() const { return m_Ratio; }
    bool SetRatio(double ratio);
    // Size := the picture's size times the ratio (integer parts) plus one; end := start + size.
    void UpdateSize();
    // The picture at its own size.
    bool SaveImage(const std::string& fileName, wxBitmapType type) const;
    bool CopyToClipboard() const;

private:
    wxImage m_Image;
    double m_Ratio = 1.0;
    // What Draw shows: the picture, or its copy scaled to the ratio.
    wxBitmap m_Shown;
    // The picture is drawn through the device's scale instead of a copy (too large a copy).
    bool m_ShownScaledByDevice = false;
    bool m_ScaledValid = false;
    // The written form, made once: the picture never changes.
    mutable std::string m_Hex;
};
