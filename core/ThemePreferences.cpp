/*
 * Keeps an account's choice of icon theme as a folder, an archive name and a random flag, and
 * turns it into loaded images. Load reads the three values, replaces an unusable folder, drops a
 * name that could leave it, lets the random pick replace the name and only then opens the archive.
 * Both the stored and the picked name become a path through GetThemeArchivePath, which tests them
 * again.
 */
#include "core/ThemePreferences.h"

#include <cryptopp/osrng.h>

#include <wx/arrstr.h>
#include <wx/confbase.h>
#include <wx/dir.h>
#include <wx/filefn.h>
#include <wx/filename.h>

#include "core/PreferenceReading.h"

CThemePreferences::CThemePreferences(const CPreferenceContext& context) : m_Context(&context)
{
    // Needs m_Context already set, because the default folder is asked of it. The context is not
    // owned and must outlive this object and its copies.
    ResetDefaults();
}

wxString CThemePreferences::GetDefaultThemeDirectory() const
{
    return m_Context->DefaultFolder("Themes");
}

void CThemePreferences::ResetDefaults()
{
    m_ZipFileName.clear();
    m_RandomTheme = false;
    m_ThemeDirectory = GetDefaultThemeDirectory();
    LoadDefaultImages();
}

bool CThemePreferences::IsValidThemeName(const wxString& name)
{
    if (name.empty() || name == "." || name == "..")
        return false;
    // Both slashes are refused on every platform, while inner dots are fine: "Blue.v2" passes.
    return !name.Contains("/") && !name.Contains("\\") && !name.Contains(wxFileName::GetPathSeparator());
}

wxString CThemePreferences::GetThemeArchivePath(const wxString& name) const
{
    if (!IsValidThemeName(name) || m_ThemeDirectory.empty())
        return wxString();
    return m_ThemeDirectory + wxFileName::GetPathSeparator() + name + ".zip";
}

bool CThemePreferences::Load(wxConfigBase& config)
{
    {
        CConfigGroupScope scope(config, GetGroupName());
        ReadPreferencePath(config, *m_Context, "ThemeDirectory", m_ThemeDirectory);
        ReadPlainText(config, "ZipFileName", m_ZipFileName);
        if (m_ThemeDirectory.empty() || !wxDirExists(m_ThemeDirectory)) {
            const wxString defaultDirectory = GetDefaultThemeDirectory();
            if (!defaultDirectory.empty())
                m_ThemeDirectory = defaultDirectory;
        }
        config.Read("RandomTheme", &m_RandomTheme, m_RandomTheme);
    }
    // A stored name is only ever a base name; anything else would reach outside the folder.
    if (!m_ZipFileName.empty() && !IsValidThemeName(m_ZipFileName))
        m_ZipFileName.clear();
    // A failed pick leaves the stored name, so that theme is loaded instead.
    if (m_RandomTheme)
        PickRandomTheme();
    if (!m_ZipFileName.empty())
        SetThemeFromZip(m_ZipFileName);
    return true;
}

bool CThemePreferences::Save(wxConfigBase& config) const
{
    CConfigGroupScope scope(config, GetGroupName());
    config.Write("ZipFileName", m_ZipFileName);
    config.Write("ThemeDirectory", m_Context->PathToConfig(m_ThemeDirectory));
    config.Write("RandomTheme", m_RandomTheme);
    return true;
}

bool CThemePreferences::PickRandomTheme()
{
    if (m_ThemeDirectory.empty() || !wxDirExists(m_ThemeDirectory))
        return false;
    wxArrayString archives;
    wxDir::GetAllFiles(m_ThemeDirectory, &archives, "*.zip", wxDIR_FILES);
    if (archives.empty())
        return false;
    size_t index = 0;
    try {
        CryptoPP::AutoSeededRandomPool random;
        // Both bounds are inclusive: three archives give 0 to 2. The empty check above keeps
        // size() - 1 from wrapping round.
        index = random.GenerateWord32(0, static_cast<CryptoPP::word32>(archives.size() - 1));
    } catch (const CryptoPP::Exception&) {
        return false; // no system randomness: keep the stored theme
    }
    // Drops the folder and the last extension, so "Blue.v2.zip" gives "Blue.v2";
    // GetThemeArchivePath puts ".zip" back.
    m_ZipFileName = wxFileName(archives[index]).GetName();
    return true;
}
