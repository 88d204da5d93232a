#pragma once
// Writes a contact list into an account's settings as the client stores it, so that a detached
// login (or a login whose stored copy is current) shows it without a server. The list goes
// through the client's own controller and store; header-only, for tests and screenshot tools.
#include "contacts/ContactListController.h"
#include "session/ClientCore.h"

#include <wx/config.h>

#include <cstdint>
#include <string>
#include <vector>

namespace TestSupport {

struct SeedContact {
    std::int32_t UserId = 0;
    std::string Username;
    std::string Alias;
    char Visibility = 'D';
};

struct SeedGroup {
    std::string Name;
    std::vector<SeedContact> Contacts;
};

// The stored copy is dated `timestamp` (list and groups) and shown with the display flags.
inline bool SeedStoredContactList(const CClientCoreEnvironment& environment, const std::string& username,
                                  std::int32_t userId, const std::vector<SeedGroup>& groups, int listStyle = 30,
                                  std::int32_t timestamp = 1000)
{
    CClientCore account(username, "pw", true, false, "login.invalid", 0, true, 10, 120, environment);
    account.SetUserId(userId);
    CContactListController controller(account, nullptr);
    for (const SeedGroup& group : groups) {
        if (!controller.AddGroup(group.Name))
            return false;
        for (const SeedContact& contact : group.Contacts) {
            if (controller.AddContact(contact.Username, contact.UserId, group.Name, contact.Alias, contact.Visibility,
                                      0, false, 'D', 'D', -1, 0) != EContactAddResult::Added)
                return false;
        }
    }
    controller.SetListStyle(listStyle);
    account.GetContactList().SetListTimestamp(timestamp);
    account.GetContactList().SetGroupsTimestamp(timestamp);
    wxConfigBase* config = account.GetUserConfig();
    if (!config)
        return false;
    const bool saved = controller.SaveContactList(*config);
    config->SetPath("/");
    return saved;
}

// Gives the account's contacts with user ids first..last every presence in turn by user id:
// online, away, chatty, detached, offline (id modulo 5), around the time given.
inline void SetEveryPresence(CClientCore& account, std::int32_t first, std::int32_t last, std::int32_t now)
{
    for (std::int32_t id = first; id <= last; ++id) {
        const ContactPtr contact = account.GetContactList().FindContact(id);
        if (!contact)
            continue;
        switch (id % 5) {
        case 0:
            contact->SetOnline(true, now - 3600);
            break;
        case 1:
            contact->SetAway(true, now - 7200, now - 600);
            break;
        case 2:
            contact->SetOnline(true, now - 60);
            contact->SetChatty(true);
            break;
        case 3:
            contact->SetDetached(true);
            break;
        default:
            break;
        }
    }
}

} // namespace TestSupport
