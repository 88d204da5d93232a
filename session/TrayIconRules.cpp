/*
 * Turns plain facts about an account into plain answers, with no shared state and no call into
 * wxWidgets. The look, click, menu and status functions start from the defaults of their result
 * struct and overwrite fields in turn, so where two rules touch one field the later one wins. The
 * command helpers only compare ids, against a table or a range. No function relies on another
 * having run first.
 */
#include "session/TrayIconRules.h"

#include <algorithm>

namespace TrayRules {

namespace {

// Open, Away and Contact List are absent, so IsForwardedCommand answers false for them. Saved away
// messages are matched by range instead.
constexpr int kForwardedIds[] = {ID_TRAY_ABOUT,          ID_TRAY_EXIT,         ID_TRAY_AVAILABLE,
                                 ID_TRAY_LOG_OFF,        ID_TRAY_INVISIBLE,    ID_TRAY_CHATTY,
                                 ID_TRAY_DETACHED,       ID_TRAY_NEW_AWAY,     ID_TRAY_PREVIOUS_AWAY,
                                 ID_TRAY_AWAY_PREFERENCES, ID_TRAY_EDIT_AWAY,  ID_TRAY_AWAY_INFO,
                                 ID_TRAY_PREFERENCES,    ID_TRAY_EVENT_LOG,    ID_TRAY_FILE_MANAGER,
                                 ID_TRAY_NEW_CONFERENCE, ID_TRAY_URL_HISTORY,  ID_TRAY_LOG_VIEWER,
                                 ID_TRAY_RECEIVED_FOLDER};

// Greyed while the main window's contact tree is locked for a presence or session change.
constexpr int kLockedIds[] = {ID_TRAY_AVAILABLE,       ID_TRAY_AWAY,   ID_TRAY_LOG_OFF,     ID_TRAY_CHATTY,
                              ID_TRAY_DETACHED,        ID_TRAY_INVISIBLE, ID_TRAY_EXIT,     ID_TRAY_PREFERENCES,
                              ID_TRAY_OPEN,            ID_TRAY_CONTACT_LIST, ID_TRAY_LOG_VIEWER,
                              ID_TRAY_RECEIVED_FOLDER};

constexpr char kProduct[] = "Talvera: ";

} // namespace

bool IsForwardedCommand(int id)
{
    if (id >= ID_TRAY_SAVED_AWAY_FIRST && id <= ID_TRAY_SAVED_AWAY_LAST)
        return true;
    return std::find(std::begin(kForwardedIds), std::end(kForwardedIds), id) != std::end(kForwardedIds);
}

// Both ends belong to the range: 12100 gives 0, 12299 gives 199 and 12300 gives -1. The caller
// still has to compare the index with the length of its list.
int ContactIndexOf(int id)
{
    if (id < ID_TRAY_CONTACT_FIRST || id > ID_TRAY_CONTACT_LAST)
        return -1;
    return id - ID_TRAY_CONTACT_FIRST;
}

// A presence state other than available or away leaves the image Unchanged and the tooltip empty,
// unless a later step fills them.
CTrayLook LookFor(const CTrayState& state)
{
    CTrayLook look;
    const std::string& name = state.m_Username;
    if (state.m_PresenceState == PresenceAvailable) {
        look.m_Image = state.m_Chatty ? ETrayImage::Chatty : ETrayImage::Online;
        look.m_Tooltip = kProduct + name + (state.m_Chatty ? " is chatty." : " is online.");
    } else if (state.m_PresenceState == PresenceAway) {
        look.m_Image = ETrayImage::Away;
        look.m_Tooltip = kProduct + name + " is away: " + state.m_AwayMessage + ".";
    }
    // Comes after presence because detached replaces both picture and text, even for an away
    // account.
    if (state.m_Detached) {
        look.m_Image = ETrayImage::Detached;
        look.m_Tooltip = kProduct + name + " is detached.";
    }
    // Last, and only the tooltip: the picture keeps showing the state while the text shows the
    // event.
    if (!state.m_LastEvent.empty() && state.m_ShowLastEvent)
        look.m_Tooltip = kProduct + state.m_LastEvent;
    return look;
}

CTrayClickAnswer DecideLeftClick(const CTrayClickFacts& facts)
{
    CTrayClickAnswer answer;
    // Waiting messages go first: the main window is not toggled and m_ShowAwayWindow stays false.
    if (facts.m_UnreadCount > 0) {
        answer.m_Action = ETrayClick::ShowUnreadWindows;
        return answer;
    }
    answer.m_Action = facts.m_MainShownAndActive ? ETrayClick::HideMainWindow : ETrayClick::ShowMainWindow;
    answer.m_ShowAwayWindow = !facts.m_Idle && facts.m_ShowAwayDlg && facts.m_PresenceState == PresenceAway;
    return answer;
}

CTrayMenuPlan PlanMenu(const CTrayMenuFacts& facts)
{
    CTrayMenuPlan plan;
    plan.m_RemoveChatty = facts.m_Network > MaxChattyNetwork;
    // Keeps the list free of duplicates and of the removed chatty item. With the contact list
    // locked and no received folder, ID_TRAY_RECEIVED_FOLDER is asked for twice but listed once.
    auto disable = [&plan](int id) {
        if (id == ID_TRAY_CHATTY && plan.m_RemoveChatty)
            return;
        if (std::find(plan.m_Disabled.begin(), plan.m_Disabled.end(), id) == plan.m_Disabled.end())
            plan.m_Disabled.push_back(id);
    };
    if (!facts.m_ReceivedFolderExists)
        disable(ID_TRAY_RECEIVED_FOLDER);
    if (!facts.m_ContactListEnabled)
        for (int id : kLockedIds)
            disable(id);
    if (!facts.m_InvisibleFeature)
        disable(ID_TRAY_INVISIBLE);
    return plan;
}

CTrayStatusMarks StatusMarksFor(const CTrayStatusFacts& facts)
{
    CTrayStatusMarks marks;
    marks.m_Available = facts.m_PresenceState == PresenceAvailable;
    marks.m_Detached = facts.m_Detached;
    marks.m_Invisible = facts.m_Invisible;
    // Chatty and invisible exclude each other, so having one on greys the other. On network 10
    // this is skipped and chatty stays unticked.
    if (facts.m_Network <= MaxChattyNetwork) {
        marks.m_Chatty = facts.m_Chatty;
        marks.m_ChattyEnabled = !facts.m_Invisible;
        marks.m_InvisibleEnabled = !facts.m_Chatty;
    }
    // Must follow the network block, which could otherwise enable the invisible item again.
    if (!facts.m_InvisibleFeature)
        marks.m_InvisibleEnabled = false;
    return marks;
}

} // namespace TrayRules
