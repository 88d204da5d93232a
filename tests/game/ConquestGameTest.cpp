// One game between two headless sides on a hand-set clock: the invitation's answer, moves by
// turn, the connection check, keep-alive and silence, the end of a game with both "Play again?"
// answers in either order, stalemates offered and answered both ways, quitting, and messages
// that must change nothing.
#include "ConquestGameFakes.h"
#include "ConquestScripts.h"

#include <gtest/gtest.h>

namespace {

using Strings = std::vector<std::string>;
using R = CConquestRules;
// Drives pairs of games through fake hosts that share one clock. A message sent by one side waits
// in the other's inbox until Deliver() is called there, while Receive() puts a message straight
// into a game, so the tests decide what arrives when. Nothing happens by itself: time moves when
// m_Now is changed, and a timer runs when Fire() is called. TakeSent() and TakeBoxes() empty what
// they return, so they also serve to drop earlier output before the step under test.
constexpr auto kConnect = EConquestTimer::ConnectCheck;
constexpr auto kKeepAlive = EConquestTimer::KeepAlive;

// A received Close and too long a silence both show this same text.
const char kGameOver[] = "Game Over: Your opponent has ungraciously exited the game; the game is now over.";

// Both sides of a game of their own on a clock: Alice invited Bob, who accepted; with `join`
// Alice has his answer.
struct CGame
{
    // Link() stores the addresses of the two members, so the object has to stay where it was
    // built. Bob's acceptance is the "T" given directly to Alice; without it she is still waiting
    // while Bob's game already runs.
    CGame(std::int64_t& clock, bool join) : m_Alice("Bob", clock), m_Bob("Alice", clock)
    {
        CFakeConquestSide::Link(m_Alice, m_Bob);
        m_Alice.m_Game.BeginAsInviter("alice", "Bob");
        m_Bob.m_Game.BeginAsInvited("bob", "Alice");
        if (join)
            m_Alice.Receive(EConquestMessage::Response, "T");
    }

    CFakeConquestSide m_Alice;
    CFakeConquestSide m_Bob;
};

class ConquestGameTest : public ::testing::Test
{
protected:
    void SetUp() override { CFakeConquestSide::Link(m_Alice, m_Bob); }

    // Alice invited Bob; Bob accepted (his invitation window answered "T").
    void Begin()
    {
        m_Alice.m_Game.BeginAsInviter("alice", "Bob");
        m_Bob.m_Game.BeginAsInvited("bob", "Alice");
    }
    void Join()
    {
        Begin();
        m_Alice.Receive(EConquestMessage::Response, "T");
    }

    // Each move by the side whose turn it is, delivered to the other at once.
    void Play(const std::string& moves)
    {
        for (EConquestDirection direction : ParseMoves(moves)) {
            // Alice's board alone decides who moves. If she cannot move, Bob is taken, and should
            // it not be his turn either, the ASSERT below catches it.
            CFakeConquestSide& mover = m_Alice.m_Game.GetRules().CanMove() ? m_Alice : m_Bob;
            CFakeConquestSide& other = &mover == &m_Alice ? m_Bob : m_Alice;
            // A failing ASSERT leaves this helper, not the test that called it. OnMove() also
            // returns true for a step the board refuses, as long as it is the mover's turn.
            ASSERT_TRUE(mover.m_Game.OnMove(direction)) << GetDirectionText(direction);
            // The mover's inbox is not touched. What the other side sends back after the last
            // move, such as its "Again", waits there until the test calls Deliver().
            other.Deliver();
        }
    }

    // Compares what the two sides must agree on. Their own colour and state are left out because
    // these differ by side: while one can move, the other waits.
    static void ExpectSameBoards(const CConquestRules& a, const CConquestRules& b)
    {
        EXPECT_EQ(a.GetBluePosition(), b.GetBluePosition());
        EXPECT_EQ(a.GetGrayPosition(), b.GetGrayPosition());
        EXPECT_EQ(a.IsBlueToMove(), b.IsBlueToMove());
        for (int row = 0; row < R::Rows; ++row)
            for (int column = 0; column < R::Columns; ++column)
                ASSERT_EQ(a.GetSquare(row, column), b.GetSquare(row, column)) << row << "," << column;
    }

    // Both sides hold a reference to this clock, so one change moves time for both without firing
    // a timer.
    std::int64_t m_Now = 1700000000;
    CFakeConquestSide m_Alice{"Bob", m_Now};
    CFakeConquestSide m_Bob{"Alice", m_Now};
};

} // namespace

TEST_F(ConquestGameTest, TheStartingSideWaitsForTheAnswerThenMovesFirst)
{
    Begin();
    for (CFakeConquestSide* side : {&m_Alice, &m_Bob}) {
        EXPECT_TRUE(side->GetTimer(kConnect).m_Running);
        EXPECT_EQ(side->GetTimer(kConnect).m_Milliseconds, 40000);
        EXPECT_FALSE(side->GetTimer(kConnect).m_Repeating);
    }
    EXPECT_EQ(m_Alice.m_Game.GetRules().GetStatusText(), "Wait for Join");
    EXPECT_FALSE(m_Alice.GetTimer(kKeepAlive).m_Running) << "nothing to keep alive before the join";
    // Bob's game runs from BeginAsInvited() on, since he has already accepted; Alice's keep-alive
    // starts with his answer.
    EXPECT_TRUE(m_Bob.GetTimer(kKeepAlive).m_Running);
    EXPECT_EQ(m_Bob.GetTimer(kKeepAlive).m_Milliseconds, 60000);
    EXPECT_TRUE(m_Bob.GetTimer(kKeepAlive).m_Repeating);
    EXPECT_EQ(m_Bob.m_Game.GetLastHeard(), m_Now);
    EXPECT_EQ(m_Bob.m_Game.GetRules().GetBlueName(), "Alice");
    EXPECT_EQ(m_Bob.m_Game.GetRules().GetStatusText(), "Moving");

    EXPECT_FALSE(m_Alice.m_Game.OnMove(EConquestDirection::SouthEast)) << "no move before the join";
    // Moves the clock off the starting time, so that the last-heard time checked below can come
    // only from the answer.
    m_Now += 5;
    m_Alice.Receive(EConquestMessage::Response, "T");
    EXPECT_EQ(m_Alice.m_Game.GetLastHeard(), m_Now);
    EXPECT_TRUE(m_Alice.GetTimer(kKeepAlive).m_Running);
    EXPECT_EQ(m_Alice.GetTimer(kKeepAlive).m_Milliseconds, 60000);
    EXPECT_EQ(m_Alice.m_Game.GetRules().GetStatusText(), "Make a move");
    EXPECT_TRUE(m_Alice.TakeSent().empty());
    EXPECT_TRUE(m_Alice.TakeBoxes().empty());
}

TEST_F(ConquestGameTest, ADeclinedInvitationSaysSoAndClosesWithoutAWord)
{
    // An empty or unknown text is a refusal just like "F"; "T" is the answer that joins.
    for (const char* answer : {"F", "", "yes"}) {
        CFakeConquestSide alice("Bob", m_Now);
        alice.m_Game.BeginAsInviter("alice", "Bob");
        alice.Receive(EConquestMessage::Response, answer);
        EXPECT_EQ(alice.TakeBoxes(), Strings{"Invitation Declined: Bob declined your invitation to play."}) << answer;
        EXPECT_TRUE(alice.m_WindowClosed);
        EXPECT_TRUE(alice.TakeSent().empty()) << "no Close";
        // The repaint count must stay at the 1 it had already reached, which shows that the closed
        // game drops the message.
        alice.Receive(EConquestMessage::Tickle, "Tickle");
        EXPECT_EQ(alice.m_Repaints, 1) << "a closed game does nothing more";
    }
}

TEST_F(ConquestGameTest, AKeyMovesOnlyOnTheOwnTurnAndSendsExactlyOneMove)
{
    Join();
    EXPECT_FALSE(m_Bob.m_Game.OnMove(EConquestDirection::NorthWest)) << "blue moves first";
    EXPECT_TRUE(m_Bob.TakeSent().empty());

    EXPECT_TRUE(m_Alice.m_Game.OnMove(EConquestDirection::SouthEast));
    EXPECT_EQ(m_Alice.TakeSent(), Strings{"Move SE"});
    EXPECT_FALSE(m_Alice.m_Game.OnMove(EConquestDirection::SouthWest)) << "now it is Bob's turn";
    EXPECT_TRUE(m_Alice.TakeSent().empty());
    m_Bob.Deliver();
    EXPECT_EQ(m_Bob.m_Alerts, 1) << "the opponent's move alerts";
    ExpectSameBoards(m_Alice.m_Game.GetRules(), m_Bob.m_Game.GetRules());
    EXPECT_TRUE(m_Bob.m_Game.GetRules().CanMove());

    // A step off the board still goes out; both boards refuse it alike and the turn stays.
    Play("SE");
    EXPECT_EQ(m_Bob.TakeSent(), Strings{"Move SE"});
    EXPECT_TRUE(m_Bob.m_Game.GetRules().CanMove()) << "still Bob's turn";
    // Gray stands at (7,6), and SE would lead to (8,7). The turn is not used up, so Bob has to
    // move again, and Alice's board agrees because it refuses the received step by the same rules.
    EXPECT_EQ(m_Bob.m_Game.GetRules().GetGrayPosition(), (CConquestCell{7, 6}));
    EXPECT_EQ(m_Alice.m_Game.GetRules().GetStatusText(), "Moving");
    ExpectSameBoards(m_Alice.m_Game.GetRules(), m_Bob.m_Game.GetRules());
}

TEST_F(ConquestGameTest, AReceivedMoveCountsOnlyOnTheOpponentsTurnOfARunningGame)
{
    struct Case
    {
        const char* name;
        bool join;
        // An empty string parses to no moves, which leaves blue, Alice, to move. "SE" passes the
        // turn to Bob.
        const char* before; // played first, both sides
        bool aliceReceives; // else Bob
        const char* text;
        bool applied;
    };
    const Case kCases[] = {
        {"Alice before the join", false, "", true, "SE", false},
        {"Alice on her own turn", true, "", true, "SE", false},
        {"Alice after her own move", true, "SE", true, "NE", true},
        {"Bob on Alice's turn", true, "", false, "SE", true},
        {"Bob on his own turn", true, "SE", false, "SW", false},
        {"an unknown direction", true, "", false, "N", false},
        {"a direction in lower case", true, "", false, "se", false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        CGame game(m_Now, c.join);
        CFakeConquestSide& alice = game.m_Alice;
        CFakeConquestSide& bob = game.m_Bob;
        for (EConquestDirection direction : ParseMoves(c.before)) {
            CFakeConquestSide& mover = alice.m_Game.GetRules().CanMove() ? alice : bob;
            ASSERT_TRUE(mover.m_Game.OnMove(direction));
            (&mover == &alice ? bob : alice).Deliver();
        }
        CFakeConquestSide& receiver = c.aliceReceives ? alice : bob;
        // This must be a copy: GetRules() gives a reference to the live rules, so a reference
        // taken here would change along with `after`.
        const CConquestRules before = receiver.m_Game.GetRules();
        // Bob has already been alerted once in the case where Alice plays "SE" first, so the
        // difference is checked and not the total.
        const int alerts = receiver.m_Alerts;
        // Alice's own "Move SE" from the preparation would otherwise look like a reply to the
        // received move.
        receiver.TakeSent();
        receiver.Receive(EConquestMessage::Move, c.text);
        const CConquestRules& after = receiver.m_Game.GetRules();
        // A move counts as applied when the turn passes. In "Alice after her own move", gray goes
        // NE from (7,6) to (6,7) and blue is to move again.
        EXPECT_EQ(after.IsBlueToMove() != before.IsBlueToMove(), c.applied);
        EXPECT_EQ(receiver.m_Alerts - alerts, c.applied ? 1 : 0);
        if (!c.applied) {
            EXPECT_EQ(after.GetBluePosition(), before.GetBluePosition());
            EXPECT_EQ(after.GetGrayPosition(), before.GetGrayPosition());
            EXPECT_EQ(after.GetState(), before.GetState());
        }
        EXPECT_TRUE(receiver.TakeSent().empty()) << "a move is never answered";
        EXPECT_TRUE(receiver.TakeBoxes().empty());
    }
}

TEST_F(ConquestGameTest, StrayMessagesChangeNothingAndGetNoReply)
{
    struct Case
    {
        const char* name;
        bool over; // else a running game on Alice's turn
        EConquestMessage kind;
        const char* text;
    };
    const Case kCases[] = {
        {"a second answer to the invitation", false, EConquestMessage::Response, "T"},
        {"a late decline", false, EConquestMessage::Response, "F"},
        {"another game in a running one", false, EConquestMessage::Again, "Y"},
        {"a stalemate answer to no offer", false, EConquestMessage::Stalemate, "Y"},
        {"a refusal of no offer", false, EConquestMessage::Stalemate, "N"},
        {"a stalemate offer after the end", true, EConquestMessage::StalemateRequest, "0"},
        {"a quit after the end", true, EConquestMessage::Close, ""},
        {"a move after the end", true, EConquestMessage::Move, "SE"},
        {"a keep-alive", false, EConquestMessage::Tickle, "whatever"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // This side has no peer linked, so anything it sent would be recorded and go nowhere else.
        CFakeConquestSide alice("Bob", m_Now);
        alice.m_Game.BeginAsInviter("alice", "Bob");
        alice.Receive(EConquestMessage::Response, "T");
        if (c.over) {
            // A quit ends the game without a question.
            alice.Receive(EConquestMessage::Close, "");
            alice.TakeBoxes();
        }
        const CConquestRules before = alice.m_Game.GetRules();
        alice.Receive(c.kind, c.text);
        const CConquestRules& after = alice.m_Game.GetRules();
        EXPECT_EQ(after.GetState(), before.GetState());
        EXPECT_EQ(after.IsBlueToMove(), before.IsBlueToMove());
        EXPECT_EQ(after.GetBluePosition(), before.GetBluePosition());
        // The answer is 0 as long as the user has not answered a "Play again?" question, so a
        // stray "Again" or "Stalemate" must not have opened one.
        EXPECT_EQ(alice.m_Game.GetOwnAnswer(), 0);
        EXPECT_TRUE(alice.TakeSent().empty());
        EXPECT_TRUE(alice.TakeBoxes().empty());
        // The late "F" is the case to watch: the same message closes the window of a side that is
        // still waiting for the join.
        EXPECT_FALSE(alice.m_WindowClosed);
        EXPECT_EQ(alice.m_Game.GetLastHeard(), m_Now) << "anything from the opponent shows it is there";
    }
}

TEST_F(ConquestGameTest, TheConnectionCheckClosesAGameWithoutADirectConnection)
{
    for (bool unreachable : {false, true}) {
        SCOPED_TRACE(unreachable);
        // Without the join Alice is still waiting while Bob's game already runs, so the check is
        // tried in both states.
        CGame game(m_Now, false);
        CFakeConquestSide& alice = game.m_Alice;
        CFakeConquestSide& bob = game.m_Bob;
        for (CFakeConquestSide* side : {&alice, &bob}) {
            side->m_Unreachable = unreachable;
            side->Fire(kConnect);
            EXPECT_FALSE(side->GetTimer(kConnect).m_Running) << "once only";
            EXPECT_EQ(side->m_WindowClosed, unreachable);
            EXPECT_EQ(side->TakeBoxes(),
                      unreachable ? Strings{"Error: Conquest Requires Direct Connect: Sorry, you can't play Conquest "
                                            "without a direct connection."}
                                  : Strings{});
            EXPECT_TRUE(side->TakeSent().empty());
        }
        // No box means no icon, and back() on an empty vector is undefined, so the icon is looked
        // at only when the error was shown.
        if (unreachable) {
            EXPECT_EQ(alice.m_Icons.back(), EConquestIcon::Error);
        }
    }
}

TEST_F(ConquestGameTest, KeepAliveEveryMinuteAndMoreThanNinetySecondsOfSilenceEndOnlyARunningGame)
{
    Join();
    // Both sides last heard something at the start, so the silence is 60 seconds and each timer
    // sends a keep-alive. Delivering Bob's then moves Alice's last-heard time to start + 60.
    m_Now += 60;
    m_Alice.Fire(kKeepAlive);
    EXPECT_EQ(m_Alice.TakeSent(), Strings{"Tickle Tickle"});
    m_Bob.Fire(kKeepAlive);
    EXPECT_EQ(m_Bob.TakeSent(), Strings{"Tickle Tickle"});
    m_Alice.Deliver();
    EXPECT_EQ(m_Alice.m_Game.GetLastHeard(), m_Now);

    // Exactly 90 seconds is not yet silence.
    m_Now += 90;
    // The clock is at start + 150 and Alice last heard Bob at start + 60. The silence is 150 - 60
    // = 90, and the limit has to be exceeded, not just reached.
    m_Alice.Fire(kKeepAlive);
    EXPECT_EQ(m_Alice.TakeSent(), Strings{"Tickle Tickle"});
    EXPECT_FALSE(m_Alice.m_Game.GetRules().IsOver());

    m_Now += 1;
    // Now 151 - 60 = 91 seconds have passed. The timer ends the game instead of sending, so no
    // keep-alive goes out with the box.
    m_Alice.Fire(kKeepAlive);
    EXPECT_TRUE(m_Alice.TakeSent().empty());
    EXPECT_EQ(m_Alice.TakeBoxes(), Strings{kGameOver});
    EXPECT_TRUE(m_Alice.m_Game.GetRules().IsOver());
    EXPECT_FALSE(m_Alice.GetTimer(kKeepAlive).m_Running);
    EXPECT_FALSE(m_Alice.m_WindowClosed) << "the window stays for the user to close";

    // After the end of a game the silence is no longer tested, and keep-alives go on.
    m_Bob.Deliver();
    m_Bob.Receive(EConquestMessage::Close, "");
    EXPECT_EQ(m_Bob.TakeBoxes(), Strings{kGameOver});
    // A new side is needed because a game ended by silence or by Close has stopped its keep-alive
    // timer. One ended by an agreed stalemate keeps it running while the other's "Play again?"
    // answer is outstanding.
    CFakeConquestSide carol("Alice", m_Now);
    carol.m_Game.BeginAsInvited("carol", "Alice");
    // The first yes agrees to the stalemate, the second to playing again.
    carol.m_Answers = {true, true};
    carol.Receive(EConquestMessage::StalemateRequest, "0");
    ASSERT_TRUE(carol.m_Game.GetRules().IsOver());
    ASSERT_TRUE(carol.GetTimer(kKeepAlive).m_Running) << "waiting for the other's answer";
    carol.TakeSent();
    m_Now += 500;
    carol.Fire(kKeepAlive);
    EXPECT_EQ(carol.TakeSent(), Strings{"Tickle Tickle"});
    EXPECT_EQ(carol.TakeBoxes().size(), 2u) << "only the two questions";
}

TEST_F(ConquestGameTest, AWinCountsOnceOnEachSideAndBothYesesRestartWithColoursSwapped)
{
    Join();
    // The default answers the "Play again?" box, which opens inside OnMove() for the winner and
    // inside Deliver() for the loser.
    m_Alice.m_DefaultAnswer = true;
    m_Bob.m_DefaultAnswer = true;
    Play(kBlueWinsGame);
    EXPECT_EQ(m_Alice.m_Wins, 1);
    EXPECT_EQ(m_Alice.m_Losses, 0);
    EXPECT_EQ(m_Bob.m_Wins, 0);
    EXPECT_EQ(m_Bob.m_Losses, 1);
    EXPECT_EQ(m_Alice.TakeBoxes(), Strings{"You win!: You beat Bob!  Play again?"});
    EXPECT_EQ(m_Bob.TakeBoxes(), Strings{"You lose!: Alice beat you!  Play again?"});
    EXPECT_EQ(m_Alice.m_Icons.back(), EConquestIcon::Information);
    EXPECT_EQ(m_Bob.m_Alerts, 51) << "the winning move asks instead of alerting";
    // Play() ended with Bob's Deliver(), which handled the winning move, sent his yes and then
    // took Alice's, so his board has restarted. His "Again" still waits in Alice's inbox, and her
    // board restarts only here.
    m_Alice.Deliver();

    const CConquestRules& alice = m_Alice.m_Game.GetRules();
    const CConquestRules& bob = m_Bob.m_Game.GetRules();
    EXPECT_FALSE(alice.IsOwnBlue());
    EXPECT_TRUE(bob.IsOwnBlue());
    EXPECT_EQ(bob.GetBlueName(), "bob");
    EXPECT_TRUE(bob.CanMove()) << "the former gray side moves first";
    EXPECT_EQ(alice.GetStatusText(), "Moving");
    EXPECT_EQ(alice.CountSquares(R::Red), 30);
    ExpectSameBoards(alice, bob);
    for (CFakeConquestSide* side : {&m_Alice, &m_Bob}) {
        EXPECT_TRUE(side->GetTimer(kKeepAlive).m_Running);
        // Both answers are back at 0, so the new game does not carry the two yeses of the old one.
        EXPECT_EQ(side->m_Game.GetOwnAnswer(), 0);
        EXPECT_EQ(side->m_Game.GetPeerAnswer(), 0);
    }
    // The new game runs: a stray "Again" cannot restart it.
    Play("SE NE");
    m_Alice.Receive(EConquestMessage::Again, "Y");
    // Bob is blue now, and his SE took blue from (1,6) to (2,7). A restart by the stray "Again"
    // would have put it back to (1,6).
    EXPECT_EQ(alice.GetBluePosition(), (CConquestCell{2, 7}));
    EXPECT_EQ(FormatConquestTally(1, 0, "Bob"), "1 wins and 0 losses vs. Bob");
}

TEST_F(ConquestGameTest, PlayAgainAnswersMeetInEitherOrder)
{
    struct Case
    {
        const char* name;
        bool alice;     // Alice's answer
        bool bob;       // Bob's answer
        bool bobFirst;  // Bob's "Again" reaches Alice while her question is still open
        bool restarted; // both boards
        bool aliceDeclined;
        bool bobDeclined;
    };
    const Case kCases[] = {
        {"both yes, Alice first", true, true, false, true, false, false},
        {"both yes, Bob's held", true, true, true, true, false, false},
        {"Bob no after Alice's yes", true, false, false, false, true, false},
        {"Bob's no before Alice's yes", true, false, true, false, true, false},
        {"Alice no", false, true, false, false, false, true},
        {"Alice no after Bob's yes", false, true, true, false, false, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        CGame game(m_Now, true);
        CFakeConquestSide& alice = game.m_Alice;
        CFakeConquestSide& bob = game.m_Bob;

        // A stalemate brings both to the question.
        alice.m_Game.OfferStalemate();
        // The first answer accepts the offer, the second is for "Play again?". Delivering now
        // leaves two messages in Alice's inbox, "Stalemate Y" and then Bob's "Again".
        bob.m_Answers = {true, c.bob};
        bob.Deliver();
        alice.m_Answers = {c.alice};
        // Alice's outer Deliver() is still inside "Stalemate Y" when her question opens. The
        // nested call hands over Bob's "Again" before she has answered, so the game has to hold it
        // until then. This works because Deliver() removes a message before passing it on, and the
        // outer loop then finds the inbox empty.
        if (c.bobFirst)
            alice.m_WhileBoxOpen = [&alice] { alice.Deliver(); };
        // Drops the "Stalemate Request Sent" box, so that the question is the first one in
        // aliceBoxes.
        alice.TakeBoxes();
        alice.Deliver();
        bob.Deliver();

        const Strings aliceBoxes = alice.TakeBoxes();
        const Strings bobBoxes = bob.TakeBoxes();
        EXPECT_EQ(aliceBoxes.front(), "No winner!: Bob accepts the stalemate offer.  Play again?");
        // Index 0 is the stalemate offer itself.
        EXPECT_EQ(bobBoxes.at(1), "No winner!: Stalemate ends the game. Play again?");
        EXPECT_EQ(alice.m_WindowClosed, !c.alice);
        EXPECT_EQ(bob.m_WindowClosed, !c.bob);
        // Comparing the match with the flag checks both ways: the box has to be there when
        // expected and absent otherwise.
        EXPECT_EQ(aliceBoxes.back() == "Another Game Declined: Bob has chosen not to play again.", c.aliceDeclined);
        EXPECT_EQ(bobBoxes.back() == "Another Game Declined: Alice has chosen not to play again.", c.bobDeclined);
        for (CFakeConquestSide* side : {&alice, &bob}) {
            // A side that answered no has closed its window; the state of its board and timer is
            // not compared.
            if (side->m_WindowClosed)
                continue;
            EXPECT_EQ(side->m_Game.GetRules().IsOver(), !c.restarted);
            EXPECT_EQ(side->GetTimer(kKeepAlive).m_Running, c.restarted) << "stopped once the other declined";
        }
        if (c.restarted) {
            // Alice was blue in the first game, so after the swap Bob is blue and has the first
            // move.
            EXPECT_TRUE(bob.m_Game.GetRules().CanMove());
            ExpectSameBoards(alice.m_Game.GetRules(), bob.m_Game.GetRules());
        }
        EXPECT_EQ(alice.m_Wins + alice.m_Losses + bob.m_Wins + bob.m_Losses, 0) << "a stalemate records nothing";
    }
}

TEST_F(ConquestGameTest, StalemateOffersAnsweredBothWays)
{
    struct Case
    {
        const char* name;
        const char* before; // moves first: whose turn it is does not matter
        bool aliceOffers;
        bool agree;
    };
    const Case kCases[] = {
        {"Alice offers on her turn, Bob agrees", "", true, true},
        {"Alice offers on Bob's turn, Bob refuses", "SE", true, false},
        {"Bob offers on Alice's turn, Alice agrees", "", false, true},
        {"Bob offers on his turn, Alice refuses", "SE", false, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        CGame game(m_Now, false);
        CFakeConquestSide& alice = game.m_Alice;
        CFakeConquestSide& bob = game.m_Bob;
        EXPECT_FALSE(alice.m_Game.CanOfferStalemate()) << "nothing to end before the join";
        alice.Receive(EConquestMessage::Response, "T");
        for (EConquestDirection direction : ParseMoves(c.before)) {
            // Alice makes these moves whoever's turn it is, so `before` can hold one move at most;
            // a second would be refused on Bob's turn.
            alice.m_Game.OnMove(direction);
            bob.Deliver();
        }
        CFakeConquestSide& offerer = c.aliceOffers ? alice : bob;
        CFakeConquestSide& offered = c.aliceOffers ? bob : alice;
        const std::string offererName = c.aliceOffers ? "Alice" : "Bob";
        const std::string offeredName = c.aliceOffers ? "Bob" : "Alice";
        // Drops the "Move SE" that Alice may have sent, so that the offer is the only message
        // found below.
        offerer.TakeSent();
        ASSERT_TRUE(offerer.m_Game.CanOfferStalemate());
        offerer.m_Game.OfferStalemate();
        EXPECT_EQ(offerer.TakeSent(), Strings{"StalemateReq 0"});
        EXPECT_EQ(offerer.TakeBoxes(), Strings{"Stalemate Request Sent: A stalemate request has been sent."});

        // Kept by value to show that a refusal leaves the state as it was.
        const R::EState offeredState = offered.m_Game.GetRules().GetState();
        // The second answer is used only after an agreement, for the "Play again?" question that
        // follows. After a refusal it stays in the queue.
        offered.m_Answers = {c.agree, true};
        offered.TakeSent();
        offered.Deliver();
        Strings expected = {"Stalemate Request: " + offererName +
                            " has offered to end this game in a draw. Do you agree to end the game in a draw?"};
        if (c.agree)
            expected.push_back("No winner!: Stalemate ends the game. Play again?");
        EXPECT_EQ(offered.TakeBoxes(), expected);
        EXPECT_EQ(offered.m_Icons.front(), EConquestIcon::Question);
        const Strings sent = offered.TakeSent();
        ASSERT_FALSE(sent.empty());
        // Only the first message is compared, because after an agreement the side's "Again"
        // follows it.
        EXPECT_EQ(sent.front(), c.agree ? "Stalemate Y" : "Stalemate N");
        EXPECT_EQ(offered.m_Game.GetRules().IsOver(), c.agree);
        if (!c.agree) {
            EXPECT_EQ(offered.m_Game.GetRules().GetState(), offeredState) << "the game goes on";
        }

        // After an agreement this no answers "Play again?". A refusal is merely told, asks nothing
        // and leaves the answer unused.
        offerer.m_Answers = {false};
        offerer.Deliver();
        const Strings answer = offerer.TakeBoxes();
        ASSERT_FALSE(answer.empty());
        EXPECT_EQ(answer.front(), c.agree ? "No winner!: " + offeredName + " accepts the stalemate offer.  Play again?"
                                          : "Stalemate Declined: " + offeredName + " has declined your stalemate offer.");
        EXPECT_EQ(offerer.m_Game.GetRules().IsOver(), c.agree);
        if (!c.agree) {
            // Refused: play goes on from where it was.
            CFakeConquestSide& mover = alice.m_Game.GetRules().CanMove() ? alice : bob;
            // Both refused cases began with Alice's "SE", so the mover is Bob. His SE from (7,6)
            // leaves the board, yet OnMove() returns true because the game is running and it is
            // his turn.
            EXPECT_TRUE(mover.m_Game.OnMove(EConquestDirection::SouthEast));
        }
        // A second answer to the same offer counts for nothing.
        offerer.TakeSent();
        // A refusal has used up the offer, and after an agreement the game is over, so a late "Y"
        // must not open another "Play again?" box in either case.
        offerer.Receive(EConquestMessage::Stalemate, "Y");
        EXPECT_TRUE(offerer.TakeBoxes().empty());
    }
}

TEST_F(ConquestGameTest, QuittingSaysCloseOnlyWhileTheGameIsNotOver)
{
    struct Case
    {
        const char* name;
        bool join;
        bool over;
        bool sendsClose;
    };
    const Case kCases[] = {
        {"waiting for the join", false, false, true},
        {"running", true, false, true},
        {"finished", true, true, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        CGame game(m_Now, c.join);
        CFakeConquestSide& alice = game.m_Alice;
        CFakeConquestSide& bob = game.m_Bob;
        if (c.over) {
            // 91 seconds is just past the 90 that are allowed, so Alice's own timer ends her game.
            // Bob is not told by this.
            m_Now += 91;
            alice.Fire(kKeepAlive);
            alice.TakeBoxes();
        }
        alice.m_Game.OnClose();
        // The second call shows that closing twice still sends at most one Close.
        alice.m_Game.OnClose();
        // Send() records the child name, a space and the text. Close has an empty text, hence the
        // trailing space.
        EXPECT_EQ(alice.TakeSent(), c.sendsClose ? Strings{"Close "} : Strings{});
        EXPECT_TRUE(alice.m_Game.IsClosed());
        if (!c.join)
            continue;
        bob.Deliver();
        EXPECT_EQ(bob.TakeBoxes(), c.sendsClose ? Strings{kGameOver} : Strings{});
        // In the "finished" case Alice ended her game by silence and sent no Close, so Bob's game
        // is still running and his keep-alive with it.
        EXPECT_EQ(bob.m_Game.GetRules().IsOver(), c.sendsClose);
        EXPECT_EQ(bob.GetTimer(kKeepAlive).m_Running, !c.sendsClose);
        EXPECT_FALSE(bob.m_WindowClosed) << "the window of the one left behind stays";
        EXPECT_EQ(bob.m_Wins + bob.m_Losses, 0) << "a quit records nothing";
    }
}

TEST_F(ConquestGameTest, AWindowThatGoesWhileABoxIsOpenHearsNothingMore)
{
    // The log-off takes the window while "Play again?" is open: no answer goes out.
    Join();
    m_Alice.m_Answers = {true};
    // The hook runs inside Ask(), before the queued yes is returned. The game therefore has to
    // check after the box whether it is still alive before it sends anything.
    m_Alice.m_WhileBoxOpen = [this] { m_Alice.m_Game.Abandon(); };
    m_Alice.Receive(EConquestMessage::StalemateRequest, "0");
    EXPECT_TRUE(m_Alice.TakeSent().empty());
    // One box means that the yes was dropped and no further question was opened.
    EXPECT_EQ(m_Alice.TakeBoxes().size(), 1u);

    // The opponent quits while the user considers a stalemate: the game is over, so the late
    // "yes" is not sent and no second question follows.
    CFakeConquestSide bob("Alice", m_Now);
    bob.m_Game.BeginAsInvited("bob", "Alice");
    bob.m_Answers = {true};
    // The Close opens a box of its own while the first is still open. The hook does not run again
    // for it, because it is cleared before it is called.
    bob.m_WhileBoxOpen = [&bob] { bob.Receive(EConquestMessage::Close, ""); };
    bob.Receive(EConquestMessage::StalemateRequest, "0");
    EXPECT_TRUE(bob.TakeSent().empty());
    // The offer was recorded before the hook ran, so the game-over text coming last shows that no
    // "Play again?" followed it.
    EXPECT_EQ(bob.TakeBoxes().back(), kGameOver);
    EXPECT_TRUE(bob.m_Game.GetRules().IsOver());
}
