#pragma once
// Temporary folders and settings files for the preference tests.

#include <wx/confbase.h>
#include <wx/dir.h>
#include <wx/ffile.h>
#include <wx/fileconf.h>
#include <wx/filefn.h>
#include <wx/filename.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace PreferenceTest {

// A fresh folder below the system's temporary folder, removed with everything in it.
class CTempFolder
{
public:
    CTempFolder()
    {
        std::string pattern = (wxFileName::GetTempDir() + "/talvera-prefs-XXXXXX").ToStdString();
        if (mkdtemp(pattern.data()))
            m_Path = pattern;
    }
    ~CTempFolder()
    {
        if (!m_Path.empty())
            wxFileName::Rmdir(m_Path, wxPATH_RMDIR_RECURSIVE);
    }
    const wxString& GetPath() const { return m_Path; }
    wxString MakeFolder(const wxString& name) const
    {
        const wxString path = m_Path + "/" + name;
        wxFileName::Mkdir(path, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
        return path;
    }
    wxString MakeFile(const wxString& name) const
    {
        const wxString path = m_Path + "/" + name;
        wxFFile file(path, "w");
        file.Write("RIFF");
        return path;
    }

private:
    wxString m_Path;
};

// A settings file in a temporary folder, opened the way the program opens its stores.
class CTempSettings
{
public:
    CTempSettings() { Reopen(); }
    wxConfigBase& Get() { return *m_Config; }
    wxFileConfig& File() { return *m_Config; }
    // Writes the file and reads it back into a new config object at the root.
    void Reopen()
    {
        if (m_Config)
            m_Config->Flush();
        m_Config.reset();
        m_Config = std::make_unique<wxFileConfig>(wxString(), wxString(), m_Folder.GetPath() + "/Talvera.ini",
                                                  wxString(), wxCONFIG_USE_LOCAL_FILE);
        m_Config->SetExpandEnvVars(false);
    }
    // The number of entries anywhere in the file.
    size_t CountEntries()
    {
        const wxString path = m_Config->GetPath();
        m_Config->SetPath("/");
        const size_t count = m_Config->GetNumberOfEntries(true);
        m_Config->SetPath(path);
        return count;
    }

private:
    CTempFolder m_Folder;
    std::unique_ptr<wxFileConfig> m_Config;
};

} // namespace PreferenceTest
