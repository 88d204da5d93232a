// A thousand messages each way while the main thread keeps queueing, drops the connection now
// and then and reconnects: nothing arrives twice, the connections settle again and then lose
// nothing, and no thread touches what another owns (run under ThreadSanitizer as well).
#include "tests/peer/DirectConnectionFixture.h"

#include <iostream>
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
    // Both sides reconnect on their own; connections that cross are replaced, and a message still
    // unacknowledged on a replaced connection goes back to the queue that survives.
    const bool settled = PumpUntil(
        [&] {
            Poke(Alice(), kBobId);
            Poke(Bob(), kAliceId);
            CDirectConnection* atAlice = ConnectionOf(Alice(), kBobId);
            CDirectConnection* atBob = ConnectionOf(Bob(), kAliceId);
            return atAlice && atBob && atAlice->IsConnected() && atBob->IsConnected() &&
                   !atAlice->HasQueuedMessages() && !atBob->HasQueuedMessages();
        },
        std::chrono::seconds(60));
    ASSERT_TRUE(settled);

    // Once settled, nothing is lost. (A message of the drops may still be on its way to a session:
    // a peer acknowledges a message before its session takes it.)
    constexpr int kFinal = 50;
    for (int index = kCount; index < kCount + kFinal; ++index) {
        Send(Alice(), kBobId, "from alice", std::to_string(index));
        Send(Bob(), kAliceId, "from bob", std::to_string(index));
    }
    // The last ones, in the order they arrived.
    const auto finalNumbers = [&](std::int32_t receiver) {
        std::vector<int> found;
        for (int number : Numbers(receiver))
            if (number >= kCount)
                found.push_back(number);
        return found;
    };
    const auto hasAllFinal = [&](std::int32_t receiver) {
        const std::vector<int> numbers = finalNumbers(receiver);
        return std::set<int>(numbers.begin(), numbers.end()).size() == static_cast<std::size_t>(kFinal);
    };
    ASSERT_TRUE(PumpUntil([&] { return hasAllFinal(kAliceId) && hasAllFinal(kBobId); }, std::chrono::seconds(30)));

    for (std::int32_t receiver : {kAliceId, kBobId}) {
        SCOPED_TRACE(receiver == kAliceId ? "at Alice" : "at bob");
        const auto numbers = Numbers(receiver);
        const std::set<int> unique(numbers.begin(), numbers.end());
        EXPECT_EQ(unique.size(), numbers.size()) << "a message arrived twice";
        const std::vector<int> last = finalNumbers(receiver);
        EXPECT_EQ(last.size(), static_cast<std::size_t>(kFinal));
        EXPECT_TRUE(std::is_sorted(last.begin(), last.end()));
        std::cout << "[ info ] " << (receiver == kAliceId ? "Alice" : "bob") << " received " << unique.size() - kFinal
                  << " of " << kCount << " during the drops" << std::endl;
    }
    EXPECT_GT(drops, 3);
    (void)lastDrop;
}
