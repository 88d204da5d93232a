/*
 * Turns the names the user types into a list of contacts for a conference window. The Invite
 * button and the send key both reach OnInvite, which resolves the text, stores the result and ends
 * the modal loop. Cancel and Escape end the loop with the list still empty, so the caller can read
 * the list in either case.
 */
#include "conversations/ChatRoomInviteDlg.h"

#include "conversations/ChatBaseDlg.h"
#include "conversations/ConferenceInvitees.h"
#include "layouts/ConferenceLayouts.h"
#include "session/ClientCore.h"

#include <wx/textctrl.h>

CChatRoomInviteDlg::CChatRoomInviteDlg(CClientCore& client, wxWindow* conference)
    : wxDialog(conference, wxID_ANY, _("Invite to Conference") + wxString::FromUTF8(client.FormatAccountSuffix()),
               wxDefaultPosition, wxDefaultSize, wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX),
      m_Client(client)
{
    ChatRoomInviteLayout(this, true, true);
    m_Names = wxDynamicCast(FindWindow(ID_ROOM_INVITE_NAMES), wxTextCtrl);
    m_Names->Bind(wxEVT_CHAR, &CChatRoomInviteDlg::OnKey, this);
    Bind(wxEVT_BUTTON, &CChatRoomInviteDlg::OnInvite, this, ID_ROOM_INVITE_OK);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(wxID_CANCEL); }, ID_ROOM_INVITE_CANCEL);
    SetEscapeId(ID_ROOM_INVITE_CANCEL);
    CentreOnParent();
    m_Names->SetFocus();
}

void CChatRoomInviteDlg::OnInvite(wxCommandEvent&)
{
    const std::vector<ContactPtr> found = ResolveConferenceInvitees(m_Client.GetContactList(),
                                                                    m_Names->GetValue().utf8_string());
    m_Invitees.insert(m_Invitees.end(), found.begin(), found.end());
    EndModal(ID_ROOM_INVITE_OK);
}

void CChatRoomInviteDlg::OnKey(wxKeyEvent& event)
{
    // The send key is not skipped, so it puts no line break into the box; other keys go on to the
    // control.
    if (IsSendKeyEvent(m_Client, event)) {
        wxCommandEvent invite(wxEVT_BUTTON, ID_ROOM_INVITE_OK);
        OnInvite(invite);
        return;
    }
    event.Skip();
}
