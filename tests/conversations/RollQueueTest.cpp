// "&Roll" without the window: which arrivals switch conversations, who waits, where an answer
// or Enter on an empty input leads, and the sending line under each step.
#include "conversations/RollQueue.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace {

// These ids stand for ordinary contacts. The value 0 is kept out of them because the steps use it
// for "no conversation": it is what RollToNext returns when nobody waits.
constexpr std::int32_t kAlice = 101;
constexpr std::int32_t kBob = 202;
constexpr std::int32_t kCarol = 303;
constexpr std::int32_t kSystem = CRollQueue::SystemContactId;

// An id without an entry here gets an empty alias in a Line step. The Roll-off scenario uses that
// with id 0 and expects an empty sending line.
const std::map<std::int32_t, std::string> kAliases = {
    {kAlice, "Alice"}, {kBob, "Bob"}, {kCarol, "Carol"}, {kSystem, "Talvera"}};

// One step of a scenario. All kinds share this struct, and a field that a kind does not use keeps
// its default. The helpers below fill it by position, so a field moved or inserted here would
// shift their values without a compile error wherever the types still fit.
struct Step
{
    enum EKind
    {
        Select,  // the list selected Id; Flag: chosen (focused)
        Arrive,  // a message for Id; Flag: the input is empty; Switches: expected answer
        Answer,  // sent (or Enter on empty input) in Id; Next: expected conversation to switch to
        Line,    // the sending line of Id; Flag: the input is empty; Text: expected
        Waiting, // the queue is exactly Queue
        Toggle   // "&Roll" chosen: Flag is the new state
    };
    EKind Kind;
    std::int32_t Id = 0;
    bool Flag = false;
    bool Switches = false;
    std::int32_t Next = 0;
    std::string Text;
    std::vector<std::int32_t> Queue;
};

// The default is a selection the user made. Passing false plays a selection that merely happened,
// which leaves the conversation free to be switched away from.
Step SelectStep(std::int32_t id, bool chosen = true) { return {Step::Select, id, chosen}; }
Step ArriveStep(std::int32_t id, bool inputEmpty, bool switches)
{
    return {Step::Arrive, id, inputEmpty, switches};
}
// The two false values only fill Flag and Switches so that next lands in Next.
Step AnswerStep(std::int32_t id, std::int32_t next) { return {Step::Answer, id, false, false, next}; }
Step LineStep(std::int32_t id, bool inputEmpty, std::string text)
{
    return {Step::Line, id, inputEmpty, false, 0, std::move(text)};
}
Step WaitingStep(std::vector<std::int32_t> queue) { return {Step::Waiting, 0, false, false, 0, {}, std::move(queue)}; }
Step ToggleStep(bool on) { return {Step::Toggle, 0, on}; }

struct Case
{
    const char* Name;
    bool On;
    std::vector<Step> Steps;
};

// The oldest-first scenario shows the queue rules. Arrivals for Bob, Carol and Bob again leave
// {Bob, Carol}: a repeat neither adds an entry nor moves one. Answering Alice leads to Bob, who
// keeps waiting while he is open, so his line still offers a skip to Carol. Answering Bob leads to
// Carol, who is then alone and gets "no response" instead. Answering her returns 0 and leaves the
// queue empty.
const Case kCases[] = {
    {"idle after the last answer: a message switches to its conversation",
     true,
     {SelectStep(kAlice), AnswerStep(kAlice, 0), LineStep(kAlice, true, "Sending to: Alice"),
      ArriveStep(kBob, true, true), SelectStep(kBob),
      LineStep(kBob, true, "Sending to: Bob (Press enter for no response)"), WaitingStep({kBob})}},
    {"typing: the conversation only waits, and is skipped to once the input is empty",
     true,
     {SelectStep(kAlice), AnswerStep(kAlice, 0), ArriveStep(kBob, false, false),
      LineStep(kAlice, false, "Sending to: Alice"), LineStep(kAlice, true, "Sending to: Alice (Press enter to skip)"),
      AnswerStep(kAlice, kBob), SelectStep(kBob),
      LineStep(kBob, true, "Sending to: Bob (Press enter for no response)")}},
    {"a conversation the user chose is not taken away, even with an empty input",
     true,
     {SelectStep(kAlice), ArriveStep(kBob, true, false), WaitingStep({kBob}),
      LineStep(kAlice, true, "Sending to: Alice (Press enter to skip)")}},
    {"with the system contact chosen a message switches even while typing",
     true,
     {SelectStep(kSystem), ArriveStep(kBob, false, true)}},
    {"the system contact alone waiting cannot be answered: it stops waiting",
     true,
     {SelectStep(kAlice), AnswerStep(kAlice, 0), ArriveStep(kSystem, true, true), SelectStep(kSystem),
      LineStep(kSystem, true, "Sending to: Talvera"), WaitingStep({})}},
    {"Enter on empty inputs walks the waiting conversations oldest first",
     true,
     {SelectStep(kAlice), ArriveStep(kBob, false, false), ArriveStep(kCarol, false, false),
      ArriveStep(kBob, false, false), WaitingStep({kBob, kCarol}), AnswerStep(kAlice, kBob), SelectStep(kBob),
      LineStep(kBob, true, "Sending to: Bob (Press enter to skip)"), AnswerStep(kBob, kCarol), SelectStep(kCarol),
      LineStep(kCarol, true, "Sending to: Carol (Press enter for no response)"), AnswerStep(kCarol, 0),
      WaitingStep({})}},
    {"switching by hand: the conversation left behind has been seen",
     true,
     {SelectStep(kAlice), ArriveStep(kBob, false, false), ArriveStep(kCarol, false, false), SelectStep(kBob),
      WaitingStep({kBob, kCarol}), SelectStep(kCarol), WaitingStep({kCarol}), AnswerStep(kCarol, 0)}},
    {"a selection that is not focused does not count as the user's choice",
     true,
     {SelectStep(kAlice), AnswerStep(kAlice, 0), SelectStep(kBob, false), ArriveStep(kCarol, true, true)}},
    {"choosing Roll forgets who waited",
     true,
     {SelectStep(kAlice), ArriveStep(kBob, false, false), ToggleStep(true), WaitingStep({}),
      AnswerStep(kAlice, 0)}},
    {"Roll off: nothing waits and nothing switches",
     false,
     {SelectStep(kAlice), AnswerStep(kAlice, 0), ArriveStep(kBob, true, false), WaitingStep({}),
      LineStep(kAlice, true, "Sending to: Alice"), LineStep(0, true, "")}},
};

TEST(RollQueueTest, Scenarios)
{
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.Name);
        // A new queue for each scenario, so nobody waits and nothing is chosen from the one
        // before.
        CRollQueue roll;
        roll.SetOn(c.On);
        int index = 0;
        for (const Step& step : c.Steps) {
            // The number counts from 0 within the scenario, so a failure names both the scenario
            // and the position of the step in its list.
            SCOPED_TRACE("step " + std::to_string(index++));
            switch (step.Kind) {
            case Step::Select:
                roll.Select(step.Id, step.Flag);
                EXPECT_EQ(roll.GetCurrent(), step.Id);
                break;
            case Step::Arrive:
                // The answer is only compared. Where a switch is expected, the scenario plays it
                // with a Select step of its own, as the conversation list would.
                EXPECT_EQ(roll.OnMessageArrived(step.Id, step.Flag), step.Switches);
                break;
            case Step::Answer:
                // Like an arrival, this names the conversation to go to, and the following Select
                // step carries the move out.
                EXPECT_EQ(roll.RollToNext(step.Id), step.Next);
                break;
            case Step::Line: {
                const auto alias = kAliases.find(step.Id);
                EXPECT_EQ(roll.SendingLine(step.Id, alias == kAliases.end() ? "" : alias->second, step.Flag),
                          step.Text);
                break;
            }
            case Step::Waiting:
                // Copied into a vector so that contents and order are compared at once: the front
                // is the conversation that has waited longest.
                EXPECT_EQ(std::vector<std::int32_t>(roll.GetWaiting().begin(), roll.GetWaiting().end()), step.Queue);
                break;
            case Step::Toggle:
                // Choosing Roll takes two calls, first emptying the queue and then setting the
                // state. The scenario for it sets Roll on while it is on already, so the waiting
                // conversations have to go even though the state does not change.
                roll.Clear();
                roll.SetOn(step.Flag);
                break;
            }
        }
    }
}

} // namespace
