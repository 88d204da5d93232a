/*
 * Keeps passwords in a map keyed by lower-cased user name, so storing as "Bob" and looking up
 * "bob" meet in one entry.
 */
#include "support/FakeSecretStore.h"

#include <algorithm>
#include <cctype>

namespace {

std::string Lower(std::string text)
{
    // Taking unsigned char matters: std::tolower is undefined for negative values other than EOF.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

} // namespace

bool CFakeSecretStore::Store(const std::string& username, const std::string& password)
{
    if (!m_Available)
        return false;
    m_Secrets[Lower(username)] = password;
    return true;
}

std::optional<std::string> CFakeSecretStore::Lookup(const std::string& username)
{
    if (!m_Available)
        return std::nullopt;
    auto found = m_Secrets.find(Lower(username));
    if (found == m_Secrets.end())
        return std::nullopt;
    return found->second;
}

bool CFakeSecretStore::Remove(const std::string& username)
{
    if (m_RemoveFails)
        return false;
    // Erasing an unknown name does nothing and still counts as success.
    m_Secrets.erase(Lower(username));
    return true;
}
