/*
 * Each function here turns plain facts into an answer or a small plan that the caller carries out
 * on real menus, windows and pictures. None of them keeps state, so they can be called in any
 * order. RemovedMenuItems and MenuEnables test the network against the same limit and must stay in
 * step. PlanNotice asks LookOfNotice for the type's text and alert index, then lets the account's
 * and the contact's settings cut the result down.
 */
#include "contacts/MainWindowRules.h"

#include "layouts/ContactLayouts.h"
#include "session/ServerNotice.h"
#include "session/TrayIconRules.h"

namespace MainWindowRules {

std::vector<int> RemovedMenuItems(std::int32_t network, bool userSearchFeature)
{
    std::vector<int> removed;
    if (network > TrayRules::MaxChattyNetwork) {
        for (int id : {ID_MAIN_CHATTY, ID_MAIN_CHATTY_USERS, ID_MAIN_FORUM})
            removed.push_back(id);
    }
    if (!userSearchFeature)
        removed.push_back(ID_MAIN_USER_SEARCH);
    return removed;
}

std::vector<std::pair<int, bool>> MenuEnables(const CMenuOpenFacts& facts)
{
    std::vector<std::pair<int, bool>> enables = {
        {ID_MAIN_EDIT_DIRECTORY, facts.m_Attached},
        {ID_MAIN_VOICE_INFO, facts.m_VoiceSession},
        {ID_MAIN_LOG_FOLDER, facts.m_ChatLogging},
        {ID_MAIN_RECEIVED_FOLDER, facts.m_ReceivedFolderExists},
        {ID_MAIN_REFRESH_STATUSES, facts.m_Attached},
        {ID_MAIN_USER_SEARCH, facts.m_Attached},
        {ID_MAIN_ADD_CONTACT, facts.m_Attached},
    };
    // The exact opposite of the test in RemovedMenuItems, so no enable is issued for a chatty item
    // that was taken out. The user search is listed above whatever its feature bit says.
    if (facts.m_Network <= TrayRules::MaxChattyNetwork)
        enables.emplace_back(ID_MAIN_CHATTY_USERS, facts.m_Attached);
    return enables;
}

CAwayMenuPlan PlanAwayMenu(const CAwayMenuFacts& facts)
{
    const bool away = facts.m_PresenceState == TrayRules::PresenceAway;
    CAwayMenuPlan plan;
    plan.m_PreviousEnabled = !facts.m_AwayText.empty() && !away;
    plan.m_EditEnabled = away;
    plan.m_InfoEnabled = away;
    // An empty title with presence away marks an unsaved message. With the title "Lunch" this
    // stays clear and only m_CheckSavedTitle is set.
    plan.m_NewChecked = away && facts.m_AwayTitle.empty();
    plan.m_CheckSavedTitle = away;
    return plan;
}

ECloseAction DecideClose(bool toolWindow, bool iconized, bool trayWorks)
{
    if (toolWindow)
        return ECloseAction::Hide;
    if (!iconized)
        return trayWorks ? ECloseAction::Hide : ECloseAction::Iconize;
    // Without a working tray an iconized window is already where a close would have put it.
    return trayWorks ? ECloseAction::RestoreAndHide : ECloseAction::Nothing;
}

EStatePicture ChooseStatePicture(bool detached, bool invisible, bool chatty)
{
    if (detached)
        return EStatePicture::Detached;
    if (invisible)
        return EStatePicture::Invisible;
    if (chatty)
        return EStatePicture::Chatty;
    return EStatePicture::None;
}

int StatePictureLeft(int fieldLeft, int fieldWidth)
{
    // A field at 100 that is 40 wide gives 100 + 12 + 8 = 120, so the picture covers 120 to 136
    // and ends before the field does at 140.
    return fieldLeft + (fieldWidth - 16) / 2 + 8;
}

int StatePictureTop(int fieldTop, int fieldHeight)
{
    return fieldTop + (fieldHeight - 16) / 2;
}

CNoticeLook LookOfNotice(std::int32_t type)
{
    switch (type) {
    case ServerNotice::PRESENCE_LOGGED_IN:
    case ServerNotice::PRESENCE_LOGGED_IN_CHATTY:
        return {"Logged In", 9};
    case ServerNotice::PRESENCE_LOGGED_OFF:
        return {"Logged Off", 10};
    case ServerNotice::PRESENCE_AWAY:
        return {"Went Away", 12};
    case ServerNotice::PRESENCE_RETURNED:
        return {"Returned", 11};
    case ServerNotice::PRESENCE_DETACHED:
        return {"Detached", 10};
    default:
        // The null text and index -1 make PlanNotice show neither text nor pop-up; the tree
        // refresh and the custom alert do not depend on the type.
        return {};
    }
}

CNoticePlan PlanNotice(const CNoticeFacts& facts)
{
    const CNoticeLook look = LookOfNotice(facts.m_Type);
    CNoticePlan plan;
    if (!facts.m_OnList)
        return plan;
    plan.m_RefreshTree = true;
    // Being blocked silences the text, and with it the pop-up, but not the custom alert. A blocked
    // contact logging in on a plain account yields refresh and alert only; a quiet notice yields
    // the refresh alone.
    plan.m_ShowText = look.m_Text != nullptr && !facts.m_Quiet && !facts.m_Blocked;
    plan.m_Popup = plan.m_ShowText && look.m_AlertIndex >= 0 && facts.m_PopupEnabled &&
                   !facts.m_SuppressedWhileAway && !facts.m_ContactDisablesPopups;
    plan.m_DispatchAlert = !facts.m_Quiet;
    return plan;
}

} // namespace MainWindowRules
