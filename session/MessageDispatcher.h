#pragma once
// The dispatcher of incoming peer messages: the session's handler of EVT_XML_MESSAGE, installed
// into CSessionServices::m_DispatchXmlMessage by InstallMessageDispatcher, and the session's
// handlers of the two identity-key events (BindPeerKeyEvents).
//
// A message is decided by its root element's name, compared exactly with the route table in its
// order; a name that is not in the table is freed without answer or log line. The dispatcher
// either hands the message to the subsystem that owns it (DispatchHandlers.h; the handler then
// owns the document), or answers it itself and frees it. Replies go through SendToContact /
// SendToContactById with queue flag 1.
//
// Whose message it is: the sender is the root's "BuddyID" as set by the receiving connection (or
// by the offline-message reader from the server's record), never an id the peer wrote inside
// the message. A conference request whose own requester child names anyone else is dropped;
// privileges of system user ids rest on that id alone; a game message reaches a game only from
// that game's opponent; voice answers count only from the peer of the active call.
//
// The payload of EVT_XML_MESSAGE may be a CXmlDocument (as the connections parse it) or a
// CXmlMessage that owns its element; either way the dispatcher takes it. Main thread only.
#include "session/Contact.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CClientCore;
class CServerSession;
class CSessionEvent;
class CXmlDocument;
class wxEvent;
class wxEvtHandler;

enum class EMessageRoute
{
    Unknown,
    ConferenceEvent,       // "ChatRoom"
    Conversation,          // "ConvMsg", "ConvIconMsg", "ConvStat", "ConvCode", the local "FileMsg"
    StatusProfileReply,    // "AwayMsg", "StatusMsg"
    ConferenceListReply,   // "ChatRoomList"
    FileList,              // "FileList"
    Game,                  // "Conquest"
    VoiceRequest,          // "VoiceChatReq2"
    VoiceAnswer,           // "VoiceChatResp"
    VoiceConfirmation,     // "VoiceChatConfirm"
    VoiceStunPort,         // "VoiceChatSTUN"
    GameRequest,           // "ConquestReq": the invitation window
    ConferenceRequest,     // "ChatRoomReq"
    ConferenceRequestAuto, // "ChatRoomReqAuto"
    ConversationRequest,   // "ConvReq"
    AwayRequest,           // "AwayReq"
    StatusRequest,         // "StatusReq"
    ConferenceListRequest, // "ChatRoomListReq"
    FileListRequest,       // "FileListReq"
    FileRequestAnswer,     // "FileReqResp"
    FileRequest,           // "FileReq"
    FileRequestMultiple,   // "FileReqMultiple"
    CapabilityRequest,     // "FeatureCapableRequest"
    CapabilityAnswer       // "FeatureCapableResponse"
};

struct CMessageRoute
{
    const char* m_RootName;
    EMessageRoute m_Route;
};

// The table, in the order in which names are compared.
const std::vector<CMessageRoute>& GetMessageRoutes();
EMessageRoute FindMessageRoute(const std::string& rootName);

// Administrator feature bits tested here.
constexpr int FEATURE_JOIN_CONFERENCES = 28;
constexpr int FEATURE_VOICE = 36;
// Senders at or below this user id (and above 0) always see the idle time in a status profile.
constexpr std::int32_t MaxSystemUserId = 2;
// Idle time is reported only beyond this many seconds.
constexpr unsigned long IdleReportSeconds = 60;

class CMessageDispatcher
{
public:
    explicit CMessageDispatcher(CServerSession& session);

    // Takes the message; frees it unless it is passed on.
    void Dispatch(std::unique_ptr<CXmlDocument> message);
    // EVT_PEER_KEY_CHECK: nothing is stored for the contact and nothing was received.
    void OnPeerKeyCheck(std::int32_t contactId, const std::string& keyText);
    // EVT_PEER_KEY_RECEIVED: the identity-key exchange with the contact finished.
    void OnPeerKeyReceived(std::int32_t contactId);

private:
    void OnConversationRequest(const std::string& text, const std::string& senderIdText);
    void OnAwayRequest(const std::string& text);
    void OnStatusRequest(const std::string& text);
    void OnConferenceListRequest(const std::string& text);
    void OnConferenceRequest(CXmlDocument& message, bool automatic);
    void OnCapabilityRequest(const std::string& feature);
    void OnCapabilityAnswer(std::unique_ptr<CXmlDocument> message);
    void OnVoiceRequest(const std::string& text, const std::string& callId);
    void OnVoiceAnswer(const std::string& answer, const std::string& modeText, const std::string& callId);
    void OnVoiceConfirmation(const std::string& answer, const std::string& callId);
    void OnVoiceStunPort(const std::string& portText, const std::string& callId);
    void OnGame(std::unique_ptr<CXmlDocument> message, const std::string& gameId);
    void RouteConversation(std::unique_ptr<CXmlDocument> message);

    // The sender's custom away message, else the account's current one; variables expanded for
    // the sender.
    std::string GetAwayTextForSender() const;
    std::string ExpandForSender(const std::string& text) const;
    bool IsAway() const;
    bool IsSuppressedWhenAway() const;
    // The active voice chat is this call with the sender.
    bool IsActiveCallWithSender(const std::string& callId) const;
    std::string GetConnectedSessionKey(bool& connected) const;

    CServerSession& m_Session;
    CClientCore* m_Account;
    wxEvtHandler* m_StatusWindow;
    std::int32_t m_SenderId = 0;
    ContactPtr m_Sender;
};

// The message of an EVT_XML_MESSAGE as a document; null when the event carries none.
std::unique_ptr<CXmlDocument> TakeMessageDocument(wxEvent& event);
// The session's handler of incoming messages.
void DispatchXmlMessage(CServerSession& session, CSessionEvent& event);
// Makes DispatchXmlMessage the handler of every session (start-up, before any login).
void InstallMessageDispatcher();
// Binds EVT_PEER_KEY_CHECK and EVT_PEER_KEY_RECEIVED of the session to the key notices.
void BindPeerKeyEvents(CServerSession& session);
