#pragma once
// "Send Password Protection": asks whether a message that holds the account's own password is to
// go. The modal result is wxID_YES (send) or wxID_NO; "&Never Send" and "&Always Send" also set the
// account's "PWProtect" (0 and 2) in memory, for every later message. Escape and the close box
// answer as "&Don't Send". The password itself is never shown.
//
// ConfirmPasswordSend is what a conversation window calls with the text as it will go out: the
// decision of PasswordCheck.h, and the dialog when it says to ask. The dialog is run through an
// injectable asker so that window tests never block. Main thread only.
#include <wx/dialog.h>

#include <functional>
#include <string>

class CClientCore;

class CChatPasswordDlg : public wxDialog
{
public:
    CChatPasswordDlg(wxWindow* parent, CClientCore& client);

private:
    void OnDontSend(wxCommandEvent& event);
    void OnNeverSend(wxCommandEvent& event);
    void OnSend(wxCommandEvent& event);
    void OnAlwaysSend(wxCommandEvent& event);
    void OnCharHook(wxKeyEvent& event);

    CClientCore* m_Client;

    wxDECLARE_EVENT_TABLE();
};

// Runs the question for the account over the parent; the modal result (wxID_YES or wxID_NO).
using CPasswordSendAsker = std::function<int(wxWindow* parent, CClientCore& account)>;
// Empty: CChatPasswordDlg, shown modally.
CPasswordSendAsker& PasswordSendAsker();

// True when the text may be sent.
bool ConfirmPasswordSend(wxWindow* parent, CClientCore& account, const std::string& text);
