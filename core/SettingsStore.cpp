#include "core/SettingsStore.h"

#include "core/FileLayer.h"
#include "core/InstallationConfig.h"

#include <wx/fileconf.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/sstream.h>
#include <wx/utils.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <sys/stat.h>

const char* const kDamagedSettingsCaption = "Error: Settings Not Read";

namespace {

// Counts what the parser of a settings file reports instead of showing it (the log would open
// dialogs); reports about the read-only global file do not count.
class CParseProblems : public wxLog
{
public:
    explicit CParseProblems(const std::string& globalPath) : m_GlobalPath(wxString::FromUTF8(globalPath)) {}
    int m_Count = 0;

protected:
    void DoLogRecord(wxLogLevel level, const wxString& message, const wxLogRecordInfo&) override
    {
        if (level <= wxLOG_Warning && (m_GlobalPath.empty() || !message.Contains(m_GlobalPath)))
            ++m_Count;
    }

private:
    wxString m_GlobalPath;
};

// A settings store over a file that is written whole or not at all. wxFileConfig would remove the
// old file before renaming the new one into place, and write it unsynced.
class CSettingsFile : public wxFileConfig
{
public:
    CSettingsFile(const std::string& localPath, const std::string& globalPath, long style, std::string onDisk)
        : wxFileConfig(wxEmptyString, wxEmptyString, wxString::FromUTF8(localPath), wxString::FromUTF8(globalPath),
                       style),
          m_Path(localPath), m_OnDisk(std::move(onDisk))
    {
    }
    // The base's destructor would write the file its own way: this one writes first, and leaves it
    // nothing to write.
    ~CSettingsFile() override { Flush(); }

    bool Flush(bool = false) override
    {
        wxMemoryOutputStream stream;
        // Save writes every line, whatever changed, and marks the store as written.
        if (!Save(stream))
            return false;
        std::string bytes(stream.GetLength(), '\0');
        stream.CopyTo(&bytes[0], bytes.size());
        if (bytes == m_OnDisk)
            return true;
        if (ReplaceWholeFile(m_Path, bytes, 0600) != 0)
            return false;
        m_OnDisk = std::move(bytes);
        return true;
    }

    std::string m_DamagedCopy;

private:
    std::string m_Path;
    std::string m_OnDisk;
};

std::optional<std::string> ReadWholeFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// A copy of the bytes at the first free "<path>.damaged", "<path>.2.damaged", ...; empty when none
// could be made.
std::string KeepDamaged(const std::string& path, const std::string& bytes)
{
    for (int number = 1; number <= 100; ++number) {
        const std::string copy = path + (number == 1 ? std::string() : "." + std::to_string(number)) + ".damaged";
        struct stat info {};
        if (::lstat(copy.c_str(), &info) == 0)
            continue;
        return ReplaceWholeFile(copy, bytes, 0600) == 0 ? copy : std::string();
    }
    return std::string();
}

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
    const std::optional<std::string> onDisk = ReadWholeFile(localPath);
    CParseProblems problems(globalPath);
    wxLog* previous = wxLog::SetActiveTarget(&problems);
    const bool wasEnabled = wxLog::EnableLogging(true);
    auto store = std::make_unique<CSettingsFile>(localPath, globalPath, style, onDisk.value_or(std::string()));
    wxLog::EnableLogging(wasEnabled);
    wxLog::SetActiveTarget(previous);
    // What the parser skipped, or a last line without its end (the file was cut short), would be
    // lost at the next write: the file is kept as it was first.
    const bool cutShort = onDisk && !onDisk->empty() && onDisk->back() != '\n';
    if (onDisk && (problems.m_Count > 0 || cutShort || onDisk->find('\0') != std::string::npos))
        store->m_DamagedCopy = KeepDamaged(localPath, *onDisk);
    // Values are the user's own text ("$5 off" in an away message stays as it is).
    store->SetExpandEnvVars(false);
    // Stored passwords and keys live here.
    store->SetUmask(0077);
    store->SetPath("/");
    return store;
}

std::string GetDamagedSettingsCopy(const wxConfigBase& store)
{
    const auto* file = dynamic_cast<const CSettingsFile*>(&store);
    return file ? file->m_DamagedCopy : std::string();
}

wxString FormatDamagedSettingsText(const std::string& copy)
{
    return wxString::Format(_("Your settings file could not be read in full, so some settings are back at their "
                              "defaults. The file as it was has been kept as %s."),
                            wxString::FromUTF8(copy));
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
            choice.m_DamagedCopy = GetDamagedSettingsCopy(*choice.m_Store);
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
            choice.m_DamagedCopy = GetDamagedSettingsCopy(*choice.m_Store);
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
    choice.m_DamagedCopy = GetDamagedSettingsCopy(*choice.m_Store);
    return choice;
}
