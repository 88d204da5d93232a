#pragma once
// "Whiteboard Preferences": the drawing settings that survive from one whiteboard window to
// the next: text font and colour, fill and line colours, the 32 palette colours, line width.

#include <array>

#include <wx/fontdata.h>
#include <wx/colour.h>

#include "core/PreferenceGroup.h"

class CWhiteboardPreferences : public CPreferenceGroup
{
public:
    static constexpr int kPaletteSize = 32;
    using CPalette = std::array<wxColour, kPaletteSize>;

    explicit CWhiteboardPreferences(const CPreferenceContext& context);

    wxString GetGroupName() const override { return "Whiteboard Preferences"; }
    void ResetDefaults() override;
    bool Load(wxConfigBase& config) override;
    bool Save(wxConfigBase& config) const override;

    // The palette of a fresh account.
    static const CPalette& GetDefaultPalette();
    // The settings key of a palette index: "00" to "31".
    static wxString GetPaletteKey(int index);

    // Read and written directly by the whiteboard window. The text colour of m_FontData is
    // not stored.
    wxFontData m_FontData;
    wxColour m_Background; // fill of new filled shapes
    wxColour m_Foreground; // border, line and text of new shapes
    CPalette m_Palette;
    int m_Width = 4; // line width, 1..20
};
