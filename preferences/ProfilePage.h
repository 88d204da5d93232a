#pragma once
// CProfilePage: the status profile on a page of its own. The tree has no item for it ("Basic /
// Quick" edits the same text); the page table serves the text "Profile".
#include "preferences/PreferencesPage.h"

class CProfilePage : public CPreferencesPage
{
public:
    CProfilePage(CClientCore& account, wxWindow* pageWindow);
    ~CProfilePage() override;

    void ResetDefaults() override;
    void TransferToControls() override;
    void TransferFromControls() override;
};
