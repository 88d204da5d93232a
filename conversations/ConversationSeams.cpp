/*
 * Stores functions of the conversation code in process-wide callback tables that dispatcher,
 * session, connection, pop-up and contact-list code call later. InstallConversations fills them,
 * and the helpers above it build the closures. Entries wrapped in Chain keep the handler already
 * present, while plain assignments replace it, so the order of installers matters. Call
 * InstallConversations once: a second run would chain the routes again and deliver each of those
 * events twice.
 */
#include "conversations/ConversationSeams.h"

#include "contacts/AddToGroupDlg.h"
#include "contacts/AwayDlg.h"
#include "contacts/ContactIconCtrl.h"
#include "contacts/ContactIconDlg.h"
#include "contacts/ContactWindowServices.h"
#include "conversations/ChatSingleDlg.h"
#include "conversations/ConversationFacade.h"
#include "conversations/ConversationWindowServices.h"
#include "conversations/URLHistoryDlg.h"
#include "core/EventLog.h"
#include "core/NotifyPopup.h"
#include "core/TextConversions.h"
#include "core/XmlDocument.h"
#include "peer/DirectConnection.h"
#include "peer/DirectConnectionServices.h"
#include "session/ClientCore.h"
#include "session/DispatchHandlers.h"
#include "session/MacroVariables.h"
#include "session/ServerNotices.h"
#include "session/ServerSession.h"
#include "session/SessionEvents.h"
#include "session/SessionServices.h"

#include <wx/weakref.h>
#include <wx/window.h>

namespace {

// A handler that runs the one installed before, then the next.
template <class Function, class Next>
Function Chain(const Function& previous, Next next)
{
    // The earlier handler is captured by copy, so the result can be assigned back to the slot it
    // was read from without calling itself. Arguments go to both handlers as lvalues; forwarding
    // them would let the first one move a value away before the second sees it. An empty slot
    // tests false and is skipped.
    return [previous, next](auto&&... arguments) {
        if (previous)
            previous(arguments...);
        next(arguments...);
    };
}

// A connection event to the contact's conversation and to every conference window.
std::function<void(CClientCore&, std::int32_t)> RouteTo(wxEventType type)
{
    // Only the event type is bound here; account and contact id arrive with each call.
    return [type](CClientCore& account, std::int32_t contactId) {
        RouteEventToConversationAndConferences(account, type, contactId);
    };
}

// The doors of the conversation windows into the contact list's dialogs, the away window, the
// event log and the URL history.
void InstallConversationWindowServices()
{
    CConversationWindowServices& windows = GetConversationWindowServices();
    windows.m_PostAwayMessageReceived = [](CClientCore& account, std::int32_t senderId) {
        PostAwayMessageReceived(&account, senderId);
    };
    windows.m_AskGroupForContact = [](CClientCore& account, CContactListEditor* editor, const std::string& username,
                                      wxWindow* parent, std::string& groupName, std::int32_t& groupIndex) {
        // Created on the heap because the parent may delete it while ShowModal runs; the weak
        // reference then becomes null, and the pointer must not be used again.
        auto* question = new CAddToGroupDlg(editor, &account, username, parent);
        wxWeakRef<CAddToGroupDlg> asked(question);
        const int answer = question->ShowModal();
        // A log-off while the question was open took it along with its parent.
        if (!asked)
            return false;
        // Read before Destroy gives the dialog up. Both outputs are written even when the user
        // cancels, so a caller must go by the returned bool.
        groupName = question->GetGroupName();
        groupIndex = question->GetGroupIndex();
        question->Destroy();
        return answer == wxID_OK;
    };
    windows.m_MakeContactIconCtrl = [](wxWindow* pane, const wxImage& image, bool canDisable) -> wxWindow* {
        auto* control = new CContactIconCtrl(pane, wxID_ANY, wxBitmap(ScaleImageToIconSize(image, 64)));
        control->SetCanDisable(canDisable);
        return control;
    };
    windows.m_AskContactIcon = [](CClientCore& account, wxWindow* parent, const std::string& alias,
                                  const wxImage& image) {
        auto* question = new CContactIconDlg(
            &account, parent, wxID_ANY,
            wxString::Format(_("Accept contact icon from %s?"), wxString::FromUTF8(alias)), image);
        // As with the group question, a dialog deleted during ShowModal leaves this null, and the
        // answer is then a plain Decline.
        wxWeakRef<CContactIconDlg> asked(question);
        const int answer = question->ShowModal();
        if (!asked)
            return EIconAnswer::Decline;
        question->Destroy();
        // The cases are wxWidgets style flags, not button ids. A dialog ended with wxID_CANCEL
        // therefore does not match wxCANCEL, which means DeclineNever, but reaches the default and
        // declines this once.
        switch (answer) {
        case wxYES:
            return EIconAnswer::Accept;
        case wxOK:
            return EIconAnswer::AcceptAlways;
        case wxCANCEL:
            return EIconAnswer::DeclineNever;
        default:
            return EIconAnswer::Decline;
        }
    };
    windows.m_ShowEventLog = [](CClientCore& account, wxWindow*) { ShowEventLogDlg(account.GetUserId()); };
    windows.m_ShowUrlHistory = [](CClientCore& account, const std::string& alias, wxWindow* parent) {
        ShowURLHistory(account, parent, alias);
    };
}

} // namespace

void InstallConversations()
{
    InstallSingleConversations();
    InstallConversationWindowServices();
    GetDispatchHandlers().m_RouteConversation = [](CClientCore& account, std::unique_ptr<CXmlDocument> message,
                                                   wxEvtHandler* statusWindow) {
        // The cast yields null when the handler is absent or is not a window. The message's
        // ownership passes on with the call.
        RouteMessageByBuddyID(account, std::move(message), dynamic_cast<wxWindow*>(statusWindow));
    };

    CSessionServices& session = GetSessionServices();
    session.m_PeerConnected = Chain(session.m_PeerConnected, RouteTo(EVT_PEER_CONNECTED));
    session.m_ExpandAwayMessage = [](CClientCore& account, const std::string& text) {
        return CMacroTable::ExpandVariables(text, MakeMacroVariables(account, nullptr), true, true);
    };

    CDirectConnectionServices& connections = GetDirectConnectionServices();
    connections.m_PeerDisconnected = Chain(connections.m_PeerDisconnected, RouteTo(EVT_PEER_DISCONNECTED));
    connections.m_PeerConnectFailed = Chain(connections.m_PeerConnectFailed, RouteTo(EVT_PEER_CONNECT_FAILED));
    connections.m_OfflineSendResult =
        Chain(connections.m_OfflineSendResult, [](CClientCore& account, const OfflineSendResult& result) {
            // The result is only borrowed from the caller, so a copy is made for the routed event
            // to own.
            RouteDirectConnectionEvent(account, std::make_unique<OfflineSendResult>(result));
        });

    // A pushed presence notice reaches the contact's open conversation as the fetched ones do.
    GetNoticeServices().m_WritePresenceLine = NotifyConversationPresence;

    CNotifyPopup::Environment().m_OpenConversation = [](std::int32_t accountId, std::int32_t contactId,
                                                        wxWindow* notifyWindow) {
        // Account and contact are looked up by id at the click, since either may have gone while
        // the pop-up was showing; the click then does nothing.
        CClientCore* account = FindClientCore(accountId);
        ContactPtr contact = account ? account->GetContactList().FindContact(contactId) : nullptr;
        if (contact)
            OpenConversation(*account, contact, true, true, notifyWindow);
    };

    CContactWindowServices& contacts = GetContactWindowServices();
    contacts.m_OpenConversation = OpenConversation;
    contacts.m_NotifyConversationPresence = NotifyConversationPresence;
    contacts.m_ShowConversationWindows = ShowConversationWindows;
    contacts.m_DestroyConversationWindows = DestroyConversationWindows;
    contacts.m_SendNoMoreToConversations = SendNoMoreToConversations;
    contacts.m_NotifyContactChanged = NotifyContactChanged;
    contacts.m_NotifyGroupRenamed = NotifyGroupRenamed;
}
