#pragma once
// Where the user's settings live. Start-up chooses one store (ChooseSettingsStore) and makes it
// the program-wide wxConfigBase (wxConfigBase::Set); everything else uses wxConfigBase::Get()
// and never opens a store of its own. The three places:
//  - the user store (default): "$XDG_CONFIG_HOME/talvera/talvera.conf", or
//    "~/.config/talvera/talvera.conf" when that variable is unset or not an absolute path;
//  - the home-folder file, when the user store's root key "ForceFile" is set: "~/Talvera.ini",
//    with "/etc/Talvera.ini" as a read-only global file under it;
//  - the file beside the program, when the installation file's "WithProgram" is set:
//    "<program folder>/Talvera.ini"; "ForceFile" is then not consulted.
// Every store is a wxFileConfig that expands no environment variables in values and creates its
// file readable by the user only. The factory interface lets tests choose with fakes.
//
// A store's file is written whole or not at all (a new file renamed over the old one, through the
// file layer, core/FileLayer.h), so a crash or a full disk in the middle of a write cannot cut it
// short. A file that does not read cleanly (lines the parser skips, bytes that are no text, a last
// line without its end) is kept beside it as "<file>.damaged" before anything is written over it,
// and the choice says so (m_DamagedCopy), for start-up to tell the user once.

#include <wx/config.h>

#include <memory>
#include <string>

class wxFileConfig;

enum class ESettingsLocation
{
    UserStore,
    HomeFile,
    ProgramFolder
};

inline constexpr char kSettingsFileName[] = "Talvera.ini";

class ISettingsStoreFactory
{
public:
    virtual ~ISettingsStoreFactory() = default;
    virtual std::unique_ptr<wxConfigBase> OpenUserStore() = 0;
    virtual std::unique_ptr<wxConfigBase> OpenHomeFileStore() = 0;
    virtual std::unique_ptr<wxConfigBase> OpenProgramFolderStore(const std::string& programFolder) = 0;
};

// The real stores, at the paths above (the environment is read on every call).
class CSettingsStoreFactory : public ISettingsStoreFactory
{
public:
    std::unique_ptr<wxConfigBase> OpenUserStore() override;
    std::unique_ptr<wxConfigBase> OpenHomeFileStore() override;
    std::unique_ptr<wxConfigBase> OpenProgramFolderStore(const std::string& programFolder) override;
};

struct CSettingsStoreChoice
{
    std::unique_ptr<wxConfigBase> m_Store; // positioned at "/"
    ESettingsLocation m_Location = ESettingsLocation::UserStore;
    bool m_ForceFile = false; // the user store's "ForceFile"; false when "WithProgram" decided
    // Where the chosen store's file went when it did not read cleanly; else empty.
    std::string m_DamagedCopy;
};

// With "WithProgram" and a known program folder the file beside the program, else the home
// file when the user store says "ForceFile", else the user store itself.
CSettingsStoreChoice ChooseSettingsStore(ISettingsStoreFactory& factory, bool withProgram,
                                         const std::string& programFolder);

// "$XDG_CONFIG_HOME" when absolute, else "$HOME/.config"; empty when neither is known.
std::string GetUserConfigFolder();
std::string GetUserStorePath();
std::string GetHomeSettingsFilePath();

// A settings file at an absolute path (and an optional read-only global file), set up the way
// every store of the program is.
std::unique_ptr<wxFileConfig> OpenSettingsFile(const std::string& localPath,
                                               const std::string& globalPath = std::string());
// Where the file of a store that OpenSettingsFile made was kept because it did not read cleanly;
// empty when it read cleanly or the store is of another kind.
std::string GetDamagedSettingsCopy(const wxConfigBase& store);

// The text the user is told once about a damaged settings file kept at `copy`.
wxString FormatDamagedSettingsText(const std::string& copy);
extern const char* const kDamagedSettingsCaption;
