#pragma once
// The event log of each logged-in account: timestamped lines about what happened to the account
// and its contacts, shown in the account's Event Log window (CEventLogDlg) and, when the user
// chose so, appended to the events file in the log folder.
//
// Posting: PostEventLogEntry may be called on any thread. It copies everything the line shows
// and hands it to the main thread, which looks the account up, creates its window when needed
// (never on a worker thread) and adds the line. Lines for an account that is not logged in are
// dropped. Account id 0 sends the line to the log of every account that has a window.
//
// EVT_EVENT_LOG_ENTRY carries one entry by value to a window; the window adds it. Anyone on the
// main thread may queue one to a CEventLogDlg.

#include "core/AccountServices.h"
#include "core/EventLogEntry.h"

#include <wx/event.h>

#include <cstdint>

class CEventLogDlg;

class CEventLogEntryEvent : public wxCommandEvent
{
public:
    explicit CEventLogEntryEvent(const CEventLogEntry& entry = CEventLogEntry());
    wxEvent* Clone() const override { return new CEventLogEntryEvent(*this); }

    const CEventLogEntry& GetEntry() const { return m_Entry; }

private:
    CEventLogEntry m_Entry;
};

wxDECLARE_EVENT(EVT_EVENT_LOG_ENTRY, CEventLogEntryEvent);

// Any thread. contact: what the line shows of its contact (null: none, shown as "N/A"). A line
// about a blocked contact without detail is dropped.
void PostEventLogEntry(std::int32_t accountId, const CContactSnapshot* contact, const wxString& event,
                       const wxString& detail);
// Any thread. The contact is named by user id and looked up on the main thread (an unknown id
// gives a line without contact).
void PostEventLogEntryForContact(std::int32_t accountId, std::int32_t contactId, const wxString& event,
                                 const wxString& detail);

// Main thread. The account's window, created hidden when absent; null when the account is not
// logged in.
CEventLogDlg* GetEventLogDlg(std::int32_t accountId);
// The account's window when it exists, without creating it.
CEventLogDlg* FindEventLogDlg(std::int32_t accountId);
// Shows, un-minimises and raises the account's window; reports a lost window in an error box.
void ShowEventLogDlg(std::int32_t accountId);
// Saves the window's position and destroys it (log-off).
void CloseEventLogDlg(std::int32_t accountId);
// Takes the window's icons from the current theme again.
void RefreshEventLogIcons(std::int32_t accountId);
