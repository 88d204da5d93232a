/*
 * Runs real whiteboard windows without a user, a server or the desktop's clipboard. SetUp replaces
 * the hooks of the one global platform object with lambdas that log each call in a member and
 * return the answer the test put in another member, so answers must be set before the action that
 * asks for them. The static helpers build events and pass them to a window's handler directly, so
 * the handlers have run when a helper returns. What the window then sends goes to the recording
 * owner and is read as text through Sent(). TearDown destroys the windows first, then resets the
 * hooks and the account they use.
 */
#pragma once
// The whiteboard windows' test bench: a detached account "ann" (user id 7, settings in memory)
// with the contact Bobby, an owner that records what the window sends, recording stand-ins for
// every dialog, box, menu and the clipboard, and helpers that drive a page with real mouse, key and
// focus events.
#include "tests/whiteboard/WhiteboardTestSupport.h"

#include "layouts/WhiteboardLayouts.h"
#include "session/ClientCore.h"
#include "support/EventPump.h"
#include "whiteboard/WhiteboardDlg.h"
#include "whiteboard/WhiteboardPanel.h"
#include "whiteboard/WhiteboardParagraphDlg.h"
#include "whiteboard/WhiteboardPlatform.h"
#include "whiteboard/WhiteboardTextCtrl.h"

#include <wx/colordlg.h>
#include <wx/filedlg.h>
#include <wx/fontdata.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/memconf.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/toolbar.h>

#include <deque>
#include <filesystem>
#include <map>
#include <unistd.h>

namespace WhiteboardTest {

// Stands in for the conversation that would put the window's elements on the wire. A peer gets the
// element before it is stored, because storing moves it away. The contact ids are kept in a list
// of their own, which TakeSent does not empty, so after a first TakeSent the two lists no longer
// match by index.
class CRecordingOwner : public IWhiteboardOwner
{
public:
    void SendWrapped(std::unique_ptr<CXmlNode> element, const ContactPtr& contact) override
    {
        // User id 0 stands for no contact, which is how a conference's whiteboard sends.
        m_Contacts.push_back(contact ? contact->GetUserId() : 0);
        if (m_Peer)
            m_Peer->OnWhiteboardMessage(*element);
        m_Sent.push_back(std::move(element));
    }
    std::vector<std::string> TakeSent() { return TakeDescribed(m_Sent); }

    // A second window that applies whatever this one sends (a peer).
    IConversationWhiteboard* m_Peer = nullptr;
    std::vector<std::unique_ptr<CXmlNode>> m_Sent;
    std::vector<std::int32_t> m_Contacts;
};

// The state of a menu's items when it popped up: "id:enabled" for each, in order.
inline std::string MenuState(wxMenu& menu)
{
    // An item with id 5 that is enabled and one with id 6 that is not give "5:on 6:off".
    // Separators are skipped, and the items of a submenu are not listed, only the entry that opens
    // it.
    std::string state;
    for (wxMenuItem* item : menu.GetMenuItems()) {
        if (item->IsSeparator())
            continue;
        if (!state.empty())
            state += " ";
        state += std::to_string(item->GetId()) + (item->IsEnabled() ? ":on" : ":off");
    }
    return state;
}

class WhiteboardWindowFixture : public ::testing::Test
{
protected:
    static constexpr std::int32_t kAnn = 7;
    static constexpr std::int32_t kBob = 8;

    void SetUp() override
    {
        m_Config = std::make_unique<wxMemoryConfig>();
        m_Environment.m_Config = m_Config.get();
        // Each name lookup through this hook fails, so the account gets no address from it.
        m_Environment.m_Resolve = [](const std::string&, wxIPV4address&) { return false; };
        m_Account = std::make_unique<CClientCore>("ann", "pw", true, false, "login.invalid", 0, true, 10, 120,
                                                  m_Environment);
        // The account lookup below compares with this id.
        m_Account->SetUserId(kAnn);
        m_Account->GetContactList().AddGroup("Friends");
        m_Bob = m_Account->GetContactList().AddContact("bob", kBob, "Friends", "Bobby", false, 'D', 0, false, 'D',
                                                       'D', 0, 0);
        // The parent of the whiteboard windows. It is never shown, and TearDown destroys it with
        // the other top-level windows.
        m_OwnerWindow = new wxFrame(nullptr, wxID_ANY, "conversation");

        CWhiteboardPlatform& platform = GetWhiteboardPlatform();
        // Setting m_LoggedOff makes the lookup fail while the account object still exists, so a
        // test can play a logoff with the window open.
        platform.m_FindAccount = [this](std::int32_t id) -> CClientCore* {
            return m_Account && id == m_Account->GetUserId() && !m_LoggedOff ? m_Account.get() : nullptr;
        };
        // The same answer is returned whatever buttons the box has; a test that needs something
        // other than Yes sets m_BoxAnswer first.
        platform.m_MessageBox = [this](wxWindow*, const wxString& caption, const wxString& text, long) {
            m_Boxes.push_back(caption.utf8_string() + ": " + text.utf8_string());
            return m_BoxAnswer;
        };
        // Logged as caption, start value and range, for example "Width 2 1-50", so a test can
        // check the limits offered as well as the question.
        platform.m_AskNumber = [this](wxWindow*, const wxString&, const wxString&, const wxString& caption,
                                      long value, long min, long max) {
            m_Numbers.push_back(caption.utf8_string() + " " + std::to_string(value) + " " + std::to_string(min) +
                                "-" + std::to_string(max));
            return m_NumberAnswer;
        };
        platform.m_ChooseColour = [this](wxWindow*, wxColourData& data, const wxString& title)
            -> std::optional<wxColour> {
            m_ColourDialogs.push_back(title.utf8_string());
            // Read before the answer is written into the same data, so the log has the colour the
            // dialog opened with.
            m_ColourDialogStarts.push_back(data.GetColour());
            // No answer set means the user cancelled: the data stays as it was.
            if (!m_ColourAnswer)
                return std::nullopt;
            data.SetColour(*m_ColourAnswer);
            return m_ColourAnswer;
        };
        platform.m_ChooseFont = [this](wxWindow*, wxFontData& data, const wxString& title) {
            m_FontDialogs.push_back(title.utf8_string());
            // A font that is not Ok, the default, plays a cancelled dialog.
            if (!m_FontAnswer.IsOk())
                return false;
            data.SetChosenFont(m_FontAnswer);
            return true;
        };
        platform.m_ChooseFile = [this](wxWindow*, const wxString& title, const wxString& folder, const wxString& file,
                                       const wxString&, long style) {
            m_FileDialogs.push_back(title.utf8_string() + " [" + folder.utf8_string() + "] " + file.utf8_string() +
                                    ((style & wxFD_OVERWRITE_PROMPT) ? " (asks)" : ""));
            // Answers are used up in order, one for each dialog. An empty queue returns an empty
            // path, which plays a cancelled dialog.
            if (m_FileAnswers.empty())
                return std::string();
            const std::string answer = m_FileAnswers.front();
            m_FileAnswers.pop_front();
            return answer;
        };
        platform.m_PopupMenu = [this](wxWindow*, wxMenu& menu, const wxPoint&) {
            // The state is written down at once, because the menu is only lent for the call.
            m_Menus.push_back(MenuState(menu));
            return m_MenuChoice;
        };
        platform.m_RunParagraphDialog = [this](CWhiteboardParagraphDlg& dialog) {
            // The test's function gets the dialog itself, so it can work its controls before it
            // returns the result code. With no function set the dialog is cancelled.
            return m_Paragraph ? m_Paragraph(dialog) : wxID_CANCEL;
        };
        platform.m_ClipboardHasPasteable = [this] { return m_ClipboardPicture.IsOk() || m_ClipboardText.has_value(); };
        platform.m_ClipboardPicture = [this] { return m_ClipboardPicture; };
        platform.m_ClipboardText = [this] { return m_ClipboardText; };
        // Each watcher is stored under a fresh number, and the returned function removes exactly
        // that one. Numbers are not used again, so a late call cannot remove another window's
        // watcher. That function holds the fixture's pointer and must run before the fixture is
        // gone.
        platform.m_WatchClipboard = [this](std::function<void()> changed) {
            const int watcher = ++m_LastClipboardWatcher;
            m_ClipboardWatchers[watcher] = std::move(changed);
            return std::function<void()>([this, watcher] { m_ClipboardWatchers.erase(watcher); });
        };
    }

    // The clipboard changed hands: every window watching it is told, as the desktop would.
    void ClipboardChanged()
    {
        // Loops over a copy, so a callback may add or remove watchers without breaking the
        // iteration.
        const auto watchers = m_ClipboardWatchers;
        for (const auto& [watcher, changed] : watchers)
            changed();
    }

    void TearDown() override
    {
        // Destroy on a top-level window only queues it for deletion, so the list can be walked
        // meanwhile. The pumping that follows gives the event loop time to delete them.
        for (wxWindow* window : wxTopLevelWindows)
            window->Destroy();
        TestSupport::PumpFor(std::chrono::milliseconds(30));
        // The platform object outlives the test, and its lambdas hold this fixture's pointer. A
        // default one takes their place, but only after the windows are gone, as they may still
        // use the hooks while closing.
        GetWhiteboardPlatform() = CWhiteboardPlatform();
        m_Account.reset();
        // The overload with an error code does not throw, so a folder that cannot be removed does
        // not fail the test.
        std::error_code ignored;
        if (!m_Folder.empty())
            std::filesystem::remove_all(m_Folder, ignored);
    }

    // A whiteboard of the conversation with Bobby (contact null: a conference's, named "Team").
    CWhiteboardDlg* OpenWindow(bool show = true, bool conference = false)
    {
        // Not to be deleted by the caller: TearDown destroys it along with the other top-level
        // windows.
        auto* window = new CWhiteboardDlg(*m_Account, m_Owner, m_OwnerWindow, conference ? nullptr : m_Bob,
                                          conference ? "Team" : "Bobby");
        if (show) {
            window->SetSize(wxSize(800, 600));
            window->Show();
            // Lets the show and size events be handled before the test starts clicking.
            TestSupport::PumpFor(std::chrono::milliseconds(20));
        }
        return window;
    }

    // A folder of the test's own for files.
    std::string File(const std::string& name)
    {
        // The folder is made on the first call and shared by the later ones of the same test. The
        // process id and the counter keep test runs side by side, and tests in one run, apart.
        // Only the path is returned; no file is created.
        if (m_Folder.empty()) {
            static int counter = 0;
            m_Folder = std::filesystem::temp_directory_path() /
                       ("talvera-whiteboard-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
            std::filesystem::create_directories(m_Folder);
        }
        return (m_Folder / name).string();
    }

    // ---- driving a page ----
    static void Mouse(wxWindow* page, wxEventType type, int x, int y, bool leftHeld = false, bool shift = false)
    {
        wxMouseEvent event(type);
        event.SetEventObject(page);
        event.SetPosition(wxPoint(x, y));
        // A press counts as held by itself, a motion only when the caller says so, and a release
        // has the button up already, as in real events.
        event.m_leftDown = leftHeld || type == wxEVT_LEFT_DOWN;
        event.m_rightDown = type == wxEVT_RIGHT_DOWN;
        event.m_middleDown = type == wxEVT_MIDDLE_DOWN;
        event.SetShiftDown(shift);
        page->GetEventHandler()->ProcessEvent(event);
    }
    static void Drag(wxWindow* page, const wxPoint& from, const wxPoint& to, int steps = 4)
    {
        Mouse(page, wxEVT_LEFT_DOWN, from.x, from.y);
        // Multiplying before dividing makes the last step land exactly on the target. From x 10 to
        // 50 in 4 steps the motions are at 20, 30, 40 and 50, with the left button held.
        for (int step = 1; step <= steps; ++step)
            Mouse(page, wxEVT_MOTION, from.x + (to.x - from.x) * step / steps, from.y + (to.y - from.y) * step / steps,
                  true);
        Mouse(page, wxEVT_LEFT_UP, to.x, to.y);
    }
    static void Click(wxWindow* page, int x, int y, wxEventType down = wxEVT_LEFT_DOWN)
    {
        Mouse(page, down, x, y);
        // The release must match the press; whatever is neither left nor right is released as the
        // middle button.
        Mouse(page, down == wxEVT_LEFT_DOWN ? wxEVT_LEFT_UP
                    : down == wxEVT_RIGHT_DOWN ? wxEVT_RIGHT_UP
                                               : wxEVT_MIDDLE_UP,
              x, y);
    }
    static void Key(wxWindow* window, wxEventType type, int code, bool shift = false, bool control = false)
    {
        wxKeyEvent event(type);
        event.SetEventObject(window);
        event.m_keyCode = code;
        // Only ASCII codes are also characters here. Special keys such as WXK_LEFT lie above that
        // range and get no character.
        event.m_uniChar = code < 0x80 ? code : 0;
        event.SetShiftDown(shift);
        event.SetControlDown(control);
        window->GetEventHandler()->ProcessEvent(event);
    }
    static void Command(wxWindow* window, int id)
    {
        // wxWidgets uses this one event type for menu items and toolbar tools alike, so the helper
        // works for both.
        wxCommandEvent event(wxEVT_MENU, id);
        event.SetEventObject(window);
        window->GetEventHandler()->ProcessEvent(event);
    }
    // A peer's command element for the page, as the conversation hands it over.
    static bool Receive(IConversationWhiteboard* window, const std::string& page, const std::string& command,
                        const std::string& name = "Whiteboard")
    {
        // The texts go into the markup unescaped, so a page name or command with special
        // characters must come escaped. Another element name can be given to see how the window
        // treats it.
        const std::unique_ptr<CXmlNode> element =
            Parse("<" + name + " ID=\"bob1\" Page=\"" + page + "\">" + command + "</" + name + ">");
        EXPECT_TRUE(element) << command;
        // False means either that the text did not parse, which also fails the test, or that the
        // window returned false.
        return element && window->OnWhiteboardMessage(*element);
    }
    static std::string RectNew(const std::string& id, int x = 10, int y = 10, int size = 20)
    {
        // The size is added to the start: the defaults give a square from (10,10) to (30,30).
        return "<New Type=\"Rect\"><ID>" + id + "</ID><StartX>" + std::to_string(x) + "</StartX><StartY>" +
               std::to_string(y) + "</StartY><EndX>" + std::to_string(x + size) + "</EndX><EndY>" +
               std::to_string(y + size) + "</EndY><Fore>0;0;255</Fore><Back>0;0;0</Back><Width>2</Width></New>";
    }
    static std::string StatusText(CWhiteboardDlg* window)
    {
        return window->FindWindow(ID_WB_STATUS)->GetLabel().utf8_string();
    }
    static std::string PageCountText(CWhiteboardDlg* window)
    {
        return window->FindWindow(ID_WB_PAGE_COUNT)->GetLabel().utf8_string();
    }
    // Types a page number into the page spin control.
    static void TypePage(CWhiteboardDlg* window, int page)
    {
        auto* spin = dynamic_cast<wxSpinCtrl*>(window->FindWindow(ID_WB_PAGE_SPIN));
        // Only the text event is sent; the control's own value is not changed by it. The typed
        // number is in the event's string.
        wxCommandEvent event(wxEVT_TEXT, ID_WB_PAGE_SPIN);
        event.SetEventObject(spin);
        event.SetString(wxString::Format("%d", page));
        spin->GetEventHandler()->ProcessEvent(event);
    }
    std::vector<std::string> Sent() { return m_Owner.TakeSent(); }

    // Declared before the account, so that it is destroyed after it should TearDown not have reset
    // the account.
    std::unique_ptr<wxMemoryConfig> m_Config;
    CClientCoreEnvironment m_Environment;
    std::unique_ptr<CClientCore> m_Account;
    ContactPtr m_Bob;
    wxFrame* m_OwnerWindow = nullptr;
    CRecordingOwner m_Owner;
    bool m_LoggedOff = false;
    std::filesystem::path m_Folder;

    std::vector<std::string> m_Boxes;
    int m_BoxAnswer = wxYES;
    std::vector<std::string> m_Numbers;
    // The value wxGetNumberFromUser returns when it is cancelled.
    long m_NumberAnswer = -1;
    std::vector<std::string> m_ColourDialogs;
    std::vector<wxColour> m_ColourDialogStarts;
    std::optional<wxColour> m_ColourAnswer;
    std::vector<std::string> m_FontDialogs;
    wxFont m_FontAnswer;
    std::vector<std::string> m_FileDialogs;
    std::deque<std::string> m_FileAnswers;
    std::vector<std::string> m_Menus;
    // The default plays a menu closed without a choice.
    int m_MenuChoice = wxID_NONE;
    std::function<int(CWhiteboardParagraphDlg&)> m_Paragraph;
    wxImage m_ClipboardPicture;
    std::optional<std::string> m_ClipboardText;
    std::map<int, std::function<void()>> m_ClipboardWatchers;
    int m_LastClipboardWatcher = 0;
};

} // namespace WhiteboardTest
