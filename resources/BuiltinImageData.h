#pragma once
// The program's built-in pictures, drawn by resources/generate_images.py and compiled in as
// data. A picture is either raw RGB (three bytes per pixel, rows top to bottom) or XPM text.
// Masked raw pictures are transparent where a pixel has exactly the mask colour; XPM pictures
// are transparent where their colour is "None". Sets and indices are listed in the generator.
//
// core/BuiltinImages.h turns these into the bitmaps, icons and bundles that windows use;
// nothing else needs this header.

#include <cstddef>

#include <wx/image.h>

enum class EBuiltinImageSet : int
{
    Misc,
    ConnectionState,
    TypingState,
    KeyState,
    WhiteboardTool,
    WhiteboardEdit,
    Wizard,
    Conquest,
    Login,
    ContactOnline,
    ContactAway,
    ContactMessaged,
    ContactDetached,
    ContactAlert,
    ContactChatty,
    ContactOffline,
    ContactSystem,
    ContactGroup,
    Info,
    Question,
    Add,
    Remove,
    Conference,
    DirectoryInfo,
    StatusProfile,
    Preferences,
    Logs,
    UrlHistory,
    File,
    FileIn,
    FileOut,
    FileManager,
    FileShared,
    Voice,
    VoiceFlash,
    VoiceSettings,
    Whiteboard,
    WhiteboardFlash
};

inline constexpr unsigned char kBuiltinMaskRed = 212;
inline constexpr unsigned char kBuiltinMaskGreen = 208;
inline constexpr unsigned char kBuiltinMaskBlue = 200;

struct CBuiltinImageRecord
{
    EBuiltinImageSet m_Set;
    int m_Index;
    int m_Width;
    int m_Height;
    const unsigned char* m_Pixels; // width * height * 3 bytes, or null for an XPM picture
    const char* const* m_Xpm;      // XPM text, or null
    bool m_Masked;                 // raw pictures: the mask colour is transparent
};

extern const CBuiltinImageRecord kBuiltinImageRecords[];
extern const std::size_t kBuiltinImageRecordCount;

// The record of a picture; null when the set has no picture at that index.
const CBuiltinImageRecord* FindBuiltinImageRecord(EBuiltinImageSet set, int index);

// A new image of the picture with its own copy of the pixels (so that changing it can never
// reach the constant data), the mask set as described above; an invalid image when the set
// has no picture at that index.
wxImage MakeBuiltinImage(EBuiltinImageSet set, int index);
wxImage MakeBuiltinImage(const CBuiltinImageRecord& record);
