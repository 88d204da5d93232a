/*
 * Manages the user's own contact icon and the settings for keeping and showing contacts' icons.
 * Settings store the icon's path and times, not its pixels, so Load reads the picture again from
 * its file. SetOwnIconFile, ClearOwnIcon and Load keep picture, path, file time and change time in
 * step. When there is no own icon, the placeholder picture stands in, with an empty path and both
 * times 0.
 */
#include "core/BuddyIconsPreferences.h"

#include <wx/confbase.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/log.h>

#include "core/PreferenceReading.h"
#include "core/TextConversions.h"

namespace
{

// Gives 0 when no valid time is available, the same value that Load takes as "no earlier time
// known".
long FileModificationTime(const wxString& file)
{
    const wxDateTime modified = wxFileName(file).GetModificationTime();
    return modified.IsValid() ? static_cast<long>(modified.GetTicks()) : 0;
}

} // namespace

CBuddyIconsPreferences::CBuddyIconsPreferences(const CPreferenceContext& context) : m_Context(context)
{
    ResetDefaults();
}

wxImage CBuddyIconsPreferences::GetMissingIconImage()
{
    // A plain grey square with a darker frame.
    wxImage image(kIconSize, kIconSize);
    image.SetRGB(wxRect(0, 0, kIconSize, kIconSize), 96, 96, 96);
    // Starting at 2 and spanning 60 of the 64 pixels, the lighter square leaves a frame two pixels
    // wide on every side.
    image.SetRGB(wxRect(2, 2, kIconSize - 4, kIconSize - 4), 208, 208, 208);
    return image;
}

wxString CBuddyIconsPreferences::GetDefaultIconStoreFolder() const
{
    return m_Context.DefaultFolder("ContactIcons");
}

wxString CBuddyIconsPreferences::GetIconStoreFolder() const
{
    if (m_IconStore.empty())
        return wxString();
    // DirName takes the whole text as a folder; otherwise the last part of "/a/icons" would be
    // taken for a file name and dropped from the path.
    wxFileName folder = wxFileName::DirName(m_IconStore);
    return folder.GetPathWithSep(wxPATH_NATIVE);
}

void CBuddyIconsPreferences::ResetDefaults()
{
    m_OwnIcon = GetMissingIconImage();
    m_OwnIconFile.clear();
    m_LastUpdated = 0;
    m_FileTime = 0;
    m_OnList = ShowAlways;
    m_IconStore = GetDefaultIconStoreFolder();
    // Depends on the folder set just above: icons are kept by default only when the default folder
    // exists.
    m_StoreIcons = !m_IconStore.empty();
}

// A value outside 0 to 2 is ignored and the old one stays, whereas Load turns such a value into
// ShowAlways.
void CBuddyIconsPreferences::SetOnList(int onList)
{
    if (onList >= ShowAlways && onList <= ShowNever)
        m_OnList = onList;
}

wxImage CBuddyIconsPreferences::LoadIconImage(const wxString& file)
{
    if (file.empty() || !wxFileExists(file))
        return wxImage();
    wxLogNull noLog; // a broken image file is handled by the caller
    wxImage image;
    if (!image.LoadFile(file, wxBITMAP_TYPE_ANY) || !image.IsOk())
        return wxImage();
    return ScaleImageToIconSize(image, kIconSize, 0, true, false);
}

bool CBuddyIconsPreferences::SetOwnIconFile(const wxString& file, std::time_t now)
{
    // The image is loaded and checked before any member changes, so a failure leaves the previous
    // icon complete.
    const wxImage image = LoadIconImage(file);
    if (!image.IsOk())
        return false;
    m_OwnIcon = image;
    m_OwnIconFile = file;
    m_FileTime = FileModificationTime(file);
    m_LastUpdated = static_cast<long>(now);
    return true;
}

void CBuddyIconsPreferences::ClearOwnIcon()
{
    m_OwnIcon = GetMissingIconImage();
    m_OwnIconFile.clear();
    m_FileTime = 0;
    m_LastUpdated = 0;
}

bool CBuddyIconsPreferences::Load(wxConfigBase& config)
{
    long storedFileTime = 0;
    {
        CConfigGroupScope scope(config, GetGroupName());
        // Cleared first so that the path from an earlier load cannot survive when the settings
        // hold none.
        m_OwnIconFile.clear();
        ReadPreferencePath(config, m_Context, "BuddyIconLocation", m_OwnIconFile);
        ReadPreferencePath(config, m_Context, "StoreBuddyIconsLocation", m_IconStore);
        config.Read("BuddyIconLastUpdated", &m_LastUpdated, m_LastUpdated);
        config.Read("BuddyIconModTime", &storedFileTime, 0L);
        config.Read("StoreBuddyIcons", &m_StoreIcons, m_StoreIcons);
        ReadInt(config, "OnList", m_OnList);
    }
    if (m_LastUpdated < 0)
        m_LastUpdated = 0;
    if (m_OnList < ShowAlways || m_OnList > ShowNever)
        m_OnList = ShowAlways;

    const wxImage image = LoadIconImage(m_OwnIconFile);
    if (image.IsOk()) {
        m_OwnIcon = image;
        // With 1000 stored and 2000 found on the file, the change time becomes now; the next Save
        // stores 2000, so later loads do not mark the icon again. A stored 0 gives nothing to
        // compare with and leaves the change time alone.
        m_FileTime = FileModificationTime(m_OwnIconFile);
        // The file was edited since the last run: other clients must fetch the icon again.
        if (m_FileTime != storedFileTime && storedFileTime != 0)
            m_LastUpdated = static_cast<long>(std::time(nullptr));
    } else {
        // Missing or no readable image: the user has no own icon.
        ClearOwnIcon();
    }

    // A store folder that has disappeared is replaced by the default one, and the choice to store
    // icons is kept. Only when there is no default folder either is storing switched off.
    if (m_IconStore.empty() || !wxDirExists(m_IconStore)) {
        m_IconStore = GetDefaultIconStoreFolder();
        if (m_IconStore.empty())
            m_StoreIcons = false;
    }
    return true;
}

bool CBuddyIconsPreferences::Save(wxConfigBase& config) const
{
    CConfigGroupScope scope(config, GetGroupName());
    config.Write("BuddyIconLocation", m_Context.PathToConfig(m_OwnIconFile));
    // Writes the time seen when the icon was last loaded or set, without asking the file again, so
    // an edit made since then is still noticed at the next load.
    config.Write("BuddyIconModTime", m_FileTime);
    config.Write("BuddyIconLastUpdated", m_LastUpdated);
    config.Write("StoreBuddyIcons", m_StoreIcons);
    config.Write("StoreBuddyIconsLocation", m_Context.PathToConfig(m_IconStore));
    config.Write("OnList", static_cast<long>(m_OnList));
    return true;
}
