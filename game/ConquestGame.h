#pragma once
// One running game as its window lives it, without the window: what each received message and
// each own move does, what is sent, the end of a game with the "Play again?" answers of both
// sides, the stalemate offer, the 40-second connection check and the 60-second keep-alive with
// its 90-second silence rule.
//
// Everything the game needs of the world goes through CConquestGameHost: the clock, the two
// timers (the host calls OnConnectTimer / OnKeepAliveTimer when they fire), sending to the
// opponent, the message boxes (modal: other messages may be handled while one is open), the
// tally on the contact, the board's repaint, the move alert and the end of the window. After
// CloseWindow, or once the window has been closed, the game does nothing more: every entry point
// and every step after a box checks for it, so a box whose window went away meanwhile returns
// into a game that only unwinds.
//
// What counts of a message is decided here, not trusted to the peer: an answer to the invitation
// only while this side waits for the join; a move only on the opponent's turn of a running game;
// "Again" only once a game is over; a stalemate answer only to an offer made; a stalemate offer
// only while the game runs. Anything else is dropped without a reply. Main thread only.
#include "game/ConquestMessages.h"
#include "game/ConquestRules.h"

#include <cstdint>
#include <string>

enum class EConquestTimer
{
    ConnectCheck, // once, 40 seconds after the window was made
    KeepAlive     // every 60 seconds from the start of play
};

enum class EConquestIcon
{
    Information,
    Question,
    Error
};

class CConquestGameHost
{
public:
    virtual ~CConquestGameHost() = default;

    // Seconds since 1970.
    virtual std::int64_t Now() = 0;
    virtual void StartTimer(EConquestTimer timer, int milliseconds, bool repeating) = 0;
    virtual void StopTimer(EConquestTimer timer) = 0;
    // "Conquest" with the game's GameID and one child of that kind holding the text.
    virtual void Send(EConquestMessage kind, const std::string& text) = 0;
    // The opponent's alias as the contact list has it now.
    virtual std::string GetOpponentAlias() = 0;
    virtual bool IsOpponentUnreachable() = 0;
    // One more win or loss against the opponent, kept with the contact and shown in the tally.
    virtual void RecordResult(bool won) = 0;
    // An OK box.
    virtual void Tell(const std::string& caption, const std::string& text, EConquestIcon icon) = 0;
    // A Yes/No box; true for Yes.
    virtual bool Ask(const std::string& caption, const std::string& text, EConquestIcon icon) = 0;
    // The board's picture is out of date.
    virtual void BoardChanged() = 0;
    // The opponent moved: sound and flashing of alert event "ConquestMove".
    virtual void AlertMove() = 0;
    // The window goes, without a word to the opponent.
    virtual void CloseWindow() = 0;
};

// "%d wins and %d losses vs. %s".
std::string FormatConquestTally(int wins, int losses, const std::string& alias);

class CConquestGame
{
public:
    static constexpr int ConnectCheckMilliseconds = 40000;
    static constexpr int KeepAliveMilliseconds = 60000;
    // More silence than this while a game runs ends it.
    static constexpr std::int64_t SilenceSeconds = 90;

    explicit CConquestGame(CConquestGameHost& host);

    // The starting side (blue, waits for the join) or the invited side (gray, plays at once).
    // Both start the connection check.
    void BeginAsInviter(const std::string& ownName, const std::string& opponentAlias);
    void BeginAsInvited(const std::string& ownName, const std::string& opponentAlias);

    // A message from the opponent (the dispatcher already checked who sent it).
    void OnMessage(const CConquestMessage& message);
    // A direction key (or a click) of the user; true when a "Move" went out.
    bool OnMove(EConquestDirection direction);
    void OnConnectTimer();
    void OnKeepAliveTimer();
    // "&Offer Stalemate"; only while the game runs.
    void OfferStalemate();
    bool CanOfferStalemate() const;
    // The user closes the window: a running (or not yet joined) game says "Close". The host
    // destroys the window afterwards.
    void OnClose();
    // The window goes without a word (log-off).
    void Abandon() { m_Closed = true; }

    const CConquestRules& GetRules() const { return m_Rules; }
    bool IsClosed() const { return m_Closed; }
    std::int64_t GetLastHeard() const { return m_LastHeard; }
    char GetOwnAnswer() const { return m_OwnAnswer; }
    char GetPeerAnswer() const { return m_PeerAnswer; }

private:
    bool IsRunning() const;
    void OnResponse(const std::string& text);
    void OnOpponentMove(const std::string& text);
    void OnOpponentClose();
    void OnStalemateRequest();
    void OnStalemateAnswer(const std::string& text);
    // After every move on either side; true when the game ended.
    bool CheckGameOver();
    void AskPlayAgain(const std::string& caption, const std::string& text);
    void CheckPlayAgain();
    void EndByOpponentLeaving();
    void Close();

    CConquestGameHost& m_Host;
    CConquestRules m_Rules;
    char m_OwnAnswer = 0;
    char m_PeerAnswer = 0;
    std::int64_t m_LastHeard = 0;
    // Stalemate offers of this side that the opponent has not answered yet.
    int m_OffersPending = 0;
    bool m_Closed = false;
};
