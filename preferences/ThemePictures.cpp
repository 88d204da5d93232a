/*
 * Maps image control ids to pictures through one table, whose rows pair a built-in image getter
 * with the theme getter for the same picture. Both lookups go through Find, and the two id lists
 * are slices of the same table, so the order of the rows decides which window a picture belongs
 * to. A row without a bundle getter takes a separate path in both lookups.
 */
#include "preferences/ThemePictures.h"

#include "core/BuiltinImages.h"
#include "core/ThemeImages.h"
#include "layouts/PreferencesClientPagesLayouts.h"

#include <iterator>

namespace {

// One table row. The getters are stored as pointers, so a new picture needs only a new row and no
// new branch.
struct CThemePicture
{
    int m_Id;
    // The index picks the size: GetBuiltInThemePicture passes 1 for rows with a bundle and 0 for
    // the group picture.
    wxBitmap (*m_BuiltIn)(int index);
    wxIconBundle (CThemeImages::*m_Bundle)() const; // null: the group picture
};

// The previews of the Themes page, then the Window Icons dialog.
const CThemePicture kPictures[] = {
    {ID_THEMES_GROUP, &GetDefaultContactGroupImage, nullptr},
    {ID_THEMES_TALVERA, &GetDefaultContactSystemImage, &CThemeImages::GetContactTalveraIcons},
    {ID_THEMES_MESSAGED, &GetDefaultContactMessagedImage, &CThemeImages::GetMessagedIcons},
    {ID_THEMES_ALERT, &GetDefaultContactAlertImage, &CThemeImages::GetAlertIcons},
    {ID_THEMES_ONLINE, &GetDefaultContactOnlineImage, &CThemeImages::GetOnlineIcons},
    {ID_THEMES_AWAY, &GetDefaultContactAwayImage, &CThemeImages::GetAwayIcons},
    {ID_THEMES_DETACHED, &GetDefaultContactDetachedImage, &CThemeImages::GetDetachedIcons},
    {ID_THEMES_OFFLINE, &GetDefaultContactOfflineImage, &CThemeImages::GetOfflineIcons},
    {ID_THEMES_CHATTY, &GetDefaultContactChattyImage, &CThemeImages::GetChattyIcons},
    {ID_THEMES_FILE, &GetDefaultFileImage, &CThemeImages::GetFileIcons},
    {ID_THEMES_FILE_IN, &GetDefaultFileInImage, &CThemeImages::GetFileInIcons},
    {ID_THEMES_FILE_OUT, &GetDefaultFileOutImage, &CThemeImages::GetFileOutIcons},
    {ID_THEMES_FILE_MANAGER, &GetDefaultFileManagerImage, &CThemeImages::GetFileManagerIcons},
    {ID_THEMES_FILE_SHARED, &GetDefaultFileSharedImage, &CThemeImages::GetFileSharedIcons},

    {ID_WINDOW_ICONS_VOICE, &GetDefaultVoiceImage, &CThemeImages::GetVoiceIcons},
    {ID_WINDOW_ICONS_VOICE_FLASH, &GetDefaultVoiceFlashImage, &CThemeImages::GetVoiceTwoIcons},
    {ID_WINDOW_ICONS_VOICE_SETTINGS, &GetDefaultVoiceSettingsImage, &CThemeImages::GetVoiceSettingsIcons},
    {ID_WINDOW_ICONS_CONFERENCE, &GetDefaultConferenceImage, &CThemeImages::GetConferenceIcons},
    {ID_WINDOW_ICONS_PREFERENCES, &GetDefaultPreferencesImage, &CThemeImages::GetPreferencesIcons},
    {ID_WINDOW_ICONS_WHITEBOARD, &GetDefaultWhiteboardImage, &CThemeImages::GetWhiteboardIcons},
    {ID_WINDOW_ICONS_WHITEBOARD_FLASH, &GetDefaultWhiteboardFlashImage, &CThemeImages::GetWhiteboardTwoIcons},
    {ID_WINDOW_ICONS_STATUS_PROFILE, &GetDefaultStatusProfileImage, &CThemeImages::GetStatusProfileIcons},
    {ID_WINDOW_ICONS_DIRECTORY_INFO, &GetDefaultDirectoryInfoImage, &CThemeImages::GetDirectoryInfoIcons},
    {ID_WINDOW_ICONS_INFORMATION, &GetDefaultInfoImage, &CThemeImages::GetInfoIcons},
    {ID_WINDOW_ICONS_URL_HISTORY, &GetDefaultUrlHistoryImage, &CThemeImages::GetUrlHistoryIcons},
    {ID_WINDOW_ICONS_LOGS, &GetDefaultLogsImage, &CThemeImages::GetLogsIcons},
    {ID_WINDOW_ICONS_ADD, &GetDefaultAddImage, &CThemeImages::GetAddIcons},
    {ID_WINDOW_ICONS_REMOVE, &GetDefaultRemoveImage, &CThemeImages::GetRemoveIcons},
    {ID_WINDOW_ICONS_QUESTION, &GetDefaultQuestionImage, &CThemeImages::GetQuestionIcons},
};

// Number of leading rows that belong to the Themes page, from ID_THEMES_GROUP to
// ID_THEMES_FILE_SHARED. Adding or removing a row in that part must change this number too, or the
// split shifts and an id lands in the other window's list.
constexpr std::size_t kThemesPageCount = 14;

// Searches the rows in order and returns the first match, so an id should appear once. The pointer
// refers to the static table and stays valid; null means an unknown id.
const CThemePicture* Find(int imageId)
{
    for (const CThemePicture& picture : kPictures)
        if (picture.m_Id == imageId)
            return &picture;
    return nullptr;
}

// The range is half open: first is included and end is not. With 0 and 14 it returns rows 0 to 13,
// so the next slice can start at 14 without overlap.
std::vector<int> IdsBetween(std::size_t first, std::size_t end)
{
    std::vector<int> ids;
    for (std::size_t i = first; i < end; ++i)
        ids.push_back(kPictures[i].m_Id);
    return ids;
}

} // namespace

wxBitmap GetBuiltInThemePicture(int imageId)
{
    const CThemePicture* picture = Find(imageId);
    if (!picture)
        return wxBitmap();
    // The group picture has only the 16-pixel form.
    return picture->m_BuiltIn(picture->m_Bundle ? 1 : 0);
}

wxBitmap GetThemePicture(const CThemeImages& theme, int imageId)
{
    const CThemePicture* picture = Find(imageId);
    if (!picture)
        return wxBitmap();
    if (!picture->m_Bundle) {
        // The theme holds the group picture as a single icon instead of a bundle, so it is
        // converted directly and keeps its own size.
        wxBitmap group;
        group.CopyFromIcon(theme.GetGroupIcon());
        return group;
    }
    // Calls the row's getter on the given theme through the member pointer, which the test above
    // has shown to be non-null.
    return CThemeImages::IconToBitmap32((theme.*picture->m_Bundle)());
}

std::vector<int> GetThemesPagePictureIds()
{
    return IdsBetween(0, kThemesPageCount);
}

std::vector<int> GetWindowIconsPictureIds()
{
    // Takes every remaining row, so pictures added at the end of the table join the Window Icons
    // dialog without another change.
    return IdsBetween(kThemesPageCount, std::size(kPictures));
}
