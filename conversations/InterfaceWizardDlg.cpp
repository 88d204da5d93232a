/*
 * Offers a choice between two radio buttons and stores the answer when the dialog is destroyed,
 * not when a button is pressed. RunInterfaceWizard keeps the dialog on the stack, so the
 * preferences are up to date by the time it returns.
 */
#include "conversations/InterfaceWizardDlg.h"

#include "conversations/ChatWindowPlatform.h"
#include "core/BuiltinImages.h"
#include "layouts/InterfaceWizardLayouts.h"
#include "session/ClientCore.h"

#include <wx/button.h>
#include <wx/intl.h>
#include <wx/radiobut.h>

CInterfaceWizardDlg::CInterfaceWizardDlg(CClientCore& client, wxWindow* parent)
    : wxDialog(parent, wxID_ANY, _("Interface Selection Wizard"), wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX, "Talvera"),
      m_Client(client)
{
    InterfaceWizardLayout(this, GetWizardBitmap(0), GetWizardBitmap(1), true, true);
    m_Grouped = wxDynamicCast(FindWindow(ID_WIZARD_GROUPED), wxRadioButton);
    m_Single = wxDynamicCast(FindWindow(ID_WIZARD_SINGLE), wxRadioButton);
    m_Grouped->SetValue(true);
    const wxIconBundle icons = client.GetPreferences().m_Theme.GetQuestionIcons();
    if (!icons.IsEmpty())
        SetIcons(icons);
    CentreOnScreen();
    // EndModal is valid only inside a modal loop, so a modeless dialog is hidden instead.
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        if (IsModal())
            EndModal(ID_WIZARD_APPLY);
        else
            Hide();
    }, ID_WIZARD_APPLY);
    if (wxWindow* apply = FindWindow(ID_WIZARD_APPLY))
        apply->SetFocus();
}

CInterfaceWizardDlg::~CInterfaceWizardDlg()
{
    // The close box counts as "&Apply": whatever is shown is the choice.
    m_Client.SetUIPrompt(false);
    // The base class destructor deletes the child radio buttons after this body, so they can still
    // be read.
    m_Client.GetPreferences().m_Chat.m_Grouped = m_Grouped->GetValue();
}

void RunInterfaceWizard(CClientCore& client, wxWindow* parent)
{
    CInterfaceWizardDlg wizard(client, parent);
    ShowChatModal(wizard);
}
