// The grouped window behind the conversation facade: opening a conversation, and the facade's
// operations on the account's window.
#include "conversations/ChatConsolidatedDlg.h"

#include "contacts/ContactWindowServices.h"
#include "contacts/PresenceWindowSupport.h"
#include "conversations/ConversationEvents.h"
#include "conversations/ConversationFacade.h"
#include "conversations/InterfaceWizardDlg.h"
#include "conversations/MassMessageDlg.h"
#include "core/XmlMessage.h"
#include "session/ClientCore.h"
#include "session/ServerSession.h"

CChatConsolidatedDlg* FindOrCreateGroupedConversation(CClientCore& client, const ContactPtr& contact, bool show,
                                                      bool activate, wxWindow* owner, bool& isNew)
{
    isNew = false;
    if (!contact)
        return nullptr;
    // Only prepares the direct connection.
    if (activate)
        SendChatMessage(client, contact, nullptr, false);
    const std::int32_t id = contact->GetUserId();
    CChatConsolidatedDlg* window = FindGroupedWindow(client);
    const bool created = !window;
    if (window) {
        if (activate)
            BringForward(*window);
    } else {
        window = new CChatConsolidatedDlg(client, owner);
        if (!window->GetEntry(id)) {
            window->Destroy();
            return nullptr;
        }
        if (activate) {
            window->Show();
            window->Raise();
        } else {
            if (show) {
                if (client.GetPreferences().m_Chat.IsStealFocus()) {
                    window->Show();
                    window->Raise();
                } else {
                    window->MinimizeNoActivate();
                }
            }
            PostSessionEvent(owner, EVT_WINDOW_OPENED, 0, wxString(), window);
        }
    }
    CConsolidatedChatEntry* entry = window->GetEntry(id);
    if (!entry)
        return nullptr;
    if (!window->HasConversation(id)) {
        isNew = true;
        if (!activate)
            window->PlayAlertSound(ALERT_NEW_CONVERSATION);
        window->AddListItem(contact);
        if (contact->IsTemporary() && id != CConversationModel::SystemContactId)
            window->RememberUnknownSender(contact->GetUsername());
        if (IsPeerConnected(&client, contact.get()))
            window->RequestIconTimestampOnce(entry);
    }
    if (activate || created)
        window->ActivateEntry(entry);
    if (activate)
        entry->m_Model->SendOpenNotice();
    return window;
}

CChatConsolidatedDlg* OpenGroupedConversation(CClientCore* client, const ContactPtr& contact, bool show, bool activate,
                                              wxWindow* owner)
{
    if (!client || !contact)
        return nullptr;
    bool isNew = false;
    CChatConsolidatedDlg* window = FindOrCreateGroupedConversation(*client, contact, show, activate, owner, isNew);
    if (window && isNew)
        wxQueueEvent(window, new CSessionEvent(EVT_CONV_SHOW_PENDING, contact->GetUserId()));
    return window;
}

CConversationWindows MakeGroupedConversationWindows()
{
    CConversationWindows windows;
    windows.m_Open = [](CClientCore& account, const ContactPtr& contact, bool show, bool activate, wxWindow* owner,
                        bool& isNew) -> wxWindow* {
        return FindOrCreateGroupedConversation(account, contact, show, activate, owner, isNew);
    };
    windows.m_Find = [](CClientCore& account, std::int32_t contactId) -> wxWindow* {
        CChatConsolidatedDlg* window = FindGroupedWindow(account);
        return window && window->HasConversation(contactId) ? window : nullptr;
    };
    windows.m_NotifyPresence = [](CClientCore& account, const ContactPtr& contact, bool withText) {
        CChatConsolidatedDlg* window = FindGroupedWindow(account);
        CConsolidatedChatEntry* entry =
            window && contact && window->HasConversation(contact->GetUserId()) ? window->FindEntry(contact->GetUserId())
                                                                              : nullptr;
        if (!entry)
            return;
        window->UpdateContactPresence(contact, withText);
        entry->m_Model->OnPresenceLine();
    };
    windows.m_PostMenuRefresh = PostGroupedMenuRefresh;
    windows.m_RefreshToolbars = [](CClientCore& account) {
        if (CChatConsolidatedDlg* window = FindGroupedWindow(account)) {
            window->RebuildImageList();
            window->SetIcons(window->GetNormalIcons());
        }
    };
    windows.m_Destroy = [](CClientCore& account) {
        if (CChatConsolidatedDlg* window = FindGroupedWindow(account)) {
            window->SavePosition();
            window->SavePreferences();
            window->Destroy();
        }
    };
    windows.m_Show = [](CClientCore& account, bool show) {
        if (CChatConsolidatedDlg* window = FindGroupedWindow(account)) {
            window->Show(show);
            if (show && window->IsIconized())
                window->Iconize(false);
        }
    };
    windows.m_SendNoMore = [](CClientCore& account) {
        if (CChatConsolidatedDlg* window = FindGroupedWindow(account))
            window->SendConvStatToAll(ConvStat::NoMore);
    };
    return windows;
}

void InstallGroupedConversations()
{
    GetConversationImplementations().m_Grouped = MakeGroupedConversationWindows();
    CContactWindowServices& contacts = GetContactWindowServices();
    contacts.m_ShowMassMessage = [](CClientCore& account, wxWindow* parent) { ShowMassMessageDlg(&account, parent); };
    contacts.m_ShowInterfaceWizard = RunInterfaceWizard;
}
