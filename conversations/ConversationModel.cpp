/*
 * Decides what a one-to-one conversation does, without touching a window. Outgoing text goes
 * through CheckSend and then SendText; incoming XML enters at Receive, which hands it to a handler
 * by element name. Both directions return a CConversationEffects telling the caller what to show,
 * log, play or flash, while protocol replies leave at once through Send. The handlers share the
 * message counts, the typing state and m_PeerEngaged, which gates the status notices.
 * CTypingNotices and SendWindowNotice decide when a window's notices are due, and the functions at
 * the end word status and presence lines.
 */
#include "conversations/ConversationModel.h"

#include "core/TextConversions.h"
#include "core/XmlDocument.h"
#include "core/XmlMessage.h"

#include <algorithm>
#include <ctime>

namespace {

// Compared with the whole text in both directions; "BUZZ! hi" is an ordinary message.
constexpr char kBuzz[] = "BUZZ!";
constexpr char kSystemName[] = "Talvera";
// Matched against the start of incoming offline messages, so it has to stay exactly as the server
// writes it.
constexpr char kContactListNotice[] = "Contact List Notification: ";
constexpr char kBuzzFlood[] = "Buzz flood control engaged";
// Besides being shown, this and kTooLong are compared with the current status text in
// InputStatusText to recognise the model's own warnings.
constexpr char kReattach[] = "Direct connect and offline messaging not possible, reattach";
constexpr char kSystemContact[] = "You cannot message *Talvera*";
constexpr char kTooLong[] = "Direct connect required to send messages > 900 characters";
constexpr char kBlocked[] = "Outgoing message has been blocked";

// The "FileMsg" kinds, and the one that flashes.
constexpr const char* kFileNoticeKinds[] = {"SendNotification", "RecvFinished", "SendFinished",
                                            "Disconnected",     "Rejected",     "RequestNotification"};
// Has to be one of kFileNoticeKinds as well, since ReceiveFileNotice skips other elements before
// it compares with this.
constexpr char kReceiveFinished[] = "RecvFinished";

// A text shorter than the prefix compares unequal, so "rec" does not start with "recv" and no
// length check is needed.
bool StartsWith(const std::string& text, const std::string& prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

} // namespace

// The contact must not be null, as the methods use it unchecked. The environment's callbacks may
// each be left empty: they are tested before every call and have a fallback.
CConversationModel::CConversationModel(ContactPtr contact, CConversationVariant variant,
                                       CConversationEnvironment environment)
    : m_Contact(std::move(contact)), m_Variant(variant), m_Environment(std::move(environment))
{
}

std::int64_t CConversationModel::Now() const
{
    return m_Environment.m_Now ? m_Environment.m_Now() : static_cast<std::int64_t>(std::time(nullptr));
}

// Asked for again by each operation instead of being kept, so a changed preference or connection
// state counts from the next event on.
CConversationSettings CConversationModel::ReadSettings() const
{
    return m_Environment.m_ReadSettings ? m_Environment.m_ReadSettings() : CConversationSettings();
}

// Without a send callback the message is dropped silently, and callers such as SendStatusNotice
// still report it as sent.
void CConversationModel::Send(std::unique_ptr<CXmlMessage> message, bool queue) const
{
    if (m_Environment.m_Send)
        m_Environment.m_Send(std::move(message), queue);
}

// ---- status notices ----

bool CConversationModel::SendStatusNotice(const std::string& value)
{
    return SendStatusNotice(value, false);
}

// Opening is the first notice of a conversation, when the peer has not yet shown that it takes
// part, so the engaged test has to be bypassed.
bool CConversationModel::SendOpenNotice()
{
    return SendStatusNotice(ConvStat::Open, true);
}

// Three gates in turn: the user's preferences, the connection, and the peer's engagement.
// Preferences may turn an Open or Close into its silent form instead of stopping it; the other two
// gates stop the notice altogether. Returns whether a notice went out.
bool CConversationModel::SendStatusNotice(const std::string& value, bool forceEngaged)
{
    const CConversationSettings settings = ReadSettings();
    const bool awayAllows = !settings.m_Away || settings.m_SendStatusEvenAway;
    bool allowed = settings.m_SendStatus && awayAllows;
    std::string sent = value;
    // Typing notices follow their own switch, m_SendType, and have no silent form: switched off,
    // they are simply not sent.
    if (value == ConvStat::Typing || value == ConvStat::StoppedTyping) {
        allowed = settings.m_SendType && awayAllows;
    } else if (!allowed) {
        // The other side still learns that the window opened or closed, without the notice.
        if (value == ConvStat::Open) {
            sent = ConvStat::OpenSilent;
            allowed = true;
        } else if (value == ConvStat::Close) {
            sent = ConvStat::CloseSilent;
            allowed = true;
        }
    }
    // For service contacts the preferences do not hold a notice back, but connection and
    // engagement still count. An Open already changed to OpenSilent above stays silent.
    if (m_Contact->GetUserId() <= MaxServiceContactId)
        allowed = true;
    if (!allowed || !settings.m_PeerConnected || !(m_PeerEngaged || forceEngaged))
        return false;
    Send(BuildStatusNotice(sent), m_Variant.m_QueueNotices);
    return true;
}

bool CConversationModel::RequestIconTimestampOnce()
{
    const CConversationSettings settings = ReadSettings();
    // The request is marked as made only after these tests pass, so a call while the peer is not
    // connected does not use up the one request. The value 2 means that icons are never shown.
    if (m_IconRequested || !settings.m_PeerConnected || settings.m_IconOnList == 2)
        return false;
    m_IconRequested = true;
    Send(BuildConversationRequest(ConvReq::SendIconTimestamp), m_Variant.m_QueueNotices);
    return true;
}

// ---- sending ----

CSendCheck CConversationModel::CheckSend(const std::string& text)
{
    // Each early return below hands back the result CSendCheck starts with, plus a status text
    // where the user needs a reason; an empty input gives none.
    CSendCheck check;
    if (text.empty())
        return check;
    const CConversationSettings settings = ReadSettings();
    if (text == kBuzz) {
        const std::int64_t now = Now();
        // A buzz exactly BuzzIntervalSeconds after the last one is still refused. A refused buzz
        // does not move m_LastBuzzTime, so repeated tries do not prolong the wait.
        if (m_LastBuzzTime && now - *m_LastBuzzTime <= BuzzIntervalSeconds) {
            check.m_StatusText = kBuzzFlood;
            return check;
        }
        m_LastBuzzTime = now;
    }
    if (settings.m_Detached && settings.m_PeerUnreachable) {
        check.m_StatusText = kReattach;
        return check;
    }
    if (m_Contact->GetUserId() == SystemContactId) {
        check.m_StatusText = kSystemContact;
        return check;
    }
    // Expansion comes before the length and password tests because both have to judge the text
    // that will really go out: a short macro can grow past the offline limit. The caller passes
    // this m_Text on to SendText, not what was typed.
    check.m_Text = settings.m_MacrosDisabled || !m_Environment.m_ExpandOutgoing ? text
                                                                               : m_Environment.m_ExpandOutgoing(text);
    if (!settings.m_PeerConnected && CountCharacters(check.m_Text) > MaxOfflineCharacters) {
        check.m_StatusText = kTooLong;
        return check;
    }
    const EPasswordSend password =
        m_Environment.m_CheckPassword ? m_Environment.m_CheckPassword(check.m_Text) : EPasswordSend::Send;
    if (password == EPasswordSend::Refuse) {
        check.m_StatusText = kBlocked;
        return check;
    }
    // With Ask the text is still complete in m_Text, so the caller can send it once the user has
    // agreed.
    check.m_Result = password == EPasswordSend::Ask ? CSendCheck::AskPassword : CSendCheck::Send;
    return check;
}

// Makes no checks of its own; the text should be the m_Text of a CheckSend that allowed it.
CConversationEffects CConversationModel::SendText(const std::string& text)
{
    CConversationEffects effects;
    const CConversationSettings settings = ReadSettings();
    const std::int64_t now = Now();
    // Raised before sending, because the number in the message, the shown line and the log entry
    // must be the same; a first message carries 1.
    ++m_SentCount;
    Send(BuildTextMessage(text, std::to_string(m_SentCount)), true);

    CConversationLine line;
    line.m_Text = text;
    line.m_UserName = settings.m_OwnUsername;
    line.m_Name = settings.m_OwnUsername;
    line.m_Time = now;
    line.m_Count = m_SentCount;
    line.m_Style = ELineStyle::ToOthers;
    effects.m_Line = line;
    // The log gets the text and time of the line on the screen, so the two cannot differ by a
    // second clock reading.
    effects.m_Log = CConversationLogEntry{text, now, m_SentCount, settings.m_OwnUsername};
    effects.m_RequestGoOnline = settings.m_Away && settings.m_ComeOutOfAway;
    if (settings.m_UrlHistory && settings.m_UrlHistoryOwn) {
        effects.m_UrlText = text;
        effects.m_UrlComment = settings.m_OwnUsername;
    }
    effects.m_Sound = EConversationSound::Sent;
    AskForAwayMessage();
    return effects;
}

void CConversationModel::AskForAwayMessage()
{
    // Once m_AwayRequested is set, further texts to the away contact do not ask again.
    if (!m_Contact->IsAway() || m_AwayRequested)
        return;
    m_AwayRequested = true;
    // Notes on the contact which away period the request was for, taken from its current away
    // time.
    m_Contact->SetAwayRequestedTime(m_Contact->GetAwayTime());
    Send(BuildConversationRequest(ConvReq::SendAway), m_Variant.m_QueueNotices);
}

// Works out the status text from the one now shown. The model's own warnings are replaced or
// cleared when their cause is gone, and other texts stay unless a warning has to take their place.
// Later tests win: too long overrides reattach, and the system contact's text overrides both.
std::string CConversationModel::InputStatusText(const std::string& shown, std::size_t characters) const
{
    const CConversationSettings settings = ReadSettings();
    std::string status = shown;
    if (settings.m_PeerUnreachable) {
        if (settings.m_Detached)
            status = kReattach;
        else if (status == kReattach)
            status.clear();
    }
    // Exactly the limit neither sets nor clears the warning.
    if (!settings.m_PeerConnected) {
        if (characters > MaxOfflineCharacters)
            status = kTooLong;
        else if (characters < MaxOfflineCharacters && status == kTooLong)
            status.clear();
    }
    if (m_Contact->GetUserId() == SystemContactId)
        status = kSystemContact;
    return status;
}

// ---- receiving ----

CConversationEffects CConversationModel::Receive(const CXmlNode& root)
{
    CConversationEffects effects;
    // Nodes other than elements, and elements with unknown names, give empty effects, so the
    // caller has nothing to do for them.
    if (root.GetKind() != CXmlNode::Element)
        return effects;
    const std::string& name = root.GetName();
    if (name == "ConvMsg")
        ReceiveMessage(root, effects);
    else if (name == "ConvIconMsg")
        ReceiveIcon(root, effects);
    else if (name == "ConvStat")
        ReceiveStatus(ElementText(root), effects);
    else if (name == "ConvCode")
        ReceiveReceipt(root, effects);
    else if (name == "FileMsg")
        ReceiveFileNotice(root, effects);
    return effects;
}

void CConversationModel::SetTypingState(ETypingState state, CConversationEffects& effects)
{
    m_TypingState = state;
    effects.m_TypingChanged = true;
}

// The count is 0 for lines that are not numbered messages, such as away messages.
CConversationLine CConversationModel::ContactLine(const std::string& text, std::int64_t time,
                                                  std::int32_t count) const
{
    CConversationLine line;
    line.m_Text = text;
    line.m_UserName = m_Contact->GetUsername();
    line.m_Name = m_Contact->GetAlias();
    line.m_Time = time;
    line.m_Count = count;
    line.m_Style = ELineStyle::FromOthers;
    return line;
}

CConversationLine CConversationModel::NoticeLine(const std::string& text, std::int64_t time)
{
    CConversationLine line;
    line.m_Text = text;
    line.m_UserName = kSystemName;
    line.m_Name = kSystemName;
    line.m_Time = time;
    line.m_Style = ELineStyle::System;
    return line;
}

void CConversationModel::ReceiveMessage(const CXmlNode& root, CConversationEffects& effects)
{
    // The first child element says what kind of message this is; siblings such as "Number" and
    // "Time" are read from the root by name. A message without a child element is ignored.
    const CXmlNode* form = FirstChildElement(root);
    if (!form)
        return;
    const std::string& name = form->GetName();
    const std::string text = ElementText(*form);
    const CConversationSettings settings = ReadSettings();
    const std::int64_t now = Now();
    const auto recordUrls = [&](const std::string& urlText) {
        if (settings.m_UrlHistory) {
            effects.m_UrlText = urlText;
            effects.m_UrlComment = m_Contact->GetAlias();
        }
    };

    if (name == "Msg") {
        // Text and offline messages change the received count; the other forms below leave it
        // alone.
        ReceiveText(text, ChildElementText(root, "Number"), effects);
    } else if (name == "OffMsg") {
        ReceiveOffline(root, text, effects);
    } else if (name == "Whiteboard") {
        // Copied because the effects outlive this call, while the node belongs to the caller's
        // document. Once the command has been applied, OnWhiteboardApplied decides on sound and
        // notice.
        effects.m_WhiteboardCommand = std::make_unique<CXmlNode>(*form);
    } else if (name == "Away" || name == "ExtAway") {
        const bool extended = name == "ExtAway";
        // Only the peer's own answer shows that it takes part; the extended form comes from the server.
        if (!extended)
            m_PeerEngaged = true;
        effects.m_Flash = true;
        effects.m_MessageArrived = true;
        const std::string expanded = m_Environment.m_ExpandIncoming ? m_Environment.m_ExpandIncoming(text) : text;
        const std::string shown = (extended ? "Extended Away Message: " : "Away Message: ") + expanded;
        effects.m_Line = ContactLine(shown, now, 0);
        // The two forms are logged differently: the extended one with its prefix, the plain one as
        // the bare message.
        effects.m_Log = CConversationLogEntry{extended ? shown : expanded, now, 0, m_Contact->GetAlias()};
        recordUrls(expanded);
    } else if (name == "AwayResp") {
        const std::string shown = "Auto Response: " + text;
        // An automatic answer is shown and logged under the user's own name although it arrives
        // from outside, so the contact's line is built first and its names replaced.
        CConversationLine line = ContactLine(shown, now, 0);
        line.m_UserName = settings.m_OwnUsername;
        line.m_Name = settings.m_OwnUsername;
        effects.m_Line = line;
        effects.m_Log = CConversationLogEntry{shown, now, 0, settings.m_OwnUsername};
    }
}

void CConversationModel::ReceiveText(const std::string& text, const std::string& number,
                                     CConversationEffects& effects)
{
    // Set before the receipt and anything else: a peer that writes is taking part, so later status
    // notices may go to it.
    m_PeerEngaged = true;
    effects.m_Flash = true;
    effects.m_MessageArrived = true;
    // An arriving message ends the typing display without waiting for a StoppedTyping notice.
    if (m_TypingState == ETypingState::Typing || m_TypingState == ETypingState::LookedElsewhere)
        SetTypingState(ETypingState::StoppedTyping, effects);

    // The receipt names the number as it was written; the counts work with its bounded value.
    const std::int32_t received = ReadMessageCount(number);
    // Messages were missed, so the count jumps ahead. With 3 received and number 7 arriving, 7 > 4
    // sets it to 6, and the increment below makes it 7.
    if (received > m_ReceivedCount + 1)
        m_ReceivedCount = received - 1;
    std::optional<std::int32_t> upnum;
    // The peer's numbering has fallen behind, as after a restart. With 9 received and number 1
    // arriving, 9 > 2 puts 9 in the receipt; ReceiveReceipt on the other side then sets its sent
    // count to 10, which is also what this side reaches below. A gap of one is tolerated.
    if (m_ReceivedCount > received + 1)
        upnum = m_ReceivedCount;
    Send(BuildReceipt(number, upnum), m_Variant.m_QueueNotices);

    // Has to come before AddShownMessage, which numbers the line with this count and takes a count
    // of 1 as the start of a conversation.
    ++m_ReceivedCount;
    AddShownMessage(text, Now(), effects);
}

void CConversationModel::ReceiveOffline(const CXmlNode& root, const std::string& text, CConversationEffects& effects)
{
    // Unlike ReceiveText, this neither marks the peer as engaged nor sends a receipt: the message
    // was stored, so it does not show that the sender is there now.
    effects.m_Flash = true;
    effects.m_MessageArrived = true;
    if (m_Contact->GetUserId() == SystemContactId && StartsWith(text, kContactListNotice)) {
        // The server names the user the notice is about; offer to add one the list lacks.
        const std::string rest = text.substr(sizeof(kContactListNotice) - 1);
        // The name ends at the first blank: "Contact List Notification: anna added you" gives
        // "anna". Without a blank no name is taken and nothing is offered.
        const std::size_t blank = rest.find(' ');
        const std::string username = blank == std::string::npos ? std::string() : rest.substr(0, blank);
        const bool known = m_Environment.m_HasContactNamed && m_Environment.m_HasContactNamed(username);
        if (!username.empty() && !known)
            effects.m_UnknownSender = username;
    }
    const std::optional<std::int64_t> sent = ReadDecimal(ChildElementText(root, "Time"));
    // The server's clock, in the 32 bits of its records; anything else is shown as now.
    const std::int64_t time = sent && *sent > 0 && *sent <= 0x7fffffff ? *sent : Now();
    ++m_ReceivedCount;
    AddShownMessage(text, time, effects);
}

// Common end of text and offline messages. The caller must have raised m_ReceivedCount already.
// Line, log and URL effects are filled for every message; only sound, popup and status text depend
// on whether it is a buzz that came too soon.
void CConversationModel::AddShownMessage(const std::string& text, std::int64_t time, CConversationEffects& effects)
{
    const CConversationSettings settings = ReadSettings();
    effects.m_Line = ContactLine(text, time, m_ReceivedCount);
    effects.m_Log = CConversationLogEntry{text, time, m_ReceivedCount, m_Contact->GetAlias()};
    if (settings.m_UrlHistory) {
        effects.m_UrlText = text;
        effects.m_UrlComment = m_Contact->GetAlias();
    }
    // The first message of a new conversation: the new-conversation alert already sounded.
    const bool newConversation = m_ReceivedCount == 1 && m_SentCount == 0;
    if (newConversation && settings.m_NewConversationSound)
        effects.m_Sound = EConversationSound::None;
    else
        effects.m_Sound = text == kBuzz ? EConversationSound::Buzz : EConversationSound::Received;
    effects.m_Popup = CConversationPopup{FirstCharacters(text, PopupCharacters), newConversation, m_Variant.m_ForcePopup};
    if (text != kBuzz)
        return;
    // A peer may buzz as often as it likes; one alert per interval, the rest are only counted.
    const std::int64_t now = Now();
    // The time moves only when an alert is given, so a peer that buzzes without pause still causes
    // one alert per interval instead of silencing itself for good.
    if (!m_LastBuzzAlertTime || now - *m_LastBuzzAlertTime > BuzzIntervalSeconds) {
        m_LastBuzzAlertTime = now;
        m_HeldBuzzes = 0;
        return;
    }
    // The first buzz held back gives "1 more buzz from" the alias, the second "2 more buzzes
    // from". The limit keeps the number from overflowing.
    m_HeldBuzzes = std::min(m_HeldBuzzes + 1, MaxMessageCount);
    effects.m_Sound = EConversationSound::None;
    // Takes back the popup set above; the buzz still appears in the window and the log.
    effects.m_Popup.reset();
    effects.m_StatusText = std::to_string(m_HeldBuzzes) + (m_HeldBuzzes == 1 ? " more buzz from " : " more buzzes from ") +
                           m_Contact->GetAlias();
}

CConversationEffects CConversationModel::OnWhiteboardApplied(bool changed, bool whiteboardShown)
{
    CConversationEffects effects;
    // With the whiteboard open the user sees the change directly, and after the one notice further
    // changes stay quiet.
    if (whiteboardShown || m_WhiteboardNoticeShown)
        return effects;
    // Set before the test of `changed`, so a command that altered nothing still counts as an
    // arrival, except from the system contact.
    effects.m_MessageArrived = m_Contact->GetUserId() != SystemContactId;
    if (!changed)
        return effects;
    const CConversationSettings settings = ReadSettings();
    const bool nothingYet = m_ReceivedCount == 0 && m_SentCount == 0;
    effects.m_Sound = nothingYet && settings.m_NewConversationSound ? EConversationSound::None
                                                                    : EConversationSound::Received;
    // Opening the whiteboard replaces the notice, so m_WhiteboardNoticeShown stays unset and
    // closing it later lets the next change open it again.
    if (settings.m_WhiteboardOpenAuto) {
        effects.m_ShowWhiteboard = true;
        return effects;
    }
    effects.m_Line = NoticeLine(m_Contact->GetAlias() +
                                    " has changed the whiteboard. You can open the whiteboard from the Conversation "
                                    "menu or by using the toolbar button.",
                                Now());
    m_WhiteboardNoticeShown = true;
    effects.m_Flash = true;
    return effects;
}

void CConversationModel::ReceiveIcon(const CXmlNode& root, CConversationEffects& effects)
{
    const CXmlNode* form = FirstChildElement(root);
    if (!form)
        return;
    const CConversationSettings settings = ReadSettings();
    // Widened to 64 bits so that adding 1 to the largest 32-bit timestamp cannot overflow. The
    // stored value encodes the last answer, see ResolveIcon.
    const std::int64_t stored = m_Contact->GetIconTimestamp();
    if (form->GetName() == "IconTimestamp") {
        m_PeerEngaged = true;
        const std::int64_t announced = ReadIconTimestamp(ElementText(*form));
        // An older announcement is not fetched, nor, while icons are stored, is one exactly 1
        // above the stored value, which marks an icon already accepted.
        if (announced >= stored && (!settings.m_StoreIcons || announced != stored + 1))
            Send(BuildConversationRequest(ConvReq::SendIcon), m_Variant.m_QueueNotices);
    } else if (form->GetName() == "Icon") {
        m_PeerEngaged = true;
        std::optional<std::vector<std::uint8_t>> png = ReadIconPng(ElementText(*form));
        // Data that yields no PNG makes no offer and leaves the stored timestamp as it was.
        if (!png)
            return;
        CIconOffer offer;
        offer.m_Png = std::move(*png);
        offer.m_Timestamp = ReadIconTimestamp(ChildElementText(root, "IconTimestamp"));
        // "Never show" declines what arrives unasked as well.
        if (settings.m_IconOnList == 2)
            offer.m_Decision = EIconDecision::Decline;
        else if (settings.m_IconOnList == 1 && offer.m_Timestamp != stored + 1)
            offer.m_Decision = EIconDecision::Ask;
        else
            offer.m_Decision = EIconDecision::Accept;
        effects.m_IconOffer = std::move(offer);
    }
}

// Carries out the answer to an offer and records it in the contact's timestamp. Accepting an icon
// stamped 100 stores 99, so a later announcement of 100 equals stored + 1 and is known. Declining
// stores 101, so 100 counts as older and is not requested again.
CConversationEffects CConversationModel::ResolveIcon(const CIconOffer& offer, EIconAnswer answer)
{
    CConversationEffects effects;
    if (answer == EIconAnswer::AcceptAlways)
        effects.m_IconOnList = 0;
    if (answer == EIconAnswer::DeclineNever) {
        effects.m_IconOnList = 2;
        effects.m_RemoveIconPane = true;
    }
    if (answer == EIconAnswer::Accept || answer == EIconAnswer::AcceptAlways) {
        m_Contact->SetIcon(offer.m_Png);
        m_Contact->SetIconTimestamp(offer.m_Timestamp - 1);
        effects.m_ShowIcon = true;
    } else {
        m_Contact->SetIconTimestamp(offer.m_Timestamp + 1);
    }
    const CConversationSettings settings = ReadSettings();
    // The file name is returned for a declined icon too, since the timestamp has changed in either
    // case.
    if (settings.m_StoreIcons && settings.m_IconStoreExists)
        effects.m_IconFile = IconFileName(m_Contact->GetUsername());
    return effects;
}

std::string CConversationModel::ClearContactIcon()
{
    m_Contact->SetIcon({});
    // Adding 2 turns "accepted" into "declined": 99, stored for an accepted icon 100, becomes 101,
    // so the cleared icon is not fetched again when announced. The sum is made in 64 bits and
    // capped at the 32-bit maximum.
    const std::int64_t cleared = static_cast<std::int64_t>(m_Contact->GetIconTimestamp()) + 2;
    m_Contact->SetIconTimestamp(static_cast<std::int32_t>(std::min<std::int64_t>(cleared, 0x7fffffff)));
    return IconFileName(m_Contact->GetUsername());
}

// Empty when nothing of the username survives sanitising, so that no file called just ".png"
// results.
std::string CConversationModel::IconFileName(const std::string& username)
{
    const std::string name = SanitizeFileName(username);
    return name.empty() ? std::string() : name + ".png";
}

void CConversationModel::ReceiveStatus(const std::string& value, CConversationEffects& effects)
{
    // Has to come before the branches: the OpenAck answers below pass through SendStatusNotice,
    // which sends nothing to a peer not engaged. The two closing values take the mark away again.
    m_PeerEngaged = true;
    if (value == ConvStat::Typing) {
        SetTypingState(ETypingState::Typing, effects);
    } else if (value == ConvStat::StoppedTyping) {
        SetTypingState(ETypingState::StoppedTyping, effects);
    } else if (value == ConvStat::Close) {
        m_PeerEngaged = false;
        SetTypingState(ETypingState::Closed, effects);
    } else if (value == ConvStat::CloseSilent) {
        m_PeerEngaged = false;
    } else if (value == ConvStat::Open) {
        SetTypingState(ETypingState::Opened, effects);
        // An arriving OpenAck matches no branch here and is not answered, so two clients do not
        // acknowledge each other endlessly.
        SendStatusNotice(ConvStat::OpenAck);
    } else if (value == ConvStat::OpenSilent) {
        SendStatusNotice(ConvStat::OpenAck);
    } else if (value == ConvStat::Return) {
        SetTypingState(ETypingState::Returned, effects);
    } else if (value == ConvStat::Leave) {
        SetTypingState(ETypingState::LookedElsewhere, effects);
    } else if (value == ConvStat::NoMore) {
        SetTypingState(ETypingState::None, effects);
    }
}

void CConversationModel::ReceiveReceipt(const CXmlNode& root, CConversationEffects& effects)
{
    const std::string text = ElementText(root);
    if (StartsWith(text, "recv")) {
        // The number is read like a message's: one outside 0..MaxMessageCount, or no number at all,
        // makes the whole receipt void (it would otherwise go into the status bar as it stands).
        const std::string written = text.substr(text.find('v') + 1);
        const std::optional<std::int64_t> number = ReadDecimal(written);
        if (!written.empty() && (!number || *number < 0 || *number > MaxMessageCount))
            return;
        const std::string alias = m_Contact->GetAlias();
        effects.m_StatusText = written.empty() ? "Mass message received by " + alias
                                               : "Message " + std::to_string(*number) + " received by " + alias;
        // A receipt shows that the contact's window is there after all, so a display of "closed"
        // is corrected.
        if (m_TypingState == ETypingState::Closed)
            SetTypingState(ETypingState::Opened, effects);
    }
    std::string upnum;
    // Read for other codes as well, not only "recv". The peer reports its count from before this
    // message, hence the + 1: an upnum of 9 makes the sent count 10 and the next message number
    // 11.
    if (root.GetPropVal("upnum", &upnum) && !upnum.empty())
        if (const std::optional<std::int32_t> count = ReadUpdatedCount(upnum))
            m_SentCount = *count + 1;
}

void CConversationModel::ReceiveFileNotice(const CXmlNode& root, CConversationEffects& effects) const
{
    for (const CXmlNode* child = root.GetChildren(); child; child = child->GetNext()) {
        if (child->GetKind() != CXmlNode::Element ||
            std::find(std::begin(kFileNoticeKinds), std::end(kFileNoticeKinds), child->GetName()) ==
                std::end(kFileNoticeKinds))
            continue;
        const std::string text = ElementText(*child);
        // The first element of a known kind decides; if it is empty, later ones are not tried.
        if (text.empty())
            return;
        effects.m_Line = NoticeLine(text, Now());
        if (child->GetName() == kReceiveFinished) {
            effects.m_Flash = true;
            effects.m_MessageArrived = true;
        }
        return;
    }
}

void CConversationModel::OnPeerDisconnected()
{
    // Clearing these lets the next connection start afresh: notices wait for new engagement, and
    // the icon timestamp may be requested once more. The message counts are kept.
    m_TypingState = ETypingState::None;
    m_PeerEngaged = false;
    m_IconRequested = false;
}

// ---- typing ----

bool CTypingNotices::OnInputChanged(std::size_t characters, std::int64_t now)
{
    // Noted on every change, even when no notice is due, because OnTimer measures the pause from
    // the last key.
    m_LastKeyTime = now;
    // True is returned once per spell of typing, when the text first exceeds the threshold; with a
    // threshold of 3 that is the fourth character.
    if (m_TypingSent || characters <= m_Threshold)
        return false;
    m_TypingSent = true;
    return true;
}

bool CTypingNotices::OnTimer(std::int64_t now)
{
    // A pause of exactly PauseSeconds does not end the typing yet.
    if (now - m_LastKeyTime <= PauseSeconds)
        return false;
    return Stop();
}

// Tells whether a typing notice was outstanding and clears it, so a second call returns false and
// the caller sends at most one StoppedTyping for each Typing.
bool CTypingNotices::Stop()
{
    const bool wasSent = m_TypingSent;
    m_TypingSent = false;
    return wasSent;
}

int SendWindowNotice(const std::vector<CConversationModel*>& conversations, CConversationModel* current,
                     const std::string& value)
{
    // Only returning to or leaving the window concerns all its conversations, and only if the
    // current one's variant wants that; other values go to the current conversation alone.
    const bool everyone = current && current->GetVariant().m_WindowWideNotices &&
                          (value == ConvStat::Return || value == ConvStat::Leave);
    int sent = 0;
    if (everyone) {
        // Null entries are skipped, and conversations whose own gates refuse the notice are not
        // counted.
        for (CConversationModel* conversation : conversations)
            sent += conversation && conversation->SendStatusNotice(value);
    } else if (current) {
        sent += current->SendStatusNotice(value);
    }
    return sent;
}

// ---- texts ----

std::string FormatOfflineResult(std::int32_t result, const std::string& number, const std::string& alias)
{
    // A mass message goes out with an empty "Number"; "0" marks one as well.
    const std::string subject = number.empty() || number == "0" ? "Mass message" : "Message";
    if (result == 0)
        return subject + " FAILED; could not send as offline message";
    // Only -1 and -2 stand for an offline message; every other value except 0 is worded as sent
    // through the server.
    if (result == -1 || result == -2)
        return subject + " sent as offline message for " + alias;
    return subject + " sent through server to " + alias;
}

// Expects the contact to hold its new state already, with WasAway telling the one before. Away is
// tested before online, so an away contact is not announced as logged in: away now and before
// gives "posted a new away message.", online after away gives "returned."
std::string FormatPresenceLine(const CContact& contact)
{
    const std::string alias = contact.GetAlias();
    if (contact.IsAway())
        return alias + (contact.WasAway() ? " posted a new away message." : " went away.");
    if (contact.IsOnline())
        return alias + (contact.WasAway() ? " returned." : " logged in.");
    return alias + (contact.IsDetached() ? " detached." : " logged off.");
}
