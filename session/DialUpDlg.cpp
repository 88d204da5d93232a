#include "session/DialUpDlg.h"

#include "layouts/LayoutSpacing.h"

#include "core/BuiltinImages.h"
#include "session/AppServices.h"
#include "session/DialUpService.h"
#include "session/LoginFrame.h"
#include "session/ServerSession.h"
#include "session/ServerSettings.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/config.h>
#include <wx/dialup.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/weakref.h>

namespace {

wxWeakRef<CDialUpDlg>& KeptDialog()
{
    static wxWeakRef<CDialUpDlg> dialog;
    return dialog;
}

} // namespace

wxSizer* DialUpDlgLayout(wxWindow* parent, bool callFit, bool setSizer)
{
    const int gap = parent->FromDIP(kControlGap);
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(new wxStaticText(parent, wxID_ANY, "Talvera is now trying to establish a connection to the Internet"),
             0, wxALIGN_CENTER_HORIZONTAL | wxBOTTOM, gap);
    auto* manage = new wxCheckBox(parent, ID_DIAL_UP_MANAGE, "&Allow Talvera to manage ISP dial-up connections");
    manage->SetValue(true);
    top->Add(manage, 0, wxALIGN_CENTER_HORIZONTAL | wxBOTTOM, parent->FromDIP(kGroupGap));
    top->Add(new wxButton(parent, ID_DIAL_UP_CANCEL, "&Cancel Connection Attempt"), 0, wxALIGN_CENTER_HORIZONTAL);
    return FinishWithMargin(parent, top, callFit, setSizer);
}

wxBEGIN_EVENT_TABLE(CDialUpDlg, wxDialog)
    EVT_BUTTON(ID_DIAL_UP_CANCEL, CDialUpDlg::OnCancelButton)
    EVT_CHECKBOX(ID_DIAL_UP_MANAGE, CDialUpDlg::OnManageBox)
wxEND_EVENT_TABLE()

CDialUpDlg::CDialUpDlg(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, wxGetTranslation("Connecting to the Internet"), wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX, "Talvera")
{
    DialUpDlgLayout(this, true, true);
    m_ManageBox = wxDynamicCast(FindWindow(ID_DIAL_UP_MANAGE), wxCheckBox);
    SetIcons(GetInfoIcons());
    Centre();
    if (wxWindow* cancel = FindWindow(ID_DIAL_UP_CANCEL))
        cancel->SetFocus();
}

CDialUpDlg::~CDialUpDlg()
{
    StoreManageSetting();
}

bool CDialUpDlg::IsManageTicked() const
{
    return m_ManageBox && m_ManageBox->GetValue();
}

void CDialUpDlg::StoreManageSetting() const
{
    wxConfigBase* store = wxConfigBase::Get(false);
    if (!store || !m_ManageBox)
        return;
    store->Write("/TRManageISP", m_ManageBox->GetValue());
    store->Flush();
}

void CDialUpDlg::CancelAttempt()
{
    CDialUpService* service = GetDialUpService();
    if (!service)
        return;
    service->CancelDialing();
    // The dialog may stay hidden until the program ends, after the settings store is gone: the
    // user's choice is stored now as well as when the dialog is destroyed.
    StoreManageSetting();
    // Not modal in normal use: EndDialog hides it then, and ends the loop when there is one.
    SetReturnCode(wxID_CANCEL);
    EndDialog(wxID_CANCEL);
    // A cancelled dial may never be followed by a dial-up event, and the login window waits for
    // one: it is told that the dial ended without a connection, which also closes this dialog.
    if (GetDialUpWindow() == this) {
        wxDialUpEvent ended(false, true);
        LoginFrameDialUpEvent(ended);
        // So are the accounts whose attempt waited for it: a later line must not go on with it.
        ForEachSession([](CServerSession& session) {
            if (CClientCore* account = session.GetClientCore())
                account->SetDialing(false);
        });
        CloseOpenDialUpWindow();
    }
}

void CDialUpDlg::OnCancelButton(wxCommandEvent& /*event*/)
{
    CancelAttempt();
}

void CDialUpDlg::OnManageBox(wxCommandEvent& event)
{
    CancelAttempt();
    event.Skip();
}

EDialUpStart BeginDialUp(wxWindow* parent, bool manageDialUp)
{
    if (!ShouldDialFirst(ReadDialUpState(manageDialUp)))
        return EDialUpStart::NotNeeded;
    CDialUpService* service = GetDialUpService();
    if (!service || !service->Dial())
        return EDialUpStart::Failed;
    OpenDialUpWindow(parent);
    return EDialUpStart::Dialling;
}

EDialUpStart BeginDialUp(wxWindow* parent)
{
    const CServerSettings settings;
    return BeginDialUp(parent, settings.m_ManageDialUp);
}

CDialUpDlg* OpenDialUpWindow(wxWindow* parent)
{
    if (!KeptDialog())
        KeptDialog() = new CDialUpDlg(parent);
    KeptDialog()->Show();
    KeptDialog()->Raise();
    return KeptDialog();
}

CDialUpDlg* GetDialUpWindow()
{
    return KeptDialog();
}

void CloseOpenDialUpWindow()
{
    CDialUpDlg* dialog = KeptDialog();
    if (!dialog)
        return;
    KeptDialog() = nullptr;
    if (dialog->IsModal())
        dialog->EndModal(wxID_OK);
    dialog->Destroy();
}

void InstallDialUpWindow()
{
    SetCloseDialUpWindowHandler(&CloseOpenDialUpWindow);
}
