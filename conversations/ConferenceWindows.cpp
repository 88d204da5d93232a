/*
 * Fills the hook and service records through which the rest of the program asks for conference
 * windows, so that a request ends in the dialog class that shows it. The installed lambdas capture
 * nothing: account, contacts and parent arrive with the call, so one installation serves whichever
 * account asks. Inviting into an existing conference opens no window here; it goes to
 * InviteToConference under the account's user id.
 */
#include "conversations/ConferenceWindows.h"

#include "contacts/ContactWindowServices.h"
#include "conversations/ChatRoomCreateDlg.h"
#include "conversations/ChatRoomDlg.h"
#include "conversations/ChatRoomInvitationDlg.h"
#include "conversations/ChatRoomListDlg.h"
#include "conversations/ChatWindowPlatform.h"
#include "conversations/ConferenceSeams.h"
#include "conversations/ConversationWindowServices.h"
#include "session/ClientCore.h"

#include <wx/frame.h>
#include <wx/sizer.h>

// The panel must already have its sizer, which is dereferenced directly. Its own size hints are
// set first, because the frame's sizer then measures the panel to find the frame's size.
void FitConferenceFrame(wxFrame& frame, wxWindow* panel)
{
    panel->GetSizer()->SetSizeHints(panel);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(panel, 1, wxEXPAND);
    frame.SetSizerAndFit(sizer);
    // Centring comes last, since the position depends on the fitted size.
    frame.CentreOnScreen();
}

void ShowConferenceFeatureDisabled(wxWindow* parent, const wxString& text)
{
    ShowChatMessageBox(parent, _("Feature Disabled"), text, wxOK | wxICON_ERROR);
}

void InstallConferenceWindows()
{
    CConferenceWindowHooks& hooks = GetConferenceWindowHooks();
    hooks.m_OpenConference = [](CClientCore& account, const CConferenceOpening& opening,
                                wxWindow* owner) -> CConferenceRoom* {
        auto* window = new CChatRoomDlg(account, opening, owner);
        window->Show();
        window->Raise();
        // The caller gets the window's room rather than the window, and does not own it.
        return &window->GetRoom();
    };
    hooks.m_OpenInvitation = [](CClientCore& account, const CConferenceInvitation& invitation, wxWindow* parent) {
        CChatRoomInvitationDlg::Open(account, invitation, parent);
    };
    hooks.m_OpenCreate = [](CClientCore& account, const std::vector<ContactPtr>& invitees, wxWindow* parent) {
        CChatRoomCreateDlg::Open(account, invitees, parent, parent);
    };
    hooks.m_OpenList = [](CClientCore& account, const ContactPtr& contact, wxWindow* parent) {
        CChatRoomListDlg::Open(account, contact, parent);
    };

    // Both services below get a copy of this lambda, so the two lists of names come from the same
    // lookup.
    const auto names = [](CClientCore& account) { return GetConferenceNames(account.GetUserId()); };
    CConversationWindowServices& windows = GetConversationWindowServices();
    windows.m_CreateConference = [](CClientCore& account, const ContactPtr& invitee, wxWindow* parent) {
        std::vector<ContactPtr> invitees;
        // A null invitee becomes an empty list, never a list holding a null entry.
        if (invitee)
            invitees.push_back(invitee);
        CChatRoomCreateDlg::Open(account, invitees, parent, parent);
    };
    windows.m_GetOpenConferences = names;
    windows.m_InviteToConference = [](CClientCore& account, const std::string& conference, const ContactPtr& contact) {
        // Without a contact nothing is sent; the list variant below passes its invitees on as they
        // are.
        if (contact)
            InviteToConference(account.GetUserId(), conference, {contact});
    };

    CContactWindowServices& contacts = GetContactWindowServices();
    contacts.m_GetConferenceNames = names;
    contacts.m_InviteToNamedConference = [](CClientCore& account, const std::string& conference,
                                            const std::vector<ContactPtr>& invitees) {
        InviteToConference(account.GetUserId(), conference, invitees);
    };
}
