#pragma once
// CConquestInviteDlg: "Conquest Invitation", the answer to a contact's invitation to a game.
// "&Accept" answers "T" and opens the game's window in its place; "&Decline" and every other way
// of closing it answer "F". When the inviter gives up first ("Close"), it goes without a word.
// It registers under the account and the GameID like a game window, so that the inviter's
// messages reach it, and removes itself when it goes. Main thread only.
#include "core/FlashingFrame.h"
#include "session/Contact.h"

#include <string>

class CClientCore;

class CConquestInviteDlg : public CFlashingFrame
{
public:
    // Makes the window, tells the account's main window that it opened, shows it as the chat
    // preferences say ("Tray", "StealFocus"), flashes it and plays the "ConquestMove" sound.
    static CConquestInviteDlg* Open(CClientCore& account, const ContactPtr& inviter, const std::string& gameId,
                                    wxWindow* parent);

    CConquestInviteDlg(wxWindow* parent, CClientCore& account, const ContactPtr& inviter, const std::string& gameId);
    ~CConquestInviteDlg() override;

    wxIconBundle GetFlashIcons() const override;
    wxIconBundle GetNormalIcons() const override;

    const std::string& GetGameId() const { return m_GameId; }
    std::int32_t GetInviterId() const { return m_InviterId; }
    // Log-off: gone without an answer.
    void CloseSilently();

private:
    // EVT_XML_MESSAGE: a message of the game from the inviter; "Close" ends the invitation.
    void OnConquestMessage(wxCommandEvent& event);
    void OnAccept(wxCommandEvent& event);
    void OnCloseWindow(wxCloseEvent& event);
    void Answer(bool accept);
    void Finish();

    CClientCore& m_Account;
    std::int32_t m_InviterId;
    std::string m_GameId;
    bool m_Finished = false;
};
