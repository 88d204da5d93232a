#pragma once
// Shared by the preference group tests: a temporary folder that is removed again, and settings
// files in it that can be written, flushed and read back by a fresh configuration object.

#include <cstdlib>
#include <memory>
#include <string>

#include <wx/fileconf.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/string.h>

#include "core/PreferenceGroup.h"

namespace GroupTest
{

class CTempFolder
{
public:
    CTempFolder()
    {
        char pattern[] = "/tmp/talvera-groups-XXXXXX";
        const char* made = mkdtemp(pattern);
        m_Path = made ? wxString(made) : wxString();
    }
    ~CTempFolder()
    {
        if (!m_Path.empty())
            wxFileName::Rmdir(m_Path, wxPATH_RMDIR_RECURSIVE);
    }
    CTempFolder(const CTempFolder&) = delete;
    CTempFolder& operator=(const CTempFolder&) = delete;

    const wxString& Path() const { return m_Path; }
    // A sub-folder, created when asked.
    wxString Folder(const wxString& name, bool create = true) const
    {
        const wxString path = m_Path + "/" + name;
        if (create)
            wxFileName::Mkdir(path, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
        return path;
    }
    wxString File(const wxString& name) const { return m_Path + "/" + name; }

private:
    wxString m_Path;
};

// A settings file positioned at "/Preferences", like the store hands it to the groups.
inline std::unique_ptr<wxFileConfig> OpenSettings(const wxString& file)
{
    auto config = std::make_unique<wxFileConfig>(wxEmptyString, wxEmptyString, file, wxEmptyString,
                                                 wxCONFIG_USE_LOCAL_FILE);
    config->SetPath("/Preferences");
    return config;
}

// Writes the config to its file and opens the file again in a fresh object.
inline std::unique_ptr<wxFileConfig> Reopen(std::unique_ptr<wxFileConfig> config, const wxString& file)
{
    config->Flush();
    config.reset();
    return OpenSettings(file);
}

} // namespace GroupTest
