#pragma once
// The editing interface of an account's contact list. Every window that adds or removes contacts
// or groups (the add window, the search results, the stored-list loader, the downloads) goes
// through it, so that the account's CContactList, the order on the screen and the tree change
// together. The account's contact-list controller implements it; there is one per account
// (FindContactListController). Main thread only.
#include "session/Contact.h"

#include <cstdint>
#include <string>
#include <vector>

enum class EContactAddResult
{
    Added,
    ListFull, // the list holds its 200 contacts: nothing was added
    Refused   // no such group, the user id is already listed, or the model refused it
};

class CContactListEditor
{
public:
    virtual ~CContactListEditor() = default;

    // Adds a contact (not a temporary one) at the end of the group; an empty alias becomes the
    // username.
    virtual EContactAddResult AddContact(const std::string& username, std::int32_t userId,
                                         const std::string& groupName, const std::string& alias, char visibility,
                                         std::uint32_t address, bool sameExternal, char autoReceive,
                                         char fileSharing, std::int32_t utcOffsetMinutes,
                                         std::int32_t iconTimestamp) = 0;
    // Takes the contact with that display name off the list (it stays as a temporary contact).
    virtual bool RemoveContact(const std::string& alias) = 0;
    virtual bool AddGroup(const std::string& name) = 0;
    // With a target the contacts move there; without one the server is asked to remove the
    // group with its contacts, and true means the request went out.
    virtual bool RemoveGroup(const std::string& name, const std::string& target) = 0;
    // Shows a change of the contact (presence, image); `force` also for a blocked contact.
    virtual void RefreshContact(const ContactPtr& contact, bool force) = 0;
    // Group names in screen order.
    virtual std::vector<std::string> GetGroupNames() const = 0;
};
