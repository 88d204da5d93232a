/*
 * Turns the built-in pictures into bitmaps, icons and icon bundles. A public getter picks a set
 * and an index, and MakeBitmap asks MakeBuiltinImage for the pixels and converts them. Getters for
 * single symbols and the bundles are built on those indexed getters, so an index a set lacks
 * travels up as a null bitmap and adds no icon to a bundle. Two things outlive a call: the
 * placeholder contact image, recognised later by its shared data, and the answer whether the
 * system is older than Windows XP, which tests can override and which decides one tray picture.
 */
#include "core/BuiltinImages.h"

#include "resources/BuiltinImageData.h"

#include <wx/utils.h>

namespace
{

// The check comes before the conversion because wxBitmap must not be built from an invalid
// wxImage. Callers therefore get wxNullBitmap for a failed picture and can test it with IsOk.
wxBitmap MakeBitmap(EBuiltinImageSet set, int index)
{
    const wxImage image = MakeBuiltinImage(set, index);
    return image.IsOk() ? wxBitmap(image) : wxNullBitmap;
}

// A null bitmap gives a default-constructed, invalid icon, since CopyFromBitmap is skipped.
// AddIcon relies on this to recognise a picture that could not be made.
wxIcon MakeIcon(const wxBitmap& bitmap)
{
    wxIcon icon;
    if (bitmap.IsOk())
        icon.CopyFromBitmap(bitmap);
    return icon;
}

// Skips an invalid icon, because wxIconBundle accepts only valid ones. A bundle can thus hold
// fewer icons than the bitmaps passed in: with a null second bitmap, MakeBuiltinIconBundle2
// returns a bundle of one.
void AddIcon(wxIconBundle& bundle, const wxBitmap& bitmap)
{
    const wxIcon icon = MakeIcon(bitmap);
    if (icon.IsOk())
        bundle.AddIcon(icon);
}

// Holds the override in a function-local static and returns a reference, so the same function
// serves for reading and writing. There are three states: nullopt means no override, while true
// and false both replace the real answer.
std::optional<bool>& PreXPWindowsOverride()
{
    static std::optional<bool> answer;
    return answer;
}

} // namespace

wxBitmap GetMiscBitmap(int index) { return MakeBitmap(EBuiltinImageSet::Misc, index); }
wxBitmap GetConnectionStateBitmap(int index) { return MakeBitmap(EBuiltinImageSet::ConnectionState, index); }
wxBitmap GetTypingStateBitmap(int index) { return MakeBitmap(EBuiltinImageSet::TypingState, index); }
wxBitmap GetKeyStateBitmap(int index) { return MakeBitmap(EBuiltinImageSet::KeyState, index); }
wxBitmap GetWhiteboardToolBitmap(int index) { return MakeBitmap(EBuiltinImageSet::WhiteboardTool, index); }
wxBitmap GetWhiteboardEditBitmap(int index) { return MakeBitmap(EBuiltinImageSet::WhiteboardEdit, index); }
wxBitmap GetWizardBitmap(int index) { return MakeBitmap(EBuiltinImageSet::Wizard, index); }
wxBitmap GetConquestBitmap(int index) { return MakeBitmap(EBuiltinImageSet::Conquest, index); }
wxBitmap GetLoginBitmap(int index) { return MakeBitmap(EBuiltinImageSet::Login, index); }

wxBitmap GetDefaultContactOnlineImage(int index) { return MakeBitmap(EBuiltinImageSet::ContactOnline, index); }
wxBitmap GetDefaultContactAwayImage(int index) { return MakeBitmap(EBuiltinImageSet::ContactAway, index); }
wxBitmap GetDefaultContactMessagedImage(int index) { return MakeBitmap(EBuiltinImageSet::ContactMessaged, index); }
wxBitmap GetDefaultContactDetachedImage(int index) { return MakeBitmap(EBuiltinImageSet::ContactDetached, index); }
wxBitmap GetDefaultContactAlertImage(int index) { return MakeBitmap(EBuiltinImageSet::ContactAlert, index); }
wxBitmap GetDefaultContactChattyImage(int index) { return MakeBitmap(EBuiltinImageSet::ContactChatty, index); }
wxBitmap GetDefaultContactOfflineImage(int index) { return MakeBitmap(EBuiltinImageSet::ContactOffline, index); }
wxBitmap GetDefaultContactSystemImage(int index) { return MakeBitmap(EBuiltinImageSet::ContactSystem, index); }
wxBitmap GetDefaultContactGroupImage(int index) { return MakeBitmap(EBuiltinImageSet::ContactGroup, index); }
wxBitmap GetDefaultInfoImage(int index) { return MakeBitmap(EBuiltinImageSet::Info, index); }
wxBitmap GetDefaultQuestionImage(int index) { return MakeBitmap(EBuiltinImageSet::Question, index); }
wxBitmap GetDefaultAddImage(int index) { return MakeBitmap(EBuiltinImageSet::Add, index); }
wxBitmap GetDefaultRemoveImage(int index) { return MakeBitmap(EBuiltinImageSet::Remove, index); }
wxBitmap GetDefaultConferenceImage(int index) { return MakeBitmap(EBuiltinImageSet::Conference, index); }
wxBitmap GetDefaultDirectoryInfoImage(int index) { return MakeBitmap(EBuiltinImageSet::DirectoryInfo, index); }
wxBitmap GetDefaultStatusProfileImage(int index) { return MakeBitmap(EBuiltinImageSet::StatusProfile, index); }
wxBitmap GetDefaultPreferencesImage(int index) { return MakeBitmap(EBuiltinImageSet::Preferences, index); }
wxBitmap GetDefaultLogsImage(int index) { return MakeBitmap(EBuiltinImageSet::Logs, index); }
wxBitmap GetDefaultUrlHistoryImage(int index) { return MakeBitmap(EBuiltinImageSet::UrlHistory, index); }
wxBitmap GetDefaultFileImage(int index) { return MakeBitmap(EBuiltinImageSet::File, index); }
wxBitmap GetDefaultFileInImage(int index) { return MakeBitmap(EBuiltinImageSet::FileIn, index); }
wxBitmap GetDefaultFileOutImage(int index) { return MakeBitmap(EBuiltinImageSet::FileOut, index); }
wxBitmap GetDefaultFileManagerImage(int index) { return MakeBitmap(EBuiltinImageSet::FileManager, index); }
wxBitmap GetDefaultFileSharedImage(int index) { return MakeBitmap(EBuiltinImageSet::FileShared, index); }
wxBitmap GetDefaultVoiceImage(int index) { return MakeBitmap(EBuiltinImageSet::Voice, index); }
wxBitmap GetDefaultVoiceFlashImage(int index) { return MakeBitmap(EBuiltinImageSet::VoiceFlash, index); }
wxBitmap GetDefaultVoiceSettingsImage(int index) { return MakeBitmap(EBuiltinImageSet::VoiceSettings, index); }
wxBitmap GetDefaultWhiteboardImage(int index) { return MakeBitmap(EBuiltinImageSet::Whiteboard, index); }
wxBitmap GetDefaultWhiteboardFlashImage(int index) { return MakeBitmap(EBuiltinImageSet::WhiteboardFlash, index); }

wxImage GetNoContactIconImage()
{
    // Kept for the life of the program; released with the other statics at exit.
    static const wxImage kept = MakeBuiltinImage(EBuiltinImageSet::Misc, 3);
    // wxImage is reference counted, so the copy costs no pixels and points to the same data as the
    // kept image. A caller that changes its copy with SetRGB gets separate data, and that copy no
    // longer counts as the placeholder.
    return kept;
}

// IsSameAs compares the shared data pointer, not the pixels, so the test is cheap at any picture
// size.
bool IsNoContactIconImage(const wxImage& image)
{
    // IsOk comes first because invalid images have no data: two of them would compare as the same.
    return image.IsOk() && image.IsSameAs(GetNoContactIconImage());
}

wxIcon GetSortUpIcon() { return MakeIcon(GetMiscBitmap(1)); }
wxIcon GetSortDownIcon() { return MakeIcon(GetMiscBitmap(2)); }

wxBitmap GetEncryptionBitmap() { return GetMiscBitmap(0); }
wxBitmap GetKeyOwnUsedBitmap() { return GetKeyStateBitmap(0); }
wxBitmap GetKeyReceivedBitmap() { return GetKeyStateBitmap(1); }
wxBitmap GetKeyMatchesBitmap() { return GetKeyStateBitmap(2); }
wxBitmap GetKeyMismatchBitmap() { return GetKeyStateBitmap(3); }
wxBitmap GetKeyNotReceivedBitmap() { return GetKeyStateBitmap(4); }
wxBitmap GetDirectConnectedBitmap() { return GetConnectionStateBitmap(0); }
wxBitmap GetNotConnectedBitmap() { return GetConnectionStateBitmap(1); }
wxBitmap GetCannotConnectBitmap() { return GetConnectionStateBitmap(2); }
wxBitmap GetTypingNoneBitmap() { return GetTypingStateBitmap(0); }
// The named getters go from index 0 to 2; index 1 of this set is reached only through
// GetTypingStateBitmap.
wxBitmap GetTypingIdleBitmap() { return GetTypingStateBitmap(2); }
wxBitmap GetLookingElsewhereBitmap() { return GetTypingStateBitmap(3); }
wxBitmap GetConversationClosedBitmap() { return GetTypingStateBitmap(4); }
wxBitmap GetTypingBitmap() { return GetTypingStateBitmap(5); }

// The key bundles pair a 16-pixel picture with its 32-pixel form. The large ones are in another
// order than the small ones, so no fixed offset links them: 0 goes with 8, 1 with 5, 2 with 9, 3
// with 6 and 4 with 7. Change both numbers together.
wxIconBundle GetKeyOwnIcons() { return MakeBuiltinIconBundle2(GetKeyStateBitmap(0), GetKeyStateBitmap(8)); }
wxIconBundle GetKeyReceivedIcons() { return MakeBuiltinIconBundle2(GetKeyStateBitmap(1), GetKeyStateBitmap(5)); }
wxIconBundle GetKeyNotReceivedIcons() { return MakeBuiltinIconBundle2(GetKeyStateBitmap(4), GetKeyStateBitmap(7)); }
wxIconBundle GetKeyMismatchIcons() { return MakeBuiltinIconBundle2(GetKeyStateBitmap(3), GetKeyStateBitmap(6)); }
wxIconBundle GetKeyMatchesIcons() { return MakeBuiltinIconBundle2(GetKeyStateBitmap(2), GetKeyStateBitmap(9)); }
wxIconBundle GetQuestionIcons() { return MakeBuiltinIconBundle2(GetDefaultQuestionImage(0), GetDefaultQuestionImage(1)); }
wxIconBundle GetInfoIcons() { return MakeBuiltinIconBundle2(GetDefaultInfoImage(0), GetDefaultInfoImage(1)); }
wxIconBundle GetLoginIcons() { return MakeBuiltinIconBundle2(GetLoginBitmap(0), GetLoginBitmap(1)); }
wxIconBundle GetTrayLoginIcons()
{
    // Only the first picture depends on the system: older ones get indexes 3, 1, 2 and the others
    // 0, 1, 2. Indexes 3 and 0 are both 16 pixels, so the bundle offers the same sizes either way.
    return MakeBuiltinIconBundle3(GetLoginBitmap(IsPreXPWindows() ? 3 : 0), GetLoginBitmap(1), GetLoginBitmap(2));
}
wxIconBundle GetConquestIcons() { return MakeBuiltinIconBundle2(GetConquestBitmap(0), GetConquestBitmap(1)); }
// The flashing pair starts at 8 because indexes 2 to 7 of this set are board squares.
wxIconBundle GetConquestFlashIcons() { return MakeBuiltinIconBundle2(GetConquestBitmap(8), GetConquestBitmap(9)); }

wxIconBundle MakeBuiltinIconBundle2(const wxBitmap& first, const wxBitmap& second)
{
    wxIconBundle bundle;
    AddIcon(bundle, first);
    AddIcon(bundle, second);
    return bundle;
}

wxIconBundle MakeBuiltinIconBundle3(const wxBitmap& first, const wxBitmap& second, const wxBitmap& third)
{
    wxIconBundle bundle;
    AddIcon(bundle, first);
    AddIcon(bundle, second);
    AddIcon(bundle, third);
    return bundle;
}

// Decides from its arguments alone and ignores the override, so any combination can be tried on
// any machine.
bool IsPreXPWindows(wxOperatingSystemId system, int major, int minor)
{
    // The system ids are bit flags, hence the mask. Windows 2000 is 5.0 and gives true; XP is 5.1
    // and gives false, as does 6.0, where a minor of 0 does not matter because major is no longer
    // 5.
    if (system & wxOS_WINDOWS_NT)
        return major < 5 || (major == 5 && minor == 0);
    if (system & wxOS_WINDOWS_9X)
        return major <= 10;
    return false;
}

bool IsPreXPWindows()
{
    // The override is looked at before the cached answer, on every call. It therefore works even
    // after the real answer has been found, and clearing it brings that answer back.
    if (PreXPWindowsOverride())
        return *PreXPWindowsOverride();
    // Asking the system may start a program (uname): once per run is enough.
    static const bool answer = [] {
        int major = 0;
        int minor = 0;
        const wxOperatingSystemId system = wxGetOsVersion(&major, &minor);
        // Calls the three-argument overload, which does not use the static being initialised here.
        return IsPreXPWindows(system, major, minor);
    }();
    return answer;
}

// Affects later calls only: a bundle already returned by GetTrayLoginIcons keeps its pictures.
void OverridePreXPWindows(std::optional<bool> answer)
{
    PreXPWindowsOverride() = answer;
}
