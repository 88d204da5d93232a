#pragma once
// CChatRoomCreateDlg: the "Create Conference" frame. It asks for the name of a new conference and
// creates it with the account as host (CreateConference), inviting the contacts it was given;
// the conference window that results belongs to the owner given here. "C&reate" is enabled only
// for a name that no open conference of the account carries. Main thread only.
#include "session/Contact.h"

#include <wx/frame.h>
#include <wx/weakref.h>

#include <vector>

class CClientCore;
class wxButton;
class wxTextCtrl;

class CChatRoomCreateDlg : public wxFrame
{
public:
    // Administrator feature bit: creating conferences.
    static constexpr int CreateFeatureBit = 27;

    // The frame shown and raised, or null when the administrator switched creating conferences
    // off (the user is told so in a "Feature Disabled" box).
    static CChatRoomCreateDlg* Open(CClientCore& client, const std::vector<ContactPtr>& invitees, wxWindow* parent,
                                    wxWindow* owner);

    CChatRoomCreateDlg(wxWindow* parent, CClientCore& client, wxWindow* owner);
    void SetInvitees(const std::vector<ContactPtr>& contacts) { m_Invitees = contacts; }

    wxTextCtrl* GetNameCtrl() const { return m_Name; }
    wxButton* GetCreateButton() const { return m_Create; }

private:
    void OnNameChanged(wxCommandEvent& event);
    void OnCreate(wxCommandEvent& event);

    CClientCore& m_Client;
    wxWeakRef<wxWindow> m_Owner;
    std::vector<ContactPtr> m_Invitees;
    wxTextCtrl* m_Name = nullptr;
    wxButton* m_Create = nullptr;
};
