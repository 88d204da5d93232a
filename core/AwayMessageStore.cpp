/*
 * Holds the saved away messages in a map keyed by title and moves them to and from the settings.
 * The map owns each message, and callers of Find and GetSorted get plain pointers that hold until
 * the message is removed or the store is cleared. A message's own title must equal its map key, so
 * a stored message is retitled through Rename and not by SetTitle on a found pointer. Each message
 * copies the store's clock when it is added, so SetClock affects only messages added later.
 */
#include "core/AwayMessageStore.h"

#include "core/PreferenceReading.h"

#include <wx/confbase.h>
#include <wx/time.h>

#include <algorithm>

AwayClock DefaultAwayClock()
{
    return [] { return static_cast<wxInt32>(wxGetLocalTime()); };
}

CAwayMessage::CAwayMessage(const wxString& title, const wxString& message, wxInt32 created, wxInt32 updated,
                           AwayClock clock)
    : m_Title(title), m_Message(message), m_Created(created), m_Updated(updated), m_Clock(std::move(clock))
{
    // The two times are filled in independently: created 0 with updated 5000 gives now and 5000.
    // The member clock is used because the parameter has been moved from by this point.
    if (m_Created <= 1)
        m_Created = m_Clock();
    if (m_Updated <= 1)
        m_Updated = m_Clock();
}

bool CAwayMessage::SetTitle(const wxString& title)
{
    if (title.empty())
        return false;
    m_Title = title;
    m_Updated = m_Clock();
    return true;
}

bool CAwayMessage::SetMessage(const wxString& message)
{
    if (message.empty())
        return false;
    m_Message = message;
    m_Updated = m_Clock();
    return true;
}

CAwayMessageStore::CAwayMessageStore(AwayClock clock) : m_Clock(std::move(clock))
{
}

bool CAwayMessageStore::Add(const wxString& title, const wxString& message)
{
    // A message without a title could never be found again.
    if (title.empty())
        return false;
    // Zero lies within the "1 or less" range, so the constructor replaces both times with now.
    return Add(title, message, 0, 0);
}

bool CAwayMessageStore::Add(const wxString& title, const wxString& message, wxInt32 created, wxInt32 updated)
{
    if (m_Messages.count(title))
        return false;
    m_Messages.emplace(title, std::make_unique<CAwayMessage>(title, message, created, updated, m_Clock));
    return true;
}

bool CAwayMessageStore::Update(const wxString& title, const wxString& message)
{
    CAwayMessage* found = Find(title);
    if (!found)
        return false;
    // The result is ignored on purpose of the contract: an empty text is refused by SetMessage,
    // yet the title was found and the answer is true.
    found->SetMessage(message);
    return true;
}

bool CAwayMessageStore::Rename(const wxString& oldTitle, const wxString& newTitle)
{
    if (oldTitle.empty() || newTitle.empty())
        return false;
    auto old = m_Messages.find(oldTitle);
    if (old == m_Messages.end())
        return false;
    // Must come before the check for a taken title, which would find this very message and refuse.
    // Only the updated time changes here.
    if (oldTitle == newTitle)
        return old->second->SetTitle(newTitle);
    if (m_Messages.count(newTitle))
        return false;
    // Ownership is taken out before the erase, which would otherwise destroy the message. Since
    // the object itself moves to the new key, pointers to it stay valid and its creation time is
    // kept.
    std::unique_ptr<CAwayMessage> message = std::move(old->second);
    m_Messages.erase(old);
    message->SetTitle(newTitle);
    m_Messages.emplace(newTitle, std::move(message));
    return true;
}

bool CAwayMessageStore::Remove(const wxString& title)
{
    // The empty title is reachable here so that a stored message without a title can go.
    return m_Messages.erase(title) > 0;
}

CAwayMessage* CAwayMessageStore::Find(const wxString& title) const
{
    if (title.empty())
        return nullptr;
    auto found = m_Messages.find(title);
    return found == m_Messages.end() ? nullptr : found->second.get();
}

void CAwayMessageStore::Clear()
{
    m_Messages.clear();
}

// The list starts in map order, by exact title, and the stable sorts keep that order among equals.
// Messages with the same time therefore appear by title, and titles differing only in case keep a
// fixed order.
std::vector<CAwayMessage*> CAwayMessageStore::GetSorted(int order) const
{
    std::vector<CAwayMessage*> sorted;
    sorted.reserve(m_Messages.size());
    for (const auto& entry : m_Messages)
        sorted.push_back(entry.second.get());
    switch (order) {
    case SortByCreated:
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](const CAwayMessage* a, const CAwayMessage* b) { return a->GetCreated() < b->GetCreated(); });
        break;
    case SortByUpdated:
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](const CAwayMessage* a, const CAwayMessage* b) { return a->GetUpdated() < b->GetUpdated(); });
        break;
    default:
        std::stable_sort(sorted.begin(), sorted.end(), [](const CAwayMessage* a, const CAwayMessage* b) {
            return a->GetTitle().CmpNoCase(b->GetTitle()) < 0;
        });
        break;
    }
    return sorted;
}

bool CAwayMessageStore::Save(wxConfigBase& config) const
{
    // Deleted before the scope opens the group anew. With four messages saved as 100 to 103 and
    // one removed since, writing 100 to 102 alone would leave the old 103 to be loaded again.
    config.DeleteGroup(GetGroupName());
    CConfigGroupScope scope(config, GetGroupName());
    long number = 100;
    for (const auto& entry : m_Messages) {
        const CAwayMessage& message = *entry.second;
        CConfigGroupScope messageScope(config, wxString::Format("%ld", number++));
        config.Write("Title", message.GetTitle());
        config.Write("Message", message.GetMessage());
        config.Write("Created", static_cast<long>(message.GetCreated()));
        config.Write("Updated", static_cast<long>(message.GetUpdated()));
    }
    return true;
}

bool CAwayMessageStore::Load(wxConfigBase& config)
{
    // The store is not cleared first, so loading adds to what it already holds. Call Clear
    // beforehand for a fresh load.
    CConfigGroupScope scope(config, GetGroupName());
    for (const wxString& group : ConfigSubGroups(config)) {
        if (group.empty())
            continue;
        CConfigGroupScope messageScope(config, group);
        wxString title;
        wxString message;
        ReadPlainText(config, "Title", title);
        ReadPlainText(config, "Message", message);
        long created = 0;
        long updated = 0;
        config.Read("Created", &created, 0L);
        config.Read("Updated", &updated, 0L);
        // The four-argument form accepts an empty title, and times absent from the settings arrive
        // as 0 and become now. A title already in the store is skipped, so the first of two equal
        // titles wins.
        Add(title, message, static_cast<wxInt32>(created), static_cast<wxInt32>(updated));
    }
    return true;
}
