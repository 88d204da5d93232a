/*
 * Checks how the theme settings travel between a settings file and a theme object, and how the
 * themes folder is chosen. Each test works in a temporary program folder, where a Themes folder
 * exists only if the test makes one; that decides whether there is a default to fall back on.
 * Settings are written directly or by saving one object, then read by loading another, so no value
 * can survive merely in memory. Real archives are needed only for the random pick.
 */
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include <wx/ffile.h>
#include <wx/image.h>
#include <wx/mstream.h>
#include <wx/wfstream.h>
#include <wx/zipstrm.h>

#include "core/ThemePreferences.h"
#include "tests/core/GroupTestSupport.h"

namespace
{

// A theme archive that loads: one 16-pixel picture for a known slot.
void WriteThemeArchive(const wxString& path)
{
    wxImage image(16, 16);
    image.SetRGB(wxRect(0, 0, 16, 16), 40, 120, 200);
    wxMemoryOutputStream png;
    image.SaveFile(png, wxBITMAP_TYPE_PNG);
    std::vector<char> bytes(png.GetLength());
    png.CopyTo(bytes.data(), bytes.size());
    wxFFileOutputStream file(path);
    wxZipOutputStream zip(file);
    zip.PutNextEntry("contactonline.png");
    zip.Write(bytes.data(), bytes.size());
    zip.Close();
}

// The program folder is the temporary folder itself, so the default themes folder is the Themes
// folder inside it.
class ThemePreferencesTest : public ::testing::Test
{
protected:
    ThemePreferencesTest() { m_Context.m_ProgramFolder = m_Folder.Path(); }

    GroupTest::CTempFolder m_Folder;
    // Initialised from m_Folder, which therefore has to be declared before it.
    wxString m_File = m_Folder.File("settings.ini");
    CPreferenceContext m_Context;
};

TEST_F(ThemePreferencesTest, DefaultsWithAndWithoutAThemesFolder)
{
    auto config = GroupTest::OpenSettings(m_File);
    CThemePreferences noFolder(m_Context);
    noFolder.Load(*config);
    EXPECT_FALSE(noFolder.IsRandomTheme());
    EXPECT_EQ(noFolder.GetZipFileName(), "");
    EXPECT_EQ(noFolder.GetThemeDirectory(), "");

    // Made only after the first object was checked. The second one finds the folder on
    // construction, without a load.
    const wxString themes = m_Folder.Folder("Themes");
    CThemePreferences withFolder(m_Context);
    EXPECT_EQ(withFolder.GetThemeDirectory(), themes);
    EXPECT_EQ(withFolder.GetDefaultThemeDirectory(), themes);
}

TEST_F(ThemePreferencesTest, RoundTripChangesEveryKey)
{
    auto config = GroupTest::OpenSettings(m_File);
    const wxString own = m_Folder.Folder("my themes");
    CThemePreferences saved(m_Context);
    saved.m_ThemeDirectory = own;
    saved.m_ZipFileName = "Blue Sky";
    saved.Save(*config);
    // Save and Load both have to leave the settings at this path, since callers go on using
    // relative keys.
    EXPECT_EQ(config->GetPath(), "/Preferences");
    // Reopening makes the values pass through the file, so the new object cannot read them from
    // the old settings object.
    config = GroupTest::Reopen(std::move(config), m_File);
    CThemePreferences loaded(m_Context);
    loaded.Load(*config);
    EXPECT_EQ(config->GetPath(), "/Preferences");
    EXPECT_EQ(loaded.GetThemeDirectory(), own);
    EXPECT_EQ(loaded.GetZipFileName(), "Blue Sky");
    EXPECT_FALSE(loaded.IsRandomTheme());
    EXPECT_EQ(loaded.GetThemeArchivePath("Blue Sky"), own + "/Blue Sky.zip");

    CThemePreferences copy = loaded;
    EXPECT_EQ(copy.GetZipFileName(), "Blue Sky");
    EXPECT_EQ(copy.GetThemeDirectory(), own);
}

TEST_F(ThemePreferencesTest, MissingFolderAndNamesThatLeaveIt)
{
    auto config = GroupTest::OpenSettings(m_File);
    config->Write("Theme Preferences/ThemeDirectory", m_Folder.File("deleted"));
    // Loading drops a name that would lead out of the themes folder and leaves it empty.
    config->Write("Theme Preferences/ZipFileName", "../../etc/secret");
    {
        CThemePreferences theme(m_Context);
        theme.Load(*config);
        EXPECT_EQ(theme.GetThemeDirectory(), m_Folder.File("deleted")); // no default to fall back on
        EXPECT_EQ(theme.GetZipFileName(), "");
    }
    // The same settings again, but now a default exists, so the missing stored folder is replaced
    // by it.
    const wxString themes = m_Folder.Folder("Themes");
    CThemePreferences theme(m_Context);
    theme.Load(*config);
    EXPECT_EQ(theme.GetThemeDirectory(), themes);

    // Both kinds of slash are refused on every platform. A dot within a name is fine, as Blue.old
    // shows; only the names "." and ".." are not.
    for (const char* name : {"", ".", "..", "a/b", "a\\b", "../x"})
        EXPECT_FALSE(CThemePreferences::IsValidThemeName(name)) << name;
    EXPECT_TRUE(CThemePreferences::IsValidThemeName("Blue.old"));
    EXPECT_EQ(theme.GetThemeArchivePath("../x"), "");
}

TEST_F(ThemePreferencesTest, RandomThemePicksOneOfTheFoldersArchives)
{
    const wxString themes = m_Folder.Folder("Themes");
    for (const char* name : {"One.zip", "Two.zip", "Three.zip"})
        WriteThemeArchive(themes + "/" + name);
    // Two things that must not be picked: a file with another extension, and a folder whose name
    // ends like an archive.
    wxFFile(themes + "/notes.txt", "w").Write("x");
    wxFileName::Mkdir(themes + "/Folder.zip");
    auto config = GroupTest::OpenSettings(m_File);
    config->Write("Theme Preferences/RandomTheme", true);
    // No archive has this name, so it would show up in the picked set if the stored name were
    // used.
    config->Write("Theme Preferences/ZipFileName", "Old");
    std::set<wxString> picked;
    // With even picks, the chance that 60 rounds miss one of the three is about 3 * (2/3)^60, less
    // than one in ten billion.
    for (int i = 0; i < 60; ++i) {
        CThemePreferences theme(m_Context);
        theme.Load(*config);
        picked.insert(theme.GetZipFileName());
    }
    EXPECT_EQ(picked, (std::set<wxString> {"One", "Two", "Three"}));

    CThemePreferences theme(m_Context);
    theme.Load(*config);
    theme.Save(*config);
    EXPECT_EQ(config->Read("Theme Preferences/ZipFileName", ""), theme.GetZipFileName());

    // An empty folder leaves the stored name alone.
    const wxString empty = m_Folder.Folder("empty");
    // The random theme is still switched on here, but there is nothing to pick from.
    config->Write("Theme Preferences/ThemeDirectory", empty);
    config->Write("Theme Preferences/ZipFileName", "Old");
    CThemePreferences none(m_Context);
    none.Load(*config);
    EXPECT_EQ(none.GetZipFileName(), "Old");
}

} // namespace
