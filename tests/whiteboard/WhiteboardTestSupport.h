#pragma once
// Shared by the whiteboard tests: a listener that records what a page reports and can hand every
// sent element to a second page (a peer), elements from text and back, shapes drawn on memory
// bitmaps, and the screen stand-ins set for one test.
#include "core/TextConversions.h"
#include "core/XmlDocument.h"
#include "core/XmlMessage.h"
#include "whiteboard/WhiteboardPage.h"
#include "whiteboard/WhiteboardPageListener.h"
#include "whiteboard/WhiteboardScreen.h"
#include "whiteboard/WhiteboardShape.h"

#include <gtest/gtest.h>
#include <wx/dcmemory.h>
#include <wx/image.h>

#include <memory>
#include <string>
#include <vector>

namespace WhiteboardTest {

inline std::unique_ptr<CXmlNode> Parse(const std::string& text)
{
    CXmlDocument document;
    if (!document.LoadFromMemory(text.data(), text.size(), "UTF-8"))
        return nullptr;
    return document.DetachRoot();
}

// The element as written, without the declaration line.
inline std::string Text(const CXmlNode& node)
{
    CXmlDocument document;
    document.SetRoot(std::make_unique<CXmlNode>(node));
    std::string text;
    document.SaveToString(text, false);
    return text.substr(text.find('\n') + 1);
}

// "Name a=1 b=2 Child=text ..." of a command element, or of the first child of a "Whiteboard".
inline std::string Describe(const CXmlNode& element)
{
    const CXmlNode* command = &element;
    if (element.GetName() == "Whiteboard" && element.GetChildren())
        command = element.GetChildren();
    std::string text = command->GetName();
    for (const CXmlProperty* property = command->GetProperties(); property; property = property->GetNext())
        text += " " + property->GetName() + "=" + property->GetValue();
    for (const CXmlNode* child = command->GetChildren(); child; child = child->GetNext()) {
        if (child->GetKind() == CXmlNode::Text)
            text += " '" + child->GetContent() + "'";
        else if (command->GetName() != "New" || child->GetName() != "Text")
            text += " " + child->GetName() + "=" + (child->GetChildren() ? child->GetChildren()->GetContent() : "");
    }
    return text;
}

// The elements described, and forgotten.
inline std::vector<std::string> TakeDescribed(std::vector<std::unique_ptr<CXmlNode>>& elements)
{
    std::vector<std::string> described;
    for (const auto& element : elements)
        described.push_back(Describe(*element));
    elements.clear();
    return described;
}

class CRecordingListener : public IWhiteboardPageListener
{
public:
    void SendElement(std::unique_ptr<CXmlNode> element) override
    {
        if (m_Peer)
            m_Peer->ApplyCommand(*element);
        m_Sent.push_back(std::move(element));
    }
    void RefreshArea(const wxRect& area) override { m_Areas.push_back(area); }
    void RefreshPage() override { ++m_PageRefreshes; }
    void OnContentChanged() override { ++m_ContentChanges; }
    void OnSelectionDropped() override { ++m_SelectionDrops; }
    void DiscardTextBox() override { ++m_TextBoxDiscards; }

    // What was sent, described, and forgotten.
    std::vector<std::string> TakeSent() { return TakeDescribed(m_Sent); }

    CWhiteboardPage* m_Peer = nullptr;
    std::vector<std::unique_ptr<CXmlNode>> m_Sent;
    std::vector<wxRect> m_Areas;
    int m_PageRefreshes = 0;
    int m_ContentChanges = 0;
    int m_SelectionDrops = 0;
    int m_TextBoxDiscards = 0;
};

// The page as its object-file element: every shape, its order and the page colour.
inline std::string PageState(const CWhiteboardPage& page)
{
    return Text(*page.PageToXml(true));
}

inline std::vector<std::string> ShapeIds(const CWhiteboardPage& page)
{
    std::vector<std::string> ids;
    for (std::size_t i = 0; i < page.GetShapeCount(); ++i)
        ids.push_back(page.GetShape(i)->GetId());
    return ids;
}

// Two pages of two peers, wired: whatever one sends the other applies.
struct CPagePair
{
    CPagePair()
    {
        m_ListenerA.m_Peer = &m_B;
        m_ListenerB.m_Peer = &m_A;
        m_A.SetClock([] { return std::int64_t(1700000000); });
        m_B.SetClock([] { return std::int64_t(1700000000); });
    }
    void Unwire()
    {
        m_ListenerA.m_Peer = nullptr;
        m_ListenerB.m_Peer = nullptr;
    }
    void Wire()
    {
        m_ListenerA.m_Peer = &m_B;
        m_ListenerB.m_Peer = &m_A;
    }

    CRecordingListener m_ListenerA;
    CRecordingListener m_ListenerB;
    CWhiteboardPage m_A{m_ListenerA, "ann", "wb1", 1};
    CWhiteboardPage m_B{m_ListenerB, "bob", "wb1", 1};
};

// The shape drawn alone on a white bitmap of that size.
inline wxImage Render(CWhiteboardShape& shape, const wxSize& size = wxSize(160, 160))
{
    wxBitmap bitmap(size.x, size.y, 24);
    {
        wxMemoryDC dc(bitmap);
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        shape.Draw(dc);
    }
    return bitmap.ConvertToImage();
}

inline bool SamePixels(const wxImage& a, const wxImage& b)
{
    return a.GetSize() == b.GetSize()
           && std::equal(a.GetData(), a.GetData() + 3 * a.GetWidth() * a.GetHeight(), b.GetData());
}

// The smallest rectangle holding every pixel that is not white; empty when there is none.
inline wxRect PaintedArea(const wxImage& image)
{
    int left = image.GetWidth(), top = image.GetHeight(), right = -1, bottom = -1;
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = 0; x < image.GetWidth(); ++x)
            if (image.GetRed(x, y) != 255 || image.GetGreen(x, y) != 255 || image.GetBlue(x, y) != 255) {
                left = std::min(left, x);
                top = std::min(top, y);
                right = std::max(right, x);
                bottom = std::max(bottom, y);
            }
    return right < 0 ? wxRect() : wxRect(left, top, right - left + 1, bottom - top + 1);
}

// A picture of that size in two colours, so that scaling and placing show.
inline wxImage Picture(int width, int height)
{
    wxImage image(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.SetRGB(x, y, x < width / 2 ? 200 : 20, 40, y < height / 2 ? 90 : 230);
    return image;
}

// The PNG signature and header of a picture of that size, as hex, and some zero bytes.
inline std::string PngHeaderHex(std::uint32_t width, std::uint32_t height)
{
    std::vector<std::uint8_t> bytes = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    for (std::uint32_t side : {width, height})
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes.push_back(static_cast<std::uint8_t>(side >> shift));
    bytes.resize(bytes.size() + 32, 0);
    return HexEncode(bytes);
}

// The screen stand-ins for one test.
class CScreenStandIns
{
public:
    CScreenStandIns(int depth, int ppi)
    {
        SetWhiteboardDisplayDepth(depth);
        SetWhiteboardTextPpi(ppi);
    }
    ~CScreenStandIns()
    {
        SetWhiteboardDisplayDepth(0);
        SetWhiteboardTextPpi(0);
    }
};

} // namespace WhiteboardTest
