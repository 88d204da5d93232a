/*
 * Serves reads from a caller's buffer and gathers writes in a string, with one open flag for both
 * directions: a read that asks for more than is left clears it, and later reads, writes and waits
 * fail.
 */
#include "peer/MemoryTransport.h"

#include <cstring>

CMemoryTransport::CMemoryTransport(const void* input, std::size_t size)
    : m_Input(static_cast<const std::uint8_t*>(input))
    , m_Size(input ? size : 0)
{
}

bool CMemoryTransport::ReadExactly(void* data, std::size_t size)
{
    // m_Position never passes m_Size, so the subtraction cannot wrap. A short read delivers
    // nothing and drops the rest.
    if (!m_Open || size > m_Size - m_Position) {
        m_Position = m_Size;
        m_Open = false;
        return false;
    }
    if (size > 0)
        std::memcpy(data, m_Input + m_Position, size);
    m_Position += size;
    return true;
}

bool CMemoryTransport::WriteAll(const void* data, std::size_t size)
{
    if (!m_Open)
        return false;
    // With a limit of 10 and 8 bytes held, a 5-byte write keeps 2 and still succeeds.
    const std::size_t room = m_Output.size() < m_OutputLimit ? m_OutputLimit - m_Output.size() : 0;
    m_Output.append(static_cast<const char*>(data), size < room ? size : room);
    return true;
}

bool CMemoryTransport::WaitForInput(std::chrono::milliseconds)
{
    // The peer's end of stream counts as input, as on a socket: the next read reports it.
    return m_Open;
}

std::string CMemoryTransport::TakeOutput()
{
    std::string output;
    output.swap(m_Output);
    return output;
}
