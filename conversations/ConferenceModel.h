#pragma once
// CConferenceModel: one conference as one account's window holds it, without the window. It owns
// the participant records (user id → CConferenceMember), the room's identity, the window's host
// and its confirmed flag, and it carries out the conference protocol: every element that reaches
// the window (from a sender, as the connection stamped it) becomes the elements the window sends
// and the effects the window shows.
//
// The tree: the creator is the root and its own host; every other participant is connected only
// to the participant that invited it, which is its host. What a participant says travels up
// ("...ToHost") to the root, which shows it and sends it down; every window passes what comes
// down on to its invitees (the records in state Joined that it invited, not itself). The root
// sends its own elements to itself over the account's loopback connection.
//
// Whose word counts:
//  - Up the tree, only an invitee of this window is heard, and only for its own branch (itself
//    and the participants below it by the inviter records): a message or whiteboard element
//    whose author, or an Exit whose subject, lies outside the branch is ignored; an Enter never
//    moves a Joined participant from outside the branch, and never names an inviter outside it
//    (the sender itself may only be entered as this window's invitee). Status notices count only
//    from an invitee that is still Joined; its messages are shown (and it is told the account
//    left) as the protocol says. A window never takes an
//    element sent up from its own host (unless it is the root and the element came over its
//    loopback), so two windows that each think the other their host cannot pass it round.
//  - Down the tree, only the window's host is heard, and what it says is taken as it comes.
//  - A user without a record is answered with an Exit, except for "InviteMe" and for status
//    notices: two windows of one room that know nothing of each other would otherwise answer
//    each other's Exit for ever.
//  - "T" and "A" count only for an invitation that awaits its answer, so that a kicked or
//    declined participant cannot let itself back in.
//
// What it needs comes through CConferenceEnvironment (send function, clock, contacts, the
// account's preferences, macro expansion, password check, the conference whiteboard); what a
// window must do comes back as CConferenceEffects, to be carried out in order. Records are
// bounded (MaxMembers); a notice about a new user beyond it is ignored. Main thread only.
#include "conversations/ConferenceElements.h"
#include "conversations/PasswordCheck.h"
#include "session/Contact.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

class CXmlMessage;
class CXmlNode;

// The state of a participant as one window sees it (the numbers are the protocol's).
enum class EConferenceMemberState : int
{
    Invited = 0,            // the invitation went out; no answer yet
    Joined = 1,
    Declined = 2,
    Connecting = 3,         // the capability question waits for the direct connection
    NoDirectConnection = 4, // none can be made, or it was lost
    Closed = 5,             // left or was removed
    AwaitingCapability = 6, // the capability question went out over a live connection
    OldClient = 7,          // the client cannot take part
    OtherHost = 8           // already has another host for this room
};

// The text of the participant list's Status column.
const char* ConferenceStateText(EConferenceMemberState state);

struct CConferenceMember
{
    std::int32_t m_UserId = 0;
    std::string m_Username;    // the "BuddyName" of the elements
    std::string m_DisplayName; // the contact's alias when the user is a contact
    EConferenceMemberState m_State = EConferenceMemberState::Invited;
    std::int32_t m_Inviter = 0; // the root's own record names itself
    std::int32_t m_MessageCount = 0;
    bool m_SelfInvited = false; // asked to be invited: the invitation goes as "ChatRoomReqAuto"
    // An invitation went out and no answer came yet. The state may have moved on meanwhile (an
    // Enter about the user from elsewhere in the tree), the invitation still stands.
    bool m_AnswerAwaited = false;
    // Of the last message: its arrival (seconds since 1970) and the participant's local time
    // then (the same count, shifted by the contact's UTC offset; none when unknown).
    std::optional<std::int64_t> m_LastMessageTime;
    std::optional<std::int64_t> m_LastMessageLocalTime;
    // Order of creation: rows are appended in this order.
    std::uint64_t m_Sequence = 0;
};

// What the model reads of the account's preferences, afresh at each use.
struct CConferenceSettings
{
    bool m_MacrosDisabled = false;     // the window's "&Disable Macros"
    bool m_WhiteboardOpenAuto = false; // Chat Preferences
    // Contact List Client Preferences.
    bool m_AllowSelfInvite = false;
    bool m_AllowSelfInviteContactsOnly = true;
    // Logging: the URL history, and whether own URLs go into it ("URLISend").
    bool m_UrlHistory = false;
    bool m_UrlHistoryOwn = true;
    bool m_Away = false;
    bool m_ComeOutOfAway = false; // Away Preferences
};

// What the conference whiteboard did with a command.
struct CWhiteboardOutcome
{
    bool m_Changed = false; // the drawing changed
    bool m_Shown = false;   // the whiteboard window is shown
};

struct CConferenceEnvironment
{
    // Seconds since 1970. Absent: the system clock.
    std::function<std::int64_t()> m_Now;
    // Hands an element to the user's direct connection (the own user id: the loopback); `queue`
    // chooses the connection's queue (true for every conference element but the whiteboard's).
    // Absent: nothing is sent.
    std::function<void(std::int32_t userId, std::unique_ptr<CXmlMessage> message, bool queue)> m_Send;
    // Absent: the defaults of CConferenceSettings.
    std::function<CConferenceSettings()> m_ReadSettings;
    // Contacts of the account (temporary ones included); null when none. Aliases compare
    // ignoring case.
    std::function<ContactPtr(std::int32_t userId)> m_FindContact;
    std::function<ContactPtr(const std::string& alias)> m_FindContactByAlias;
    // The one contact whose alias begins with the text (ignoring case); null for none or several.
    std::function<ContactPtr(const std::string& prefix)> m_FindContactByAliasPrefix;
    // The name of the contact-list group holding the contact with that alias; empty when none.
    std::function<std::string(const std::string& alias)> m_GroupOfAlias;
    // The user's direct connection is up / is known to be impossible.
    std::function<bool(std::int32_t userId)> m_IsPeerConnected;
    std::function<bool(std::int32_t userId)> m_IsPeerUnreachable;
    // A typed text before it goes: macros, then variables without a contact or "/me " rule.
    // Absent: unchanged.
    std::function<std::string(const std::string& text)> m_ExpandOutgoing;
    // A received text: its variables for the account's own contact record. Absent: unchanged.
    std::function<std::string(const std::string& text)> m_ExpandIncoming;
    // Absent: every text may go.
    std::function<EPasswordSend(const std::string& text)> m_CheckPassword;
    // The conference whiteboard (made on first use): takes a command / tells whether it is shown.
    // Absent: there is no whiteboard to draw on.
    std::function<CWhiteboardOutcome(const CXmlNode& command)> m_ApplyWhiteboard;
    std::function<bool()> m_IsWhiteboardShown;
};

// What a window does after the model acted, one item at a time in this order.
enum class EConferenceEffect
{
    Notice,          // m_Text: a notice line in the display (AddNotice)
    Message,         // a message line: m_UserId author, m_Username, m_Name display name, m_Text,
                     // m_Count (the author's count), m_Time; m_Own: the account's own (the
                     // "ToOthers" styles, no name colour), else the author's name colour
    Log,             // LogConferenceLine (m_Name, m_Text, m_Count) under the room's log name
    RowAdded,        // m_UserId: append the record's row (Name, Status, #, ..., Invited By)
    RowChanged,      // m_UserId: write the record's row again
    RowRemoved,      // m_UserId: remove the record's row
    ReceivedSound,   // PlayReceivedSound
    SentSound,       // PlaySentSound
    Flash,           // flash for alert event 2
    StatusText,      // m_Text in the status bar's first field
    UrlHistory,      // the URLs of m_Text into the URL history, m_Name as comment (room name as the
                     // comment of a clicked one is the window's own business)
    ShowWhiteboard,  // show the conference whiteboard
    UnknownSender,   // m_Username is a user not on the contact list (offer "Add %s")
    GoOnline,        // RequestGoOnline
    Raise,           // restore when iconised, raise, focus the input box
    ClearInput,      // clear the input box, focus it and restyle it
    OpenConversation // m_UserId: open the conversation with that contact, brought to the front
};

struct CConferenceEffect
{
    EConferenceEffect m_Kind = EConferenceEffect::Notice;
    std::int32_t m_UserId = 0;
    std::string m_Username;
    std::string m_Name;
    std::string m_Text;
    std::int32_t m_Count = 0;
    std::int64_t m_Time = 0;
    bool m_Own = false;
};

using CConferenceEffects = std::vector<CConferenceEffect>;

// The outcome of the checks before a typed text goes (OnSend).
struct CConferenceSendCheck
{
    enum EResult
    {
        Nothing,          // empty: clear and focus the input, send nothing, no status text
        OpenConversation, // "@alias": clear the input and open m_Contact's conversation
        Refused,          // m_StatusText says why; the input stays
        Send,             // SendText(m_Text)
        AskPassword       // the text holds the password: SendText(m_Text) only when the user says so
    };
    EResult m_Result = Nothing;
    std::string m_Text; // as it goes out
    std::string m_StatusText;
    ContactPtr m_Contact;
};

// What a change of the input box asks for (OnCompositionText).
struct CConferenceComposition
{
    ContactPtr m_OpenConversation;             // "@prefix" of one contact: clear, open its conversation
    std::optional<std::string> m_ReplaceInput; // the text with macros expanded, when it differs
};

struct CConferenceIdentity
{
    std::int32_t m_OwnId = 0;
    std::string m_OwnUsername;
    std::string m_RoomId;
    std::string m_RoomName;
};

class CConferenceModel
{
public:
    static constexpr std::size_t MaxMembers = 1000;

    CConferenceModel(CConferenceIdentity identity, CConferenceEnvironment environment);
    CConferenceModel(const CConferenceModel&) = delete;
    CConferenceModel& operator=(const CConferenceModel&) = delete;

    // The creator's window: its own host, confirmed, with its own record.
    CConferenceEffects OpenAsHost();
    // A guest's window, waiting for its host's confirmation, with a record for the host (names
    // from the host's contact; `hostName` when it is none).
    CConferenceEffects OpenAsGuest(std::int32_t hostId, const std::string& hostName);

    // ---- The room as the window shows it ----
    std::int32_t GetOwnId() const { return m_Identity.m_OwnId; }
    const std::string& GetOwnUsername() const { return m_Identity.m_OwnUsername; }
    const std::string& GetRoomId() const { return m_Identity.m_RoomId; }
    const std::string& GetRoomName() const { return m_Identity.m_RoomName; }
    std::int32_t GetHostId() const { return m_HostId; }
    bool IsRoot() const { return m_HostId == m_Identity.m_OwnId; }
    bool IsConfirmed() const { return m_Confirmed; }
    std::int32_t GetSentCount() const { return m_SentCount; }
    const CConferenceMember* FindMember(std::int32_t userId) const;
    // In row order.
    std::vector<const CConferenceMember*> GetMembers() const;
    // The "Invited By" column: the inviter's contact alias, else its display name here, else
    // "Unknown".
    std::string GetInvitedByText(const CConferenceMember& member) const;
    // The host's username (the own one at the root); empty when the window has no record of it.
    std::string GetHostName() const;
    // The user is the window's host or a Joined participant.
    bool IsMember(std::int32_t userId) const;
    // The window's host is another user.
    bool IsGuest() const { return !IsRoot(); }
    // The window has invitees: closing it disconnects them.
    bool HasInvitees() const;
    // "&Kick out of Conference" is offered for the user.
    bool CanKick(std::int32_t userId) const;

    // ---- Self-invitation ----
    const std::string& GetSelfInviteGroup() const { return m_SelfInviteGroup; }
    void SetSelfInviteGroup(const std::string& group) { m_SelfInviteGroup = group; }
    // The menu was rebuilt from these groups: a chosen group that is gone means "&Default".
    void KeepSelfInviteGroupIn(const std::vector<std::string>& groups);
    // Whether the room is listed to the requester (and an "InviteMe" from it is taken).
    bool IsListedTo(const CContact& requester) const;

    // ---- What the user does ----
    // Invites the contacts (the account itself and contacts that are not online skipped).
    CConferenceEffects InviteContacts(const std::vector<ContactPtr>& contacts);
    // Joins the room again under another host. A confirmed guest first tells its old host that it
    // leaves; its invitees come along. Joining should go before the "T" answer to the new host,
    // so that the old fragment lets go of the account before the new host enters it.
    CConferenceEffects Rejoin(std::int32_t hostId, const std::string& hostName);
    CConferenceEffects Kick(std::int32_t userId);
    // Removes the records of participants that are out (declined, unreachable, closed, old
    // client, other host).
    CConferenceEffects CleanList();
    CConferenceSendCheck CheckSend(const std::string& input) const;
    // Sends a text that passed CheckSend.
    CConferenceEffects SendText(const std::string& text);
    CConferenceComposition ComposeInput(const std::string& input) const;
    // A command drawn on the conference whiteboard, sent up to the host.
    void SendWhiteboard(std::unique_ptr<CXmlNode> command);
    void OnWhiteboardOpened() { m_WhiteboardNoticeShown = false; }
    // The window closes: a confirmed window tells its host and its invitees that it leaves.
    void Leave();

    // ---- What arrives ----
    // A "ChatRoom" envelope of this room or a "FeatureCapableResponse" from the sender.
    CConferenceEffects Receive(std::int32_t senderId, const CXmlNode& root);
    CConferenceEffects OnPeerConnected(std::int32_t userId);
    CConferenceEffects OnPeerConnectFailed(std::int32_t userId);
    // A connection that closes after it was up changes nothing.
    CConferenceEffects OnPeerDisconnected(std::int32_t) { return {}; }
    CConferenceEffects OnContactChanged(std::int32_t userId);
    void OnGroupRenamed(const std::string& oldName, const std::string& newName);

private:
    std::int64_t Now() const;
    CConferenceSettings ReadSettings() const;
    ContactPtr FindContact(std::int32_t userId) const;
    void Send(std::int32_t userId, std::unique_ptr<CXmlMessage> message, bool queue) const;
    void SendInEnvelope(std::int32_t userId, std::unique_ptr<CXmlNode> child, bool queue) const;
    void SendStatus(std::int32_t userId, const char* kind, const CConferenceStatus& status) const;
    void SendToInvitees(const std::function<std::unique_ptr<CXmlNode>()>& make, bool queue) const;
    std::vector<std::int32_t> Invitees() const;
    void AnswerExit(std::int32_t userId) const;

    CConferenceMember* Member(std::int32_t userId);
    const CConferenceMember* Member(std::int32_t userId) const;
    CConferenceMember* AddMember(std::int32_t userId, const std::string& username, const std::string& displayName,
                                 EConferenceMemberState state, std::int32_t inviter, CConferenceEffects& effects);
    void SetState(CConferenceMember& member, EConferenceMemberState state, CConferenceEffects& effects);
    static void Add(CConferenceEffects& effects, EConferenceEffect kind, std::int32_t userId = 0,
                    const std::string& text = std::string());
    // A join or exit line: a notice, logged under the program's name.
    static void AddLoggedNotice(CConferenceEffects& effects, const std::string& line);

    // Whether walking up the inviter records from `userId` (itself first when `includeSelf`)
    // meets a user of `tops`. The walk ends at the account (unless it is a top), at a record
    // that names itself or has no record of its inviter, and never visits a record twice.
    bool IsUnder(std::int32_t userId, const std::set<std::int32_t>& tops, bool includeSelf) const;
    bool IsInBranch(std::int32_t userId, std::int32_t branchTop) const;
    bool IsInviteeSender(std::int32_t senderId) const;

    void ReceiveFromNonMember(std::int32_t senderId, const CXmlNode& root, CConferenceEffects& effects);
    void OnCapabilityAnswer(std::int32_t senderId, const CXmlNode& root, CConferenceEffects& effects);
    void OnResponse(CConferenceMember& sender, const std::string& answer, CConferenceEffects& effects);
    void OnStatusToHost(std::int32_t senderId, const CXmlNode& element, CConferenceEffects& effects);
    void OnMessageToHost(std::int32_t senderId, const CXmlNode& element, CConferenceEffects& effects);
    void OnWhiteboardToHost(std::int32_t senderId, const CXmlNode& element, CConferenceEffects& effects);
    void OnInviteMe(std::int32_t senderId, CConferenceEffects& effects);
    void ForwardToHost(const CXmlNode& element, bool queue) const;

    void ApplyStatus(const CConferenceStatus& status, CConferenceEffects& effects);
    void Confirm(CConferenceEffects& effects);
    void AnnounceInvitees() const;
    void MarkBelow(const std::set<std::int32_t>& tops, EConferenceMemberState state, bool withLines,
                   CConferenceEffects& effects);
    void TakeOverAsHost(std::int32_t lostHostId, EConferenceMemberState state, const std::string& action,
                        CConferenceEffects& effects);
    void ShowMessage(const CConferenceText& text, CConferenceEffects& effects);
    void HandleWhiteboard(const CXmlNode& command, CConferenceEffects& effects);
    void TellNotJoined(const CConferenceMember& author) const;

    CConferenceIdentity m_Identity;
    CConferenceEnvironment m_Environment;
    std::map<std::int32_t, CConferenceMember> m_Members;
    std::uint64_t m_NextSequence = 0;
    std::int32_t m_HostId = 0;
    bool m_Confirmed = false;
    std::int32_t m_SentCount = 0;
    std::string m_SelfInviteGroup;
    bool m_WhiteboardNoticeShown = false;
};

// The texts the conference shows.
namespace ConferenceText
{
constexpr const char* Waiting =
    "Waiting for confirmation of join from your conference host.  If no confirmation is received, then your host has "
    "likely already closed the conference.";
constexpr const char* WaitingAgain =
    "Waiting for confirmation of join from your conference host.  If no confirmation is received, then your host has "
    "likely already closed the conference.  You cannot send any messages until your connection is confirmed.";
constexpr const char* Confirmed =
    "Your host connection has been confirmed and you may begin participating in the conference.";
constexpr const char* Joined = "%s has joined the conference.";
constexpr const char* Exited = "%s has exited the conference.";
constexpr const char* Declined = "%s has declined the conference invitation.";
constexpr const char* OtherHost = "%s already has a conference host for this conference, please invite their host to "
                                  "reconnect the conference fragments.";
constexpr const char* AlreadyMember = "%s is already a member of this conference.";
constexpr const char* WhiteboardChanged = "The conference's whiteboard has changed. You can open the whiteboard from "
                                          "the Conversation menu or by using the toolbar button.";
constexpr const char* NotAContact = "%s is not a contact on your contact list";
constexpr const char* NotConfirmed = "You cannot send a message until your conference host is confirmed";
constexpr const char* Blocked = "Outgoing message has been blocked";
constexpr const char* SentAtRoot = "Message %d sent";
constexpr const char* SentToHost = "Message %d sent to your conference host";
// The name under which join and exit lines are logged.
constexpr const char* LogName = "Talvera";
} // namespace ConferenceText

// The text with the one "%s" or "%d" of the pattern replaced (the value is data, never a format).
std::string FormatConferenceText(const char* pattern, const std::string& value);
