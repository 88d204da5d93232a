#pragma once
// "Theme Preferences": which icon theme an account uses. A theme is a zip archive of images
// in the themes folder, named by its base name (no folder, no ".zip"); "RandomTheme" picks
// one of the folder's archives at every load.

#include <wx/string.h>

#include "core/PreferenceGroup.h"
#include "core/ThemeImages.h"

// The group also holds the theme's 79 images and hands out the icons made from them
// (CThemeImages); Load loads the named or randomly picked archive, ResetDefaults the built-in
// images.
class CThemePreferences : public CPreferenceGroup, public CThemeImages
{
public:
    explicit CThemePreferences(const CPreferenceContext& context);
    // A copy takes every field; the preferences window keeps one as its working copy.
    CThemePreferences(const CThemePreferences&) = default;
    CThemePreferences& operator=(const CThemePreferences&) = default;

    wxString GetGroupName() const override { return "Theme Preferences"; }
    void ResetDefaults() override;
    bool Load(wxConfigBase& config) override;
    bool Save(wxConfigBase& config) const override;

    // The program's "Themes" folder in native form; empty when it does not exist.
    wxString GetDefaultThemeDirectory() const;
    // The full path of the archive of a theme name in the themes folder; empty when the name
    // is not a plain base name (it must not lead out of the folder).
    wxString GetThemeArchivePath(const wxString& name) const;
    // Sets the theme name to a randomly chosen archive of the themes folder; false (and the
    // name unchanged) when the folder holds no archive.
    bool PickRandomTheme();
    // Loads the theme archive of that name from the themes folder (ThemeLoading.cpp): true
    // when at least one image was taken; the name is then kept as the theme name. Every slot
    // the archive does not fill holds its built-in image, whatever the result. A missing
    // archive keeps the stored name (the next load tries again); one that is no zip archive
    // or has no entries empties it.
    bool SetThemeFromZip(const wxString& name);

    // A theme name is a file's base name: not empty, no separator, not "." or "..".
    static bool IsValidThemeName(const wxString& name);

    bool IsRandomTheme() const { return m_RandomTheme; }
    const wxString& GetZipFileName() const { return m_ZipFileName; }
    const wxString& GetThemeDirectory() const { return m_ThemeDirectory; }

    // Written directly by the Themes page.
    bool m_RandomTheme = false;
    wxString m_ZipFileName;    // empty: the built-in images
    wxString m_ThemeDirectory; // folder of the theme archives

private:
    const CPreferenceContext* m_Context;
};
