#pragma once
// The conversation facade: how the rest of the program reaches the conversations of an account
// without naming a window. Each operation reads the account's chat preference "Grouped" at the
// time of the call and goes to the grouped window's implementation or to the single windows'.
// The window code registers both implementations (GetConversationImplementations) at start-up;
// tests register fakes. Until one is registered its operations do nothing and an incoming
// message meant for it is freed.
//
// Events for conversation windows are queued, never processed at once, so that each window sees
// them in order: a conversation that a message opens gets EVT_CONV_SHOW_PENDING (posted here, not
// by the implementation) before the message. Every event the facade posts is a CSessionEvent
// whose int is the contact's user id; EVT_XML_MESSAGE carries the CXmlDocument and
// EVT_OFFLINE_SEND_RESULT the OfflineSendResult as payload, which the window takes.
//
// Whose message it is: the root's "BuddyID", which the receiving connection (or the session's own
// builder of a local notice) set; only a sender in the account's contact list opens a
// conversation. Main thread only.
#include "session/Contact.h"

#include <wx/event.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class CClientCore;
class CXmlDocument;
class wxWindow;
struct OfflineSendResult;

// One way of showing conversations: every contact in a window of its own, or all in the grouped
// window.
struct CConversationWindows
{
    // Finds or makes the contact's conversation (the window shown when `show`; brought forward
    // and connected when `userOpened`); `isNew` tells a conversation made now. Null: none. It
    // queues nothing to that window itself: the facade's EVT_CONV_SHOW_PENDING comes first.
    std::function<wxWindow*(CClientCore& account, const ContactPtr& contact, bool show, bool userOpened,
                            wxWindow* owner, bool& isNew)>
        m_Open;
    // The window holding the contact's conversation, or null.
    std::function<wxWindow*(CClientCore& account, std::int32_t contactId)> m_Find;
    // Writes the presence line into the contact's conversation (or only refreshes its icons)
    // and lets it ask for the next away message.
    std::function<void(CClientCore& account, const ContactPtr& contact, bool withText)> m_NotifyPresence;
    // EVT_CONV_REFRESH_MENU to every window of every account.
    std::function<void()> m_PostMenuRefresh;
    std::function<void(CClientCore& account)> m_RefreshToolbars;
    // Each window stores its place and is destroyed.
    std::function<void(CClientCore& account)> m_Destroy;
    std::function<void(CClientCore& account, bool show)> m_Show;
    // Every open conversation sends "nomore".
    std::function<void(CClientCore& account)> m_SendNoMore;
};

struct CConversationImplementations
{
    CConversationWindows m_Single;
    CConversationWindows m_Grouped;
    // Queues to every conference window of the account an event that `make` builds, one for
    // each window. Absent: no conference is open.
    std::function<void(CClientCore& account, const std::function<wxEvent*()>& make)> m_PostToConferences;
};

CConversationImplementations& GetConversationImplementations();

// True when a window resulted. A window the user asked for is announced to the owner (the
// account's main window) with EVT_WINDOW_NOTIFY.
bool OpenConversation(CClientCore& account, const ContactPtr& contact, bool show, bool userOpened, wxWindow* owner);
// Nothing for a blocked contact.
void NotifyConversationPresence(CClientCore& account, const ContactPtr& contact, bool withText);
// Both kinds of window, of every account.
void NotifyVoiceStateChanged();
void RefreshConversationToolbars(CClientCore& account);
void DestroyConversationWindows(CClientCore& account);
// EVT_CLOSE_ALL_CONVERSATIONS to the account's main window first.
void ShowConversationWindows(CClientCore& account, bool show);
void SendNoMoreToConversations(CClientCore& account);

// Whether a conversation that an incoming message opens is shown: not while the account is away
// with "HideWhenAway", nor with "Tray" (the tray icon counts it instead).
bool IsIncomingConversationShown(const CClientCore& account);
// An incoming "ConvMsg", "ConvIconMsg", "ConvStat", "ConvCode" or local "FileMsg": to the
// sender's conversation. A "ConvMsg" or "FileMsg" from a contact opens one when none is open;
// anything else without a conversation, or from someone who is no contact, is freed.
void RouteMessageByBuddyID(CClientCore& account, std::unique_ptr<CXmlDocument> message, wxWindow* owner);
// The result of relaying a message through the server, to the contact's conversation.
void RouteDirectConnectionEvent(CClientCore& account, std::unique_ptr<OfflineSendResult> result);
// An event about a contact (EVT_CONTACT_CHANGED, EVT_PEER_CONNECTED, EVT_PEER_DISCONNECTED,
// EVT_PEER_CONNECT_FAILED) to its open conversation; nothing for id 0 or without one.
void RouteEventToConversation(CClientCore& account, wxEventType type, std::int32_t contactId);
// The same event to the contact's conversation and to every conference window.
void RouteEventToConversationAndConferences(CClientCore& account, wxEventType type, std::int32_t contactId);
// EVT_CONTACT_CHANGED to the contact's conversation and to every conference window.
void NotifyContactChanged(CClientCore& account, std::int32_t contactId);
// EVT_CONTACT_RENAMED with a "GroupRename" document to every conference window.
void NotifyGroupRenamed(CClientCore& account, const std::string& oldName, const std::string& newName);
