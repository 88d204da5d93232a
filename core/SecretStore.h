#pragma once
// Remembered login passwords live in the desktop's secret store (the Secret Service, through
// libsecret), never in the settings file. The login window asks this interface; tests install a
// fake. Where no secret service answers, IsAvailable() is false and nothing is remembered.
// Main thread only: the libsecret calls are synchronous and bounded by D-Bus timeouts.

#include <memory>
#include <optional>
#include <string>

class CSecretStore
{
public:
    virtual ~CSecretStore() = default;
    // A secret service answers.
    virtual bool IsAvailable() = 0;
    // Keeps the password of the user (name compared without case); false when it could not.
    virtual bool Store(const std::string& username, const std::string& password) = 0;
    // The kept password, or nothing.
    virtual std::optional<std::string> Lookup(const std::string& username) = 0;
    // Forgets the user's password; true also when none was kept.
    virtual bool Remove(const std::string& username) = 0;
};

// The program's secret store: libsecret unless another was installed.
CSecretStore& GetSecretStore();
// Installs a store (null: back to libsecret) and returns the previous one.
std::unique_ptr<CSecretStore> SetSecretStore(std::unique_ptr<CSecretStore> store);
