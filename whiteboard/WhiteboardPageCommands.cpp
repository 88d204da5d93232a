// The commands exchanged with peers: building and sending them, applying a peer's, resending a page.
#include "whiteboard/WhiteboardPage.h"

#include "core/TextConversions.h"
#include "core/XmlDocument.h"
#include "core/XmlMessage.h"
#include "whiteboard/WhiteboardFreehand.h"
#include "whiteboard/WhiteboardGeometry.h"
#include "whiteboard/WhiteboardImage.h"
#include "whiteboard/WhiteboardNumbers.h"
#include "whiteboard/WhiteboardPageListener.h"

#include <algorithm>
#include <iterator>


std::unique_ptr<CXmlNode> CWhiteboardPage::WrapCommand(std::unique_ptr<CXmlNode> command) const
{
    CXmlMessage element("Whiteboard", "ID", m_WhiteboardId);
    element.AddAttribute("Page", std::to_string(m_PageNumber));
    element.AppendChildNode(std::move(command));
    return element.ReleaseElement();
}

void CWhiteboardPage::SendCommand(std::unique_ptr<CXmlNode> command)
{
    m_Listener.SendElement(WrapCommand(std::move(command)));
}

std::unique_ptr<CXmlNode> CWhiteboardPage::BuildShapeMessage(const CWhiteboardShape& shape) const
{
    return WrapCommand(shape.ToXml());
}

void CWhiteboardPage::SendAll()
{
    CXmlMessage background("BackgroundColor");
    background.SetText(ColourToStr(m_Background));
    SendCommand(background.ReleaseElement());
    for (const auto& shape : m_Shapes)
        if (shape.get() != m_Drawing)
            m_Listener.SendElement(BuildShapeMessage(*shape));
}

std::unique_ptr<CXmlNode> CWhiteboardPage::PageToXml(bool onePage) const
{
    CXmlMessage element("Whiteboard", "Page", onePage ? std::string("*") : std::to_string(m_PageNumber));
    element.AddAttribute("BackgroundColor", ColourToStr(m_Background));
    for (const auto& shape : m_Shapes)
        if (shape.get() != m_Drawing)
            element.AppendChildNode(shape->ToXml());
    return element.ReleaseElement();
}

bool CWhiteboardPage::ApplyCommand(const CXmlNode& whiteboard)
{
    const CXmlNode* command = whiteboard.GetChildren();
    return command ? ApplyCommandElement(*command) : true;
}

bool CWhiteboardPage::ApplyNew(const CXmlNode& command)
{
    CXmlMessage reader(const_cast<CXmlNode*>(&command));
    if (CWhiteboardShape* existing = FindShape(reader.TakeChildText("ID"))) {
        // Already here (a resent page): it only comes to the top.
        Append(TakeOut(existing));
        Refresh(existing->GetBoundingRect());
        return true;
    }
    long listPos = -1;
    std::unique_ptr<CWhiteboardShape> shape = CWhiteboardShape::CreateFromXml(command, &listPos);
    if (!shape)
        return true;
    Measure(*shape);
    CWhiteboardShape* added =
        listPos == -1 ? Append(std::move(shape)) : InsertShapeAt(listPos, std::move(shape));
    if (added) {
        Refresh(added->GetBoundingRect());
        ContentChanged();
    }
    return true;
}

bool CWhiteboardPage::ApplyCommandElement(const CXmlNode& command)
{
    if (command.GetKind() != CXmlNode::Element)
        return true;
    const std::string& name = command.GetName();
    if (name == "New")
        return ApplyNew(command);
    if (name == "ClearAll") {
        ClearAll(false);
        return false;
    }
    CXmlMessage reader(const_cast<CXmlNode*>(&command));
    if (name == "BackgroundColor") {
        SetBackgroundColour(StrToColour(reader.GetText()));
        return true;
    }
    if (name == "Resize") {
        const double ratio = ReadWhiteboardRatio(reader.TakeChildText("Ratio"));
        ApplyImageRatio(FindShape(reader.GetAttribute("ID")), ratio);
        return true;
    }
    static const char* const kShapeCommands[] = {"Freehand", "Move", "ListPos", "Remove", "Front", "Back",
                                                 "Duplicate", "BGColor", "FGColor", "LineWidth"};
    if (std::find(std::begin(kShapeCommands), std::end(kShapeCommands), name) == std::end(kShapeCommands))
        return true;
    const bool result = name != "Remove";
    CWhiteboardShape* shape = FindShape(reader.GetAttribute("ID"));
    if (!shape)
        return result;

    if (name == "Freehand") {
        DropSelection(shape);
        const int x = ReadWhiteboardInt(reader.TakeChildText("NewX"));
        SetShapeEndPoint(shape, wxPoint(x, ReadWhiteboardInt(reader.TakeChildText("NewY"))));
    } else if (name == "Move") {
        DropSelection(shape);
        if (m_UndoShape == shape && m_UndoKind == UndoMoved)
            ClearUndo();
        const int x = ReadWhiteboardInt(reader.TakeChildText("MoveX"));
        MoveShape(shape, wxPoint(x, ReadWhiteboardInt(reader.TakeChildText("MoveY"))));
    } else if (name == "ListPos") {
        const long position = StrToLong(reader.TakeChildText("NewListPos"), 0);
        InsertShapeAt(position, TakeOut(shape));
        Refresh(shape->GetBoundingRect());
    } else if (name == "Remove") {
        DeleteShape(shape);
    } else if (name == "Front" || name == "Back") {
        std::unique_ptr<CWhiteboardShape> taken = TakeOut(shape);
        if (name == "Front")
            Append(std::move(taken));
        else
            PutAt(0, std::move(taken));
        Refresh(shape->GetBoundingRect());
    } else if (name == "Duplicate") {
        std::string newId = reader.GetAttribute("NewID");
        // An id of white space alone reaches a peer or a file as an element's text, which reads
        // back empty: the copy takes the empty id at once, so a resend or a saved page keeps it.
        if (newId.find_first_not_of(" \t\r\n") == std::string::npos)
            newId.clear();
        // A copy under an id the page has would make two shapes that later commands cannot tell apart.
        if (FindShape(newId))
            return result;
        if (CWhiteboardShape* copy = Append(shape->Clone(newId))) {
            Refresh(copy->GetBoundingRect());
            ContentChanged();
        }
    } else if (name == "BGColor" || name == "FGColor") {
        ApplyShapeColour(shape, StrToColour(reader.TakeChildText("Color")), name == "BGColor");
    } else if (name == "LineWidth") {
        ApplyLineWidth(shape, ReadWhiteboardLineWidth(reader.TakeChildText("LineWidth")));
    }
    return result;
}

void CWhiteboardPage::SendShapeCommand(const std::string& name, const CWhiteboardShape& shape,
                                       std::initializer_list<std::pair<const char*, std::string>> children)
{
    CXmlMessage command(name, "ID", shape.GetId());
    for (const auto& [child, value] : children)
        command.AddTextChild(child, value);
    SendCommand(command.ReleaseElement());
}
