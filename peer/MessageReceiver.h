#pragma once
// Receiving side of one framed message (see CMessageSender for the form). Every length from the
// peer is checked before anything is sized by it: T in 1..8388608, each n in 1..min(16384, bytes
// still due), each m within the stored bound of n; the payload must inflate to exactly n bytes.
// After each whole block the receiver writes its acknowledgement: the byte 1 in the turn-taking
// loop, "_  _" in the duplex loop; the last block's only once it restored cleanly. A broken block
// leaves the stream unusable; the caller closes it.
#include "peer/BlockCodec.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class CByteTransport;

enum class EAcknowledgement
{
    Byte,  // the byte 1
    Duplex // the four bytes "_  _"
};

// Where the restored bytes of a message go, block by block (the peer loops parse them as they
// come). Called on the receiver's thread only.
class CMessageSink
{
public:
    virtual ~CMessageSink() = default;
    // Room for the next `size` bytes of the message, valid until Commit.
    virtual std::uint8_t* Reserve(std::size_t size) = 0;
    // The reserved bytes are restored: they are the message's next ones. A block that fails is
    // never committed.
    virtual void Commit(std::size_t size) = 0;
};

enum class EBlockResult
{
    Partial,  // a block arrived; more are due
    Complete, // the message is whole
    Broken    // the stream is broken or ended; GetError says why
};

class CMessageReceiver
{
public:
    CMessageReceiver(CBlockCodec& codec, EAcknowledgement acknowledgement);

    static bool IsValidTotal(std::uint32_t total)
    {
        return total > 0 && total <= PeerFraming::MaxMessageLength;
    }

    // Starts a message of `total` bytes; false (nothing started) when the total is not valid.
    // Without a sink the bytes are kept for TakeMessage; `sink` must outlive the message.
    bool Begin(std::uint32_t total, CMessageSink* sink = nullptr);
    // Until the message is complete or broken.
    bool InProgress() const { return m_Total > 0; }
    std::size_t Remaining() const { return m_Total - m_Received; }

    // Reads one block and acknowledges it. `lengthWord`: the block's plain length when the caller
    // already took those four bytes off the stream.
    EBlockResult ReadBlock(CByteTransport& transport, const std::uint32_t* lengthWord = nullptr);

    // The complete message when it was received without a sink.
    std::string TakeMessage();
    void Reset();
    const std::string& GetError() const { return m_Error; }

private:
    EBlockResult Fail(const char* error);
    bool Acknowledge(CByteTransport& transport);
    std::uint8_t* Reserve(std::size_t n);
    void Commit(std::size_t n);

    CBlockCodec& m_Codec;
    EAcknowledgement m_Acknowledgement;
    std::uint32_t m_Total = 0;
    std::uint32_t m_Received = 0;
    CMessageSink* m_Sink = nullptr;
    std::string m_Message;
    std::vector<std::uint8_t> m_Stored;
    std::string m_Error;
};
