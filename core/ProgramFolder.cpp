/*
 * Holds two process-wide values behind plain setters and getters, with no locking of their own.
 */
#include "core/ProgramFolder.h"

namespace {

std::string& ProgramFolderText()
{
    static std::string folder;
    return folder;
}

bool g_SettingsWithProgram = false;

} // namespace

void SetProgramFolder(const std::string& folder)
{
    std::string& stored = ProgramFolderText();
    stored = folder;
    // Stops at one character, so "/" stays "/" while "/opt/app//" becomes "/opt/app".
    while (stored.size() > 1 && stored.back() == '/')
        stored.pop_back();
}

const std::string& GetProgramFolder()
{
    return ProgramFolderText();
}

void SetSettingsWithProgram(bool withProgram)
{
    g_SettingsWithProgram = withProgram;
}

bool GetSettingsWithProgram()
{
    return g_SettingsWithProgram;
}
