#pragma once
// "Connecting to the Internet": shown without a modal loop while the program has the system dial
// the default dial-up connection. The user can cancel the attempt, or untick "&Allow Talvera to
// manage ISP dial-up connections", which cancels it too and, stored when the dialog goes, stops
// the program from dialling in future ("TRManageISP").
//
// The program keeps at most one such dialog (OpenDialUpWindow); the application's dial-up
// connected and disconnected events close it through CloseDialUpWindow (AppServices.h), once
// InstallDialUpWindow has plugged the closer in. Cancelling the kept dialog counts as a dial that
// ended without a connection: the login window hears it as such, the accounts whose attempt
// waited for it forget it, and the dialog is closed.
#include <wx/dialog.h>

class wxCheckBox;
class wxSizer;

enum DialUpLayoutId : int {
    ID_DIAL_UP_MANAGE = 10032,
    ID_DIAL_UP_CANCEL = 5101
};

// The message, the check box 10032 (ticked) and the button 5101 in a vertical box sizer.
wxSizer* DialUpDlgLayout(wxWindow* parent, bool callFit = true, bool setSizer = true);

class CDialUpDlg : public wxDialog
{
public:
    explicit CDialUpDlg(wxWindow* parent);
    // Stores the check box as "TRManageISP" and flushes the settings store.
    ~CDialUpDlg() override;

    bool IsManageTicked() const;

private:
    // Has the dial-up service give up the dial in progress, then ends the dialog with the Cancel
    // result; the kept dialog is then reported to the login window as an unconnected dial and
    // destroyed. Without a service nothing happens.
    void CancelAttempt();
    void StoreManageSetting() const;
    void OnCancelButton(wxCommandEvent& event);
    void OnManageBox(wxCommandEvent& event);

    wxCheckBox* m_ManageBox = nullptr;

    wxDECLARE_EVENT_TABLE();
};

// What BeginDialUp did.
enum class EDialUpStart
{
    NotNeeded, // no dial-up service, not managed, or already online: go on as if the network is up
    Dialling,  // dialling is under way and the dialog is open; the dial-up event goes on from here
    Failed     // dialling could not start: go on as if the network is up
};

// Dials first when the dial-up state asks for it (ShouldDialFirst) and shows the dialog over
// the parent. `manageDialUp` is "TRManageISP"; the overload without it reads the server settings.
EDialUpStart BeginDialUp(wxWindow* parent, bool manageDialUp);
EDialUpStart BeginDialUp(wxWindow* parent);

// The program's one dial-up dialog: made when there is none, then shown without a modal loop.
CDialUpDlg* OpenDialUpWindow(wxWindow* parent);
// The open dialog, or null.
CDialUpDlg* GetDialUpWindow();
// Ends the open dialog's modal loop (when it runs one) with OK, destroys it and forgets it.
void CloseOpenDialUpWindow();
// Plugs CloseOpenDialUpWindow in as the application's dial-up window closer.
void InstallDialUpWindow();
