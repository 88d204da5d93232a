// The whiteboard window's input from peers: the input is parsed as XML and its root and each of the
// root's child elements go to a hidden whiteboard window as the conversation hands them over,
// "Page" and all. The window must not crash, must hold at most 100 pages, and every page must draw.
#include "core/XmlDocument.h"
#include "session/ClientCore.h"
#include "tests/fuzz/FuzzCheck.h"
#include "tests/fuzz/FuzzGui.h"
#include "whiteboard/WhiteboardDlg.h"
#include "whiteboard/WhiteboardObjectFile.h"
#include "whiteboard/WhiteboardPage.h"
#include "whiteboard/WhiteboardPanel.h"
#include "whiteboard/WhiteboardPlatform.h"

#include <wx/dcmemory.h>
#include <wx/memconf.h>

#include <memory>

namespace {

// Builds one account with one contact and a set of replaced dialog functions on the first run and
// keeps them for later ones, while each input gets a window of its own. Feed() hands over one
// element at a time and checks the page count straight after, so a failure points at the element
// that caused it. The pages are then painted into a small bitmap. At the end the window is
// destroyed and wx's pending work is run, so that it does not linger into the next input.
const char* const kTarget = "WhiteboardWindowFuzz";

// The element arrives by value and is destroyed when SendWrapped() returns, so what the window
// sends goes no further than a count.
class CCountingOwner : public IWhiteboardOwner
{
public:
    void SendWrapped(std::unique_ptr<CXmlNode>, const ContactPtr&) override { ++m_Sent; }
    int m_Sent = 0;
};

struct CWorld
{
    CWorld()
    {
        StartFuzzGui();
        CClientCoreEnvironment environment;
        environment.m_Config = &m_Config;
        environment.m_Resolve = [](const std::string&, wxIPV4address&) { return false; };
        m_Account = std::make_unique<CClientCore>("ann", "pw", true, false, "login.invalid", 0, true, 10, 120,
                                                  environment);
        m_Account->SetUserId(7);
        m_Account->GetContactList().AddGroup("Friends");
        m_Bob = m_Account->GetContactList().AddContact("bob", 8, "Friends", "Bobby", false, 'D', 0, false, 'D', 'D',
                                                       0, 0);
        CWhiteboardPlatform& platform = GetWhiteboardPlatform();
        CClientCore* account = m_Account.get();
        // The platform keeps this raw pointer, which stays valid because World() never deletes the
        // account. Id 7 matches SetUserId() above; other ids find nothing.
        platform.m_FindAccount = [account](std::int32_t id) { return id == 7 ? account : nullptr; };
        // Nothing a peer sends may open a dialog; were one asked for, it is declined.
        platform.m_MessageBox = [](wxWindow*, const wxString&, const wxString&, long) { return wxNO; };
        platform.m_AskNumber = [](wxWindow*, const wxString&, const wxString&, const wxString&, long, long, long) {
            return -1L;
        };
        platform.m_ChooseColour = [](wxWindow*, wxColourData&, const wxString&) { return std::optional<wxColour>(); };
        platform.m_ChooseFont = [](wxWindow*, wxFontData&, const wxString&) { return false; };
        platform.m_ChooseFile = [](wxWindow*, const wxString&, const wxString&, const wxString&, const wxString&,
                                   long) { return std::string(); };
        platform.m_PopupMenu = [](wxWindow*, wxMenu&, const wxPoint&) { return wxID_NONE; };
    }

    wxMemoryConfig m_Config;
    std::unique_ptr<CClientCore> m_Account;
    ContactPtr m_Bob;
    CCountingOwner m_Owner;
};

CWorld& World()
{
    // Allocated and never deleted, so neither the account nor the config is torn down at process
    // exit, when wx may already be gone.
    static CWorld* world = new CWorld();
    return *world;
}

void Feed(CWhiteboardDlg& window, const CXmlNode& element)
{
    // Text and comments between the elements are not messages and are skipped.
    if (element.GetKind() != CXmlNode::Element)
        return;
    window.OnWhiteboardMessage(element);
    FuzzCheck(kTarget, window.GetPageCount() >= 1 && window.GetPageCount() <= WhiteboardMaxPages,
              "a window with more than 100 pages");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    CWorld& world = World();
    CXmlDocument document;
    // The root is dereferenced below, which relies on a successful load; empty or malformed input
    // ends here, before a window is made.
    if (size == 0 || !document.LoadFromMemory(data, size, "UTF-8"))
        return 0;
    auto* window = new CWhiteboardDlg(*world.m_Account, world.m_Owner, nullptr, world.m_Bob, "Bobby");
    FuzzCheck(kTarget, !window->IsShown(), "the window showed itself");
    const CXmlNode& root = *document.GetRoot();
    Feed(*window, root);
    for (const CXmlNode* child = root.GetChildren(); child; child = child->GetNext())
        Feed(*window, *child);

    wxBitmap bitmap(64, 64, 24);
    for (int number = 1; number <= window->GetPageCount(); ++number) {
        CWhiteboardPanel* page = window->GetPage(number);
        FuzzCheck(kTarget, page && page->GetPageNumber() == number, "a page under another number");
        const wxSize content = page->GetPage().GetContentSize();
        FuzzCheck(kTarget, content.x >= 0 && content.y >= 0, "a negative content size");
        // The DC lives for one pass of the loop: a wxBitmap can be selected into only one DC at a
        // time, so it must be released before the next page.
        wxMemoryDC dc(bitmap);
        page->PaintArea(dc, wxRect(0, 0, 64, 64));
    }
    // wx may put off deleting a destroyed window until pending events or idle time, hence the two
    // calls that follow.
    window->Destroy();
    wxTheApp->ProcessPendingEvents();
    wxTheApp->ProcessIdle();
    return 0;
}
