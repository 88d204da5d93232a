#pragma once
// The rules of icon themes, free of any window code: the 79 image slots (each a key and a
// square size) and the choice of slots for an image found in a theme archive.
//
// An archive entry's location is cut to a name (text after the first "#", before the last
// ".", lower case); the first row of the matching table whose key the name contains and that
// has a slot for the image's size wins. Longer keys come before the keys they contain
// ("voicesettings" before "voice", "directoryinfo" before "info"); a name that matches a row
// by key but not by size goes on to later rows.

#include <string>
#include <vector>

inline constexpr int kThemeSlotCount = 79;

struct CThemeSlotInfo
{
    const char* m_Key;
    int m_Size;    // 16, 24 or 32
    bool m_TrayForm; // slots 23 to 28: the 16-pixel tray forms of the six contact states
};

// The slot's key and size; slot 0's for an index outside 0..78.
const CThemeSlotInfo& GetThemeSlotInfo(int slot);

// "C:\Themes\Blue.zip#zip:ContactOnline.png" -> "zip:contactonline". Empty when there is no
// "#", or no "." after it other than as the first character.
std::string CutThemeEntryName(const std::string& location);

// The slots (one, or two for the 16-pixel contact states) that an image of that size takes;
// empty when it matches no row.
std::vector<int> FindThemeSlots(const std::string& cutName, int width, int height);
