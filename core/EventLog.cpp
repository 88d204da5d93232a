/*
 * Carries event lines from the thread that reports them to the log windows. The two posting
 * functions copy their data into a CPendingLine, Post queues it on the application object, and
 * Deliver, on the main thread, fills in the contact, filters the line and sends it as an event to
 * one window or to all of them. The remaining functions find, create, show and close windows
 * through the registry kept by CEventLogDlg, so they belong to the main thread.
 */
#include "core/EventLog.h"

#include "core/EventLogDlg.h"
#include "core/ErrorMessage.h"

#include <wx/app.h>
#include <wx/intl.h>

#include <optional>

wxDEFINE_EVENT(EVT_EVENT_LOG_ENTRY, CEventLogEntryEvent);

CEventLogEntryEvent::CEventLogEntryEvent(const CEventLogEntry& entry)
    : wxCommandEvent(EVT_EVENT_LOG_ENTRY, 0), m_Entry(entry)
{
}

namespace {

// What travels from the posting thread to the main thread: plain copies only.
struct CPendingLine
{
    std::int32_t m_AccountId = 0;
    // Set only when the caller gave an id instead of a snapshot; Deliver then looks the contact up
    // on the main thread.
    std::optional<std::int32_t> m_ContactId;
    CEventLogEntry m_Entry;
};

void SendToWindow(CEventLogDlg& window, const CEventLogEntry& entry)
{
    // ProcessEvent runs the handlers before it returns, so an event on the stack lives long
    // enough.
    CEventLogEntryEvent event(entry);
    event.SetEventObject(&window);
    window.GetEventHandler()->ProcessEvent(event);
}

// Main thread.
void Deliver(const CPendingLine& line)
{
    CEventLogEntry entry = line.m_Entry;
    if (line.m_ContactId) {
        const auto& find = GetAccountServices().m_FindContact;
        if (std::optional<CContactSnapshot> contact = find ? find(line.m_AccountId, *line.m_ContactId) : std::nullopt) {
            entry.m_HasContact = true;
            entry.m_Alias = contact->m_Alias;
            entry.m_Blocked = contact->m_Blocked;
        }
    }
    // Lines posted by contact id need this second filter: whether the contact is blocked is known
    // only after the lookup above.
    if (!IsLoggedEntry(entry))
        return;
    if (line.m_AccountId != 0) {
        // This may create the window; null means the account is not logged in, and the line is
        // dropped.
        if (CEventLogDlg* window = GetEventLogDlg(line.m_AccountId))
            SendToWindow(*window, entry);
        return;
    }
    for (CEventLogDlg* window : CEventLogDlg::GetAll())
        SendToWindow(*window, entry);
}

void Post(CPendingLine line)
{
    if (!IsLoggedEntry(line.m_Entry))
        return;
    // CallAfter queues through the application's thread-safe event queue; the window and the
    // registry are touched only when the main thread runs it.
    if (wxTheApp)
        wxTheApp->CallAfter([line = std::move(line)] { Deliver(line); });
}

CEventLogEntry MakeEntry(const wxString& event, const wxString& detail)
{
    CEventLogEntry entry;
    entry.m_Event = event.utf8_string();
    entry.m_Detail = detail.utf8_string();
    // Taken at posting, so time spent in the queue does not shift what the log shows.
    entry.m_Time = std::time(nullptr);
    return entry;
}

} // namespace

void PostEventLogEntry(std::int32_t accountId, const CContactSnapshot* contact, const wxString& event,
                       const wxString& detail)
{
    CPendingLine line;
    line.m_AccountId = accountId;
    line.m_Entry = MakeEntry(event, detail);
    if (contact) {
        line.m_Entry.m_HasContact = true;
        line.m_Entry.m_Alias = contact->m_Alias;
        line.m_Entry.m_Blocked = contact->m_Blocked;
    }
    Post(std::move(line));
}

void PostEventLogEntryForContact(std::int32_t accountId, std::int32_t contactId, const wxString& event,
                                 const wxString& detail)
{
    CPendingLine line;
    line.m_AccountId = accountId;
    line.m_ContactId = contactId;
    line.m_Entry = MakeEntry(event, detail);
    Post(std::move(line));
}

CEventLogDlg* FindEventLogDlg(std::int32_t accountId)
{
    return CEventLogDlg::Find(accountId);
}

CEventLogDlg* GetEventLogDlg(std::int32_t accountId)
{
    if (CEventLogDlg* window = CEventLogDlg::Find(accountId))
        return window;
    if (!FindAccount(accountId))
        return nullptr;
    // The constructor enters the window in the registry, so the next call finds it instead of
    // creating a second one.
    return new CEventLogDlg(accountId);
}

void ShowEventLogDlg(std::int32_t accountId)
{
    CEventLogDlg* window = CEventLogDlg::Find(accountId);
    if (!window) {
        ShowErrorMessage(nullptr, _("Something very strange has happened..."),
                         _("Somehow your event log window was lost. This is a bug, please file a bug report. "
                           "Logging off and back in should recreate your event log window."));
        return;
    }
    window->Show(true);
    if (window->IsIconized())
        window->Iconize(false);
    window->Raise();
}

void CloseEventLogDlg(std::int32_t accountId)
{
    CEventLogDlg* window = CEventLogDlg::Find(accountId);
    if (!window)
        return;
    window->SavePosition();
    window->Destroy();
}

void RefreshEventLogIcons(std::int32_t accountId)
{
    if (CEventLogDlg* window = CEventLogDlg::Find(accountId))
        window->RefreshIcons();
}
