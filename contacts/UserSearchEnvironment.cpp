/*
 * Lets the windows that add and find users reach prompts, information boxes and hooks through one
 * shared CUserSearchEnvironment. Each helper looks there on every call and falls back to the
 * program's own, so a replacement works from the next call on. The remaining functions fit a frame
 * to its panel and connect the windows to the main window's services.
 */
#include "contacts/UserSearchEnvironment.h"

#include "contacts/AddContactDlg.h"
#include "contacts/ContactListController.h"
#include "contacts/ContactWindowServices.h"
#include "contacts/UserDisplayDlg.h"
#include "contacts/UserSearchDlg.h"

#include <wx/frame.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/textdlg.h>
#include <wx/toplevel.h>

CUserSearchEnvironment& UserSearchEnvironment()
{
    static CUserSearchEnvironment environment;
    return environment;
}

wxString AskUserSearchText(wxWindow* parent, const wxString& message, const wxString& caption)
{
    if (const auto& ask = UserSearchEnvironment().m_AskText)
        return ask(parent, message, caption);
    return wxGetTextFromUser(message, caption, wxString(), parent, wxDefaultCoord, wxDefaultCoord, true);
}

void ShowUserSearchInformation(wxWindow* parent, const wxString& caption, const wxString& text)
{
    if (const auto& show = UserSearchEnvironment().m_ShowInformation) {
        show(parent, caption, text);
        return;
    }
    // wxMessageBox gets the top-level window around the parent, which may itself be a control deep
    // inside it.
    wxMessageBox(text, caption, wxOK | wxICON_INFORMATION, parent ? wxGetTopLevelParent(parent) : nullptr);
}

CContactListHooks UserSearchHooks()
{
    const auto& hooks = UserSearchEnvironment().m_Hooks;
    return hooks ? *hooks : DefaultContactListHooks();
}

void FitUserSearchFrame(wxFrame& frame, wxWindow* panel)
{
    // The panel's minimum size has to be set first, because SetSizerAndFit derives the frame's
    // size from it.
    panel->GetSizer()->SetSizeHints(panel);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(panel, 1, wxEXPAND);
    frame.SetSizerAndFit(sizer);
    // Controls were taken away or relabelled after the first layout; the size alone may not have
    // changed.
    panel->Layout();
    frame.CentreOnScreen();
}

void InstallUserSearchWindows()
{
    CContactWindowServices& services = GetContactWindowServices();
    // The lambdas capture nothing; the account and parent arrive with each call.
    services.m_ShowAddContact = [](CClientCore& account, wxWindow* parent) {
        ShowAddContactDlg(FindContactListController(&account), &account, parent);
    };
    services.m_ShowUserSearch = [](CClientCore& account, wxWindow* parent) { ShowUserSearchDlg(&account, parent); };
    services.m_ShowChattyUsers = [](CClientCore& account, wxWindow* parent) { ShowChattyUsers(account, parent); };
}
