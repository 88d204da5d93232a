#pragma once
// CConversationPage: "Conversation", how the account's conversation windows behave (the "Chat
// Preferences" group): timestamps, one grouped window or one per contact, the typing and
// looking-elsewhere notices, the recent history (only while conversations are logged), focus and
// tray behaviour of new windows, auto-copy, the Send button, the whiteboard, alignment and the
// password protection.
//
// "Steal focus" and "Hide new windows until I click on the system tray icon" exclude each other:
// switching one on greys the other out. The tray box is not on the page at all when the account's
// tray icon does not work (switched off on the command line, or no working tray).
//
// Storing a changed "Group conversations in one window" first closes the account's conversation
// windows, which the old value still names; so does restoring the defaults when that changes it.

#include "preferences/PreferencesPage.h"

#include <functional>

class wxCommandEvent;

class CConversationPage : public CPreferencesPage
{
public:
    CConversationPage(CClientCore& account, wxWindow* pageWindow);
    ~CConversationPage() override;

    void ResetDefaults() override;
    void TransferToControls() override;
    void TransferFromControls() override;

    // Each box follows the one it depends on.
    void UpdateEnabling();

    // Whether the account's tray icon works. By default: not switched off on the command line, and
    // the account's main window has its icon in a working tray. Tests put their own answer in.
    static std::function<bool(CClientCore& account)>& TrayTest();

private:
    void OnOptionClicked(wxCommandEvent& event);
    // Closes the conversation windows of the stored mode when `grouped` differs from it.
    void CloseWindowsOfOldMode(bool grouped);
};
