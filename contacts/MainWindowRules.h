#pragma once
// The main window's decisions that need no window: which menu items a network or the
// administrator removes, which ones are enabled when a menu opens, what the Away submenu shows,
// what closing the window does, and which state picture the status bar shows. The ticks of the
// Status menu are TrayRules::StatusMarksFor (the tray menu shows the same). No wx.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace MainWindowRules {

// Administrator feature bit of the user search.
inline constexpr int UserSearchFeatureBit = 33;

// Items the constructor removes: chatty on networks above 9, the user search without bit 33.
std::vector<int> RemovedMenuItems(std::int32_t network, bool userSearchFeature);

struct CMenuOpenFacts
{
    bool m_Attached = false;
    bool m_VoiceSession = false;
    bool m_ChatLogging = false;
    bool m_ReceivedFolderExists = false;
    std::int32_t m_Network = 0;
};

// (id, enabled) for every item a menu opening sets; items removed for the network are left out.
std::vector<std::pair<int, bool>> MenuEnables(const CMenuOpenFacts& facts);

struct CAwayMenuFacts
{
    std::int32_t m_PresenceState = 1;
    std::string m_AwayTitle;
    std::string m_AwayText;
};

struct CAwayMenuPlan
{
    bool m_PreviousEnabled = false; // "Use Previous &Message"
    bool m_EditEnabled = false;     // "&Edit Current Message..."
    bool m_InfoEnabled = false;     // "Show Away &Info Window..."
    bool m_NewChecked = false;      // "&New Away Message...": away with an unsaved message
    bool m_CheckSavedTitle = false; // tick the saved message whose title is the away title
};

CAwayMenuPlan PlanAwayMenu(const CAwayMenuFacts& facts);

// What closing the main window does; it is never destroyed by a close.
enum class ECloseAction
{
    Hide,
    Iconize,
    RestoreAndHide,
    Nothing
};

ECloseAction DecideClose(bool toolWindow, bool iconized, bool trayWorks);

// The status bar's state picture: the first of detached, invisible, chatty.
enum class EStatePicture
{
    None,
    Detached,
    Invisible,
    Chatty
};

EStatePicture ChooseStatePicture(bool detached, bool invisible, bool chatty);

// Where the 16-pixel state picture stands in its field: centred, then 8 pixels further right.
int StatePictureLeft(int fieldLeft, int fieldWidth);
int StatePictureTop(int fieldTop, int fieldHeight);

// A contact's presence notice: the status text and the alert event ("Alerts Preferences" index)
// of its type; no text and index -1 for a type that is not shown.
struct CNoticeLook
{
    const char* m_Text = nullptr;
    int m_AlertIndex = -1;
};

CNoticeLook LookOfNotice(std::int32_t type);

struct CNoticeFacts
{
    std::int32_t m_Type = 0;
    bool m_Quiet = false;
    bool m_Blocked = false;
    // The pop-up of the type's alert event is on.
    bool m_PopupEnabled = false;
    // The account is away with "SuppressWhenAway".
    bool m_SuppressedWhileAway = false;
    bool m_ContactDisablesPopups = false;
    // The contact is known and on the list (not only a temporary contact).
    bool m_OnList = true;
};

struct CNoticePlan
{
    // The contact's item shows the change; nothing else happens without it.
    bool m_RefreshTree = false;
    // "<alias> <text>" in the status bar, the tray's last event and the notice contact.
    bool m_ShowText = false;
    bool m_Popup = false;
    // The contact's custom alert (also for a blocked contact).
    bool m_DispatchAlert = false;
};

CNoticePlan PlanNotice(const CNoticeFacts& facts);

} // namespace MainWindowRules
