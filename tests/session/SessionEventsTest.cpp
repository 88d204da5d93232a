// Every payload a session event carries is freed exactly once, whoever takes it or not.
#include "session/ServerSession.h"
#include "session/SessionEvents.h"
#include "support/EventPump.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <thread>

namespace {

// Counts how often a payload carried by a posted session event is built and destroyed, and expects
// one of each however the event ends. Each case posts one counted object in its own way; a
// receiver's handler takes it, ignores it or passes it on while the event loop is pumped. The loop
// behind the case table zeroes the shared static counters before a case and reads them after it,
// so a case must release what it took before it returns. Two further tests cover events that carry
// only a number and a text, and the distinctness of the event types.
struct CCounted
{
    static int Made;
    static int Freed;
    // An implicit copy would not pass through here, yet its destructor would still count, so a
    // copied payload shows up as Freed running ahead of Made.
    CCounted() { ++Made; }
    ~CCounted() { ++Freed; }
};
int CCounted::Made = 0;
int CCounted::Freed = 0;

// Is never posted; it only serves to ask an event for a type it does not hold.
struct COther
{
};

class CPayloadReceiver : public wxEvtHandler
{
public:
    explicit CPayloadReceiver(std::function<void(CSessionEvent&)> handle) : m_Handle(std::move(handle))
    {
        // The handler captures this, so the receiver must stay at one address while bound. The
        // count goes up on delivery whatever the handler does with the payload, which is what the
        // cases wait for.
        Bind(EVT_SERVER_NOTIFY, [this](CSessionEvent& event) {
            ++m_Handled;
            m_Handle(event);
        });
    }
    int m_Handled = 0;

private:
    std::function<void(CSessionEvent&)> m_Handle;
};

struct Case
{
    const char* Name;
    // Posts one counted payload in its own way and runs until it is settled; returns the number of
    // payloads the receiver ended up holding.
    std::function<void()> Run;
};

TEST(SessionEventPayloads, AreFreedExactlyOnce)
{
    // Declared outside the cases because their handlers write to it by reference. A case that
    // fills it resets it before returning, or Freed would still be 0 at the final check.
    std::unique_ptr<CCounted> held;
    const Case kCases[] = {
        {"taken by the receiver",
         [&] {
             CPayloadReceiver receiver([&](CSessionEvent& event) { held = event.TakePayload<CCounted>(); });
             PostPayloadEvent(&receiver, EVT_SERVER_NOTIFY, std::make_unique<CCounted>());
             // A failed ASSERT leaves only this lambda, so the counters are still compared and the
             // later cases still run.
             ASSERT_TRUE(TestSupport::PumpUntil([&] { return receiver.m_Handled == 1; }));
             // The handler moved the payload into held, so nothing may have been freed until the
             // reset below.
             EXPECT_EQ(CCounted::Freed, 0);
             held.reset();
         }},
        {"ignored by the receiver",
         [&] {
             CPayloadReceiver receiver([](CSessionEvent&) {});
             PostPayloadEvent(&receiver, EVT_SERVER_NOTIFY, std::make_unique<CCounted>());
             ASSERT_TRUE(TestSupport::PumpUntil([&] { return receiver.m_Handled == 1; }));
         }},
        {"taken twice",
         [&] {
             std::unique_ptr<CCounted> second;
             CPayloadReceiver receiver([&](CSessionEvent& event) {
                 held = event.TakePayload<CCounted>();
                 second = event.TakePayload<CCounted>();
             });
             PostPayloadEvent(&receiver, EVT_SERVER_NOTIFY, std::make_unique<CCounted>());
             ASSERT_TRUE(TestSupport::PumpUntil([&] { return receiver.m_Handled == 1; }));
             EXPECT_TRUE(held);
             EXPECT_FALSE(second);
             held.reset();
         }},
        {"asked for another type",
         [&] {
             // A mismatched request has to yield null and leave the payload with the event, which
             // then frees it.
             CPayloadReceiver receiver([&](CSessionEvent& event) { EXPECT_FALSE(event.TakePayload<COther>()); });
             PostPayloadEvent(&receiver, EVT_SERVER_NOTIFY, std::make_unique<CCounted>());
             ASSERT_TRUE(TestSupport::PumpUntil([&] { return receiver.m_Handled == 1; }));
         }},
        {"passed on to a second receiver",
         [&] {
             // Must exist before first, whose handler posts to it. The same object travels in two
             // events, so Made stays at 1.
             CPayloadReceiver last([&](CSessionEvent& event) { held = TakeEventPayload<CCounted>(event); });
             CPayloadReceiver first([&](CSessionEvent& event) {
                 PostPayloadEvent(&last, EVT_SERVER_NOTIFY, event.TakePayload<CCounted>());
             });
             PostPayloadEvent(&first, EVT_SERVER_NOTIFY, std::make_unique<CCounted>());
             ASSERT_TRUE(TestSupport::PumpUntil([&] { return last.m_Handled == 1; }));
             EXPECT_TRUE(held);
             held.reset();
         }},
        {"receiver destroyed with the event still queued",
         [&] {
             auto receiver = std::make_unique<CPayloadReceiver>([](CSessionEvent&) { FAIL(); });
             PostPayloadEvent(receiver.get(), EVT_SERVER_NOTIFY, std::make_unique<CCounted>());
             // Destroys the receiver before the loop has run, so the payload can only be freed
             // with its undelivered event; the FAIL in the handler reports a delivery.
             receiver.reset();
             TestSupport::PumpFor(std::chrono::milliseconds(5));
         }},
        {"no receiver", [&] { PostPayloadEvent<CCounted>(nullptr, EVT_SERVER_NOTIFY, std::make_unique<CCounted>()); }},
        {"posted by a worker thread",
         [&] {
             CPayloadReceiver receiver([&](CSessionEvent& event) { held = event.TakePayload<CCounted>(); });
             std::thread worker(
                 [&] { PostPayloadEvent(&receiver, EVT_SERVER_NOTIFY, std::make_unique<CCounted>()); });
             // After the join the event is queued and the worker no longer touches the counters;
             // the handler then runs on this thread, inside the pump.
             worker.join();
             ASSERT_TRUE(TestSupport::PumpUntil([&] { return receiver.m_Handled == 1; }));
             held.reset();
         }},
        {"to a user id without a session",
         [&] {
             auto event = std::make_unique<CSessionEvent>(EVT_SERVER_NOTIFY);
             event->SetPayload(std::make_unique<CCounted>());
             PostToSessionById(999, std::move(event));
             TestSupport::PumpFor(std::chrono::milliseconds(5));
         }},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.Name);
        CCounted::Made = CCounted::Freed = 0;
        c.Run();
        // Lets events that are already handled or still queued be destroyed before the counters
        // are read.
        TestSupport::PumpFor(std::chrono::milliseconds(5));
        EXPECT_EQ(CCounted::Made, 1);
        EXPECT_EQ(CCounted::Freed, 1);
    }
}

TEST(SessionEventPayloads, PlainEventsCarryValueAndText)
{
    struct Receiver : wxEvtHandler
    {
        int Value = -1;
        wxString Text;
        Receiver()
        {
            Bind(EVT_PEER_KEY_CHECK, [this](wxCommandEvent& event) {
                Value = event.GetInt();
                Text = event.GetString();
            });
        }
    } receiver;
    std::thread worker([&] { PostSessionEvent(&receiver, EVT_PEER_KEY_CHECK, 77, "ABCDEF"); });
    worker.join();
    // Value starts at -1, so only the delivered event can make this true. Text is set in the same
    // handler call and is ready by then.
    ASSERT_TRUE(TestSupport::PumpUntil([&] { return receiver.Value == 77; }));
    EXPECT_EQ(receiver.Text, "ABCDEF");
}

TEST(SessionEventPayloads, EventTypesAreDistinct)
{
    const wxEventType types[] = {EVT_LOGIN_CONNECT,     EVT_LOGIN_DETACHED,      EVT_SESSION_CONNECT,
                                 EVT_LOGGED_IN,         EVT_CONNECT_FAILED,      EVT_SESSION_LOG_OFF,
                                 EVT_SESSION_LOGGED_OFF, EVT_SESSION_CLOSE,      EVT_XML_MESSAGE,
                                 EVT_PEER_CONNECTED,    EVT_SERVER_NOTIFY,       EVT_STATUS_TEXT,
                                 EVT_DETACHED,          EVT_CONNECT_GAVE_UP,     EVT_GET_OFFLINE_MESSAGES};
    // Starting j behind i compares each pair once: 15 types give 15 * 14 / 2 = 105 comparisons.
    for (size_t i = 0; i < std::size(types); ++i)
        for (size_t j = i + 1; j < std::size(types); ++j)
            EXPECT_NE(types[i], types[j]);
    EXPECT_NE(ID_TIMER_LOG_OFF, ID_TIMER_RECONNECT);
    EXPECT_NE(ID_TIMER_RECONNECT, ID_TIMER_IDLE);
}

} // namespace
