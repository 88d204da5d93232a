/*
 * Checks how the buddy icon settings are read from a settings file, written back, and corrected
 * when a stored value or image cannot be used. Each test has its own temporary folder, which is
 * also the program folder where the default icon store is looked for. A test writes keys directly
 * or saves one preferences object, then loads another and compares what it holds. The icon file's
 * modification time is saved with the settings, and the next load compares it with the file to
 * tell whether the icon was edited in between.
 */
#include <gtest/gtest.h>

#include <ctime>

#include <wx/ffile.h>
#include <wx/image.h>

#include "core/BuddyIconsPreferences.h"
#include "tests/core/GroupTestSupport.h"

namespace
{

class BuddyIconsPreferencesTest : public ::testing::Test
{
protected:
    BuddyIconsPreferencesTest()
    {
        // Makes the temporary folder the program folder, so a test decides whether a default store
        // exists by creating "ContactIcons" in it.
        m_Context.m_ProgramFolder = m_Folder.Path();
        // wxImage can save and load PNG only with this handler. The handler list is shared by the
        // whole process and owns what is added, so it is added just once.
        if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
            wxImage::AddHandler(new wxPNGHandler);
    }

    wxString MakeImage(const wxString& name, int width, int height)
    {
        const wxString path = m_Folder.File(name);
        wxImage image(width, height);
        image.SetRGB(wxRect(0, 0, width, height), 10, 200, 30);
        EXPECT_TRUE(image.SaveFile(path, wxBITMAP_TYPE_PNG));
        return path;
    }

    // A failed ASSERT leaves only this helper, not the test that called it.
    void SetModificationTime(const wxString& file, time_t when)
    {
        const wxDateTime moment(when);
        ASSERT_TRUE(wxFileName(file).SetTimes(&moment, &moment, nullptr));
    }

    GroupTest::CTempFolder m_Folder;
    // Set from m_Folder, which must therefore be declared above it.
    wxString m_File = m_Folder.File("settings.ini");
    CPreferenceContext m_Context;
};

TEST_F(BuddyIconsPreferencesTest, DefaultsWithAndWithoutAnIconStore)
{
    auto config = GroupTest::OpenSettings(m_File);
    CBuddyIconsPreferences icons(m_Context);
    icons.Load(*config);
    EXPECT_FALSE(icons.IsStoreIcons());
    EXPECT_EQ(icons.GetIconStore(), "");
    EXPECT_EQ(icons.GetIconStoreFolder(), ""); // never the file-system root
    EXPECT_EQ(icons.GetOwnIconFile(), "");
    EXPECT_EQ(icons.GetLastUpdated(), 0);
    EXPECT_EQ(icons.GetFileTime(), 0);
    EXPECT_EQ(icons.GetOnList(), 0);
    ASSERT_TRUE(icons.GetOwnIcon().IsOk());
    EXPECT_EQ(icons.GetOwnIcon().GetWidth(), 64);
    EXPECT_EQ(icons.GetOwnIcon().GetHeight(), 64);

    const wxString store = m_Folder.Folder("ContactIcons");
    CBuddyIconsPreferences withStore(m_Context);
    // Nothing has been loaded here: the constructor alone finds the default store, now that its
    // folder exists.
    EXPECT_TRUE(withStore.IsStoreIcons());
    EXPECT_EQ(withStore.GetIconStore(), store);
    EXPECT_EQ(withStore.GetIconStoreFolder(), store + "/");
}

TEST_F(BuddyIconsPreferencesTest, RoundTripChangesEveryKey)
{
    auto config = GroupTest::OpenSettings(m_File);
    const wxString image = MakeImage("me.png", 20, 30);
    const wxString store = m_Folder.Folder("icons of others");
    CBuddyIconsPreferences saved(m_Context);
    ASSERT_TRUE(saved.SetOwnIconFile(image, 1234567));
    saved.m_StoreIcons = true;
    saved.m_IconStore = store;
    // The file keeps this as the number 2, which is what the loaded object is checked for.
    saved.SetOnList(CBuddyIconsPreferences::ShowNever);
    saved.Save(*config);
    EXPECT_EQ(config->GetPath(), "/Preferences");
    // Reopening makes the load below read what really reached the file, not values still held in
    // memory.
    config = GroupTest::Reopen(std::move(config), m_File);
    EXPECT_EQ(config->ReadLong("Buddy Icons Preferences/BuddyIconModTime", 0), saved.GetFileTime());

    CBuddyIconsPreferences loaded(m_Context);
    loaded.Load(*config);
    EXPECT_EQ(config->GetPath(), "/Preferences");
    EXPECT_EQ(loaded.GetOwnIconFile(), image);
    EXPECT_EQ(loaded.GetOwnIcon().GetWidth(), 20);
    EXPECT_EQ(loaded.GetLastUpdated(), 1234567); // file unchanged since
    EXPECT_NE(loaded.GetFileTime(), 0);
    EXPECT_TRUE(loaded.IsStoreIcons());
    EXPECT_EQ(loaded.GetIconStore(), store);
    EXPECT_EQ(loaded.GetOnList(), 2);
}

TEST_F(BuddyIconsPreferencesTest, OwnIconIsScaledToAtMost64Pixels)
{
    struct Case
    {
        int m_Width, m_Height;
        int m_LoadedWidth, m_LoadedHeight;
    };
    // The longer side is brought down to 64 and the other follows in proportion: 128x32 is halved
    // to 64x16, and for 32x200 the width is 32 * 64 / 200 = 10.24, kept as 10. Images that already
    // fit are not enlarged.
    const Case kCases[] = {{128, 32, 64, 16}, {40, 40, 40, 40}, {32, 200, 10, 64}, {65, 65, 64, 64}, {64, 64, 64, 64}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(wxString::Format("%dx%d", c.m_Width, c.m_Height));
        auto config = GroupTest::OpenSettings(m_File);
        config->Write("Buddy Icons Preferences/BuddyIconLocation", MakeImage("icon.png", c.m_Width, c.m_Height));
        CBuddyIconsPreferences icons(m_Context);
        icons.Load(*config);
        EXPECT_EQ(icons.GetOwnIcon().GetWidth(), c.m_LoadedWidth);
        EXPECT_EQ(icons.GetOwnIcon().GetHeight(), c.m_LoadedHeight);
    }
}

TEST_F(BuddyIconsPreferencesTest, EditedIconFileMarksTheIconUpdatedAtTheNextLoad)
{
    const wxString image = MakeImage("me.png", 16, 16);
    // Fixed times keep the comparison independent of when the image was written.
    SetModificationTime(image, 1600000000);
    auto config = GroupTest::OpenSettings(m_File);
    config->Write("Buddy Icons Preferences/BuddyIconLocation", image);
    config->Write("Buddy Icons Preferences/BuddyIconLastUpdated", 1500000000L);

    // First load ever (no stored file time): the time is only recorded.
    CBuddyIconsPreferences first(m_Context);
    first.Load(*config);
    EXPECT_EQ(first.GetFileTime(), 1600000000);
    EXPECT_EQ(first.GetLastUpdated(), 1500000000);
    // Stores the file time just recorded. The next two loads compare the file with it.
    first.Save(*config);

    // Unchanged file: nothing new to tell.
    CBuddyIconsPreferences same(m_Context);
    same.Load(*config);
    EXPECT_EQ(same.GetLastUpdated(), 1500000000);

    // Edited between two runs.
    SetModificationTime(image, 1600000100);
    // The load stamps the icon with the current time, so the clock is read before and after, and
    // the result must lie between the two.
    const long before = static_cast<long>(std::time(nullptr));
    CBuddyIconsPreferences edited(m_Context);
    edited.Load(*config);
    const long after = static_cast<long>(std::time(nullptr));
    EXPECT_EQ(edited.GetFileTime(), 1600000100);
    EXPECT_GE(edited.GetLastUpdated(), before);
    EXPECT_LE(edited.GetLastUpdated(), after);
}

TEST_F(BuddyIconsPreferencesTest, MissingOrBrokenIconFilesAndOddValues)
{
    const wxString broken = m_Folder.File("broken.png");
    // The temporary file object is closed at the end of this statement, so the bytes are on disk
    // before the first case loads them.
    wxFFile(broken, "w").Write("not an image");
    struct Case
    {
        const char* m_Name;
        wxString m_Location;
    };
    // A missing file, an unreadable one and an empty location all end alike: no icon file, and the
    // stored update time falls back to 0 even though the settings contain one.
    const Case kCases[] = {{"deleted", m_Folder.File("deleted.png")}, {"broken", broken}, {"empty", ""}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.m_Name);
        auto config = GroupTest::OpenSettings(m_File);
        config->Write("Buddy Icons Preferences/BuddyIconLocation", c.m_Location);
        config->Write("Buddy Icons Preferences/BuddyIconLastUpdated", 1500000000L);
        config->Write("Buddy Icons Preferences/BuddyIconModTime", 1400000000L);
        CBuddyIconsPreferences icons(m_Context);
        icons.Load(*config);
        EXPECT_EQ(icons.GetOwnIconFile(), "");
        EXPECT_EQ(icons.GetLastUpdated(), 0);
        EXPECT_EQ(icons.GetOwnIcon().GetWidth(), 64); // the missing-icon picture
    }

    auto config = GroupTest::OpenSettings(m_File);
    // Removes what the cases above wrote. The path is then set again, because the keys below are
    // relative to it.
    config->DeleteAll();
    config->SetPath("/Preferences");
    config->Write("Buddy Icons Preferences/BuddyIconLocation", MakeImage("me.png", 8, 8));
    config->Write("Buddy Icons Preferences/BuddyIconLastUpdated", -5L);
    // Neither value can be used: the negative time and the unknown choice 7 both load as 0.
    config->Write("Buddy Icons Preferences/OnList", 7L);
    config->Write("Buddy Icons Preferences/StoreBuddyIcons", true);
    // This folder is never created. The setting says to store icons, but with no folder to put
    // them in it loads as off.
    config->Write("Buddy Icons Preferences/StoreBuddyIconsLocation", m_Folder.File("gone"));
    CBuddyIconsPreferences icons(m_Context);
    icons.Load(*config);
    EXPECT_EQ(icons.GetLastUpdated(), 0);
    EXPECT_EQ(icons.GetOnList(), 0);
    EXPECT_FALSE(icons.IsStoreIcons()); // no store and no default store
    EXPECT_EQ(icons.GetIconStore(), "");

    // The same settings load differently once the default folder exists: it takes the place of the
    // missing one, and storing stays on.
    const wxString store = m_Folder.Folder("ContactIcons");
    CBuddyIconsPreferences withDefault(m_Context);
    withDefault.Load(*config);
    EXPECT_TRUE(withDefault.IsStoreIcons());
    EXPECT_EQ(withDefault.GetIconStore(), store);

    EXPECT_FALSE(withDefault.SetOwnIconFile(broken, 1)); // refused, nothing changes
    EXPECT_EQ(withDefault.GetOwnIconFile(), m_Folder.File("me.png"));
}

} // namespace
