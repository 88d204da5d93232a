// The STUN client: the server text, the request it sends, the responses it accepts, and one
// exchange with a loopback server through a real socket.
#include "support/StunResponder.h"
#include "voice/StunClient.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;

// The result is the address in network byte order, as inet_pton stores it. Inputs and expected
// values both go through here, so comparisons hold on any host byte order. The result of inet_pton
// is ignored, so callers must pass valid dotted text.
std::uint32_t Dotted(const char* text)
{
    in_addr address{};
    ::inet_pton(AF_INET, text, &address);
    return address.s_addr;
}

// The bytes all differ, so a request or response with the id shifted or reordered would not match.
const CStunTransactionId kId = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

// Lays out the 20 bytes before the attributes: type, length and the 16-byte id, with both numbers
// high byte first. A bodyLength of 12 becomes 00 0C. Only the low 16 bits of the length are kept.
Bytes Header(std::uint16_t type, std::size_t bodyLength, const CStunTransactionId& id = kId)
{
    Bytes message = {static_cast<std::uint8_t>(type >> 8), static_cast<std::uint8_t>(type),
                     static_cast<std::uint8_t>(bodyLength >> 8), static_cast<std::uint8_t>(bodyLength)};
    message.insert(message.end(), id.begin(), id.end());
    return message;
}

// A 4-byte header and then the value, with no padding: the value {1, 2, 3} makes 7 bytes in all.
// The length field counts the value alone, not the header.
Bytes Attribute(std::uint16_t type, const Bytes& value)
{
    Bytes attribute = {static_cast<std::uint8_t>(type >> 8), static_cast<std::uint8_t>(type),
                       static_cast<std::uint8_t>(value.size() >> 8), static_cast<std::uint8_t>(value.size())};
    attribute.insert(attribute.end(), value.begin(), value.end());
    return attribute;
}

// A message of the type whose length field counts the attributes' bytes.
Bytes Message(std::uint16_t type, const std::vector<Bytes>& attributes, const CStunTransactionId& id = kId)
{
    // The body comes first because the header in front of it carries its total size.
    Bytes body;
    for (const Bytes& attribute : attributes)
        body.insert(body.end(), attribute.begin(), attribute.end());
    Bytes message = Header(type, body.size(), id);
    message.insert(message.end(), body.begin(), body.end());
    return message;
}

// family, port 5000, 10.1.2.3
Bytes Address(std::uint8_t family = 1)
{
    // The port is high byte first: 0x13 * 256 + 0x88 = 4864 + 136 = 5000. Any change here must be
    // matched by the ports and the address that the response table expects.
    return {0, family, 0x13, 0x88, 10, 1, 2, 3};
}

TEST(StunClientTest, ServerTextGivesAddressAndPort)
{
    struct Case
    {
        const char* Text;
        std::optional<std::uint16_t> Port; // none: refused
        // Rows that leave this out expect the address the fake lookup gives; only the dotted row
        // names its own.
        const char* Address = "192.0.2.7";
    };
    // The rows fix the port rules. 1024 to 65534 are taken, while a number outside that range
    // refuses the whole text instead of falling back. Text after the colon that is not a plain
    // number, such as "50x", gives the default 3478.
    const Case kCases[] = {
        {"stun.example", 3478},
        {"stun.example:5000", 5000},
        {"stun.example:50x", 3478},
        {"stun.example:", 3478},
        {"stun.example:80", std::nullopt},
        {"stun.example:1023", std::nullopt},
        {"stun.example:1024", 1024},
        {"stun.example:65534", 65534},
        {"stun.example:65535", std::nullopt},
        {"stun.example:99999999999999999999", std::nullopt},
        {"198.51.100.4:4000", 4000, "198.51.100.4"},
        // A name may begin with a digit: it is looked up unless it is a dotted address.
        {"3stun.example", 3478},
        {"unknown.example", std::nullopt},
        {"", std::nullopt},
        {":5000", std::nullopt},
    };
    std::vector<std::string> asked;
    // Stands in for DNS, so no network is needed. "unknown.example" gets no address here, which is
    // what makes its row expect a refusal.
    const CHostResolver resolve = [&asked](const std::string& host) -> std::optional<std::uint32_t> {
        asked.push_back(host);
        if (host == "stun.example" || host == "3stun.example")
            return Dotted("192.0.2.7");
        return std::nullopt;
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.Text);
        const std::optional<CUdpAddress> server = ParseStunServerAddress(c.Text, resolve);
        // Stops the test on a mismatch, so that below, whenever server holds a value, c.Port does
        // too and may be dereferenced.
        ASSERT_EQ(server.has_value(), c.Port.has_value());
        if (server) {
            EXPECT_EQ(server->m_Port, *c.Port);
            EXPECT_EQ(server->m_Address, Dotted(c.Address));
        }
    }
    // A dotted address and a refused port never reach the lookup.
    for (const std::string& host : asked)
        EXPECT_TRUE(host == "stun.example" || host == "3stun.example" || host == "unknown.example") << host;
}

TEST(StunClientTest, OnlyTheFirst511CharactersCount)
{
    // Holds only the latest host, so each size check must directly follow the parse it belongs to.
    std::string asked;
    const CHostResolver resolve = [&asked](const std::string& host) -> std::optional<std::uint32_t> {
        asked = host;
        return Dotted("192.0.2.7");
    };
    // The last digit of "50000" is character 512.
    EXPECT_EQ(ParseStunServerAddress(std::string(506, 'h') + ":50000", resolve)->m_Port, 5000);
    // 506 characters of host, the colon and four digits make 511, so the port is read as 5000 and
    // the host stays whole.
    EXPECT_EQ(asked.size(), 506u);
    // The colon itself falls off: the host is cut and the port is the default.
    EXPECT_EQ(ParseStunServerAddress(std::string(600, 'h') + ":5000", resolve)->m_Port, StunDefaultPort);
    // All 511 characters that count are 'h', so no colon is seen and the cut text itself is looked
    // up as the host.
    EXPECT_EQ(asked.size(), StunMaxServerText);
}

TEST(StunClientTest, RequestIsTheTwentyEightBytesOfABindingRequest)
{
    const auto request = BuildStunBindingRequest(kId);
    // Type 1, body length 8 and the 16 id bytes make 20. The last 8 are one attribute of type 3
    // and length 4 with a zero value.
    const Bytes expected = {0x00, 0x01, 0x00, 0x08, 1,    2,    3, 4, 5, 6, 7, 8, 9, 10,
                            11,   12,   13,   14,   15,   16,   0, 3, 0, 4, 0, 0, 0, 0};
    EXPECT_EQ(Bytes(request.begin(), request.end()), expected);

    // Fresh random ids whose first byte is 1.
    const std::optional<CStunTransactionId> first = MakeStunTransactionId();
    const std::optional<CStunTransactionId> second = MakeStunTransactionId();
    ASSERT_TRUE(first && second);
    EXPECT_EQ((*first)[0], 1);
    EXPECT_EQ((*second)[0], 1);
    EXPECT_NE(*first, *second);
}

TEST(StunClientTest, ResponsesAreCheckedAttributeByAttribute)
{
    CStunTransactionId otherId = kId;
    otherId[15] = 99;
    // 32 bytes: the 20-byte header, the attribute's 4-byte header and its 8-byte value.
    Bytes overrun = Message(0x0101, {Attribute(0x0001, Address())});
    // Offset 23 is the low byte of the attribute's length, after the 20-byte header, two type
    // bytes and the high length byte. It now claims 12 where 8 bytes follow, while the message's
    // own length still matches.
    overrun[23] = 12; // MAPPED-ADDRESS claims more than the message holds
    Bytes shortHeader = Message(0x0101, {});
    // One byte less than the fixed header.
    shortHeader.resize(19);
    Bytes longer = Message(0x0101, {Attribute(0x0001, Address())});
    longer.push_back(0); // the header's length no longer matches

    struct Case
    {
        const char* Label;
        Bytes Response;
        // A 0 is not a refusal: the response is accepted but carries no mapped address.
        std::optional<std::uint16_t> MappedPort; // none: not accepted
    };
    // The size rows come in pairs around a limit: ERROR-CODE passes with 261 bytes and fails with
    // 262 or 3. The 0x8030 row has a 3-byte value, so the next attribute is found only if the
    // reader steps over exactly 7 bytes, without rounding up to 4.
    const std::vector<Case> cases = {
        {"length 0: no mapped address, port 0", Message(0x0101, {}), 0},
        {"MAPPED-ADDRESS", Message(0x0101, {Attribute(0x0001, Address())}), 5000},
        {"unknown optional 0x8030 is skipped", Message(0x0101, {Attribute(0x8030, {1, 2, 3}), Attribute(0x0001, Address())}),
         5000},
        {"unknown mandatory 0x0030 rejects", Message(0x0101, {Attribute(0x0030, {0, 0, 0, 0}), Attribute(0x0001, Address())}),
         std::nullopt},
        {"a 12-byte MAPPED-ADDRESS rejects", Message(0x0101, {Attribute(0x0001, Bytes{0, 1, 0x13, 0x88, 10, 1, 2, 3, 0, 0, 0, 0})}),
         std::nullopt},
        {"family 2 rejects", Message(0x0101, {Attribute(0x0001, Address(2))}), std::nullopt},
        {"family 7 rejects", Message(0x0101, {Attribute(0x0001, Address(7))}), std::nullopt},
        {"every known attribute at its size",
         Message(0x0101, {Attribute(0x0002, Address()), Attribute(0x0003, {0, 0, 0, 0}), Attribute(0x0004, Address()),
                          Attribute(0x0005, Address()), Attribute(0x0006, Bytes(8, 'u')), Attribute(0x0007, Bytes(4, 'p')),
                          Attribute(0x0008, Bytes(20, 0)), Attribute(0x0009, Bytes(261, 0)), Attribute(0x000A, Bytes(16, 0)),
                          Attribute(0x000B, Address()), Attribute(0x0021, {7}), Attribute(0x8020, Address()),
                          Attribute(0x8022, Bytes(252, 's')), Attribute(0x8050, Address()), Attribute(0x0001, Address())}),
         5000},
        {"CHANGE-REQUEST of 8 bytes rejects", Message(0x0101, {Attribute(0x0003, Bytes(8, 0))}), std::nullopt},
        {"USERNAME not a multiple of 4 rejects", Message(0x0101, {Attribute(0x0006, Bytes(6, 'u'))}), std::nullopt},
        {"SERVER-NAME of 256 bytes rejects", Message(0x0101, {Attribute(0x8022, Bytes(256, 's'))}), std::nullopt},
        {"MESSAGE-INTEGRITY of 16 bytes rejects", Message(0x0101, {Attribute(0x0008, Bytes(16, 0))}), std::nullopt},
        {"ERROR-CODE of 262 bytes rejects", Message(0x0101, {Attribute(0x0009, Bytes(262, 0))}), std::nullopt},
        {"ERROR-CODE of 3 bytes rejects", Message(0x0101, {Attribute(0x0009, Bytes(3, 0))}), std::nullopt},
        {"UNKNOWN-ATTRIBUTES of 20 bytes rejects", Message(0x0101, {Attribute(0x000A, Bytes(20, 0))}), std::nullopt},
        {"XOR-MAPPED-ADDRESS of family 2 rejects", Message(0x0101, {Attribute(0x8020, Address(2))}), std::nullopt},
        {"header length does not match the size", longer, std::nullopt},
        {"an attribute runs past the end", overrun, std::nullopt},
        {"a partial attribute header at the end", [] {
             Bytes message = Message(0x0101, {Attribute(0x0001, Address())});
             message.insert(message.end(), {0, 0});
             // Raises the length from 12 to 14 to cover the two added bytes. Otherwise the length
             // check would reject the message and the leftover, too short for a 4-byte attribute
             // header, would go untested.
             message[3] += 2;
             return message;
         }(),
         std::nullopt},
        {"shorter than a header", shortHeader, std::nullopt},
        {"a Binding Request is no answer", Message(0x0001, {Attribute(0x0001, Address())}), std::nullopt},
        {"an error response is no answer", Message(0x0111, {Attribute(0x0009, Bytes(4, 0))}), std::nullopt},
        {"another request's id is no answer", Message(0x0101, {Attribute(0x0001, Address())}, otherId), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Label);
        const std::optional<CUdpAddress> mapped = ReadStunBindingResponse(c.Response.data(), c.Response.size(), kId);
        ASSERT_EQ(mapped.has_value(), c.MappedPort.has_value());
        if (mapped) {
            EXPECT_EQ(mapped->m_Port, *c.MappedPort);
            // An accepted response without a mapped address must give address 0 along with port 0.
            EXPECT_EQ(mapped->m_Address, *c.MappedPort ? Dotted("10.1.2.3") : 0u);
        }
    }
}

class StunQueryTest : public ::testing::Test
{
protected:
    // A fatal failure here keeps the test body from running, so no test queries a server that did
    // not start.
    void SetUp() override { ASSERT_TRUE(m_Server.Start("127.0.0.1")); }

    CUdpAddress Server() const { return {Dotted("127.0.0.1"), m_Server.GetPort()}; }

    TestSupport::CStunResponder m_Server;
    CUdpSocket m_Socket{Dotted("127.0.0.1"), Dotted("127.0.0.1"), 0};
};

TEST_F(StunQueryTest, TheServerReturnsTheSocketsOwnPort)
{
    ASSERT_TRUE(m_Socket.IsOpen());
    const std::optional<CUdpAddress> mapped = QueryStunMappedAddress(m_Socket, Server(), 5s);
    ASSERT_TRUE(mapped);
    // Nothing translates addresses on loopback, so the port the server sees is the socket's own.
    EXPECT_EQ(mapped->m_Port, m_Socket.GetLocalPort());
    EXPECT_EQ(mapped->m_Address, Dotted("127.0.0.1"));
    const auto requests = m_Server.GetRequests();
    // Must be fatal, since the next line reads the first element.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].size(), StunRequestSize);
}

TEST_F(StunQueryTest, DatagramsBeforeTheAnswerAreSkipped)
{
    CStunTransactionId forged{};
    // Shares the leading 1 with real ids, so only the other 15 bytes tell it apart from the id of
    // the query.
    forged[0] = 1;
    m_Server.SetPrelude({
        Bytes(32, 0),                                                                 // a peer's early signal
        TestSupport::CStunResponder::BuildResponse(0x0101, forged, Dotted("6.6.6.6"), 6666), // someone else's id
        TestSupport::CStunResponder::BuildResponse(0x0111, forged, Dotted("6.6.6.6"), 6666),
        Bytes(StunReceiveCapacity + 10, 1),                                           // cut short
        Bytes(),                                                                      // empty
    });
    const std::optional<CUdpAddress> mapped = QueryStunMappedAddress(m_Socket, Server(), 5s);
    ASSERT_TRUE(mapped);
    // A forged answer that was taken would show port 6666 here.
    EXPECT_EQ(mapped->m_Port, m_Socket.GetLocalPort());
}

TEST_F(StunQueryTest, SilenceAndClosingEndTheQuery)
{
    // With no answer coming, only the time limit or a closed socket can end a query.
    m_Server.SetAnswering(false);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(QueryStunMappedAddress(m_Socket, Server(), 200ms));
    EXPECT_GE(std::chrono::steady_clock::now() - start, 200ms);

    // A hang-up closes the socket while the query waits: it gives up at once.
    std::thread closer([this] {
        // Gives the main thread time to enter the query, so that the close hits a wait in
        // progress.
        std::this_thread::sleep_for(100ms);
        m_Socket.Close();
    });
    const auto closing = std::chrono::steady_clock::now();
    EXPECT_FALSE(QueryStunMappedAddress(m_Socket, Server(), 30s));
    // Well below the 30 s limit, so a query that ran until its timeout fails here, while a slow
    // machine has room to spare.
    EXPECT_LT(std::chrono::steady_clock::now() - closing, 20s);
    // Has to be reached on every path, as destroying a joinable thread ends the process. The
    // checks before it are therefore EXPECT, which carries on after a failure.
    closer.join();
}

TEST_F(StunQueryTest, OwnStunPortIsZeroWhenNoQueryShouldRun)
{
    // Resolves nothing, so the first query below works only because the server's text needs no
    // lookup.
    const CHostResolver none = [](const std::string&) { return std::nullopt; };
    const std::string server = m_Server.GetServerText();
    EXPECT_EQ(FindOwnStunPort(server, false, m_Socket, none, 5s), m_Socket.GetLocalPort());
    EXPECT_EQ(FindOwnStunPort("", false, m_Socket, none, 5s), 0);
    EXPECT_EQ(FindOwnStunPort(server, true, m_Socket, none, 5s), 0);
    // Text that does not resolve skips the query: no wait, nothing sent.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(FindOwnStunPort("nowhere.invalid", false, m_Socket, none, 30s), 0);
    // Port 80 is below 1024, so the text is refused although its host is a valid dotted address.
    EXPECT_EQ(FindOwnStunPort("127.0.0.1:80", false, m_Socket, none, 30s), 0);
    // Either call waiting out its 30 s would exceed this.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
    // The one request is from the first call, which returned the socket's port; the later calls
    // added none.
    EXPECT_EQ(m_Server.GetRequests().size(), 1u);
}

} // namespace
