#pragma once
// The game as the rest of the program reaches it: starting a game with a contact, the invited
// side's answer window and game window, the hand-over of incoming "Conquest" messages to the
// window registered under their GameID, and the end of an account's windows at log-off.
//
// InstallConquest fills the dispatcher's game entries (DispatchHandlers.h) and the contact
// list's (ContactWindowServices.h); the conversation windows reach StartConquestGame through the
// latter. The dispatcher passes a "Conquest" on only when the registered window's opponent sent
// it; a "ConquestReq" opens an invitation window only for a sender on the contact list (not the
// account itself) with a GameID that IsValidGameId accepts and that names no window of the
// account yet. Main thread only.
#include "session/Contact.h"

#include <cstdint>
#include <memory>
#include <string>

class CClientCore;
class CConquestDlg;
class CConquestInviteDlg;
class CXmlDocument;
class wxWindow;

// Opens the window of a new game (the user plays blue and waits for the join) and sends the
// invitation. False after an error box: the contact is the user, or it cannot be reached.
bool StartConquestGame(wxWindow* parent, CClientCore& account, const ContactPtr& contact);
// The invited side's window, after the user accepted (gray; the inviter moves first).
bool OpenConquestGame(wxWindow* parent, CClientCore& account, const ContactPtr& contact, const std::string& gameId);
// Queues the message to the window of its GameID; without one it is dropped.
void RouteConquestMessage(CClientCore& account, const std::string& gameId, std::unique_ptr<CXmlDocument> message);
// Opens the answer window for an invitation, or drops it (see above).
void OpenConquestInvitation(CClientCore& account, const ContactPtr& inviter, const std::string& gameId,
                            wxWindow* parent);
// Closes every game and invitation window of the account without a word to the opponents.
void CloseConquestGames(CClientCore& account);
// The opponent of the game or invitation registered under the GameID; 0 when there is none.
std::int32_t GetConquestOpponent(const CClientCore& account, const std::string& gameId);

CConquestDlg* FindConquestGame(const CClientCore& account, const std::string& gameId);
CConquestInviteDlg* FindConquestInvitation(const CClientCore& account, const std::string& gameId);

// Plugs the game into the dispatcher and the contact list's windows; at start-up.
void InstallConquest();
