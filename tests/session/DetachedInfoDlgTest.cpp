// The Detached Mode Information dialog: its texts and links, one dialog per account, and what
// closing it does to "DisplayDetachedInfo".
#include "core/HyperLink.h"
#include "core/ProductLinks.h"
#include "session/ClientCore.h"
#include "session/DetachedModeInfoDlg.h"
#include "support/EventPump.h"

#include <gtest/gtest.h>
#include <wx/stattext.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/memconf.h>
#include <wx/textctrl.h>
#include <wx/weakref.h>

#include <map>
#include <memory>

namespace {

// Runs the dialog against two real account objects, ids 11 and 12, whose server names never
// resolve. The fixture swaps the dialog's static account lookup for one over m_Accounts, so a test
// decides which ids still lead to an account, and puts the earlier lookup back afterwards. Tests
// open dialogs with ShowDetachedModeInfo, find them again by user id, and close them through
// CloseBy, which pumps events so that wx's deferred deletion is done before results are checked.
class DetachedInfoDlgTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Environment.m_Config = &m_Config;
        // The environment has to be filled in before MakeAccount, which hands it to each account's
        // constructor.
        m_Environment.m_Resolve = [](const std::string&, wxIPV4address&) { return false; };
        m_Alice = MakeAccount("alice", 11);
        m_Bob = MakeAccount("bob", 12);
        // AccountLookup() gives access to one shared function object, so the earlier value must be
        // copied before the next statement overwrites it.
        m_PreviousLookup = CDetachedModeInfoDlg::AccountLookup();
        // An id missing from the map answers null, which is how a logged-off account looks to the
        // dialog. The lambda captures the fixture and must not stay installed after it.
        CDetachedModeInfoDlg::AccountLookup() = [this](std::int32_t userId) -> CClientCore* {
            auto found = m_Accounts.find(userId);
            return found == m_Accounts.end() ? nullptr : found->second;
        };
    }

    void TearDown() override
    {
        // Dialogs a test left open go first, while the accounts and this fixture's lookup still
        // exist. Destroy() only queues a top-level window for deletion, so the pump has to come
        // before the lookup is restored.
        for (std::int32_t id : {11, 12})
            if (CDetachedModeInfoDlg* dialog = CDetachedModeInfoDlg::Find(id))
                dialog->Destroy();
        TestSupport::PumpFor(std::chrono::milliseconds(20));
        CDetachedModeInfoDlg::AccountLookup() = m_PreviousLookup;
    }

    // The caller owns the account while m_Accounts keeps a plain pointer to it. A test that frees
    // an account early must erase its id too, or the lookup would hand out a dangling pointer.
    std::unique_ptr<CClientCore> MakeAccount(const std::string& name, std::int32_t userId)
    {
        auto account = std::make_unique<CClientCore>(name, "secret", true, false, "login.invalid", 0, true, 10, 120,
                                                     m_Environment);
        account->SetUserId(userId);
        m_Accounts[userId] = account.get();
        return account;
    }

    // Closes the dialog as the user would and lets wx delete it.
    enum class EClose
    {
        Button,
        Escape,
        CloseBox
    };
    // The dialog pointer must be treated as dead once this returns.
    static void CloseBy(CDetachedModeInfoDlg* dialog, EClose how)
    {
        switch (how) {
        case EClose::Button: {
            wxCommandEvent press(wxEVT_BUTTON, ID_DETACHED_INFO_CLOSE);
            press.SetEventObject(dialog->FindWindow(ID_DETACHED_INFO_CLOSE));
            dialog->FindWindow(ID_DETACHED_INFO_CLOSE)->GetEventHandler()->ProcessEvent(press);
            break;
        }
        case EClose::Escape: {
            // wx offers a key to the top-level window as wxEVT_CHAR_HOOK before the focused
            // control gets it, so the key is delivered in that form.
            wxKeyEvent escape(wxEVT_CHAR_HOOK);
            escape.m_keyCode = WXK_ESCAPE;
            escape.SetEventObject(dialog);
            dialog->GetEventHandler()->ProcessEvent(escape);
            break;
        }
        case EClose::CloseBox:
            dialog->Close();
            break;
        }
        TestSupport::PumpFor(std::chrono::milliseconds(20));
    }

    // Declared ahead of the accounts and therefore destroyed after them: m_Environment carries a
    // plain pointer to it.
    wxMemoryConfig m_Config;
    CClientCoreEnvironment m_Environment;
    std::map<std::int32_t, CClientCore*> m_Accounts;
    std::unique_ptr<CClientCore> m_Alice;
    std::unique_ptr<CClientCore> m_Bob;
    std::function<CClientCore*(std::int32_t)> m_PreviousLookup;
};

} // namespace

TEST_F(DetachedInfoDlgTest, ShowsTheExplanationLinksAndControls)
{
    CDetachedModeInfoDlg* dialog = ShowDetachedModeInfo(nullptr, m_Alice.get());
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->IsShown());
    EXPECT_EQ(dialog->GetTitle(), "Detached Mode Information");
    auto* text = wxDynamicCast(dialog->FindWindow(ID_DETACHED_INFO_TEXT), wxStaticText);
    ASSERT_NE(text, nullptr);
    // Wrapped into lines, the whole explanation shows, all of it inside the dialog.
    const auto words = [](wxString value) {
        value.Replace("\n", " ");
        // Replace returns how many replacements it made, so the loop stops once no double space is
        // left: four spaces become two, then one. "minutes.  You" and "minutes.\nYou" both end as
        // "minutes. You".
        while (value.Replace("  ", " "))
            ;
        return value;
    };
    EXPECT_EQ(words(text->GetLabel()), words(CDetachedModeInfoDlg::GetExplanation()));
    EXPECT_NE(CDetachedModeInfoDlg::GetExplanation().Find("every 2 minutes for 20 minutes.  You may"), wxNOT_FOUND);
    // The comparison through words() would also pass for an unwrapped label, so the line break is
    // checked separately.
    EXPECT_NE(text->GetLabel().Find("\n"), wxNOT_FOUND);
    EXPECT_LE(text->GetRect().GetBottom(), dialog->GetClientSize().y);
    EXPECT_LE(text->GetRect().GetRight(), dialog->GetClientSize().x);

    struct Link
    {
        int Id;
        wxString Label;
        wxString Url;
    };
    const Link kLinks[] = {
        {ID_DETACHED_INFO_FAQ_LINK, "View FAQ entry about detached mode", CDetachedModeInfoDlg::GetFaqUrl()},
        {ID_DETACHED_INFO_SITE_LINK, "Website: " + GetProductWebSite(), GetProductWebSite()},
    };
    for (const Link& expected : kLinks) {
        auto* link = wxDynamicCast(dialog->FindWindow(expected.Id), wxHyperLink);
        ASSERT_NE(link, nullptr) << expected.Id;
        EXPECT_EQ(link->GetLabel(), expected.Label);
        EXPECT_EQ(link->GetURL(), expected.Url);
        EXPECT_TRUE(link->GetURL().StartsWith("https://"));
        EXPECT_EQ(link->GetClient(), 11); // opened with Alice's browser choice
    }
    auto* dontShow = wxDynamicCast(dialog->FindWindow(ID_DETACHED_INFO_DONT_SHOW), wxCheckBox);
    ASSERT_NE(dontShow, nullptr);
    EXPECT_EQ(dontShow->GetLabel(), "&Do not display again");
    // Ticked from the start, so closing without touching the box switches the dialog off for this
    // account.
    EXPECT_TRUE(dontShow->GetValue());
    auto* close = wxDynamicCast(dialog->FindWindow(ID_DETACHED_INFO_CLOSE), wxButton);
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->GetLabel(), "&Close");
}

TEST_F(DetachedInfoDlgTest, NothingForANullAccountOrWhenSwitchedOff)
{
    EXPECT_EQ(ShowDetachedModeInfo(nullptr, nullptr), nullptr);
    m_Alice->SetDisplayDetachedInfo(false);
    EXPECT_EQ(ShowDetachedModeInfo(nullptr, m_Alice.get()), nullptr);
    // Find shows that no dialog was registered behind the null result.
    EXPECT_EQ(CDetachedModeInfoDlg::Find(11), nullptr);
}

TEST_F(DetachedInfoDlgTest, OneDialogPerAccount)
{
    CDetachedModeInfoDlg* alice = ShowDetachedModeInfo(nullptr, m_Alice.get());
    CDetachedModeInfoDlg* bob = ShowDetachedModeInfo(nullptr, m_Bob.get());
    ASSERT_NE(alice, nullptr);
    ASSERT_NE(bob, nullptr);
    EXPECT_NE(alice, bob);
    // Even a minimized dialog counts as the account's open one: the next call must return it, not
    // make a second.
    alice->Iconize(true);
    EXPECT_EQ(ShowDetachedModeInfo(nullptr, m_Alice.get()), alice);
    EXPECT_EQ(CDetachedModeInfoDlg::Find(11), alice);
    EXPECT_EQ(CDetachedModeInfoDlg::Find(12), bob);
    CloseBy(bob, EClose::Button);
    EXPECT_EQ(CDetachedModeInfoDlg::Find(12), nullptr);
    EXPECT_EQ(CDetachedModeInfoDlg::Find(11), alice);
}

TEST_F(DetachedInfoDlgTest, ClosingAppliesDoNotDisplayAgain)
{
    struct Case
    {
        const char* Name;
        EClose How;
        bool Untick;
        bool ShownAgain;
    };
    const Case kCases[] = {
        {"button, ticked", EClose::Button, false, false},
        {"escape, ticked", EClose::Escape, false, false},
        {"close box, ticked", EClose::CloseBox, false, false},
        {"button, unticked", EClose::Button, true, true},
        {"escape, unticked", EClose::Escape, true, true},
    };
    for (const Case& c : kCases) {
        // An earlier case leaves the preference false, and ShowDetachedModeInfo would then return
        // null.
        m_Alice->SetDisplayDetachedInfo(true);
        CDetachedModeInfoDlg* dialog = ShowDetachedModeInfo(nullptr, m_Alice.get());
        ASSERT_NE(dialog, nullptr) << c.Name;
        if (c.Untick)
            wxDynamicCast(dialog->FindWindow(ID_DETACHED_INFO_DONT_SHOW), wxCheckBox)->SetValue(false);
        // The weak reference turns null when wx deletes the dialog, so it can be tested after the
        // raw pointer has gone stale.
        wxWeakRef<CDetachedModeInfoDlg> closed = dialog;
        CloseBy(dialog, c.How);
        EXPECT_FALSE(closed) << c.Name; // destroyed on close
        EXPECT_EQ(CDetachedModeInfoDlg::Find(11), nullptr) << c.Name;
        EXPECT_EQ(m_Alice->GetDisplayDetachedInfo(), c.ShownAgain) << c.Name;
        CDetachedModeInfoDlg* next = ShowDetachedModeInfo(nullptr, m_Alice.get());
        EXPECT_EQ(next != nullptr, c.ShownAgain) << c.Name;
        // This dialog's box is ticked again, so closing it stores false even after an unticked
        // case. Left open, it would be returned to the next case in place of a fresh one.
        if (next)
            CloseBy(next, EClose::CloseBox);
    }
}

TEST_F(DetachedInfoDlgTest, OtherKeysDoNotClose)
{
    CDetachedModeInfoDlg* dialog = ShowDetachedModeInfo(nullptr, m_Alice.get());
    wxKeyEvent letter(wxEVT_CHAR_HOOK);
    letter.m_keyCode = 'A';
    letter.SetEventObject(dialog);
    dialog->GetEventHandler()->ProcessEvent(letter);
    // Gives a wrongly started close time to finish, so that a deferred deletion would show up in
    // the checks.
    TestSupport::PumpFor(std::chrono::milliseconds(20));
    EXPECT_EQ(CDetachedModeInfoDlg::Find(11), dialog);
    EXPECT_TRUE(dialog->IsShown());
}

TEST_F(DetachedInfoDlgTest, AccountThatLoggedOffIsLeftAlone)
{
    CDetachedModeInfoDlg* dialog = ShowDetachedModeInfo(nullptr, m_Alice.get());
    ASSERT_NE(dialog, nullptr);
    // The dialog outlives its account here. Closing it has to go through the lookup, which now
    // answers null for 11; a kept account pointer would reach freed memory.
    m_Accounts.erase(11);
    m_Alice.reset();
    CloseBy(dialog, EClose::Button);
    EXPECT_EQ(CDetachedModeInfoDlg::Find(11), nullptr);
}
