// Feeds arbitrary documents into conversation models as one contact's elements. The first byte
// chooses the account's settings and the answers a user would give; the rest is split at NUL
// bytes into documents, read as the contact's connection reads them. Both kinds of conversation
// take every document; the counts must stay within their bounds, and whatever the models send
// must be writable.
#include "conversations/ConversationModel.h"
#include "conversations/PasswordCheck.h"
#include "core/XmlDocument.h"
#include "core/XmlMessage.h"
#include "peer/PeerMessageCodec.h"
#include "tests/fuzz/FuzzCheck.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

// Used both for the contact and for reading its documents, so the two agree on who is speaking.
constexpr std::int32_t kContactId = 202;

void Check(bool condition, const char* what)
{
    FuzzCheck("ConversationModelFuzz", condition, what);
}

// The clock and the send counter are captured by reference and must outlive the model; settings
// and bits are copied, so they stay fixed for the whole run.
CConversationEnvironment Environment(std::uint8_t bits, std::int64_t& now, std::size_t& sent)
{
    CConversationSettings settings;
    settings.m_OwnUsername = "alice";
    settings.m_SendStatus = bits & 1;
    settings.m_SendType = bits & 2;
    settings.m_Away = bits & 4;
    settings.m_PeerConnected = bits & 8;
    settings.m_StoreIcons = bits & 16;
    settings.m_IconStoreExists = bits & 16;
    // Gives 0 to 2 from the top three bits, which overlap other choices: 160 gives 5 % 3 = 2 and
    // also turns on the sound below.
    settings.m_IconOnList = (bits >> 5) % 3;
    settings.m_NewConversationSound = bits & 128;
    settings.m_UrlHistory = true;
    CConversationEnvironment environment;
    // Each reading moves the clock on by one, so no two readings are equal, even across the two
    // models.
    environment.m_Now = [&now] { return now++; };
    environment.m_Send = [&sent](std::unique_ptr<CXmlMessage> message, bool) {
        Check(message && !message->ToString().empty(), "a model sent something that cannot be written");
        ++sent;
    };
    environment.m_ReadSettings = [settings] { return settings; };
    environment.m_ExpandIncoming = [](const std::string& text) { return text; };
    environment.m_CheckPassword = [bits](const std::string& text) { return DecidePasswordSend(bits % 4, "Pa55", text); };
    environment.m_HasContactNamed = [](const std::string& name) { return name == "carol"; };
    return environment;
}

// Plays the user after each document: Receive comes first, and its effects decide which answers
// follow.
void Take(CConversationModel& model, const CXmlNode& root, std::uint8_t bits)
{
    CConversationEffects effects = model.Receive(root);
    if (effects.m_Line)
        Check(effects.m_Line->m_Count >= 0, "a negative count in a line");
    if (effects.m_IconOffer) {
        // Hex takes two digits a byte, so the decoded size is doubled before it meets the limit on
        // hex length.
        Check(effects.m_IconOffer->m_Png.size() * 2 <= MaxIconHexLength, "an icon beyond the bound was offered");
        model.ResolveIcon(*effects.m_IconOffer, static_cast<EIconAnswer>(bits % 4));
    }
    if (effects.m_WhiteboardCommand)
        model.OnWhiteboardApplied(bits & 1, bits & 2);
    // Sends the contact's own line back as if typed, which takes arbitrary text through the
    // password check and the sending path.
    if (effects.m_Line && (bits & 64)) {
        const CSendCheck check = model.CheckSend(effects.m_Line->m_Text);
        // Sends the text the check handed back, not the one given to it.
        if (check.m_Result == CSendCheck::Send)
            model.SendText(check.m_Text);
    }
    Check(model.GetReceivedCount() >= 0 && model.GetSentCount() >= 0, "a count went below 0");
    Check(model.GetContact()->GetIconTimestamp() >= -1, "the icon timestamp wrapped");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const std::uint8_t bits = data[0];
    std::int64_t now = 1700000000;
    std::size_t sent = 0;
    // Both models share this contact, so a change one makes to it is visible to the other.
    auto contact = std::make_shared<CContact>(kContactId, "bob", "Bob", 'D', 0, false, 'D', 'D', -1, 0);
    CConversationModel single(contact, CConversationVariant::Single(), Environment(bits, now, sent));
    CConversationModel grouped(contact, CConversationVariant::Grouped(), Environment(bits, now, sent));
    std::size_t documents = 0;
    for (const std::string& bytes : SplitAtNul(data, size, 1)) {
        if (std::unique_ptr<CXmlDocument> document = ParsePeerMessage(bytes, kContactId)) {
            ++documents;
            Take(single, *document->GetRoot(), bits);
            // The shift gives this model different answers to the same document: with 66, single
            // replies and picks icon answer 2, while grouped gets 33, stays silent and picks 1.
            Take(grouped, *document->GetRoot(), static_cast<std::uint8_t>(bits >> 1));
        }
    }
    // Allows one more per readable document above the maximum, plus one: three documents give
    // MaxMessageCount + 4. Pieces that do not parse add nothing.
    const std::int64_t bound = MaxMessageCount + static_cast<std::int64_t>(documents) + 1;
    Check(single.GetReceivedCount() <= bound && grouped.GetReceivedCount() <= bound, "the received count ran away");
    Check(single.GetSentCount() <= bound && grouped.GetSentCount() <= bound, "the sent count ran away");
    return 0;
}
