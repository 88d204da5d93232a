// Two real clients, Alice (127.0.0.2) and Bob (127.0.0.3), logged in to the test server, playing
// through their game windows over their direct connection: Alice invites, Bob accepts in the
// invitation window, Alice wins a whole game by keys (tallies on both sides), both play again
// with the colours swapped, agree to a stalemate, play again and Alice quits. Also: a declined
// invitation, a game with oneself and a contact that cannot be reached.
#include "ConquestScripts.h"

#include "game/ConquestBoard.h"
#include "game/ConquestDlg.h"
#include "game/ConquestInviteDlg.h"
#include "game/ConquestKeys.h"
#include "game/ConquestRegistry.h"
#include "game/ConquestWindows.h"
#include "layouts/ConquestLayouts.h"
#include "session/ContactList.h"
#include "session/ServerSession.h"
#include "tests/conversations/ChatEndToEndFixture.h"

#include <wx/button.h>

#include <deque>
#include <map>

namespace {

using TestSupport::PumpFor;
using TestSupport::PumpUntil;
using Strings = std::vector<std::string>;
constexpr std::chrono::seconds kWait(20);

// The key each direction is played with here: one of its letters.
int LetterKey(EConquestDirection direction)
{
    switch (direction) {
    case EConquestDirection::NorthWest:
        return 'U';
    case EConquestDirection::NorthEast:
        return 'o';
    case EConquestDirection::SouthEast:
        return 'C';
    case EConquestDirection::SouthWest:
        return 'z';
    }
    return 0;
}

class ConquestEndToEndTest : public ChatEndToEndFixture
{
protected:
    void InstallMoreConversations() override { InstallConquest(); }

    void SetUp() override
    {
        ChatEndToEndFixture::SetUp();
        // Boxes of game windows are answered per account; others have no account (0).
        GetChatWindowPlatform().m_MessageBox = [this](wxWindow* parent, const wxString& caption,
                                                      const wxString& text, long) {
            auto* frame = dynamic_cast<CPersistentFrame*>(parent);
            const std::int32_t account = frame ? frame->GetAccountId() : 0;
            m_GameBoxes[account].push_back(caption.utf8_string() + ": " + text.utf8_string());
            std::deque<int>& answers = m_Answers[account];
            if (answers.empty())
                return wxYES;
            const int answer = answers.front();
            answers.pop_front();
            return answer;
        };
    }

    void TearDown() override
    {
        for (CClientCore* account : {&Alice(), &Bob()})
            CloseConquestGames(*account);
        PumpFor(std::chrono::milliseconds(30));
        ChatEndToEndFixture::TearDown();
    }

    static CConquestDlg* GameOf(CClientCore& account)
    {
        for (const CConquestEntry& entry : GetConquestRegistry().GetEntries(account.GetUserId()))
            if (auto* game = dynamic_cast<CConquestDlg*>(entry.m_Window))
                return game;
        return nullptr;
    }
    static CConquestInviteDlg* InvitationOf(CClientCore& account)
    {
        for (const CConquestEntry& entry : GetConquestRegistry().GetEntries(account.GetUserId()))
            if (auto* invitation = dynamic_cast<CConquestInviteDlg*>(entry.m_Window))
                return invitation;
        return nullptr;
    }
    static const CConquestRules& Rules(CConquestDlg* window) { return window->GetGame().GetRules(); }
    static void Click(wxWindow* button)
    {
        wxCommandEvent click(wxEVT_BUTTON, button->GetId());
        click.SetEventObject(button);
        button->GetEventHandler()->ProcessEvent(click);
    }
    static void Command(wxFrame* window, int id)
    {
        wxCommandEvent command(wxEVT_MENU, id);
        command.SetEventObject(window);
        window->GetEventHandler()->ProcessEvent(command);
    }
    // A key released on the board, as the board hands it to its window.
    static void Key(CConquestDlg* window, int code)
    {
        wxKeyEvent release(wxEVT_KEY_UP);
        release.m_keyCode = code;
        release.SetEventObject(window->GetBoard());
        window->GetEventHandler()->ProcessEvent(release);
    }
    Strings TakeBoxes(std::int32_t account)
    {
        Strings boxes;
        boxes.swap(m_GameBoxes[account]);
        return boxes;
    }

    // Alice invites Bob, whose invitation window opens; returns it.
    CConquestInviteDlg* Invite()
    {
        const ContactPtr bob = Alice().GetContactList().FindContact(kBobId);
        EXPECT_TRUE(StartConquestGame(nullptr, Alice(), bob));
        EXPECT_TRUE(GameOf(Alice()));
        EXPECT_TRUE(PumpUntil([this] { return InvitationOf(Bob()) != nullptr; }, kWait));
        return InvitationOf(Bob());
    }
    // Bob accepts; both windows are ready and Alice moves first.
    void InviteAndAccept()
    {
        CConquestInviteDlg* invitation = Invite();
        ASSERT_TRUE(invitation);
        Click(invitation->FindWindow(ID_CONQUEST_ACCEPT));
        ASSERT_TRUE(PumpUntil([this] { return GameOf(Bob()) && GameOf(Alice()) && Rules(GameOf(Alice())).CanMove(); },
                              kWait));
    }
    // Each move by keys on the side whose turn it is; waits until the other side has it.
    void Play(const std::string& moves)
    {
        for (EConquestDirection direction : ParseMoves(moves)) {
            CConquestDlg* alice = GameOf(Alice());
            CConquestDlg* bob = GameOf(Bob());
            ASSERT_TRUE(alice && bob);
            CConquestDlg* mover = Rules(alice).CanMove() ? alice : bob;
            CConquestDlg* other = mover == alice ? bob : alice;
            ASSERT_TRUE(Rules(mover).CanMove()) << GetDirectionText(direction);
            const int movesBefore = m_Moves++;
            Key(mover, LetterKey(direction));
            if (Rules(mover).IsOver())
                return; // the last move: what follows is the question
            ASSERT_TRUE(PumpUntil([&] { return Rules(other).CanMove(); }, kWait)) << "move " << movesBefore;
        }
    }

    std::map<std::int32_t, Strings> m_GameBoxes;
    std::map<std::int32_t, std::deque<int>> m_Answers;
    int m_Moves = 0;
};

} // namespace

TEST_F(ConquestEndToEndTest, AWholeGameAnotherWithColoursSwappedAStalemateAndAQuit)
{
    InviteAndAccept();
    CConquestDlg* alice = GameOf(Alice());
    CConquestDlg* bob = GameOf(Bob());
    EXPECT_EQ(alice->GetGameId(), bob->GetGameId());
    EXPECT_EQ(alice->GetGameId(), "Alicebob" + std::to_string(m_Now));
    EXPECT_EQ(alice->GetTitle(), "Conquest-bob (Alice)");
    EXPECT_EQ(bob->GetTitle(), "Conquest-Alice (bob)");
    EXPECT_EQ(Rules(bob).GetBlueName(), "Alice");
    EXPECT_FALSE(InvitationOf(Bob()));

    // Alice (blue) wins by keys; each side records its own result.
    Play(kBlueWinsGame);
    ASSERT_TRUE(PumpUntil([&] { return Rules(bob).IsOwnBlue() && Rules(bob).CanMove() && !Rules(alice).IsOver(); },
                          kWait));
    EXPECT_EQ(TakeBoxes(kAliceId), Strings{"You win!: You beat bob!  Play again?"});
    EXPECT_EQ(TakeBoxes(kBobId), Strings{"You lose!: Alice beat you!  Play again?"});
    const ContactPtr bobAtAlice = Alice().GetContactList().FindContact(kBobId);
    const ContactPtr aliceAtBob = Bob().GetContactList().FindContact(kAliceId);
    EXPECT_EQ(bobAtAlice->GetConquestWins(), 1);
    EXPECT_EQ(bobAtAlice->GetConquestLosses(), 0);
    EXPECT_EQ(aliceAtBob->GetConquestWins(), 0);
    EXPECT_EQ(aliceAtBob->GetConquestLosses(), 1);
    EXPECT_EQ(alice->GetStatusBar()->GetStatusText(), "1 wins and 0 losses vs. bob");
    EXPECT_EQ(bob->GetStatusBar()->GetStatusText(), "0 wins and 1 losses vs. Alice");

    // The second game: Bob is blue and moves first.
    EXPECT_EQ(Rules(alice).GetBlueName(), "bob");
    Play("SE NW SW");
    EXPECT_EQ(Rules(alice).GetBluePosition(), (CConquestCell{3, 6}));
    EXPECT_EQ(Rules(bob).GetGrayPosition(), (CConquestCell{6, 5}));

    // Alice offers a stalemate on her turn; Bob agrees and both play again, Alice blue again.
    Command(alice, ID_CONQUEST_OFFER_STALEMATE);
    ASSERT_TRUE(PumpUntil(
        [&] { return Rules(alice).IsOwnBlue() && Rules(alice).CanMove() && !Rules(bob).IsOver(); }, kWait));
    EXPECT_EQ(TakeBoxes(kAliceId), (Strings{"Stalemate Request Sent: A stalemate request has been sent.",
                                            "No winner!: bob accepts the stalemate offer.  Play again?"}));
    EXPECT_EQ(TakeBoxes(kBobId),
              (Strings{"Stalemate Request: Alice has offered to end this game in a draw. Do you agree to end the game "
                       "in a draw?",
                       "No winner!: Stalemate ends the game. Play again?"}));
    EXPECT_EQ(bobAtAlice->GetConquestWins() + bobAtAlice->GetConquestLosses(), 1) << "a stalemate records nothing";

    // Alice leaves the third game: Bob is told and his window stays.
    Play("SE");
    alice->Close();
    ASSERT_TRUE(PumpUntil([&] { return Rules(bob).IsOver(); }, kWait));
    EXPECT_EQ(TakeBoxes(kBobId),
              Strings{"Game Over: Your opponent has ungraciously exited the game; the game is now over."});
    EXPECT_FALSE(GameOf(Alice()));
    EXPECT_EQ(GameOf(Bob()), bob);
    EXPECT_EQ(aliceAtBob->GetConquestWins() + aliceAtBob->GetConquestLosses(), 1) << "a quit records nothing";
    bob->Close();
    PumpFor(std::chrono::milliseconds(50));
    EXPECT_FALSE(GameOf(Bob()));
}

TEST_F(ConquestEndToEndTest, ADeclinedInvitationClosesTheStartingWindow)
{
    CConquestInviteDlg* invitation = Invite();
    ASSERT_TRUE(invitation);
    EXPECT_EQ(invitation->GetTitle(), "Conquest Invitation (bob)");
    EXPECT_EQ(GetConquestOpponent(Bob(), invitation->GetGameId()), kAliceId);
    Click(invitation->FindWindow(ID_CONQUEST_DECLINE));
    ASSERT_TRUE(PumpUntil([this] { return !GameOf(Alice()); }, kWait));
    EXPECT_EQ(TakeBoxes(kAliceId), Strings{"Invitation Declined: bob declined your invitation to play."});
    EXPECT_FALSE(InvitationOf(Bob()));
    EXPECT_FALSE(GameOf(Bob()));
}

TEST_F(ConquestEndToEndTest, TheStarterGivingUpWithdrawsTheInvitation)
{
    ASSERT_TRUE(Invite());
    GameOf(Alice())->Close();
    ASSERT_TRUE(PumpUntil([this] { return !InvitationOf(Bob()); }, kWait));
    EXPECT_TRUE(TakeBoxes(kAliceId).empty());
    EXPECT_TRUE(TakeBoxes(kBobId).empty());
}

TEST_F(ConquestEndToEndTest, NoGameWithOneselfNorWithAContactOutOfReach)
{
    const ContactPtr self =
        Alice().GetContactList().AddContact("Alice", kAliceId, CContactList::HiddenGroupName, "Alice", true, 0, 0,
                                             false, 'D', 'D', -1, 0);
    ASSERT_TRUE(self);
    EXPECT_FALSE(StartConquestGame(nullptr, Alice(), self));
    EXPECT_EQ(TakeBoxes(0),
              Strings{"Error: Conquest Requires Another Player: Sorry, you can't play Conquest against yourself."});
    EXPECT_FALSE(GameOf(Alice()));

    // Nobody listens for Carol: the invitation's connection fails, and the 40-second check
    // closes the window that was opened before that was known.
    const ContactPtr carol = AddContact(Alice(), "carol", kCarolId, 0);
    ASSERT_TRUE(carol);
    const std::size_t timers = m_Timers.m_Live.size();
    ASSERT_TRUE(StartConquestGame(nullptr, Alice(), carol));
    ASSERT_GT(m_Timers.m_Live.size(), timers);
    CFakeChatTimer* check = m_Timers.m_Live.at(timers);
    EXPECT_EQ(check->m_Milliseconds, 40000);
    EXPECT_TRUE(check->m_OneShot);
    ASSERT_TRUE(PumpUntil([&] { return IsPeerUnreachable(&Alice(), carol.get()); }, kWait));
    check->Fire();
    PumpFor(std::chrono::milliseconds(20));
    EXPECT_FALSE(GameOf(Alice()));
    const std::string unreachable =
        "Error: Conquest Requires Direct Connect: Sorry, you can't play Conquest without a direct connection.";
    EXPECT_EQ(TakeBoxes(kAliceId), Strings{unreachable});

    // Now that it is known, the game does not even start.
    EXPECT_FALSE(StartConquestGame(nullptr, Alice(), carol));
    EXPECT_EQ(TakeBoxes(0), Strings{unreachable});
    EXPECT_FALSE(GameOf(Alice()));
}
