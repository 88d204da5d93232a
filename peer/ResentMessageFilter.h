#pragma once
// Recognises the one message a contact may send twice: a message stays with its sender until the
// acknowledgement of its last block arrives, so when a connection ends between our acknowledgement
// and its arrival, the sender writes the message again as the first one on its next connection.
// When two connections cross, the sender may write it on both: its old connection writes the head
// of the queue while its session moves the queue to the connection that replaces it, which writes
// the head again. The framing carries no message numbers, so a copy is recognised by its bytes,
// within the resend window:
//  - the first message of a new stream that is byte for byte the last message before it; or
//  - a message on a stream that had begun here before the first message of another stream was
//    read, byte for byte that first message (the old connection's write arrived after the new
//    connection's). It may be the first message of its own stream: the two workers race.
// A message stands for one copy at most, whichever rule caught it: the same bytes after that are
// meant so.
// Streams are numbered in the order they begin here, before their handshake (NewStream). The
// contact writes on a connection only after our end of it began, and the new connection's copy
// only after its old connection's write, so the old stream always began before the copy on the
// new one was read, whichever worker hands its message on first.
// A contact that really sends the same bytes again right across a reconnection, or on a connection
// that crossed the one that carried them first, loses that one repetition: the bytes cannot tell
// it from a copy (conversation messages carry increasing numbers, so they do not look alike).
// Main thread only, but for the stream numbers; no wx.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <utility>

class CResentMessageFilter
{
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::seconds ResendWindow{120};

    // Where a message was read: the number of its stream, and the number of the stream that had
    // begun last by then.
    struct CArrival
    {
        std::uint64_t Stream = 0;
        std::uint64_t LatestStream = 0;
    };

    // A number for a stream that begins now, above every number drawn before (any thread).
    static std::uint64_t NewStream();
    // The number drawn last (any thread).
    static std::uint64_t LatestStream();

    // True: a copy, to be dropped.
    bool IsResent(std::int32_t accountId, std::int32_t contactId, const CArrival& arrival, const std::string& bytes,
                  Clock::time_point now);
    // The account's session ended: what its contacts sent belongs to no later login.
    void ForgetAccount(std::int32_t accountId);

private:
    struct CSeen
    {
        std::size_t Hash = 0;
        std::size_t Length = 0;
        Clock::time_point When;
    };
    struct CStream
    {
        CSeen First;
        std::uint64_t BegunAtFirst = 0; // the stream begun last when its first message was read
        bool FirstMatched = false;      // its first message already matched a copy
        Clock::time_point LastHeard;
    };
    struct CContactRecord
    {
        std::uint64_t LastStream = 0;
        CSeen Last;
        std::map<std::uint64_t, CStream> Streams;
    };
    std::map<std::pair<std::int32_t, std::int32_t>, CContactRecord> m_Contacts;
};
