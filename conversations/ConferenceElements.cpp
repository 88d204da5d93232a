/*
 * Turns conference records into the XML elements that clients exchange, and reads such elements
 * back into records. Named leaf children are made by TextElement, and whatever belongs to one room
 * is wrapped last by BuildConferenceEnvelope. The readers walk the children with COrderedReader,
 * so their Take calls must follow the order in which the matching builder appends. Nothing here
 * keeps state or sends: builders hand over owned pointers, readers return plain values or, for the
 * envelope's child, a pointer into the element they were given.
 */
#include "conversations/ConferenceElements.h"

#include "conversations/ConversationElements.h"
#include "core/XmlDocument.h"
#include "core/XmlMessage.h"

#include <initializer_list>
#include <limits>
#include <utility>

namespace {

// An element holding one text node, the text taken as it is: what a peer wrote and is passed on
// must reach the next one unchanged.
std::unique_ptr<CXmlNode> TextElement(const std::string& name, const std::string& text)
{
    auto element = std::make_unique<CXmlNode>(CXmlNode::Element, name);
    auto content = std::make_unique<CXmlNode>(CXmlNode::Text);
    content->SetContent(text);
    element->AddChild(std::move(content));
    return element;
}

using CTextChildren = std::initializer_list<std::pair<const char*, std::string>>;

// Children that each hold one text, in the order given.
void AppendTexts(CXmlNode& element, CTextChildren children)
{
    // The list order becomes the order on the wire, so reordering a caller's list makes the peer's
    // ordered reader return empty fields.
    for (const auto& [childName, text] : children)
        element.AddChild(TextElement(childName, text));
}

std::unique_ptr<CXmlNode> ElementOfTexts(const char* name, CTextChildren children)
{
    auto element = std::make_unique<CXmlNode>(CXmlNode::Element, name);
    AppendTexts(*element, children);
    return element;
}

// Puts the text directly under the root, without a child element around it, unlike ElementOfTexts.
std::unique_ptr<CXmlMessage> TextRoot(const std::string& name, const std::string& text)
{
    auto message = std::make_unique<CXmlMessage>(name);
    auto content = std::make_unique<CXmlNode>(CXmlNode::Text);
    content->SetContent(text);
    message->AppendChildNode(std::move(content));
    return message;
}

// The children of an element, taken in order by name: a child that is not next (or missing)
// reads as empty and the cursor stays.
class COrderedReader
{
public:
    // Keeps a bare pointer into the element, which must outlive the reader. Starting at the first
    // element child steps over text between the children.
    explicit COrderedReader(const CXmlNode& element) : m_Next(Skip(element.GetChildren())) {}

    // With the children BuddyID and Msg, Take("BuddyID") gives its text, Take("BuddyName") sees
    // Msg, returns empty and stays, and Take("Msg") still succeeds. An unexpected child, however,
    // holds the cursor, so every later name reads as empty.
    std::string Take(const char* name)
    {
        if (!m_Next || m_Next->GetName() != name)
            return std::string();
        const std::string text = ElementText(*m_Next);
        m_Next = Skip(m_Next->GetNext());
        return text;
    }

private:
    static const CXmlNode* Skip(const CXmlNode* node)
    {
        while (node && node->GetKind() != CXmlNode::Element)
            node = node->GetNext();
        return node;
    }

    const CXmlNode* m_Next;
};

} // namespace

// Takes ownership of the child. CConferenceModel::Receive compares the "ID" attribute with its own
// room ID and ignores the envelope when they differ.
std::unique_ptr<CXmlMessage> BuildConferenceEnvelope(const std::string& roomId, std::unique_ptr<CXmlNode> child)
{
    auto envelope = std::make_unique<CXmlMessage>(ConferenceKind::Envelope, "ID", roomId);
    envelope->AppendChildNode(std::move(child));
    return envelope;
}

std::unique_ptr<CXmlNode> BuildConferenceStatus(const char* kind, const CConferenceStatus& status)
{
    return ElementOfTexts(kind, {{"BuddyID", std::to_string(status.m_UserId)},
                                 {"BuddyName", status.m_Username},
                                 {"Action", status.m_Action},
                                 {"Originator", std::to_string(status.m_Originator)}});
}

std::unique_ptr<CXmlNode> BuildConferenceText(const char* kind, const CConferenceText& text)
{
    return ElementOfTexts(
        kind, {{"BuddyID", std::to_string(text.m_AuthorId)}, {"BuddyName", text.m_AuthorName}, {"Msg", text.m_Text}});
}

std::unique_ptr<CXmlMessage> BuildConferenceResponse(const std::string& roomId, const std::string& answer)
{
    return BuildConferenceEnvelope(roomId, TextElement(ConferenceKind::Response, answer));
}

std::unique_ptr<CXmlMessage> BuildInviteMe(const std::string& roomId)
{
    return BuildConferenceEnvelope(roomId, TextElement(ConferenceKind::InviteMe, std::string()));
}

std::unique_ptr<CXmlMessage> BuildConferenceInvitation(bool automatic, std::int32_t inviterId,
                                                       const std::string& inviterName, const std::string& roomId,
                                                       const std::string& roomName)
{
    // The flag picks the root's name and nothing else; both kinds carry the same four children in
    // the same order.
    auto message =
        std::make_unique<CXmlMessage>(automatic ? ConferenceKind::AutoInvitation : ConferenceKind::Invitation);
    AppendTexts(*message->GetElement(), {{"BuddyID", std::to_string(inviterId)},
                                         {"BuddyName", inviterName},
                                         {"ChatRoomID", roomId},
                                         {"ChatRoomName", roomName}});
    return message;
}

std::unique_ptr<CXmlMessage> BuildConferenceListRequest()
{
    return TextRoot(ConferenceKind::ListRequest, ConferenceListRequestText);
}

std::unique_ptr<CXmlMessage> BuildConferenceList(const std::vector<CConferenceListEntry>& entries)
{
    auto list = std::make_unique<CXmlMessage>(ConferenceKind::List);
    for (const CConferenceListEntry& entry : entries) {
        auto room = std::make_unique<CXmlNode>(CXmlNode::Element, ConferenceKind::Envelope);
        // The room name travels as an attribute, the rest as children. "ChatID" has to be appended
        // first because ReadConferenceList takes the first element as the room ID, whatever its
        // name.
        room->AddProperty("Name", entry.m_RoomName);
        room->AddChild(TextElement("ChatID", entry.m_RoomId));
        room->AddChild(TextElement("BuddyID", std::to_string(entry.m_HostId)));
        room->AddChild(TextElement("BuddyName", entry.m_HostName));
        list->AppendChildNode(std::move(room));
    }
    return list;
}

std::unique_ptr<CXmlMessage> BuildConferenceCapabilityRequest()
{
    return TextRoot(ConferenceKind::CapabilityRequest, ConferenceFeature);
}

const CXmlNode* ConferenceEnvelopeChild(const CXmlNode& envelope)
{
    return FirstChildElement(envelope);
}

CConferenceStatus ReadConferenceStatus(const CXmlNode& element)
{
    COrderedReader reader(element);
    CConferenceStatus status;
    status.m_UserId = ReadConferenceUserId(reader.Take("BuddyID"));
    status.m_Username = reader.Take("BuddyName");
    status.m_Action = reader.Take("Action");
    status.m_Originator = ReadConferenceUserId(reader.Take("Originator"));
    return status;
}

CConferenceText ReadConferenceText(const CXmlNode& element)
{
    COrderedReader reader(element);
    CConferenceText text;
    text.m_AuthorId = ReadConferenceUserId(reader.Take("BuddyID"));
    text.m_AuthorName = reader.Take("BuddyName");
    text.m_Text = reader.Take("Msg");
    return text;
}

// "2147483647" is accepted, while "2147483648", "0", "-5" and text that ReadDecimal rejects all
// give 0. Callers can therefore treat 0 as no user.
std::int32_t ReadConferenceUserId(const std::string& text)
{
    const std::optional<std::int64_t> value = ReadDecimal(text);
    if (!value || *value <= 0 || *value > std::numeric_limits<std::int32_t>::max())
        return 0;
    return static_cast<std::int32_t>(*value);
}

// For " -12x" the blank is skipped, the sign noted, the digits build 1 and then 12, the "x" ends
// the loop and the result is -12.
std::int64_t ReadCapabilityVersion(const std::string& text)
{
    // Up to 18 digits are read exactly. Below 10^17 the next step gives at most 10^18 - 1, which
    // fits; from 10^17 on, a further digit sets the value to the limit, where it stays. Without
    // this a long number could overflow, and OnCapabilityAnswer gives the value 0 a meaning.
    constexpr std::int64_t kLimit = 1000000000000000000;
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r' ||
                               text[i] == '\v' || text[i] == '\f'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    std::int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = value >= kLimit / 10 ? kLimit : value * 10 + (text[i] - '0');
    return negative ? -value : value;
}

CCapabilityAnswer ReadCapabilityAnswer(const CXmlNode& root)
{
    COrderedReader reader(root);
    CCapabilityAnswer answer;
    // "Feature" has to be taken although the conference model does not look at it: otherwise the
    // cursor would stay on it and "Capable" would read as empty.
    answer.m_Feature = reader.Take("Feature");
    answer.m_Capable = reader.Take("Capable");
    answer.m_Version = ReadCapabilityVersion(reader.Take("Version"));
    return answer;
}

std::vector<CConferenceListEntry> ReadConferenceList(const CXmlNode& root, std::size_t limit, std::size_t* leftOut)
{
    std::vector<CConferenceListEntry> entries;
    // Cleared first, so a caller's reused counter does not carry over an earlier list's count.
    if (leftOut)
        *leftOut = 0;
    for (const CXmlNode* child = root.GetChildren(); child; child = child->GetNext()) {
        if (child->GetKind() != CXmlNode::Element)
            continue;
        // Rooms behind a child of another name are neither read nor counted in leftOut.
        if (child->GetName() != ConferenceKind::Envelope)
            break;
        // Past the limit the loop goes on just to count, without reading the entry's contents.
        // Five rooms with a limit of 3 give three entries and a leftOut of 2.
        if (entries.size() >= limit) {
            if (leftOut)
                ++*leftOut;
            continue;
        }
        CConferenceListEntry entry;
        entry.m_RoomName = child->GetPropVal("Name", std::string());
        const CXmlNode* first = FirstChildElement(*child);
        entry.m_RoomId = first ? ElementText(*first) : std::string();
        COrderedReader reader(*child);
        // The result is dropped; the call moves the cursor on to "BuddyID". If the entry starts
        // with some other element, the room ID above still holds its text, but the cursor does not
        // pass it.
        reader.Take("ChatID");
        entry.m_HostId = ReadConferenceUserId(reader.Take("BuddyID"));
        entry.m_HostName = reader.Take("BuddyName");
        entries.push_back(std::move(entry));
    }
    return entries;
}

std::string MakeConferenceRoomId(const std::string& roomName, std::int64_t localSeconds)
{
    // "Lobby" at second 1700000000 becomes "RoomLobby1700000000"; no separator marks where the
    // name ends.
    return "Room" + roomName + std::to_string(localSeconds);
}
