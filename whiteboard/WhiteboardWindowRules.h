#pragma once
// The whiteboard window's rules without the window: which page a peer's "Page" names, how pages
// come to be when one is opened, the status text of changed pages, the names and kinds of exported
// pictures, the text a paste or the paragraph dialog hands over, and what a picture may be before
// it goes to the peers. Plain C++ (wx only for the picture kinds and sizes).
#include <wx/bitmap.h>
#include <wx/gdicmn.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

// A peer's "Page": the page number, 0 for the refresh request (also when missing or not a number),
// none for a number outside 0 to 100, which names no page the window can have.
std::optional<int> ReadPeerPageNumber(const std::string& text);

// Opening page `requested` on a window whose pages run from 1 to `lastPage`.
struct CWhiteboardPagePlan
{
    // The page that will be shown or used; 0 when none.
    int m_Page = 0;
    // Pages to create: from lastPage + 1 up to m_CreateUpTo (none when it is not above lastPage).
    int m_CreateUpTo = 0;
    // The user asked for a new page while the last one is still blank.
    bool m_LastPageBlank = false;
};
// Locally one new page at a time, whatever number was asked, and never while the last page is
// blank; from a peer as many as the number needs. Never beyond 100 pages.
CWhiteboardPagePlan PlanWhiteboardPage(int requested, int lastPage, bool lastPageEmpty, bool fromPeer);

// "New pages are created as they are opened, up to 100", or "Changes on pages: 2, 3".
std::string ChangedPagesText(const std::set<int>& pages);

// PNG when the name's last three characters are "png" in any case, JPEG otherwise.
wxBitmapType PictureTypeForName(const std::string& fileName);

// The numbered files of "all pages as pictures": the base name split into folder, name and type
// (after its last dot); page n goes to folder/name-nn.type, n with at least two digits.
struct CPictureBaseName
{
    std::string m_Folder;
    std::string m_Name;
    std::string m_Type;
};
CPictureBaseName SplitPictureBaseName(const std::string& baseName);
std::string NumberedPictureName(const CPictureBaseName& base, int page);
wxBitmapType PictureTypeForExtension(const std::string& type);

// Exported pictures are at most this wide and high: a page with a shape far out would otherwise
// ask for a bitmap of gigabytes.
constexpr int MaxExportedPictureSide = 16384;
bool IsExportSizeAllowed(const wxSize& size);

// Pasted text: "\r\n", then every remaining "\r", become "\n".
std::string NormalizePastedText(const std::string& text);
// The paragraph dialog's text: vertical tabs (code 11) become line feeds.
std::string ParagraphTextFromControl(const std::string& text);

// Pictures up to this many pixels are placed without asking.
constexpr long long MaxUnquestionedPicturePixels = 65536;
// What becomes of a picture offered for the page.
enum class EPictureCheck
{
    Invalid,  // not a picture: nothing happens
    TooLarge, // beyond what a peer takes: refused with "Error: Image Too Large"
    Ask,      // large: the user is asked first
    Place,
};
EPictureCheck CheckWhiteboardPicture(bool valid, const wxSize& size, bool allowedForPeers);
// Whether a "Whiteboard" element of that written length still fits one peer message once the
// conversation has wrapped it.
bool FitsPeerMessage(std::size_t elementLength);
