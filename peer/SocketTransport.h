#pragma once
// CByteTransport over a connected stream socket descriptor (TCP or a socketpair). The descriptor
// may come from the class library's socket (GetSocket) or be owned outright.
#include "peer/ByteTransport.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>

class CSocketTransport : public CByteTransport
{
public:
    static constexpr std::chrono::milliseconds DefaultTimeout{9000};
    static constexpr std::size_t ReadBufferSize = 65536;

    // `ownsSocket`: the descriptor is closed with the transport.
    explicit CSocketTransport(int socket, bool ownsSocket = true,
        std::chrono::milliseconds timeout = DefaultTimeout);
    ~CSocketTransport() override;
    CSocketTransport(const CSocketTransport&) = delete;
    CSocketTransport& operator=(const CSocketTransport&) = delete;

    bool ReadExactly(void* data, std::size_t size) override;
    bool WriteAll(const void* data, std::size_t size) override;
    bool WaitForInput(std::chrono::milliseconds wait) override;
    void Wake() override;
    void Shutdown() override;
    bool IsOpen() const override;
    void SetTimeout(std::chrono::milliseconds timeout) override;

    int GetSocket() const { return m_Socket; }

private:
    // Waits for `events` on the socket; 1 ready, 0 time-out, -1 error or closed.
    int Poll(short events, std::chrono::milliseconds wait, bool wakeable);
    void DrainWake();
    void Close();

    enum class EFill { Got, Nothing, Ended };
    // Takes what is waiting into the (empty) read buffer without waiting.
    EFill TryFill();
    // Takes what is waiting into the read buffer, waiting for it up to the time-out; false on end
    // of stream, error or time-out.
    bool Fill();
    // Waits up to the time-out for the socket to become readable.
    bool WaitReadable();

    int m_Socket;
    bool m_OwnsSocket;
    // Bytes received ahead of the reader: a block's header and payload usually arrive together,
    // and are then taken with one receive call instead of one per field.
    std::unique_ptr<std::uint8_t[]> m_Buffer;
    std::size_t m_BufferStart = 0;
    std::size_t m_BufferEnd = 0;
    bool m_Ended = false; // the peer ended the stream, or it failed
    // The last receive left nothing behind (or found nothing): the next one waits first.
    bool m_Drained = false;
    int m_WakeFd;
    std::atomic<bool> m_Open;
    std::atomic<long long> m_TimeoutMs;
};
