/*
 * Turns a deciphered fixed-size record into a "ConvMsg" document and decides which records are
 * discarded. COfflineRecord::Parse splits the bytes into sender, time and text.
 * BuildOfflineMessage then keeps text that is already a ConvMsg document and stamps sender and
 * time on it, or wraps other text after unwrapping its tags and rewording contact list notices.
 * The functions hold no state, and translation comes in through the caller's translator.
 */
#include "session/OfflineMessages.h"

#include "core/XmlDocument.h"
#include "core/XmlMessage.h"

#include <cstring>

namespace {

constexpr const char* kNoticePrefix = "Contact List Notification:";
constexpr const char* kSuperBuddy =
    "just signed up and you have been added to their contact list because you elected to be a Super Buddy!";
constexpr const char* kAddedYou = "has added you to his or her contact list.";

std::int32_t GetInt32(const std::uint8_t* bytes)
{
    // Assembled byte by byte, so neither alignment nor host byte order matters: 08 01 00 00 gives
    // 264.
    return static_cast<std::int32_t>(std::uint32_t(bytes[0]) | std::uint32_t(bytes[1]) << 8 |
                                     std::uint32_t(bytes[2]) << 16 | std::uint32_t(bytes[3]) << 24);
}

std::string Translate(const TextTranslator& translate, const std::string& text)
{
    return translate ? translate(text) : text;
}

std::string FormatName(const std::string& pattern, const std::string& name)
{
    std::string out = pattern;
    // The name is inserted as plain text, so percent signs in it have no effect. A translation
    // that lacks "%s" comes back without the name.
    const std::size_t at = out.find("%s");
    if (at != std::string::npos)
        out.replace(at, 2, name);
    return out;
}

bool StartsWith(const std::string& text, const std::string& prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

// Sets every "BuddyID" attribute of the node to the value, or adds one.
void SetSender(CXmlNode& node, const std::string& value)
{
    bool found = false;
    for (CXmlProperty* property = node.GetProperties(); property; property = property->GetNext())
        if (property->GetName() == "BuddyID") {
            // An id already in the text is overwritten, duplicates included, so the document names
            // the sender given by the record.
            property->SetValue(value);
            found = true;
        }
    if (!found)
        node.AddProperty("BuddyID", value);
}

} // namespace

std::optional<COfflineRecord> COfflineRecord::Parse(const std::uint8_t* data, std::size_t size)
{
    if (!data || size < Size)
        return std::nullopt;
    COfflineRecord record;
    record.m_SenderId = GetInt32(data);
    record.m_Time = GetInt32(data + 4);
    const char* text = reinterpret_cast<const char*>(data + 8);
    const void* end = std::memchr(text, 0, TextSize);
    // A text that fills the whole field has no terminating zero; memchr then returns null and the
    // full TextSize bytes are taken.
    record.m_Text.assign(text, end ? static_cast<const char*>(end) - text : TextSize);
    return record;
}

bool IsOfflineRecordDropped(std::int32_t senderId, bool senderKnown, char senderVisibility, bool whitelist)
{
    // Ids up to 5 are exempt from the 'B' test. With the whitelist on, they are still dropped when
    // unknown or when their visibility is 0.
    if (senderId > 5 && senderKnown && senderVisibility == 'B')
        return true;
    return whitelist && (!senderKnown || senderVisibility == 0);
}

std::string ExtractConvMsgText(const std::string& text)
{
    const std::string open = "<ConvMsg>";
    const std::size_t start = text.find(open);
    const std::size_t end = text.find("</ConvMsg>");
    // Text with a tag missing, or with its first closing tag ahead of the opening one, is returned
    // whole. For "<ConvMsg>hi</ConvMsg>" start is 0 and end is 11, so 2 characters from position 9
    // are kept.
    if (start == std::string::npos || end == std::string::npos || end < start + open.size())
        return text;
    return text.substr(start + open.size(), end - start - open.size());
}

std::string RewordContactListNotice(const std::string& text, const TextTranslator& translate)
{
    const std::string prefix = std::string(kNoticePrefix) + " ";
    if (!StartsWith(text, prefix))
        return text;
    const std::string body = text.substr(prefix.size());
    // The name runs to the first blank, so a name containing a blank would be split. Without a
    // blank the whole body is the name and rest is empty.
    const std::size_t blank = body.find(' ');
    const std::string name = body.substr(0, blank);
    const std::string rest = blank == std::string::npos ? std::string() : body.substr(blank + 1);
    const std::string head = Translate(translate, kNoticePrefix) + " ";
    // Only the start of the rest is compared, so anything after the known sentence is left out of
    // the reworded notice.
    if (StartsWith(rest, kSuperBuddy))
        return head + FormatName(Translate(translate, std::string("%s ") + kSuperBuddy), name);
    if (StartsWith(rest, kAddedYou))
        return head + FormatName(Translate(translate, std::string("%s ") + kAddedYou), name);
    return head + name + " " + rest;
}

std::unique_ptr<CXmlDocument> BuildOfflineMessage(const COfflineRecord& record, std::int32_t correctedTime,
                                                  const TextTranslator& translate)
{
    const std::string sender = std::to_string(record.m_SenderId);
    auto document = std::make_unique<CXmlDocument>();
    // Text that is empty or does not parse falls through to the wrapping below, while well-formed
    // XML with another root yields null.
    if (!record.m_Text.empty() &&
        document->LoadFromMemory(record.m_Text.data(), record.m_Text.size(), "UTF-8") && document->IsOk()) {
        CXmlNode* root = document->GetRoot();
        if (root->GetName() != "ConvMsg")
            return nullptr;
        SetSender(*root, sender);
        CXmlMessage message(root);
        message.AddIntChild("Time", correctedTime);
        return document;
    }
    document = std::make_unique<CXmlDocument>();
    CXmlMessage message("ConvMsg", "BuddyID", sender);
    message.AddTextChild("OffMsg", RewordContactListNotice(ExtractConvMsgText(record.m_Text), translate));
    message.AddIntChild("Time", correctedTime);
    // The message gives up its element here, so the document becomes its single owner.
    document->SetRoot(message.ReleaseElement());
    return document;
}

// This and the three functions below return the untranslated English wording that the fetch posts
// through _().
std::string OfflineNoneText()
{
    return "No offline messages";
}

std::string OfflineRetrievingText(int stillExpected)
{
    return "Retrieving offline messages..." + std::to_string(stillExpected);
}

std::string OfflineRetrievedText(int received)
{
    return std::to_string(received) + " message(s) retrieved";
}

std::string OfflineFailedText()
{
    return "Couldn't get offline messages";
}
