/*
 * Keeps the drawing settings and converts them to and from configuration text. Defaults are set on
 * construction and Load overlays what it finds, so a missing colour or font keeps its earlier
 * value. Save writes the whole set, including all palette entries, under the keys Load uses.
 */
#include "core/WhiteboardPreferences.h"

#include <wx/confbase.h>

#include "core/PreferenceReading.h"
#include <wx/font.h>
#include <wx/settings.h>

#include "core/TextConversions.h"

namespace
{

constexpr int kDefaultWidth = 4;

// Returns false and leaves the colour untouched when the key is absent, which is how defaults
// survive a partly filled group.
bool ReadColour(wxConfigBase& config, const wxString& key, wxColour& colour)
{
    wxString text;
    if (!config.Read(key, &text))
        return false;
    colour = StrToColour(text.utf8_string());
    return true;
}

} // namespace

CWhiteboardPreferences::CWhiteboardPreferences(const CPreferenceContext& /*context*/)
{
    ResetDefaults();
}

// Built on first use and shared from then on; ResetDefaults copies it, so changing an account's
// palette does not alter it.
const CWhiteboardPreferences::CPalette& CWhiteboardPreferences::GetDefaultPalette()
{
    // The position is the palette index. The last three entries, 29 to 31, are plain white. A list
    // shorter than kPaletteSize would still compile and leave invalid colours at the end.
    static const CPalette palette = {
        wxColour(0, 0, 0),       wxColour(64, 64, 64),    wxColour(128, 128, 128), wxColour(192, 192, 192),
        wxColour(255, 255, 255), wxColour(255, 0, 0),     wxColour(128, 0, 0),     wxColour(255, 128, 0),
        wxColour(128, 64, 0),    wxColour(255, 255, 0),   wxColour(128, 128, 0),   wxColour(128, 255, 0),
        wxColour(64, 128, 0),    wxColour(0, 255, 0),     wxColour(0, 128, 0),     wxColour(0, 255, 128),
        wxColour(0, 128, 64),    wxColour(0, 255, 255),   wxColour(0, 128, 128),   wxColour(0, 128, 255),
        wxColour(0, 64, 128),    wxColour(0, 0, 255),     wxColour(0, 0, 128),     wxColour(128, 0, 255),
        wxColour(64, 0, 128),    wxColour(255, 0, 255),   wxColour(128, 0, 128),   wxColour(255, 0, 128),
        wxColour(128, 0, 64),    wxColour(255, 255, 255), wxColour(255, 255, 255), wxColour(255, 255, 255),
    };
    return palette;
}

wxString CWhiteboardPreferences::GetPaletteKey(int index)
{
    // The leading zero is part of the key: 7 gives "07". Another format would no longer find
    // palettes already stored.
    return wxString::Format("%02d", index);
}

void CWhiteboardPreferences::ResetDefaults()
{
    m_Foreground = wxColour(0, 0, 255);
    m_Background = wxColour(255, 0, 0);
    m_FontData.SetInitialFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
    m_FontData.SetColour(wxColour(0, 0, 0));
    m_Palette = GetDefaultPalette();
    m_Width = kDefaultWidth;
}

bool CWhiteboardPreferences::Load(wxConfigBase& config)
{
    {
        CConfigGroupScope scope(config, GetGroupName());
        const wxString font = config.Read("Font", wxString());
        // An empty text counts as no stored font, matching what Save writes for an invalid one.
        if (!font.empty())
            SetFontFromStr(font.utf8_string(), m_FontData);
        ReadColour(config, "Background", m_Background);
        ReadColour(config, "Foreground", m_Foreground);
        ReadInt(config, "Width", m_Width);
        for (int i = 0; i < kPaletteSize; ++i)
            ReadColour(config, GetPaletteKey(i), m_Palette[i]);
    }
    // A bad width is replaced, not clamped: 25 gives 4, not 20.
    if (m_Width < 1 || m_Width > 20)
        m_Width = kDefaultWidth;
    return true;
}

bool CWhiteboardPreferences::Save(wxConfigBase& config) const
{
    CConfigGroupScope scope(config, GetGroupName());
    const wxFont font = m_FontData.GetInitialFont();
    config.Write("Font", font.IsOk() ? font.GetNativeFontInfoDesc() : wxString());
    config.Write("Background", wxString::FromUTF8(ColourToStr(m_Background)));
    config.Write("Foreground", wxString::FromUTF8(ColourToStr(m_Foreground)));
    config.Write("Width", static_cast<long>(m_Width));
    // Unchanged colours are written as well, so a later change to the default palette does not
    // reach an account that has been saved.
    for (int i = 0; i < kPaletteSize; ++i)
        config.Write(GetPaletteKey(i), wxString::FromUTF8(ColourToStr(m_Palette[i])));
    return true;
}
