// The main window's and the contact menu's decisions without a window.
#include "contacts/ContactMenuRules.h"
#include "contacts/MainWindowRules.h"
#include "layouts/ContactLayouts.h"

#include <gtest/gtest.h>

using namespace MainWindowRules;

// A tool window hides whether it is iconised or not. For an ordinary window both the iconised
// state and the tray decide, so the table covers all four combinations of those two flags.
TEST(MainWindowRules, ClosingHidesIconisesOrLeavesTheWindow)
{
    struct Case
    {
        bool toolWindow;
        bool iconized;
        bool tray;
        ECloseAction action;
    };
    // An ordinary window that is already iconised has nowhere further to go without a tray, so the
    // last row expects Nothing. With a tray the same window needs an action of its own, as plain
    // Hide is kept for windows that are not iconised.
    const Case kCases[] = {
        {true, false, true, ECloseAction::Hide},
        {true, true, true, ECloseAction::Hide},
        {false, false, true, ECloseAction::Hide},
        {false, false, false, ECloseAction::Iconize},
        {false, true, true, ECloseAction::RestoreAndHide},
        {false, true, false, ECloseAction::Nothing},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(DecideClose(c.toolWindow, c.iconized, c.tray), c.action) << c.toolWindow << c.iconized << c.tray;
}

TEST(MainWindowRules, AwayMenuAndMenuEnables)
{
    // The facts are presence, away title and away text. Presence 1 with a text left over enables
    // the item for the previous message; with an empty text, as in the last of these checks, there
    // is nothing to go back to.
    const CAwayMenuPlan available = PlanAwayMenu({1, "", "gone fishing"});
    EXPECT_TRUE(available.m_PreviousEnabled);
    EXPECT_FALSE(available.m_EditEnabled);
    EXPECT_FALSE(available.m_NewChecked);
    // Presence 2 with a text but no title counts as a newly typed message, hence the tick on New.
    // Giving the same presence a title takes the tick away.
    const CAwayMenuPlan typed = PlanAwayMenu({2, "", "gone fishing"});
    EXPECT_FALSE(typed.m_PreviousEnabled);
    EXPECT_TRUE(typed.m_EditEnabled && typed.m_InfoEnabled && typed.m_NewChecked);
    EXPECT_FALSE(PlanAwayMenu({2, "Lunch", "x"}).m_NewChecked);
    EXPECT_FALSE(PlanAwayMenu({1, "", ""}).m_PreviousEnabled);

    CMenuOpenFacts detached;
    detached.m_Network = 10;
    for (const auto& [id, enabled] : MenuEnables(detached)) {
        EXPECT_FALSE(enabled) << id;
        EXPECT_NE(id, ID_MAIN_CHATTY_USERS) << "removed on networks above 9";
    }
}

TEST(ContactMenuRules, GreyedAndTickedItems)
{
    // The settings that apply to members are greyed because there are none to apply them to, while
    // copying, renaming and removing act on the group itself and stay enabled.
    CContactMenuFacts emptyGroup;
    emptyGroup.m_Group = true;
    emptyGroup.m_EmptyGroup = true;
    const CContactMenuPlan empty = PlanContactMenu(emptyGroup);
    for (int id : {ID_CONTACT_INVITE, ID_CONTACT_VISIBILITY, ID_CONTACT_SHARING, ID_CONTACT_RECEIVE, ID_CONTACT_AWAY,
                   ID_CONTACT_DISABLE_ALERTS, ID_CONTACT_CUSTOM_ALERT, ID_CONTACT_STATUS_PROFILE,
                   ID_CONTACT_RESTORE_NAME})
        EXPECT_TRUE(empty.IsDisabled(id)) << id;
    for (int id : {ID_CONTACT_COPY_NAME, ID_CONTACT_RENAME, ID_CONTACT_REMOVE})
        EXPECT_FALSE(empty.IsDisabled(id)) << id;
    EXPECT_TRUE(empty.m_Checked.empty()) << "an empty group shares no letter";
    EXPECT_TRUE(empty.IsDisabled(ID_CONTACT_CONQUEST)) << "a group is no opponent";

    // The three letters become ticks: 'I' gives invisible, 'A' automatic sharing and 'N' receiving
    // disabled. The comparison is of whole vectors, so the plan must list them in that order and
    // add no other tick.
    CContactMenuFacts self;
    self.m_Self = true;
    self.m_ConnectionLive = true;
    self.m_Detached = true;
    self.m_Visibility = 'I';
    self.m_FileSharing = 'A';
    self.m_AutoReceive = 'N';
    const CContactMenuPlan own = PlanContactMenu(self);
    for (int id : {ID_CONTACT_RESET_CONNECTION, ID_CONTACT_DISABLE_DIRECT, ID_CONTACT_DIRECTORY, ID_CONTACT_REMOVE,
                   ID_CONTACT_CONQUEST})
        EXPECT_TRUE(own.IsDisabled(id)) << id;
    EXPECT_EQ(own.m_Checked, (std::vector<int>{ID_CONTACT_VISIBILITY_INVISIBLE, ID_CONTACT_SHARING_AUTO,
                                               ID_CONTACT_RECEIVE_DISABLED}));

    // Each fact greys its own item: active voice greys voice, and an alias equal to the user name
    // leaves no name to restore.
    CContactMenuFacts failed;
    failed.m_ConnectionFailed = true;
    failed.m_VoiceActive = true;
    failed.m_AliasIsUsername = true;
    const CContactMenuPlan plan = PlanContactMenu(failed);
    EXPECT_FALSE(plan.IsDisabled(ID_CONTACT_RESET_CONNECTION)) << "a failed connection can be reset";
    EXPECT_TRUE(plan.IsDisabled(ID_CONTACT_DISABLE_DIRECT));
    EXPECT_TRUE(plan.IsDisabled(ID_CONTACT_VOICE));
    EXPECT_TRUE(plan.IsDisabled(ID_CONTACT_RESTORE_NAME));
    EXPECT_FALSE(plan.IsDisabled(ID_CONTACT_CONQUEST)) << "the game itself tells of a failed connection";
}

TEST(ContactMenuRules, CustomAwaySubmenu)
{
    struct Case
    {
        const char* name;
        CCustomAwayFacts facts;
        bool newChecked;
        bool edit;
        bool clear;
    };
    // A group differs from a contact in one point: its common untitled text can be cleared but not
    // edited, whereas the same text on a contact can be both. A title enables editing for either.
    const Case kCases[] = {
        {"contact without text", {false, true, "", ""}, false, false, false},
        {"contact, typed text", {false, true, "", "brb"}, true, true, true},
        {"contact, saved text", {false, true, "Lunch", "brb"}, false, true, true},
        {"group, differing", {true, false, "", ""}, false, false, false},
        {"group, common untitled", {true, true, "", "brb"}, true, false, true},
        {"group, common saved", {true, true, "Lunch", "brb"}, false, true, true},
    };
    for (const Case& c : kCases) {
        const CCustomAwayPlan plan = PlanCustomAwayMenu(c.facts);
        EXPECT_EQ(plan.m_NewChecked, c.newChecked) << c.name;
        EXPECT_EQ(plan.m_EditEnabled, c.edit) << c.name;
        EXPECT_EQ(plan.m_ClearEnabled, c.clear) << c.name;
    }
    // Titles may repeat, and the tick goes to one position only: "Lunch" stands at 0 and 1, and 0
    // wins. An empty current title yields None instead of an index.
    const CSavedAwayItems items = PlanSavedAwayItems({"Lunch", "Lunch", "Meeting"}, "Lunch", true);
    EXPECT_EQ(items.m_Checked, 0u) << "only the first equal title";
    EXPECT_EQ(PlanSavedAwayItems({"Lunch"}, "", true).m_Checked, CSavedAwayItems::None);
}

TEST(MainWindowRules, PresenceNoticePlan)
{
    struct Case
    {
        const char* name;
        CNoticeFacts facts;
        bool text;
        bool popup;
        bool alert;
    };
    // The facts are the notice type, quiet, blocked, pop-ups enabled, suppressed while away,
    // disabled by the contact, and on the list. The last is left out in all rows but one, where
    // false stops everything.
    const Case kCases[] = {
        {"logged in", {1, false, false, true, false, false}, true, true, true},
        {"chatty login as login", {10, false, false, true, false, false}, true, true, true},
        {"quiet", {1, true, false, true, false, false}, false, false, false},
        {"blocked", {3, false, true, true, false, false}, false, false, true},
        {"unknown type", {7, false, false, true, false, false}, false, false, true},
        {"away, suppressed", {2, false, false, true, true, false}, true, false, true},
        {"contact disables pop-ups", {4, false, false, true, false, true}, true, false, true},
        {"pop-up off", {9, false, false, false, false, false}, true, false, true},
        {"unknown or temporary contact", {1, false, false, true, false, false, false}, false, false, false},
        {"detached as logged off", {9, false, false, true, false, false}, true, true, true},
    };
    for (const Case& c : kCases) {
        const CNoticePlan plan = PlanNotice(c.facts);
        // The tree refresh depends on list membership alone, so even the quiet row, which expects
        // no text, pop-up or alert, still refreshes it.
        EXPECT_EQ(plan.m_RefreshTree, c.facts.m_OnList) << c.name;
        EXPECT_EQ(plan.m_ShowText, c.text) << c.name;
        EXPECT_EQ(plan.m_Popup, c.popup) << c.name;
        EXPECT_EQ(plan.m_DispatchAlert, c.alert) << c.name;
    }
    EXPECT_STREQ(LookOfNotice(9).m_Text, "Detached");
    // The alert index is not the notice type: type 9 maps to index 10, while type 10 shares the
    // index of type 1.
    EXPECT_EQ(LookOfNotice(9).m_AlertIndex, 10);
    EXPECT_EQ(LookOfNotice(10).m_AlertIndex, LookOfNotice(1).m_AlertIndex);
}
