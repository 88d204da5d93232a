/*
 * Opens, finds, feeds and closes the game's windows, with the conquest registry as the shared
 * state: each entry is looked up by the account's user id plus the GameID. Starting a game picks a
 * free GameID, registers a game window under it and then sends the invitation; an incoming
 * invitation registers an answer window under the GameID it carries. Later messages are queued to
 * whichever window holds that key. Because one GameID names one window per account, the answer
 * window's entry has to be gone before OpenConquestGame can take over its GameID. InstallConquest
 * must run before the dispatcher or the contact list can reach any of this.
 */
#include "game/ConquestWindows.h"

#include "contacts/ContactWindowServices.h"
#include "conversations/ChatWindowPlatform.h"
#include "core/XmlDocument.h"
#include "core/XmlMessage.h"
#include "game/ConquestDlg.h"
#include "game/ConquestInviteDlg.h"
#include "game/ConquestMessages.h"
#include "game/ConquestRegistry.h"
#include "session/ClientCore.h"
#include "session/DispatchHandlers.h"
#include "session/ServerSession.h"
#include "session/SessionEvents.h"

#include <wx/msgdlg.h>

namespace {

// A GameID that names no window of the account yet: two games started with one contact within
// a second would otherwise share one.
std::string MakeFreeGameId(const CClientCore& account, const CContact& contact)
{
    // The clock only gives the starting value. If the GameID for second 1000 is taken, 1001 is
    // tried, then 1002, so the GameID may carry a time slightly ahead of now.
    std::int64_t seconds = ChatNow();
    std::string gameId = MakeGameId(account.GetUsername(), contact.GetUsername(), seconds);
    while (GetConquestRegistry().Contains(account.GetUserId(), gameId))
        gameId = MakeGameId(account.GetUsername(), contact.GetUsername(), ++seconds);
    return gameId;
}

// Creates and registers in one step, so a game window made here can be found by its GameID at
// once. The contact must not be null and the GameID must be free; both callers see to that first.
CConquestDlg* MakeGameWindow(wxWindow* parent, CClientCore& account, const ContactPtr& contact,
                             const std::string& gameId)
{
    auto* window = new CConquestDlg(parent, account, contact, gameId);
    GetConquestRegistry().Add(account.GetUserId(), gameId,
                              {EConquestWindow::Game, contact->GetUserId(), window});
    return window;
}

} // namespace

bool StartConquestGame(wxWindow* parent, CClientCore& account, const ContactPtr& contact)
{
    // Tested first, since the checks below dereference the contact. This case fails without a
    // message box, unlike the next two.
    if (!contact)
        return false;
    if (contact->GetUserId() == account.GetUserId()) {
        ShowChatMessageBox(parent, _("Error: Conquest Requires Another Player"),
                           _("Sorry, you can't play Conquest against yourself."), wxOK | wxICON_ERROR);
        return false;
    }
    if (IsPeerUnreachable(&account, contact.get())) {
        ShowChatMessageBox(parent, _("Error: Conquest Requires Direct Connect"),
                           _("Sorry, you can't play Conquest without a direct connection."), wxOK | wxICON_ERROR);
        return false;
    }
    const std::string gameId = MakeFreeGameId(account, *contact);
    CConquestDlg* window = MakeGameWindow(parent, account, contact, gameId);
    window->BeginAsInviter();
    window->Show();
    window->Raise();
    // Sent last: the window is already registered under the GameID, so an answer that names it
    // finds its window.
    SendChatMessage(account, contact, MakeConquestInvitation(gameId), true);
    return true;
}

bool OpenConquestGame(wxWindow* parent, CClientCore& account, const ContactPtr& contact, const std::string& gameId)
{
    // An invitation window registered under the same GameID counts as well, so it blocks the game
    // until its entry is removed.
    if (!contact || GetConquestRegistry().Contains(account.GetUserId(), gameId))
        return false;
    CConquestDlg* window = MakeGameWindow(parent, account, contact, gameId);
    window->BeginAsInvited();
    window->Show();
    window->Raise();
    return true;
}

void RouteConquestMessage(CClientCore& account, const std::string& gameId, std::unique_ptr<CXmlDocument> message)
{
    // The message is owned here. Without an entry or a window it is freed on return; otherwise
    // ownership moves into the queued event.
    const CConquestEntry* entry = GetConquestRegistry().Find(account.GetUserId(), gameId);
    if (entry && entry->m_Window && message)
        PostPayloadEvent(entry->m_Window, EVT_XML_MESSAGE, std::move(message));
}

void OpenConquestInvitation(CClientCore& account, const ContactPtr& inviter, const std::string& gameId,
                            wxWindow* parent)
{
    // Each of these cases drops the invitation silently. The registry test also keeps a repeated
    // invitation from opening a second window.
    if (!inviter || inviter->GetUserId() == account.GetUserId() || !IsValidGameId(gameId) ||
        GetConquestRegistry().Contains(account.GetUserId(), gameId))
        return;
    CConquestInviteDlg* window = CConquestInviteDlg::Open(account, inviter, gameId, parent);
    // The inviter's user id is stored as the opponent, so GetConquestOpponent answers for an
    // unanswered invitation too.
    GetConquestRegistry().Add(account.GetUserId(), gameId,
                              {EConquestWindow::Invitation, inviter->GetUserId(), window});
}

void CloseConquestGames(CClientCore& account)
{
    for (const CConquestEntry& entry : GetConquestRegistry().GetEntries(account.GetUserId())) {
        // The casts pick the class to close; an entry whose window is null or of neither class is
        // passed over.
        if (auto* game = dynamic_cast<CConquestDlg*>(entry.m_Window))
            game->CloseSilently();
        else if (auto* invitation = dynamic_cast<CConquestInviteDlg*>(entry.m_Window))
            invitation->CloseSilently();
    }
}

std::int32_t GetConquestOpponent(const CClientCore& account, const std::string& gameId)
{
    const CConquestEntry* entry = GetConquestRegistry().Find(account.GetUserId(), gameId);
    return entry ? entry->m_OpponentId : 0;
}

CConquestDlg* FindConquestGame(const CClientCore& account, const std::string& gameId)
{
    const CConquestEntry* entry = GetConquestRegistry().Find(account.GetUserId(), gameId);
    // The kind is tested before the cast, so an invitation under this GameID gives null, just as
    // an unknown GameID does.
    return entry && entry->m_Kind == EConquestWindow::Game ? dynamic_cast<CConquestDlg*>(entry->m_Window) : nullptr;
}

CConquestInviteDlg* FindConquestInvitation(const CClientCore& account, const std::string& gameId)
{
    const CConquestEntry* entry = GetConquestRegistry().Find(account.GetUserId(), gameId);
    return entry && entry->m_Kind == EConquestWindow::Invitation ? dynamic_cast<CConquestInviteDlg*>(entry->m_Window)
                                                                 : nullptr;
}

void InstallConquest()
{
    CDispatchHandlers& handlers = GetDispatchHandlers();
    handlers.m_GetGameOpponent = [](CClientCore& account, const std::string& gameId) {
        return GetConquestOpponent(account, gameId);
    };
    handlers.m_RouteConquestMessage = [](CClientCore& account, const std::string& gameId,
                                         std::unique_ptr<CXmlDocument> message) {
        RouteConquestMessage(account, gameId, std::move(message));
    };
    handlers.m_OpenConquestInvitation = [](CClientCore& account, const ContactPtr& inviter, const std::string& gameId,
                                           wxEvtHandler* statusWindow) {
        // The dispatcher hands over a plain event handler. If it is not a window the cast gives
        // null, and the invitation opens without a parent.
        OpenConquestInvitation(account, inviter, gameId, dynamic_cast<wxWindow*>(statusWindow));
    };

    CContactWindowServices& contacts = GetContactWindowServices();
    // Reorders the arguments and drops the bool result, as this entry returns nothing.
    contacts.m_StartConquestGame = [](CClientCore& account, const ContactPtr& contact, wxWindow* parent) {
        StartConquestGame(parent, account, contact);
    };
    contacts.m_CloseConquestGames = CloseConquestGames;
}
