/*
 * Picks the window implementation from the account's preference and either runs one of its
 * registered functions or queues an event to the window it finds. An incoming message passes a
 * sender check, then a lookup of the open conversation, then perhaps the opening of a new one,
 * before it reaches a window as an event payload. The registered functions sit in one process-wide
 * table, and an empty entry turns its operation into a no-op. Ownership of a payload moves from
 * the caller's unique_ptr to the event; a return before that point frees it.
 */
#include "conversations/ConversationFacade.h"

#include "conversations/ConversationEvents.h"
#include "conversations/ConversationLog.h"
#include "conversations/ConversationModel.h"
#include "core/XmlDocument.h"
#include "core/XmlMessage.h"
#include "peer/DirectConnection.h"
#include "peer/DirectConnectionServices.h"
#include "session/ClientCore.h"
#include "session/ServerSession.h"
#include "session/SessionEvents.h"

#include <wx/window.h>

#include <charconv>

namespace {

// The result refers into the process-wide table and is not a copy. After the user switches between
// grouped and single windows, the next call already goes to the other implementation, so the
// result must not be kept from one operation to the next.
const CConversationWindows& WindowsFor(const CClientCore& account)
{
    const CConversationImplementations& implementations = GetConversationImplementations();
    return account.GetPreferences().m_Chat.IsGrouped() ? implementations.m_Grouped : implementations.m_Single;
}

// Gives 0 for text that is not one whole decimal number fitting 32 bits: "12x" stops before the
// end and 99999999999 is out of range. A negative number such as "-5" does parse, so the caller
// has to test for values above 0.
std::int32_t ReadSenderId(const CXmlNode& root)
{
    const std::string text = root.GetPropVal("BuddyID", std::string());
    std::int32_t id = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, id);
    return text.empty() || error != std::errc() || stop != end ? 0 : id;
}

// Null means either that the contact has no open conversation or that no finder is registered; the
// callers treat both alike.
wxWindow* FindConversation(CClientCore& account, std::int32_t contactId)
{
    const CConversationWindows& windows = WindowsFor(account);
    return windows.m_Find ? windows.m_Find(account, contactId) : nullptr;
}

// A conversation made now gets EVT_CONV_SHOW_PENDING before anything else is posted to it.
wxWindow* Open(CClientCore& account, const ContactPtr& contact, bool show, bool userOpened, wxWindow* owner)
{
    const CConversationWindows& windows = WindowsFor(account);
    if (!windows.m_Open)
        return nullptr;
    bool isNew = false;
    wxWindow* window = windows.m_Open(account, contact, show, userOpened, owner, isNew);
    // Queued before the window is returned, so it precedes the message that RouteMessageByBuddyID
    // queues afterwards. The contact is used here without a null test, which both callers make
    // first.
    if (window && isNew)
        wxQueueEvent(window, new CSessionEvent(EVT_CONV_SHOW_PENDING, contact->GetUserId()));
    return window;
}

// A message from someone who is neither on the list nor in an open conversation shows nowhere;
// it still goes into the sender's logs (when the connection knows who it is) and the event log.
void KeepUnshownMessage(CClientCore& account, std::int32_t senderId, const CXmlNode& root)
{
    // Only the first child element counts, so a "ConvMsg" that wraps some other element, such as a
    // whiteboard command, leaves no entry.
    const CXmlNode* form = FirstChildElement(root);
    if (!form || (form->GetName() != "Msg" && form->GetName() != "OffMsg"))
        return;
    const std::string text = ElementText(*form);
    CServerSession* session = FindSession(&account);
    // dynamic_cast gives null for a null pointer and for another kind of connection, so each
    // missing link in this chain ends in a null sender.
    const auto* connection = session ? dynamic_cast<CDirectConnection*>(session->FindConnection(senderId)) : nullptr;
    const ContactPtr sender = connection ? connection->GetContact() : nullptr;
    if (sender)
        LogConversationMessage(account, *sender, text, GetConversationLogNow(),
                               static_cast<int>(ReadMessageCount(ChildElementText(root, "Number"))),
                               sender->GetAlias(), ELogDirection::Received);
    // Cut by characters and not bytes: half a character would be invalid UTF-8, and
    // wxString::FromUTF8 turns invalid input into an empty string.
    const std::string start = FirstCharacters(text, CConversationModel::PopupCharacters);
    // Without a known sender the entry carries the id in its text, for example "user 42: hello".
    account.PostEventLogEntry(sender.get(), "Message not shown: sender not on the contact list",
                              wxString::FromUTF8(sender ? start : "user " + std::to_string(senderId) + ": " + start));
}

} // namespace

// The table is made on first use, so it can be filled from anywhere at start-up whatever the order
// in which other statics are initialised.
CConversationImplementations& GetConversationImplementations()
{
    static CConversationImplementations implementations;
    return implementations;
}

bool OpenConversation(CClientCore& account, const ContactPtr& contact, bool show, bool userOpened, wxWindow* owner)
{
    wxWindow* window = contact ? Open(account, contact, show, userOpened, owner) : nullptr;
    // The notice goes out for a conversation that was already open as well, since it depends on
    // userOpened and not on whether the window is new.
    if (window && userOpened)
        PostSessionEvent(owner, EVT_WINDOW_NOTIFY, 0, wxString(), window);
    return window != nullptr;
}

void NotifyConversationPresence(CClientCore& account, const ContactPtr& contact, bool withText)
{
    if (!contact || contact->GetVisibility() == 'B')
        return;
    const CConversationWindows& windows = WindowsFor(account);
    if (windows.m_NotifyPresence)
        windows.m_NotifyPresence(account, contact, withText);
}

void NotifyVoiceStateChanged()
{
    // There is no account here whose preference could choose, so both implementations are asked.
    const CConversationImplementations& implementations = GetConversationImplementations();
    if (implementations.m_Grouped.m_PostMenuRefresh)
        implementations.m_Grouped.m_PostMenuRefresh();
    if (implementations.m_Single.m_PostMenuRefresh)
        implementations.m_Single.m_PostMenuRefresh();
}

void RefreshConversationToolbars(CClientCore& account)
{
    const CConversationWindows& windows = WindowsFor(account);
    if (windows.m_RefreshToolbars)
        windows.m_RefreshToolbars(account);
}

void DestroyConversationWindows(CClientCore& account)
{
    const CConversationWindows& windows = WindowsFor(account);
    if (windows.m_Destroy)
        windows.m_Destroy(account);
}

void ShowConversationWindows(CClientCore& account, bool show)
{
    // The tray icon lets go of the windows it counted as unread first.
    PostSessionEvent(GetSessionMainFrame(&account), EVT_CLOSE_ALL_CONVERSATIONS);
    const CConversationWindows& windows = WindowsFor(account);
    if (windows.m_Show)
        windows.m_Show(account, show);
}

void SendNoMoreToConversations(CClientCore& account)
{
    const CConversationWindows& windows = WindowsFor(account);
    if (windows.m_SendNoMore)
        windows.m_SendNoMore(account);
}

bool IsIncomingConversationShown(const CClientCore& account)
{
    const CPreferenceStore& preferences = account.GetPreferences();
    // Away with hiding switched on gives false whatever the tray preference says; away without it
    // still falls through to the tray test.
    if (account.GetPresenceState() == CClientCore::PRESENCE_AWAY && preferences.m_Away.IsHideWhenAway())
        return false;
    return !preferences.m_Chat.IsTray();
}

void RouteMessageByBuddyID(CClientCore& account, std::unique_ptr<CXmlDocument> message, wxWindow* owner)
{
    if (!message || !message->GetRoot() || message->GetRoot()->GetKind() != CXmlNode::Element)
        return;
    const CXmlNode& root = *message->GetRoot();
    const std::int32_t senderId = ReadSenderId(root);
    // Stops both the 0 of an unreadable id and negative ids before they are used for a lookup.
    if (senderId <= 0)
        return;
    // An open conversation keeps taking its contact's messages, whatever the contact list says now
    // (another login may have removed the contact meanwhile).
    wxWindow* window = FindConversation(account, senderId);
    if (!window) {
        const ContactPtr contact = account.GetContactList().FindContact(senderId);
        // Only a message or a file notice is worth a new conversation.
        const bool opens = root.GetName() == "ConvMsg" || root.GetName() == "FileMsg";
        // With no window open, a contact's "ConvMsg" opens one, a contact's "ConvStat" opens
        // nothing, and a stranger's "ConvMsg" is only logged. userOpened is false, so the new
        // window is not brought forward as if the user had asked for it.
        if (contact && opens)
            window = Open(account, contact, IsIncomingConversationShown(account), false, owner);
        else if (!contact && root.GetName() == "ConvMsg")
            KeepUnshownMessage(account, senderId, root);
    }
    if (!window)
        return;
    auto* event = new CSessionEvent(EVT_XML_MESSAGE, senderId);
    // root refers into the document, so it must not be used from here on: the receiver takes the
    // payload and decides how long it lives.
    event->SetPayload(std::move(message));
    wxQueueEvent(window, event);
}

void RouteDirectConnectionEvent(CClientCore& account, std::unique_ptr<OfflineSendResult> result)
{
    if (!result || result->ContactId <= 0)
        return;
    wxWindow* window = FindConversation(account, result->ContactId);
    if (!window)
        return;
    // Copied out first, because result is null once it has been moved into the event.
    const std::int32_t contactId = result->ContactId;
    auto* event = new CSessionEvent(EVT_OFFLINE_SEND_RESULT, contactId);
    event->SetPayload(std::move(result));
    wxQueueEvent(window, event);
}

void RouteEventToConversation(CClientCore& account, wxEventType type, std::int32_t contactId)
{
    if (contactId == 0)
        return;
    if (wxWindow* window = FindConversation(account, contactId))
        wxQueueEvent(window, new CSessionEvent(type, contactId));
}

void RouteEventToConversationAndConferences(CClientCore& account, wxEventType type, std::int32_t contactId)
{
    RouteEventToConversation(account, type, contactId);
    const auto& conferences = GetConversationImplementations().m_PostToConferences;
    // A queued event belongs to the window that gets it, so one event cannot serve several
    // windows; the lambda makes a new one at each call.
    if (conferences && contactId != 0)
        conferences(account, [type, contactId] { return new CSessionEvent(type, contactId); });
}

void NotifyContactChanged(CClientCore& account, std::int32_t contactId)
{
    RouteEventToConversationAndConferences(account, EVT_CONTACT_CHANGED, contactId);
}

void NotifyGroupRenamed(CClientCore& account, const std::string& oldName, const std::string& newName)
{
    const auto& conferences = GetConversationImplementations().m_PostToConferences;
    if (!conferences)
        return;
    // The names are captured by reference, so the registered function must make its calls before
    // it returns and must not keep the lambda. Each event gets a document of its own, since each
    // receiver takes its payload.
    conferences(account, [&oldName, &newName] {
        CXmlMessage notice("GroupRename");
        notice.AddTextChild("OldName", oldName);
        notice.AddTextChild("NewName", newName);
        auto document = std::make_unique<CXmlDocument>();
        document->SetRoot(notice.ReleaseElement());
        auto* event = new CSessionEvent(EVT_CONTACT_RENAMED);
        event->SetPayload(std::move(document));
        return event;
    });
}
