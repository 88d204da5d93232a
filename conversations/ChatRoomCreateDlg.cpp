#include "conversations/ChatRoomCreateDlg.h"

#include "conversations/ConferenceSeams.h"
#include "conversations/ConferenceWindows.h"
#include "core/SharedHandlers.h"
#include "layouts/ConferenceLayouts.h"
#include "session/ClientCore.h"

#include <wx/button.h>
#include <wx/panel.h>
#include <wx/textctrl.h>

CChatRoomCreateDlg* CChatRoomCreateDlg::Open(CClientCore& client, const std::vector<ContactPtr>& invitees,
                                             wxWindow* parent, wxWindow* owner)
{
    // Checked before the frame is made, so that nothing but the box shows.
    if (!client.IsFeatureEnabled(CreateFeatureBit)) {
        ShowConferenceFeatureDisabled(parent,
                                      _("Creating a new conference has been disabled by your Talvera administrator."));
        return nullptr;
    }
    auto* frame = new CChatRoomCreateDlg(parent, client, owner);
    frame->SetInvitees(invitees);
    frame->Show();
    frame->Raise();
    return frame;
}

CChatRoomCreateDlg::CChatRoomCreateDlg(wxWindow* parent, CClientCore& client, wxWindow* owner)
    : wxFrame(parent, wxID_ANY, _("Create Conference") + wxString::FromUTF8(client.FormatAccountSuffix()),
              wxDefaultPosition, wxDefaultSize, wxCAPTION | wxSYSTEM_MENU | wxMINIMIZE_BOX | wxCLOSE_BOX | wxTAB_TRAVERSAL,
              "Talvera"),
      m_Client(client), m_Owner(owner)
{
    auto* panel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER, "panel");
    ChatRoomCreateLayout(panel, true, true);
    m_Name = wxDynamicCast(panel->FindWindow(ID_ROOM_CREATE_NAME), wxTextCtrl);
    m_Create = wxDynamicCast(panel->FindWindow(ID_ROOM_CREATE), wxButton);
    m_Create->Disable();
    FitConferenceFrame(*this, panel);
    SetIcons(client.GetPreferences().m_Theme.GetConferenceIcons());

    Bind(wxEVT_TEXT, &CChatRoomCreateDlg::OnNameChanged, this, ID_ROOM_CREATE_NAME);
    Bind(wxEVT_BUTTON, &CChatRoomCreateDlg::OnCreate, this, ID_ROOM_CREATE);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Destroy(); }, ID_ROOM_CREATE_CANCEL);
    Bind(wxEVT_CHAR_HOOK, &OnCharHook);
    m_Name->SetFocus();
}

void CChatRoomCreateDlg::OnNameChanged(wxCommandEvent&)
{
    m_Create->Enable(CanCreateConference(m_Client, m_Name->GetValue().utf8_string()));
}

void CChatRoomCreateDlg::OnCreate(wxCommandEvent&)
{
    // A conference of that name may have opened since the name was typed.
    const std::string name = m_Name->GetValue().utf8_string();
    if (!m_Create->IsEnabled() || !CanCreateConference(m_Client, name))
        return;
    CreateConference(m_Client, name, m_Owner.get(), m_Invitees);
    Destroy();
}
