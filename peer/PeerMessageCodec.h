#pragma once
// The bytes of one peer message: the element tree written as a document with its declaration and a
// final CR LF. Text in memory is UTF-8; on the wire it is UTF-8 ("utf-8" in the declaration) when
// the connection agreed on it, else ISO-8859-1. The reader takes the encoding from the declaration
// and gives UTF-8 back.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class CXmlDocument;
class CXmlNode;

// The written message; nothing when the tree cannot be written.
std::optional<std::string> SerialisePeerMessage(std::unique_ptr<CXmlNode> message, bool utf8);

// The parsed message with its root's "BuddyID" set to `contactId`, whatever the peer wrote there:
// the sender is the contact at the other end of this connection, not what the message claims.
// Null when the bytes do not parse.
std::unique_ptr<CXmlDocument> ParsePeerMessage(const std::string& bytes, std::int32_t contactId);

// Sets (or adds) the "BuddyID" attribute of an element.
void SetBuddyId(CXmlNode& element, std::int32_t contactId);

// Forms that only this client's own code builds and that a peer never sends: "FileMsg" notices
// and "ConvMsg" carrying "OffMsg" (an offline message the server stored), "ExtAway" (the server's
// answer to a relayed message) or "AwayResp" (the record of an answer that went out). One that
// arrives over a connection is forged and is dropped.
bool IsLocalOnlyMessage(const CXmlNode& root);

// Text of the first child element with that name (empty when there is none).
std::string PeerChildText(const CXmlNode& parent, const std::string& name);
