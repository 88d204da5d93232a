/*
 * Maps key codes to moves and moves back to one key code, both from a single table, so that 'u'
 * gives NorthWest and NorthWest gives WXK_NUMPAD7.
 */
#include "game/ConquestKeys.h"

#include <wx/defs.h>

namespace {

struct KeyRow
{
    EConquestDirection m_Direction;
    // GetKeypadKey relies on the digit being at index 0; the order of the others is free.
    int m_Keys[8];
};

// The keypad digit comes first: it is also what a click stands for.
const KeyRow kKeys[] = {
    {EConquestDirection::NorthWest, {WXK_NUMPAD7, WXK_NUMPAD_HOME, WXK_HOME, '7', 'Q', 'q', 'U', 'u'}},
    {EConquestDirection::NorthEast, {WXK_NUMPAD9, WXK_NUMPAD_PAGEUP, WXK_PAGEUP, '9', 'E', 'e', 'O', 'o'}},
    {EConquestDirection::SouthEast, {WXK_NUMPAD3, WXK_NUMPAD_PAGEDOWN, WXK_PAGEDOWN, '3', 'C', 'c', '.', '>'}},
    {EConquestDirection::SouthWest, {WXK_NUMPAD1, WXK_NUMPAD_END, WXK_END, '1', 'Z', 'z', 'M', 'm'}},
};

} // namespace

std::optional<EConquestDirection> DirectionOfKey(int keyCode)
{
    // Codes are compared exactly, hence both letter cases in the table. No code stands in two
    // rows.
    for (const KeyRow& row : kKeys)
        for (int key : row.m_Keys)
            if (key == keyCode)
                return row.m_Direction;
    return std::nullopt;
}

int GetKeypadKey(EConquestDirection direction)
{
    for (const KeyRow& row : kKeys)
        if (row.m_Direction == direction)
            return row.m_Keys[0];
    // Reached for a value without a row in the table.
    return WXK_NONE;
}
