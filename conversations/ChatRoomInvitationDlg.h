#pragma once
// CChatRoomInvitationDlg: the "Conference Invitation" frame, one for every invitation that is not
// taken without asking. "&Join" answers yes and joins the room as the inviter's guest
// (JoinConferenceInvitation), "&Decline" answers no; closing the frame answers nothing.
//
// Invitations are a peer's to send as often as it likes: an account shows one frame per inviter at
// a time (further requests from that inviter are dropped unanswered while it is open) and at most
// MaxOpen frames (past that an invitation is only noted in the event log). Main thread only.
#include "core/FlashingFrame.h"
#include "session/DispatchHandlers.h"

class CClientCore;

class CChatRoomInvitationDlg : public CFlashingFrame
{
public:
    static constexpr std::size_t MaxOpen = 10;

    // Makes the frame for the invitation, tells the account's main window that it opened, shows
    // it as the chat preferences say ("Tray", "StealFocus") and plays the invitation's sound. Null
    // when the invitation is dropped (see above).
    static CChatRoomInvitationDlg* Open(CClientCore& client, const CConferenceInvitation& invitation,
                                        wxWindow* parent);

    CChatRoomInvitationDlg(wxWindow* parent, CClientCore& client, const CConferenceInvitation& invitation);
    ~CChatRoomInvitationDlg() override;
    bool Destroy() override;

    wxIconBundle GetFlashIcons() const override;
    wxIconBundle GetNormalIcons() const override;

    // The inviter's contact alias when it is a contact, else the name the invitation gave.
    const wxString& GetInviterName() const { return m_InviterName; }

private:
    void OnJoin(wxCommandEvent& event);
    void OnDecline(wxCommandEvent& event);
    void Unregister();

    CClientCore& m_Client;
    CConferenceInvitation m_Invitation;
    wxString m_InviterName;
};
