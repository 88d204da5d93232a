#pragma once
// CAwayIdlePage: "Away / Idle", the account's saved away messages edited in place
// (CSavedRecordsPage) in the order the user chose ("&Sort..."), and the automatic away ("Away
// Preferences"): after how many idle minutes (1 to 999) or with the screen saver, with which saved
// message, whether the away window shows and whether others see the idle time.
//
// "&Add..." opens a New Away Message window in save mode; it saves the message itself and tells
// the page with EVT_AWAY_MESSAGES_CHANGED. The message chosen for the automatic away follows its
// renaming and is dropped with its removal; without one the automatic away after idle time is
// stored off. Undo brings back the settings, not the messages (those are stored at once).

#include "preferences/SavedRecordsPage.h"

class CSessionEvent;

class CAwayIdlePage : public CSavedRecordsPage
{
public:
    CAwayIdlePage(CClientCore& account, wxWindow* pageWindow);
    ~CAwayIdlePage() override;

    bool Validate(bool leaving) override;
    void ResetDefaults() override;
    void TransferToControls() override;
    void TransferFromControls() override;

    // The list and the choice of messages from the store in the list order, keeping what each had
    // chosen when it is still there.
    void FillMessageLists();
    int GetListOrder() const { return m_ListOrder; }

private:
    void OnRecordStored(const std::string& oldName, const std::string& newName) override;
    void OnRecordRemoved(const std::string& name) override;
    // The choice filled again, nothing chosen.
    void FillIdleMessageChoice();

    void OnAdd(wxCommandEvent& event);
    void OnAwayMessagesChanged(CSessionEvent& event);
    void OnSort(wxCommandEvent& event);
    void OnSortBy(wxCommandEvent& event);

    int m_ListOrder;
};
