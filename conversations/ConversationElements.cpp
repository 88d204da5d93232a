/*
 * Builds the small XML messages of a conversation and reads values back out of received ones. The
 * number readers share ReadDecimal, which accepts or rejects the text, and then apply their own
 * bounds; the element readers walk a node's direct children; the character functions work on UTF-8
 * bytes. Nothing here keeps state, and bad input comes back as zero, an empty string or no value
 * rather than as an error message.
 */
#include "conversations/ConversationElements.h"

#include "core/PngHeader.h"
#include "core/TextConversions.h"
#include "core/XmlDocument.h"
#include "core/XmlMessage.h"

#include <algorithm>

namespace {

// Signature, chunk length, "IHDR", width, height.
constexpr std::size_t kPngHeaderLength = 8 + 4 + 4 + 4 + 4;

// Bytes after the first in a UTF-8 sequence have the top bits 10, the range 0x80 to 0xBF. In "é"
// (C3 A9) only A9 matches.
bool IsContinuationByte(char c)
{
    return (static_cast<unsigned char>(c) & 0xc0) == 0x80;
}

} // namespace

std::unique_ptr<CXmlMessage> BuildTextMessage(const std::string& text, const std::string& number)
{
    auto message = std::make_unique<CXmlMessage>("ConvMsg");
    message->AddTextChild("Msg", text);
    message->AddTextChild("Number", number);
    return message;
}

// Takes over the element, which becomes the child of a ConvMsg without the Msg and Number children
// of a plain text.
std::unique_ptr<CXmlMessage> WrapInTextMessage(std::unique_ptr<CXmlNode> element)
{
    auto message = std::make_unique<CXmlMessage>("ConvMsg");
    message->AppendChildNode(std::move(element));
    return message;
}

// Number "7" gives the text "recv7". The attribute depends on whether a count is present, not on
// its value, so a count of 0 is still written.
std::unique_ptr<CXmlMessage> BuildReceipt(const std::string& receivedNumber, std::optional<std::int32_t> upnum)
{
    auto receipt = std::make_unique<CXmlMessage>("ConvCode");
    receipt->SetText("recv" + receivedNumber);
    if (upnum)
        receipt->AddAttribute("upnum", std::to_string(*upnum));
    return receipt;
}

std::unique_ptr<CXmlMessage> BuildStatusNotice(const std::string& value)
{
    auto notice = std::make_unique<CXmlMessage>("ConvStat");
    notice->SetText(value);
    return notice;
}

std::unique_ptr<CXmlMessage> BuildConversationRequest(const std::string& request)
{
    auto message = std::make_unique<CXmlMessage>("ConvReq");
    message->SetText(request);
    return message;
}

// Accepts an optional minus and then digits only: "-12" gives -12, while "+5", " 5" and "1.5" give
// no value.
std::optional<std::int64_t> ReadDecimal(const std::string& text)
{
    // Beyond every bound the callers use; longer numbers stop growing here.
    constexpr std::int64_t kLimit = 1000000000000000000;
    const bool negative = !text.empty() && text[0] == '-';
    const std::size_t first = negative ? 1 : 0;
    // Catches both the empty text and a lone "-".
    if (text.size() == first)
        return std::nullopt;
    std::int64_t value = 0;
    for (std::size_t i = first; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9')
            return std::nullopt;
        // Saturates before the multiplication could overflow: from 10^17 on, another digit gives
        // 10^18, and it stays there. The loop still checks the remaining characters, so a letter
        // after many digits is rejected.
        value = value >= kLimit / 10 ? kLimit : value * 10 + (text[i] - '0');
    }
    return negative ? -value : value;
}

std::int32_t ReadMessageCount(const std::string& text)
{
    const std::optional<std::int64_t> value = ReadDecimal(text);
    // Clamping happens in 64 bits, before the narrowing cast, so a huge number becomes the maximum
    // instead of wrapping. Unreadable and negative texts both give 0.
    return value ? static_cast<std::int32_t>(std::clamp<std::int64_t>(*value, 0, MaxMessageCount)) : 0;
}

// Unlike ReadMessageCount, "-3" or unreadable text gives no value here, so the caller can tell it
// from a real 0.
std::optional<std::int32_t> ReadUpdatedCount(const std::string& text)
{
    const std::optional<std::int64_t> value = ReadDecimal(text);
    if (!value || *value < 0)
        return std::nullopt;
    return static_cast<std::int32_t>(std::min<std::int64_t>(*value, MaxMessageCount));
}

std::int32_t ReadIconTimestamp(const std::string& text)
{
    const std::optional<std::int64_t> value = ReadDecimal(text);
    return value ? static_cast<std::int32_t>(std::clamp<std::int64_t>(*value, 0, MaxIconTimestamp)) : 0;
}

std::optional<std::vector<std::uint8_t>> ReadIconPng(const std::string& hex)
{
    // The length is bounded before decoding, so an oversized text costs no allocation. The header
    // is 24 bytes, so fewer than 48 hex digits cannot hold the width and height.
    if (hex.size() > MaxIconHexLength || hex.size() < 2 * kPngHeaderLength)
        return std::nullopt;
    std::vector<std::uint8_t> png = HexDecode(hex);
    // Widening one factor first keeps the pixel limit from being multiplied in a narrower type.
    if (!IsPngSizeWithin(png.data(), png.size(), MaxIconSide, std::uint64_t(MaxIconSide) * MaxIconSide))
        return std::nullopt;
    return png;
}

const CXmlNode* FirstChildElement(const CXmlNode& element)
{
    for (const CXmlNode* child = element.GetChildren(); child; child = child->GetNext())
        if (child->GetKind() == CXmlNode::Element)
            return child;
    return nullptr;
}

// The first direct child with the name decides, even if it is empty. An absent child and an empty
// one both give an empty string.
std::string ChildElementText(const CXmlNode& element, const std::string& name)
{
    for (const CXmlNode* child = element.GetChildren(); child; child = child->GetNext())
        if (child->GetKind() == CXmlNode::Element && child->GetName() == name)
            return ElementText(*child);
    return std::string();
}

// Joins the direct text parts and skips nested elements with their content: "a", a child element,
// then "c" gives "ac".
std::string ElementText(const CXmlNode& element)
{
    std::string text;
    for (const CXmlNode* part = element.GetChildren(); part; part = part->GetNext())
        if (part->GetKind() == CXmlNode::Text)
            text += part->GetContent();
    return text;
}

// Cuts only between characters: for "éa" (C3 A9 61) and a count of 1, the inner loop carries the
// end past A9, so two bytes are returned. A shorter text comes back whole.
std::string FirstCharacters(const std::string& text, std::size_t count)
{
    std::size_t end = 0;
    for (std::size_t characters = 0; end < text.size() && characters < count; ++characters) {
        ++end;
        while (end < text.size() && IsContinuationByte(text[end]))
            ++end;
    }
    return text.substr(0, end);
}

// Counts the bytes that start a character, so "éa" gives 2 from three bytes. These are code
// points: a letter followed by a combining accent counts as 2.
std::size_t CountCharacters(const std::string& text)
{
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) { return !IsContinuationByte(c); }));
}
