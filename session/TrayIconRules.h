#pragma once
// The main tray icon's rules that need no window: the image and tooltip an account's state gives,
// how a left click on the icon is answered, which tray-menu items are removed or greyed, and the
// status marks the menu shows when no main window sets them.
//
// Texts are UTF-8; the window layer turns them into wxString.

#include <cstdint>
#include <string>
#include <vector>

namespace TrayRules {

// Command ids of the tray menu. The main window handles them under the same ids.
enum ETrayMenuId : int {
    ID_TRAY_ABOUT = 5013,
    ID_TRAY_PREFERENCES = 5019,
    ID_TRAY_NEW_CONFERENCE = 10520,
    ID_TRAY_FILE_MANAGER = 10521,
    ID_TRAY_URL_HISTORY = 10522,
    ID_TRAY_EVENT_LOG = 10523,
    ID_TRAY_LOG_VIEWER = 10524,
    ID_TRAY_RECEIVED_FOLDER = 10526,
    ID_TRAY_LOG_OFF = 10529,
    ID_TRAY_AVAILABLE = 10531,
    ID_TRAY_AWAY = 10532,
    ID_TRAY_NEW_AWAY = 10533,
    ID_TRAY_EDIT_AWAY = 10534,
    ID_TRAY_PREVIOUS_AWAY = 10535,
    ID_TRAY_AWAY_PREFERENCES = 10536,
    ID_TRAY_AWAY_INFO = 10537,
    ID_TRAY_DETACHED = 10538,
    ID_TRAY_INVISIBLE = 10539,
    ID_TRAY_CHATTY = 10540,
    ID_TRAY_CONTACT_LIST = 10541,
    ID_TRAY_EXIT = 10635,
    ID_TRAY_OPEN = 10686,
    ID_TRAY_SAVED_AWAY_FIRST = 12000,
    ID_TRAY_SAVED_AWAY_LAST = 12099,
    ID_TRAY_CONTACT_FIRST = 12100,
    ID_TRAY_CONTACT_LAST = 12299
};

// The notification-area id of the main tray icon (the login tray icon uses 101).
inline constexpr int MainIconId = 100;
inline constexpr int BlinkIntervalMs = 1180;
// Administrator feature bit of invisible mode.
inline constexpr int InvisibleFeatureBit = 6;
// Networks above this number have no chatty state.
inline constexpr std::int32_t MaxChattyNetwork = 9;

inline constexpr std::int32_t PresenceAvailable = 1;
inline constexpr std::int32_t PresenceAway = 2;

// The commands the icon posts on to the main window unchanged.
bool IsForwardedCommand(int id);
// Index into the last popup's contact list, or -1 for an id outside the contact range.
int ContactIndexOf(int id);

enum class ETrayImage
{
    Unchanged, // a state without tray image: the icon keeps its picture
    Online,
    Chatty,
    Away,
    Detached,
    Message
};

struct CTrayState
{
    std::string m_Username;
    std::int32_t m_PresenceState = PresenceAvailable;
    bool m_Chatty = false;
    bool m_Detached = false;
    // The idle away message while idle, else the away message.
    std::string m_AwayMessage;
    std::string m_LastEvent;
    // The contact-list preference "ShowLastEvent".
    bool m_ShowLastEvent = false;
};

struct CTrayLook
{
    ETrayImage m_Image = ETrayImage::Unchanged;
    std::string m_Tooltip;
};

CTrayLook LookFor(const CTrayState& state);

enum class ETrayClick
{
    ShowUnreadWindows,
    HideMainWindow,
    ShowMainWindow
};

struct CTrayClickFacts
{
    int m_UnreadCount = 0;
    bool m_MainShownAndActive = false;
    bool m_Idle = false;
    // The away preference "ShowAwayDlg".
    bool m_ShowAwayDlg = false;
    std::int32_t m_PresenceState = PresenceAvailable;
};

struct CTrayClickAnswer
{
    ETrayClick m_Action = ETrayClick::ShowMainWindow;
    // Show the account's away window after toggling the main window.
    bool m_ShowAwayWindow = false;
};

CTrayClickAnswer DecideLeftClick(const CTrayClickFacts& facts);

struct CTrayMenuFacts
{
    std::int32_t m_Network = 0;
    bool m_ContactListEnabled = true;
    bool m_InvisibleFeature = false;
    bool m_ReceivedFolderExists = false;
};

struct CTrayMenuPlan
{
    bool m_RemoveChatty = false;
    // Items to grey, each once; ids that were removed are not listed.
    std::vector<int> m_Disabled;
};

CTrayMenuPlan PlanMenu(const CTrayMenuFacts& facts);

struct CTrayStatusFacts
{
    std::int32_t m_PresenceState = PresenceAvailable;
    bool m_Detached = false;
    bool m_Invisible = false;
    bool m_Chatty = false;
    std::int32_t m_Network = 0;
    bool m_InvisibleFeature = false;
};

struct CTrayStatusMarks
{
    bool m_Available = false;
    bool m_Detached = false;
    bool m_Invisible = false;
    bool m_Chatty = false;
    bool m_InvisibleEnabled = true;
    bool m_ChattyEnabled = true;
};

// The ticks of the status items as the main window sets them; used while no main window does.
CTrayStatusMarks StatusMarksFor(const CTrayStatusFacts& facts);

} // namespace TrayRules
