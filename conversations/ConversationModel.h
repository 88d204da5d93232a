#pragma once
// CConversationModel: one one-to-one conversation without its window. It keeps the two message
// counts, the flags of the element rules (peer engaged, icon and away message requested,
// whiteboard notice shown, last buzz) and the peer's typing state; it sends what the rules send
// (messages, receipts, status notices, requests) and turns every incoming element into effects.
// The single conversation window keeps one model, the grouped window one per conversation;
// CConversationVariant says how they differ.
//
// What it needs comes through CConversationEnvironment: the clock, the send function (to the
// conversation's contact), the account's state and preferences (read afresh at each use), the
// expansion of macros and variables and the password check. It never touches a window: what a
// window must do comes back as CConversationEffects, to be carried out in the order of the
// members there. The model changes nothing of the contact but its picture, icon timestamp and
// away-requested time.
//
// Icon timestamps stored with the contact: an accepted icon T is kept as T - 1, a declined one
// as T + 1; clearing an accepted icon adds 2. Counts and timestamps a peer wrote are bounded
// (ConversationElements.h), so no arithmetic here overflows. Main thread only.
#include "conversations/ConversationElements.h"
#include "conversations/PasswordCheck.h"
#include "session/Contact.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CXmlMessage;
class CXmlNode;

// The peer's state in the conversation as the status bar shows it.
enum class ETypingState : int
{
    None = 0,
    Typing = 1,
    StoppedTyping = 2,
    LookedElsewhere = 3,
    Returned = 4,
    Opened = 5,
    Closed = 6
};

// What the model reads of the account, its preferences and the contact's direct connection.
struct CConversationSettings
{
    std::string m_OwnUsername;
    bool m_Away = false;
    bool m_Detached = false;
    // Chat preferences.
    bool m_SendStatus = true;
    bool m_SendType = true;
    bool m_SendStatusEvenAway = false;
    bool m_WhiteboardOpenAuto = false;
    // The window's "&Disable Macros".
    bool m_MacrosDisabled = false;
    // The alert sound "NewConvo" is enabled (a new conversation already played it).
    bool m_NewConversationSound = false;
    // Away preference "ComeOutofAway".
    bool m_ComeOutOfAway = false;
    // Logging: the URL history, and whether own URLs go into it ("URLISend").
    bool m_UrlHistory = false;
    bool m_UrlHistoryOwn = true;
    // Contact icons: "StoreBuddyIcons", whether the store folder exists, "OnList" (0 accept,
    // 1 ask, 2 never show).
    bool m_StoreIcons = false;
    bool m_IconStoreExists = false;
    int m_IconOnList = 0;
    // The contact's direct connection is up / is known to be impossible.
    bool m_PeerConnected = false;
    bool m_PeerUnreachable = false;
};

struct CConversationEnvironment
{
    // Seconds since 1970. Absent: the system clock.
    std::function<std::int64_t()> m_Now;
    // Hands an element to the contact's direct connection (queue: the send queue rather than the
    // deferred one). Absent: nothing is sent.
    std::function<void(std::unique_ptr<CXmlMessage> message, bool queue)> m_Send;
    // Absent: the defaults of CConversationSettings.
    std::function<CConversationSettings()> m_ReadSettings;
    // A typed text before it goes: macros, then variables for the contact. Absent: unchanged.
    std::function<std::string(const std::string& text)> m_ExpandOutgoing;
    // A peer's away text: its variables for the own account. Absent: unchanged.
    std::function<std::string(const std::string& text)> m_ExpandIncoming;
    // Absent: every text may go.
    std::function<EPasswordSend(const std::string& text)> m_CheckPassword;
    // Whether a contact of the account has this username. Absent: none has.
    std::function<bool(const std::string& username)> m_HasContactNamed;
};

// How the single window and an entry of the grouped window differ.
struct CConversationVariant
{
    // "typ" goes out once the input holds more than this many characters.
    std::size_t m_TypingThreshold = 0;
    // Queue flag of status notices, receipts and requests (messages always take the send queue,
    // which survives a lost connection).
    bool m_QueueNotices = false;
    // The pop-up of an incoming message shows even over the window when the conversation is new.
    bool m_ForcePopup = false;
    // "ret" and "leave" go to every conversation of the window, not only the current one.
    bool m_WindowWideNotices = false;

    static CConversationVariant Single() { return {0, false, false, false}; }
    static CConversationVariant Grouped() { return {1, true, true, true}; }
};

enum class ELineStyle
{
    FromOthers,
    ToOthers,
    System
};

// One line for the conversation display.
struct CConversationLine
{
    std::string m_Text;      // as shown, with its prefix
    std::string m_UserName;  // the sender's login name
    std::string m_Name;      // the name shown
    std::int64_t m_Time = 0; // of the timestamp, seconds since 1970
    std::int32_t m_Count = 0; // message number in the timestamp; 0: none
    ELineStyle m_Style = ELineStyle::FromOthers;
};

struct CConversationLogEntry
{
    std::string m_Text;
    std::int64_t m_Time = 0;
    std::int32_t m_Count = 0;
    std::string m_Name;
};

enum class EConversationSound
{
    None,
    Received,
    Buzz,
    Sent
};

struct CConversationPopup
{
    std::string m_Text; // the first 80 characters of the message
    bool m_NewConversation = false;
    bool m_Force = false;
};

enum class EIconDecision
{
    Accept,
    Ask,
    Decline
};

// A received contact icon, checked but not yet decoded: the window decodes it (an icon that does
// not decode is ignored), asks the user when so decided, and hands the answer to ResolveIcon.
struct CIconOffer
{
    std::vector<std::uint8_t> m_Png;
    std::int32_t m_Timestamp = 0;
    EIconDecision m_Decision = EIconDecision::Accept;
};

// The contact-icon dialog's four answers.
enum class EIconAnswer
{
    Accept,
    AcceptAlways,
    Decline,
    DeclineNever
};

// What a window does after the model took an element, in this order.
struct CConversationEffects
{
    bool m_Flash = false;          // flash for alert 1 and tell the away window
    bool m_MessageArrived = false; // an arrival (the grouped window moves and rolls to it)
    bool m_TypingChanged = false;  // show the typing state again
    std::optional<CConversationLine> m_Line;
    std::optional<CConversationLogEntry> m_Log;
    // The URLs of the text go into the URL history with the comment (when the text is not empty).
    std::string m_UrlText;
    std::string m_UrlComment;
    EConversationSound m_Sound = EConversationSound::None;
    std::optional<CConversationPopup> m_Popup;
    std::optional<std::string> m_StatusText;
    std::string m_UnknownSender; // a username to offer as "Add %s"
    bool m_RequestGoOnline = false;
    // A whiteboard command for the conversation's whiteboard; the window reports what it did
    // with it through OnWhiteboardApplied.
    std::unique_ptr<CXmlNode> m_WhiteboardCommand;
    bool m_ShowWhiteboard = false;
    std::optional<CIconOffer> m_IconOffer;
    bool m_ShowIcon = false;             // the contact's picture changed
    bool m_RemoveIconPane = false;
    std::optional<int> m_IconOnList;     // the contact-icon preference "OnList" becomes this
    std::string m_IconFile;              // write the picture into the icon store under this name
};

struct CSendCheck
{
    enum EResult
    {
        Refused,
        Send,
        AskPassword // the text holds the password: send only when the user says so
    };
    EResult m_Result = Refused;
    std::string m_Text;       // as it goes out (macros and variables expanded)
    std::string m_StatusText; // why it was refused; empty for an empty text
};

class CConversationModel
{
public:
    static constexpr std::int32_t SystemContactId = 5;
    // Contacts up to this id always get status notices.
    static constexpr std::int32_t MaxServiceContactId = 2;
    static constexpr std::size_t MaxOfflineCharacters = 900;
    // One buzz goes out, and one received buzz alerts, per this many seconds.
    static constexpr std::int64_t BuzzIntervalSeconds = 5;
    static constexpr std::size_t PopupCharacters = 80;

    CConversationModel(ContactPtr contact, CConversationVariant variant, CConversationEnvironment environment);

    const ContactPtr& GetContact() const { return m_Contact; }
    const CConversationVariant& GetVariant() const { return m_Variant; }
    std::int32_t GetSentCount() const { return m_SentCount; }
    std::int32_t GetReceivedCount() const { return m_ReceivedCount; }
    bool IsPeerEngaged() const { return m_PeerEngaged; }
    ETypingState GetTypingState() const { return m_TypingState; }
    bool IsWhiteboardNoticeShown() const { return m_WhiteboardNoticeShown; }

    // ---- Status notices ----
    // "ConvStat" under the sending rules; true when it went out.
    bool SendStatusNotice(const std::string& value);
    // The user opened the conversation himself: "open", with the peer taken as engaged for it.
    bool SendOpenNotice();
    // "sendbuddyicontimestamp" once per direct connection, only while it is up and unless
    // "OnList" is 2; true when sent.
    bool RequestIconTimestampOnce();

    // ---- Sending a typed text ----
    // The checks before sending, in their order: empty, buzz flood, detached without a way to
    // the contact, the system contact, macros, the length without a direct connection, the
    // password. A buzz that passes its check counts as sent for the flood control.
    CSendCheck CheckSend(const std::string& text);
    // Sends the text as CheckSend gave it back (once it may go): the message, and what the
    // window shows, logs, plays; an away contact is asked for its away message once.
    CConversationEffects SendText(const std::string& text);
    // The status text while the input holds `characters` characters, from the one shown now.
    std::string InputStatusText(const std::string& shown, std::size_t characters) const;

    // ---- Incoming elements (the root as the facade routed it) ----
    CConversationEffects Receive(const CXmlNode& root);
    // The whiteboard took the command of a "Whiteboard" form: whether the drawing changed and
    // whether the whiteboard window is shown.
    CConversationEffects OnWhiteboardApplied(bool changed, bool whiteboardShown);
    CConversationEffects ResolveIcon(const CIconOffer& offer, EIconAnswer answer);

    // ---- Other events ----
    void OnPeerDisconnected();
    // A presence line was written for the contact: a new away period may be asked about.
    void OnPresenceLine() { m_AwayRequested = false; }
    void OnWhiteboardOpened() { m_WhiteboardNoticeShown = false; }
    // "Do not display this icon again": the placeholder picture, and the declined form of the
    // icon's timestamp. Returns the icon store's file name to delete (empty: none).
    std::string ClearContactIcon();

    // The name under which the contact's icon is stored; empty when the username leaves
    // nothing usable as a file name.
    static std::string IconFileName(const std::string& username);

private:
    std::int64_t Now() const;
    CConversationSettings ReadSettings() const;
    void Send(std::unique_ptr<CXmlMessage> message, bool queue) const;
    bool SendStatusNotice(const std::string& value, bool forceEngaged);
    void SetTypingState(ETypingState state, CConversationEffects& effects);
    CConversationLine ContactLine(const std::string& text, std::int64_t time, std::int32_t count) const;
    static CConversationLine NoticeLine(const std::string& text, std::int64_t time);
    void ReceiveMessage(const CXmlNode& root, CConversationEffects& effects);
    void ReceiveText(const std::string& text, const std::string& number, CConversationEffects& effects);
    void ReceiveOffline(const CXmlNode& root, const std::string& text, CConversationEffects& effects);
    void AddShownMessage(const std::string& text, std::int64_t time, CConversationEffects& effects);
    void ReceiveIcon(const CXmlNode& root, CConversationEffects& effects);
    void ReceiveStatus(const std::string& value, CConversationEffects& effects);
    void ReceiveReceipt(const CXmlNode& root, CConversationEffects& effects);
    void ReceiveFileNotice(const CXmlNode& root, CConversationEffects& effects) const;
    void AskForAwayMessage();

    ContactPtr m_Contact;
    CConversationVariant m_Variant;
    CConversationEnvironment m_Environment;
    std::int32_t m_SentCount = 0;
    std::int32_t m_ReceivedCount = 0;
    bool m_PeerEngaged = false;
    bool m_IconRequested = false;
    bool m_AwayRequested = false;
    bool m_WhiteboardNoticeShown = false;
    std::optional<std::int64_t> m_LastBuzzTime;
    // Received buzzes: when the last one alerted, and how many came since without an alert.
    std::optional<std::int64_t> m_LastBuzzAlertTime;
    std::int32_t m_HeldBuzzes = 0;
    ETypingState m_TypingState = ETypingState::None;
};

// The typing notices of one input box: "typ" when typing starts, "styp" after a pause, when the
// window loses the user or the user switches conversations. Times are seconds.
class CTypingNotices
{
public:
    static constexpr std::int64_t PauseSeconds = 2;

    explicit CTypingNotices(std::size_t threshold) : m_Threshold(threshold) {}

    // The input changed and now holds `characters` characters: true when "typ" is due now (the
    // caller sends it and starts its typing timer).
    bool OnInputChanged(std::size_t characters, std::int64_t now);
    // The typing timer ticked: true when the pause is over and "styp" is due (the caller sends it
    // and stops the timer).
    bool OnTimer(std::int64_t now);
    // Typing is withdrawn: true when "typ" had gone out, so "styp" is due.
    bool Stop();
    // The text was sent: no "styp" follows.
    void OnSent() { m_TypingSent = false; }
    bool IsTypingSent() const { return m_TypingSent; }

private:
    std::size_t m_Threshold;
    bool m_TypingSent = false;
    std::int64_t m_LastKeyTime = 0;
};

// "ret" and "leave" reach every conversation of a grouped window; every other value only the
// current one. Returns how many notices went out.
int SendWindowNotice(const std::vector<CConversationModel*>& conversations, CConversationModel* current,
                     const std::string& value);

// The line that reports a message relayed through the server (result 0: it failed; -1, -2:
// stored as an offline message; other: sent through the server). An empty "Number", or "0", marks
// a mass message.
std::string FormatOfflineResult(std::int32_t result, const std::string& number, const std::string& alias);
// The presence line of a contact whose presence just changed.
std::string FormatPresenceLine(const CContact& contact);
