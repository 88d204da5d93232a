// CThemePreferences' share in loading a theme: from the group's name and folder to the images.
#include "core/ThemePreferences.h"

bool CThemePreferences::SetThemeFromZip(const wxString& name)
{
    // An invalid name (one that would leave the folder) is treated like a missing archive.
    switch (LoadThemeArchive(GetThemeArchivePath(name))) {
    case EThemeArchiveResult::Loaded:
        m_ZipFileName = name;
        return true;
    case EThemeArchiveResult::Unreadable:
        m_ZipFileName.clear();
        return false;
    case EThemeArchiveResult::Missing:
    case EThemeArchiveResult::NoImages:
        break;
    }
    return false;
}
