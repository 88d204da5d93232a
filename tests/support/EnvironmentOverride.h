#pragma once
// Environment variables of the test process, set for the life of a scope.
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace TestSupport {

// Sets (or, with nullopt, unsets) environment variables of this process until destroyed.
class CEnvironmentOverride
{
public:
    void Set(const std::string& name, const std::optional<std::string>& value)
    {
        const char* old = std::getenv(name.c_str());
        m_Saved.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
        Apply(name, value);
    }
    ~CEnvironmentOverride()
    {
        for (auto it = m_Saved.rbegin(); it != m_Saved.rend(); ++it)
            Apply(it->first, it->second);
    }

private:
    static void Apply(const std::string& name, const std::optional<std::string>& value)
    {
        if (value)
            ::setenv(name.c_str(), value->c_str(), 1);
        else
            ::unsetenv(name.c_str());
    }

    std::vector<std::pair<std::string, std::optional<std::string>>> m_Saved;
};

} // namespace TestSupport
