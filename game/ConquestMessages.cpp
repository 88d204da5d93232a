/*
 * Translates between the game's XML messages and a kind with its text. One table of child names
 * serves both ways: ReadConquestMessage searches it by name, MakeConquestMessage by kind. The
 * reader checks the structure but not the text, which is left to its caller.
 */
#include "game/ConquestMessages.h"

#include "core/XmlDocument.h"
#include "core/XmlMessage.h"

#include <algorithm>

namespace {

constexpr char kGameRoot[] = "Conquest";
constexpr char kInvitationRoot[] = "ConquestReq";
constexpr char kGameIdAttribute[] = "GameID";

struct KindRow
{
    EConquestMessage m_Kind;
    const char* m_Child;
};

// A kind needs a row here to be read or to get its child name.
const KindRow kKinds[] = {
    {EConquestMessage::Response, "Resp"},
    {EConquestMessage::Move, "Move"},
    {EConquestMessage::Tickle, "Tickle"},
    {EConquestMessage::Again, "Again"},
    {EConquestMessage::Close, "Close"},
    {EConquestMessage::StalemateRequest, "StalemateReq"},
    {EConquestMessage::Stalemate, "Stalemate"},
};

} // namespace

bool IsValidGameId(const std::string& gameId)
{
    return !gameId.empty() && gameId.size() <= MaxGameIdBytes &&
           std::none_of(gameId.begin(), gameId.end(), [](char c) {
               // Where char is signed, bytes from 0x80 up would be negative and fail the test
               // below 0x20; the cast lets UTF-8 names through.
               const auto byte = static_cast<unsigned char>(c);
               return byte < 0x20 || byte == 0x7F;
           });
}

const char* GetConquestChildName(EConquestMessage kind)
{
    for (const KindRow& row : kKinds)
        if (row.m_Kind == kind)
            return row.m_Child;
    return "";
}

std::optional<CConquestMessage> ReadConquestMessage(const CXmlNode* root)
{
    // An invitation has another root name, so it ends here as well.
    if (!root || root->GetKind() != CXmlNode::Element || root->GetName() != kGameRoot)
        return std::nullopt;
    const CXmlNode* child = nullptr;
    for (const CXmlNode* node = root->GetChildren(); node; node = node->GetNext()) {
        // Text between the elements, such as line breaks, does not count as a child.
        if (node->GetKind() != CXmlNode::Element)
            continue;
        // A second element makes the whole message invalid, even if the first one was known.
        if (child)
            return std::nullopt;
        child = node;
    }
    if (!child)
        return std::nullopt;
    for (const KindRow& row : kKinds) {
        if (child->GetName() != row.m_Child)
            continue;
        CConquestMessage message;
        message.m_Kind = row.m_Kind;
        // Just the first node is looked at. An empty element, as in Close, leaves m_Text empty.
        const CXmlNode* text = child->GetChildren();
        if (text && text->GetKind() == CXmlNode::Text)
            message.m_Text = text->GetContent();
        return message;
    }
    return std::nullopt;
}

std::unique_ptr<CXmlMessage> MakeConquestMessage(const std::string& gameId, EConquestMessage kind,
                                                 const std::string& text)
{
    auto message = std::make_unique<CXmlMessage>(kGameRoot, kGameIdAttribute, gameId);
    message->AddTextChild(GetConquestChildName(kind), text);
    return message;
}

std::unique_ptr<CXmlMessage> MakeConquestInvitation(const std::string& gameId)
{
    auto message = std::make_unique<CXmlMessage>(kInvitationRoot);
    message->SetText(gameId);
    return message;
}

std::string MakeGameId(const std::string& ownUsername, const std::string& contactUsername, std::int64_t seconds)
{
    // No separator is put in: "ann", "bob" and 1700 give "annbob1700". The result is a key to
    // compare, not something to split again.
    return ownUsername + contactUsername + std::to_string(seconds);
}
