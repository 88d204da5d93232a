/*
 * Ties a conversation model to a live account through a set of closures. They hold the account as
 * a raw pointer and the contact as a copied ContactPtr, and look up preferences, presence and
 * connection state when called, so a changed preference shows at the next call.
 * ReadConversationSettings takes the snapshot, and the environment's settings closure adds the one
 * value that only the window knows.
 */
#include "conversations/ConversationBinding.h"

#include "core/XmlMessage.h"
#include "peer/BlockCodec.h"
#include "session/ClientCore.h"
#include "session/MacroVariables.h"
#include "session/ServerSession.h"

#include <wx/filefn.h>

#include <ctime>

// Returns values only, so the record does not follow later changes and must be read again. It does
// not set m_MacrosDisabled; the environment's closure below does that.
CConversationSettings ReadConversationSettings(const CClientCore& account, const CContact& contact)
{
    const CPreferenceStore& preferences = account.GetPreferences();
    CConversationSettings settings;
    settings.m_OwnUsername = account.GetUsername();
    // Only PRESENCE_AWAY counts as away; any other presence state gives false.
    settings.m_Away = account.GetPresenceState() == CClientCore::PRESENCE_AWAY;
    settings.m_Detached = account.IsDetached();
    settings.m_SendStatus = preferences.m_Chat.IsSendStatus();
    settings.m_SendType = preferences.m_Chat.IsSendType();
    settings.m_SendStatusEvenAway = preferences.m_Chat.IsSendStatusEvenAway();
    settings.m_WhiteboardOpenAuto = preferences.m_Chat.IsWhiteboardOpenAuto();
    settings.m_NewConversationSound = preferences.m_Alerts.IsSoundEnabled(ALERT_NEW_CONVERSATION);
    settings.m_ComeOutOfAway = preferences.m_Away.IsComeOutOfAway();
    settings.m_UrlHistory = preferences.m_Logging.IsURLHistory();
    settings.m_UrlHistoryOwn = preferences.m_Logging.IsURLISend();
    settings.m_StoreIcons = preferences.m_BuddyIcons.IsStoreIcons();
    const wxString store = preferences.m_BuddyIcons.GetIconStoreFolder();
    // The folder must be both configured and present on disk. The disk is checked at each read, so
    // a folder removed meanwhile turns this false.
    settings.m_IconStoreExists = !store.empty() && wxDirExists(store);
    settings.m_IconOnList = preferences.m_BuddyIcons.GetOnList();
    // Connected and unreachable are two separate queries; neither is derived as the opposite of
    // the other.
    settings.m_PeerConnected = IsPeerConnected(&account, &contact);
    settings.m_PeerUnreachable = IsPeerUnreachable(&account, &contact);
    return settings;
}

// The contact must not be null, because the settings closure dereferences it.
CConversationEnvironment MakeConversationEnvironment(CClientCore& account, const ContactPtr& contact,
                                                     std::function<bool()> macrosDisabled)
{
    CClientCore* client = &account;
    CConversationEnvironment environment;
    environment.m_Now = [] { return static_cast<std::int64_t>(std::time(nullptr)); };
    // Ownership of the message passes through to SendToContact, so the model cannot use it after
    // this call.
    environment.m_Send = [client, contact](std::unique_ptr<CXmlMessage> message, bool queue) {
        SendToContact(client, contact, std::move(message), queue);
    };
    environment.m_ReadSettings = [client, contact, macrosDisabled] {
        CConversationSettings settings = ReadConversationSettings(*client, *contact);
        // The function is tested before it is called, since calling an empty std::function throws.
        // A window that passes none gets false; otherwise the check box is asked again at each
        // read.
        settings.m_MacrosDisabled = macrosDisabled && macrosDisabled();
        return settings;
    };
    environment.m_ExpandOutgoing = [client, contact](const std::string& text) {
        return ExpandOutgoingText(*client, contact.get(), text, true, false);
    };
    // Another user's text names the own account's entry, if the list holds one.
    environment.m_ExpandIncoming = [client](const std::string& text) {
        // Unlike the outgoing expansion, this one is given no contact but the peer framing's
        // message length as a limit.
        return ExpandPeerText(*client, text, true, false, PeerFraming::MaxMessageLength);
    };
    environment.m_CheckPassword = [client](const std::string& text) {
        // The protection setting and the password are fetched for each text, so no copy of the
        // password is kept in the environment.
        return DecidePasswordSend(client->GetPreferences().m_Chat.GetPWProtect(), client->GetPassword(), text);
    };
    environment.m_HasContactNamed = [client](const std::string& username) {
        return client->GetContactList().FindContactByUsername(username, true) != nullptr;
    };
    return environment;
}
