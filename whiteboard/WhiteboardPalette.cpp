/*
 * Holds the colour array and guards access by index, so a bad index such as 32 reads as an invalid
 * wxColour and is ignored when written.
 */
#include "whiteboard/WhiteboardPalette.h"

CWhiteboardPalette::CWhiteboardPalette()
{
    ResetToDefaults();
}

void CWhiteboardPalette::ResetToDefaults()
{
    m_Colours = CWhiteboardPreferences::GetDefaultPalette();
}

wxColour CWhiteboardPalette::GetColour(int index) const
{
    return index >= 0 && index < Size ? m_Colours[static_cast<std::size_t>(index)] : wxColour();
}

void CWhiteboardPalette::SetColour(int index, const wxColour& colour)
{
    if (index >= 0 && index < Size)
        m_Colours[static_cast<std::size_t>(index)] = colour;
}
