#pragma once
// "Font Preferences": the fonts and colours in which conversation windows, the away window
// and the log viewer show names and texts of messages from others, to others and from the
// system, and the background colour of conversation text.
//
// Fonts are stored as the platform's native font description under keys with the platform
// suffix (GetPlatformSuffix), so a settings file moved to another platform keeps its fonts
// apart; colours are "%d;%d;%d" and shared by all platforms.

#include <wx/fontdata.h>
#include <wx/colour.h>

#include "core/PreferenceGroup.h"

class CFontPreferences : public CPreferenceGroup
{
public:
    // The six text styles, in the order of their settings.
    enum EStyle { FromOthersName, FromOthersMessage, ToOthersName, ToOthersMessage, SystemName, SystemMessage,
                  StyleCount };

    explicit CFontPreferences(const CPreferenceContext& context);

    wxString GetGroupName() const override { return "Font Preferences"; }
    void ResetDefaults() override;
    // Also takes over fonts stored under the old keys without suffix, and removes those keys.
    bool Load(wxConfigBase& config) override;
    bool Save(wxConfigBase& config) const override;

    // The stored styles themselves: font (the initial font) and colour.
    wxFontData& GetStyle(EStyle style) { return m_Styles[style]; }
    const wxFontData& GetStyle(EStyle style) const { return m_Styles[style]; }
    wxFontData& GetFromOthersNameStyle() { return m_Styles[FromOthersName]; }
    wxFontData& GetFromOthersMessageStyle() { return m_Styles[FromOthersMessage]; }
    wxFontData& GetToOthersNameStyle() { return m_Styles[ToOthersName]; }
    wxFontData& GetToOthersMessageStyle() { return m_Styles[ToOthersMessage]; }
    wxFontData& GetSystemNameStyle() { return m_Styles[SystemName]; }
    wxFontData& GetSystemMessageStyle() { return m_Styles[SystemMessage]; }

    wxColour GetBackgroundColour() const { return m_BackgroundColour; }
    void SetBackgroundColour(const wxColour& colour) { m_BackgroundColour = colour; }

    // The key of a style's font without the platform suffix ("ToOthersNameFont") and of its
    // colour ("ToOthersNameFontColor").
    static wxString GetFontKey(EStyle style);
    static wxString GetColourKey(EStyle style);
    // The colour a style has on a fresh account.
    static wxColour GetDefaultColour(EStyle style);

private:
    wxColour m_BackgroundColour;
    wxFontData m_Styles[StyleCount];
};
