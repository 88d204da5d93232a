/*
 * Asks one contact for its conferences and lets the user request an invitation to one of them.
 * Open reuses a registered window or builds a new one, whose constructor starts the time-out,
 * registers the window and sends the request. The timer or the arriving answer then changes the
 * model, and Refresh copies the model's whole state into the controls. Choosing a room sends the
 * request and ends the window.
 */
#include "conversations/ChatRoomListDlg.h"

#include "conversations/ChatWindowPlatform.h"
#include "conversations/ConferenceRegistry.h"
#include "conversations/ConferenceSeams.h"
#include "conversations/ConferenceWindows.h"
#include "core/SharedHandlers.h"
#include "core/XmlDocument.h"
#include "layouts/ConferenceLayouts.h"
#include "session/ClientCore.h"
#include "session/SessionEvents.h"

#include <wx/button.h>
#include <wx/listbox.h>
#include <wx/panel.h>
#include <wx/stattext.h>

CChatRoomListDlg* CChatRoomListDlg::Open(CClientCore& client, const ContactPtr& contact, wxWindow* parent)
{
    if (!contact)
        return nullptr;
    // The lookup precedes the feature check, so an open window is raised even if joining has been
    // switched off since. A registered window of another class gives null here and counts as none.
    if (auto* open = dynamic_cast<CChatRoomListDlg*>(FindConferenceList(client.GetUserId(), contact->GetUserId()))) {
        if (open->IsIconized())
            open->Iconize(false);
        open->Raise();
        return open;
    }
    if (!client.IsFeatureEnabled(JoinFeatureBit)) {
        ShowConferenceFeatureDisabled(parent, _("Joining a conference has been disabled by your Talvera administrator."));
        return nullptr;
    }
    auto* frame = new CChatRoomListDlg(client, contact, parent);
    frame->Raise();
    return frame;
}

CChatRoomListDlg::CChatRoomListDlg(CClientCore& client, const ContactPtr& contact, wxWindow* parent)
    : wxFrame(parent, wxID_ANY,
              wxString::Format(_("%s's Conferences"), wxString::FromUTF8(contact->GetAlias())) +
                  wxString::FromUTF8(client.FormatAccountSuffix()),
              wxDefaultPosition, wxDefaultSize, wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxTAB_TRAVERSAL, "Talvera"),
      m_Client(client), m_AccountId(client.GetUserId()), m_Contact(contact)
{
    m_Timer = MakeChatTimer([this] { OnTimeout(); });
    m_Timer->Start(CChatRoomListModel::TimeoutMs, true);
    auto* panel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER, "panel");
    ChatRoomListLayout(panel, true, true);
    m_Text = wxDynamicCast(panel->FindWindow(ID_ROOM_LIST_TEXT), wxStaticText);
    m_List = wxDynamicCast(panel->FindWindow(ID_ROOM_LIST), wxListBox);
    m_Request = wxDynamicCast(panel->FindWindow(ID_ROOM_LIST_REQUEST), wxButton);
    FitConferenceFrame(*this, panel);
    SetIcons(client.GetPreferences().m_Theme.GetConferenceIcons());

    Bind(EVT_XML_MESSAGE, &CChatRoomListDlg::OnXmlMessage, this);
    Bind(wxEVT_BUTTON, &CChatRoomListDlg::OnRequestInvitation, this, ID_ROOM_LIST_REQUEST);
    Bind(wxEVT_LISTBOX_DCLICK, &CChatRoomListDlg::OnRequestInvitation, this, ID_ROOM_LIST);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Destroy(); }, ID_ROOM_LIST_CLOSE);
    Bind(wxEVT_CHAR_HOOK, &OnCharHook);

    wxFrame::Show();
    // Registered before the request goes out, so that the window can already be found when the
    // answer comes.
    RegisterConferenceList(m_AccountId, contact->GetUserId(), *this);
    RequestConferenceList(client, contact);
    panel->FindWindow(ID_ROOM_LIST_CLOSE)->SetFocus();
}

CChatRoomListDlg::~CChatRoomListDlg()
{
    // The timer's callback captures this window, so it is stopped first. The stored account ID
    // spares the destructor from asking the client for it.
    m_Timer->Stop();
    UnregisterConferenceList(m_AccountId, m_Contact->GetUserId(), *this);
}

void CChatRoomListDlg::Refresh()
{
    m_Text->SetLabelText(wxString::FromUTF8(m_Model.GetText()));
    // All at once: a long list added line by line keeps the window from answering.
    wxArrayString names;
    names.reserve(m_Model.GetEntries().size());
    for (const CChatRoomListModel::CEntry& entry : m_Model.GetEntries())
        names.push_back(wxString::FromUTF8(entry.m_Name));
    m_List->Set(names);
    // Set drops the control's selection along with the old rows, so the model's choice is put in
    // again.
    if (const std::optional<std::size_t> selection = m_Model.GetSelection())
        m_List->SetSelection(static_cast<int>(*selection));
    m_List->Enable(m_Model.IsEnabled());
    m_Request->Enable(m_Model.IsEnabled());
    GetChildren().front()->Layout();
}

void CChatRoomListDlg::OnTimeout()
{
    m_Model.OnTimeout();
    Refresh();
}

void CChatRoomListDlg::OnXmlMessage(CSessionEvent& event)
{
    m_Timer->Stop();
    const std::unique_ptr<CXmlDocument> message = event.TakePayload<CXmlDocument>();
    if (!message || !message->GetRoot())
        return;
    // The model keeps strings and no nodes, so the document may be freed when this handler
    // returns.
    m_Model.OnAnswer(*message->GetRoot());
    Refresh();
}

void CChatRoomListDlg::OnRequestInvitation(wxCommandEvent&)
{
    // The button and a double click both end here. wxNOT_FOUND is negative and would become a huge
    // index, so it is turned into an empty optional first. For a placeholder row the model returns
    // no ID and the window stays open.
    const int selection = m_List->GetSelection();
    const std::optional<std::string> roomId =
        m_Model.RoomToRequest(selection == wxNOT_FOUND ? std::nullopt : std::optional<std::size_t>(selection));
    if (!roomId)
        return;
    RequestConferenceInvitation(m_Client, m_Contact, *roomId);
    Destroy();
}
