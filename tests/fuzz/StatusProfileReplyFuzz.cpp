// Feeds arbitrary answers into the status/profile viewer's reader. The first byte chooses what the
// viewer knows of the contact and the account; the rest is split at NUL bytes into peer messages,
// read as the contact's connection reads them, and is also read, zero-padded, as the server's
// extended away record and last-online record. Received texts go through the variable expansion
// the viewer uses. Whatever comes, the texts keep their forms and every time shown lies within
// the clock's range.
#include "contacts/StatusProfileModel.h"
#include "core/MacroTable.h"
#include "core/XmlDocument.h"
#include "peer/PeerMessageCodec.h"
#include "tests/fuzz/FuzzCheck.h"
#include "session/ServerNotice.h"
#include "session/ServerSession.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr std::int32_t kContactId = 202;
constexpr std::int64_t kNow = 1700000000;

void Check(bool condition, const char* what)
{
    FuzzCheck("StatusProfileReplyFuzz", condition, what);
}

bool StartsWith(const std::string& text, const std::string& prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

bool EndsWith(const std::string& text, const std::string& suffix)
{
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

CStatusProfileFacts Facts(std::uint8_t bits)
{
    CStatusProfileFacts facts;
    facts.m_Alias = "Bob";
    facts.m_Online = bits & 1;
    facts.m_AwayTime = bits & 2 ? 1699990000 : 0;
    facts.m_Detached = bits & 4;
    facts.m_PeerConnected = bits & 8;
    facts.m_PeerUnreachable = bits & 16;
    facts.m_Network = bits & 32 ? 3 : 0;
    facts.m_UtcOffsetMinutes = bits & 64 ? -1 : 330;
    facts.m_OnlineTime = bits & 128 ? 0 : 1690000000;
    facts.m_OwnUserId = 101;
    facts.m_PeerAddress = "10.0.0.7";
    return facts;
}

std::vector<std::uint8_t> Padded(const uint8_t* data, size_t size, size_t length)
{
    std::vector<std::uint8_t> bytes(length, 0);
    std::copy_n(data, std::min(size, length), bytes.begin());
    return bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const std::uint8_t bits = data[0];
    const auto format = [](std::int64_t time, bool utc) {
        // The only time read as UTC is the contact's clock: now moved by its offset.
        Check(!utc || time == kNow + 330 * 60, "the contact's clock is off");
        return "@" + std::to_string(time);
    };
    CMacroVariables variables;
    variables.m_ExternalIp = "10.0.0.1";
    variables.m_OwnUserName = "alice";
    variables.m_LoginTime = kNow - 60;
    variables.m_Now = kNow;
    const auto expand = [&variables](const std::string& text) {
        return CMacroTable::ExpandVariables(text, variables, false, true);
    };
    CStatusProfileModel model(Facts(bits), kNow, format, expand);
    const std::string notIdle = "Bob is not idle.";

    for (const std::string& bytes : SplitAtNul(data, size, 1)) {
        if (std::unique_ptr<CXmlDocument> document = ParsePeerMessage(bytes, kContactId)) {
            const std::string before = model.GetView().m_Text;
            switch (model.OnPeerReply(*document->GetRoot(), kNow)) {
            case CStatusProfileModel::EReply::None:
                Check(model.GetView().m_Text == before, "an answer of another shape changed the text");
                break;
            case CStatusProfileModel::EReply::Away:
                Check(model.GetView().m_Text == "Away Message: " + model.GetLastShownPart(), "the away text's form");
                break;
            case CStatusProfileModel::EReply::Status: {
                const std::string& part = model.GetLastShownPart();
                Check(part == "No Profile" || StartsWith(part, "Profile: "), "the profile text's form");
                Check(EndsWith(model.GetView().m_Text, part), "the profile is not the end of the text");
                // Idle since a moment between the start of the clock and now.
                const std::string& idle = model.GetView().m_IdleText;
                Check(idle == notIdle || StartsWith(idle, "@"), "the idle text's form");
                if (idle != notIdle) {
                    const long long since = std::stoll(idle.substr(1));
                    Check(since >= 0 && since < kNow, "an idle time outside the clock's range");
                }
                break;
            }
            }
        }
    }

    const std::vector<std::uint8_t> away = Padded(data + 1, size - 1, CServerSession::ExtendedAwaySize);
    const std::optional<CExtendedAwayRecord> record = CServerSession::ParseExtendedAwayRecord(away.data(), away.size());
    Check(record.has_value(), "a whole extended away record did not read");
    Check(record->m_Text.size() <= CServerSession::ExtendedAwaySize * 3, "the extended away text ran away");
    model.OnExtendedAway(record->m_UserId, record->m_Text);
    Check(record->m_UserId == -1 ? EndsWith(model.GetView().m_Text, "did not specify an extended away message.")
                                 : StartsWith(model.GetView().m_Text, "Extended Away Message: "),
          "the extended away text's form");

    const std::optional<ServerNotice> notice = ServerNotice::Parse(Padded(data + 1, size - 1, ServerNotice::Size));
    Check(notice.has_value(), "a whole last online record did not read");
    model.OnLastOnline(notice->m_OnlineSince);
    Check(notice->m_OnlineSince > 0 ? model.GetView().m_OnlineText == "@" + std::to_string(notice->m_OnlineSince)
                                    : model.GetView().m_OnlineText == "Bob has never logged in.",
          "the last online text");
    model.OnTimeout();
    Check(model.GetView().m_IdleText == "Idle information requires a direct connect.", "the time-out's idle text");
    return 0;
}
