#pragma once
// Whiteboard object files (".tro"): an XML document (version "1.0", encoding "utf-8") whose root
// "WhiteboardObjects" holds one page element per saved page, as CWhiteboardPage::PageToXml builds
// it: "Page" is "*" in a file of one page (loaded into whatever page is current) or the page number
// in a file of all pages, "BackgroundColor" the page colour, and the children the pages' "New"
// elements from the bottom up.
//
// Loading checks the whole document first, so a file that is not well-formed changes no page. Then
// each page element, in order, names its target; the caller returns the page to fill (making a
// numbered one that is missing) or null to skip it. The page is cleared (telling the peers), takes
// the background, applies each child element as a peer's command would be applied, and is sent to
// the peers whole. Numbers outside 1 to 100 name no page, and so does a "Page" that is no number;
// the root's name is not examined.
#include <wx/colour.h>

#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

class CWhiteboardPage;
class CXmlDocument;
class CXmlNode;

// The pages a window can have.
constexpr int WhiteboardMaxPages = 100;

struct CWhiteboardObjectTarget
{
    bool m_CurrentPage = false; // "Page" "*"
    int m_PageNumber = 0;       // 1 to 100 otherwise
    wxColour m_Background;      // also the fill colour for new filled shapes
};

struct CWhiteboardObjectLoad
{
    bool m_WellFormed = false;
    // Some page element named no "*": the window goes to page 1 afterwards.
    bool m_Numbered = false;
    int m_PagesLoaded = 0;
};

using CWhiteboardPageResolver = std::function<CWhiteboardPage*(const CWhiteboardObjectTarget& target)>;

// The document of one page ("Page" "*") or of the given pages in order (each under its number).
std::unique_ptr<CXmlDocument> BuildWhiteboardObjects(const std::vector<const CWhiteboardPage*>& pages, bool onePage);
bool SaveWhiteboardObjects(const std::string& fileName, const std::vector<const CWhiteboardPage*>& pages,
                           bool onePage);

CWhiteboardObjectLoad LoadWhiteboardObjects(const CXmlDocument& document, const CWhiteboardPageResolver& pageFor);
// Parses the file ("UTF-8" in memory) and loads it; not well-formed when it cannot be read.
CWhiteboardObjectLoad LoadWhiteboardObjectsFile(const std::string& fileName, const CWhiteboardPageResolver& pageFor);
CWhiteboardObjectLoad LoadWhiteboardObjects(std::istream& stream, const CWhiteboardPageResolver& pageFor);
