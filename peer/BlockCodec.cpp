/*
 * Turns one payload at a time into its stored form and back, with one cipher object for both
 * directions and one zlib stream for each. Encode deflates before it enciphers; Decode checks the
 * length, deciphers, then inflates. A stream is opened by the first payload above the threshold
 * and reset for each later one, so no block depends on the data of another.
 */
#include "peer/BlockCodec.h"

#include <cstring>

CBlockCodec::CBlockCodec(const CCryptoKeys& keys, bool compress)
    : m_Cipher(keys)
    , m_Level(compress ? Z_BEST_COMPRESSION : Z_NO_COMPRESSION)
{
}

CBlockCodec::~CBlockCodec()
{
    if (m_DeflateReady)
        deflateEnd(&m_Deflate);
    if (m_InflateReady)
        inflateEnd(&m_Inflate);
}

// For n = 49 the bound is (4949 + 99) / 100 + 12 = 62, so m may be 1 to 62; for n = 48 only 48
// passes. The signed m lets a negative length fail here.
bool CBlockCodec::IsStoredLengthValid(std::size_t n, std::int64_t m)
{
    if (n <= PeerFraming::CompressThreshold)
        return m == static_cast<std::int64_t>(n);
    return m > 0 && m <= static_cast<std::int64_t>(PeerFraming::StoredBound(n));
}

std::size_t CBlockCodec::Encode(const std::uint8_t* plain, std::size_t n, std::uint8_t* out)
{
    std::size_t stored = n;
    if (n > PeerFraming::CompressThreshold) {
        // One deflate state, reset per block: a fresh level-9 state costs a quarter megabyte.
        if (!m_DeflateReady) {
            if (deflateInit(&m_Deflate, m_Level) != Z_OK)
                return 0;
            m_DeflateReady = true;
        } else if (deflateReset(&m_Deflate) != Z_OK) {
            return 0;
        }
        m_Deflate.next_in = const_cast<Bytef*>(plain);
        m_Deflate.avail_in = static_cast<uInt>(n);
        m_Deflate.next_out = out;
        m_Deflate.avail_out = static_cast<uInt>(PeerFraming::StoredBound(n));
        // The whole block must finish in this one call; if the output fills up first, the result
        // is not Z_STREAM_END.
        if (deflate(&m_Deflate, Z_FINISH) != Z_STREAM_END)
            return 0;
        stored = m_Deflate.total_out;
    } else if (n > 0 && plain != out) {
        std::memmove(out, plain, n);
    }
    if (stored > 0 && !m_Cipher.EncryptInPlace(out, stored))
        return 0;
    return stored;
}

bool CBlockCodec::Decode(std::uint8_t* stored, std::size_t m, std::uint8_t* plain, std::size_t n)
{
    if (!IsStoredLengthValid(n, static_cast<std::int64_t>(m)))
        return false;
    // This overwrites the stored bytes, so the same buffer cannot be decoded twice.
    if (m > 0 && !m_Cipher.DecryptInPlace(stored, m))
        return false;
    if (n <= PeerFraming::CompressThreshold) {
        if (n > 0 && plain != stored)
            std::memmove(plain, stored, n);
        return true;
    }
    if (!m_InflateReady) {
        // 15 + 32: a zlib or a gzip header.
        if (inflateInit2(&m_Inflate, 15 + 32) != Z_OK)
            return false;
        m_InflateReady = true;
    } else if (inflateReset(&m_Inflate) != Z_OK) {
        return false;
    }
    m_Inflate.next_in = stored;
    m_Inflate.avail_in = static_cast<uInt>(m);
    m_Inflate.next_out = plain;
    m_Inflate.avail_out = static_cast<uInt>(n);
    // The block must inflate to exactly n bytes: not fewer, and no more waiting behind them.
    const int result = inflate(&m_Inflate, Z_FINISH);
    // With n = 100, a stream of 90 bytes leaves avail_out at 10, and one of 120 bytes never
    // reaches Z_STREAM_END; both fail.
    return result == Z_STREAM_END && m_Inflate.avail_out == 0;
}
