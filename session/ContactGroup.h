#pragma once
// A named group of an account's contacts, keyed by user id. A user id occurs at most once in a
// group; the group shares ownership of its members with whoever else holds them (see Contact.h).
// Members are visited in user-id order.

#include "session/Contact.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

class CClientCore;

// Name comparison used for display names, usernames and group names. Letter case is folded for
// ASCII only; other bytes of the UTF-8 text compare exactly.
bool ContactNamesEqual(const std::string& first, const std::string& second, bool ignoreCase);
bool ContactNameStartsWith(const std::string& name, const std::string& prefix);

class CContactGroup
{
public:
    CContactGroup(const std::string& name, CClientCore* account);
    virtual ~CContactGroup();
    CContactGroup(const CContactGroup&) = delete;
    CContactGroup& operator=(const CContactGroup&) = delete;

    const std::string& GetName() const { return m_Name; }
    // Refuses an empty name.
    bool SetName(const std::string& name);
    CClientCore* GetAccount() const { return m_Account; }

    // False (group unchanged) for a null contact or a user id already in the group.
    bool AddContact(const ContactPtr& contact);
    // The member taken out of the group, or null when absent.
    ContactPtr RemoveContact(std::int32_t userId);
    ContactPtr FindContact(std::int32_t userId) const;
    ContactPtr FindByAlias(const std::string& name, bool ignoreCase) const;
    ContactPtr FindByUsername(const std::string& name, bool ignoreCase) const;
    // One step of a walk over several groups looking for the one alias that begins with the
    // prefix (case ignored): each match goes into `found`; a second match anywhere in the walk
    // resets `found` to null and gives false (ambiguous). True otherwise.
    bool FindByAliasPrefix(const std::string& prefix, ContactPtr& found) const;

    std::size_t Count() const { return m_Members.size(); }
    // Appends every member.
    void GetContacts(std::vector<ContactPtr>& contacts) const;

    // Every member offline (since 1); `notify` is called for each one afterwards, so that its
    // open conversation can show the change.
    void MarkAllOffline(const CPresenceClock& clock = CPresenceClock::System(),
                        const std::function<void(CContact&)>& notify = {});

    void SetAllVisibility(char visibility);
    void SetAllAutoReceive(char autoReceive);
    void SetAllFileSharing(char fileSharing);
    void SetAllDisablePopups(bool disable);
    void SetAllCustomAway(const std::string& title, const std::string& message);
    void SetAllAlerts(bool online, bool returns, bool window, bool update, const std::string& sound);

private:
    std::string m_Name;
    CClientCore* m_Account;
    std::map<std::int32_t, ContactPtr> m_Members;
};
