/*
 * Stores login passwords in the desktop's secret service through libsecret and hands out one
 * process-wide store that can be exchanged. Store, Lookup and Remove first ask IsAvailable and
 * then address an entry by the lower-cased user name. The libsecret calls are synchronous, so the
 * calling thread waits for the service. Errors are freed here and reach the caller only as a plain
 * false or an empty result.
 */
#include "core/SecretStore.h"

#include <libsecret/secret.h>

#include <algorithm>
#include <cctype>

namespace {

const SecretSchema* PasswordSchema()
{
    // The attribute list ends at the null name. With SECRET_SCHEMA_NONE the schema name takes part
    // in matching, so changing it or "user" would leave stored passwords unfound.
    static const SecretSchema schema = {"net.talvera.Client.LoginPassword",
                                        SECRET_SCHEMA_NONE,
                                        {{"user", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
                                        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    return &schema;
}

// User names are matched without case everywhere in the login window.
std::string UserKey(const std::string& username)
{
    std::string key = username;
    // tolower requires a value in the range of unsigned char, hence the parameter type. "Anna" and
    // "ANNA" both give "anna".
    std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return std::tolower(c); });
    return key;
}

class CLibSecretStore : public CSecretStore
{
public:
    bool IsAvailable() override
    {
        // The first answer, yes or no, is kept for the life of the object.
        if (m_Checked)
            return m_Available;
        m_Checked = true;
        GError* error = nullptr;
        SecretService* service = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &error);
        m_Available = service != nullptr && error == nullptr;
        if (error)
            g_error_free(error);
        // The service was fetched only as a probe, so its reference is given back at once.
        if (service)
            g_object_unref(service);
        return m_Available;
    }

    bool Store(const std::string& username, const std::string& password) override
    {
        if (!IsAvailable())
            return false;
        GError* error = nullptr;
        const std::string label = "Talvera IM password of " + username;
        // The attributes are name and value pairs ended by a null. Storing again under the same
        // user key updates the existing entry, so a changed password does not leave a second one.
        const gboolean stored = secret_password_store_sync(PasswordSchema(), SECRET_COLLECTION_DEFAULT, label.c_str(),
                                                           password.c_str(), nullptr, &error, "user",
                                                           UserKey(username).c_str(), nullptr);
        if (error) {
            g_error_free(error);
            return false;
        }
        return stored;
    }

    std::optional<std::string> Lookup(const std::string& username) override
    {
        if (!IsAvailable())
            return std::nullopt;
        GError* error = nullptr;
        gchar* found =
            secret_password_lookup_sync(PasswordSchema(), nullptr, &error, "user", UserKey(username).c_str(), nullptr);
        if (error)
            g_error_free(error);
        // An unknown user gives null without an error; a failed lookup ends here as well.
        if (!found)
            return std::nullopt;
        // Copied first, because secret_password_free wipes the buffer before releasing it.
        std::string password(found);
        secret_password_free(found);
        return password;
    }

    bool Remove(const std::string& username) override
    {
        // Counts as done, whereas Store reports false in the same situation.
        if (!IsAvailable())
            return true;
        GError* error = nullptr;
        secret_password_clear_sync(PasswordSchema(), nullptr, &error, "user", UserKey(username).c_str(), nullptr);
        // Only an error is a failure: removing a user without a stored password also returns true.
        if (error) {
            g_error_free(error);
            return false;
        }
        return true;
    }

private:
    bool m_Checked = false;
    bool m_Available = false;
};

std::unique_ptr<CSecretStore>& Installed()
{
    static std::unique_ptr<CSecretStore> store;
    return store;
}

} // namespace

CSecretStore& GetSecretStore()
{
    std::unique_ptr<CSecretStore>& store = Installed();
    // Also applies after SetSecretStore was given null: the next call creates a new default store,
    // which checks availability afresh.
    if (!store)
        store = std::make_unique<CLibSecretStore>();
    return *store;
}

std::unique_ptr<CSecretStore> SetSecretStore(std::unique_ptr<CSecretStore> store)
{
    // Ownership of the old store passes to the caller, who can put it back later. References from
    // GetSecretStore to it remain valid only as long as the caller keeps it.
    std::unique_ptr<CSecretStore> previous = std::move(Installed());
    Installed() = std::move(store);
    return previous;
}
