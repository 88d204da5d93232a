#pragma once
// What the presence windows (status/profile viewer, away window, away message editor, directory
// viewer and editor) share: how they find their account again, the clock they read, how their
// read-only texts look and how a link in them is followed.
//
// The windows keep the account's user id, never the account: an account that logged off while a
// window stayed open is simply not found, and the window then does nothing that needs it. Tests
// replace the lookup and the clock. Main thread only.
#include <wx/string.h>

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <unordered_map>

class CChatTextCtrl;
class CClientCore;
class CFontPreferences;
class wxTextUrlEvent;
class wxTopLevelWindow;
class wxWindow;

// The open windows of one kind (the presence windows, the contact alert windows, "Add Contact /
// Group", "User Search"...), by the account's user id and, for windows kept per contact, the
// contact's (0 for windows kept per account). A window enters when it is made and leaves when it
// goes; leaving takes out only the entry that is still that window.
template <class T>
class CWindowRegistry
{
public:
    void Enter(std::int32_t accountId, std::int32_t contactId, T* window) { m_Windows[accountId][contactId] = window; }
    void Leave(std::int32_t accountId, std::int32_t contactId, const T* window)
    {
        auto account = m_Windows.find(accountId);
        if (account == m_Windows.end())
            return;
        auto found = account->second.find(contactId);
        if (found != account->second.end() && found->second == window)
            account->second.erase(found);
        if (account->second.empty())
            m_Windows.erase(account);
    }
    T* Find(std::int32_t accountId, std::int32_t contactId = 0) const
    {
        auto account = m_Windows.find(accountId);
        if (account == m_Windows.end())
            return nullptr;
        auto found = account->second.find(contactId);
        return found == account->second.end() ? nullptr : found->second;
    }
    std::size_t Count(std::int32_t accountId) const
    {
        auto account = m_Windows.find(accountId);
        return account == m_Windows.end() ? 0 : account->second.size();
    }

private:
    std::unordered_map<std::int32_t, std::unordered_map<std::int32_t, T*>> m_Windows{100};
};

// The logged-in account with that user id (default: the session registry).
std::function<CClientCore*(std::int32_t accountId)>& PresenceAccountLookup();
CClientCore* FindPresenceAccount(std::int32_t accountId);

// Now, in seconds since 1970 (default: the system clock).
std::function<std::time_t()>& PresenceClock();
std::time_t PresenceNow();

// Shows the window, restores it when minimised and raises it.
void BringForward(wxTopLevelWindow& window);
// Gives the window a sizer that holds its panel, so that its best size follows the panel's
// contents (without one, it is the panel's size of the moment).
void HoldPanel(wxTopLevelWindow& window, wxWindow& panel);
// Widens (or heightens) the window when a text set in its panel since it was fitted needs more
// room; it never shrinks a window the user has sized.
void GrowToFit(wxTopLevelWindow& window);

// UTF-8 text for a control; broken sequences show as U+FFFD instead of emptying the text.
wxString ToDisplayText(const std::string& utf8);

// Replaces the text of a text control (nothing when the window is none) with the UTF-8 text and
// scrolls it to its start.
void ShowFromStart(wxWindow* window, const std::string& utf8);

// The long date and time of the moment (the C library's "%#c" form): local time, or with utc
// the time read as UTC.
std::string FormatLongTime(std::int64_t time, bool utc);

// A read-only text in the look of received messages: the account's background colour, and the
// colour and font of the from-others message style.
void StyleReceivedText(CChatTextCtrl& text, const CFontPreferences& fonts);

// A link event of a read-only text: a left click opens the link (only web and mail links open,
// OpenUrl) and, when "URLHistory" is on, records it under `owner`; a right click offers the
// text's URL menu. The event always goes on.
void FollowTextUrl(wxTextUrlEvent& event, CChatTextCtrl& text, std::int32_t accountId, const std::string& owner);
