// The About box, the New Version dialog and the clickable bitmap under Xvfb.
#include "WindowTestSupport.h"

#include <wx/stattext.h>

#include "core/AboutBox.h"
#include "core/BuiltinImages.h"
#include "core/ClickableBitmap.h"
#include "core/HyperLink.h"
#include "core/NewVersionDialog.h"
#include "core/ProductLinks.h"
#include "layouts/CoreLayouts.h"
#include "support/FakeLauncher.h"

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/textctrl.h>

namespace
{

using WindowTest::CAccountsFixture;
using WindowTest::DestroyNow;

// Closing a wx window only queues it for deletion; the queue is emptied in idle processing. Tests
// call this after each close, and pointers to the closed window are dead afterwards.
void LetWxDeleteClosedWindows()
{
    wxTheApp->ProcessIdle();
    TestSupport::PumpFor(std::chrono::milliseconds(20));
}

// Goes through a wxBitmap because a wxIcon gives no access to its pixels, while the wxImage
// returned here does.
wxImage SmallIconOf(const wxIconBundle& bundle)
{
    wxBitmap bitmap;
    bitmap.CopyFromIcon(bundle.GetIcon(wxSize(16, 16)));
    return bitmap.ConvertToImage();
}

// Green is fixed at 7 and blue at 9, so red is the mark that tells one test picture from another.
wxImage Plain(int size, unsigned char red)
{
    wxImage image(size, size);
    image.SetRGB(wxRect(0, 0, size, size), red, 7, 9);
    return image;
}

// Looks at one pixel, (8, 8), in the middle of a 16x16 icon, so the image must be at least 9
// pixels each way. IsOk() comes first because an invalid image has no pixels to read.
bool IsPlain(const wxImage& image, unsigned char red)
{
    return image.IsOk() && image.GetRed(8, 8) == red && image.GetGreen(8, 8) == 7;
}

// Hands a press and then a release straight to the link's handler. No pointer or event loop is
// involved, so whatever the link opens is already recorded when this returns.
void ClickLink(wxWindow* link)
{
    for (wxEventType type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP}) {
        wxMouseEvent event(type);
        event.SetEventObject(link);
        link->GetEventHandler()->ProcessEvent(event);
    }
}

// The event goes to the window itself, not to the button, so the window's own handler for the id
// runs before this returns. The id need not belong to a child: FindWindow then yields null, and
// the event simply carries no source.
void PressButton(wxWindow* window, int id)
{
    wxCommandEvent event(wxEVT_BUTTON, id);
    event.SetEventObject(window->FindWindow(id));
    window->GetEventHandler()->ProcessEvent(event);
}

// Gives each test a shown frame as parent, a recording launcher and a set of fake accounts. The
// destructor body removes the windows first, while the accounts and the launcher still exist; the
// members go after it in reverse order of declaration.
class DialogsTest : public ::testing::Test
{
protected:
    DialogsTest() : m_Scope(m_Launcher)
    {
        m_Parent = new wxFrame(nullptr, wxID_ANY, "Main", wxPoint(40, 40), wxSize(200, 150));
        m_Parent->Show();
    }
    ~DialogsTest() override
    {
        // There is one About box for the whole program, and the first test ends with it still
        // open. It has to go before the frame it was shown on.
        if (CAboutDlg* about = GetAboutDlg())
            DestroyNow(about);
        DestroyNow(m_Parent);
    }

    // Must stay declared before m_Scope, which is built from it and has to be destroyed first.
    CFakeLauncher m_Launcher;
    CFakeLauncher::CScope m_Scope;
    CAccountsFixture m_Accounts;
    wxFrame* m_Parent = nullptr;
};

// The second ShowAboutDlg, for account 4, must return the same window and leave it bound to
// account 3, with that account's icon and link client.
TEST_F(DialogsTest, OneAboutBoxForAllAccounts)
{
    WindowTest::CTestAccount& first = m_Accounts.AddAccount(3, "ada");
    m_Accounts.AddAccount(4, "bo");
    // The picture is 16 pixels wide, the size SmallIconOf asks for, and its red value 77 is what
    // the icon check looks for.
    first.m_Preferences.m_Theme.AssignThemeImage("t.zip#zip:info.png", Plain(16, 77));

    CAboutDlg* about = ShowAboutDlg(m_Parent, 3);
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(ShowAboutDlg(m_Parent, 4), about);
    EXPECT_EQ(GetAboutDlg(), about);
    EXPECT_EQ(about->GetAccountId(), 3);
    EXPECT_EQ(about->GetName(), "Talvera");
    EXPECT_EQ(about->GetTitle(), "About Talvera");
    EXPECT_TRUE(IsPlain(SmallIconOf(about->GetIcons()), 77)) << "the first account's theme icon";

    auto* link = wxDynamicCast(about->FindWindow(ID_ABOUT_LINK), wxHyperLink);
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->GetName(), "HyperLink");
    EXPECT_EQ(link->GetURL(), GetProductWebSite());
    EXPECT_EQ(link->GetLabel(), "Website: " + GetProductWebSite());
    EXPECT_EQ(link->GetClient(), 3);
    EXPECT_EQ(wxDynamicCast(about->FindWindow(ID_ABOUT_VERSION), wxStaticText)->GetLabel(), kAboutVersionText);
    EXPECT_EQ(wxDynamicCast(about->FindWindow(ID_ABOUT_BUILD), wxStaticText)->GetLabel(), kAboutBuildLabel);
    EXPECT_TRUE(about->FindWindow(ID_ABOUT_PICTURE) != nullptr);

    // The account logs off: the window stays, its link opens nothing.
    m_Accounts.LogOff(3);
    // The link still carries client 3, which no longer has an account. That differs from client 0,
    // which opens the address through the launcher, as the next test shows.
    ClickLink(link);
    EXPECT_TRUE(m_Launcher.m_OpenedUrls.empty());
    EXPECT_TRUE(m_Launcher.m_StartedPrograms.empty());
    EXPECT_EQ(ShowAboutDlg(m_Parent, 4), about);
}

// Each round opens a box without an account, clicks its link, closes it one way and then checks
// that a new box can be opened.
TEST_F(DialogsTest, AboutBoxWithoutAccountAndEveryWayToCloseIt)
{
    enum class Closing
    {
        Escape,
        Button,
        TitleBar
    };
    for (Closing closing : {Closing::Escape, Closing::Button, Closing::TitleBar}) {
        CAboutDlg* about = ShowAboutDlg(m_Parent);
        EXPECT_TRUE(SmallIconOf(about->GetIcons()).IsOk());
        auto* link = wxDynamicCast(about->FindWindow(ID_ABOUT_LINK), wxHyperLink);
        ASSERT_NE(link, nullptr);
        // Leaving out the account argument gives client 0.
        EXPECT_EQ(link->GetClient(), 0);
        ClickLink(link);
        ASSERT_EQ(m_Launcher.m_OpenedUrls.size(), 1u) << "the desktop's browser";
        EXPECT_EQ(m_Launcher.m_OpenedUrls[0], GetProductWebSite());
        // Emptied so that the size check in the next round again counts a single click.
        m_Launcher.m_OpenedUrls.clear();

        switch (closing) {
        case Closing::Escape: {
            // wx sends wxEVT_CHAR_HOOK for a key before the ordinary key events, which lets a
            // dialog catch Escape whichever child has the focus. The key code is set through the
            // public member, as the class has no setter for it.
            wxKeyEvent key(wxEVT_CHAR_HOOK);
            key.m_keyCode = WXK_ESCAPE;
            key.SetEventObject(about);
            about->GetEventHandler()->ProcessEvent(key);
            break;
        }
        case Closing::Button:
            PressButton(about, ID_ABOUT_CLOSE);
            break;
        case Closing::TitleBar:
            about->Close();
            break;
        }
        // The box must be forgotten as soon as it closes, before wx deletes the window; otherwise
        // the next ShowAboutDlg would return a dying one.
        EXPECT_EQ(GetAboutDlg(), nullptr);
        LetWxDeleteClosedWindows();
        CAboutDlg* fresh = ShowAboutDlg(m_Parent);
        EXPECT_NE(fresh, nullptr);
        DestroyNow(fresh);
    }
}

// Runs each case through both closing ids, eight dialogs in all. Only "Minor Update" enables the
// check box. A ticked box stores 0 and an unticked one 43, as the last row shows.
TEST_F(DialogsTest, NewVersionStoresTheReminderChoice)
{
    struct Case
    {
        const char* m_Type;
        bool m_Untick;
        bool m_Enabled;
        long m_Stored;
    };
    const Case kCases[] = {
        {"Major Update", false, false, 0},
        {"Unknown", false, false, 0},
        {"Minor Update", false, true, 0},
        {"Minor Update", true, true, 43},
    };
    m_Accounts.AddAccount(5, "cy");
    for (const Case& c : kCases) {
        for (int closeId : {wxID_CLOSE, wxID_CANCEL}) {
            // Starts from -1, which no case expects, so a stored 0 proves that the dialog wrote
            // it.
            m_Accounts.Config().Write("/cy/MajorRemind", -1L);
            auto* dialog = new CNewVersionDlg(m_Parent, 5, 'L', c.m_Type, "A new version is out.");
            auto* remind = wxDynamicCast(dialog->FindWindow(ID_NEW_VERSION_REMIND), wxCheckBox);
            ASSERT_NE(remind, nullptr);
            EXPECT_EQ(remind->IsEnabled(), c.m_Enabled) << c.m_Type;
            EXPECT_TRUE(remind->GetValue());
            // SetValue sends no check box event, so the dialog can learn of the change only by
            // reading the box when it closes.
            if (c.m_Untick)
                remind->SetValue(false);
            EXPECT_EQ(wxDynamicCast(dialog->FindWindow(ID_NEW_VERSION_TYPE), wxStaticText)->GetLabel(), c.m_Type);
            EXPECT_EQ(wxDynamicCast(dialog->FindWindow(ID_NEW_VERSION_TEXT), wxTextCtrl)->GetValue(),
                      "A new version is out.");
            PressButton(dialog, closeId);
            EXPECT_EQ(m_Accounts.Config().Read("/cy/MajorRemind", -1L), c.m_Stored) << c.m_Type << " " << closeId;
            // The current path is state shared by all users of the config object; left inside
            // "/cy", it would misdirect later relative keys.
            EXPECT_TRUE(m_Accounts.Config().GetPath().empty()) << "back at the root";
            LetWxDeleteClosedWindows();
        }
    }
}

TEST_F(DialogsTest, NewVersionLinksFollowTheOperatingSystemLetter)
{
    struct Case
    {
        char m_Letter;
        wxString m_Url;
    };
    // The letters are case-sensitive: 'M' and 'm' lead to different downloads. 'X' and '3' share
    // one, and 'i' gets the general download page.
    const Case kCases[] = {
        {'X', GetDownloadUrl("Windows2000")}, {'3', GetDownloadUrl("Windows2000")}, {'8', GetDownloadUrl("Windows98")},
        {'L', GetDownloadUrl("Linux224")},    {'M', GetDownloadUrl("MacPanther")},  {'m', GetDownloadUrl("MacJaguar")},
        {'t', GetDownloadUrl("MacTiger")},    {'i', GetDownloadPageUrl()},
    };
    m_Accounts.AddAccount(5, "cy");
    for (const Case& c : kCases) {
        auto* dialog = new CNewVersionDlg(m_Parent, 5, c.m_Letter, "Minor Update", "text");
        auto* platform = wxDynamicCast(dialog->FindWindow(ID_NEW_VERSION_PLATFORM_LINK), wxHyperLink);
        ASSERT_NE(platform, nullptr);
        EXPECT_EQ(platform->GetURL(), c.m_Url) << c.m_Letter;
        EXPECT_EQ(platform->GetLabel(), "Direct link to the download for Linux");
        EXPECT_EQ(platform->GetClient(), 5);
        auto* page = wxDynamicCast(dialog->FindWindow(ID_NEW_VERSION_PAGE_LINK), wxHyperLink);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->GetURL(), GetProductWebSite() + "/download.php");
        EXPECT_EQ(page->GetLabel(), "Download Page: " + GetProductWebSite() + "/download.php");
        // Nothing offers a Windows installer.
        EXPECT_EQ(dialog->FindWindow(ID_NEW_VERSION_INSTALLER_LINK), nullptr);
        DestroyNow(dialog);
    }
}

TEST_F(DialogsTest, ModalNewVersionEndsWith16AndALoggedOffAccountGetsNothing)
{
    m_Accounts.AddAccount(6, "di");
    m_Accounts.Config().Write("/di/MajorRemind", 43L);
    auto* dialog = new CNewVersionDlg(m_Parent, 6, 'L', "Major Update", "Update now.");
    // Queued before ShowModal because that call blocks: the press runs inside the modal loop and
    // ends it. Without it the test would hang.
    wxTheApp->CallAfter([dialog] { PressButton(dialog, wxID_CLOSE); });
    EXPECT_EQ(dialog->ShowModal(), CNewVersionDlg::CloseReturnCode);
    EXPECT_EQ(m_Accounts.Config().Read("/di/MajorRemind", -1L), 0);
    // ShowModal only hides a dialog when it ends, so the caller has to destroy it.
    dialog->Destroy();
    LetWxDeleteClosedWindows();

    m_Accounts.Config().Write("/di/MajorRemind", 43L);
    dialog = new CNewVersionDlg(m_Parent, 6, 'L', "Minor Update", "Update later.");
    // The box is ticked, so closing would normally store 0. With the account gone the 43 written
    // above must survive.
    m_Accounts.LogOff(6);
    dialog->Close(); // the close box
    EXPECT_EQ(m_Accounts.Config().Read("/di/MajorRemind", -1L), 43);
    LetWxDeleteClosedWindows();

    dialog = new CNewVersionDlg(m_Parent, 0, 'L', "Minor Update", "No account.");
    EXPECT_TRUE(SmallIconOf(dialog->GetIcons()).IsOk());
    DestroyNow(dialog);
}

// Mouse events do not climb to the parent window by themselves in wx, so the panel sees only what
// the bitmap passes on.
TEST_F(DialogsTest, ClickableBitmapPassesOnlyLeftPressesToItsParent)
{
    auto* panel = new wxPanel(m_Parent);
    auto* bitmap = new CClickableBitmap(panel, 10300, GetEncryptionBitmap());
    std::vector<wxObject*> seen;
    panel->Bind(wxEVT_LEFT_DOWN, [&seen](wxMouseEvent& event) { seen.push_back(event.GetEventObject()); });
    // Bound as well, so that a right press passed on by mistake would also land in seen.
    panel->Bind(wxEVT_RIGHT_DOWN, [&seen](wxMouseEvent& event) { seen.push_back(event.GetEventObject()); });
    for (wxEventType type : {wxEVT_LEFT_DOWN, wxEVT_RIGHT_DOWN, wxEVT_LEFT_UP}) {
        wxMouseEvent event(type);
        event.SetEventObject(bitmap);
        bitmap->GetEventHandler()->ProcessEvent(event);
    }
    EXPECT_TRUE(seen.empty()) << "queued, not sent at once";
    TestSupport::PumpUntil([&seen] { return !seen.empty(); }, std::chrono::milliseconds(1000));
    // Keeps pumping after the first arrival, giving a second, unwanted event time to show up
    // before the count is checked.
    TestSupport::PumpFor(std::chrono::milliseconds(20));
    ASSERT_EQ(seen.size(), 1u);
    // The event still names the bitmap as its source, which lets a parent tell several such
    // children apart.
    EXPECT_EQ(seen[0], bitmap);
}

} // namespace
