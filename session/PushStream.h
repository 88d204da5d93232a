#pragma once
// The push channel's exchange as a byte stream, apart from sockets and timers (CPushChannel
// feeds it what its socket receives and writes what it answers). Little-endian:
//   server: 1-byte hello; client: int32 session value, int32 user id (0 in listener mode);
//   server: 1-byte answer, 1 = registered;
//   listener mode: the client writes {0, LAN address, punch port, 0} and is done;
//   notice mode: the server writes 72-byte records, the client acknowledges each with one byte.
// Bytes may come in pieces of any size. A record is handed on only when it is addressed to the
// account whose channel received it; anything else (user id 0, another account) is acknowledged
// and dropped. The stream keeps at most the bytes of one record.
#include "session/ServerNotice.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class CPushStream
{
public:
    enum class EState
    {
        Hello,   // waiting for the server's hello
        Answer,  // registration written, waiting for the answer
        Records, // registered (notice mode)
        Done     // refused, or listener mode after its punch record: nothing more is read
    };
    static constexpr std::uint8_t Acknowledgement = 1;

    struct CRegistration
    {
        std::int32_t m_SessionValue = 0;
        std::int32_t m_UserId = 0; // the account's; sent as 0 in listener mode
        std::int32_t m_LanAddress = 0;
        std::int32_t m_PunchPort = 0;
        bool m_ListenerMode = false;
    };

    // What the received bytes asked for.
    struct CStep
    {
        std::vector<std::uint8_t> m_Write;   // to be written, in order
        std::vector<ServerNotice> m_Records; // addressed to the account, in order
        int m_RecordsRead = 0;               // whole records read, handed on or not
        bool m_Registered = false;           // the answer said yes just now
        bool m_Refused = false;              // the answer said no
        bool m_Finished = false;             // listener mode: the punch record is written
    };

    explicit CPushStream(const CRegistration& registration) : m_Registration(registration) {}

    CStep Receive(const std::uint8_t* data, std::size_t size);
    EState GetState() const { return m_State; }

private:
    CRegistration m_Registration;
    EState m_State = EState::Hello;
    std::vector<std::uint8_t> m_Partial; // the start of a record
};
