/*
 * Saves whiteboard pages as one XML document and loads them back. Saving collects each page's own
 * element under a single root. Loading walks the root's child elements, lets ReadTarget work out
 * which page is meant, asks the caller's resolver for that page, and then replaces its contents by
 * applying the stored commands one after another. The file and stream versions only parse and then
 * share the same loading code.
 */
#include "whiteboard/WhiteboardObjectFile.h"

#include "core/TextConversions.h"
#include "core/XmlDocument.h"
#include "whiteboard/WhiteboardPage.h"

#include <istream>

namespace {

// The target a page element names; false for an element that names no page.
bool ReadTarget(const CXmlNode& element, CWhiteboardObjectTarget& target, bool& numbered)
{
    const std::string page = element.GetPropVal("Page", std::string());
    target.m_Background = StrToColour(element.GetPropVal("BackgroundColor", std::string()));
    if (page == "*") {
        target.m_CurrentPage = true;
        return true;
    }
    // Set before the range check, so an element with a missing or unusable number still marks the
    // document as numbered. Only "*" leaves the flag alone.
    numbered = true;
    const long number = StrToLong(page, 0);
    if (number < 1 || number > WhiteboardMaxPages)
        return false;
    target.m_PageNumber = static_cast<int>(number);
    return true;
}

} // namespace

std::unique_ptr<CXmlDocument> BuildWhiteboardObjects(const std::vector<const CWhiteboardPage*>& pages, bool onePage)
{
    auto root = std::make_unique<CXmlNode>(CXmlNode::Element, "WhiteboardObjects");
    for (const CWhiteboardPage* page : pages)
        root->AddChild(page->PageToXml(onePage));
    auto document = std::make_unique<CXmlDocument>();
    document->SetRoot(std::move(root));
    return document;
}

bool SaveWhiteboardObjects(const std::string& fileName, const std::vector<const CWhiteboardPage*>& pages,
                           bool onePage)
{
    return BuildWhiteboardObjects(pages, onePage)->Save(fileName);
}

CWhiteboardObjectLoad LoadWhiteboardObjects(const CXmlDocument& document, const CWhiteboardPageResolver& pageFor)
{
    CWhiteboardObjectLoad result;
    const CXmlNode* root = document.GetRoot();
    if (!root)
        return result;
    // Having a root is enough for this, even if no page is loaded afterwards.
    result.m_WellFormed = true;
    for (const CXmlNode* element = root->GetChildren(); element; element = element->GetNext()) {
        if (element->GetKind() != CXmlNode::Element)
            continue;
        CWhiteboardObjectTarget target;
        if (!ReadTarget(*element, target, result.m_Numbered))
            continue;
        CWhiteboardPage* page = pageFor(target);
        // The resolver may decline a target; the element is then skipped and not counted.
        if (!page)
            continue;
        // The order matters: the old shapes go first so that they don't mix with the loaded ones,
        // and SendAll comes last so that it runs on the page with the commands already applied.
        page->ClearAll(true);
        page->SetBackgroundColour(target.m_Background);
        for (const CXmlNode* command = element->GetChildren(); command; command = command->GetNext())
            if (command->GetKind() == CXmlNode::Element)
                page->ApplyCommandElement(*command);
        page->SendAll();
        ++result.m_PagesLoaded;
    }
    return result;
}

CWhiteboardObjectLoad LoadWhiteboardObjectsFile(const std::string& fileName, const CWhiteboardPageResolver& pageFor)
{
    CXmlDocument document;
    // A file that can't be loaded gives the same default result as a document without a root, and
    // pageFor is not called.
    if (!document.Load(fileName, "UTF-8"))
        return CWhiteboardObjectLoad();
    return LoadWhiteboardObjects(document, pageFor);
}

CWhiteboardObjectLoad LoadWhiteboardObjects(std::istream& stream, const CWhiteboardPageResolver& pageFor)
{
    CXmlDocument document;
    if (!document.Load(stream, "UTF-8"))
        return CWhiteboardObjectLoad();
    return LoadWhiteboardObjects(document, pageFor);
}
