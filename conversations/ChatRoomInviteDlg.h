#pragma once
// CChatRoomInviteDlg: the modal "Invite to Conference" dialog of a conference window. The user
// names contacts and groups; "&Invite" resolves the names (ConferenceInvitees.h) and ends the
// dialog with 5100 whatever was found, and the conference window then invites GetInvitees().
// Enter and Alt+S act as "&Invite" as the account's "Keys Preferences" say. Main thread only.
#include "session/Contact.h"

#include <wx/dialog.h>

#include <vector>

class CClientCore;
class wxKeyEvent;
class wxTextCtrl;

class CChatRoomInviteDlg : public wxDialog
{
public:
    CChatRoomInviteDlg(CClientCore& client, wxWindow* conference);

    std::vector<ContactPtr> GetInvitees() const { return m_Invitees; }
    wxTextCtrl* GetNamesCtrl() const { return m_Names; }

private:
    void OnInvite(wxCommandEvent& event);
    void OnKey(wxKeyEvent& event);

    CClientCore& m_Client;
    wxTextCtrl* m_Names = nullptr;
    std::vector<ContactPtr> m_Invitees;
};
