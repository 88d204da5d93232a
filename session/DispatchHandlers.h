#pragma once
// The handlers that the incoming-message dispatcher (MessageDispatcher.h) calls in the subsystems
// built after the session folder: conversations and conferences, the contact-list windows, file
// transfer, voice, the game, the key windows and the encryption settings. Those subsystems plug
// themselves in here at start-up; until one does, its handler is absent and the dispatcher acts
// as if the subsystem had nothing open (the message is freed, a question is answered "no").
//
// Contract, the same for every handler:
//  - Main thread only; handlers are installed before any login.
//  - A handler given a std::unique_ptr<CXmlDocument> owns the message from then on. When the
//    handler is absent the dispatcher frees it.
//  - `senderId` and the "BuddyID" attribute of a message's root are the user id that the
//    receiving connection stamped on the message (or the server record of an offline message);
//    never a value the peer wrote. A handler that needs to know who sent a message uses that.
//  - Texts are UTF-8. Peer text is data: never a format string.
// Whiteboard commands have no entry here: they travel inside "ConvMsg" and "ChatRoom" and reach
// the whiteboard through the conversation and conference windows.
#include "session/Contact.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CClientCore;
class CDirectConnectionBase;
class CXmlDocument;
class CXmlMessage;
class wxEvtHandler;

// A conference invitation as read from "ChatRoomReq" / "ChatRoomReqAuto".
struct CConferenceInvitation
{
    std::int32_t m_RequesterId = 0; // the sender; the message's own "BuddyID" child agreed with it
    ContactPtr m_Requester;         // null when the sender is not in the contact list
    std::string m_InviterName;      // the "BuddyName" child, as written by the peer
    std::string m_RoomId;
    std::string m_RoomName;
};

// The "Encryption Preferences" values the key notices read; the defaults are the group's.
struct CKeyAlertSettings
{
    bool m_KeyReceivedAlert = false;
    bool m_KeyMissingAlert = true;
    bool m_KeyIncorrectAlert = true;
    bool m_ShownKeyNoStore = false;
};

struct CDispatchHandlers
{
    using MessageHandler = std::function<void(CClientCore& account, std::unique_ptr<CXmlDocument> message)>;

    // ---- Conversations and conferences ----
    // "ConvMsg", "ConvIconMsg", "ConvStat", "ConvCode" and the local "AwayResp" and "FileMsg"
    // notices: finds or opens the conversation with the contact named by the root's "BuddyID".
    std::function<void(CClientCore& account, std::unique_ptr<CXmlDocument> message, wxEvtHandler* statusWindow)>
        m_RouteConversation;
    // "ChatRoom": the open conference window whose room id is the root's "ID"; freed when none.
    MessageHandler m_RouteConferenceEvent;
    // "ChatRoomList": the sender's open conference-list window.
    MessageHandler m_RouteConferenceListReply;
    // "FeatureCapableResponse" for "chatroom": every open conference window gets its own copy.
    MessageHandler m_BroadcastConferenceEvent;
    // The "ChatRoomList" answer for the requester. Absent: an empty list (no rooms open).
    std::function<std::unique_ptr<CXmlMessage>(CClientCore& account, const ContactPtr& requester)>
        m_BuildConferenceList;
    // The account has a window for the room and the user is its host or a joined participant.
    std::function<bool(CClientCore& account, const std::string& roomId, std::int32_t userId)> m_IsConferenceMember;
    // The account has a window for the room and its host is another user.
    std::function<bool(CClientCore& account, const std::string& roomId)> m_IsConferenceGuest;
    // Whether an automatic invitation from this host to this room was asked for (the user sent
    // the host "InviteMe" for the room). Absent: no, and the automatic invitation is dropped.
    std::function<bool(CClientCore& account, std::int32_t hostId, const std::string& roomId)> m_IsAutoInviteExpected;
    // Opens the "Conference Invitation" window; it answers later itself.
    std::function<void(CClientCore& account, const CConferenceInvitation& invitation, wxEvtHandler* statusWindow)>
        m_OpenConferenceInvitation;
    // Opens (or raises) the room's window as a guest waiting for its host's confirmation.
    std::function<void(CClientCore& account, const CConferenceInvitation& invitation, wxEvtHandler* statusWindow)>
        m_JoinConferenceAsGuest;

    // ---- Contact list and presence ----
    // "AwayMsg" and "StatusMsg": the sender's open status/profile viewer.
    MessageHandler m_RouteStatusProfileReply;

    // ---- Game ----
    // The opponent of the game registered under the id; 0 when there is no such game.
    std::function<std::int32_t(CClientCore& account, const std::string& gameId)> m_GetGameOpponent;
    // "Conquest", only ever for a game whose opponent is the sender.
    std::function<void(CClientCore& account, const std::string& gameId, std::unique_ptr<CXmlDocument> message)>
        m_RouteConquestMessage;
    // "ConquestReq": the invitation window for the GameID (the root's text), which answers later
    // itself; `sender` is null when the sender is not in the contact list.
    std::function<void(CClientCore& account, const ContactPtr& sender, const std::string& gameId,
                       wxEvtHandler* statusWindow)>
        m_OpenConquestInvitation;

    // ---- Voice (one voice chat in the whole program) ----
    // Each takes the receiving account, by which the call's holder is found: the program has one
    // for every account, the two-client tests one per account.
    std::function<bool(CClientCore& account)> m_IsVoiceChatActive;
    // The "CallID" of the active voice chat; empty when none.
    std::function<std::string(CClientCore& account)> m_GetVoiceCallId;
    // The active voice chat belongs to this account and its peer is this user.
    std::function<bool(CClientCore& account, std::int32_t userId)> m_IsVoicePeer;
    // The peer accepted the active call: the connection's session key text and the Speex mode
    // (-1: keep the mode chosen before).
    std::function<void(CClientCore& account, const std::string& sessionKey, int mode)> m_VoiceOnAccepted;
    std::function<void(CClientCore& account)> m_VoiceOnBusy;
    std::function<void(CClientCore& account)> m_VoiceOnDeclined;
    // The peer's STUN port: 0 none, 1 its sound device failed.
    std::function<void(CClientCore& account, int port)> m_VoiceOnStunPort;
    // The user answered "voice2" not capable.
    std::function<void(CClientCore& account, std::int32_t userId)> m_VoiceOnVersionMismatch;
    // Opens the "Voice Invitation" window, which answers the call itself.
    std::function<void(wxEvtHandler* statusWindow, CClientCore& account, const ContactPtr& contact,
                       const std::string& callId, int mode)>
        m_OpenVoiceInvitation;
    // The session key text of a direct connection (the peer folder knows its own class).
    std::function<std::string(CDirectConnectionBase& connection)> m_GetSessionKeyText;

    // ---- File sharing and transfer ----
    // "FileList": the sender's shared-files browser; freed when none is open.
    MessageHandler m_DeliverSharedFileList;
    // The user already offered that file (full path) to that peer in the File Transfer Manager.
    std::function<bool(CClientCore& account, std::int32_t userId, const std::string& fullPath)> m_IsFileOfferedToPeer;
    // Offers one shared file (full path) to the contact in the File Transfer Manager under the
    // name the contact asked for (SharedFileOfferName).
    std::function<void(CClientCore& account, const ContactPtr& contact, const std::string& fullPath,
                       const std::string& offeredName)>
        m_OfferSharedFile;
    // Opens one "Shared File Request" window for the files (requested names and full paths, in
    // the same order), which answers or offers them itself.
    std::function<void(CClientCore& account, const ContactPtr& contact, const std::vector<std::string>& names,
                       const std::vector<std::string>& fullPaths, wxEvtHandler* statusWindow)>
        m_OpenSharedFileRequest;
    // The open shared-files browser of the contact, or null.
    std::function<wxEvtHandler*(CClientCore& account, std::int32_t contactId)> m_FindSharedFilesBrowser;
    // The contact refused a request this account sent it for that file (the name as asked for).
    std::function<void(CClientCore& account, std::int32_t contactId, const std::string& name)> m_FileRequestRefused;

    // ---- Identity keys ----
    std::function<CKeyAlertSettings(CClientCore& account)> m_GetKeyAlertSettings;
    // Sets "ShownKeyNoStore".
    std::function<void(CClientCore& account)> m_SetShownKeyNoStore;
    // The key stored for the contact in the key store; empty when none.
    std::function<std::string(CClientCore& account, const CContact& contact)> m_ReadStoredPublicKey;
    // The file the contact's key would be stored in; empty when no key-store folder is set.
    std::function<std::string(CClientCore& account, const CContact& contact)> m_GetPublicKeyPath;
    std::function<void(CClientCore& account, const ContactPtr& contact, const std::string& keyText,
                       wxEvtHandler* statusWindow)>
        m_OpenMissingKeyWindow;
    std::function<void(wxEvtHandler* statusWindow, CClientCore& account, const ContactPtr& contact)>
        m_OpenReceivedKeyWindow;
    std::function<void(wxEvtHandler* statusWindow, CClientCore& account, const ContactPtr& contact,
                       const std::string& presentedKey)>
        m_OpenIncorrectKeyWindow;
};

CDispatchHandlers& GetDispatchHandlers();
