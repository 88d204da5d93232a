// Opens a whiteboard window whose first page holds every kind of shape, drawn by a peer, with
// changes waiting on pages 2 and 3 ("pasted": and text put on the clipboard while it is on show,
// so that Paste is enabled), or the paragraph dialog with a few lines in it, and saves a picture
// of it. Run under Xvfb by scripts/screenshot-whiteboard.sh:
// whiteboard-screenshot window|pasted|paragraph <out.png>
#include "core/XmlDocument.h"
#include "core/XmlMessage.h"
#include "session/ClientCore.h"
#include "tests/tools/ScreenshotAccount.h"
#include "whiteboard/WhiteboardCircle.h"
#include "whiteboard/WhiteboardDlg.h"
#include "whiteboard/WhiteboardFreehand.h"
#include "whiteboard/WhiteboardImage.h"
#include "whiteboard/WhiteboardParagraphDlg.h"
#include "whiteboard/WhiteboardPlatform.h"
#include "whiteboard/WhiteboardRect.h"
#include "whiteboard/WhiteboardText.h"

#include <wx/clipbrd.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include <cmath>
#include <memory>

namespace {

// Stands in for the sender of whiteboard messages. The node arrives by value and is freed on
// return, so nothing the window sends goes anywhere.
class CNoOwner : public IWhiteboardOwner
{
public:
    void SendWrapped(std::unique_ptr<CXmlNode>, const ContactPtr&) override {}
};

// A peer's "New" of the shape for the page.
void Receive(CWhiteboardDlg& window, int page, const CWhiteboardShape& shape)
{
    // The shape is turned into XML and handed to the window's message handler, so it takes the
    // route of a received message instead of being put on the page directly.
    CXmlMessage element("Whiteboard", "ID", "bob1700000000");
    element.AddAttribute("Page", std::to_string(page));
    element.AppendChildNode(shape.ToXml());
    window.OnWhiteboardMessage(*element.GetElement());
}

wxImage Sunset(int width, int height)
{
    wxImage picture(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // The sun is tested before the sea and so covers it. At 120 by 80 its centre is (72,
            // 44) with radius 20, and the sea starts below y = 48, so the sun's lower part
            // overlaps the water.
            const bool sun = std::hypot(x - width * 0.6, y - height * 0.55) < height * 0.25;
            const bool sea = y > height * 0.6;
            // The sky colours change with y and must stay within 0 to 255. Blue, 90 + y, is the
            // first to leave that range, at y = 166, so pictures higher than 276 would need other
            // formulas.
            picture.SetRGB(x, y, sun ? 250 : (sea ? 20 : 240 - y), sun ? 190 : (sea ? 80 : 120 + y / 2),
                           sun ? 40 : (sea ? 160 : 90 + y));
        }
    return picture;
}

class CScreenshotApp : public CAccountPictureApp
{
protected:
    const char* GetUsage() const override { return "whiteboard-screenshot window|pasted|paragraph"; }

    wxTopLevelWindow* OpenWindow(const wxString& kind) override
    {
        m_Account = MakeScreenshotAccount("alice", "secret", 7);
        CClientCore* account = m_Account.get();
        // The hook sits in a global object and keeps a plain pointer to the account, so Release()
        // must clear it before the account goes. It answers null for any id but this account's.
        GetWhiteboardPlatform().m_FindAccount = [account](std::int32_t id) {
            return id == account->GetUserId() ? account : nullptr;
        };
        // The group is made first, because the contact is added to it by name.
        account->GetContactList().AddGroup("Friends");
        m_Bob = account->GetContactList().AddContact("bob", 8, "Friends", "Bobby", false, 'D', 0, false, 'D', 'D',
                                                     120, 0);
        // Built for the paragraph kind too, since that dialog takes its font data from this
        // window.
        auto* window = new CWhiteboardDlg(*account, m_Owner, nullptr, m_Bob, "Bobby");
        if (kind == "paragraph") {
            // The base class moves the returned dialog to (20, 20), so this window is placed well
            // away from it.
            window->SetPosition(wxPoint(600, 600));
            auto* dialog = new CWhiteboardParagraphDlg(nullptr, account->GetUserId(), window->GetFontData());
            dialog->GetTextCtrl()->SetValue("Agenda for Monday:\n  1. The new logo\n  2. Budget\n  3. Who brings "
                                            "the cake");
            dialog->Show();
            return dialog;
        }
        if (kind != "window" && kind != "pasted")
            return nullptr;
        window->SetSize(wxSize(760, 560));
        Draw(*window);
        window->Show();
        if (kind == "pasted") {
            // Runs from the event loop, once the window is on show. If the clipboard can't be
            // opened, nothing is copied; otherwise SetData() takes ownership of the new data
            // object.
            m_CopyLater.Bind(wxEVT_TIMER, [](wxTimerEvent&) {
                wxClipboardLocker locker;
                // wxClipboardLocker offers only operator!, so the double negation is what tests
                // for success.
                if (!!locker)
                    wxTheClipboard->SetData(new wxTextDataObject("Agenda"));
            });
            // 700 ms falls well before the base class takes the picture at 1500 ms, which leaves
            // about 800 ms for the window to notice the text and redraw.
            m_CopyLater.StartOnce(700);
        }
        return window;
    }

    void Release() override
    {
        // Assigning a fresh object drops the hook with its pointer to the account, so this has to
        // come before the base class's release.
        GetWhiteboardPlatform() = CWhiteboardPlatform();
        CAccountPictureApp::Release();
    }

private:
    static void Draw(CWhiteboardDlg& window)
    {
        const wxColour navy(0, 0, 128), red(255, 0, 0), green(0, 128, 0), orange(255, 128, 0), purple(128, 0, 128);
        const wxColour yellow(255, 255, 0), teal(0, 128, 128), sky(0, 128, 255);
        int n = 0;
        // Each call gives a new id, from "bob|1|0|1700000000" to "bob|1|11|1700000000" for the
        // twelve shapes. A repeated id would leave two shapes that can't be told apart by it.
        const auto id = [&n] { return "bob|1|" + std::to_string(n++) + "|1700000000"; };

        CWhiteboardRect rect(id(), wxPoint(20, 20), navy, 3);
        rect.SetEndPoint(wxPoint(150, 100));
        Receive(window, 1, rect);
        CWhiteboardRectFilled filled(id(), wxPoint(40, 120), purple, yellow, 2);
        filled.SetEndPoint(wxPoint(170, 200));
        Receive(window, 1, filled);
        CWhiteboardEllipse ellipse(id(), wxPoint(190, 20), green, 4);
        ellipse.SetEndPoint(wxPoint(330, 100));
        Receive(window, 1, ellipse);
        CWhiteboardEllipseFilled filledEllipse(id(), wxPoint(200, 120), navy, sky, 2);
        filledEllipse.SetEndPoint(wxPoint(320, 210));
        Receive(window, 1, filledEllipse);
        CWhiteboardCircle circle(id(), wxPoint(400, 65), red, 3);
        circle.SetEndPoint(wxPoint(440, 65));
        Receive(window, 1, circle);
        CWhiteboardCircleFilled filledCircle(id(), wxPoint(400, 170), teal, orange, 3);
        filledCircle.SetEndPoint(wxPoint(435, 170));
        Receive(window, 1, filledCircle);
        CWhiteboardLine line(id(), wxPoint(470, 30), orange, 5);
        line.SetEndPoint(wxPoint(600, 210));
        Receive(window, 1, line);
        CWhiteboardFreehand stroke(id(), wxPoint(30, 250), red, 3);
        // 37 points, from x = 30 to x = 246, follow a sine wave that stays within 25 pixels of y =
        // 260.
        for (int x = 30; x <= 250; x += 6)
            stroke.SetEndPoint(wxPoint(x, 260 + static_cast<int>(25 * std::sin(x / 18.0))));
        // Passed once after the last real point and before the stroke is turned into XML. It is no
        // position on the page, unlike the points above.
        stroke.SetEndPoint(wxPoint(-1, -1));
        Receive(window, 1, stroke);
        const wxFont font(wxFontInfo(14).FaceName("DejaVu Sans"));
        CWhiteboardText text(id(), wxPoint(270, 300), font, navy, "Plans for the spring fair\n- stalls by the gate");
        Receive(window, 1, text);
        CWhiteboardImage picture(id(), wxPoint(480, 230), Sunset(120, 80), 1.0);
        Receive(window, 1, picture);

        // Bob also drew on pages 2 and 3 while page 1 was on show.
        CWhiteboardRect later(id(), wxPoint(10, 10), navy, 2);
        later.SetEndPoint(wxPoint(60, 60));
        // Page 3 gets its change before page 2, so the two don't arrive in page order.
        Receive(window, 3, later);
        CWhiteboardLine other(id(), wxPoint(10, 10), green, 2);
        other.SetEndPoint(wxPoint(60, 60));
        Receive(window, 2, other);
    }

    // The whiteboard window is given this object in its constructor, so it is a member that
    // outlasts OpenWindow().
    CNoOwner m_Owner;
    ContactPtr m_Bob;
    // A member because a local timer would be destroyed, and so stopped, when OpenWindow()
    // returns, before it could fire.
    wxTimer m_CopyLater;
};

} // namespace

// This macro also supplies main(), so the file has none of its own.
wxIMPLEMENT_APP(CScreenshotApp);
