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

} // namespace TestSupport
