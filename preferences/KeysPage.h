#pragma once
// CKeysPage: "Keys", which key combinations send a message from a conversation's input box and
// how the keyboard moves through the grouped conversation window (the "Keys Preferences" group).
// Its one rule: the user cannot turn off the last way of sending a message; the change is undone
// after "Error: Invalid Key Combination". A stored combination in which nothing sends is shown and
// stored again as it is.

#include "preferences/PreferencesPage.h"

class wxCommandEvent;

class CKeysPage : public CPreferencesPage
{
public:
    CKeysPage(CClientCore& account, wxWindow* pageWindow);
    ~CKeysPage() override;

    void ResetDefaults() override;
    void TransferToControls() override;
    void TransferFromControls() override;

    // Some Enter row sends, or Alt-S does; otherwise says so in an error box and returns false.
    bool IsSendCombinationValid() const;

private:
    // A way of sending was turned off: undone when nothing would send any more.
    void OnSendChoiceChanged(wxCommandEvent& event);
    bool IsOn(int id) const;
};
