#pragma once
// CInterfaceWizardDlg: the Interface Selection Wizard, a small modal dialog in which a user whose
// account is new on this computer chooses once between the grouped conversation window and
// single windows. However it is closed ("&Apply" or the close box), it leaves the choice shown in
// the account's chat preference "Grouped" and switches the account's "UIPrompt" off, so it does
// not come again; both are written with the account's settings the next time they are saved.
// It lives for one modal run; the account outlives it. Main thread only.
#include <wx/dialog.h>

class CClientCore;
class wxRadioButton;

class CInterfaceWizardDlg : public wxDialog
{
public:
    CInterfaceWizardDlg(CClientCore& client, wxWindow* parent);
    ~CInterfaceWizardDlg() override;

    wxRadioButton* GetGroupedButton() const { return m_Grouped; }
    wxRadioButton* GetSingleButton() const { return m_Single; }

private:
    CClientCore& m_Client;
    wxRadioButton* m_Grouped = nullptr;
    wxRadioButton* m_Single = nullptr;
};

// The wizard for the account, run modally (ShowChatModal) over the main window.
void RunInterfaceWizard(CClientCore& client, wxWindow* parent);
