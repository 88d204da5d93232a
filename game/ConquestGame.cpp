/*
 * Drives one game around m_Rules, which holds the board and the state. Moves from either side take
 * the same path: change the rules, repaint, then look for a winner. A win, a loss or an agreed
 * draw leads to AskPlayAgain, and CheckPlayAgain starts the next round once both answers are "Y".
 * Each side works out the result for itself, so the order in which messages are sent matters: the
 * peer must have ended its own game before an "Again" reaches it. State is therefore changed
 * before a box opens and checked again after it returns.
 */
#include "game/ConquestGame.h"

namespace {

constexpr char kGameOverCaption[] = "Game Over";
constexpr char kOpponentLeftText[] = "Your opponent has ungraciously exited the game; the game is now over.";
constexpr char kNoWinnerCaption[] = "No winner!";

} // namespace

std::string FormatConquestTally(int wins, int losses, const std::string& alias)
{
    return std::to_string(wins) + " wins and " + std::to_string(losses) + " losses vs. " + alias;
}

// Only stores the reference: the window passes itself while still under construction, so the host
// must not be called here.
CConquestGame::CConquestGame(CConquestGameHost& host) : m_Host(host) {}

// The keep-alive does not start yet; OnResponse starts it when the invitation is accepted.
void CConquestGame::BeginAsInviter(const std::string& ownName, const std::string& opponentAlias)
{
    m_Host.StartTimer(EConquestTimer::ConnectCheck, ConnectCheckMilliseconds, false);
    m_Rules.Init(ownName, opponentAlias, true);
    m_Host.BoardChanged();
}

void CConquestGame::BeginAsInvited(const std::string& ownName, const std::string& opponentAlias)
{
    m_Host.StartTimer(EConquestTimer::ConnectCheck, ConnectCheckMilliseconds, false);
    // The inviter's name goes first on both sides, so the arguments are swapped compared with
    // BeginAsInviter.
    m_Rules.Init(opponentAlias, ownName, false);
    // Without this the value would still be 0, and the first keep-alive tick would take it for a
    // huge silence and end the game.
    m_LastHeard = m_Host.Now();
    m_Host.StartTimer(EConquestTimer::KeepAlive, KeepAliveMilliseconds, true);
    m_Host.BoardChanged();
}

// Waiting for the join and being over both count as not running.
bool CConquestGame::IsRunning() const
{
    const CConquestRules::EState state = m_Rules.GetState();
    return state == CConquestRules::OwnTurn || state == CConquestRules::OpponentTurn;
}

void CConquestGame::OnMessage(const CConquestMessage& message)
{
    if (m_Closed)
        return;
    // Any message proves the peer is alive, even one that is dropped below; a Tickle has no other
    // effect.
    m_LastHeard = m_Host.Now();
    switch (message.m_Kind) {
    case EConquestMessage::Tickle:
        break;
    case EConquestMessage::Response:
        OnResponse(message.m_Text);
        break;
    case EConquestMessage::Again:
        // Only the answer to a question both sides were asked: a stray "Again" in a running
        // game would restart one board and not the other.
        if (!m_Rules.IsOver())
            break;
        // Anything but "Y" is taken as a refusal.
        m_PeerAnswer = message.m_Text == "Y" ? 'Y' : 'N';
        CheckPlayAgain();
        break;
    case EConquestMessage::Move:
        OnOpponentMove(message.m_Text);
        break;
    case EConquestMessage::Close:
        OnOpponentClose();
        break;
    case EConquestMessage::StalemateRequest:
        OnStalemateRequest();
        break;
    case EConquestMessage::Stalemate:
        OnStalemateAnswer(message.m_Text);
        break;
    }
}

void CConquestGame::OnResponse(const std::string& text)
{
    // Counts only while this side waits for the join: a "T" in a running game would let the
    // user move on the opponent's turn.
    if (m_Rules.GetState() != CConquestRules::Joining)
        return;
    if (text == "T") {
        m_Host.StartTimer(EConquestTimer::KeepAlive, KeepAliveMilliseconds, true);
        m_Rules.SetActive();
        m_Host.BoardChanged();
        return;
    }
    m_Host.Tell("Invitation Declined", m_Host.GetOpponentAlias() + " declined your invitation to play.",
                EConquestIcon::Information);
    // The window may have gone while the box was open; closing twice is avoided.
    if (!m_Closed)
        Close();
}

void CConquestGame::OnOpponentMove(const std::string& text)
{
    // Only the opponent's turn of a running game: before the join or on the user's turn the
    // board would move the user's own piece.
    if (m_Rules.GetState() != CConquestRules::OpponentTurn || m_Rules.IsOwnBlue() == m_Rules.IsBlueToMove())
        return;
    const std::optional<EConquestDirection> direction = ParseDirection(text);
    if (!direction)
        return;
    m_Rules.Move(*direction);
    m_Host.BoardChanged();
    // A move that ends the game brings up the result box instead of the alert.
    if (!CheckGameOver() && !m_Closed)
        m_Host.AlertMove();
}

void CConquestGame::OnOpponentClose()
{
    if (m_Rules.IsOver())
        return;
    EndByOpponentLeaving();
}

// The game is marked over before the box opens, so a second "Close" or a keep-alive tick handled
// meanwhile does not report the departure again. No win or loss is recorded.
void CConquestGame::EndByOpponentLeaving()
{
    m_Rules.SetOver();
    m_Host.StopTimer(EConquestTimer::KeepAlive);
    m_Host.BoardChanged();
    m_Host.Tell(kGameOverCaption, kOpponentLeftText, EConquestIcon::Information);
}

void CConquestGame::OnStalemateRequest()
{
    if (!IsRunning())
        return;
    const bool agreed = m_Host.Ask(
        "Stalemate Request",
        m_Host.GetOpponentAlias() + " has offered to end this game in a draw. Do you agree to end the game in a draw?",
        EConquestIcon::Question);
    // The game may have ended, or the window gone, while the question was open.
    if (m_Closed || !IsRunning())
        return;
    // Must go out before AskPlayAgain: the peer ends its game on this answer, and would drop an
    // "Again" that arrived earlier.
    m_Host.Send(EConquestMessage::Stalemate, agreed ? "Y" : "N");
    if (agreed)
        AskPlayAgain(kNoWinnerCaption, "Stalemate ends the game. Play again?");
}

void CConquestGame::OnStalemateAnswer(const std::string& text)
{
    if (m_OffersPending <= 0 || !IsRunning())
        return;
    // Each answer uses up one offer. After two offers, "N" leaves 1 pending and shows the refusal,
    // then "Y" leaves 0 and ends the game.
    --m_OffersPending;
    if (text == "Y") {
        AskPlayAgain(kNoWinnerCaption, m_Host.GetOpponentAlias() + " accepts the stalemate offer.  Play again?");
        return;
    }
    m_Host.Tell("Stalemate Declined", m_Host.GetOpponentAlias() + " has declined your stalemate offer.",
                EConquestIcon::Information);
}

bool CConquestGame::OnMove(EConquestDirection direction)
{
    if (m_Closed || !m_Rules.CanMove())
        return false;
    m_Rules.Move(direction);
    m_Host.BoardChanged();
    // Sent whether the board took the step or not: the opponent's board refuses it the same way.
    m_Host.Send(EConquestMessage::Move, GetDirectionText(direction));
    // Comes after the send, since it can open the result box and send "Again", which the peer
    // accepts only after this move has ended its game.
    CheckGameOver();
    return true;
}

bool CConquestGame::CheckGameOver()
{
    const int winner = m_Rules.GetWinner();
    if (winner == CConquestRules::NoPlayer)
        return false;
    const std::string alias = m_Host.GetOpponentAlias();
    if (winner == m_Rules.GetOwnPlayer()) {
        m_Host.RecordResult(true);
        AskPlayAgain("You win!", "You beat " + alias + "!  Play again?");
    } else {
        m_Host.RecordResult(false);
        AskPlayAgain("You lose!", alias + " beat you!  Play again?");
    }
    return true;
}

void CConquestGame::AskPlayAgain(const std::string& caption, const std::string& text)
{
    // Marking the game over and clearing the answers must precede the question. The peer's "Again"
    // may arrive while the box is open; it is then accepted and kept, whereas clearing afterwards
    // would lose it.
    m_Rules.SetOver();
    m_OwnAnswer = 0;
    m_PeerAnswer = 0;
    m_OffersPending = 0;
    m_Host.BoardChanged();
    const bool again = m_Host.Ask(caption, text, EConquestIcon::Information);
    if (m_Closed)
        return;
    if (again) {
        m_OwnAnswer = 'Y';
        // If the peer's "Y" is already here, this side restarts now and the send below lets the
        // peer do the same. If not, nothing happens until its answer arrives through OnMessage.
        CheckPlayAgain();
        if (!m_Closed)
            m_Host.Send(EConquestMessage::Again, "Y");
        return;
    }
    m_OwnAnswer = 'N';
    m_Host.Send(EConquestMessage::Again, "N");
    Close();
}

// Called after either answer arrives, so whichever comes second decides. Until the user has said
// yes, the peer's answer just waits in m_PeerAnswer.
void CConquestGame::CheckPlayAgain()
{
    if (m_OwnAnswer != 'Y')
        return;
    if (m_PeerAnswer == 'Y') {
        m_Rules.Restart();
        // The answers were for the game that ended.
        m_OwnAnswer = 0;
        m_PeerAnswer = 0;
        m_Host.StartTimer(EConquestTimer::KeepAlive, KeepAliveMilliseconds, true);
        m_Host.BoardChanged();
    } else if (m_PeerAnswer == 'N') {
        // The window stays open after this refusal, unlike a declined invitation; only the
        // keep-alive stops.
        m_Host.Tell("Another Game Declined", m_Host.GetOpponentAlias() + " has chosen not to play again.",
                    EConquestIcon::Information);
        if (m_Closed)
            return;
        m_Rules.SetOver();
        m_Host.StopTimer(EConquestTimer::KeepAlive);
        m_Host.BoardChanged();
    }
}

// Does nothing if the opponent can be reached at the moment the timer fires.
void CConquestGame::OnConnectTimer()
{
    if (m_Closed || !m_Host.IsOpponentUnreachable())
        return;
    m_Host.Tell("Error: Conquest Requires Direct Connect",
                "Sorry, you can't play Conquest without a direct connection.", EConquestIcon::Error);
    if (!m_Closed)
        Close();
}

void CConquestGame::OnKeepAliveTimer()
{
    if (m_Closed)
        return;
    // Silence is noticed only on a tick. If the peer was last heard 10 seconds after the timer
    // started, the tick at 60 sees 50 and passes, and the one at 120 sees 110 and ends the game;
    // exactly 90 still passes. Once a game is over silence is ignored, but ticks still send.
    if (m_Host.Now() - m_LastHeard > SilenceSeconds && !m_Rules.IsOver()) {
        EndByOpponentLeaving();
        return;
    }
    m_Host.Send(EConquestMessage::Tickle, "Tickle");
}

bool CConquestGame::CanOfferStalemate() const
{
    return !m_Closed && IsRunning();
}

void CConquestGame::OfferStalemate()
{
    if (!CanOfferStalemate())
        return;
    // Counted before the box below opens, because the answer may arrive while it is showing and
    // would be dropped at a count of 0.
    ++m_OffersPending;
    m_Host.Send(EConquestMessage::StalemateRequest, "0");
    m_Host.Tell("Stalemate Request Sent", "A stalemate request has been sent.", EConquestIcon::Information);
}

void CConquestGame::OnClose()
{
    if (m_Closed)
        return;
    // A finished game sends nothing, as the peer ignores "Close" once its game is over.
    if (!m_Rules.IsOver())
        m_Host.Send(EConquestMessage::Close, std::string());
    m_Closed = true;
}

void CConquestGame::Close()
{
    // Set before the host is called, so that callers still on the stack find the game closed when
    // they resume.
    m_Closed = true;
    m_Host.CloseWindow();
}
