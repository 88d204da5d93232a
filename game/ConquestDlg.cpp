/*
 * Puts one game into a frame and acts as its host. Released keys, queued XML messages, timer ticks
 * and menu commands are handed to m_Game, which decides what they mean and calls back through the
 * private host methods to send, show boxes, repaint or close. The contact is looked up again for
 * each use, so the code copes with an opponent who has left the list. Both ways of closing end in
 * CloseWindow, which hides the frame at once and leaves the real destruction to a queued call that
 * waits for open message boxes. One of the Begin methods has to follow construction, because they
 * set up the board and start the timers.
 */
#include "game/ConquestDlg.h"

#include "conversations/ChatWindowPlatform.h"
#include "core/AlertsPreferences.h"
#include "core/BuiltinImages.h"
#include "core/SharedHandlers.h"
#include "core/WindowMenu.h"
#include "core/XmlDocument.h"
#include "core/XmlMessage.h"
#include "game/ConquestBoard.h"
#include "game/ConquestKeys.h"
#include "game/ConquestRegistry.h"
#include "game/ConquestRulesDlg.h"
#include "layouts/ConquestLayouts.h"
#include "layouts/CoreLayouts.h"
#include "session/ClientCore.h"
#include "session/ContactList.h"
#include "session/ServerSession.h"
#include "session/SessionEvents.h"

#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statusbr.h>

namespace {

constexpr char kPositionKey[] = "_Conquest";

// Information leaves the switch and shares the final return with values outside the enum, so the
// function has a result for any input.
long IconStyle(EConquestIcon icon)
{
    switch (icon) {
    case EConquestIcon::Question:
        return wxICON_QUESTION;
    case EConquestIcon::Error:
        return wxICON_ERROR;
    case EConquestIcon::Information:
        break;
    }
    return wxICON_INFORMATION;
}

} // namespace

// A null contact gives opponent id 0 and an empty alias; otherwise both are copied here, so no
// contact pointer is kept.
CConquestDlg::CConquestDlg(wxWindow* parent, CClientCore& account, const ContactPtr& contact,
                           const std::string& gameId)
    : m_Account(account), m_OpponentId(contact ? contact->GetUserId() : 0),
      m_OpponentAlias(contact ? contact->GetAlias() : std::string()), m_GameId(gameId), m_Game(*this)
{
    // The window must exist before the menu bar, status bar and panel below can be attached to it.
    Create(account.GetUserId(), kPositionKey, parent, wxID_ANY,
           "Conquest-" + wxString::FromUTF8(m_OpponentAlias) + wxString::FromUTF8(account.FormatAccountSuffix()),
           wxDefaultPosition, wxDefaultSize, wxDEFAULT_FRAME_STYLE | wxWANTS_CHARS, kPositionKey);
    // The timers are only made here; they run once m_Game asks for them through StartTimer.
    m_ConnectTimer = MakeChatTimer([this] { m_Game.OnConnectTimer(); });
    m_KeepAliveTimer = MakeChatTimer([this] { m_Game.OnKeepAliveTimer(); });
    SetIcons(GetNormalIcons());

    wxMenuBar* bar = ConquestMenuBar();
    RemoveHelpDonateItem(bar, account.GetUserId());
    SetMenuBar(bar);
    CreateStatusBar(1);
    // Needs the status bar made just above, as UpdateTally returns early without one.
    UpdateTally();

    auto* panel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER);
    // The layout gets a factory so that the control it places is a real CConquestBoard; GetBoard
    // depends on that type for its cast.
    ConquestDlgLayout(panel, [](wxWindow* boardParent, wxWindowID id, const wxSize& size, long style,
                                const wxString& name) {
        return new CConquestBoard(boardParent, id, wxDefaultPosition, size, style, name);
    });
    panel->GetSizer()->SetMinSize(wxSize(kConquestMinimumWidth, kConquestMinimumHeight));
    panel->GetSizer()->SetSizeHints(panel);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(panel, 1, wxEXPAND);
    SetSizerAndFit(sizer);
    // The board keeps a plain pointer to the rules inside m_Game. A rematch restarts that same
    // object, so setting it once is enough.
    GetBoard()->SetRules(&m_Game.GetRules());
    CentreOnScreen();
    // Comes after centring, so that a restored position replaces the centred one.
    RestorePosition(true, false);
    GetBoard()->SetFocus();

    Bind(wxEVT_KEY_UP, &CConquestDlg::OnKeyUp, this);
    Bind(EVT_XML_MESSAGE, &CConquestDlg::OnConquestMessage, this);
    // OnCloseWindow does not skip the event, so the default handler, which would destroy the frame
    // directly, does not run.
    Bind(wxEVT_CLOSE_WINDOW, &CConquestDlg::OnCloseWindow, this);
    Bind(wxEVT_MENU, &OnCloseCommand, ID_CONQUEST_CLOSE);
    Bind(wxEVT_MENU, &CConquestDlg::OnOfferStalemate, this, ID_CONQUEST_OFFER_STALEMATE);
    Bind(wxEVT_MENU, &CConquestDlg::OnHowToPlay, this, ID_CONQUEST_HOW_TO_PLAY);
    Bind(wxEVT_MENU_OPEN, &CConquestDlg::OnMenuOpen, this);
    Bind(wxEVT_MENU, &OnMenuWindow, ID_MENU_WINDOW_CLOSE, ID_MENU_WINDOW_LAST);
    Bind(wxEVT_MENU, &OnMenuHelp, ID_MENU_HELP_SUPPORT, ID_MENU_HELP_WHATS_NEW);
    Bind(wxEVT_MENU, &OnMenuAbout, ID_MENU_ABOUT);
    Bind(wxEVT_MENU, &OnMenuPreferences, ID_MENU_PREFERENCES);
}

// Covers a frame destroyed without passing through CloseWindow, for example along with its parent;
// after CloseWindow this is the second removal.
CConquestDlg::~CConquestDlg()
{
    Unregister();
}

void CConquestDlg::BeginAsInviter()
{
    m_Game.BeginAsInviter(m_Account.GetUsername(), m_OpponentAlias);
}

void CConquestDlg::BeginAsInvited()
{
    m_Game.BeginAsInvited(m_Account.GetUsername(), m_OpponentAlias);
}

void CConquestDlg::Unregister()
{
    // By the id the frame keeps: after a log-off the window outlives its account.
    GetConquestRegistry().Remove(GetAccountId(), m_GameId, this);
}

// Abandon comes first: it marks the game closed, so a game step still waiting for a box returns
// without sending anything. OnCloseWindow differs in calling OnClose, which may send "Close".
void CConquestDlg::CloseSilently()
{
    m_Game.Abandon();
    SavePosition();
    CloseWindow();
}

wxIconBundle CConquestDlg::GetFlashIcons() const
{
    return GetConquestFlashIcons();
}

wxIconBundle CConquestDlg::GetNormalIcons() const
{
    return GetConquestIcons();
}

// Null if the id is not found or belongs to another type of window.
CConquestBoard* CConquestDlg::GetBoard() const
{
    return dynamic_cast<CConquestBoard*>(FindWindow(ID_CONQUEST_BOARD));
}

ContactPtr CConquestDlg::FindOpponent() const
{
    return m_Account.GetContactList().FindContact(m_OpponentId);
}

// With no contact the previous text stays in the status bar.
void CConquestDlg::UpdateTally()
{
    const ContactPtr contact = FindOpponent();
    if (!contact || !GetStatusBar())
        return;
    SetStatusText(wxString::FromUTF8(
        FormatConquestTally(contact->GetConquestWins(), contact->GetConquestLosses(), contact->GetAlias())));
}

// ---- what the game takes from the window ----

std::int64_t CConquestDlg::Now()
{
    return ChatNow();
}

// The timer's second argument means one-shot, hence the negation: the keep-alive's 60000 and true
// become Start(60000, false). The pointers are null after CloseWindow, so a late request does
// nothing.
void CConquestDlg::StartTimer(EConquestTimer timer, int milliseconds, bool repeating)
{
    CConversationTimer* which = timer == EConquestTimer::ConnectCheck ? m_ConnectTimer.get() : m_KeepAliveTimer.get();
    if (which)
        which->Start(milliseconds, !repeating);
}

void CConquestDlg::StopTimer(EConquestTimer timer)
{
    CConversationTimer* which = timer == EConquestTimer::ConnectCheck ? m_ConnectTimer.get() : m_KeepAliveTimer.get();
    if (which)
        which->Stop();
}

void CConquestDlg::Send(EConquestMessage kind, const std::string& text)
{
    // A contact that has left the list gets nothing.
    if (const ContactPtr contact = FindOpponent())
        SendChatMessage(m_Account, contact, MakeConquestMessage(m_GameId, kind, text), true);
}

std::string CConquestDlg::GetOpponentAlias()
{
    const ContactPtr contact = FindOpponent();
    return contact ? contact->GetAlias() : m_OpponentAlias;
}

// An opponent no longer on the list counts as unreachable, so the connection check ends the game
// for them too.
bool CConquestDlg::IsOpponentUnreachable()
{
    const ContactPtr contact = FindOpponent();
    return !contact || IsPeerUnreachable(&m_Account, contact.get());
}

void CConquestDlg::RecordResult(bool won)
{
    const ContactPtr contact = FindOpponent();
    if (!contact)
        return;
    if (won)
        contact->AddConquestWin();
    else
        contact->AddConquestLoss();
    UpdateTally();
}

int CConquestDlg::ShowBox(const std::string& caption, const std::string& text, long style)
{
    // Other messages are handled while the box is open; one of them may end the window, which
    // then waits for the box to return.
    ++m_OpenBoxes;
    const int answer = ShowChatMessageBox(this, wxString::FromUTF8(caption), wxString::FromUTF8(text), style);
    --m_OpenBoxes;
    // Boxes can nest, so only the last one to return may start the destruction. With two open when
    // CloseWindow runs, the first return leaves 1 and does nothing, the second leaves 0 and queues
    // Destroy. It is queued because the answer still goes back into m_Game, a member of this
    // window.
    if (m_OpenBoxes == 0 && m_DestroyPending)
        CallAfter([this] { Destroy(); });
    return answer;
}

void CConquestDlg::Tell(const std::string& caption, const std::string& text, EConquestIcon icon)
{
    ShowBox(caption, text, wxOK | IconStyle(icon));
}

// Any result other than wxYES counts as No.
bool CConquestDlg::Ask(const std::string& caption, const std::string& text, EConquestIcon icon)
{
    return ShowBox(caption, text, wxYES_NO | IconStyle(icon)) == wxYES;
}

void CConquestDlg::BoardChanged()
{
    if (CConquestBoard* board = GetBoard())
        board->Refresh();
}

void CConquestDlg::AlertMove()
{
    PlayAlertSound(ALERT_CONQUEST_MOVE);
    StartFlashing(ALERT_CONQUEST_MOVE);
}

void CConquestDlg::CloseWindow()
{
    if (m_DestroyPending)
        return;
    // Doubles as the guard above, so a repeated call cannot queue a second Destroy, and as the
    // signal ShowBox reads when its box returns.
    m_DestroyPending = true;
    Unregister();
    m_ConnectTimer.reset();
    m_KeepAliveTimer.reset();
    Hide();
    // Never under the caller's feet: the game that asked is a member of this window.
    if (m_OpenBoxes == 0)
        CallAfter([this] { Destroy(); });
}

// ---- events ----

void CConquestDlg::OnConquestMessage(wxCommandEvent& event)
{
    // The document is owned here and freed on return; one that does not parse as a game message is
    // dropped.
    const std::unique_ptr<CXmlDocument> document = TakeEventPayload<CXmlDocument>(event);
    if (!document)
        return;
    if (const std::optional<CConquestMessage> message = ReadConquestMessage(document->GetRoot()))
        m_Game.OnMessage(*message);
}

void CConquestDlg::OnKeyUp(wxKeyEvent& event)
{
    const std::optional<EConquestDirection> direction = DirectionOfKey(event.GetKeyCode());
    // Other keys are passed on for normal handling. A direction key is consumed even when the game
    // refuses the move.
    if (!direction) {
        event.Skip();
        return;
    }
    m_Game.OnMove(*direction);
}

void CConquestDlg::OnCloseWindow(wxCloseEvent&)
{
    m_Game.OnClose();
    SavePosition();
    CloseWindow();
}

void CConquestDlg::OnOfferStalemate(wxCommandEvent&)
{
    m_Game.OfferStalemate();
}

void CConquestDlg::OnHowToPlay(wxCommandEvent&)
{
    // Modeless, so the game goes on while the rules are open; each use of the command makes a new
    // window.
    auto* rules = new CConquestRulesDlg(this);
    rules->Show();
    rules->Raise();
}

void CConquestDlg::OnMenuOpen(wxMenuEvent& event)
{
    event.Skip();
    wxMenuBar* bar = GetMenuBar();
    if (!bar)
        return;
    // Worked out each time a menu opens, because the game can start or end between two openings.
    bar->Enable(ID_CONQUEST_OFFER_STALEMATE, m_Game.CanOfferStalemate());
    const int window = bar->FindMenu(_("Window"));
    if (window != wxNOT_FOUND)
        UpdateWindowMenu(bar->GetMenu(static_cast<std::size_t>(window)), false);
}
