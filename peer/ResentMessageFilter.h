#pragma once
// Recognises the one message a contact may send twice: a message stays with its sender until the
// acknowledgement of its last block arrives, so when a connection ends between our acknowledgement
// and its arrival, the sender writes the message again as the first one on its next connection.
// The framing carries no message numbers, so a copy is recognised by its bytes, within the resend
// window:
//  - the first message of a new stream that is byte for byte the last message before it; or
//  - a message on an older stream, heard before, that is byte for byte the first message of a newer
//    one (the old connection's write arrived after the new connection's, when the two cross).
// A contact that really sends the same bytes again right across a reconnection loses that one
// repetition (conversation messages carry increasing numbers, so they do not look alike). Main
// thread only; no wx.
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

    // `stream`: a number unique to the connection's message stream. True: a copy, to be dropped.
    bool IsResent(std::int32_t accountId, std::int32_t contactId, std::uint64_t stream, const std::string& bytes,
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
        std::uint64_t Order = 0; // when the stream was first heard, in calls
        CSeen First;
        bool FirstMatched = false; // its first message already caught a late copy
        Clock::time_point LastHeard;
    };
    struct CContactRecord
    {
        std::uint64_t LastStream = 0;
        CSeen Last;
        std::map<std::uint64_t, CStream> Streams;
    };
    std::map<std::pair<std::int32_t, std::int32_t>, CContactRecord> m_Contacts;
    std::uint64_t m_Order = 0;
};
