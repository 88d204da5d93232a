// Icon themes: which archive entries fill which slots, the failure states of an archive, the
// random theme and the administrator's feature gate. The archives are made by the tests.
#include "core/BuiltinImages.h"
#include "core/PreferenceStore.h"
#include "core/ThemePreferences.h"
#include "core/ThemeSlots.h"
#include "resources/BuiltinImageData.h"
#include "tests/core/GroupTestSupport.h"

#include <gtest/gtest.h>

#include <wx/fs_arc.h>
#include <wx/filesys.h>
#include <wx/mstream.h>
#include <wx/wfstream.h>
#include <wx/zipstrm.h>

#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace
{

// A name ending in a slash becomes a folder entry in WriteZip, and its data is then ignored.
struct ZipEntry
{
    wxString m_Name;
    std::vector<unsigned char> m_Data;
};

// A PNG of one colour; the colour tells in which slot it landed.
std::vector<unsigned char> Png(int width, int height, unsigned char red, unsigned char green = 3,
                               unsigned char blue = 5)
{
    // Saving needs the PNG handler, so this is called only once the fixture's constructor has
    // registered it. The default green 3 is what HasColour looks for beside the red; tests vary
    // the red alone.
    wxImage image(width, height);
    image.SetRGB(wxRect(0, 0, width, height), red, green, blue);
    wxMemoryOutputStream out;
    image.SaveFile(out, wxBITMAP_TYPE_PNG);
    // The buffer is sized from the stream first, because CopyTo fills existing elements and does
    // not grow the vector.
    std::vector<unsigned char> data(out.GetSize());
    out.CopyTo(data.data(), data.size());
    return data;
}

std::vector<unsigned char> Bytes(const std::string& text)
{
    return std::vector<unsigned char>(text.begin(), text.end());
}

// Entries are written in the order given and a repeated name is written again, so tests can rely
// on both. An existing file at the path is replaced.
void WriteZip(const wxString& path, const std::vector<ZipEntry>& entries)
{
    wxFFileOutputStream file(path);
    wxZipOutputStream zip(file);
    for (const ZipEntry& entry : entries) {
        if (entry.m_Name.EndsWith("/")) {
            zip.PutNextDirEntry(entry.m_Name);
            continue;
        }
        zip.PutNextEntry(entry.m_Name);
        zip.Write(entry.m_Data.data(), entry.m_Data.size());
    }
    // Closing writes the directory of the archive, which has to happen while the file stream below
    // it is still open.
    zip.Close();
}

void WriteFile(const wxString& path, const std::vector<unsigned char>& data)
{
    wxFFileOutputStream file(path);
    file.Write(data.data(), data.size());
}

// Looks at the centre pixel alone, which is enough for the plain pictures of Png. An invalid image
// gives false before any pixel is read. Green must be 3 as well, so a built-in picture that
// happens to share the red is not mistaken for one from an archive.
bool HasColour(const wxImage& image, unsigned char red)
{
    return image.IsOk() && image.GetRed(image.GetWidth() / 2, image.GetHeight() / 2) == red &&
           image.GetGreen(image.GetWidth() / 2, image.GetHeight() / 2) == 3;
}

// Gives each test its own temporary program folder with a Themes folder in it. The context points
// at that folder, so themes made from it read nothing of the real installation.
class ThemeArchiveTest : public ::testing::Test
{
protected:
    // The handler lists belong to the whole process while the fixture is built anew for every
    // test, so each handler is looked up before it is added. wxWidgets owns the handlers after
    // that.
    ThemeArchiveTest()
    {
        // What the application registers at start-up.
        if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
            wxImage::AddHandler(new wxPNGHandler);
        if (!wxImage::FindHandler(wxBITMAP_TYPE_BMP))
            wxImage::AddHandler(new wxBMPHandler);
        // Handlers are asked by location; this made-up one only has the form of an entry inside a
        // zip, and no such file has to exist.
        if (!wxFileSystem::HasHandlerForPath("x.zip#zip:y"))
            wxFileSystem::AddHandler(new wxArchiveFSHandler);
        m_Themes = m_Folder.Folder("Themes");
        m_Context.m_ProgramFolder = m_Folder.Path();
    }

    wxString Archive(const wxString& name) const { return m_Themes + "/" + name + ".zip"; }

    // Every slot not listed still shows what the archive did not touch.
    void ExpectOnly(const CThemePreferences& theme, unsigned char colour, const std::set<int>& slots,
                    const std::string& what)
    {
        // Checks both directions: a listed slot must show the colour and an unlisted one must not.
        // An empty set therefore means that the colour appears nowhere.
        for (int slot = 0; slot < kThemeSlotCount; ++slot)
            EXPECT_EQ(HasColour(theme.GetSlotImage(slot), colour), slots.count(slot) == 1) << what << " slot " << slot;
    }

    // Declared first and so destroyed last, after the other members that refer to its path.
    GroupTest::CTempFolder m_Folder;
    wxString m_Themes;
    CPreferenceContext m_Context;
};

TEST(ThemeSlotRules, EntryNamesAreCutAfterTheHashAndBeforeTheLastDot)
{
    struct Case
    {
        const char* m_Location;
        const char* m_Cut;
    };
    // The result is in lower case and keeps the "zip:" prefix. Only the last dot counts, so
    // contactaway.old.png loses just ".png". Without a hash, or without a dot after it, the result
    // is empty: in Blue.zip#zip:contactaway the only dot stands before the hash. A name that is
    // nothing but an extension leaves the bare prefix.
    const Case kCases[] = {
        {"C:\\Themes\\Blue.zip#zip:ContactOnline.png", "zip:contactonline"},
        {"file:///t/Blue.zip#zip:contactaway.old.png", "zip:contactaway.old"},
        {"file:///t/Blue.zip#zip:contactaway", ""},
        {"file:///t/Blue.zip#zip:.png", "zip:"},
        {"no hash at all.png", ""},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(CutThemeEntryName(c.m_Location), c.m_Cut) << c.m_Location;
}

TEST_F(ThemeArchiveTest, EntriesFillTheSlotsOfTheirNameAndSize)
{
    struct Case
    {
        const char* m_Entry;
        int m_Size;
        std::set<int> m_Slots;
    };
    // Name and size decide together: contactonline fills 9 and 25 at 16 pixels, 11 at 24, and
    // nothing at 20 or 48. Case does not matter, and the name may hold more than the key, as
    // contactaway.old still fills the contactaway slots 12 and 26. An entry in a subfolder or
    // without an extension fills nothing.
    const Case kCases[] = {
        {"ContactOnline.PNG", 16, {9, 25}},
        {"ContactOnline.png", 24, {11}},
        {"ContactOnline.png", 48, {}},
        {"voicesettings.png", 24, {46}},
        {"whiteboardtwo.png", 24, {59}},
        {"info.png", 24, {}},
        {"directoryinfo.png", 16, {54}},
        {"sub/contactaway.png", 16, {}},
        {"contactaway.old.png", 16, {12, 26}},
        {"contactaway", 16, {}},
        {"MyFileShared.png", 32, {40}},
        {"file.png", 16, {29}},
        {"contactgroup.png", 32, {}},
        {"contactonline.png", 20, {}},
    };
    int number = 0;
    for (const Case& c : kCases) {
        // Every case gets an archive of its own, so no result can come from the file of the case
        // before.
        const wxString name = wxString::Format("case%d", ++number);
        WriteZip(Archive(name), {{c.m_Entry, Png(c.m_Size, c.m_Size, 200)}});
        CThemePreferences theme(m_Context);
        theme.m_ThemeDirectory = m_Themes;
        const std::string what = std::string(c.m_Entry) + " at " + std::to_string(c.m_Size);
        // Loading succeeds exactly when at least one slot was filled, so an archive of valid
        // pictures that match no slot counts as a failure.
        EXPECT_EQ(theme.SetThemeFromZip(name), !c.m_Slots.empty()) << what;
        // The theme is new and has no name yet, so a failed load shows here as an empty name.
        EXPECT_EQ(theme.GetZipFileName(), c.m_Slots.empty() ? wxString() : name) << what;
        ExpectOnly(theme, 200, c.m_Slots, what);
    }
}

TEST_F(ThemeArchiveTest, FailedArchivesLeaveTheBuiltInImages)
{
    struct Case
    {
        const char* m_Name;
        std::vector<unsigned char> m_File; // written as is; empty: no file at all
        bool m_KeepsName;
    };
    std::vector<unsigned char> corrupt = Bytes("this is not a zip archive at all");
    corrupt.resize(4096, 0x5A);
    const Case kCases[] = {
        {"missing", {}, true},
        {"corrupt", corrupt, false},
        {"empty", {0x50, 0x4B, 0x05, 0x06, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, false},
    };
    // Loaded before each failure, so that there are archive images to lose. On a new theme the
    // final check would pass even if a failed load changed nothing.
    WriteZip(Archive("good"), {{"contactonline.png", Png(16, 16, 200)}});
    for (const Case& c : kCases) {
        if (!c.m_File.empty())
            WriteFile(Archive(c.m_Name), c.m_File);
        CThemePreferences theme(m_Context);
        theme.m_ThemeDirectory = m_Themes;
        ASSERT_TRUE(theme.SetThemeFromZip("good"));
        ASSERT_TRUE(HasColour(theme.GetSlotImage(9), 200));
        EXPECT_FALSE(theme.SetThemeFromZip(c.m_Name)) << c.m_Name;
        // The name follows another rule than the images. All three failures bring back the
        // built-in images, but a missing file leaves the name "good" while the corrupt and the
        // empty file clear it.
        EXPECT_EQ(theme.GetZipFileName(), c.m_KeepsName ? wxString("good") : wxString()) << c.m_Name;
        ExpectOnly(theme, 200, {}, c.m_Name);
    }
}

TEST_F(ThemeArchiveTest, EntriesThatAreNoImagesAreSkipped)
{
    std::vector<unsigned char> huge = Png(16, 16, 90);
    // The zeros follow a complete picture, so the entry still begins as a readable PNG and exceeds
    // the limit by 10 bytes.
    huge.resize(CThemeImages::MaxEntryBytes + 10, 0);
    std::vector<unsigned char> claimsToBeHuge = Png(16, 16, 90);
    // Both numbers take four bytes, highest first. For 16 pixels the upper two are already 0, so
    // setting the lower two to 0x9C and 0x40 gives 156 * 256 + 64 = 40000. The entry stays small
    // in bytes and only claims a large picture.
    for (int at : {16, 20}) { // IHDR width and height: 40000
        claimsToBeHuge[at + 2] = 0x9C;
        claimsToBeHuge[at + 3] = 0x40;
    }
    // Four entries that fail for different reasons: no picture name, a PNG signature with no
    // picture behind it, too many bytes, and too large a claimed size. Three of them carry names
    // that do have slots at 16 pixels.
    WriteZip(Archive("junk"), {{"readme.txt", Bytes("Blue theme")},
                               {"contactonline.png", Bytes("\x89PNG\r\n\x1a\n broken")},
                               {"contactaway.png", huge},
                               {"contactalert.png", claimsToBeHuge}});
    CThemePreferences theme(m_Context);
    theme.m_ThemeDirectory = m_Themes;
    // Set directly, without a load, to show that an archive which can be listed but fills nothing
    // leaves the earlier name. A corrupt archive clears it.
    theme.m_ZipFileName = "before";
    EXPECT_FALSE(theme.SetThemeFromZip("junk"));
    EXPECT_EQ(theme.GetZipFileName(), "before");
    ExpectOnly(theme, 90, {}, "junk");

    // The text and the folder come before the picture, so the load only succeeds if unusable
    // entries are passed over instead of ending the reading.
    WriteZip(Archive("mixed"),
             {{"readme.txt", Bytes("Blue theme")}, {"subfolder/", {}}, {"contactalert.png", Png(32, 32, 120)}});
    EXPECT_TRUE(theme.SetThemeFromZip("mixed"));
    EXPECT_EQ(theme.GetZipFileName(), "mixed");
    ExpectOnly(theme, 120, {7}, "mixed");
}

TEST_F(ThemeArchiveTest, ARepeatedEntryNameIsReadLikeAnyOtherEntry)
{
    // Read in order: the last picture of a name fills its slot; nothing of the others is kept.
    WriteZip(Archive("twice"), {{"contactonline.png", Png(16, 16, 140)},
                                {"contactonline.png", Png(16, 16, 141)},
                                {"logs.png", Png(24, 24, 142)},
                                {"contactonline.png", Png(16, 16, 143)}});
    CThemePreferences theme(m_Context);
    theme.m_ThemeDirectory = m_Themes;
    // Loading the same archive repeatedly must give the same result, whatever the previous load
    // left behind.
    for (int load = 0; load < 3; ++load) {
        ASSERT_TRUE(theme.SetThemeFromZip("twice"));
        EXPECT_TRUE(HasColour(theme.GetSlotImage(9), 143));
        EXPECT_TRUE(HasColour(theme.GetSlotImage(25), 143));
        // The slot is looked up by key and size; at() throws on an empty list, so a lost slot
        // fails the test instead of reading past the end.
        EXPECT_TRUE(HasColour(theme.GetSlotImage(FindThemeSlots("logs", 24, 24).at(0)), 142));
    }
}

TEST_F(ThemeArchiveTest, ASecondArchiveStartsFromTheBuiltInImages)
{
    WriteZip(Archive("first"), {{"contactonline.png", Png(16, 16, 160)}, {"logs.png", Png(24, 24, 160)}});
    WriteZip(Archive("second"), {{"contactaway.png", Png(16, 16, 170)}});
    CThemePreferences theme(m_Context);
    theme.m_ThemeDirectory = m_Themes;
    ASSERT_TRUE(theme.SetThemeFromZip("first"));
    // Two entries, three slots: contactonline at 16 pixels goes to 9 and 25, logs at 24 pixels to
    // 66.
    ExpectOnly(theme, 160, {9, 25, 66}, "first");
    EXPECT_TRUE(HasColour(theme.GetBitmap(66).ConvertToImage(), 160));
    ASSERT_TRUE(theme.SetThemeFromZip("second"));
    // The second archive holds no logs picture, so slot 66 is the telling one: it must return to
    // the built-in image and not keep the first theme's.
    ExpectOnly(theme, 160, {}, "after second");
    ExpectOnly(theme, 170, {12, 26}, "second");

    // Numbers outside the slots, on either side, give an invalid bitmap.
    EXPECT_FALSE(theme.GetBitmap(79).IsOk());
    EXPECT_FALSE(theme.GetBitmap(-1).IsOk());
    // Slot 11 was not filled by the second archive, and its built-in image has the slot's size.
    EXPECT_EQ(theme.GetBitmap(11).GetSize(), wxSize(24, 24));
    // The path leads back to the archive just loaded, so the file exists and the name alone is the
    // reason for refusal.
    EXPECT_FALSE(theme.SetThemeFromZip("../Themes/second")) << "a name never leaves the themes folder";
}

TEST_F(ThemeArchiveTest, ArchivesAreReadAnewAndOddFolderNamesWork)
{
    CThemePreferences theme(m_Context);
    // Hash and colon are also the separators in a wxFileSystem location such as x.zip#zip:y, so an
    // unescaped folder name would be split in the wrong place.
    theme.m_ThemeDirectory = m_Folder.Folder("my #1 themes: blue");
    const wxString path = theme.m_ThemeDirectory + "/Blue Sky.zip";
    WriteZip(path, {{"contactonline.png", Png(16, 16, 150)}});
    ASSERT_TRUE(theme.SetThemeFromZip("Blue Sky"));
    EXPECT_TRUE(HasColour(theme.GetSlotImage(9), 150));
    // Same path, new content. A listing or picture remembered from the first load would still show
    // 150.
    WriteZip(path, {{"contactonline.png", Png(16, 16, 151)}});
    ASSERT_TRUE(theme.SetThemeFromZip("Blue Sky"));
    EXPECT_TRUE(HasColour(theme.GetSlotImage(9), 151)) << "a theme replaced on disk is read again";
}

TEST_F(ThemeArchiveTest, LoadTakesTheStoredThemeAndTheRandomPickIsSaved)
{
    // Matched to the names by index, so the colour found in slot 9 proves which archive was really
    // read.
    const unsigned char colours[] = {101, 102, 103};
    const wxString names[] = {"Amber", "Birch", "Cedar"};
    for (int i = 0; i < 3; ++i)
        WriteZip(Archive(names[i]), {{"ContactOnline.png", Png(16, 16, colours[i])}});
    const wxString file = m_Folder.File("settings.ini");
    auto config = GroupTest::OpenSettings(file);
    config->Write("Theme Preferences/ZipFileName", "Birch");
    {
        CThemePreferences theme(m_Context);
        theme.Load(*config);
        EXPECT_EQ(theme.GetZipFileName(), "Birch");
        EXPECT_TRUE(HasColour(theme.GetSlotImage(9), 102));
    }

    // From here on the stored name no longer decides. Each round saves its pick, and the next
    // round picks anew in spite of it.
    config->Write("Theme Preferences/RandomTheme", true);
    std::set<wxString> picked;
    for (int round = 0; round < 30; ++round) {
        CThemePreferences theme(m_Context);
        theme.Load(*config);
        const wxString name = theme.GetZipFileName();
        const auto* found = std::find(std::begin(names), std::end(names), name);
        // Stops the test before the end position could be used as an index into the colours.
        ASSERT_NE(found, std::end(names)) << name;
        EXPECT_TRUE(HasColour(theme.GetSlotImage(9), colours[found - std::begin(names)])) << name;
        picked.insert(name);
        theme.Save(*config);
        EXPECT_EQ(config->Read("Theme Preferences/ZipFileName"), name);
    }
    // With even picks, thirty equal ones have a chance of 3 * (1/3)^30, so a failure here does not
    // come from bad luck.
    EXPECT_GT(picked.size(), 1u) << "thirty picks of three archives all alike";
}

TEST_F(ThemeArchiveTest, TheStoreLoadsAThemeOnlyWhileTheFeatureIsOn)
{
    WriteZip(Archive("Amber"), {{"contactonline.png", Png(16, 16, 111)}});
    auto config = GroupTest::OpenSettings(m_Folder.File("store.ini"));
    config->Write("Theme Preferences/ZipFileName", "Amber");
    // The store is handed the settings at the root path, whereas the single themes in the other
    // tests load from the path OpenSettings leaves.
    config->SetPath("/");
    CPreferenceStore store(m_Context);
    // The callback answers whether a feature is on; here it refuses the themes and nothing else.
    store.Load(*config, [](int bit) { return bit != FEATURE_THEMES; });
    EXPECT_EQ(store.m_Theme.GetZipFileName(), "");
    EXPECT_FALSE(HasColour(store.m_Theme.GetSlotImage(9), 111));
    // The same store and settings again, now with every feature on. The name still has to be in
    // the settings, so the load without the feature must not have erased it.
    store.Load(*config, [](int) { return true; });
    EXPECT_EQ(store.m_Theme.GetZipFileName(), "Amber");
    EXPECT_TRUE(HasColour(store.m_Theme.GetSlotImage(9), 111));
    store.ResetDefaults();
    EXPECT_FALSE(HasColour(store.m_Theme.GetSlotImage(9), 111));
}

// Slots come in pairs of a window and a tray picture from the same built-in set. On an old system
// only the tray one starts with another form.
TEST_F(ThemeArchiveTest, OldSystemsStartTheTraySlotsWithTheOldForms)
{
    struct Case
    {
        int m_Window;
        int m_Tray;
        EBuiltinImageSet m_Set;
    };
    const Case kCases[] = {
        {3, 23, EBuiltinImageSet::ContactMessaged}, {6, 24, EBuiltinImageSet::ContactAlert},
        {9, 25, EBuiltinImageSet::ContactOnline},   {12, 26, EBuiltinImageSet::ContactAway},
        {15, 27, EBuiltinImageSet::ContactDetached}, {20, 28, EBuiltinImageSet::ContactChatty},
    };
    // The sizes are compared first, since the byte comparison takes its length from the first
    // image and would otherwise run past a smaller second one. Three bytes per pixel are compared,
    // so transparency is left out.
    auto same = [](const wxImage& a, const wxImage& b) {
        return a.GetSize() == b.GetSize() &&
               std::equal(a.GetData(), a.GetData() + a.GetWidth() * a.GetHeight() * 3, b.GetData());
    };
    for (bool old : {false, true}) {
        // Set before the theme is made, because the first checks read its starting images with no
        // archive loaded.
        OverridePreXPWindows(old);
        CThemePreferences theme(m_Context);
        for (const Case& c : kCases) {
            EXPECT_TRUE(same(theme.GetSlotImage(c.m_Window), MakeBuiltinImage(c.m_Set, 0))) << c.m_Window;
            // Form 3 on an old system and form 0 on a new one; the window slot above expects form
            // 0 both times.
            EXPECT_TRUE(same(theme.GetSlotImage(c.m_Tray), MakeBuiltinImage(c.m_Set, old ? 3 : 0))) << c.m_Tray;
        }
        theme.m_ThemeDirectory = m_Themes;
        WriteZip(Archive("tray"), {{"contactonline.png", Png(16, 16, 130)}});
        ASSERT_TRUE(theme.SetThemeFromZip("tray"));
        // An archive replaces the window and the tray picture alike, whichever form the tray slot
        // started with.
        ExpectOnly(theme, 130, {9, 25}, old ? "old system" : "new system");
    }
    // The override outlives the test, so it is removed to let later tests see the real system.
    OverridePreXPWindows(std::nullopt);
}

TEST_F(ThemeArchiveTest, AccessorsMakeBundlesOfTheirSlots)
{
    // The digits are only part of the name; the size of the picture chooses among the logs slots.
    // Each gets its own colour so that the bundle checks can tell them apart.
    WriteZip(Archive("icons"), {{"logs16.png", Png(16, 16, 140)}, {"logs32.png", Png(32, 32, 141)},
                                {"logs24.png", Png(24, 24, 142)}, {"contactchatty.png", Png(16, 16, 143)}});
    CThemePreferences theme(m_Context);
    theme.m_ThemeDirectory = m_Themes;
    ASSERT_TRUE(theme.SetThemeFromZip("icons"));
    const wxIconBundle logs = theme.GetLogsIcons();
    ASSERT_EQ(logs.GetIconCount(), 3u);
    EXPECT_TRUE(HasColour(CThemeImages::IconToBitmap32(logs).ConvertToImage(), 141));
    // Reused below: an icon gives no access to its pixels, so each one is copied to a bitmap and
    // then to an image.
    wxBitmap small;
    small.CopyFromIcon(logs.GetIcon(wxSize(16, 16)));
    EXPECT_TRUE(HasColour(small.ConvertToImage(), 140));
    // The number of icons is the number of sizes that the key has: three for logs, two for info,
    // one for contactgroup. An unknown key gives an empty bundle.
    EXPECT_EQ(theme.GetIconsForKey("logs").GetIconCount(), 3u);
    EXPECT_EQ(theme.GetIconsForKey("info").GetIconCount(), 2u);
    EXPECT_EQ(theme.GetIconsForKey("contactgroup").GetIconCount(), 1u);
    EXPECT_TRUE(theme.GetIconsForKey("nonsense").IsEmpty());

    // The one 16-pixel entry contactchatty.png must reach both the tray bundle and the single
    // chatty icon.
    const wxIconBundle tray = theme.GetTrayChattyIcons();
    ASSERT_EQ(tray.GetIconCount(), 2u);
    small.CopyFromIcon(tray.GetIcon(wxSize(16, 16)));
    EXPECT_TRUE(HasColour(small.ConvertToImage(), 143));
    small.CopyFromIcon(theme.GetChattyIcon());
    EXPECT_TRUE(HasColour(small.ConvertToImage(), 143));

    // Slot 65 is the 32-pixel logs slot, filled with 141 above.
    const CThemePreferences copy = theme;
    EXPECT_TRUE(HasColour(copy.GetSlotImage(65), 141)) << "a copy takes the images";
}

} // namespace
