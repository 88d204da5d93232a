#pragma once
// CVoicePage: "Voice" under "Conversation": the account's "Voice Preferences" (sound devices as
// the sound library lists them, connection type, buffer length, the call window at the start,
// "AutoAccept" and the STUN server). A buffer length that is none of the listed ones shows no
// selection and stays as stored. Main thread only.
#include "preferences/PreferencesPage.h"

class CVoicePage : public CPreferencesPage
{
public:
    CVoicePage(CClientCore& account, wxWindow* pageWindow);
    ~CVoicePage() override;

    void ResetDefaults() override;
    void TransferToControls() override;
    void TransferFromControls() override;

private:
    void FillDevices();
};
