#pragma once
// CEventLogDlg: the Event Log window of one account (position key "_EventLog"). It lists the
// lines of EventLog.h newest first, sorts by any column on a header click, writes each line to
// the events file when "LogEventsToDisk" is on, and hides rather than closes. One window per
// account, registered under the account's user id; it leaves the registry when destroyed.
//
// Other users' doings add lines (a contact that connects again and again), so the window keeps
// the newest MaxEntries entries of the session and says below the list how many older ones it
// dropped; the events file keeps every line.

#include "core/EventLog.h"
#include "core/PersistentFrame.h"

#include <deque>
#include <memory>
#include <vector>

class wxListCtrl;
class wxListEvent;
class wxMenuEvent;

class CEventLogDlg : public CPersistentFrame
{
public:
    static constexpr std::size_t MaxEntries = 10000;

    explicit CEventLogDlg(std::int32_t accountId);
    ~CEventLogDlg() override;
    // Leaves the registry at once, so a new login of the account gets a new window.
    bool Destroy() override;

    // Adds one line (main thread).
    void AddEntry(const CEventLogEntry& entry);
    // A header click on a column.
    void SortByColumn(int column);
    // The events file of the account, or empty when there is none (no log folder).
    wxString GetEventsFilePath() const;
    void RefreshIcons();

    wxListCtrl* GetList() const { return m_List; }
    const CEventLogSort& GetSort() const { return m_Sort; }
    // The entries kept, also those whose rows were cleared.
    std::size_t GetEntryCount() const { return m_Entries.size(); }
    // How many of the oldest entries were dropped to keep MaxEntries.
    std::size_t GetDroppedCount() const { return m_Dropped; }

    // The registry (main thread).
    static CEventLogDlg* Find(std::int32_t accountId);
    static std::vector<CEventLogDlg*> GetAll();

private:
    void Sort();
    void UpdateColumnImages();
    // Forgets the oldest entry and its row (when the row is still listed).
    void DropOldest();

    void OnEntry(CEventLogEntryEvent& event);
    void OnMenuOpen(wxMenuEvent& event);
    void OnClose(wxCloseEvent& event);
    void OnHide(wxCommandEvent& event);
    void OnClear(wxCommandEvent& event);
    void OnViewSaved(wxCommandEvent& event);
    void OnColumnClick(wxListEvent& event);
    void OnCharHook(wxKeyEvent& event);
    void OnHelp(wxCommandEvent& event);
    void OnAbout(wxCommandEvent& event);
    void OnPreferences(wxCommandEvent& event);
    void OnWindowMenu(wxCommandEvent& event);

    wxListCtrl* m_List = nullptr;
    CEventLogSort m_Sort;
    std::deque<std::unique_ptr<CEventLogEntry>> m_Entries;
    std::size_t m_Dropped = 0;

    wxDECLARE_EVENT_TABLE();
};
