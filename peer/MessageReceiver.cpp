#include "peer/MessageReceiver.h"

#include "peer/ByteTransport.h"

#include <algorithm>

CMessageReceiver::CMessageReceiver(CBlockCodec& codec, EAcknowledgement acknowledgement)
    : m_Codec(codec)
    , m_Acknowledgement(acknowledgement)
{
}

bool CMessageReceiver::Begin(std::uint32_t total, CMessageSink* sink)
{
    Reset();
    if (!IsValidTotal(total))
        return false;
    m_Total = total;
    m_Sink = sink;
    // Grown block by block rather than sized by T up front: T is the peer's word until the blocks
    // back it up. Geometric growth keeps the copies at one pass over the message.
    if (!m_Sink)
        m_Message.reserve(std::min<std::size_t>(total, 4 * PeerFraming::BlockSize));
    return true;
}

void CMessageReceiver::Reset()
{
    m_Total = 0;
    m_Received = 0;
    m_Sink = nullptr;
    m_Message.clear();
    if (m_Message.capacity() > 4 * PeerFraming::BlockSize)
        m_Message.shrink_to_fit();
    m_Error.clear();
}

EBlockResult CMessageReceiver::Fail(const char* error)
{
    m_Error = error;
    m_Total = 0;
    m_Received = 0;
    m_Sink = nullptr;
    m_Message.clear();
    return EBlockResult::Broken;
}

std::uint8_t* CMessageReceiver::Reserve(std::size_t n)
{
    if (m_Sink)
        return m_Sink->Reserve(n);
    const std::size_t offset = m_Message.size();
    if (m_Message.capacity() < offset + n)
        m_Message.reserve(std::min<std::size_t>(m_Total, std::max(2 * m_Message.capacity(), offset + n)));
    m_Message.resize(offset + n);
    return reinterpret_cast<std::uint8_t*>(&m_Message[offset]);
}

void CMessageReceiver::Commit(std::size_t n)
{
    m_Received += n;
    if (m_Sink)
        m_Sink->Commit(n);
}

EBlockResult CMessageReceiver::ReadBlock(CByteTransport& transport, const std::uint32_t* lengthWord)
{
    if (!InProgress())
        return Fail("no message under way");
    std::uint8_t word[4];
    std::uint32_t n = 0;
    if (lengthWord) {
        n = *lengthWord;
    } else {
        if (!transport.ReadExactly(word, 4))
            return Fail("the block length did not arrive");
        n = PeerFraming::GetInt32(word);
    }
    // Read as signed int32 a negative n is also above the block size.
    if (n == 0 || n > PeerFraming::BlockSize || n > Remaining())
        return Fail("block length out of range");
    std::uint32_t m = n;
    if (n > PeerFraming::CompressThreshold) {
        if (!transport.ReadExactly(word, 4))
            return Fail("the stored length did not arrive");
        m = PeerFraming::GetInt32(word);
        if (!CBlockCodec::IsStoredLengthValid(n, static_cast<std::int32_t>(m)))
            return Fail("stored length out of range");
    }

    const bool last = n == Remaining();
    bool acknowledged = false;
    if (n > PeerFraming::CompressThreshold) {
        if (m_Stored.size() < m)
            m_Stored.resize(PeerFraming::StoredBound(PeerFraming::BlockSize));
        if (!transport.ReadExactly(m_Stored.data(), m))
            return Fail("the block payload did not arrive");
        // A block that is not the last one is acknowledged as soon as it is here, so that the
        // sender compresses the next one while this one inflates. The last one only once it
        // inflated: its acknowledgement tells the sender the message arrived.
        if (!last && !(acknowledged = Acknowledge(transport)))
            return Fail("the acknowledgement could not be written");
        if (!m_Codec.Decode(m_Stored.data(), m, Reserve(n), n))
            return Fail("the block payload does not inflate to its length");
    } else {
        // Short blocks are read and deciphered right where they belong.
        std::uint8_t* plain = Reserve(n);
        if (!transport.ReadExactly(plain, n))
            return Fail("the block payload did not arrive");
        if (!m_Codec.Decode(plain, n, plain, n))
            return Fail("the block payload could not be deciphered");
    }
    // Before the sink takes the block: what it does with it is no wait for the sender.
    if (!acknowledged && !Acknowledge(transport))
        return Fail("the acknowledgement could not be written");
    Commit(n);
    if (!last)
        return EBlockResult::Partial;
    m_Total = 0;
    m_Sink = nullptr;
    return EBlockResult::Complete;
}

bool CMessageReceiver::Acknowledge(CByteTransport& transport)
{
    return m_Acknowledgement == EAcknowledgement::Byte
        ? transport.WriteAll(&PeerFraming::TurnAcknowledgement, 1)
        : transport.WriteAll(PeerFraming::DuplexAcknowledgement, sizeof PeerFraming::DuplexAcknowledgement);
}

std::string CMessageReceiver::TakeMessage()
{
    std::string message;
    message.swap(m_Message);
    m_Total = 0;
    m_Received = 0;
    return message;
}
