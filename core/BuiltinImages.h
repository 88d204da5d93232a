#pragma once
// The built-in pictures as bitmaps, icons and icon bundles: the defaults of the theme slots,
// the window icons of windows that exist before or outside an account, status-bar symbols,
// tool-bar pictures and a few small symbols. Every function returns a new object; an index
// that a set does not have gives the null bitmap. Main thread only (bitmaps are GUI objects).
//
// Set and index (sizes in pixels, square unless two numbers):
// - GetMiscBitmap: 0 16 "Encrypted" padlock, 1 16 sort up, 2 16 sort down, 3 64 placeholder
//   for a contact without a picture (no mask), 4 16 "Invisible", 5 16 "Detached".
// - GetConnectionStateBitmap: 0 directly connected, 1 not connected, 2 cannot connect (16).
// - GetTypingStateBitmap: 0 no notices, 1 speech bubble, 2 viewing, 3 looking elsewhere,
//   4 closed, 5 typing (16).
// - GetKeyStateBitmap: 0-4 at 16 (own key used, received, matches, mismatch, not received),
//   5-9 at 32 (received, mismatch, not received, own key used, matches).
// - GetWhiteboardToolBitmap 0-15, GetWhiteboardEditBitmap 0-10: 24-pixel tool pictures.
// - GetWizardBitmap: 0 169x169 grouped windows, 1 189x169 single windows (no mask).
// - GetConquestBitmap (no mask): 0 32 / 1 16 window icon, 2-7 32x38 board squares (red,
//   neutral, half blue, blue, grey, half grey), 8 32 / 9 16 window icon while flashing.
// - GetLoginBitmap and the six contact-state sets: 0 16, 1 32, 2 24, 3 16 old-system tray form;
//   GetDefaultContactOnlineImage also 4 48.
// - GetDefaultContactOfflineImage, GetDefaultContactSystemImage, GetDefaultQuestionImage,
//   GetDefaultRemoveImage, GetDefaultUrlHistoryImage, GetDefaultFileImage,
//   GetDefaultFileInImage, GetDefaultVoiceSettingsImage, GetDefaultWhiteboardFlashImage:
//   0 16, 1 32. GetDefaultContactGroupImage: 0, 1, 2 all 16 (orange, green, blue person).
// - The other GetDefault...Image sets: 0 16, 1 32, 2 24.

#include <wx/bitmap.h>
#include <wx/icon.h>
#include <wx/iconbndl.h>
#include <wx/image.h>
#include <wx/platinfo.h>

#include <optional>

wxBitmap GetMiscBitmap(int index);
wxBitmap GetConnectionStateBitmap(int index);
wxBitmap GetTypingStateBitmap(int index);
wxBitmap GetKeyStateBitmap(int index);
wxBitmap GetWhiteboardToolBitmap(int index);
wxBitmap GetWhiteboardEditBitmap(int index);
wxBitmap GetWizardBitmap(int index);
wxBitmap GetConquestBitmap(int index);
wxBitmap GetLoginBitmap(int index);

wxBitmap GetDefaultContactOnlineImage(int index);
wxBitmap GetDefaultContactAwayImage(int index);
wxBitmap GetDefaultContactMessagedImage(int index);
wxBitmap GetDefaultContactDetachedImage(int index);
wxBitmap GetDefaultContactAlertImage(int index);
wxBitmap GetDefaultContactChattyImage(int index);
wxBitmap GetDefaultContactOfflineImage(int index);
wxBitmap GetDefaultContactSystemImage(int index);
wxBitmap GetDefaultContactGroupImage(int index);
wxBitmap GetDefaultInfoImage(int index);
wxBitmap GetDefaultQuestionImage(int index);
wxBitmap GetDefaultAddImage(int index);
wxBitmap GetDefaultRemoveImage(int index);
wxBitmap GetDefaultConferenceImage(int index);
wxBitmap GetDefaultDirectoryInfoImage(int index);
wxBitmap GetDefaultStatusProfileImage(int index);
wxBitmap GetDefaultPreferencesImage(int index);
wxBitmap GetDefaultLogsImage(int index);
wxBitmap GetDefaultUrlHistoryImage(int index);
wxBitmap GetDefaultFileImage(int index);
wxBitmap GetDefaultFileInImage(int index);
wxBitmap GetDefaultFileOutImage(int index);
wxBitmap GetDefaultFileManagerImage(int index);
wxBitmap GetDefaultFileSharedImage(int index);
wxBitmap GetDefaultVoiceImage(int index);
wxBitmap GetDefaultVoiceFlashImage(int index);
wxBitmap GetDefaultVoiceSettingsImage(int index);
wxBitmap GetDefaultWhiteboardImage(int index);
wxBitmap GetDefaultWhiteboardFlashImage(int index);

// The 64-pixel placeholder picture of a contact without a picture of its own. Made once and
// kept; every copy shares the kept pixel data, so IsNoContactIconImage tells the placeholder
// from a picture loaded elsewhere, even one with equal pixels.
wxImage GetNoContactIconImage();
bool IsNoContactIconImage(const wxImage& image);

wxIcon GetSortUpIcon();
wxIcon GetSortDownIcon();

wxBitmap GetEncryptionBitmap();
wxBitmap GetKeyOwnUsedBitmap();
wxBitmap GetKeyReceivedBitmap();
wxBitmap GetKeyMatchesBitmap();
wxBitmap GetKeyMismatchBitmap();
wxBitmap GetKeyNotReceivedBitmap();
wxBitmap GetDirectConnectedBitmap();
wxBitmap GetNotConnectedBitmap();
wxBitmap GetCannotConnectBitmap();
wxBitmap GetTypingNoneBitmap();
wxBitmap GetTypingIdleBitmap();
wxBitmap GetLookingElsewhereBitmap();
wxBitmap GetConversationClosedBitmap();
wxBitmap GetTypingBitmap();

wxIconBundle GetKeyOwnIcons();
wxIconBundle GetKeyReceivedIcons();
wxIconBundle GetKeyNotReceivedIcons();
wxIconBundle GetKeyMismatchIcons();
wxIconBundle GetKeyMatchesIcons();
wxIconBundle GetQuestionIcons();
wxIconBundle GetInfoIcons();
wxIconBundle GetLoginIcons();
// 16 (the old-system form when IsPreXPWindows), 32, 24.
wxIconBundle GetTrayLoginIcons();
wxIconBundle GetConquestIcons();
wxIconBundle GetConquestFlashIcons();

// One icon per bitmap, in argument order.
wxIconBundle MakeBuiltinIconBundle2(const wxBitmap& first, const wxBitmap& second);
wxIconBundle MakeBuiltinIconBundle3(const wxBitmap& first, const wxBitmap& second, const wxBitmap& third);

// Whether tray icons must use the old-system forms (systems that show no icon alpha): Windows
// NT before 5.1 and the Windows 95 family; never elsewhere.
bool IsPreXPWindows();
bool IsPreXPWindows(wxOperatingSystemId system, int major, int minor);
// Replaces the answer of IsPreXPWindows() (tests); nullopt restores the real one.
void OverridePreXPWindows(std::optional<bool> answer);
