#pragma once
// CByteTransport over a fixed input buffer and a growing output buffer: replays recorded peer
// bytes (fuzzing, byte-exact tests) without a socket. Reading past the input ends the stream.
#include "peer/ByteTransport.h"

#include <cstdint>
#include <string>

class CMemoryTransport : public CByteTransport
{
public:
    CMemoryTransport() = default;
    // The input is not copied: it must outlive the transport.
    CMemoryTransport(const void* input, std::size_t size);

    bool ReadExactly(void* data, std::size_t size) override;
    bool WriteAll(const void* data, std::size_t size) override;
    bool WaitForInput(std::chrono::milliseconds wait) override;
    void Wake() override {}
    void Shutdown() override { m_Open = false; }
    bool IsOpen() const override { return m_Open; }
    void SetTimeout(std::chrono::milliseconds) override {}

    // What the framing wrote.
    const std::string& GetOutput() const { return m_Output; }
    std::string TakeOutput();
    // Output beyond this many bytes is counted but not kept (fuzzing needs no copy of it).
    void SetOutputLimit(std::size_t limit) { m_OutputLimit = limit; }
    std::size_t GetInputLeft() const { return m_Size - m_Position; }

private:
    const std::uint8_t* m_Input = nullptr;
    std::size_t m_Size = 0;
    std::size_t m_Position = 0;
    std::string m_Output;
    std::size_t m_OutputLimit = static_cast<std::size_t>(-1);
    bool m_Open = true;
};
