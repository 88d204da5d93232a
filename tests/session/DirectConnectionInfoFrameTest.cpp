// The Direct Connection Information frame: what it says about the contact, its controls, and the
// "DCInfo" setting it leaves behind.
#include "core/HyperLink.h"
#include "core/ProductLinks.h"
#include "session/ClientCore.h"
#include "session/Contact.h"
#include "session/DirectConnectionInfoFrame.h"
#include "support/EventPump.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/memconf.h>
#include <wx/panel.h>
#include <wx/stattext.h>
#include <wx/weakref.h>

#include <map>
#include <memory>

namespace {

// Exercises the frame through a real account whose settings live in memory, so what the frame
// stores can be read back at once. SetUp() creates account 21 and points the frame's static
// account lookup at it; the tests open a frame, may clear its checkbox, end it with CloseBy() and
// read the result with StoredSetting(). The lookup is shared by all frames, so TearDown() must put
// the former one back. Windows are deleted by later events, not inside Destroy(), which is why
// events are pumped after closing and before the fixture goes away.
class DirectConnectionInfoFrameTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Environment.m_Config = &m_Config;
        // Resolving fails for any host, so the account never gets an address to contact.
        m_Environment.m_Resolve = [](const std::string&, wxIPV4address&) { return false; };
        m_Account = std::make_unique<CClientCore>("alice", "secret", false, false, "login.invalid", 0, true, 10, 120,
                                                  m_Environment);
        m_Account->SetUserId(21);
        m_PreviousLookup = CDirectConnectionInfoFrame::AccountLookup();
        // The frame finds its account by id through this lookup. It gives null for ids other than
        // 21, and also once a test has reset m_Account, which is how a logged-off account looks to
        // the frame.
        CDirectConnectionInfoFrame::AccountLookup() = [this](std::int32_t userId) -> CClientCore* {
            return m_Account && userId == m_Account->GetUserId() ? m_Account.get() : nullptr;
        };
    }

    void TearDown() override
    {
        // Frames the test destroyed are still waiting for deletion; this lets them go while the
        // lookup and the account exist.
        TestSupport::PumpFor(std::chrono::milliseconds(20));
        // The installed lambda captures this fixture, so leaving it in place would leave a
        // dangling pointer for the next user of the lookup.
        CDirectConnectionInfoFrame::AccountLookup() = m_PreviousLookup;
    }

    static CContact MakeContactRecord(const std::string& alias)
    {
        return CContact(31, "bob", alias, 'D', 0, false, 'D', 'D', 0, 0);
    }

    // The stored "DCInfo" of the account, or "absent".
    std::string StoredSetting()
    {
        m_Config.SetPath("/alice");
        // The return value of Read() decides, not this start value: without an entry Read()
        // reports false and "absent" is returned.
        bool value = true;
        const bool found = m_Config.Read("DCInfo", &value);
        // The current path belongs to the config object the account also uses, so it goes back to
        // the root before returning.
        m_Config.SetPath("/");
        return found ? (value ? "true" : "false") : "absent";
    }

    enum class EClose
    {
        Button,
        Escape,
        CloseBox
    };
    // Events are processed directly and the frame is deleted during the pump at the end. A raw
    // frame pointer must not be used after this call; only a weak reference can tell that the
    // frame is gone.
    static void CloseBy(CDirectConnectionInfoFrame* frame, EClose how)
    {
        switch (how) {
        case EClose::Button: {
            wxWindow* close = frame->FindWindow(ID_DC_INFO_CLOSE);
            wxCommandEvent press(wxEVT_BUTTON, ID_DC_INFO_CLOSE);
            press.SetEventObject(close);
            // A command event climbs from the button to its parents, so the handler is reached
            // whether it is bound to the button, the panel or the frame.
            close->GetEventHandler()->ProcessEvent(press);
            break;
        }
        case EClose::Escape: {
            wxKeyEvent escape(wxEVT_CHAR_HOOK);
            escape.m_keyCode = WXK_ESCAPE;
            escape.SetEventObject(frame);
            // Sending the key hook straight to the frame makes the case independent of which
            // window has the keyboard focus.
            frame->GetEventHandler()->ProcessEvent(escape);
            break;
        }
        case EClose::CloseBox:
            frame->Close();
            break;
        }
        TestSupport::PumpFor(std::chrono::milliseconds(20));
    }

    // Declared before the environment and the account because the environment points to it and the
    // account is built from that environment. Members are destroyed in reverse order, so the
    // account goes first.
    wxMemoryConfig m_Config;
    CClientCoreEnvironment m_Environment;
    std::unique_ptr<CClientCore> m_Account;
    std::function<CClientCore*(std::int32_t)> m_PreviousLookup;
};

} // namespace

TEST_F(DirectConnectionInfoFrameTest, ExplainsTheFailureWithItsControls)
{
    CContact bob = MakeContactRecord("Bobby");
    auto* frame = new CDirectConnectionInfoFrame(nullptr, *m_Account, bob);
    EXPECT_FALSE(frame->IsShown()); // the caller shows it
    EXPECT_EQ(frame->GetTitle(), "Direct Connection Information");
    EXPECT_EQ(frame->GetName(), "Talvera");
    EXPECT_FALSE(frame->HasFlag(wxRESIZE_BORDER));
    EXPECT_FALSE(frame->HasFlag(wxMAXIMIZE_BOX));
    EXPECT_TRUE(frame->HasFlag(wxMINIMIZE_BOX));
    EXPECT_NE(wxDynamicCast(frame->FindWindow("panel"), wxPanel), nullptr);

    auto* message = wxDynamicCast(frame->FindWindow(ID_DC_INFO_MESSAGE), wxStaticText);
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->GetLabel(), "An attempt to directly connect to Bobby failed.");

    // The three texts share one id, and a search by id would return just one of them. Walking the
    // panel's children finds them all, in the order they were added.
    std::vector<wxString> labels;
    for (wxWindow* child : frame->FindWindow("panel")->GetChildren())
        if (child->GetId() == ID_DC_INFO_LABEL && wxDynamicCast(child, wxStaticText))
            labels.push_back(child->GetLabel());
    const std::vector<wxString> kLabels = {
        "Many of Talvera's features are only available when directly connected.",
        "You must allow/forward port 4137 TCP on your firewall/router to directly connect.",
        "Our direct connection page will help you configure your firewall/router for Talvera:",
    };
    EXPECT_EQ(labels, kLabels);

    auto* link = wxDynamicCast(frame->FindWindow(ID_DC_INFO_LINK), wxHyperLink);
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->GetName(), "HyperLink");
    EXPECT_EQ(link->GetURL(), GetProductWebSite() + "/docs/DirectConnections.php");
    EXPECT_EQ(link->GetLabel(), link->GetURL()); // no label of its own: the address shows
    // The link carries the account's user id, 21, not the contact's id 31.
    EXPECT_EQ(link->GetClient(), 21);

    auto* showAgain = wxDynamicCast(frame->FindWindow(ID_DC_INFO_SHOW_AGAIN), wxCheckBox);
    ASSERT_NE(showAgain, nullptr);
    EXPECT_EQ(showAgain->GetLabel(), "Show again next time a direct connection fails");
    EXPECT_TRUE(showAgain->GetValue());
    auto* close = wxDynamicCast(frame->FindWindow(ID_DC_INFO_CLOSE), wxButton);
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->GetLabel(), "&Close");
    EXPECT_EQ(frame->GetDefaultItem(), close);
    frame->Destroy();
}

TEST_F(DirectConnectionInfoFrameTest, NamesTheContactAsTheListDoes)
{
    struct Case
    {
        const char* Alias;
        const char* Username;
        const char* Message;
    };
    const Case kCases[] = {
        {"Bobby", "bob", "An attempt to directly connect to Bobby failed."},
        {"", "bob", "An attempt to directly connect to bob failed."},
        // A name is never read as a format.
        {"50%s off %d", "bob", "An attempt to directly connect to 50%s off %d failed."},
        {"J\xC3\xBCrgen", "j", "An attempt to directly connect to J\xC3\xBCrgen failed."},
    };
    for (const Case& c : kCases) {
        CDirectConnectionInfo info;
        info.m_AccountId = 21;
        info.m_ContactId = 31;
        // A non-empty alias is used; with alias "" and user name "bob" the message names bob.
        info.m_ContactName = DirectConnectionContactName(c.Alias, c.Username);
        auto* frame = new CDirectConnectionInfoFrame(nullptr, info);
        auto* message = wxDynamicCast(frame->FindWindow(ID_DC_INFO_MESSAGE), wxStaticText);
        ASSERT_NE(message, nullptr);
        EXPECT_EQ(message->GetLabel().utf8_string(), c.Message) << c.Alias;
        frame->Destroy();
    }
}

TEST_F(DirectConnectionInfoFrameTest, OnlyAClearedBoxStoresDCInfoFalse)
{
    struct Case
    {
        const char* Name;
        EClose How;
        bool Clear;
        const char* Stored;
    };
    const Case kCases[] = {
        {"button, checked", EClose::Button, false, "absent"},
        {"escape, checked", EClose::Escape, false, "absent"},
        {"button, cleared", EClose::Button, true, "false"},
        {"escape, cleared", EClose::Escape, true, "false"},
        {"close box, cleared", EClose::CloseBox, true, "false"},
    };
    for (const Case& c : kCases) {
        // Removes a "false" stored by an earlier case, which would otherwise make an "absent" case
        // fail.
        m_Config.DeleteAll();
        // The weak reference turns null when the window is deleted, which lets the case check
        // destruction without touching a dead pointer.
        wxWeakRef<CDirectConnectionInfoFrame> frame = OpenDirectConnectionInfoFrame(nullptr, {21, 31, "Bobby"});
        ASSERT_TRUE(frame) << c.Name;
        EXPECT_TRUE(frame->IsShown()) << c.Name;
        if (c.Clear)
            wxDynamicCast(frame->FindWindow(ID_DC_INFO_SHOW_AGAIN), wxCheckBox)->SetValue(false);
        CloseBy(frame, c.How);
        EXPECT_FALSE(frame) << c.Name; // destroyed on close
        EXPECT_EQ(StoredSetting(), c.Stored) << c.Name;
        EXPECT_TRUE(m_Config.GetPath().empty()) << c.Name; // back at the root
    }
}

TEST_F(DirectConnectionInfoFrameTest, CheckedBoxLeavesAStoredChoiceAlone)
{
    // The stored value is written before the frame opens; closing with the box checked must
    // neither remove it nor turn it to false.
    m_Config.Write("/alice/DCInfo", true);
    CDirectConnectionInfoFrame* frame = OpenDirectConnectionInfoFrame(nullptr, {21, 31, "Bobby"});
    CloseBy(frame, EClose::Button);
    EXPECT_EQ(StoredSetting(), "true");
}

TEST_F(DirectConnectionInfoFrameTest, AccountThatLoggedOffIsLeftAlone)
{
    CDirectConnectionInfoFrame* frame = OpenDirectConnectionInfoFrame(nullptr, {21, 31, "Bobby"});
    wxDynamicCast(frame->FindWindow(ID_DC_INFO_SHOW_AGAIN), wxCheckBox)->SetValue(false);
    // The frame is still open when its account is deleted. From here the lookup returns null for
    // id 21, so closing must skip storing even though the box is cleared.
    m_Account.reset();
    CloseBy(frame, EClose::Button);
    EXPECT_EQ(StoredSetting(), "absent");
}
