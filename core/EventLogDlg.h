#pragma once
// CEventLogDlg: the Event Log window of one account (position key "_EventLog"). It lists the
// lines of EventLog.h newest first, sorts by any column on a header click, writes each line to
// the events file when "LogEventsToDisk" is on, and hides rather than closes. One window per
// account, registered under the account's user id; it leaves the registry when destroyed.

#include "core/EventLog.h"
#include "core/PersistentFrame.h"

#include <memory>
#include <vector>

class wxListCtrl;
class wxListEvent;
class wxMenuEvent;

class CEventLogDlg : public CPersistentFrame
{
public:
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
    // Every entry ever added, also those whose rows were cleared.
    std::size_t GetEntryCount() const { return m_Entries.size(); }

    // The registry (main thread).
    static CEventLogDlg* Find(std::int32_t accountId);
    static std::vector<CEventLogDlg*> GetAll();

private:
    void Sort();
    void UpdateColumnImages();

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
    std::vector<std::unique_ptr<CEventLogEntry>> m_Entries;

    wxDECLARE_EVENT_TABLE();
};
