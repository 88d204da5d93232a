#pragma once
// The byte pipe under the peer framing: one TCP connection (or a socketpair, or a scripted buffer
// in tests). The framing and the message loops use nothing else, so they run without windows and
// without the connection objects.
//
// Contract:
//  - ReadExactly / WriteAll block for at most the transport's time-out without progress; a short
//    read, an end of stream, an error or a time-out returns false, and the transport is then closed
//    for good (IsOpen false): a framed stream cannot resynchronise after a partial unit.
//  - WaitForInput returns true when bytes (or the peer's end of stream) are waiting; false after the
//    wait, after a Wake, or when closed.
//  - Wake and Shutdown may be called from any thread; everything else belongs to the one thread that
//    runs the framing.
#include <chrono>
#include <cstddef>

class CByteTransport
{
public:
    virtual ~CByteTransport() = default;

    virtual bool ReadExactly(void* data, std::size_t size) = 0;
    virtual bool WriteAll(const void* data, std::size_t size) = 0;
    virtual bool WaitForInput(std::chrono::milliseconds wait) = 0;
    bool HasInput() { return WaitForInput(std::chrono::milliseconds(0)); }

    // Ends a WaitForInput early (a message was queued, or a stop was asked for).
    virtual void Wake() = 0;
    // Closes both directions; a blocked read or write returns false.
    virtual void Shutdown() = 0;
    virtual bool IsOpen() const = 0;

    // Bound of a blocking read or write without progress (9 seconds on conversation connections).
    virtual void SetTimeout(std::chrono::milliseconds timeout) = 0;
};
