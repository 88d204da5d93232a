/*
 * Header-only helpers that keep a test's files in a folder tied to the lifetime of an object and
 * report file failures through return values instead of exceptions.
 */
#pragma once
// Temporary folders, small files and environment overrides for the application tests.
#include "support/EnvironmentOverride.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace AppTest {

// A fresh private folder under /tmp, removed with everything in it.
class CTempFolder
{
public:
    CTempFolder()
    {
        std::string pattern = "/tmp/talvera-test-XXXXXX";
        // mkdtemp replaces the X's inside the string itself. If it fails, m_Path stays empty,
        // which tells the destructor that there is nothing to remove.
        if (::mkdtemp(pattern.data()))
            m_Path = pattern;
    }
    ~CTempFolder()
    {
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code error;
        if (!m_Path.empty())
            std::filesystem::remove_all(m_Path, error);
    }
    // A copy would delete the folder while the other object still uses it.
    CTempFolder(const CTempFolder&) = delete;
    CTempFolder& operator=(const CTempFolder&) = delete;

    const std::string& Path() const { return m_Path; }
    std::string operator/(const std::string& name) const { return m_Path + "/" + name; }

private:
    std::string m_Path;
};

inline bool WriteFile(const std::string& path, const std::string& text)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
    return static_cast<bool>(file);
}

inline std::optional<std::string> ReadFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    // A file that cannot be opened gives nullopt, while an empty one gives an empty string.
    if (!file)
        return std::nullopt;
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

using TestSupport::CEnvironmentOverride;

} // namespace AppTest
