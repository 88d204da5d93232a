#pragma once
// The bytes of one peer message: the element tree written as a document with its declaration and a
// final CR LF. Text in memory is UTF-8; on the wire it is UTF-8 ("utf-8" in the declaration) when
// the connection agreed on it, else ISO-8859-1. The reader takes the encoding from the declaration
// and gives UTF-8 back.
#include "core/XmlDocument.h"
#include "peer/MessageReceiver.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

// The written message; nothing when the tree cannot be written.
std::optional<std::string> SerialisePeerMessage(const CXmlNode& message, bool utf8);
std::optional<std::string> SerialisePeerMessage(std::unique_ptr<CXmlNode> message, bool utf8);

// The parsed message with its root's "BuddyID" set to `contactId`, whatever the peer wrote there:
// the sender is the contact at the other end of this connection, not what the message claims.
// Null when the bytes do not parse.
std::unique_ptr<CXmlDocument> ParsePeerMessage(const std::string& bytes, std::int32_t contactId);

// Parses a message from its blocks as they are restored, so that reading overlaps the transfer
// and the message's bytes are never kept whole. One parser serves a connection's messages one
// after another (Reset between them), with one hash salt drawn when it is made.
class CPeerMessageParser : public CMessageSink
{
public:
    CPeerMessageParser();
    std::uint8_t* Reserve(std::size_t size) override;
    void Commit(std::size_t size) override;
    // After the last block: the message as ParsePeerMessage gives it; null when it does not parse.
    std::unique_ptr<CXmlDocument> Finish(std::int32_t contactId);
    // Ready for the next message (also after one that failed or was cut off).
    void Reset();

private:
    CXmlDocumentReader m_Reader;
};

// Sets (or adds) the "BuddyID" attribute of an element.
void SetBuddyId(CXmlNode& element, std::int32_t contactId);

// Forms that only this client's own code builds and that a peer never sends: "FileMsg" notices
// and "ConvMsg" carrying "OffMsg" (an offline message the server stored), "ExtAway" (the server's
// answer to a relayed message) or "AwayResp" (the record of an answer that went out). One that
// arrives over a connection is forged and is dropped.
bool IsLocalOnlyMessage(const CXmlNode& root);

// Text of the first child element with that name (empty when there is none).
std::string PeerChildText(const CXmlNode& parent, const std::string& name);
