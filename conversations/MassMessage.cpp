/*
 * Chooses who gets a mass message and builds the text for one recipient. The selected groups and
 * display names are first merged into one list without duplicates, and each contact on it is then
 * filtered by presence. Nothing is kept between calls. The window asks for the receivers once per
 * sending and for the text once per receiver.
 */
#include "conversations/MassMessage.h"

#include "conversations/PasswordCheck.h"
#include "session/ContactList.h"

#include <algorithm>

bool IsMassMessageReceiver(const CContact& contact, const CMassMessagePresence& presence)
{
    // Being online is tested first, so a contact who is not online counts as offline even if he is
    // also marked away.
    if (!contact.IsOnline())
        return presence.m_Offline;
    if (contact.IsAway())
        return presence.m_Away;
    return presence.m_Online;
}

std::vector<ContactPtr> CollectMassMessageRecipients(const CContactList& list, const std::vector<std::string>& groups,
                                                     const std::vector<std::string>& aliases)
{
    std::vector<ContactPtr> recipients;
    const auto add = [&recipients](const ContactPtr& contact) {
        const auto same = [&contact](const ContactPtr& listed) { return listed->GetUserId() == contact->GetUserId(); };
        // The null test must come first, because same reads the contact's user id. User ids 7, 9,
        // 7 leave 7, 9: the first place is kept.
        if (contact && std::none_of(recipients.begin(), recipients.end(), same))
            recipients.push_back(contact);
    };
    for (const std::string& group : groups)
        for (const ContactPtr& contact : list.GetGroupContacts(group))
            add(contact);
    for (const std::string& alias : aliases)
        add(list.FindContactByAlias(alias, false));
    return recipients;
}

std::vector<ContactPtr> SelectMassMessageReceivers(const CContactList& list, const std::vector<std::string>& groups,
                                                   const std::vector<std::string>& aliases,
                                                   const CMassMessagePresence& presence)
{
    std::vector<ContactPtr> receivers;
    for (const ContactPtr& contact : CollectMassMessageRecipients(list, groups, aliases))
        if (IsMassMessageReceiver(*contact, presence))
            receivers.push_back(contact);
    return receivers;
}

std::string MassMessageText(const std::string& typed, const std::string& password,
                            const std::function<std::string(const std::string&)>& expand)
{
    // After the expansion: a macro or a variable may well produce the password.
    return RemovePassword(expand ? expand(typed) : typed, password);
}
