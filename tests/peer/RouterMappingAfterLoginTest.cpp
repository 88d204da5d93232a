// Port mapping after a login, as the login window starts it: the router is left alone while the
// server sees the account at the world address the user named as already forwarded, and every
// attempt is announced in the account's event log before the router's answer.
#include "peer/PortMapping.h"
#include "support/EventPump.h"
#include "support/FakePortMappingGateway.h"
#include "tests/peer/DirectConnectionFixture.h"

#include <memory>
#include <mutex>

using TestSupport::CFakePortMappingGateway;
using TestSupport::GatewayLog;
using TestSupport::PumpUntil;

namespace {

const char kAttempting[] = "UPnP: Attempting to configure UPnP router";
const char kConfigured[] = "UPnP: TCP and UDP successfully configured on the router";

class RouterMappingAfterLoginTest : public DirectConnectionFixture
{
protected:
    void TearDown() override
    {
        CPortMapper::Get().RemoveAll();
        EXPECT_TRUE(CPortMapper::Get().WaitUntilIdle(std::chrono::seconds(30)));
        DirectConnectionFixture::TearDown();
    }

    // The index of the first line with the text for the account (0: every window), or -1.
    int IndexOf(std::int32_t accountId, const std::string& text) const
    {
        for (std::size_t index = 0; index < m_Log.size(); ++index)
            if (m_Log[index].AccountId == accountId && m_Log[index].Text == text)
                return static_cast<int>(index);
        return -1;
    }
};

} // namespace

TEST_F(RouterMappingAfterLoginTest, KnownWorldAddressLeavesTheRouterAlone)
{
    struct Case
    {
        const char* Name;
        const char* KnownWorldAddress; // "Do not use UPnP if my world IP is"
        const char* ExternalAddress;   // where the server sees the account
        bool Mapped;
    };
    const Case kCases[] = {
        {"nothing named", "", "203.0.113.9", true},
        {"seen at the named address", "203.0.113.9", "203.0.113.9", false},
        {"named with spaces around", " 203.0.113.9 ", "203.0.113.9", false},
        {"named by host name", "localhost", "127.0.0.1", false},
        {"seen elsewhere", "198.51.100.1", "203.0.113.9", true},
        {"not known where the server sees it", "203.0.113.9", "0.0.0.0", true},
    };
    LogInBoth();
    Alice().SetLanAddress(static_cast<std::int32_t>(Address("127.0.0.2")));
    GatewayLog gateway;
    GetDirectConnectionServices().m_MakePortMappingGateway = [&gateway] {
        return std::make_unique<CFakePortMappingGateway>(gateway, true, true, true);
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.Name);
        {
            std::lock_guard<std::mutex> lock(gateway.Lock);
            gateway.Discoveries = 0;
            gateway.Added.clear();
        }
        m_Log.clear();
        Alice().SetExternalAddress(static_cast<std::int32_t>(Address(c.ExternalAddress)));

        StartPortMapping(Alice(), c.KnownWorldAddress);
        ASSERT_TRUE(CPortMapper::Get().WaitUntilIdle(std::chrono::seconds(30)));
        if (c.Mapped) {
            ASSERT_TRUE(PumpUntil([&] { return IndexOf(0, kConfigured) >= 0; }));
        }
        TestSupport::PumpFor(std::chrono::milliseconds(30));

        {
            std::lock_guard<std::mutex> lock(gateway.Lock);
            EXPECT_EQ(gateway.Discoveries, c.Mapped ? 1 : 0);
            EXPECT_EQ(gateway.Added.size(), c.Mapped ? 2u : 0u);
        }
        EXPECT_EQ(CPortMapper::Get().IsMapped("TCP"), c.Mapped);
        const int attempting = IndexOf(kAliceId, kAttempting);
        if (c.Mapped) {
            ASSERT_GE(attempting, 0);
            EXPECT_EQ(m_Log[attempting].Detail, "127.0.0.2");
            EXPECT_LT(attempting, IndexOf(0, kConfigured));
        } else {
            EXPECT_EQ(attempting, -1);
            EXPECT_EQ(IndexOf(0, kConfigured), -1);
        }
        CPortMapper::Get().RemoveAll();
        ASSERT_TRUE(CPortMapper::Get().WaitUntilIdle(std::chrono::seconds(30)));
    }
}
