/*
 * Checks how the message fonts and colours are defaulted, stored and repaired on load. Styles are
 * addressed by an enum index, each with one font key and one colour key, and a background colour
 * is stored beside them. Font keys carry a platform suffix, because a native font description
 * means nothing on another platform; colour keys have none. Tests write keys by hand or through
 * Save, then compare what Load puts into a group, with the system GUI font as the fallback.
 */
#include <gtest/gtest.h>

#include <wx/font.h>
#include <wx/settings.h>

#include "core/FontPreferences.h"
#include "tests/core/GroupTestSupport.h"

namespace
{

using EStyle = CFontPreferences::EStyle;

class FontPreferencesTest : public ::testing::Test
{
protected:
    GroupTest::CTempFolder m_Folder;
    // Depends on m_Folder being declared, and so built, before it.
    wxString m_File = m_Folder.File("settings.ini");
    CPreferenceContext m_Context;
};

TEST_F(FontPreferencesTest, DefaultsAreTheGuiFontWithTheStyleColours)
{
    struct Case
    {
        EStyle m_Style;
        wxColour m_Colour;
        const char* m_FontKey;
        const char* m_ColourKey;
    };
    // Ties each style to its exact key names as well as its colour. A changed key name would make
    // settings already stored under the old one go unread.
    const Case kCases[] = {
        {CFontPreferences::FromOthersName, wxColour(0, 0, 255), "FromOthersNameFont", "FromOthersNameFontColor"},
        {CFontPreferences::FromOthersMessage, wxColour(0, 0, 0), "FromOthersMessageFont",
         "FromOthersMessageFontColor"},
        {CFontPreferences::ToOthersName, wxColour(255, 0, 0), "ToOthersNameFont", "ToOthersNameFontColor"},
        {CFontPreferences::ToOthersMessage, wxColour(0, 0, 0), "ToOthersMessageFont", "ToOthersMessageFontColor"},
        {CFontPreferences::SystemName, wxColour(128, 128, 128), "SystemMessagesNameFont",
         "SystemMessagesNameFontColor"},
        {CFontPreferences::SystemMessage, wxColour(0, 0, 0), "SystemMessagesMessageFont",
         "SystemMessagesMessageFontColor"},
    };
    auto config = GroupTest::OpenSettings(m_File);
    CFontPreferences fonts(m_Context);
    fonts.Load(*config); // an empty store changes nothing
    const wxFont gui = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.m_FontKey);
        EXPECT_EQ(fonts.GetStyle(c.m_Style).GetColour(), c.m_Colour);
        // Fonts are compared by their native description, which covers face, size and weight in
        // one string.
        EXPECT_EQ(fonts.GetStyle(c.m_Style).GetInitialFont().GetNativeFontInfoDesc(), gui.GetNativeFontInfoDesc());
        EXPECT_EQ(CFontPreferences::GetFontKey(c.m_Style), c.m_FontKey);
        EXPECT_EQ(CFontPreferences::GetColourKey(c.m_Style), c.m_ColourKey);
    }
    EXPECT_EQ(fonts.GetBackgroundColour(), wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW));
    // Compares addresses: the named accessor must return the very object that GetStyle does, not
    // an equal copy.
    EXPECT_EQ(&fonts.GetToOthersNameStyle(), &fonts.GetStyle(CFontPreferences::ToOthersName));
}

TEST_F(FontPreferencesTest, RoundTripChangesEveryKey)
{
    auto config = GroupTest::OpenSettings(m_File);
    CFontPreferences saved(m_Context);
    // Values are derived from the index so that two styles swapped on the way would be noticed.
    // Style 2, for example, gets 13 points, bold, and the colour (20, 22, 198).
    for (int i = 0; i < CFontPreferences::StyleCount; ++i) {
        wxFontData& style = saved.GetStyle(static_cast<EStyle>(i));
        style.SetInitialFont(wxFont(wxFontInfo(11 + i).Family(wxFONTFAMILY_ROMAN).Bold(i % 2 == 0)));
        style.SetColour(wxColour(10 * i, 20 + i, 200 - i));
    }
    saved.SetBackgroundColour(wxColour(1, 2, 3));
    saved.Save(*config);
    EXPECT_EQ(config->GetPath(), "/Preferences");
    config = GroupTest::Reopen(std::move(config), m_File);
    // Colours are stored as decimal red, green and blue, separated by semicolons.
    EXPECT_EQ(config->Read("Font Preferences/BackgroundColor", ""), "1;2;3");
    EXPECT_TRUE(config->HasEntry("Font Preferences/ToOthersNameFont_GTK"));
    EXPECT_FALSE(config->HasEntry("Font Preferences/ToOthersNameFont"));

    CFontPreferences loaded(m_Context);
    loaded.Load(*config);
    EXPECT_EQ(config->GetPath(), "/Preferences");
    for (int i = 0; i < CFontPreferences::StyleCount; ++i) {
        SCOPED_TRACE(i);
        const wxFontData& style = loaded.GetStyle(static_cast<EStyle>(i));
        EXPECT_EQ(style.GetInitialFont().GetPointSize(), 11 + i);
        EXPECT_EQ(style.GetInitialFont().GetWeight() == wxFONTWEIGHT_BOLD, i % 2 == 0);
        EXPECT_EQ(style.GetColour(), wxColour(10 * i, 20 + i, 200 - i));
    }
    EXPECT_EQ(loaded.GetBackgroundColour(), wxColour(1, 2, 3));
}

TEST_F(FontPreferencesTest, UnsuffixedFontWinsOnceAndMovesToTheSuffixedKey)
{
    auto config = GroupTest::OpenSettings(m_File);
    // Both keys are present and disagree, so the size tells which one was used: 17 for the
    // unsuffixed key, 9 for the suffixed one.
    config->Write("Font Preferences/ToOthersNameFont_GTK", "Sans 9");
    config->Write("Font Preferences/ToOthersNameFont", "Serif Bold 17");
    CFontPreferences fonts(m_Context);
    fonts.Load(*config);
    EXPECT_EQ(fonts.GetToOthersNameStyle().GetInitialFont().GetPointSize(), 17);
    // Load itself removes the unsuffixed key, before any Save. If it stayed, it would win again at
    // the next load and undo a font chosen since.
    EXPECT_FALSE(config->HasEntry("Font Preferences/ToOthersNameFont"));
    fonts.Save(*config);
    EXPECT_FALSE(config->HasEntry("Font Preferences/ToOthersNameFont"));
    EXPECT_EQ(wxFont(config->Read("Font Preferences/ToOthersNameFont_GTK", "")).GetPointSize(), 17);
}

TEST_F(FontPreferencesTest, OtherPlatformsFontsAndMalformedValues)
{
    auto config = GroupTest::OpenSettings(m_File);
    const wxString guiFont = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT).GetNativeFontInfoDesc();
    config->Write("Font Preferences/FromOthersNameFont_MSW", "0;-13;0;0;0;700;0;0;0;0;3;2;1;34;Tahoma");
    config->Write("Font Preferences/FromOthersMessageFont_GTK", ""); // empty: no font
    // Colour parts are repaired one by one. A part outside 0 to 255 becomes 0 and is not clamped,
    // so "300;-1;7" gives (0, 0, 7). Leading digits count and missing parts are 0, so "12x;5"
    // gives (12, 5, 0) and "10;;30" gives (10, 0, 30).
    config->Write("Font Preferences/FromOthersNameFontColor", "300;-1;7");
    config->Write("Font Preferences/ToOthersNameFontColor", "12x;5");
    config->Write("Font Preferences/SystemMessagesNameFontColor", "");
    config->Write("Font Preferences/BackgroundColor", "10;;30");
    CFontPreferences fonts(m_Context);
    fonts.Load(*config);
    EXPECT_EQ(fonts.GetFromOthersNameStyle().GetInitialFont().GetNativeFontInfoDesc(), guiFont);
    EXPECT_EQ(fonts.GetFromOthersMessageStyle().GetInitialFont().GetNativeFontInfoDesc(), guiFont);
    EXPECT_EQ(fonts.GetFromOthersNameStyle().GetColour(), wxColour(0, 0, 7));
    EXPECT_EQ(fonts.GetToOthersNameStyle().GetColour(), wxColour(12, 5, 0));
    // This style's default is grey (128, 128, 128), so black shows that an empty entry is parsed
    // as three zeros and does not count as missing.
    EXPECT_EQ(fonts.GetSystemNameStyle().GetColour(), wxColour(0, 0, 0)); // present but empty
    EXPECT_EQ(fonts.GetBackgroundColour(), wxColour(10, 0, 30));
    EXPECT_EQ(fonts.GetToOthersMessageStyle().GetColour(), wxColour(0, 0, 0)); // missing: default
}

} // namespace
