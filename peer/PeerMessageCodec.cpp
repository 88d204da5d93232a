/*
 * Turns outgoing XML trees into wire bytes, and incoming bytes into documents whose root names the
 * connection's contact as sender. Incoming messages arrive either whole, through ParsePeerMessage,
 * or in blocks through a parser driven by Reserve and Commit in turn, then Finish and Reset. Both
 * ways end in SetBuddyId, so later code can rely on that attribute. Failure shows as a null
 * pointer or an empty optional.
 */
#include "peer/PeerMessageCodec.h"

#include <cryptopp/osrng.h>

std::optional<std::string> SerialisePeerMessage(const CXmlNode& message, bool utf8)
{
    std::string bytes;
    if (!CXmlDocument::WriteToString(message, utf8 ? "utf-8" : "ISO-8859-1", "UTF-8", bytes, true))
        return std::nullopt;
    return bytes;
}

// Takes the tree over, so it is destroyed once the call is done, whether or not it could be
// written.
std::optional<std::string> SerialisePeerMessage(std::unique_ptr<CXmlNode> message, bool utf8)
{
    if (!message)
        return std::nullopt;
    return SerialisePeerMessage(*message, utf8);
}

void SetBuddyId(CXmlNode& element, std::int32_t contactId)
{
    const std::string value = std::to_string(contactId);
    // Every copy of the name, so no reader can find another sender first.
    bool found = false;
    for (CXmlProperty* property = element.GetProperties(); property; property = property->GetNext()) {
        if (property->GetName() == "BuddyID") {
            property->SetValue(value);
            found = true;
        }
    }
    if (!found)
        element.AddProperty("BuddyID", value);
}

std::unique_ptr<CXmlDocument> ParsePeerMessage(const std::string& bytes, std::int32_t contactId)
{
    auto document = std::make_unique<CXmlDocument>();
    // GetRoot is dereferenced below without a check of its own, so it relies on both tests here.
    if (!document->LoadFromMemory(bytes.data(), bytes.size(), "UTF-8") || !document->IsOk())
        return nullptr;
    SetBuddyId(*document->GetRoot(), contactId);
    return document;
}

bool IsLocalOnlyMessage(const CXmlNode& root)
{
    if (root.GetName() == "FileMsg")
        return true;
    if (root.GetName() != "ConvMsg")
        return false;
    // Only direct child elements are tested and one match is enough: a "ConvMsg" whose second
    // child is "AwayResp" counts as local.
    for (const CXmlNode* child = root.GetChildren(); child; child = child->GetNext()) {
        if (child->GetKind() != CXmlNode::Element)
            continue;
        const std::string& name = child->GetName();
        if (name == "OffMsg" || name == "ExtAway" || name == "AwayResp")
            return true;
    }
    return false;
}

CPeerMessageParser::CPeerMessageParser()
    : m_Reader("UTF-8")
{
    // One salt for all the messages this parser reads; without it the parser asks the system for
    // one for every message.
    unsigned long salt = 0;
    // Zero doubles as "no salt": the loop draws again on a zero, and a failing random source still
    // leaves a constructed parser, just without SetHashSalt.
    try {
        CryptoPP::AutoSeededRandomPool random;
        while (salt == 0)
            random.GenerateBlock(reinterpret_cast<CryptoPP::byte*>(&salt), sizeof salt);
    } catch (const std::exception&) {
        salt = 0;
    }
    if (salt != 0)
        m_Reader.SetHashSalt(salt);
}

void CPeerMessageParser::Reset()
{
    m_Reader.Reset();
}

// Hands out the reader's own buffer: the caller fills it, and Commit then parses what was put
// there.
std::uint8_t* CPeerMessageParser::Reserve(std::size_t size)
{
    return reinterpret_cast<std::uint8_t*>(m_Reader.GetBuffer(size));
}

void CPeerMessageParser::Commit(std::size_t size)
{
    // A failure is kept by the reader and reported by Finish, once the message is complete.
    m_Reader.Parse(size, false);
}

// Does not reset the reader, so Reset must come before the next message's first block.
std::unique_ptr<CXmlDocument> CPeerMessageParser::Finish(std::int32_t contactId)
{
    auto document = std::make_unique<CXmlDocument>();
    if (!document->Load(m_Reader) || !document->IsOk())
        return nullptr;
    SetBuddyId(*document->GetRoot(), contactId);
    return document;
}

std::string PeerChildText(const CXmlNode& parent, const std::string& name)
{
    for (const CXmlNode* child = parent.GetChildren(); child; child = child->GetNext()) {
        if (child->GetKind() != CXmlNode::Element || child->GetName() != name)
            continue;
        std::string text;
        // Text can lie in several pieces: "one", a nested element, then "two" gives "onetwo". Text
        // inside the nested element is not collected.
        for (const CXmlNode* part = child->GetChildren(); part; part = part->GetNext())
            if (part->GetKind() == CXmlNode::Text)
                text += part->GetContent();
        return text;
    }
    return std::string();
}
