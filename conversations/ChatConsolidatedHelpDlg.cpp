#include "conversations/ChatConsolidatedHelpDlg.h"

#include "layouts/ConversationLayouts.h"
#include "session/ClientCore.h"

CChatConsolidatedHelpDlg::CChatConsolidatedHelpDlg(wxWindow* parent, CClientCore& client)
    : wxDialog(parent, wxID_ANY, _("Conversation Commands"), wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX, "Talvera")
{
    ChatConsolidatedHelpLayout(this, true, true);
    SetIcons(client.GetPreferences().m_Theme.GetInfoIcons());
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(wxID_CANCEL); }, ID_CHAT_HELP_CLOSE);
    SetEscapeId(ID_CHAT_HELP_CLOSE);
    Fit();
    CentreOnScreen();
}
