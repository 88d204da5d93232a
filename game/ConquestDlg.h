#pragma once
// CConquestDlg: the window of one running game, titled "Conquest-<alias> (<own user name>)",
// with the board (CConquestBoard, id 10350), the tally in its status bar and the menus "&File",
// "&Game" and "&Help". It holds the game (CConquestGame) and lends it the world: the conversation
// windows' clock, timers, message boxes and send path (conversations/ChatWindowPlatform.h), the
// opponent looked up by user id each time, and the account's alert settings.
//
// Its incoming messages arrive queued as EVT_XML_MESSAGE (payload: the document), posted by
// RouteConquestMessage (ConquestWindows.h); keys released on the board and clicks on it arrive
// as key-up events. It registers itself under the account and the GameID and removes itself when
// it goes. A window that must go while one of its message boxes is open is hidden and destroyed
// once the box has returned. Main thread only.
#include "core/FlashingFrame.h"
#include "game/ConquestGame.h"
#include "session/Contact.h"

#include <memory>
#include <string>

class CClientCore;
class CConquestBoard;
class CConversationTimer;
class wxMenuEvent;

class CConquestDlg : public CFlashingFrame, private CConquestGameHost
{
public:
    // Builds the window (not shown) and starts nothing yet.
    CConquestDlg(wxWindow* parent, CClientCore& account, const ContactPtr& contact, const std::string& gameId);
    ~CConquestDlg() override;

    // The starting side (blue, waiting for the join) or the side that accepted (gray).
    void BeginAsInviter();
    void BeginAsInvited();
    // Log-off: no word to the opponent, position saved, window gone.
    void CloseSilently();

    wxIconBundle GetFlashIcons() const override;
    wxIconBundle GetNormalIcons() const override;

    CConquestBoard* GetBoard() const;
    const CConquestGame& GetGame() const { return m_Game; }
    const std::string& GetGameId() const { return m_GameId; }
    std::int32_t GetOpponentId() const { return m_OpponentId; }
    // The status bar's "%d wins and %d losses vs. %s".
    void UpdateTally();

private:
    // CConquestGameHost
    std::int64_t Now() override;
    void StartTimer(EConquestTimer timer, int milliseconds, bool repeating) override;
    void StopTimer(EConquestTimer timer) override;
    void Send(EConquestMessage kind, const std::string& text) override;
    std::string GetOpponentAlias() override;
    bool IsOpponentUnreachable() override;
    void RecordResult(bool won) override;
    void Tell(const std::string& caption, const std::string& text, EConquestIcon icon) override;
    bool Ask(const std::string& caption, const std::string& text, EConquestIcon icon) override;
    void BoardChanged() override;
    void AlertMove() override;
    void CloseWindow() override;

    ContactPtr FindOpponent() const;
    int ShowBox(const std::string& caption, const std::string& text, long style);
    void Unregister();
    void OnConquestMessage(wxCommandEvent& event);
    void OnKeyUp(wxKeyEvent& event);
    void OnCloseWindow(wxCloseEvent& event);
    void OnOfferStalemate(wxCommandEvent& event);
    void OnHowToPlay(wxCommandEvent& event);
    void OnMenuOpen(wxMenuEvent& event);

    CClientCore& m_Account;
    std::int32_t m_OpponentId;
    // The alias when the game began, for a contact that has left the list since.
    std::string m_OpponentAlias;
    std::string m_GameId;
    CConquestGame m_Game;
    std::unique_ptr<CConversationTimer> m_ConnectTimer;
    std::unique_ptr<CConversationTimer> m_KeepAliveTimer;
    int m_OpenBoxes = 0;
    bool m_DestroyPending = false;
};
