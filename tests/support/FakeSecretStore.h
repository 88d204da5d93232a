#pragma once
// An in-memory secret store; "available" can be switched off to act as a desktop without a
// secret service.
#include "core/SecretStore.h"

#include <map>
#include <string>

class CFakeSecretStore : public CSecretStore
{
public:
    bool IsAvailable() override { return m_Available; }
    bool Store(const std::string& username, const std::string& password) override;
    std::optional<std::string> Lookup(const std::string& username) override;
    bool Remove(const std::string& username) override;

    bool m_Available = true;
    // Remove fails (the service refuses), keeping the secret.
    bool m_RemoveFails = false;
    // Lower-case user name → password.
    std::map<std::string, std::string> m_Secrets;
};
