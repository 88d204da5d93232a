/*
 * Puts one conference invitation to the user in a frame and keeps the open frames in a registry by
 * account and inviter. Open asks that registry first and builds a frame only when the inviter has
 * none and the account is below its limit. The frame holds its own copy of the invitation, which
 * Join or Decline hands to the conference functions before the frame destroys itself. Destroy and
 * the destructor both take the frame out of the registry.
 */
#include "conversations/ChatRoomInvitationDlg.h"

#include "contacts/PresenceWindowSupport.h"
#include "conversations/ChatWindowPlatform.h"
#include "conversations/ConferenceSeams.h"
#include "conversations/ConferenceWindows.h"
#include "core/AlertsPreferences.h"
#include "layouts/ConferenceLayouts.h"
#include "session/ClientCore.h"
#include "session/ServerSession.h"
#include "session/SessionEvents.h"

#include <wx/button.h>
#include <wx/panel.h>
#include <wx/stattext.h>

namespace {

constexpr char kWindowName[] = "_ConferenceInvitation";

// The open frames by account and inviter.
CWindowRegistry<CChatRoomInvitationDlg>& Registry()
{
    static CWindowRegistry<CChatRoomInvitationDlg> registry;
    return registry;
}

} // namespace

CChatRoomInvitationDlg* CChatRoomInvitationDlg::Open(CClientCore& client, const CConferenceInvitation& invitation,
                                                     wxWindow* parent)
{
    const std::int32_t accountId = client.GetUserId();
    if (Registry().Find(accountId, invitation.m_RequesterId))
        return nullptr;
    // This comes after the duplicate test, so a repeat from an inviter whose frame is open leaves
    // no log entry. With MaxOpen at 10, a count of 9 still lets the tenth frame open, and the next
    // inviter gets just the log entry.
    if (Registry().Count(accountId) >= MaxOpen) {
        client.PostEventLogEntry(invitation.m_Requester.get(), _("Conference invitation not shown"),
                                 wxString::FromUTF8(invitation.m_RoomName));
        return nullptr;
    }
    auto* frame = new CChatRoomInvitationDlg(parent, client, invitation);
    Registry().Enter(accountId, invitation.m_RequesterId, frame);
    PresentRequestWindow(*frame, client, ALERT_CONFERENCE_INVITATION);
    return frame;
}

CChatRoomInvitationDlg::CChatRoomInvitationDlg(wxWindow* parent, CClientCore& client,
                                               const CConferenceInvitation& invitation)
    : m_Client(client), m_Invitation(invitation)
{
    Create(client.GetUserId(), kWindowName, parent, wxID_ANY,
           _("Conference Invitation") + wxString::FromUTF8(client.FormatAccountSuffix()), wxDefaultPosition,
           wxDefaultSize, wxCAPTION | wxSYSTEM_MENU | wxMINIMIZE_BOX | wxCLOSE_BOX | wxRESIZE_BORDER | wxTAB_TRAVERSAL,
           kWindowName);
    const ContactPtr inviter = client.GetContactList().FindContact(invitation.m_RequesterId);
    m_InviterName = wxString::FromUTF8(inviter ? inviter->GetAlias() : invitation.m_InviterName);

    auto* panel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER, "panel");
    ChatRoomInvitationLayout(panel, true, true);
    // SetLabelText shows an ampersand in a name as it is, where SetLabel would take it for a
    // mnemonic mark.
    wxDynamicCast(panel->FindWindow(ID_ROOM_INVITATION_INVITER), wxStaticText)->SetLabelText(m_InviterName);
    wxDynamicCast(panel->FindWindow(ID_ROOM_INVITATION_ROOM), wxStaticText)
        ->SetLabelText(wxString::FromUTF8(invitation.m_RoomName));
    FitConferenceFrame(*this, panel);
    RestorePosition(false, false);
    SetIcons(GetNormalIcons());

    Bind(wxEVT_BUTTON, &CChatRoomInvitationDlg::OnJoin, this, ID_ROOM_INVITATION_JOIN);
    Bind(wxEVT_BUTTON, &CChatRoomInvitationDlg::OnDecline, this, ID_ROOM_INVITATION_DECLINE);
    // The close box answers nothing: the inviter keeps the invitation pending.
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { Destroy(); });
}

CChatRoomInvitationDlg::~CChatRoomInvitationDlg()
{
    // Covers a frame deleted without Destroy. After Destroy this is a second call, so leaving must
    // tolerate a frame that is no longer entered.
    Unregister();
}

bool CChatRoomInvitationDlg::Destroy()
{
    // A frame on its way out holds no inviter's place.
    Unregister();
    return CFlashingFrame::Destroy();
}

void CChatRoomInvitationDlg::Unregister()
{
    // The frame passes itself along with the keys, because a newer frame for the same inviter may
    // hold the place by the time the destructor runs.
    Registry().Leave(m_Client.GetUserId(), m_Invitation.m_RequesterId, this);
}

wxIconBundle CChatRoomInvitationDlg::GetFlashIcons() const
{
    return m_Client.GetPreferences().m_Theme.GetMessagedIcons();
}

wxIconBundle CChatRoomInvitationDlg::GetNormalIcons() const
{
    return m_Client.GetPreferences().m_Theme.GetConferenceIcons();
}

void CChatRoomInvitationDlg::OnJoin(wxCommandEvent&)
{
    SavePosition();
    // Passes on the parent, not this frame, which is about to go.
    JoinConferenceInvitation(m_Client, m_Invitation, GetParent());
    Destroy();
}

void CChatRoomInvitationDlg::OnDecline(wxCommandEvent&)
{
    SavePosition();
    DeclineConferenceInvitation(m_Client, m_Invitation);
    Destroy();
}
