// Whiteboard input from peers and files: the input is parsed as XML and fed to a page model both as
// "Whiteboard" messages (the root and each of its children) and as an object file. Afterwards the
// page is drawn, resent to a second page that must then hold the same shapes, edited and undone
// while the two stay in step, and the loaded pages go through an object file and back unchanged.
#include "core/XmlDocument.h"
#include "tests/fuzz/FuzzCheck.h"
#include "tests/fuzz/FuzzGui.h"
#include "whiteboard/WhiteboardFreehand.h"
#include "whiteboard/WhiteboardImage.h"
#include "whiteboard/WhiteboardObjectFile.h"
#include "whiteboard/WhiteboardPage.h"
#include "whiteboard/WhiteboardPageListener.h"

#include <wx/dcmemory.h>

#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

const char* const kTarget = "WhiteboardFuzz";

class CPeerListener : public IWhiteboardPageListener
{
public:
    void SendElement(std::unique_ptr<CXmlNode> element) override
    {
        if (m_Peer)
            m_Peer->ApplyCommand(*element);
    }
    void RefreshArea(const wxRect& area) override
    {
        FuzzCheck(kTarget, area.width >= 0 && area.height >= 0, "a repaint area of negative size");
    }
    void RefreshPage() override {}
    void OnContentChanged() override {}
    void OnSelectionDropped() override {}
    void DiscardTextBox() override {}

    CWhiteboardPage* m_Peer = nullptr;
};

std::string Written(const CXmlNode& node)
{
    CXmlDocument document;
    document.SetRoot(std::make_unique<CXmlNode>(node));
    std::string text;
    document.SaveToString(text, false);
    return text;
}

// What must be equal after a shape was written and read again. Not compared: the picture's bytes
// (a decoded picture is encoded anew), the size of a picture (its ratio is written as a truncated
// percentage), the written end of a freehand stroke (readers ignore it) and an unfinished stroke
// (it writes no points).
std::string Signature(const CWhiteboardShape& shape)
{
    std::string signature = shape.GetTypeName() + " " + shape.GetId();
    const auto* stroke = dynamic_cast<const CWhiteboardFreehand*>(&shape);
    if (dynamic_cast<const CWhiteboardImage*>(&shape) || (stroke && !stroke->IsFinished()))
        return signature;
    std::unique_ptr<CXmlNode> element = shape.ToXml();
    if (stroke) {
        for (CXmlNode* child = element->GetChildren(); child; child = child->GetNext())
            if (child->GetName() == "EndX" || child->GetName() == "EndY")
                child->SetName("End");
    }
    return signature + "\n" + Written(*element);
}

std::vector<std::string> Signatures(const CWhiteboardPage& page)
{
    std::vector<std::string> all;
    for (std::size_t i = 0; i < page.GetShapeCount(); ++i)
        all.push_back(Signature(*page.GetShape(i)));
    return all;
}

void CheckIndex(const CWhiteboardPage& page)
{
    for (std::size_t i = 0; i < page.GetShapeCount(); ++i) {
        const CWhiteboardShape* shape = page.GetShape(i);
        FuzzCheck(kTarget, page.FindShape(shape->GetId()) == shape, "the id index lost a shape");
    }
    const wxSize content = page.GetContentSize();
    FuzzCheck(kTarget, content.x >= 0 && content.y >= 0, "a negative content size");
}

void Draw(CWhiteboardPage& page)
{
    wxBitmap bitmap(48, 48, 24);
    wxMemoryDC dc(bitmap);
    page.DrawAll(dc);
    page.FindShapeAt(wxPoint(12, 12));
}

void CheckInStep(const CWhiteboardPage& a, const CWhiteboardPage& b, const char* what)
{
    FuzzCheck(kTarget, Signatures(a) == Signatures(b), what);
    FuzzCheck(kTarget, a.GetBackgroundColour() == b.GetBackgroundColour(), what);
}

// The page taken as peer messages, then resent, edited and undone beside a second page.
void AsMessages(const CXmlNode& root)
{
    CPeerListener listenerA;
    CPeerListener listenerB;
    CWhiteboardPage a(listenerA, "ann", "wb", 1);
    CWhiteboardPage b(listenerB, "bob", "wb", 1);
    a.ApplyCommand(root);
    for (const CXmlNode* child = root.GetChildren(); child; child = child->GetNext())
        a.ApplyCommand(*child);
    CheckIndex(a);
    Draw(a);

    listenerA.m_Peer = &b;
    listenerB.m_Peer = &a;
    a.SendAll();
    CheckInStep(a, b, "a resent page differs at the peer");
    if (a.IsEmpty())
        return;
    CWhiteboardShape* top = a.GetShape(a.GetShapeCount() - 1);
    CWhiteboardShape* bottom = a.GetShape(0);
    // The peer's copy of an unfinished stroke has lost its points; a duplicate would show it.
    const auto* stroke = dynamic_cast<const CWhiteboardFreehand*>(top);
    if (!stroke || stroke->IsFinished()) {
        a.DuplicateShape(top);
        a.UndoEdit();
    }
    a.LowerShape(top);
    a.UndoEdit();
    // As the window offers it: only where a line is drawn (texts and pictures have width 0).
    if (bottom->GetLineWidth() >= 1) {
        a.SetShapeLineWidth(bottom, 7);
        a.UndoEdit();
        a.UndoEdit();
    }
    a.RemoveShape(bottom);
    a.UndoEdit();
    CheckIndex(a);
    CheckIndex(b);
    CheckInStep(a, b, "an edit or undo left the peers apart");
}

// The document as an object file, and the pages it loads through a file of their own.
void AsObjectFile(const CXmlDocument& document)
{
    CPeerListener listener;
    std::map<int, std::unique_ptr<CWhiteboardPage>> pages;
    const auto resolver = [&](std::map<int, std::unique_ptr<CWhiteboardPage>>& into) {
        return [&into, &listener](const CWhiteboardObjectTarget& target) {
            FuzzCheck(kTarget, target.m_CurrentPage || (target.m_PageNumber >= 1 && target.m_PageNumber <= 100),
                      "a page outside 1 to 100");
            const int number = target.m_CurrentPage ? 1 : target.m_PageNumber;
            auto& page = into[number];
            if (!page)
                page = std::make_unique<CWhiteboardPage>(listener, "ann", "wb", number);
            return page.get();
        };
    };
    const CWhiteboardObjectLoad load = LoadWhiteboardObjects(document, resolver(pages));
    FuzzCheck(kTarget, load.m_WellFormed, "a parsed document read as not well-formed");
    std::vector<const CWhiteboardPage*> saved;
    for (auto& [number, page] : pages) {
        CheckIndex(*page);
        Draw(*page);
        saved.push_back(page.get());
    }
    if (saved.empty())
        return;
    std::string text;
    FuzzCheck(kTarget, BuildWhiteboardObjects(saved, false)->SaveToString(text), "loaded pages could not be saved");
    CXmlDocument again;
    FuzzCheck(kTarget, again.LoadFromMemory(text.data(), text.size(), "UTF-8"), "a saved object file does not parse");
    std::map<int, std::unique_ptr<CWhiteboardPage>> reloaded;
    LoadWhiteboardObjects(again, resolver(reloaded));
    FuzzCheck(kTarget, reloaded.size() == pages.size(), "a saved page did not load");
    for (auto& [number, page] : pages)
        CheckInStep(*page, *reloaded.at(number), "a page changed through an object file");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    StartFuzzGui();
    CXmlDocument document;
    if (size == 0 || !document.LoadFromMemory(data, size, "UTF-8"))
        return 0;
    AsMessages(*document.GetRoot());
    AsObjectFile(document);
    return 0;
}
