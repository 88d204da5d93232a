#pragma once
// The elements of one-to-one conversations as they travel between two clients over their
// direct connection: "ConvMsg" (a message, or a wrapped whiteboard command), "ConvCode" (a
// delivery receipt), "ConvStat" (a status notice), "ConvReq" (a request for the away message or
// the contact icon) and "ConvIconMsg" (the icon or its timestamp); and the readers of what a peer
// wrote into them. Everything a peer wrote is data: numbers are read with bounds, the icon is
// checked before any decoder sees it.
//
// The sending connection stamps the root's "BuddyID"; builders here never set it.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CXmlMessage;
class CXmlNode;

// Status notice values ("ConvStat" text).
namespace ConvStat
{
constexpr const char* Open = "open";
constexpr const char* OpenSilent = "opensilent";
constexpr const char* OpenAck = "openack";
constexpr const char* Close = "close";
constexpr const char* CloseSilent = "closesilent";
constexpr const char* Typing = "typ";
constexpr const char* StoppedTyping = "styp";
constexpr const char* Leave = "leave";
constexpr const char* Return = "ret";
constexpr const char* NoMore = "nomore";
} // namespace ConvStat

// "ConvReq" texts.
namespace ConvReq
{
constexpr const char* SendAway = "sendaway";
constexpr const char* SendIconTimestamp = "sendbuddyicontimestamp";
constexpr const char* SendIcon = "sendbuddyicon";
} // namespace ConvReq

// Counts read from a peer stay in 0..MaxMessageCount, so that the arithmetic on them (n - 1,
// count + 1, upnum + 1) can never overflow.
constexpr std::int32_t MaxMessageCount = 1000000000;
// Icon timestamps are seconds since 1970; the stored forms T - 1 and T + 2 must fit.
constexpr std::int32_t MaxIconTimestamp = 0x7fffffff - 2;
// An "Icon" text longer than this, or a picture whose header claims a larger side, is ignored
// like one that does not decode.
constexpr std::size_t MaxIconHexLength = 512 * 1024;
constexpr std::uint32_t MaxIconSide = 1024;

// "ConvMsg" with "Msg" and "Number".
std::unique_ptr<CXmlMessage> BuildTextMessage(const std::string& text, const std::string& number);
// "ConvMsg" with the element as its only child (a whiteboard command).
std::unique_ptr<CXmlMessage> WrapInTextMessage(std::unique_ptr<CXmlNode> element);
// "ConvCode": "recv" + the number as it was received, and "upnum" when given.
std::unique_ptr<CXmlMessage> BuildReceipt(const std::string& receivedNumber, std::optional<std::int32_t> upnum);
// "ConvStat" with the value.
std::unique_ptr<CXmlMessage> BuildStatusNotice(const std::string& value);
// "ConvReq" with the request.
std::unique_ptr<CXmlMessage> BuildConversationRequest(const std::string& request);

// A decimal number as a peer wrote it: digits with an optional leading '-', nothing else; none
// for anything else (empty, blanks, letters). Very long numbers read as +-10^18.
std::optional<std::int64_t> ReadDecimal(const std::string& text);
// A message count: a number clamped to 0..MaxMessageCount; anything that is no number is 0.
std::int32_t ReadMessageCount(const std::string& text);
// "upnum": none unless it is a number of at least 0; clamped to MaxMessageCount.
std::optional<std::int32_t> ReadUpdatedCount(const std::string& text);
// An icon timestamp: clamped to 0..MaxIconTimestamp; no number is 0.
std::int32_t ReadIconTimestamp(const std::string& text);

// The PNG bytes of an "Icon" text; none when the text is too long, the bytes do not begin with a
// PNG signature and header, or the header claims a side of 0 or above MaxIconSide.
std::optional<std::vector<std::uint8_t>> ReadIconPng(const std::string& hex);

// Reading elements: the first child element (comments and text skipped), the text of the first
// child element with a name, and the text directly inside an element.
const CXmlNode* FirstChildElement(const CXmlNode& element);
std::string ChildElementText(const CXmlNode& element, const std::string& name);
std::string ElementText(const CXmlNode& element);

// The first `count` characters of UTF-8 text (never a part of a character).
std::string FirstCharacters(const std::string& text, std::size_t count);
// Characters (not bytes) of UTF-8 text.
std::size_t CountCharacters(const std::string& text);
