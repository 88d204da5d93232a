// A thousand messages each way while the main thread keeps queueing, drops the connection now
// and then and reconnects: nothing arrives twice, nothing queued after the last drop is lost, and
// no thread touches what another owns (run under ThreadSanitizer as well).
#include "tests/peer/DirectConnectionFixture.h"

#include <set>

using TestSupport::PumpFor;
using TestSupport::PumpUntil;

namespace {

class DirectConnectionStressTest : public DirectConnectionFixture
{
protected:
    std::vector<int> Numbers(std::int32_t accountId)
    {
        std::vector<int> numbers;
        for (const CReceivedMessage& message : MessagesFor(accountId))
            numbers.push_back(std::stoi(message.Number));
        return numbers;
    }

    void Poke(CClientCore& account, std::int32_t contactId)
    {
        if (CDirectConnection* connection = ConnectionOf(account, contactId))
            if (connection->HasQueuedMessages())
                connection->Connect();
    }
};

} // namespace

TEST_F(DirectConnectionStressTest, ThousandMessagesEachWayWhileDroppingAndReconnecting)
{
    constexpr int kCount = 1000;
    LogInBoth();
    int lastDrop = -1;
    int drops = 0;
    for (int index = 0; index < kCount; ++index) {
        Send(Alice(), kBobId, "from alice", std::to_string(index));
        Send(Bob(), kAliceId, "from bob", std::to_string(index));
        if (index % 150 == 75 && index < 900) {
            DropPeerConnection(&Alice(), Alice().GetContactList().FindContact(kBobId).get());
            lastDrop = index;
            ++drops;
        }
        if (index % 20 == 0)
            PumpFor(std::chrono::milliseconds(2));
    }
    const bool arrived = PumpUntil(
        [&] {
            Poke(Alice(), kBobId);
            Poke(Bob(), kAliceId);
            const auto atBob = Numbers(kBobId);
            const auto atAlice = Numbers(kAliceId);
            return std::count(atBob.begin(), atBob.end(), kCount - 1) > 0 &&
                   std::count(atAlice.begin(), atAlice.end(), kCount - 1) > 0;
        },
        std::chrono::seconds(60));
    ASSERT_TRUE(arrived);
    PumpFor(std::chrono::milliseconds(100));

    for (std::int32_t receiver : {kAliceId, kBobId}) {
        SCOPED_TRACE(receiver == kAliceId ? "at Alice" : "at bob");
        const auto numbers = Numbers(receiver);
        const std::set<int> unique(numbers.begin(), numbers.end());
        EXPECT_EQ(unique.size(), numbers.size()) << "a message arrived twice";
        EXPECT_TRUE(std::is_sorted(numbers.begin(), numbers.end())) << "messages overtook each other";
        // Alice's drops discard her queue; everything queued after the last one arrives.
        for (int index = lastDrop + 1; index < kCount; ++index)
            EXPECT_TRUE(unique.count(index)) << index;
        // Bob's queue is never dropped: at most the message on the wire is lost per drop.
        if (receiver == kAliceId) {
            EXPECT_GE(static_cast<int>(unique.size()), kCount - 2 * drops);
        }
    }
    EXPECT_GT(drops, 3);
}
