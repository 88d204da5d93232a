/*
 * Decides what one conference does on the user's actions, on elements from peers and on connection
 * changes, without touching a window. The members form a tree through m_Inviter: reports climb
 * from invitee to host as "...ToHost" elements, the root applies them, and the result comes down
 * through SendToInvitees. What the window has to do is collected as an ordered list of effects,
 * while messages to peers leave at once through m_Environment.m_Send. OpenAsHost or OpenAsGuest
 * comes first; a guest stays unconfirmed until an Enter about the account itself arrives.
 */
#include "conversations/ConferenceModel.h"

#include "conversations/ChatInputRules.h"
#include "conversations/ConversationElements.h"
#include "core/XmlDocument.h"
#include "core/XmlMessage.h"
#include "peer/BlockCodec.h"
#include "peer/PeerMessageCodec.h"

#include <algorithm>
#include <ctime>
#include <iterator>

namespace {

// Indexed by the numeric value of the state, so the entries must stay in the order of
// EConferenceMemberState. Several states share a text, so a state cannot be found again from its
// text.
constexpr const char* kStateTexts[] = {"Pending", "Joined", "Declined",   "Connecting", "No DC",
                                       "Closed",  "Pending", "Old Client", "Declined"};

constexpr const char* kUnknownInviter = "Unknown";
// The trailing blank belongs to the command: "/mean" does not match.
constexpr const char* kMeCommand = "/me ";

// Replaces while the result stays within `limit` bytes; later occurrences are left as they are.
std::string ReplaceAll(const std::string& text, const std::string& what, const std::string& with, std::size_t limit)
{
    std::string out;
    std::size_t from = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, from)) {
        // The sum is the final length if this were the last replacement. Replacing "/me " by
        // "Robert " in "/me a /me b" with a limit of 15 gives 14 the first time and is done; the
        // second time it gives 7 + 2 + 7 + 1 = 17, so the rest is copied and the result is "Robert
        // a /me b".
        if (out.size() + (at - from) + with.size() + (text.size() - at - what.size()) > limit)
            break;
        out.append(text, from, at - from);
        out += with;
        // The search goes on in the source text behind the match, so a name that itself contains
        // the searched text is not expanded again.
        from = at + what.size();
    }
    out.append(text, from, std::string::npos);
    return out;
}

bool StartsWith(const std::string& text, const char* prefix)
{
    // Searching backwards from position 0 tests the start alone instead of scanning the whole
    // text.
    return text.rfind(prefix, 0) == 0;
}

} // namespace

const char* ConferenceStateText(EConferenceMemberState state)
{
    const auto index = static_cast<std::size_t>(state);
    // A value outside the table gives an empty text instead of reading past its end.
    return index < std::size(kStateTexts) ? kStateTexts[index] : "";
}

std::string FormatConferenceText(const char* pattern, const std::string& value)
{
    std::string text = pattern;
    // One placeholder is filled, "%s" before "%d", and the inserted value is not scanned. A member
    // whose name contains "%s" therefore appears as written, which a printf-style call on such
    // text would not ensure.
    std::size_t at = text.find("%s");
    if (at == std::string::npos)
        at = text.find("%d");
    if (at != std::string::npos)
        text.replace(at, 2, value);
    return text;
}

// m_HostId is read from m_Identity because the parameter has already been moved from. This relies
// on m_Identity being declared before m_HostId in the class, as members are initialised in
// declaration order.
CConferenceModel::CConferenceModel(CConferenceIdentity identity, CConferenceEnvironment environment)
    : m_Identity(std::move(identity)), m_Environment(std::move(environment)), m_HostId(m_Identity.m_OwnId)
{
}

// ---- Opening ----

CConferenceEffects CConferenceModel::OpenAsHost()
{
    CConferenceEffects effects;
    m_HostId = GetOwnId();
    // Has to be set before AddMember, which would otherwise take the account's own record as a
    // host's confirmation, add the notice and announce members.
    m_Confirmed = true;
    const ContactPtr self = FindContact(GetOwnId());
    const std::string display = self && !self->IsTemporary() ? self->GetAlias() : GetOwnUsername();
    // The account is entered as its own inviter, which is how the walks through the tree recognise
    // a top.
    AddMember(GetOwnId(), GetOwnUsername(), display, EConferenceMemberState::Joined, GetOwnId(), effects);
    return effects;
}

CConferenceEffects CConferenceModel::OpenAsGuest(std::int32_t hostId, const std::string& hostName)
{
    CConferenceEffects effects;
    // A missing host, or the account itself as host, leaves the model untouched and gives no
    // effects.
    if (hostId <= 0 || hostId == GetOwnId())
        return effects;
    m_HostId = hostId;
    m_Confirmed = false;
    const ContactPtr host = FindContact(hostId);
    const std::string username = host ? host->GetUsername() : hostName;
    // The host is recorded as its own inviter, since nothing is known yet of who stands above it.
    // The account gets no record here; its own follows with the host's Enter, and that Enter is
    // what confirms the join.
    AddMember(hostId, username, username, EConferenceMemberState::Joined, hostId, effects);
    Add(effects, EConferenceEffect::Notice, 0, ConferenceText::Waiting);
    return effects;
}

// ---- Queries ----

const CConferenceMember* CConferenceModel::FindMember(std::int32_t userId) const
{
    return Member(userId);
}

std::vector<const CConferenceMember*> CConferenceModel::GetMembers() const
{
    std::vector<const CConferenceMember*> members;
    members.reserve(m_Members.size());
    for (const auto& entry : m_Members)
        members.push_back(&entry.second);
    // The records are keyed by user id, so the order of entry has to be restored from m_Sequence.
    // The vector is a snapshot of pointers: each stays valid until its record is erased.
    std::sort(members.begin(), members.end(),
              [](const CConferenceMember* a, const CConferenceMember* b) { return a->m_Sequence < b->m_Sequence; });
    return members;
}

std::string CConferenceModel::GetInvitedByText(const CConferenceMember& member) const
{
    // The contact's alias comes first, then the name under which the inviter is listed here; an
    // inviter with neither is shown as unknown.
    if (const ContactPtr contact = FindContact(member.m_Inviter))
        return contact->GetAlias();
    if (const CConferenceMember* inviter = Member(member.m_Inviter))
        return inviter->m_DisplayName;
    return kUnknownInviter;
}

std::string CConferenceModel::GetHostName() const
{
    if (IsRoot())
        return GetOwnUsername();
    const CConferenceMember* host = Member(m_HostId);
    return host ? host->m_Username : std::string();
}

bool CConferenceModel::IsMember(std::int32_t userId) const
{
    const CConferenceMember* member = Member(userId);
    // The host counts as a member whatever its record says, even when it has none.
    return userId == m_HostId || (member && member->m_State == EConferenceMemberState::Joined);
}

bool CConferenceModel::HasInvitees() const
{
    return !Invitees().empty();
}

bool CConferenceModel::CanKick(std::int32_t userId) const
{
    const CConferenceMember* member = Member(userId);
    // Just the account's direct, joined invitees can be removed. The test for the own id is needed
    // at the root, where the account is its own inviter and would pass the others.
    return member && member->m_State == EConferenceMemberState::Joined && member->m_Inviter == GetOwnId() &&
           userId != GetOwnId() && userId != m_HostId;
}

void CConferenceModel::KeepSelfInviteGroupIn(const std::vector<std::string>& groups)
{
    // A group that no longer exists is forgotten, after which IsListedTo goes by the general
    // settings again.
    if (std::find(groups.begin(), groups.end(), m_SelfInviteGroup) == groups.end())
        m_SelfInviteGroup.clear();
}

bool CConferenceModel::IsListedTo(const CContact& requester) const
{
    // A chosen group overrides the settings altogether: a requester from another group is refused
    // even when self-invitation is generally allowed.
    if (!m_SelfInviteGroup.empty()) {
        const std::string group =
            m_Environment.m_GroupOfAlias ? m_Environment.m_GroupOfAlias(requester.GetAlias()) : std::string();
        return group == m_SelfInviteGroup;
    }
    const CConferenceSettings settings = ReadSettings();
    // With self-invitation allowed and limited to contacts, a temporary contact fails both halves
    // of the bracket and is refused; without that limit it passes.
    return settings.m_AllowSelfInvite && (!requester.IsTemporary() || !settings.m_AllowSelfInviteContactsOnly);
}

// ---- What the user does ----

CConferenceEffects CConferenceModel::InviteContacts(const std::vector<ContactPtr>& contacts)
{
    // Starts an invitation but does not send it yet. The record goes from Connecting to
    // AwaitingCapability once the peer is connected, OnCapabilityAnswer then sends the invitation
    // and sets Invited, and OnResponse handles the reply.
    CConferenceEffects effects;
    for (const ContactPtr& contact : contacts) {
        if (!contact || contact->GetUserId() == GetOwnId() || contact->GetUserId() <= 0 || !contact->IsOnline())
            continue;
        const std::int32_t userId = contact->GetUserId();
        const std::string username = contact->GetUsername();
        // The row is still added, so the user sees why nobody was invited, but nothing is sent.
        if (m_Environment.m_IsPeerUnreachable && m_Environment.m_IsPeerUnreachable(userId)) {
            AddMember(userId, username, username, EConferenceMemberState::NoDirectConnection, GetOwnId(), effects);
            continue;
        }
        CConferenceMember* member =
            AddMember(userId, username, username, EConferenceMemberState::Connecting, GetOwnId(), effects);
        // AddMember gives null when the conference is full; such a contact is passed over without
        // a message.
        if (!member)
            continue;
        // An answer to an earlier invitation must not count for this one. The flag is raised again
        // when the new invitation leaves.
        member->m_AnswerAwaited = false;
        Send(userId, BuildConferenceCapabilityRequest(), true);
        // With the connection already up there is no connect event to wait for, and in the state
        // Connecting the capability answer would be ignored.
        if (m_Environment.m_IsPeerConnected && m_Environment.m_IsPeerConnected(userId))
            SetState(*member, EConferenceMemberState::AwaitingCapability, effects);
    }
    return effects;
}

// Moves the account, together with the branch below it, under another host and waits for
// confirmation anew.
CConferenceEffects CConferenceModel::Rejoin(std::int32_t hostId, const std::string& hostName)
{
    CConferenceEffects effects;
    if (hostId <= 0 || hostId == GetOwnId())
        return effects;
    Add(effects, EConferenceEffect::Notice, 0, ConferenceText::WaitingAgain);
    // The old host's fragment is told the account left it: until then the root holds it Joined
    // there, and no other branch may enter it.
    if (m_Confirmed && !IsRoot() && m_HostId != hostId)
        SendStatus(m_HostId, ConferenceKind::StatusToHost, {GetOwnId(), GetOwnUsername(), ConferenceExit, m_HostId});
    // These two change after the Exit above, which has to go to the old host and name it as
    // originator. Clearing the flag lets the new host's Enter run Confirm again, which announces
    // the branch.
    m_Confirmed = false;
    m_HostId = hostId;
    // Without a record of the new host its notices would count as a stranger's and the join
    // could never be confirmed.
    const ContactPtr host = FindContact(hostId);
    const CConferenceMember* known = Member(hostId);
    // The name already on record wins, then the contact's, then the one the caller passed.
    const std::string username = known ? known->m_Username : host ? host->GetUsername() : hostName;
    AddMember(hostId, username, username, EConferenceMemberState::Joined, hostId, effects);
    if (CConferenceMember* self = Member(GetOwnId())) {
        // The own record moves under the new host, so climbing from the branch below no longer
        // leads to the old one.
        self->m_Inviter = hostId;
        Add(effects, EConferenceEffect::RowChanged, GetOwnId());
    }
    const CConferenceStatus enter{GetOwnId(), GetOwnUsername(), ConferenceEnter, hostId};
    // The invitees get an Enter that names the new inviter. They know the account as joined
    // already, so ApplyStatus moves it in their trees without a new "joined" line.
    SendToInvitees([&] { return BuildConferenceStatus(ConferenceKind::Status, enter); }, true);
    Add(effects, EConferenceEffect::Raise);
    return effects;
}

CConferenceEffects CConferenceModel::Kick(std::int32_t userId)
{
    CConferenceEffects effects;
    if (!CanKick(userId))
        return effects;
    CConferenceMember& member = *Member(userId);
    // The removed member is told that the account, its host, has left. Its client then runs
    // TakeOverAsHost and keeps its own invitees as a separate conference.
    SendStatus(userId, ConferenceKind::Status, {GetOwnId(), GetOwnUsername(), ConferenceExit, GetOwnId()});
    SetState(member, EConferenceMemberState::Closed, effects);
    // Reports the removal upwards so that the root can spread it. At the root m_HostId is the
    // account itself, which IsInviteeSender accepts as a sender there, so the report takes the
    // same path as any other.
    SendStatus(m_HostId, ConferenceKind::StatusToHost,
               {member.m_UserId, member.m_Username, ConferenceExit, member.m_Inviter});
    return effects;
}

CConferenceEffects CConferenceModel::CleanList()
{
    CConferenceEffects effects;
    // The loop runs over a separate vector, so erasing from m_Members does not disturb it. Joined
    // members and those with an invitation under way stay.
    for (const CConferenceMember* member : GetMembers()) {
        switch (member->m_State) {
        case EConferenceMemberState::Declined:
        case EConferenceMemberState::NoDirectConnection:
        case EConferenceMemberState::Closed:
        case EConferenceMemberState::OldClient:
        case EConferenceMemberState::OtherHost: {
            // Copied because the erase destroys the record that member points to, and the effect
            // still needs the id.
            const std::int32_t userId = member->m_UserId;
            m_Members.erase(userId);
            Add(effects, EConferenceEffect::RowRemoved, userId);
            break;
        }
        default:
            break;
        }
    }
    return effects;
}

// Judges the input without sending or changing anything; the caller acts on the result and hands
// m_Text to SendText.
CConferenceSendCheck CConferenceModel::CheckSend(const std::string& input) const
{
    CConferenceSendCheck check;
    const std::string text = CleanOutgoingText(input);
    // "@" comes before the test for confirmation, so "@Ann" can open a conversation with Ann while
    // the account still waits for the host. The alias must match a contact that is not temporary,
    // otherwise the input is refused.
    if (!text.empty() && text[0] == '@') {
        const std::string alias = text.substr(1);
        const ContactPtr contact =
            m_Environment.m_FindContactByAlias ? m_Environment.m_FindContactByAlias(alias) : nullptr;
        if (contact && !contact->IsTemporary()) {
            check.m_Result = CConferenceSendCheck::OpenConversation;
            check.m_Contact = contact;
        } else {
            check.m_Result = CConferenceSendCheck::Refused;
            check.m_StatusText = FormatConferenceText(ConferenceText::NotAContact, alias);
        }
        return check;
    }
    if (text.empty())
        return check;
    if (!m_Confirmed) {
        check.m_Result = CConferenceSendCheck::Refused;
        check.m_StatusText = ConferenceText::NotConfirmed;
        return check;
    }
    // The password is looked for in the text as it will go out, after the macros.
    const CConferenceSettings settings = ReadSettings();
    check.m_Text =
        settings.m_MacrosDisabled || !m_Environment.m_ExpandOutgoing ? text : m_Environment.m_ExpandOutgoing(text);
    const EPasswordSend password =
        m_Environment.m_CheckPassword ? m_Environment.m_CheckPassword(check.m_Text) : EPasswordSend::Send;
    if (password == EPasswordSend::Refuse) {
        check.m_Result = CConferenceSendCheck::Refused;
        check.m_StatusText = ConferenceText::Blocked;
        // A refused text is not handed back, so a caller that overlooks the result has nothing to
        // send. For AskPassword the text stays, ready for when the user agrees.
        check.m_Text.clear();
        return check;
    }
    check.m_Result = password == EPasswordSend::Ask ? CConferenceSendCheck::AskPassword : CConferenceSendCheck::Send;
    return check;
}

// Expects the text that CheckSend prepared: macros, password and confirmation are not looked at
// again here.
CConferenceEffects CConferenceModel::SendText(const std::string& text)
{
    CConferenceEffects effects;
    const CConferenceSettings settings = ReadSettings();
    // The line is not shown yet. It goes to the host, and the sender sees it when it comes back
    // down and reaches ShowMessage, so all members get lines in the order the root gives them.
    SendInEnvelope(m_HostId,
                   BuildConferenceText(ConferenceKind::MessageToHost, {GetOwnId(), GetOwnUsername(), text}), true);
    // The counter stops at the maximum instead of overflowing.
    m_SentCount = std::min(m_SentCount + 1, MaxMessageCount);
    Add(effects, EConferenceEffect::StatusText, 0,
        FormatConferenceText(IsRoot() ? ConferenceText::SentAtRoot : ConferenceText::SentToHost,
                             std::to_string(m_SentCount)));
    // Own links are recorded here because ShowMessage records those of other members alone.
    if (settings.m_UrlHistory && settings.m_UrlHistoryOwn) {
        CConferenceEffect urls;
        urls.m_Kind = EConferenceEffect::UrlHistory;
        urls.m_Text = text;
        urls.m_Name = GetOwnUsername();
        effects.push_back(urls);
    }
    Add(effects, EConferenceEffect::ClearInput);
    if (settings.m_Away && settings.m_ComeOutOfAway)
        Add(effects, EConferenceEffect::GoOnline);
    Add(effects, EConferenceEffect::SentSound);
    return effects;
}

// Works on the input without sending it: either a conversation to open or a replacement text,
// never both. Here the start of an alias is enough after "@", while CheckSend looks up the whole
// alias.
CConferenceComposition CConferenceModel::ComposeInput(const std::string& input) const
{
    CConferenceComposition composition;
    if (!input.empty() && input[0] == '@' && m_Environment.m_FindContactByAliasPrefix) {
        const ContactPtr contact = m_Environment.m_FindContactByAliasPrefix(input.substr(1));
        if (contact && !contact->IsTemporary()) {
            composition.m_OpenConversation = contact;
            return composition;
        }
    }
    if (ReadSettings().m_MacrosDisabled || !m_Environment.m_ExpandOutgoing)
        return composition;
    const std::string expanded = m_Environment.m_ExpandOutgoing(input);
    // Left unset when the macros change nothing, so the caller need not rewrite the input.
    if (expanded != input)
        composition.m_ReplaceInput = expanded;
    return composition;
}

// Takes ownership of the command and gives it the name and author that OnWhiteboardToHost expects.
// It is not queued, unlike text and status notices.
void CConferenceModel::SendWhiteboard(std::unique_ptr<CXmlNode> command)
{
    if (!command || command->GetKind() != CXmlNode::Element)
        return;
    command->SetName(ConferenceKind::WhiteboardToHost);
    SetBuddyId(*command, GetOwnId());
    SendInEnvelope(m_HostId, std::move(command), false);
}

void CConferenceModel::Leave()
{
    if (!m_Confirmed)
        return;
    // Cleared first, so a second call ends at the test above and the Exit is not sent twice.
    m_Confirmed = false;
    const CConferenceStatus exit{GetOwnId(), GetOwnUsername(), ConferenceExit, m_HostId};
    if (!IsRoot())
        SendStatus(m_HostId, ConferenceKind::StatusToHost, exit);
    // For the invitees the account is the host, so this Exit makes each of them take over its own
    // branch.
    SendToInvitees([&] { return BuildConferenceStatus(ConferenceKind::Status, exit); }, true);
}

// ---- What arrives ----

CConferenceEffects CConferenceModel::Receive(std::int32_t senderId, const CXmlNode& root)
{
    CConferenceEffects effects;
    // Senders without a valid id and roots that are not elements are ignored; the id 0 stands for
    // no user throughout.
    if (senderId <= 0 || root.GetKind() != CXmlNode::Element)
        return effects;
    // Handled before the envelope test because a capability answer comes without an envelope and
    // names no room.
    if (root.GetName() == ConferenceKind::CapabilityAnswer) {
        OnCapabilityAnswer(senderId, root, effects);
        return effects;
    }
    if (root.GetName() != ConferenceKind::Envelope || root.GetPropVal("ID", std::string()) != GetRoomId())
        return effects;
    CConferenceMember* sender = Member(senderId);
    if (!sender) {
        ReceiveFromNonMember(senderId, root, effects);
        return effects;
    }
    const CXmlNode* child = ConferenceEnvelopeChild(root);
    if (!child)
        return effects;
    const std::string& kind = child->GetName();
    // What comes down the tree is accepted from the current host alone, and the root accepts none
    // of it. What climbs up is checked in the handlers, which ask whether the sender is an invitee
    // and speaks for its own branch.
    const bool fromHost = !IsRoot() && senderId == m_HostId;
    if (kind == ConferenceKind::Response)
        OnResponse(*sender, ElementText(*child), effects);
    else if (kind == ConferenceKind::StatusToHost)
        OnStatusToHost(senderId, *child, effects);
    else if (kind == ConferenceKind::Status && fromHost)
        ApplyStatus(ReadConferenceStatus(*child), effects);
    else if (kind == ConferenceKind::MessageToHost)
        OnMessageToHost(senderId, *child, effects);
    else if (kind == ConferenceKind::Message && fromHost)
        ShowMessage(ReadConferenceText(*child), effects);
    else if (kind == ConferenceKind::WhiteboardToHost)
        OnWhiteboardToHost(senderId, *child, effects);
    else if (kind == ConferenceKind::Whiteboard && fromHost)
        HandleWhiteboard(*child, effects);
    else if (kind == ConferenceKind::InviteMe)
        OnInviteMe(senderId, effects);
    return effects;
}

void CConferenceModel::ReceiveFromNonMember(std::int32_t senderId, const CXmlNode& root, CConferenceEffects& effects)
{
    const CXmlNode* child = ConferenceEnvelopeChild(root);
    // An envelope without a child gives an empty kind and is answered with an Exit like any other
    // unexpected element.
    const std::string kind = child ? child->GetName() : std::string();
    if (kind == ConferenceKind::InviteMe) {
        OnInviteMe(senderId, effects);
        return;
    }
    // An Exit is itself a status notice: answering one would let two strangers answer each
    // other for ever.
    if (kind == ConferenceKind::Status || kind == ConferenceKind::StatusToHost)
        return;
    AnswerExit(senderId);
}

void CConferenceModel::OnCapabilityAnswer(std::int32_t senderId, const CXmlNode& root, CConferenceEffects& effects)
{
    CConferenceMember* member = Member(senderId);
    if (!member) {
        AnswerExit(senderId);
        return;
    }
    // Since the answer names no room, the state decides whether it is meant for this conference. A
    // repeated answer finds the state already changed and does nothing.
    if (member->m_State != EConferenceMemberState::AwaitingCapability)
        return;
    const CCapabilityAnswer answer = ReadCapabilityAnswer(root);
    // A missing version reads as 0 and is accepted; any other number marks the peer as an old
    // client. ReadCapabilityVersion stops at a limit instead of wrapping, so a huge number cannot
    // turn into 0.
    if (answer.m_Capable == "T" && answer.m_Version == 0) {
        SetState(*member, EConferenceMemberState::Invited, effects);
        // Allows one reply of joining or already being a member; OnResponse clears the flag with
        // the first answer it knows.
        member->m_AnswerAwaited = true;
        Send(senderId,
             BuildConferenceInvitation(member->m_SelfInvited, GetOwnId(), GetOwnUsername(), GetRoomId(), GetRoomName()),
             true);
    } else {
        SetState(*member, EConferenceMemberState::OldClient, effects);
    }
}

void CConferenceModel::OnResponse(CConferenceMember& sender, const std::string& answer, CConferenceEffects& effects)
{
    // Remembered before it is cleared, because the branches below still need to know whether this
    // answer was expected.
    const bool awaited = sender.m_AnswerAwaited;
    if (answer == ConferenceAnswer::Joins || answer == ConferenceAnswer::Declines ||
        answer == ConferenceAnswer::OtherHost || answer == ConferenceAnswer::AlreadyMember)
        sender.m_AnswerAwaited = false;
    if (answer == ConferenceAnswer::Joins) {
        // Without an open invitation a user cannot enter by sending "T", nor enter again by
        // repeating it.
        if (!awaited)
            return;
        // The newcomer joins under the account, wherever the tree had it before.
        sender.m_Inviter = GetOwnId();
        // The newcomer first learns who is already there, in the order they entered and with their
        // inviters, so that it can build the same tree.
        for (const CConferenceMember* member : GetMembers())
            if (member->m_State == EConferenceMemberState::Joined && member->m_UserId != sender.m_UserId)
                SendStatus(sender.m_UserId, ConferenceKind::Status,
                           {member->m_UserId, member->m_Username, ConferenceEnter, member->m_Inviter});
        // The newcomer is not marked Joined here. At the root ApplyStatus does it at once;
        // elsewhere the Enter climbs to the root and the state changes when it comes back down.
        const CConferenceStatus enter{sender.m_UserId, sender.m_Username, ConferenceEnter, sender.m_Inviter};
        if (IsRoot())
            ApplyStatus(enter, effects);
        else
            SendStatus(m_HostId, ConferenceKind::StatusToHost, enter);
    } else if (answer == ConferenceAnswer::Declines) {
        // A late refusal must not throw out someone who is already in the conference.
        if (IsMember(sender.m_UserId))
            return;
        SetState(sender, EConferenceMemberState::Declined, effects);
        Add(effects, EConferenceEffect::Flash);
        Add(effects, EConferenceEffect::Notice, 0, FormatConferenceText(ConferenceText::Declined, sender.m_Username));
    } else if (answer == ConferenceAnswer::OtherHost) {
        SetState(sender, EConferenceMemberState::OtherHost, effects);
        Add(effects, EConferenceEffect::Flash);
        Add(effects, EConferenceEffect::Notice, 0,
            FormatConferenceText(ConferenceText::OtherHost, sender.m_Username));
    } else if (answer == ConferenceAnswer::AlreadyMember) {
        // As with joining, this answer sets Joined and so needs an open invitation. It changes the
        // local record alone; no Enter is sent up or down.
        if (!awaited)
            return;
        Add(effects, EConferenceEffect::Notice, 0,
            FormatConferenceText(ConferenceText::AlreadyMember, sender.m_Username));
        SetState(sender, EConferenceMemberState::Joined, effects);
    }
}

// Checks what an invitee reports about its branch before it climbs further. At each level the
// sender may speak for itself and for those below it.
void CConferenceModel::OnStatusToHost(std::int32_t senderId, const CXmlNode& element, CConferenceEffects& effects)
{
    // An invitee that is out speaks for nobody, not even for itself.
    if (!IsInviteeSender(senderId) || Member(senderId)->m_State != EConferenceMemberState::Joined)
        return;
    const CConferenceStatus status = ReadConferenceStatus(element);
    if (status.m_Action == ConferenceEnter) {
        if (status.m_UserId == senderId) {
            // A newcomer's own Enter must name the account as its inviter.
            if (status.m_Originator != GetOwnId())
                return;
        } else {
            // With invitees 2 and 3, and 4 joined under 3, an Enter for 4 sent by 2 is dropped, so
            // no branch can pull a member out of another. An Enter for a new user 5 with
            // originator 2 passes, because 2 belongs to its own branch.
            const CConferenceMember* subject = Member(status.m_UserId);
            if (subject && subject->m_State == EConferenceMemberState::Joined &&
                !IsInBranch(status.m_UserId, senderId))
                return;
            if (!IsInBranch(status.m_Originator, senderId))
                return;
        }
    } else if (status.m_Action == ConferenceExit) {
        // An Exit is accepted for the sender itself or for someone below it.
        if (status.m_UserId != senderId && !IsInBranch(status.m_UserId, senderId))
            return;
    } else {
        return;
    }
    // Below the root nothing is applied yet. The element climbs as it came, and this client
    // changes its records when the root's notice comes down, so all follow the same decision.
    if (IsRoot())
        ApplyStatus(status, effects);
    else
        ForwardToHost(element, true);
}

void CConferenceModel::OnMessageToHost(std::int32_t senderId, const CXmlNode& element, CConferenceEffects& effects)
{
    if (!IsInviteeSender(senderId))
        return;
    const CConferenceText text = ReadConferenceText(element);
    // The author may be the sender or someone below it, so a line cannot be attributed to a member
    // of another branch.
    if (text.m_AuthorId != senderId && !IsInBranch(text.m_AuthorId, senderId))
        return;
    if (IsRoot())
        ShowMessage(text, effects);
    else
        ForwardToHost(element, true);
}

void CConferenceModel::OnWhiteboardToHost(std::int32_t senderId, const CXmlNode& element, CConferenceEffects& effects)
{
    if (!IsInviteeSender(senderId))
        return;
    // A whiteboard command names its author in an attribute, not in a child as texts do.
    const std::int32_t author = ReadConferenceUserId(element.GetPropVal("BuddyID", std::string()));
    if (author != senderId && !IsInBranch(author, senderId))
        return;
    if (IsRoot())
        HandleWhiteboard(element, effects);
    else
        ForwardToHost(element, true);
}

void CConferenceModel::OnInviteMe(std::int32_t senderId, CConferenceEffects& effects)
{
    const ContactPtr contact = FindContact(senderId);
    // The request is dropped without an answer unless the user is a known contact, online, and
    // allowed to see this conference.
    if (!contact || senderId == GetOwnId() || !contact->IsOnline() || !IsListedTo(*contact))
        return;
    CConferenceEffects invited = InviteContacts({contact});
    effects.insert(effects.end(), invited.begin(), invited.end());
    // Set after InviteContacts because the record may not exist before. That is early enough: the
    // flag is read when the capability answer arrives, and then selects the automatic kind of
    // invitation.
    if (CConferenceMember* member = Member(senderId))
        member->m_SelfInvited = true;
}

CConferenceEffects CConferenceModel::OnPeerConnected(std::int32_t userId)
{
    CConferenceEffects effects;
    CConferenceMember* member = Member(userId);
    // Matters for a pending invitation alone; a reconnecting member keeps its state.
    if (member && member->m_State == EConferenceMemberState::Connecting)
        SetState(*member, EConferenceMemberState::AwaitingCapability, effects);
    return effects;
}

CConferenceEffects CConferenceModel::OnPeerConnectFailed(std::int32_t userId)
{
    CConferenceEffects effects;
    CConferenceMember* member = Member(userId);
    if (!member || userId == GetOwnId())
        return effects;
    // Before joining, a failed connection just ends the invitation. After it, the outcome depends
    // on whether the peer is the host, a direct invitee or someone further away, whose connection
    // does not carry the tree.
    if (member->m_State == EConferenceMemberState::Connecting) {
        SetState(*member, EConferenceMemberState::NoDirectConnection, effects);
    } else if (member->m_State == EConferenceMemberState::Joined) {
        if (userId == m_HostId) {
            TakeOverAsHost(userId, EConferenceMemberState::NoDirectConnection, ConferenceExit, effects);
        } else if (member->m_Inviter == GetOwnId()) {
            // The invitee's own record stays until the root's Exit about it comes back down.
            MarkBelow({userId}, EConferenceMemberState::NoDirectConnection, false, effects);
            // The root decides here too. Its Exit comes back through ApplyStatus, which closes the
            // record and tells the others.
            SendStatus(m_HostId, ConferenceKind::StatusToHost,
                       {member->m_UserId, member->m_Username, ConferenceExit, member->m_Inviter});
        }
        Add(effects, EConferenceEffect::RowChanged, userId);
    }
    return effects;
}

CConferenceEffects CConferenceModel::OnContactChanged(std::int32_t userId)
{
    CConferenceEffects effects;
    CConferenceMember* member = Member(userId);
    const ContactPtr contact = member ? FindContact(userId) : nullptr;
    if (contact) {
        member->m_DisplayName = contact->GetAlias();
        Add(effects, EConferenceEffect::RowChanged, userId);
    }
    return effects;
}

void CConferenceModel::OnGroupRenamed(const std::string& oldName, const std::string& newName)
{
    // Without following the new name, IsListedTo would go on comparing with the old one and refuse
    // the group's members.
    if (!m_SelfInviteGroup.empty() && m_SelfInviteGroup == oldName)
        m_SelfInviteGroup = newName;
}

// ---- The protocol's steps ----

void CConferenceModel::ApplyStatus(const CConferenceStatus& status, CConferenceEffects& effects)
{
    // Where a change of membership takes effect: at the root for approved reports, elsewhere for
    // the host's notices. Each client updates its records and passes the notice to its own
    // invitees.
    if (status.m_Action == ConferenceEnter) {
        const CConferenceMember* before = Member(status.m_UserId);
        // Read before AddMember, which overwrites the state of the same record. A repeated Enter
        // then merely moves the member to another inviter, without sound or line.
        const bool wasJoined = before && before->m_State == EConferenceMemberState::Joined;
        const CConferenceMember* member = AddMember(status.m_UserId, status.m_Username, status.m_Username,
                                                    EConferenceMemberState::Joined, status.m_Originator, effects);
        if (!member)
            return;
        if (!wasJoined) {
            Add(effects, EConferenceEffect::Flash);
            if (member->m_UserId != GetOwnId())
                Add(effects, EConferenceEffect::ReceivedSound);
            AddLoggedNotice(effects, FormatConferenceText(ConferenceText::Joined, member->m_DisplayName));
        }
        // Sent for a repeated Enter too, because the branches below need the new inviter. The
        // newcomer is Joined by now, so its inviter's client sends it this notice as well, and
        // that confirms its join.
        SendToInvitees([&] { return BuildConferenceStatus(ConferenceKind::Status, status); }, true);
        return;
    }
    if (status.m_Action != ConferenceExit)
        return;
    CConferenceMember* member = Member(status.m_UserId);
    if (!member)
        return;
    Add(effects, EConferenceEffect::Flash);
    if (member->m_UserId != GetOwnId())
        Add(effects, EConferenceEffect::ReceivedSound);
    AddLoggedNotice(effects, FormatConferenceText(ConferenceText::Exited, member->m_DisplayName));
    SetState(*member, EConferenceMemberState::Closed, effects);
    // When the host goes, the account becomes the root of its own branch. TakeOverAsHost sends the
    // notices itself, hence the return.
    if (member->m_UserId == m_HostId && !IsRoot()) {
        TakeOverAsHost(member->m_UserId, EConferenceMemberState::Closed, ConferenceExit, effects);
        return;
    }
    // Whoever was below the leaver goes with it. A single Exit is passed on, since each client
    // closes that branch in its own tree.
    MarkBelow({member->m_UserId}, EConferenceMemberState::Closed, true, effects);
    // Built from the record, so the name and inviter known here go down, not those in the notice.
    // The leaver is already Closed and therefore gets no copy.
    const CConferenceStatus exit{member->m_UserId, member->m_Username, ConferenceExit, member->m_Inviter};
    SendToInvitees([&] { return BuildConferenceStatus(ConferenceKind::Status, exit); }, true);
}

void CConferenceModel::Confirm(CConferenceEffects& effects)
{
    // Set before the invitees are announced. AddMember calls this for the account's own id while
    // unconfirmed, and the flag keeps a later Enter about the account from doing it again.
    m_Confirmed = true;
    Add(effects, EConferenceEffect::Notice, 0, ConferenceText::Confirmed);
    AnnounceInvitees();
}

void CConferenceModel::AnnounceInvitees() const
{
    // Inviters before the users they invited, so that the host can place each one.
    std::vector<std::pair<std::size_t, const CConferenceMember*>> joined;
    for (const CConferenceMember* member : GetMembers()) {
        if (member->m_State != EConferenceMemberState::Joined)
            continue;
        // Counts the steps up to the top. If 9 invited 1, 1 invited 2 and 2 invited 3, the depths
        // are 0, 1, 2 and 3. The visited set ends the climb if the inviters form a circle.
        std::size_t depth = 0;
        std::set<std::int32_t> visited;
        for (const CConferenceMember* at = member; at && at->m_Inviter != at->m_UserId &&
                                                   visited.insert(at->m_UserId).second;
             at = Member(at->m_Inviter))
            ++depth;
        joined.emplace_back(depth, member);
    }
    // An Enter whose inviter the host does not know yet fails the branch test in OnStatusToHost,
    // so 2 has to be sent before 3. Equal depths keep the order of entry.
    std::stable_sort(joined.begin(), joined.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& entry : joined) {
        const CConferenceMember& member = *entry.second;
        SendStatus(m_HostId, ConferenceKind::StatusToHost,
                   {member.m_UserId, member.m_Username, ConferenceEnter, member.m_Inviter});
    }
}

void CConferenceModel::MarkBelow(const std::set<std::int32_t>& tops, EConferenceMemberState state, bool withLines,
                                 CConferenceEffects& effects)
{
    for (const CConferenceMember* found : GetMembers()) {
        // GetMembers gives read-only pointers, so the record is looked up again for writing.
        // Marking changes the state and not the inviter, so the climb stays correct while the loop
        // runs.
        CConferenceMember& member = *Member(found->m_UserId);
        const bool inConference = member.m_State == EConferenceMemberState::Joined ||
                                  member.m_State == EConferenceMemberState::NoDirectConnection;
        // A top is not marked for being a top; it is marked when its inviter is one as well, which
        // includes a top that is its own inviter. Members still being invited, or who declined,
        // keep their state.
        if (member.m_UserId == GetOwnId() || !inConference || member.m_State == state ||
            !IsUnder(member.m_UserId, tops, false))
            continue;
        SetState(member, state, effects);
        if (withLines)
            Add(effects, EConferenceEffect::Notice, 0,
                FormatConferenceText(ConferenceText::Exited, member.m_DisplayName));
    }
}

// Makes the account the root of what remains after its host is lost: its own branch.
void CConferenceModel::TakeOverAsHost(std::int32_t lostHostId, EConferenceMemberState state,
                                      const std::string& action, CConferenceEffects& effects)
{
    m_HostId = GetOwnId();
    CConferenceMember* self = Member(GetOwnId());
    // An account that was never let in has no record, no branch to lead and nobody to tell.
    if (!self)
        return;
    self->m_Inviter = GetOwnId();
    Add(effects, EConferenceEffect::RowChanged, GetOwnId());
    // Collects the lost host and everyone above it, since all that hangs on them is out of reach.
    // With 9 above 5 and 7, 5 above the account and 2 below it, losing 5 gives the chain 5 and 9.
    // Then 5, 7 and 9 are marked, while 2 stays because its climb ends at the account.
    std::set<std::int32_t> chain;
    for (const CConferenceMember* at = Member(lostHostId); at && at->m_UserId != GetOwnId();
         at = Member(at->m_Inviter)) {
        // Ends the climb at a member already seen, in case of a circle, or at a top that is its
        // own inviter.
        if (!chain.insert(at->m_UserId).second || at->m_Inviter == at->m_UserId)
            break;
    }
    MarkBelow(chain, state, false, effects);
    const CConferenceMember* lost = Member(lostHostId);
    const CConferenceStatus enter{GetOwnId(), GetOwnUsername(), ConferenceEnter, GetOwnId()};
    // Has to go out before the notice about the lost host. It moves the account to the top in the
    // invitees' trees; otherwise their MarkBelow would close the account along with everything
    // under the old host.
    SendToInvitees([&] { return BuildConferenceStatus(ConferenceKind::Status, enter); }, true);
    if (!lost)
        return;
    const CConferenceStatus about{lost->m_UserId, lost->m_Username, action, lost->m_Inviter};
    SendToInvitees([&] { return BuildConferenceStatus(ConferenceKind::Status, about); }, true);
}

void CConferenceModel::ShowMessage(const CConferenceText& text, CConferenceEffects& effects)
{
    // A line from an author without a record is neither shown nor passed on.
    CConferenceMember* author = Member(text.m_AuthorId);
    if (!author)
        return;
    // The author is told that it is out, yet the line is still shown and passed on.
    if (author->m_State != EConferenceMemberState::Joined)
        TellNotJoined(*author);
    const CConferenceSettings settings = ReadSettings();
    const std::int64_t now = Now();
    std::string shown = m_Environment.m_ExpandIncoming ? m_Environment.m_ExpandIncoming(text.m_Text) : text.m_Text;
    // The name is a peer's too: many "/me " under a long one must not grow without bound.
    if (StartsWith(shown, kMeCommand))
        shown = ReplaceAll(shown, kMeCommand, author->m_DisplayName + " ", PeerFraming::MaxMessageLength);

    author->m_MessageCount = std::min(author->m_MessageCount + 1, MaxMessageCount);
    author->m_LastMessageTime = now;
    const ContactPtr contact = FindContact(author->m_UserId);
    // An offset of 120 minutes adds 7200 seconds. An offset of -1 leaves no local time, and the
    // reset keeps one from an earlier message from standing.
    if (contact && contact->GetUtcOffsetMinutes() != -1)
        author->m_LastMessageLocalTime = now + static_cast<std::int64_t>(contact->GetUtcOffsetMinutes()) * 60;
    else
        author->m_LastMessageLocalTime.reset();
    Add(effects, EConferenceEffect::RowChanged, author->m_UserId);

    const bool own = author->m_UserId == GetOwnId();
    if (!own)
        Add(effects, EConferenceEffect::ReceivedSound);
    CConferenceEffect line;
    line.m_Kind = EConferenceEffect::Message;
    line.m_UserId = author->m_UserId;
    line.m_Username = author->m_Username;
    line.m_Name = author->m_DisplayName;
    line.m_Text = shown;
    // The count already includes this line, and the Log effect below carries the same number.
    line.m_Count = author->m_MessageCount;
    line.m_Time = now;
    line.m_Own = own;
    effects.push_back(line);
    if (!own) {
        Add(effects, EConferenceEffect::Flash);
        if (settings.m_UrlHistory) {
            CConferenceEffect urls;
            urls.m_Kind = EConferenceEffect::UrlHistory;
            urls.m_Text = shown;
            urls.m_Name = author->m_DisplayName;
            effects.push_back(urls);
        }
    }
    CConferenceEffect log;
    log.m_Kind = EConferenceEffect::Log;
    log.m_Name = author->m_DisplayName;
    log.m_Text = shown;
    log.m_Count = author->m_MessageCount;
    effects.push_back(log);

    // The received text is passed on, not the shown one: each client expands it for itself and
    // puts in its own display name for "/me ".
    SendToInvitees([&] { return BuildConferenceText(ConferenceKind::Message, text); }, true);
}

void CConferenceModel::HandleWhiteboard(const CXmlNode& command, CConferenceEffects& effects)
{
    const std::int32_t authorId = ReadConferenceUserId(command.GetPropVal("BuddyID", std::string()));
    const CConferenceMember* author = Member(authorId);
    if (!author)
        return;
    if (author->m_State != EConferenceMemberState::Joined)
        TellNotJoined(*author);
    bool changed = false;
    bool shown = false;
    // The account's own commands also come back from the root. They are passed on to the invitees
    // but not applied here again.
    if (authorId != GetOwnId()) {
        if (m_Environment.m_ApplyWhiteboard) {
            const CWhiteboardOutcome outcome = m_Environment.m_ApplyWhiteboard(command);
            changed = outcome.m_Changed;
            shown = outcome.m_Shown;
        }
        // The flag allows one sound and one notice however many commands follow. This test has to
        // come before the notice below sets it.
        if (changed && !shown && !m_WhiteboardNoticeShown)
            Add(effects, EConferenceEffect::ReceivedSound);
    } else {
        shown = m_Environment.m_IsWhiteboardShown && m_Environment.m_IsWhiteboardShown();
    }
    // With automatic opening the window itself replaces the notice, and the flag stays as it is.
    if (ReadSettings().m_WhiteboardOpenAuto && !shown) {
        Add(effects, EConferenceEffect::ShowWhiteboard);
    } else if (changed && !shown && !m_WhiteboardNoticeShown) {
        Add(effects, EConferenceEffect::Notice, 0, ConferenceText::WhiteboardChanged);
        m_WhiteboardNoticeShown = true;
        Add(effects, EConferenceEffect::Flash);
    }
    SendToInvitees(
        [&] {
            // Each invitee needs an element of its own, because the envelope takes ownership. The
            // copy keeps the author's attribute and gets the name that is accepted on the way
            // down.
            auto copy = std::make_unique<CXmlNode>(command);
            copy->SetName(ConferenceKind::Whiteboard);
            return copy;
        },
        false);
}

void CConferenceModel::TellNotJoined(const CConferenceMember& author) const
{
    AnswerExit(author.m_UserId);
}

// ---- Records and the tree ----

CConferenceMember* CConferenceModel::Member(std::int32_t userId)
{
    const auto found = m_Members.find(userId);
    return found == m_Members.end() ? nullptr : &found->second;
}

const CConferenceMember* CConferenceModel::Member(std::int32_t userId) const
{
    const auto found = m_Members.find(userId);
    return found == m_Members.end() ? nullptr : &found->second;
}

CConferenceMember* CConferenceModel::AddMember(std::int32_t userId, const std::string& username,
                                               const std::string& displayName, EConferenceMemberState state,
                                               std::int32_t inviter, CConferenceEffects& effects)
{
    // A record for the account itself while unconfirmed means that the host has let it in.
    if (userId == GetOwnId() && !m_Confirmed)
        Confirm(effects);
    if (userId <= 0)
        return nullptr;
    // A known member gets the new state and inviter but keeps its names, place and message count,
    // so callers may use this to update as well as to add.
    if (CConferenceMember* member = Member(userId)) {
        member->m_State = state;
        member->m_Inviter = inviter;
        Add(effects, EConferenceEffect::RowChanged, userId);
        return member;
    }
    // A full conference gives null, which callers must test for; known members are still updated.
    if (m_Members.size() >= MaxMembers)
        return nullptr;
    CConferenceMember member;
    member.m_UserId = userId;
    member.m_Username = username;
    member.m_DisplayName = displayName;
    // The alias from the contact list takes precedence over the display name the caller passed.
    if (const ContactPtr contact = FindContact(userId)) {
        member.m_DisplayName = contact->GetAlias();
        // The account's own record lives among the temporary contacts too; it is no stranger.
        if (contact->IsTemporary() && userId != GetOwnId()) {
            CConferenceEffect unknown;
            unknown.m_Kind = EConferenceEffect::UnknownSender;
            unknown.m_UserId = userId;
            unknown.m_Username = username;
            effects.push_back(unknown);
        }
    }
    member.m_State = state;
    member.m_Inviter = inviter;
    // Numbers are not reused after CleanList, so a member who was removed and comes back is listed
    // last.
    member.m_Sequence = m_NextSequence++;
    // The returned pointer leads into m_Members and holds until the record is erased.
    CConferenceMember& added = m_Members.emplace(userId, std::move(member)).first->second;
    Add(effects, EConferenceEffect::RowAdded, userId);
    return &added;
}

void CConferenceModel::SetState(CConferenceMember& member, EConferenceMemberState state, CConferenceEffects& effects)
{
    member.m_State = state;
    Add(effects, EConferenceEffect::RowChanged, member.m_UserId);
}

void CConferenceModel::Add(CConferenceEffects& effects, EConferenceEffect kind, std::int32_t userId,
                           const std::string& text)
{
    CConferenceEffect effect;
    effect.m_Kind = kind;
    effect.m_UserId = userId;
    effect.m_Text = text;
    effects.push_back(std::move(effect));
}

void CConferenceModel::AddLoggedNotice(CConferenceEffects& effects, const std::string& line)
{
    // Plain notices are shown but not logged; lines that belong in the log as well go through
    // here.
    Add(effects, EConferenceEffect::Notice, 0, line);
    CConferenceEffect log;
    log.m_Kind = EConferenceEffect::Log;
    log.m_Name = ConferenceText::LogName;
    log.m_Text = line;
    effects.push_back(std::move(log));
}

// Climbs from inviter to inviter until it meets one of the tops. With 2 invited by the account and
// 3 by 2, 3 is under 2, while 2 is under itself when includeSelf is set and not otherwise.
bool CConferenceModel::IsUnder(std::int32_t userId, const std::set<std::int32_t>& tops, bool includeSelf) const
{
    std::int32_t at = userId;
    if (!includeSelf) {
        const CConferenceMember* member = Member(userId);
        if (!member)
            return false;
        at = member->m_Inviter;
    }
    std::set<std::int32_t> visited;
    for (;;) {
        // Tested before the account's own id below, so the account can itself be a top.
        if (tops.count(at))
            return true;
        // The climb ends at the account, so its own branch never counts as lying under its host.
        // The visited set stops it when inviters form a circle.
        if (at == GetOwnId() || !visited.insert(at).second)
            return false;
        const CConferenceMember* member = Member(at);
        if (!member || member->m_Inviter == at)
            return false;
        at = member->m_Inviter;
    }
}

bool CConferenceModel::IsInBranch(std::int32_t userId, std::int32_t branchTop) const
{
    // An id that could not be read is 0 and belongs to no branch. The top counts as part of its
    // own branch.
    return userId > 0 && IsUnder(userId, {branchTop}, true);
}

bool CConferenceModel::IsInviteeSender(std::int32_t senderId) const
{
    const CConferenceMember* member = Member(senderId);
    // True for direct invitees, whatever their state, and it guarantees that a record exists. At
    // the root the account itself passes too, which lets what it sends to itself be handled.
    return member && member->m_Inviter == GetOwnId() && (senderId != m_HostId || IsRoot());
}

std::vector<std::int32_t> CConferenceModel::Invitees() const
{
    // Worked out afresh on each call, so a state set just before a send already counts. The
    // account is left out because at the root it is its own inviter.
    std::vector<std::int32_t> invitees;
    for (const CConferenceMember* member : GetMembers())
        if (member->m_State == EConferenceMemberState::Joined && member->m_Inviter == GetOwnId() &&
            member->m_UserId != GetOwnId())
            invitees.push_back(member->m_UserId);
    return invitees;
}

// ---- Sending ----

std::int64_t CConferenceModel::Now() const
{
    return m_Environment.m_Now ? m_Environment.m_Now() : static_cast<std::int64_t>(std::time(nullptr));
}

CConferenceSettings CConferenceModel::ReadSettings() const
{
    return m_Environment.m_ReadSettings ? m_Environment.m_ReadSettings() : CConferenceSettings();
}

ContactPtr CConferenceModel::FindContact(std::int32_t userId) const
{
    // Null stands for an invalid id, a missing lookup function and an unknown user alike.
    return m_Environment.m_FindContact && userId > 0 ? m_Environment.m_FindContact(userId) : nullptr;
}

void CConferenceModel::Send(std::int32_t userId, std::unique_ptr<CXmlMessage> message, bool queue) const
{
    // A message that cannot be addressed is dropped without a sign to the caller.
    if (m_Environment.m_Send && userId > 0 && message)
        m_Environment.m_Send(userId, std::move(message), queue);
}

void CConferenceModel::SendInEnvelope(std::int32_t userId, std::unique_ptr<CXmlNode> child, bool queue) const
{
    Send(userId, BuildConferenceEnvelope(GetRoomId(), std::move(child)), queue);
}

void CConferenceModel::SendStatus(std::int32_t userId, const char* kind, const CConferenceStatus& status) const
{
    SendInEnvelope(userId, BuildConferenceStatus(kind, status), true);
}

void CConferenceModel::SendToInvitees(const std::function<std::unique_ptr<CXmlNode>()>& make, bool queue) const
{
    // The maker is called once per invitee because every envelope owns its child.
    for (std::int32_t invitee : Invitees())
        SendInEnvelope(invitee, make(), queue);
}

void CConferenceModel::AnswerExit(std::int32_t userId) const
{
    // An Exit about the account itself: it tells the receiver that the two share no conference.
    SendStatus(userId, ConferenceKind::Status, {GetOwnId(), GetOwnUsername(), ConferenceExit, GetOwnId()});
}

void CConferenceModel::ForwardToHost(const CXmlNode& element, bool queue) const
{
    // The received element belongs to the caller, so a copy goes into the new envelope, with name
    // and contents unchanged.
    SendInEnvelope(m_HostId, std::make_unique<CXmlNode>(element), queue);
}
