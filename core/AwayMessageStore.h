#pragma once
// The account's saved away messages, kept in the settings group "Away Messages" with one
// sub-group per message ("100", "101", ...; the names carry no meaning and a save renumbers).
//
// Titles are exact, case-sensitive keys; no operation replaces one message by another, and an
// operation that cannot be carried out returns false and leaves the store unchanged. Times are
// the class library's local time (seconds since 1970 counted in local time); a time of 1 or
// less given to a message means "now".

#include "core/PreferenceGroup.h"

#include <wx/defs.h>

#include <functional>
#include <map>
#include <memory>
#include <vector>

// Gives "now" in local-time seconds; injectable for tests.
using AwayClock = std::function<wxInt32()>;
AwayClock DefaultAwayClock();

class CAwayMessage
{
public:
    CAwayMessage(const wxString& title, const wxString& message, wxInt32 created, wxInt32 updated,
                 AwayClock clock = DefaultAwayClock());

    // False for an empty text; else sets it and the updated time.
    bool SetTitle(const wxString& title);
    bool SetMessage(const wxString& message);

    const wxString& GetTitle() const { return m_Title; }
    const wxString& GetMessage() const { return m_Message; }
    wxInt32 GetCreated() const { return m_Created; }
    wxInt32 GetUpdated() const { return m_Updated; }

private:
    wxString m_Title;
    wxString m_Message;
    wxInt32 m_Created;
    wxInt32 m_Updated;
    AwayClock m_Clock;
};

class CAwayMessageStore : public CPreferenceGroup
{
public:
    // Orders of GetSorted (the "Sorting" away preference).
    enum { SortByTitle = 1, SortByCreated = 2, SortByUpdated = 3 };

    explicit CAwayMessageStore(AwayClock clock = DefaultAwayClock());

    wxString GetGroupName() const override { return "Away Messages"; }
    // Deletes every message.
    void ResetDefaults() override { Clear(); }
    bool Load(wxConfigBase& config) override;
    // Rewrites the whole group, so removed messages disappear.
    bool Save(wxConfigBase& config) const override;

    // False when the title is empty or present; both times now.
    bool Add(const wxString& title, const wxString& message);
    // Keeps the given times (1 or less: now). An empty title is taken here, so that a stored
    // message without a title still lists and saves; false when the title is present.
    bool Add(const wxString& title, const wxString& message, wxInt32 created, wxInt32 updated);
    // False when absent; an empty text leaves the message as it is and still gives true.
    bool Update(const wxString& title, const wxString& message);
    // Files the same message object under the new title. False when either title is empty,
    // the old one is absent or the new one names another message.
    bool Rename(const wxString& oldTitle, const wxString& newTitle);
    bool Remove(const wxString& title);
    // None for an empty or absent title.
    CAwayMessage* Find(const wxString& title) const;
    void Clear();
    size_t GetCount() const { return m_Messages.size(); }

    // The messages in the given order (the store keeps ownership): 2 by creation time, 3 by
    // updated time (ascending), anything else by title without regard to case.
    std::vector<CAwayMessage*> GetSorted(int order) const;

    void SetClock(AwayClock clock) { m_Clock = std::move(clock); }

private:
    std::map<wxString, std::unique_ptr<CAwayMessage>> m_Messages;
    AwayClock m_Clock;
};
