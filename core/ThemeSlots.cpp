/*
 * Decides which image slots a picture from a theme archive fills. CutThemeEntryName reduces the
 * entry's location to a lower-case name, and FindThemeSlots walks kRows with that name and the
 * picture's size until a row fits. kSlots describes the same slots from the other side, from
 * number to key and size. The two constant tables share one numbering, so a change to a slot has
 * to be made in both.
 */
#include "core/ThemeSlots.h"

#include <array>
#include <cstring>

namespace
{

// The position in this array is the slot number: "contactgroup" is 0 and the 32-pixel "info" is
// 78. Inserting or moving an entry shifts the others and breaks the numbers written in kRows.
const std::array<CThemeSlotInfo, kThemeSlotCount> kSlots = {{
    {"contactgroup", 16, false},    {"contacttalvera", 16, false},  {"contacttalvera", 32, false},
    {"contactmessaged", 16, false}, {"contactmessaged", 32, false}, {"contactmessaged", 24, false},
    {"contactalert", 16, false},    {"contactalert", 32, false},    {"contactalert", 24, false},
    {"contactonline", 16, false},   {"contactonline", 32, false},   {"contactonline", 24, false},
    {"contactaway", 16, false},     {"contactaway", 32, false},     {"contactaway", 24, false},
    {"contactdetached", 16, false}, {"contactdetached", 32, false}, {"contactdetached", 24, false},
    {"contactoffline", 16, false},  {"contactoffline", 32, false},  {"contactchatty", 16, false},
    {"contactchatty", 32, false},   {"contactchatty", 24, false},   {"contactmessaged", 16, true},
    {"contactalert", 16, true},     {"contactonline", 16, true},    {"contactaway", 16, true},
    {"contactdetached", 16, true},  {"contactchatty", 16, true},    {"file", 16, false},
    {"file", 32, false},            {"filein", 16, false},          {"filein", 32, false},
    {"fileout", 16, false},         {"fileout", 32, false},         {"fileout", 24, false},
    {"filemanager", 16, false},     {"filemanager", 32, false},     {"filemanager", 24, false},
    {"fileshared", 16, false},      {"fileshared", 32, false},      {"fileshared", 24, false},
    {"conference", 16, false},      {"conference", 32, false},      {"voice", 16, false},
    {"voice", 32, false},           {"voice", 24, false},           {"voicetwo", 16, false},
    {"voicetwo", 32, false},        {"voicesettings", 16, false},   {"voicesettings", 32, false},
    {"statusprofile", 16, false},   {"statusprofile", 32, false},   {"statusprofile", 24, false},
    {"directoryinfo", 16, false},   {"directoryinfo", 32, false},   {"directoryinfo", 24, false},
    {"whiteboard", 16, false},      {"whiteboard", 32, false},      {"whiteboard", 24, false},
    {"whiteboardtwo", 16, false},   {"whiteboardtwo", 32, false},   {"urlhistory", 16, false},
    {"urlhistory", 32, false},      {"logs", 16, false},            {"logs", 32, false},
    {"logs", 24, false},            {"preferences", 16, false},     {"preferences", 32, false},
    {"preferences", 24, false},     {"add", 16, false},             {"add", 32, false},
    {"add", 24, false},             {"remove", 16, false},          {"remove", 32, false},
    {"question", 16, false},        {"question", 32, false},        {"info", 16, false},
    {"info", 32, false},
}};

// One key with its slot for each size; -1 means that the key has no slot of that size, and
// FindThemeSlots then tries the next rows.
struct CMatchRow
{
    const char* m_Key;
    int m_Slot16;
    int m_Tray16; // second 16-pixel slot, -1 when none
    int m_Slot32;
    int m_Slot24;
};

// Order matters: the first row whose key the name contains and that has the size wins.
const CMatchRow kRows[] = {
    {"contactgroup", 0, -1, -1, -1},     {"contacttalvera", 1, -1, 2, -1},   {"contactoffline", 18, -1, 19, -1},
    {"contactmessaged", 3, 23, 4, 5},    {"contactalert", 6, 24, 7, 8},      {"contactonline", 9, 25, 10, 11},
    {"contactaway", 12, 26, 13, 14},     {"contactdetached", 15, 27, 16, 17}, {"contactchatty", 20, 28, 21, 22},
    {"voicesettings", 49, -1, 50, -1},   {"voicetwo", 47, -1, 48, -1},       {"voice", 44, -1, 45, 46},
    {"whiteboardtwo", 60, -1, 61, -1},   {"whiteboard", 57, -1, 58, 59},     {"preferences", 67, -1, 68, 69},
    {"logs", 64, -1, 65, 66},            {"directoryinfo", 54, -1, 55, 56},  {"statusprofile", 51, -1, 52, 53},
    {"add", 70, -1, 71, 72},             {"conference", 42, -1, 43, -1},     {"urlhistory", 62, -1, 63, -1},
    {"remove", 73, -1, 74, -1},          {"question", 75, -1, 76, -1},       {"info", 77, -1, 78, -1},
    {"fileshared", 39, -1, 40, 41},      {"filemanager", 36, -1, 37, 38},    {"fileout", 33, -1, 34, 35},
    {"filein", 31, -1, 32, -1},          {"file", 29, -1, 30, -1},
};

} // namespace

const CThemeSlotInfo& GetThemeSlotInfo(int slot)
{
    // The [] of std::array need not check its index, so a number out of range becomes 0 before the
    // read.
    return kSlots[slot >= 0 && slot < kThemeSlotCount ? slot : 0];
}

std::string CutThemeEntryName(const std::string& location)
{
    const std::size_t hash = location.find('#');
    if (hash == std::string::npos)
        return std::string();
    std::string name = location.substr(hash + 1);
    // Searched after the part up to "#" is cut off, so the dot of "Blue.zip" in the path cannot be
    // taken for the entry's. "#a.b.PNG" gives "a.b", while "#.png" has its dot at 0 and gives
    // nothing.
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0)
        return std::string();
    name.resize(dot);
    // Changes A to Z alone, whatever the locale; the keys in kRows are lower case and the search
    // for them is case-sensitive.
    for (char& c : name) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return name;
}

std::vector<int> FindThemeSlots(const std::string& cutName, int width, int height)
{
    if (width != height || (width != 16 && width != 24 && width != 32))
        return {};
    for (const CMatchRow& row : kRows) {
        // The key may stand anywhere in the name, which lets "zip:contactonline" match despite its
        // prefix.
        if (cutName.find(row.m_Key) == std::string::npos)
            continue;
        // A 16-pixel "contactonline" returns 9 and 25, so one picture fills both the plain and the
        // tray slot.
        if (width == 16 && row.m_Slot16 >= 0)
            return row.m_Tray16 >= 0 ? std::vector<int>{row.m_Slot16, row.m_Tray16} : std::vector<int>{row.m_Slot16};
        if (width == 32 && row.m_Slot32 >= 0)
            return {row.m_Slot32};
        // With 24 pixels, "voicetwo" finds -1 in its own row, goes on to "voice", whose key it
        // also contains, and returns 46. "filein" goes on to "file", which has no such slot
        // either, and ends with the empty list.
        if (width == 24 && row.m_Slot24 >= 0)
            return {row.m_Slot24};
    }
    return {};
}
