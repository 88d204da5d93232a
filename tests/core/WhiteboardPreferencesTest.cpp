/*
 * Checks how CWhiteboardPreferences loads and saves its colours, line width, font and palette,
 * using a settings file in a temporary folder. Each test fills the store, either through Save or
 * by writing raw text, and then loads it into a new object. Missing or unusable entries must end
 * in defined values one by one, without spoiling their neighbours. The store's path must be
 * "/Preferences" again after Load and Save.
 */
#include <gtest/gtest.h>

#include <wx/font.h>
#include <wx/settings.h>

#include "core/WhiteboardPreferences.h"
#include "tests/core/GroupTestSupport.h"

namespace
{

class WhiteboardPreferencesTest : public ::testing::Test
{
protected:
    GroupTest::CTempFolder m_Folder;
    // Built from m_Folder, which therefore has to be declared first.
    wxString m_File = m_Folder.File("settings.ini");
    CPreferenceContext m_Context;
};

TEST_F(WhiteboardPreferencesTest, FreshAccountDefaults)
{
    auto config = GroupTest::OpenSettings(m_File);
    CWhiteboardPreferences board(m_Context);
    board.Load(*config);
    EXPECT_EQ(board.m_Foreground, wxColour(0, 0, 255));
    EXPECT_EQ(board.m_Background, wxColour(255, 0, 0));
    EXPECT_EQ(board.m_Width, 4);
    EXPECT_EQ(board.m_FontData.GetColour(), wxColour(0, 0, 0));
    EXPECT_EQ(board.m_FontData.GetInitialFont().GetNativeFontInfoDesc(),
              wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT).GetNativeFontInfoDesc());
    EXPECT_EQ(board.m_Palette, CWhiteboardPreferences::GetDefaultPalette());
    const auto& palette = CWhiteboardPreferences::GetDefaultPalette();
    // The comparison above would follow any change to the default table, so a few entries are
    // pinned to fixed colours.
    EXPECT_EQ(palette[0], wxColour(0, 0, 0));
    EXPECT_EQ(palette[8], wxColour(128, 64, 0));
    EXPECT_EQ(palette[19], wxColour(0, 128, 255));
    EXPECT_EQ(palette[28], wxColour(128, 0, 64));
    EXPECT_EQ(palette[31], wxColour(255, 255, 255));
}

TEST_F(WhiteboardPreferencesTest, RoundTripChangesEveryKey)
{
    auto config = GroupTest::OpenSettings(m_File);
    CWhiteboardPreferences saved(m_Context);
    saved.m_FontData.SetInitialFont(wxFont(wxFontInfo(23).Family(wxFONTFAMILY_SWISS).Italic()));
    saved.m_FontData.SetColour(wxColour(9, 9, 9));
    saved.m_Background = wxColour(1, 2, 3);
    saved.m_Foreground = wxColour(4, 5, 6);
    saved.m_Width = 20;
    // Gives every entry its own colour, for example (5, 10, 250) for index 5, so swapped or
    // shifted entries are noticed.
    for (int i = 0; i < CWhiteboardPreferences::kPaletteSize; ++i)
        saved.m_Palette[i] = wxColour(i, 2 * i, 255 - i);
    saved.Save(*config);
    EXPECT_EQ(config->GetPath(), "/Preferences");
    config = GroupTest::Reopen(std::move(config), m_File);
    // Palette keys have two digits, so index 5 is stored under "05".
    for (int i = 0; i < CWhiteboardPreferences::kPaletteSize; ++i)
        EXPECT_TRUE(config->HasEntry(wxString::Format("Whiteboard Preferences/%02d", i))) << i;

    CWhiteboardPreferences loaded(m_Context);
    loaded.Load(*config);
    EXPECT_EQ(config->GetPath(), "/Preferences");
    EXPECT_EQ(loaded.m_FontData.GetInitialFont().GetPointSize(), 23);
    EXPECT_EQ(loaded.m_FontData.GetInitialFont().GetStyle(), wxFONTSTYLE_ITALIC);
    EXPECT_EQ(loaded.m_FontData.GetColour(), wxColour(0, 0, 0)); // the text colour is not kept
    EXPECT_EQ(loaded.m_Background, wxColour(1, 2, 3));
    EXPECT_EQ(loaded.m_Foreground, wxColour(4, 5, 6));
    EXPECT_EQ(loaded.m_Width, 20);
    for (int i = 0; i < CWhiteboardPreferences::kPaletteSize; ++i)
        EXPECT_EQ(loaded.m_Palette[i], wxColour(i, 2 * i, 255 - i)) << i;
}

TEST_F(WhiteboardPreferencesTest, OddStoredValues)
{
    struct Case
    {
        const char* m_Width;
        int m_Loaded;
    };
    // Widths from 1 to 20 are kept, both ends included. Everything else, numbers and words alike,
    // becomes the default 4.
    const Case kCases[] = {{"0", 4}, {"25", 4}, {"20", 20}, {"1", 1}, {"-3", 4}, {"wide", 4}, {"99999999999", 4}};
    for (const Case& c : kCases) {
        auto config = GroupTest::OpenSettings(m_File);
        config->Write("Whiteboard Preferences/Width", wxString(c.m_Width));
        CWhiteboardPreferences board(m_Context);
        board.Load(*config);
        EXPECT_EQ(board.m_Width, c.m_Loaded) << c.m_Width;
    }

    auto config = GroupTest::OpenSettings(m_File);
    // Removes what the width rows left in this file, so that only the entries written below are
    // loaded.
    config->DeleteAll();
    // The keys below are relative and resolve against this path, so it has to be set before they
    // are written.
    config->SetPath("/Preferences");
    config->Write("Whiteboard Preferences/05", "1;2;3");
    // The parts of a colour are judged singly: 300 is too large and x is no number, so both become
    // 0, while 7 is kept. The result is (0, 0, 7) and not the default blue.
    config->Write("Whiteboard Preferences/Foreground", "300;x;7");
    config->Write("Whiteboard Preferences/Font", "");
    config->Write("Whiteboard Preferences/32", "1;1;1"); // no such palette index
    CWhiteboardPreferences board(m_Context);
    board.Load(*config);
    EXPECT_EQ(board.m_Foreground, wxColour(0, 0, 7));
    // No background was written, so the default applies despite the odd foreground beside it.
    EXPECT_EQ(board.m_Background, wxColour(255, 0, 0));
    for (int i = 0; i < CWhiteboardPreferences::kPaletteSize; ++i) {
        // Only index 5 was stored; the others must still be the defaults, whatever stands under
        // "32".
        const wxColour expected = i == 5 ? wxColour(1, 2, 3) : CWhiteboardPreferences::GetDefaultPalette()[i];
        EXPECT_EQ(board.m_Palette[i], expected) << i;
    }
}

} // namespace
