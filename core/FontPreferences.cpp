/*
 * Keeps a font and a colour for each text style, plus one background colour, and moves them
 * between memory and the settings file. The styles are handled in loops over EStyle, with the key
 * names built from kStyleNames by the same index. Load changes the configuration as well as
 * reading it, because it removes font keys of the older form, so a Save should follow to store
 * those fonts again.
 */
#include "core/FontPreferences.h"

#include <wx/confbase.h>
#include <wx/font.h>
#include <wx/settings.h>

#include "core/HelpersPreferences.h"
#include "core/TextConversions.h"

namespace
{

// The order must match EStyle, since the enum value is the index. These strings are part of the
// stored keys, so changing one would orphan saved settings.
const char* const kStyleNames[CFontPreferences::StyleCount] = {
    "FromOthersName", "FromOthersMessage", "ToOthersName", "ToOthersMessage", "SystemMessagesName",
    "SystemMessagesMessage",
};

// Applies a stored native font description when it describes a valid font.
void ApplyFont(const wxString& description, wxFontData& style)
{
    // An empty description means no stored font, and the style keeps the one it has.
    if (!description.empty())
        SetFontFromStr(description.utf8_string(), style);
}

} // namespace

CFontPreferences::CFontPreferences(const CPreferenceContext& /*context*/)
{
    ResetDefaults();
}

wxString CFontPreferences::GetFontKey(EStyle style)
{
    return wxString(kStyleNames[style]) + "Font";
}

wxString CFontPreferences::GetColourKey(EStyle style)
{
    return wxString(kStyleNames[style]) + "FontColor";
}

wxColour CFontPreferences::GetDefaultColour(EStyle style)
{
    switch (style) {
    case FromOthersName:
        return wxColour(0, 0, 255);
    case ToOthersName:
        return wxColour(255, 0, 0);
    case SystemName:
        return wxColour(128, 128, 128);
    // The three message styles are black; the name styles above carry the distinguishing colours.
    default:
        return wxColour(0, 0, 0);
    }
}

void CFontPreferences::ResetDefaults()
{
    const wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    for (int i = 0; i < StyleCount; ++i) {
        m_Styles[i].SetInitialFont(font);
        m_Styles[i].SetColour(GetDefaultColour(static_cast<EStyle>(i)));
    }
    m_BackgroundColour = wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW);
}

bool CFontPreferences::Load(wxConfigBase& config)
{
    const wxString suffix = GetPlatformSuffix();
    CConfigGroupScope scope(config, GetGroupName());
    for (int i = 0; i < StyleCount; ++i)
        ApplyFont(config.Read(GetFontKey(static_cast<EStyle>(i)) + suffix, wxString()), m_Styles[i]);
    // Keys without suffix come from older settings: they win once and are then moved to the
    // suffixed key by the next save.
    for (int i = 0; i < StyleCount; ++i) {
        const wxString key = GetFontKey(static_cast<EStyle>(i));
        const wxString description = config.Read(key, wxString());
        if (!description.empty()) {
            ApplyFont(description, m_Styles[i]);
            // False keeps the group in place even if this was its last entry, as the reads below
            // still use it.
            config.DeleteEntry(key, false);
        }
    }
    for (int i = 0; i < StyleCount; ++i) {
        wxString text;
        // Read returns false for a missing key, which leaves the default colour alone.
        if (config.Read(GetColourKey(static_cast<EStyle>(i)), &text))
            m_Styles[i].SetColour(StrToColour(text.utf8_string()));
    }
    wxString background;
    if (config.Read("BackgroundColor", &background))
        m_BackgroundColour = StrToColour(background.utf8_string());
    return true;
}

bool CFontPreferences::Save(wxConfigBase& config) const
{
    const wxString suffix = GetPlatformSuffix();
    CConfigGroupScope scope(config, GetGroupName());
    for (int i = 0; i < StyleCount; ++i) {
        // An invalid font is stored as an empty description, which Load passes over.
        const wxFont font = m_Styles[i].GetInitialFont();
        config.Write(GetFontKey(static_cast<EStyle>(i)) + suffix,
                     font.IsOk() ? font.GetNativeFontInfoDesc() : wxString());
    }
    for (int i = 0; i < StyleCount; ++i)
        config.Write(GetColourKey(static_cast<EStyle>(i)), wxString::FromUTF8(ColourToStr(m_Styles[i].GetColour())));
    config.Write("BackgroundColor", wxString::FromUTF8(ColourToStr(m_BackgroundColour)));
    return true;
}
