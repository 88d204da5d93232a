#pragma once
// The 32 palette colours that all whiteboard windows of an account share. The window registry
// makes one per account with its first window (from "Whiteboard Preferences") and copies it back
// into the group when the account's last window goes.
#include "core/WhiteboardPreferences.h"

class CWhiteboardPalette
{
public:
    using CColours = CWhiteboardPreferences::CPalette;
    static constexpr int Size = CWhiteboardPreferences::kPaletteSize;

    // The default palette.
    CWhiteboardPalette();

    void ResetToDefaults();
    void CopyFrom(const CColours& colours) { m_Colours = colours; }
    void CopyTo(CColours& colours) const { colours = m_Colours; }

    // Indexes outside 0 to 31 give the invalid colour and set nothing.
    wxColour GetColour(int index) const;
    void SetColour(int index, const wxColour& colour);

private:
    CColours m_Colours;
};
