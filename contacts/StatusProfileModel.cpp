/*
 * Decides what the viewer shows about a contact. The constructor works out the first texts and the
 * request bits from the facts; each later answer, loss or timeout overwrites the part of m_View
 * that it concerns, and the caller reads the view again afterwards. Placeholder texts stand until
 * one of these replaces them. m_AwayShown carries over between peer answers, so that a profile is
 * added below an away message instead of replacing it.
 */
#include "contacts/StatusProfileModel.h"

#include "core/XmlDocument.h"
#include "core/XmlMessage.h"

#include <algorithm>
#include <charconv>
#include <utility>

namespace {

const char* const kUnableText =
    "Unable to retrieve %s's status information; a direct connection could not be established, or the request "
    "timed out.";
const char* const kNeedsDirectConnect = "Idle information requires a direct connect.";
const char* const kNotIdle = "%s is not idle.";

// The format with its one "%s" replaced by the value; the value is data, never a format.
std::string Fill(const char* format, const std::string& value)
{
    std::string text = format;
    const std::size_t at = text.find("%s");
    if (at != std::string::npos)
        text.replace(at, 2, value);
    return text;
}

} // namespace

CStatusProfileModel::CStatusProfileModel(const CStatusProfileFacts& facts, std::int64_t now,
                                         CTimeFormatter formatTime, CTextExpander expand)
    : m_Alias(facts.m_Alias), m_FormatTime(std::move(formatTime)), m_Expand(std::move(expand))
{
    m_View.m_Text = "Retrieving profile, please wait...";
    m_View.m_IdleText = "Retrieving idle information...";

    if (facts.m_Online) {
        m_View.m_OnlineLabel = facts.m_Detached ? "Last online:" : "Online since:";
        m_View.m_OnlineText = FormatTime(facts.m_OnlineTime, false);
    } else {
        m_View.m_OnlineLabel = "Last online:";
        // 0 and 1 mean that no time is known. Only an attached account asks the server for it; a
        // detached one gets a fixed text and no request.
        if (facts.m_OnlineTime > 1) {
            m_View.m_OnlineText = FormatTime(facts.m_OnlineTime, false);
        } else if (facts.m_Detached) {
            m_View.m_OnlineText = "Last login time unavailable while detached.";
        } else {
            m_View.m_OnlineText = WithAlias("%s's last login is being retrieved.");
            m_Requests |= REQUEST_LAST_ONLINE;
        }
    }

    // 0 hides the row, 1 shows it with a text saying that the time is not available, and a larger
    // value shows the time.
    m_View.m_ShowsAway = facts.m_AwayTime != 0;
    if (m_View.m_ShowsAway)
        m_View.m_AwayText =
            facts.m_AwayTime > 1 ? FormatTime(facts.m_AwayTime, false) : WithAlias("%s's away time is not available.");

    // On network 0 an account with id 57 does not see the row, while one with id 2 does; on
    // network 1 both do.
    m_View.m_ShowsAddress = facts.m_Network > 0 || facts.m_OwnUserId <= MaxSystemUserId;
    if (m_View.m_ShowsAddress)
        m_View.m_AddressText = facts.m_PeerAddress;

    // The contact's wall clock: now moved by its offset, read as UTC so that no zone is added.
    m_View.m_LocalTime = facts.m_UtcOffsetMinutes == -1
                             ? WithAlias("%s's local time is not available.")
                             : FormatTime(now + std::int64_t{facts.m_UtcOffsetMinutes} * 60, true);

    // An online contact is asked even with no connection up, unless it is marked unreachable. An
    // away contact gives bits 1 and 2, so 3. The return keeps the placeholder texts while the
    // answers are awaited.
    if (facts.m_PeerConnected || (facts.m_Online && !facts.m_PeerUnreachable)) {
        if (m_View.m_ShowsAway)
            m_Requests |= REQUEST_AWAY;
        m_Requests |= REQUEST_STATUS;
        return;
    }
    // From here on no peer request is made: the contact is online but unreachable, or offline and
    // not connected. An offline contact with no known time, seen from an attached account, ends
    // with bits 4 and 8, so 12.
    if (facts.m_Online) {
        m_View.m_IdleText = kNeedsDirectConnect;
    } else {
        m_View.m_IdleText = WithAlias(kNotIdle);
        if (facts.m_Detached)
            m_View.m_Text = "Extended away messages are not available while detached.";
        else
            m_Requests |= REQUEST_EXT_AWAY;
    }
    if (facts.m_Online || !facts.m_Detached)
        m_View.m_Text = WithAlias(kUnableText);
}

std::string CStatusProfileModel::WithAlias(const char* format) const
{
    return Fill(format, m_Alias);
}

std::string CStatusProfileModel::FormatTime(std::int64_t time, bool utc) const
{
    return m_FormatTime ? m_FormatTime(time, utc) : std::to_string(time);
}

std::string CStatusProfileModel::Expand(const std::string& text) const
{
    return m_Expand ? m_Expand(text) : text;
}

std::int64_t CStatusProfileModel::ParseIdleSeconds(const std::string& text)
{
    std::int64_t value = 0;
    const char* end = text.data() + text.size();
    // from_chars takes no leading space or plus sign, and the whole text must be used up: "600"
    // gives 600, "600s" gives 0. A negative number passes and is handled by the caller.
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || stop != end)
        return 0;
    return value;
}

CStatusProfileModel::EReply CStatusProfileModel::OnPeerReply(const CXmlNode& root, std::int64_t now)
{
    if (root.GetKind() != CXmlNode::Element)
        return EReply::None;
    CXmlMessage message(const_cast<CXmlNode*>(&root));
    if (root.GetName() == "AwayMsg" && message.IsChildNamed("Away")) {
        m_AwayShown = true;
        m_LastShownPart = Expand(message.TakeChildText("Away"));
        m_View.m_Text = "Away Message: " + m_LastShownPart;
        return EReply::Away;
    }
    if (root.GetName() != "StatusMsg" || !message.IsChildNamed("StatusProfile"))
        return EReply::None;
    const std::string profile = Expand(message.TakeChildText("StatusProfile"));
    m_LastShownPart = profile.empty() ? "No Profile" : "Profile: " + profile;
    m_View.m_Text = m_AwayShown ? m_View.m_Text + "\n\n" + m_LastShownPart : m_LastShownPart;
    // A negative idle time would be a moment to come; a huge one ends at the start of the clock.
    const std::int64_t idle = ParseIdleSeconds(message.TakeChildText("IdleTime"));
    // With now at 1000000 and 600 idle seconds, the label shows the time 999400, when the idle
    // period began.
    m_View.m_IdleText = idle <= 0 ? WithAlias(kNotIdle) : FormatTime(now - std::min(idle, now), false);
    return EReply::Status;
}

void CStatusProfileModel::OnLastOnline(std::int32_t time)
{
    m_View.m_OnlineText = time > 0 ? FormatTime(time, false) : WithAlias("%s has never logged in.");
}

void CStatusProfileModel::OnLastOnlineLost()
{
    m_View.m_OnlineText = WithAlias("%s's last online time is not available.");
}

void CStatusProfileModel::OnExtendedAway(std::int32_t first, const std::string& text)
{
    // -1 in the first field means there is no message; with any other value the text is shown,
    // even when it is empty.
    if (first == -1)
        m_View.m_Text = WithAlias("%s is offline, and did not specify an extended away message.");
    else
        m_View.m_Text = "Extended Away Message: " + Expand(text);
}

void CStatusProfileModel::OnExtendedAwayLost()
{
    m_View.m_Text = WithAlias(
        "%s is offline, and a connection to the server could not be established to retrieve an extended away message.");
}

void CStatusProfileModel::OnTimeout()
{
    m_View.m_Text = WithAlias(kUnableText);
    m_View.m_IdleText = kNeedsDirectConnect;
}
