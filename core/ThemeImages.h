#pragma once
// The 79 images of an account's icon theme and the icons that windows make from them.
//
// Every slot starts from its built-in default (core/BuiltinImages.h). Loading a theme archive
// (a zip file) starts again from the defaults and replaces each slot for which the archive holds
// a top-level image of the right name and size (core/ThemeSlots.h; an entry's location is "#"
// and its name). CThemePreferences is the holder that windows use; the accessors return new
// objects and leave the images unchanged.
// Main thread only.

#include "core/ThemeSlots.h"

#include <wx/bitmap.h>
#include <wx/icon.h>
#include <wx/iconbndl.h>
#include <wx/image.h>
#include <wx/string.h>

#include <array>

enum class EThemeArchiveResult
{
    Loaded,     // at least one image was taken
    Missing,    // no file at the path
    Unreadable, // not a zip archive, or one without entries
    NoImages    // entries, but none was an image for a slot
};

class CThemeImages
{
public:
    // Bounds on what one archive may make us read: theme pictures are at most 32 pixels square,
    // so a larger entry (or a PNG that says it is larger) is skipped before it is decoded.
    static constexpr int MaxArchiveEntries = 1000;
    static constexpr std::size_t MaxEntryBytes = 256 * 1024;

    CThemeImages() = default;
    CThemeImages(const CThemeImages&) = default;
    CThemeImages& operator=(const CThemeImages&) = default;

    // Puts the built-in default into every slot (the old-system tray forms into slots 23 to 28
    // when IsPreXPWindows).
    void LoadDefaultImages();
    // The same, under the name the preferences pages use.
    void LoadTheme() { LoadDefaultImages(); }
    // Starts from the defaults, then takes the archive's images. Nothing is reported to the
    // user or the log; the caller decides what a failure means.
    EThemeArchiveResult LoadThemeArchive(const wxString& path);
    // Puts one image into the slot(s) its location's name and its size choose; false (and
    // nothing changed) when no slot takes it.
    bool AssignThemeImage(const wxString& location, const wxImage& image);

    // The image of a slot; an invalid image outside 0..78.
    wxImage GetSlotImage(int slot) const;
    // The slot as a bitmap; the null bitmap outside 0..78. Tool bars use the 24-pixel slots.
    wxBitmap GetBitmap(int index) const;

    wxIconBundle GetChattyIcons() const;
    wxIconBundle GetContactTalveraIcons() const;
    wxIconBundle GetMessagedIcons() const;
    wxIconBundle GetAlertIcons() const;
    wxIconBundle GetOnlineIcons() const;
    wxIconBundle GetAwayIcons() const;
    wxIconBundle GetDetachedIcons() const;
    wxIconBundle GetOfflineIcons() const;
    wxIconBundle GetFileIcons() const;
    wxIconBundle GetFileInIcons() const;
    wxIconBundle GetFileOutIcons() const;
    wxIconBundle GetFileManagerIcons() const;
    wxIconBundle GetFileSharedIcons() const;
    wxIconBundle GetConferenceIcons() const;
    wxIconBundle GetVoiceIcons() const;
    wxIconBundle GetVoiceTwoIcons() const;
    wxIconBundle GetVoiceSettingsIcons() const;
    wxIconBundle GetStatusProfileIcons() const;
    wxIconBundle GetDirectoryInfoIcons() const;
    wxIconBundle GetWhiteboardIcons() const;
    wxIconBundle GetWhiteboardTwoIcons() const;
    wxIconBundle GetUrlHistoryIcons() const;
    wxIconBundle GetLogsIcons() const;
    wxIconBundle GetPreferencesIcons() const;
    wxIconBundle GetAddIcons() const;
    wxIconBundle GetRemoveIcons() const;
    wxIconBundle GetQuestionIcons() const;
    wxIconBundle GetInfoIcons() const;
    wxIconBundle GetTrayChattyIcons() const;
    wxIconBundle GetTrayOnlineIcons() const;
    wxIconBundle GetTrayAwayIcons() const;
    wxIconBundle GetTrayDetachedIcons() const;
    wxIconBundle GetTrayMessagedIcons() const;

    // The bundle of a slot key ("logs", "contactalert", "info", ...) for windows that ask by
    // name (CAccountServices::m_GetThemeIcons); an empty bundle for an unknown key.
    wxIconBundle GetIconsForKey(const wxString& key) const;

    wxIcon GetGroupIcon() const;
    wxIcon GetContactTalveraIcon() const;
    wxIcon GetMessagedIcon() const;
    wxIcon GetOnlineIcon() const;
    wxIcon GetAwayIcon() const;
    wxIcon GetDetachedIcon() const;
    wxIcon GetOfflineIcon() const;
    wxIcon GetChattyIcon() const;

    // The bundle's icon for 32x32, as the bundle picks it, as a bitmap.
    static wxBitmap IconToBitmap32(wxIconBundle bundle);
    // One icon per valid image, in argument order.
    static wxIconBundle MakeIconBundle2(const wxImage& first, const wxImage& second);
    static wxIconBundle MakeIconBundle3(const wxImage& first, const wxImage& second, const wxImage& third);

private:
    wxIconBundle Bundle2(int first, int second) const;
    wxIconBundle Bundle3(int first, int second, int third) const;
    wxIcon SlotIcon(int slot) const;

    std::array<wxImage, kThemeSlotCount> m_Images;
};
