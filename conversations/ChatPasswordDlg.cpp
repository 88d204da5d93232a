#include "conversations/ChatPasswordDlg.h"

#include "conversations/PasswordCheck.h"
#include "core/BuiltinImages.h"
#include "layouts/ConversationLayouts.h"
#include "session/ClientCore.h"

#include <wx/intl.h>

wxBEGIN_EVENT_TABLE(CChatPasswordDlg, wxDialog)
    EVT_BUTTON(wxID_CANCEL, CChatPasswordDlg::OnDontSend)
    EVT_BUTTON(ID_PASSWORD_DONT_SEND, CChatPasswordDlg::OnDontSend)
    EVT_BUTTON(ID_PASSWORD_NEVER_SEND, CChatPasswordDlg::OnNeverSend)
    EVT_BUTTON(ID_PASSWORD_SEND, CChatPasswordDlg::OnSend)
    EVT_BUTTON(ID_PASSWORD_ALWAYS_SEND, CChatPasswordDlg::OnAlwaysSend)
    EVT_CHAR_HOOK(CChatPasswordDlg::OnCharHook)
wxEND_EVENT_TABLE()

CChatPasswordDlg::CChatPasswordDlg(wxWindow* parent, CClientCore& client)
    : wxDialog(parent, wxID_ANY,
               wxGetTranslation("Send Password Protection") + wxString::FromUTF8(client.FormatAccountSuffix()),
               wxDefaultPosition, wxDefaultSize, wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxTAB_TRAVERSAL),
      m_Client(&client)
{
    const wxIconBundle icons = client.GetPreferences().m_Theme.GetQuestionIcons();
    SetIcons(icons.IsEmpty() ? GetQuestionIcons() : icons);
    ChatPasswordLayout(this, true, true);
    Fit();
    Centre(wxBOTH);
    if (wxWindow* dontSend = FindWindow(ID_PASSWORD_DONT_SEND))
        dontSend->SetFocus();
}

void CChatPasswordDlg::OnDontSend(wxCommandEvent&)
{
    EndModal(wxID_NO);
}

void CChatPasswordDlg::OnNeverSend(wxCommandEvent&)
{
    m_Client->GetPreferences().m_Chat.SetPWProtect(CChatPreferences::PWProtectNever);
    EndModal(wxID_NO);
}

void CChatPasswordDlg::OnSend(wxCommandEvent&)
{
    EndModal(wxID_YES);
}

void CChatPasswordDlg::OnAlwaysSend(wxCommandEvent&)
{
    m_Client->GetPreferences().m_Chat.SetPWProtect(CChatPreferences::PWProtectAlways);
    EndModal(wxID_YES);
}

void CChatPasswordDlg::OnCharHook(wxKeyEvent& event)
{
    if (event.GetKeyCode() == WXK_ESCAPE)
        EndModal(wxID_NO);
    else
        event.Skip();
}

CPasswordSendAsker& PasswordSendAsker()
{
    static CPasswordSendAsker asker;
    return asker;
}

bool ConfirmPasswordSend(wxWindow* parent, CClientCore& account, const std::string& text)
{
    const CChatPreferences& chat = account.GetPreferences().m_Chat;
    switch (DecidePasswordSend(chat.GetPWProtect(), account.GetPassword(), text)) {
    case EPasswordSend::Send:
        return true;
    case EPasswordSend::Refuse:
        return false;
    case EPasswordSend::Ask:
        break;
    }
    if (const CPasswordSendAsker& asker = PasswordSendAsker())
        return asker(parent, account) == wxID_YES;
    CChatPasswordDlg dialog(parent, account);
    return dialog.ShowModal() == wxID_YES;
}
