/*
 * Asks the user to accept or decline a contact's game and sends the answer back. Accept and the
 * window's close event meet in Answer, which replies, ends this window through Finish and, on
 * accept, opens the game's window. A Close message from the peer and CloseSilently go straight to
 * Finish, so no reply is sent. m_Finished makes the first of these paths the one that counts.
 */
#include "game/ConquestInviteDlg.h"

#include "conversations/ChatWindowPlatform.h"
#include "core/AlertsPreferences.h"
#include "core/BuiltinImages.h"
#include "core/SharedHandlers.h"
#include "core/XmlDocument.h"
#include "core/XmlMessage.h"
#include "game/ConquestMessages.h"
#include "game/ConquestRegistry.h"
#include "game/ConquestWindows.h"
#include "layouts/ConquestLayouts.h"
#include "session/ClientCore.h"
#include "session/ContactList.h"
#include "session/ServerSession.h"
#include "session/SessionEvents.h"

#include <wx/button.h>
#include <wx/panel.h>
#include <wx/sizer.h>

namespace {

constexpr char kWindowName[] = "_ConquestInvitation";

} // namespace

CConquestInviteDlg* CConquestInviteDlg::Open(CClientCore& account, const ContactPtr& inviter,
                                             const std::string& gameId, wxWindow* parent)
{
    auto* frame = new CConquestInviteDlg(parent, account, inviter, gameId);
    PresentRequestWindow(*frame, account, ALERT_CONQUEST_MOVE);
    return frame;
}

CConquestInviteDlg::CConquestInviteDlg(wxWindow* parent, CClientCore& account, const ContactPtr& inviter,
                                       const std::string& gameId)
    : m_Account(account), m_InviterId(inviter ? inviter->GetUserId() : 0), m_GameId(gameId)
{
    Create(account.GetUserId(), kWindowName, parent, wxID_ANY,
           _("Conquest Invitation") + wxString::FromUTF8(account.FormatAccountSuffix()), wxDefaultPosition,
           wxDefaultSize, wxCAPTION | wxSYSTEM_MENU | wxMINIMIZE_BOX | wxCLOSE_BOX | wxTAB_TRAVERSAL, kWindowName);
    auto* panel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER);
    // The layout fills the panel before SetSizerAndFit below measures it for the window's size.
    ConquestInviteLayout(panel, wxString::FromUTF8(inviter ? inviter->GetAlias() : std::string()));
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(panel, 1, wxEXPAND);
    SetSizerAndFit(sizer);
    // Centring comes before RestorePosition, so that it cannot overwrite a restored position.
    CentreOnScreen();
    RestorePosition(false, false);
    SetIcons(GetNormalIcons());
    if (auto* accept = dynamic_cast<wxButton*>(FindWindow(ID_CONQUEST_ACCEPT)))
        accept->SetFocus();

    Bind(wxEVT_BUTTON, &CConquestInviteDlg::OnAccept, this, ID_CONQUEST_ACCEPT);
    Bind(wxEVT_BUTTON, &OnCloseCommand, ID_CONQUEST_DECLINE);
    Bind(wxEVT_CLOSE_WINDOW, &CConquestInviteDlg::OnCloseWindow, this);
    Bind(EVT_XML_MESSAGE, &CConquestInviteDlg::OnConquestMessage, this);
}

CConquestInviteDlg::~CConquestInviteDlg()
{
    // Destroy defers the deletion of a top-level window, so this may run when the game's window
    // already holds the GameID. Remove compares the window pointer and leaves such an entry alone.
    GetConquestRegistry().Remove(GetAccountId(), m_GameId, this);
}

wxIconBundle CConquestInviteDlg::GetFlashIcons() const
{
    return GetConquestFlashIcons();
}

wxIconBundle CConquestInviteDlg::GetNormalIcons() const
{
    return GetConquestIcons();
}

void CConquestInviteDlg::Finish()
{
    // Set first, so that a later close event, button press or message finds the invitation ended.
    m_Finished = true;
    // The destructor would come too late: the registry refuses a second entry under a GameID, so
    // it must be free before the game's window opens.
    GetConquestRegistry().Remove(GetAccountId(), m_GameId, this);
    SavePosition();
    Destroy();
}

void CConquestInviteDlg::Answer(bool accept)
{
    if (m_Finished)
        return;
    // The contact may have left the list since the invitation came. Then nothing is sent and no
    // game opens, but the window still goes.
    const ContactPtr inviter = m_Account.GetContactList().FindContact(m_InviterId);
    if (inviter)
        SendChatMessage(m_Account, inviter, MakeConquestMessage(m_GameId, EConquestMessage::Response, accept ? "T" : "F"),
                        true);
    // Copied out before Finish, so that opening the game does not depend on a window that is being
    // destroyed.
    wxWindow* parent = GetParent();
    CClientCore& account = m_Account;
    const std::string gameId = m_GameId;
    Finish();
    // The game's window takes the GameID over from this one.
    if (accept && inviter)
        OpenConquestGame(parent, account, inviter, gameId);
}

void CConquestInviteDlg::OnAccept(wxCommandEvent&)
{
    Answer(true);
}

void CConquestInviteDlg::OnCloseWindow(wxCloseEvent&)
{
    // This handler takes the place of the default one, which would destroy the window; Finish does
    // that instead.
    Answer(false);
}

void CConquestInviteDlg::OnConquestMessage(wxCommandEvent& event)
{
    // The unique_ptr takes over the event's document and frees it on return. A missing document
    // reads as no message.
    const std::unique_ptr<CXmlDocument> document = TakeEventPayload<CXmlDocument>(event);
    const std::optional<CConquestMessage> read =
        document ? ReadConquestMessage(document->GetRoot()) : std::optional<CConquestMessage>();
    if (read && read->m_Kind == EConquestMessage::Close && !m_Finished)
        Finish();
}

void CConquestInviteDlg::CloseSilently()
{
    if (!m_Finished)
        Finish();
}
