#pragma once
// CLoggingFormatsPage: "Formats" under "Logging": in which file arrangements conversations are
// logged (per user, per day, per user and day, one file), each as plain text and as XML, and the
// two formats of conference logs. Any combination is taken, all off included. Its defaults also
// turn the three subfolder switches on, which the page does not show.
#include "preferences/PreferencesPage.h"

class CLoggingFormatsPage : public CPreferencesPage
{
public:
    CLoggingFormatsPage(CClientCore& account, wxWindow* pageWindow);
    ~CLoggingFormatsPage() override;

    void ResetDefaults() override;
    void TransferToControls() override;
    void TransferFromControls() override;
};
