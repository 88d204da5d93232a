/*
 * Cuts a message into blocks and builds each frame in one reusable buffer. Begin stores the
 * message, PrepareNextBlock encodes a block and records where its frame lies, and WriteNextBlock
 * sends that frame and moves the offset on. Preparing early is optional, since writing prepares
 * the block if that has not been done.
 */
#include "peer/MessageSender.h"

#include "peer/ByteTransport.h"

#include <algorithm>
#include <utility>

namespace {
constexpr std::size_t HeaderRoom = 12; // T, n, m
}

CMessageSender::CMessageSender(CBlockCodec& codec)
    : m_Codec(codec)
{
}

bool CMessageSender::Begin(std::string message)
{
    Finish();
    if (message.empty() || message.size() > PeerFraming::MaxMessageLength)
        return false;
    m_Message = std::move(message);
    m_Active = true;
    return true;
}

bool CMessageSender::PrepareNextBlock()
{
    // A second call before the write must not encode the same block again, so it returns at once.
    if (m_Prepared)
        return true;
    if (!HasMoreBlocks())
        return false;
    if (m_Buffer.empty())
        m_Buffer.resize(HeaderRoom + PeerFraming::StoredBound(PeerFraming::BlockSize));
    const std::size_t n = std::min(Remaining(), PeerFraming::BlockSize);
    std::uint8_t* payload = m_Buffer.data() + HeaderRoom;
    const std::size_t m = m_Codec.Encode(reinterpret_cast<const std::uint8_t*>(m_Message.data()) + m_Offset, n, payload);
    if (m == 0)
        return false;
    // The header sits right before the payload so that the frame is one contiguous write.
    std::size_t start = HeaderRoom;
    if (n > PeerFraming::CompressThreshold) {
        start -= 4;
        PeerFraming::PutInt32(m_Buffer.data() + start, static_cast<std::uint32_t>(m));
    }
    start -= 4;
    PeerFraming::PutInt32(m_Buffer.data() + start, static_cast<std::uint32_t>(n));
    if (m_Offset == 0) {
        start -= 4;
        PeerFraming::PutInt32(m_Buffer.data() + start, static_cast<std::uint32_t>(m_Message.size()));
    }
    m_FrameStart = start;
    m_FrameEnd = HeaderRoom + m;
    m_BlockLength = n;
    m_Prepared = true;
    return true;
}

bool CMessageSender::WriteNextBlock(CByteTransport& transport)
{
    if (!PrepareNextBlock())
        return false;
    // Cleared before the write, so a failed write leaves no prepared frame, and m_Offset moves
    // only on success.
    m_Prepared = false;
    if (!transport.WriteAll(m_Buffer.data() + m_FrameStart, m_FrameEnd - m_FrameStart))
        return false;
    m_Offset += m_BlockLength;
    return true;
}

// m_Buffer keeps its size for the next message.
void CMessageSender::Finish()
{
    m_Message.clear();
    m_Message.shrink_to_fit();
    m_Offset = 0;
    m_BlockLength = 0;
    m_Active = false;
    m_Prepared = false;
}

// The codec reference cannot be exchanged, so both senders must share one codec. The frame bounds
// have to move together with the buffer they point into.
void CMessageSender::Swap(CMessageSender& other)
{
    m_Message.swap(other.m_Message);
    std::swap(m_Offset, other.m_Offset);
    std::swap(m_BlockLength, other.m_BlockLength);
    std::swap(m_FrameStart, other.m_FrameStart);
    std::swap(m_FrameEnd, other.m_FrameEnd);
    std::swap(m_Active, other.m_Active);
    std::swap(m_Prepared, other.m_Prepared);
    m_Buffer.swap(other.m_Buffer);
}
