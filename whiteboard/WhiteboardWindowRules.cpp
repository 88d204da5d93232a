/*
 * Decides questions for the whiteboard window as plain functions that keep no state and leave the
 * acting to the caller. A peer's page text goes through ReadPeerPageNumber, and PlanWhiteboardPage
 * then says what to show and create. Picture export splits the chosen name once and builds one
 * numbered name per page from the parts. Pictures offered for a page are sorted by
 * CheckWhiteboardPicture, and FitsPeerMessage tests the written element's length.
 */
#include "whiteboard/WhiteboardWindowRules.h"

#include "peer/BlockCodec.h"
#include "whiteboard/WhiteboardNumbers.h"
#include "whiteboard/WhiteboardObjectFile.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace {

std::string Lower(std::string text)
{
    // The unsigned char matters: std::tolower is undefined for negative values, which bytes above
    // 127 have where char is signed.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to)
{
    // The search resumes behind the inserted text, so a replacement that contains `from` is not
    // replaced again. `from` must not be empty, as it would be found at every position.
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// Room for what the conversation puts around a command: the "ConvMsg" wrapper or the conference's
// "ChatRoom" with its id and the author, and the document's declaration.
constexpr std::size_t kWrapperAllowance = 4096;

} // namespace

std::optional<int> ReadPeerPageNumber(const std::string& text)
{
    const int page = ReadWhiteboardInt(text);
    // 0 passes as the refresh request, but PlanWhiteboardPage answers it with an empty plan, so a
    // caller has to handle it before planning.
    if (page < 0 || page > WhiteboardMaxPages)
        return std::nullopt;
    return page;
}

CWhiteboardPagePlan PlanWhiteboardPage(int requested, int lastPage, bool lastPageEmpty, bool fromPeer)
{
    CWhiteboardPagePlan plan;
    if (requested < 1 || requested > WhiteboardMaxPages)
        return plan;
    // Tested before the blank-page rule, so a blank last page never keeps the user from going back
    // to an existing one.
    if (requested <= lastPage) {
        plan.m_Page = requested;
        return plan;
    }
    // With 3 pages, a peer's request for 7 creates pages 4 to 7. The same request made locally
    // creates only page 4, or nothing when page 3 is blank.
    if (fromPeer) {
        plan.m_Page = requested;
        plan.m_CreateUpTo = requested;
        return plan;
    }
    if (lastPageEmpty) {
        plan.m_LastPageBlank = true;
        return plan;
    }
    // Stays within the limit without a check of its own: lastPage is below `requested` here, which
    // is at most WhiteboardMaxPages.
    plan.m_Page = lastPage + 1;
    plan.m_CreateUpTo = lastPage + 1;
    return plan;
}

std::string ChangedPagesText(const std::set<int>& pages)
{
    if (pages.empty())
        return "New pages are created as they are opened, up to 100";
    std::string text = "Changes on pages: ";
    bool first = true;
    for (int page : pages) {
        if (!first)
            text += ", ";
        text += std::to_string(page);
        first = false;
    }
    return text;
}

wxBitmapType PictureTypeForName(const std::string& fileName)
{
    // No dot is required, so "mypng" counts as PNG. The length test comes first because the
    // unsigned subtraction would wrap around for shorter names.
    return fileName.size() >= 3 && Lower(fileName.substr(fileName.size() - 3)) == "png" ? wxBITMAP_TYPE_PNG
                                                                                         : wxBITMAP_TYPE_JPEG;
}

CPictureBaseName SplitPictureBaseName(const std::string& baseName)
{
    CPictureBaseName base;
    const std::size_t slash = baseName.find_last_of('/');
    std::string name = baseName;
    if (slash != std::string::npos) {
        // A slash in first place is kept as the folder "/"; an empty folder would turn a file in
        // the root into one in the current directory.
        base.m_Folder = slash == 0 ? std::string("/") : baseName.substr(0, slash);
        name = baseName.substr(slash + 1);
    }
    // Searched only behind the folder, so dots in folder names do not count: "/a.b/plan.v2.png"
    // gives "/a.b", "plan.v2" and "png".
    const std::size_t dot = name.find_last_of('.');
    if (dot != std::string::npos) {
        base.m_Type = name.substr(dot + 1);
        name.erase(dot);
    }
    base.m_Name = name;
    return base;
}

std::string NumberedPictureName(const CPictureBaseName& base, int page)
{
    char number[16];
    std::snprintf(number, sizeof number, "%02d", page);
    std::string name = base.m_Folder;
    // Avoids a double slash for the root folder. "/tmp", "plan", "png" and page 3 give
    // "/tmp/plan-03.png"; page 100 simply takes three digits.
    if (!name.empty() && name.back() != '/')
        name += '/';
    name += base.m_Name + "-" + number;
    if (!base.m_Type.empty())
        name += "." + base.m_Type;
    return name;
}

wxBitmapType PictureTypeForExtension(const std::string& type)
{
    return Lower(type) == "png" ? wxBITMAP_TYPE_PNG : wxBITMAP_TYPE_JPEG;
}

bool IsExportSizeAllowed(const wxSize& size)
{
    return size.x > 0 && size.y > 0 && size.x <= MaxExportedPictureSide && size.y <= MaxExportedPictureSide;
}

std::string NormalizePastedText(const std::string& text)
{
    // The pairs have to go first: replacing single "\r" before them would turn each "\r\n" into
    // two line feeds.
    return ReplaceAll(ReplaceAll(text, "\r\n", "\n"), "\r", "\n");
}

std::string ParagraphTextFromControl(const std::string& text)
{
    std::string result = text;
    std::replace(result.begin(), result.end(), '\v', '\n');
    return result;
}

EPictureCheck CheckWhiteboardPicture(bool valid, const wxSize& size, bool allowedForPeers)
{
    if (!valid || size.x <= 0 || size.y <= 0)
        return EPictureCheck::Invalid;
    // Comes before the question, so the user is not asked about a picture that would be refused
    // anyway.
    if (!allowedForPeers)
        return EPictureCheck::TooLarge;
    // Multiplied as long long because the product of two ints can overflow. 256 by 256 is exactly
    // the limit and is placed; 257 by 256 asks.
    return static_cast<long long>(size.x) * size.y > MaxUnquestionedPicturePixels ? EPictureCheck::Ask
                                                                                    : EPictureCheck::Place;
}

bool FitsPeerMessage(std::size_t elementLength)
{
    // The allowance is added to the length rather than taken off the limit, so an element exactly
    // 4096 below the maximum still fits and one unit more does not.
    return elementLength + kWrapperAllowance <= PeerFraming::MaxMessageLength;
}
