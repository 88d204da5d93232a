#pragma once
// Sending side of one framed message: the total T (int32, clear) before the first block, then blocks
// of at most 16384 plain bytes, each as n (int32, clear), m (int32, clear, only when n > 48) and the
// enciphered payload. The caller reads the peer's acknowledgement of each block before writing the
// next one, and of the last one before it calls Finish. Each block goes out in a single write.
#include "peer/BlockCodec.h"

#include <cstddef>
#include <string>
#include <vector>

class CByteTransport;

class CMessageSender
{
public:
    explicit CMessageSender(CBlockCodec& codec);

    // Takes the serialised message; false (nothing in progress) when it is empty or longer than
    // PeerFraming::MaxMessageLength, which the peer would read as a broken stream.
    bool Begin(std::string message);
    bool InProgress() const { return m_Active; }
    bool HasMoreBlocks() const { return m_Active && m_Offset < m_Message.size(); }
    bool IsNextBlockPrepared() const { return m_Prepared; }
    std::size_t Remaining() const { return m_Message.size() - m_Offset; }

    // Compresses and enciphers the next block ahead of its turn, so the work overlaps the wait for
    // the acknowledgement of the previous one. False when the codec fails.
    bool PrepareNextBlock();
    // Writes the next block (T first with the first block). False when the codec or the write fails.
    bool WriteNextBlock(CByteTransport& transport);
    // Ends the message (after its last acknowledgement, or when the stream broke).
    void Finish();
    // Exchanges the messages under way with another sender of the same codec (a message begun
    // ahead of its turn takes over from the one just finished).
    void Swap(CMessageSender& other);

private:
    CBlockCodec& m_Codec;
    std::string m_Message;
    std::size_t m_Offset = 0;      // plain bytes written so far
    std::size_t m_BlockLength = 0; // plain bytes of the prepared block
    std::size_t m_FrameStart = 0;  // prepared frame within m_Buffer
    std::size_t m_FrameEnd = 0;
    bool m_Active = false;
    bool m_Prepared = false;
    std::vector<std::uint8_t> m_Buffer; // 12 header bytes, then the stored payload
};
