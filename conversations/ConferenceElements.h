#pragma once
// The conference elements as they travel between clients over direct connections, and the
// readers of what a peer wrote into them.
//
// Everything of one room travels in the envelope "ChatRoom" (attribute "ID" = room ID) around
// exactly one child that names the kind. Children of a kind are written, and read, in a fixed
// order: a reader takes them one after the other by name, and a child that is missing or out of
// order reads as empty text (a number as 0). The sending connection stamps the root's "BuddyID";
// builders here never set it. Numbers a peer wrote are read with bounds.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CXmlMessage;
class CXmlNode;

namespace ConferenceKind
{
constexpr const char* Envelope = "ChatRoom";
constexpr const char* StatusToHost = "ChatRoomStatusToHost";
constexpr const char* Status = "ChatRoomStatus";
constexpr const char* MessageToHost = "ChatRoomMsgToHost";
constexpr const char* Message = "ChatRoomMsg";
constexpr const char* Response = "ChatRoomResp";
constexpr const char* InviteMe = "InviteMe";
constexpr const char* WhiteboardToHost = "WhiteboardToHost";
constexpr const char* Whiteboard = "Whiteboard";
constexpr const char* Invitation = "ChatRoomReq";
constexpr const char* AutoInvitation = "ChatRoomReqAuto";
constexpr const char* ListRequest = "ChatRoomListReq";
constexpr const char* List = "ChatRoomList";
constexpr const char* CapabilityRequest = "FeatureCapableRequest";
constexpr const char* CapabilityAnswer = "FeatureCapableResponse";
} // namespace ConferenceKind

// The feature a conference asks about, and the text of a list request.
constexpr const char* ConferenceFeature = "chatroom";
constexpr const char* ConferenceListRequestText = "sendlist";

// Status actions.
constexpr const char* ConferenceEnter = "Enter";
constexpr const char* ConferenceExit = "Exit";

// "ChatRoomResp" answers.
namespace ConferenceAnswer
{
constexpr const char* Joins = "T";
constexpr const char* Declines = "F";
constexpr const char* OtherHost = "I";
constexpr const char* AlreadyMember = "A";
} // namespace ConferenceAnswer

// "ChatRoomStatus" / "ChatRoomStatusToHost": who the notice is about, what happened, and for
// "Enter" the user's inviter.
struct CConferenceStatus
{
    std::int32_t m_UserId = 0;
    std::string m_Username;
    std::string m_Action;
    std::int32_t m_Originator = 0;
};

// "ChatRoomMsg" / "ChatRoomMsgToHost".
struct CConferenceText
{
    std::int32_t m_AuthorId = 0;
    std::string m_AuthorName;
    std::string m_Text;
};

// One room of a "ChatRoomList".
struct CConferenceListEntry
{
    std::string m_RoomName;
    std::string m_RoomId;
    std::int32_t m_HostId = 0;
    std::string m_HostName;
};

// ---- Building ----
// The envelope of the room around the child.
std::unique_ptr<CXmlMessage> BuildConferenceEnvelope(const std::string& roomId, std::unique_ptr<CXmlNode> child);
// A status or text element of the given kind, to go into an envelope.
std::unique_ptr<CXmlNode> BuildConferenceStatus(const char* kind, const CConferenceStatus& status);
std::unique_ptr<CXmlNode> BuildConferenceText(const char* kind, const CConferenceText& text);
// The envelope around "ChatRoomResp" with the answer.
std::unique_ptr<CXmlMessage> BuildConferenceResponse(const std::string& roomId, const std::string& answer);
// The envelope around an empty "InviteMe".
std::unique_ptr<CXmlMessage> BuildInviteMe(const std::string& roomId);
// "ChatRoomReq", or "ChatRoomReqAuto" for a user who asked to be invited.
std::unique_ptr<CXmlMessage> BuildConferenceInvitation(bool automatic, std::int32_t inviterId,
                                                       const std::string& inviterName, const std::string& roomId,
                                                       const std::string& roomName);
std::unique_ptr<CXmlMessage> BuildConferenceListRequest();
std::unique_ptr<CXmlMessage> BuildConferenceList(const std::vector<CConferenceListEntry>& entries);
// "FeatureCapableRequest" for conferences.
std::unique_ptr<CXmlMessage> BuildConferenceCapabilityRequest();

// ---- Reading ----
// The one child of an envelope (the first element; null when there is none).
const CXmlNode* ConferenceEnvelopeChild(const CXmlNode& envelope);
CConferenceStatus ReadConferenceStatus(const CXmlNode& element);
CConferenceText ReadConferenceText(const CXmlNode& element);
// A user id a peer wrote: a whole decimal number in 1..2^31-1, else 0.
std::int32_t ReadConferenceUserId(const std::string& text);
// The version of a capability answer as the protocol reads it: leading blanks and a sign
// allowed, reading stops at the first character that is not a digit; nothing readable is 0.
// Very long numbers read as +-10^18 (never 0 once a digit other than 0 came).
std::int64_t ReadCapabilityVersion(const std::string& text);

struct CCapabilityAnswer
{
    std::string m_Feature;
    std::string m_Capable;
    std::int64_t m_Version = 0;
};
CCapabilityAnswer ReadCapabilityAnswer(const CXmlNode& root);

// The entries of a "ChatRoomList": each "ChatRoom" child in order, reading stopping at the first
// child of another name; the room ID is the text of the entry's first element.
// At most `limit` entries; `leftOut` (when given) counts the ones past it.
std::vector<CConferenceListEntry> ReadConferenceList(const CXmlNode& root, std::size_t limit = SIZE_MAX,
                                                     std::size_t* leftOut = nullptr);

// The room ID a creator makes: "Room", the room name, the creator's local time in decimal
// seconds since 1970 (the local clock read as if it were UTC).
std::string MakeConferenceRoomId(const std::string& roomName, std::int64_t localSeconds);
