/*
 * Shows a picture at a chosen ratio and writes it as text for the page's XML. The constructor and
 * SetRatio both limit the ratio and call UpdateSize, which derives the shape's size and end point
 * from the picture. Two results are made on first need and kept: the bitmap that Draw shows,
 * dropped when the ratio changes, and the hexadecimal text, which does not depend on the ratio. An
 * invalid picture is a legal state that the methods check for.
 */
#include "whiteboard/WhiteboardImage.h"

#include "core/PngHeader.h"
#include "core/TextConversions.h"
#include "core/XmlDocument.h"
#include "core/XmlMessage.h"
#include "whiteboard/WhiteboardGeometry.h"

#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/dc.h>
#include <wx/log.h>

#include <cmath>

namespace {

// The ratios a page accepts: 1 % to 1000 % of the picture's own size.
double UsableRatio(double ratio)
{
    // NaN fails both comparisons and so becomes 1.0 as well.
    return ratio >= 0.01 && ratio <= 10.0 ? ratio : 1.0;
}

} // namespace

CWhiteboardImage::CWhiteboardImage(const std::string& id, const wxPoint& topLeft, const wxImage& picture,
                                   double ratio)
    : CWhiteboardRect(id, topLeft, wxNullColour, wxNullColour, 0), m_Ratio(UsableRatio(ratio))
{
    if (IsPictureAllowed(picture))
        m_Image = picture;
    UpdateSize();
}

bool CWhiteboardImage::IsPictureAllowed(const wxImage& picture)
{
    if (!picture.IsOk())
        return false;
    // The 64-bit type keeps the product of the two sides from overflowing before it is compared.
    const auto width = static_cast<std::uint64_t>(picture.GetWidth());
    const auto height = static_cast<std::uint64_t>(picture.GetHeight());
    return width <= MaxPeerPictureSide && height <= MaxPeerPictureSide && width * height <= MaxPeerPicturePixels;
}

std::unique_ptr<CXmlNode> CWhiteboardImage::ToXml() const
{
    std::unique_ptr<CXmlNode> node = CWhiteboardShape::ToXml();
    if (m_Hex.empty())
        m_Hex = ImageToHex(m_Image);
    CXmlMessage element(node.get());
    element.AddTextChild("Text", m_Hex);
    // The cast drops the fraction of a percent: a ratio of 0.335 is written as 33.
    element.AddIntChild("ResizeRatio", static_cast<int>(m_Ratio * 100));
    return node;
}

bool CWhiteboardImage::HitTest(const wxPoint& point, const wxColour&) const
{
    // The whole rectangle counts as a hit, whatever the colour of the pixel there.
    return GetBoundingRect().Contains(point);
}

bool CWhiteboardImage::Draw(wxDC& dc)
{
    if (!m_Image.IsOk())
        return true;
    if (!m_ScaledValid) {
        m_ShownScaledByDevice = false;
        if (m_Ratio == 1.0) {
            m_Shown = wxBitmap(m_Image);
        } else {
            // A small picture at a small ratio would round down to nothing: 50 pixels at 0.01 give
            // 0, which is raised to 1 because a scaled image needs a positive size.
            const int width = std::max(1, static_cast<int>(m_Image.GetWidth() * m_Ratio));
            const int height = std::max(1, static_cast<int>(m_Image.GetHeight() * m_Ratio));
            // A copy that large would cost more memory than a picture may have; the device scales.
            m_ShownScaledByDevice = std::uint64_t(width) * std::uint64_t(height) > MaxPeerPicturePixels;
            m_Shown = m_ShownScaledByDevice ? wxBitmap(m_Image) : wxBitmap(m_Image.Scale(width, height));
        }
        m_ScaledValid = true;
    }
    if (!m_ShownScaledByDevice) {
        dc.DrawBitmap(m_Shown, ClampCoordinate(m_Start.x), ClampCoordinate(m_Start.y), true);
        return true;
    }
    double scaleX = 1.0;
    double scaleY = 1.0;
    dc.GetUserScale(&scaleX, &scaleY);
    dc.SetUserScale(scaleX * m_Ratio, scaleY * m_Ratio);
    // The changed scale multiplies positions too, so the corner is divided by the ratio first: 300
    // at a ratio of 2.5 is passed as 120 and lands at 300 again.
    dc.DrawBitmap(m_Shown, static_cast<int>(std::lround(ClampCoordinate(m_Start.x) / m_Ratio)),
                  static_cast<int>(std::lround(ClampCoordinate(m_Start.y) / m_Ratio)), true);
    // Puts the caller's scale back, or later shapes on the same device context would be drawn
    // enlarged.
    dc.SetUserScale(scaleX, scaleY);
    return true;
}

std::unique_ptr<CWhiteboardShape> CWhiteboardImage::Clone(const std::string& newId) const
{
    auto copy = std::make_unique<CWhiteboardImage>(newId, m_Start, m_Image, m_Ratio);
    // Handing over the text spares the copy from encoding the same picture again.
    copy->m_Hex = m_Hex;
    return FinishClone(std::move(copy));
}

bool CWhiteboardImage::SetRatio(double ratio)
{
    m_Ratio = UsableRatio(ratio);
    // Makes the next Draw build a bitmap for the new ratio.
    m_ScaledValid = false;
    UpdateSize();
    return true;
}

void CWhiteboardImage::UpdateSize()
{
    const int width = m_Image.IsOk() ? m_Image.GetWidth() : 0;
    const int height = m_Image.IsOk() ? m_Image.GetHeight() : 0;
    // A picture 101 pixels wide at 0.5 gives 50 + 1 = 51; without a valid picture the size is 1 by
    // 1.
    m_Size = wxSize(static_cast<int>(width * m_Ratio) + 1, static_cast<int>(height * m_Ratio) + 1);
    m_End = AddSaturated(m_Start, wxPoint(m_Size.x, m_Size.y));
}

bool CWhiteboardImage::SaveImage(const std::string& fileName, wxBitmapType type) const
{
    return m_Image.IsOk() && m_Image.SaveFile(wxString::FromUTF8(fileName), type);
}

bool CWhiteboardImage::CopyToClipboard() const
{
    if (!wxTheClipboard->Open())
        return false;
    // The clipboard takes ownership of the data object, so it is not deleted here.
    if (!m_Image.IsOk() || !wxTheClipboard->SetData(new wxBitmapDataObject(wxBitmap(m_Image))))
        wxLogError("Can't copy image to the clipboard.");
    wxTheClipboard->Close();
    return true;
}
