#pragma once
// A contact's own alerts: the dispatcher that the main window calls for every presence notice
// that is not quiet, and the small alert window ("_ContactAlert") it opens and keeps up to date.
//
// What a notice does is ContactAlertRules::DecideContactAlert; this file applies it. At most one
// alert window exists per account and contact (a registry keyed by the account's and the
// contact's user ids, which a window enters when it is made and leaves when it is destroyed).
// The window keeps the account's user id and the ContactPtr, never the account data. Sounds go
// through GetSoundPlayer, only for files that load as sounds (core/WaveFile.h). Main thread only.
#include "core/FlashingFrame.h"
#include "session/Contact.h"

#include <cstdint>
#include <functional>

class CClientCore;
class wxCheckBox;

// What the alert windows take from outside; tests replace it.
struct CContactAlertEnvironment
{
    // The logged-in account of a user id, or null. Null: the session registry (FindClientCore).
    std::function<CClientCore*(std::int32_t accountId)> m_FindAccount;
    // The account's main window, or null. Null: the session's (CBuddyListDlg::Find).
    std::function<wxWindow*(CClientCore& account)> m_FindMainWindow;
    // Asks for an existing file (title, starting folder or empty for none, filter); empty when the
    // user cancels. Null: the desktop's file dialog.
    std::function<wxString(wxWindow* parent, const wxString& title, const wxString& folder, const wxString& filter)>
        m_ChooseFile;
};

CContactAlertEnvironment& ContactAlertEnvironment();
// The account of the alert windows' user id, and an account's main window, through the
// environment.
CClientCore* FindAlertAccount(std::int32_t accountId);
wxWindow* FindAlertMainWindow(CClientCore& account);

class CContactAlertDlg : public CFlashingFrame
{
public:
    // Opens the window (shown, "available", flashing); `mainWindow` is its parent.
    CContactAlertDlg(wxWindow* mainWindow, CClientCore& account, const ContactPtr& contact);
    ~CContactAlertDlg() override;

    wxIconBundle GetFlashIcons() const override;
    wxIconBundle GetNormalIcons() const override;
    // Leaves the registry at once, so that a later notice opens a new window.
    bool Destroy() override;

    void ShowOnline();
    void ShowAway();
    void ShowOffline();

    const ContactPtr& GetContact() const { return m_Contact; }
    wxString GetAlertText() const;
    wxCheckBox* GetDisableBox() const;

private:
    enum class EShown
    {
        Online,
        Away,
        Offline
    };
    void ShowState(EShown state);
    void Forget();
    void OnSendMessage(wxCommandEvent& event);
    void OnCloseButton(wxCommandEvent& event);

    ContactPtr m_Contact;
    bool m_Registered = false;
};

// The account's open alert window for the contact, or null.
CContactAlertDlg* FindContactAlertDlg(std::int32_t accountId, std::int32_t contactId);

// A presence notice of type `kind` about the contact (not a quiet one): updates, opens or closes
// the contact's alert window and plays the contact's sound as its alert settings ask.
void DispatchContactAlert(wxWindow* mainWindow, CClientCore& account, const ContactPtr& contact, std::int32_t kind);

// Fills the contact windows' entries for the alerts (the dispatcher and the settings window).
// At start-up, before any login.
void InstallContactAlerts();
