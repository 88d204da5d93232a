#include "core/SettingsStore.h"

#include "core/InstallationConfig.h"

#include <wx/fileconf.h>
#include <wx/log.h>
#include <wx/sstream.h>
#include <wx/utils.h>

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>

namespace {

// Creates each missing folder of an absolute path, private to the user as XDG asks.
void MakeFolders(const std::string& path)
{
    for (std::size_t slash = path.find('/', 1); ; slash = path.find('/', slash + 1)) {
        const std::string part = path.substr(0, slash);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return;
        if (slash == std::string::npos)
            return;
    }
}

std::string HomeFolder()
{
    std::string home = wxGetHomeDir().utf8_string();
    while (home.size() > 1 && home.back() == '/')
        home.pop_back();
    return home == "/" ? std::string() : home;
}

} // namespace

std::string GetUserConfigFolder()
{
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    if (configHome && configHome[0] == '/')
        return configHome;
    const std::string home = HomeFolder();
    return home.empty() ? std::string() : home + "/.config";
}

std::string GetUserStorePath()
{
    const std::string folder = GetUserConfigFolder();
    return folder.empty() ? std::string() : folder + "/talvera/talvera.conf";
}

std::string GetHomeSettingsFilePath()
{
    const std::string home = HomeFolder();
    return home.empty() ? std::string() : home + "/" + kSettingsFileName;
}

std::unique_ptr<wxFileConfig> OpenSettingsFile(const std::string& localPath, const std::string& globalPath)
{
    long style = wxCONFIG_USE_LOCAL_FILE;
    if (!globalPath.empty())
        style |= wxCONFIG_USE_GLOBAL_FILE;
    // Lines the parser skips are reported through the log, which would open dialogs.
    wxLogNull noLog;
    auto store = std::make_unique<wxFileConfig>(wxEmptyString, wxEmptyString, wxString::FromUTF8(localPath),
                                                wxString::FromUTF8(globalPath), style);
    // Values are the user's own text ("$5 off" in an away message stays as it is).
    store->SetExpandEnvVars(false);
    // Stored passwords and keys live here.
    store->SetUmask(0077);
    store->SetPath("/");
    return store;
}

std::unique_ptr<wxConfigBase> CSettingsStoreFactory::OpenUserStore()
{
    const std::string path = GetUserStorePath();
    if (path.empty())
        return nullptr;
    MakeFolders(path.substr(0, path.rfind('/')));
    return OpenSettingsFile(path);
}

std::unique_ptr<wxConfigBase> CSettingsStoreFactory::OpenHomeFileStore()
{
    const std::string path = GetHomeSettingsFilePath();
    if (path.empty())
        return nullptr;
    // A relative global name is taken from the system's configuration folder (/etc).
    return OpenSettingsFile(path, kSettingsFileName);
}

std::unique_ptr<wxConfigBase> CSettingsStoreFactory::OpenProgramFolderStore(const std::string& programFolder)
{
    if (programFolder.empty())
        return nullptr;
    return OpenSettingsFile(programFolder + "/" + kSettingsFileName);
}

CSettingsStoreChoice ChooseSettingsStore(ISettingsStoreFactory& factory, bool withProgram,
                                         const std::string& programFolder)
{
    CSettingsStoreChoice choice;
    if (withProgram && !programFolder.empty()) {
        choice.m_Store = factory.OpenProgramFolderStore(programFolder);
        if (choice.m_Store) {
            choice.m_Location = ESettingsLocation::ProgramFolder;
            choice.m_Store->SetPath("/");
            return choice;
        }
    }
    std::unique_ptr<wxConfigBase> userStore = factory.OpenUserStore();
    if (userStore) {
        userStore->SetPath("/");
        ReadNumericFlag(*userStore, "ForceFile", choice.m_ForceFile);
    }
    if (choice.m_ForceFile) {
        choice.m_Store = factory.OpenHomeFileStore();
        if (choice.m_Store) {
            choice.m_Location = ESettingsLocation::HomeFile;
            choice.m_Store->SetPath("/");
            return choice;
        }
    }
    if (!userStore) {
        // Neither a home folder nor a configuration folder: settings last as long as the process.
        wxStringInputStream empty(wxEmptyString);
        userStore = std::make_unique<wxFileConfig>(empty);
        userStore->SetExpandEnvVars(false);
    }
    choice.m_Store = std::move(userStore);
    choice.m_Location = ESettingsLocation::UserStore;
    return choice;
}
