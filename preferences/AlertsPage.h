#pragma once
// CAlertsPage: "Alerts", how the program draws attention to events ("Alerts Preferences"): the
// switches for sounds, pop-ups and silence while away, and per alert event (the list, events 0 to
// 13) the pop-up with its corner and seconds, flashing with its count, the sound file with a test
// button, and silence while the window is active. Only the settings an event has are offered.
//
// The controls below the list show one event; choosing another event stores the one shown into
// the group at once, so "&Undo Changes" is off. Without the administrator's alert-sound feature
// the page switches sounds off in the group and offers none. A sound file that no longer exists
// shows as none and is stored as none; "&Play" plays a file that loads as a sound even while
// sounds are off.

#include "preferences/PreferencesPage.h"

class wxCommandEvent;

class CAlertsPage : public CPreferencesPage
{
public:
    CAlertsPage(CClientCore& account, wxWindow* pageWindow);
    ~CAlertsPage() override;

    bool CanUndo() const override { return false; }
    void ResetDefaults() override;
    void TransferToControls() override;
    // Stores the event shown and the three switches.
    void TransferFromControls() override;

    int GetCurrentEvent() const { return m_CurrentEvent; }

private:
    // The event chosen in the list into the controls below it.
    void ShowEvent();
    bool SoundsAllowed() const;
    wxString GetSoundPath() const;

    void OnEventSelected(wxCommandEvent& event);
    void OnDisplayClicked(wxCommandEvent& event);
    void OnFlashClicked(wxCommandEvent& event);
    void OnPlaySoundClicked(wxCommandEvent& event);
    void OnBrowse(wxCommandEvent& event);
    void OnPlay(wxCommandEvent& event);

    int m_CurrentEvent = 0;
};
