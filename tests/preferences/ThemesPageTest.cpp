// "Themes" in the Preferences window and its Window Icons dialog with their real controls: the
// theme list of a folder, themes applied to the working copy and stored only with the page,
// archives that yield nothing, the previews, and the pictures of the other windows.
#include "core/ThemeSlots.h"
#include "preferences/ThemePictures.h"
#include "preferences/ThemesPage.h"
#include "preferences/WindowIconsDlg.h"
#include "tests/preferences/ClientPagesFixture.h"

#include <wx/ffile.h>
#include <wx/wfstream.h>
#include <wx/zipstrm.h>

#include <functional>

namespace {

// Solid pictures for a theme archive: entry name and colour, 32 pixels.
struct CThemeEntry
{
    // Full entry name with its extension. Only the pointer is kept, so the tests pass string
    // literals.
    const char* Name;
    wxColour Colour;
};

class ThemesPageTest : public ClientPagesFixture
{
protected:
    void SetUp() override
    {
        ClientPagesFixture::SetUp();
        // The subfolder "Green" holds no archive and must not turn up in the list. "aqua" is lower
        // case and "Blue" is not, so the order of the list shows whether case counts.
        m_Themes = MakeFolder("My themes");
        WriteTheme("Blue", {{"contactonline.png", *wxBLUE}, {"file.png", *wxBLUE}});
        WriteTheme("aqua", {{"contactaway.png", wxColour(0, 200, 200)}});
        MakeFolder("My themes/Green");
    }

    // An empty folder argument means m_Themes. The zip stream is declared after the file stream
    // and so is destroyed first, which lets it write the end of the archive while the file is
    // still open.
    void WriteTheme(const std::string& name, const std::vector<CThemeEntry>& entries, const std::string& folder = "")
    {
        wxFFileOutputStream file(wxString::FromUTF8((folder.empty() ? m_Themes : folder) + "/" + name + ".zip"));
        wxZipOutputStream zip(file);
        for (const CThemeEntry& entry : entries) {
            zip.PutNextEntry(entry.Name);
            wxImage image(32, 32);
            // One colour over all 32 x 32 pixels, so a single sample from the middle is enough to
            // recognise the picture later.
            image.SetRGB(wxRect(0, 0, 32, 32), entry.Colour.Red(), entry.Colour.Green(), entry.Colour.Blue());
            image.SaveFile(zip, wxBITMAP_TYPE_PNG);
        }
        // Without entries the result is still a readable archive, but one with only a text file in
        // it. That is a different failure from a file that is no archive at all.
        if (entries.empty()) {
            zip.PutNextEntry("readme.txt");
            zip.Write("no pictures here", 16);
        }
    }

    // Starts the group from the test's folder with no archive chosen. The name is cleared before
    // LoadTheme, so a name set earlier cannot take part in the loading.
    CClientCore& MakeAlice(std::int32_t network = 0)
    {
        CClientCore& alice = MakeAccount("alice", 7, network);
        CThemePreferences& theme = alice.GetPreferences().m_Theme;
        theme.m_ThemeDirectory = wxString::FromUTF8(m_Themes);
        theme.m_ZipFileName.clear();
        theme.LoadTheme();
        return alice;
    }
    static std::vector<std::string> Entries(wxWindow* page)
    {
        std::vector<std::string> entries;
        auto* list = Control<wxChoice>(page, ID_THEMES_LIST);
        // Keeps the order of the control, since the tests compare the sorting too. A missing list
        // gives an empty result instead of a crash.
        for (unsigned i = 0; list && i < list->GetCount(); ++i)
            entries.push_back(list->GetString(i).utf8_string());
        return entries;
    }
    static std::string Selected(wxWindow* page)
    {
        return Control<wxChoice>(page, ID_THEMES_LIST)->GetStringSelection().utf8_string();
    }
    // The colour in the middle of a picture.
    static wxColour Middle(const wxImage& image)
    {
        // An invalid picture gives an unset colour, which differs from set ones such as *wxBLUE,
        // so the comparison in the test fails instead of reading pixels that do not exist.
        if (!image.IsOk())
            return wxColour();
        // For a picture of 32 pixels this is the point (16, 16).
        const int x = image.GetWidth() / 2;
        const int y = image.GetHeight() / 2;
        return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
    }
    // Every picture of the ids shows its built-in image (the pixels that are not transparent).
    static void ExpectBuiltIn(wxWindow* window, const std::vector<int>& ids, const std::vector<int>& except = {})
    {
        for (const int id : ids) {
            // Ids in except are those the theme under test replaces; the tests check them by
            // colour instead.
            if (std::find(except.begin(), except.end(), id) != except.end())
                continue;
            EXPECT_TRUE(SameVisiblePixels(PictureOf(window, id), GetBuiltInThemePicture(id).ConvertToImage())) << id;
        }
    }
    // Two pictures match when they have the same size, the same transparent pixels and the same
    // colours everywhere else. Colours beneath transparent pixels are ignored, as they cannot be
    // seen and may change in a conversion.
    static bool SameVisiblePixels(const wxImage& a, const wxImage& b)
    {
        // Two invalid pictures count as different, so a control without a picture cannot pass by
        // matching a built-in picture that failed to load.
        if (!a.IsOk() || !b.IsOk() || a.GetSize() != b.GetSize())
            return false;
        // A pixel is hidden by an alpha below 128 (127 is hidden, 128 is visible) or by having the
        // mask colour. Testing both lets a picture with alpha match one that has a mask.
        const auto visible = [](const wxImage& image, int x, int y) {
            if (image.HasAlpha() && image.GetAlpha(x, y) < 128)
                return false;
            return !(image.HasMask() && image.GetRed(x, y) == image.GetMaskRed() &&
                     image.GetGreen(x, y) == image.GetMaskGreen() && image.GetBlue(x, y) == image.GetMaskBlue());
        };
        for (int y = 0; y < a.GetHeight(); ++y)
            for (int x = 0; x < a.GetWidth(); ++x) {
                if (visible(a, x, y) != visible(b, x, y))
                    return false;
                if (visible(a, x, y) && (a.GetRed(x, y) != b.GetRed(x, y) || a.GetGreen(x, y) != b.GetGreen(x, y) ||
                                         a.GetBlue(x, y) != b.GetBlue(x, y)))
                    return false;
            }
        return true;
    }

    // Clicks "View &Window Icons" and looks at the dialog while it is up, then closes it.
    void InspectWindowIcons(wxWindow* page, const std::function<void(CWindowIconsDlg&)>& inspect)
    {
        bool seen = false;
        // Has to be queued before the click: the click does not return while the modal dialog is
        // up, so the inspection runs from the dialog's own event loop.
        wxTheApp->CallAfter([&] {
            for (wxWindow* window : wxTopLevelWindows)
                if (auto* dialog = dynamic_cast<CWindowIconsDlg*>(window); dialog && dialog->IsModal()) {
                    seen = true;
                    inspect(*dialog);
                    // Closing comes after the inspection, which needs the live controls, and it is
                    // what lets the click below return. The walk then stops at once, because the
                    // list of top-level windows may change as the dialog goes.
                    Click(dialog, ID_WINDOW_ICONS_CLOSE);
                    return;
                }
        });
        Click(page, ID_THEMES_WINDOW_ICONS);
        // Without this check a dialog that never opened would pass, as none of the expectations in
        // inspect would have run.
        EXPECT_TRUE(seen);
    }

    // UTF-8 path of the folder that SetUp fills; WriteTheme uses it by default and MakeAlice
    // stores it in the group.
    std::string m_Themes;
};

TEST_F(ThemesPageTest, AFolderListsItsArchivesAfterTheDefault)
{
    CClientCore& alice = MakeAlice();
    wxWindow* page = OpenPage(alice, "Themes");
    // Sorting ignores case: by byte value "Blue" would come before "aqua". Names appear without
    // ".zip", and the default stays first.
    EXPECT_EQ(Entries(page), (std::vector<std::string>{" <Default>", "aqua", "Blue"}));
    EXPECT_EQ(Selected(page), " <Default>");
    EXPECT_EQ(Label(page, ID_THEMES_FOLDER), m_Themes);
    EXPECT_TRUE(Enabled(page, ID_THEMES_LIST));
    EXPECT_TRUE(Enabled(page, ID_THEMES_RANDOM));
    ExpectBuiltIn(page, GetThemesPagePictureIds());
}

TEST_F(ThemesPageTest, ShowsAndStoresTheGroupAsItIs)
{
    CClientCore& alice = MakeAlice();
    CThemePreferences& theme = alice.GetPreferences().m_Theme;
    struct Case
    {
        bool Folder;
        // Empty for no archive, which the list shows as " <Default>".
        const char* Zip;
        bool Random;
    };
    const Case kCases[] = {{true, "Blue", false}, {true, "", true}, {true, "aqua", true}, {false, "", false}};
    for (const Case& c : kCases) {
        theme.m_ThemeDirectory = c.Folder ? wxString::FromUTF8(m_Themes) : wxString();
        theme.m_RandomTheme = c.Random;
        theme.LoadTheme();
        // Cleared after LoadTheme, so each case starts without an archive whatever the previous
        // case or the loading left there.
        theme.m_ZipFileName.clear();
        if (*c.Zip)
            ASSERT_TRUE(theme.SetThemeFromZip(c.Zip));
        // Taken before the page opens and compared after leaving, to prove that storing an
        // unchanged page leaves the group's pictures as they were.
        const wxImage online = theme.GetSlotImage(10);
        wxWindow* page = OpenPage(alice, "Themes");
        EXPECT_EQ(Selected(page), *c.Zip ? c.Zip : " <Default>");
        EXPECT_EQ(Checked(page, ID_THEMES_RANDOM), c.Random);
        // Only the folder decides whether the list is enabled; the random switch does not disable
        // it.
        EXPECT_EQ(Enabled(page, ID_THEMES_LIST), c.Folder);
        // Only "Blue" has contactonline.png. "aqua" brings just the away picture, so with it the
        // online preview stays built-in.
        EXPECT_EQ(Middle(PictureOf(page, ID_THEMES_ONLINE)), std::string(c.Zip) == "Blue" ? *wxBLUE
                                                                    : Middle(GetBuiltInThemePicture(ID_THEMES_ONLINE).ConvertToImage()));
        ASSERT_TRUE(Leave(alice));
        EXPECT_EQ(theme.m_ThemeDirectory.utf8_string(), c.Folder ? m_Themes : "");
        EXPECT_EQ(theme.m_ZipFileName.utf8_string(), c.Zip);
        EXPECT_EQ(theme.m_RandomTheme, c.Random);
        EXPECT_TRUE(SamePixels(theme.GetSlotImage(10), online));
    }
}

TEST_F(ThemesPageTest, AChosenThemeShowsAtOnceAndReachesTheGroupOnlyWithThePage)
{
    CClientCore& alice = MakeAlice();
    CThemePreferences& theme = alice.GetPreferences().m_Theme;
    wxWindow* page = OpenPage(alice, "Themes");
    PickChoice(page, ID_THEMES_LIST, "Blue");
    EXPECT_EQ(Middle(PictureOf(page, ID_THEMES_ONLINE)), *wxBLUE);
    EXPECT_EQ(Middle(PictureOf(page, ID_THEMES_FILE)), *wxBLUE);
    // "Blue" has two entries, and a picture the archive lacks falls back to the built-in one.
    ExpectBuiltIn(page, GetThemesPagePictureIds(), {ID_THEMES_ONLINE, ID_THEMES_FILE});
    // The previews already show "Blue", yet the group still has no archive: the choice sits in the
    // page's working copy until the page is left.
    EXPECT_EQ(theme.m_ZipFileName, "");

    // Undo takes the group's theme back.
    m_Answers = {true};
    Click(DialogOf(alice), ID_PREFERENCES_UNDO);
    EXPECT_EQ(Selected(page), " <Default>");
    ExpectBuiltIn(page, GetThemesPagePictureIds());

    PickChoice(page, ID_THEMES_LIST, "aqua");
    EXPECT_EQ(Middle(PictureOf(page, ID_THEMES_AWAY)), wxColour(0, 200, 200));
    ASSERT_TRUE(Leave(alice));
    EXPECT_EQ(theme.m_ZipFileName, "aqua");
    EXPECT_EQ(Middle(theme.GetSlotImage(13)), wxColour(0, 200, 200)); // the 32-pixel away picture

    // " <Default>" and "&Reload" give the built-in pictures again.
    page = OpenPage(alice, "Themes");
    PickChoice(page, ID_THEMES_LIST, " <Default>");
    ExpectBuiltIn(page, GetThemesPagePictureIds());
    Click(page, ID_THEMES_RELOAD);
    ExpectBuiltIn(page, GetThemesPagePictureIds());
    ASSERT_TRUE(Leave(alice));
    EXPECT_EQ(theme.m_ZipFileName, "");
    // Covers the whole test: choosing " <Default>" and reloading it load no archive and must not
    // be reported as a failed theme.
    EXPECT_TRUE(m_Errors.empty());
}

TEST_F(ThemesPageTest, AnArchiveThatYieldsNothingIsReportedAndTheLastGoodThemeComesBack)
{
    // Three ways to fail: "Empty" is an archive without pictures, "Broken" is not an archive, and
    // "Gone" is good when listed but deleted before it is picked.
    WriteTheme("Empty", {});
    WriteText(m_Themes + "/Broken.zip", "not a zip archive");
    WriteTheme("Gone", {{"contactonline.png", *wxRED}});
    CClientCore& alice = MakeAlice();
    wxWindow* page = OpenPage(alice, "Themes");
    EXPECT_EQ(Entries(page), (std::vector<std::string>{" <Default>", "aqua", "Blue", "Broken", "Empty", "Gone"}));
    PickChoice(page, ID_THEMES_LIST, "Blue");
    // Deleted only after the page has read the folder, so the entry is still there to be picked.
    ASSERT_TRUE(wxRemoveFile(wxString::FromUTF8(m_Themes + "/Gone.zip")));

    for (const char* bad : {"Empty", "Broken", "Gone"}) {
        SCOPED_TRACE(bad);
        // Cleared in each pass, so the size of 1 below means one report per failed theme.
        m_Errors.clear();
        PickChoice(page, ID_THEMES_LIST, bad);
        ASSERT_EQ(m_Errors.size(), 1u);
        EXPECT_EQ(m_Errors[0].Caption, "Error: Cannot Load Theme");
        EXPECT_EQ(m_Errors[0].Text, std::string(bad) + " does not appear to contain a valid Talvera theme.");
        // The selection returns to "Blue" and not to the theme tried just before, so the second
        // and third passes also start from a good theme.
        EXPECT_EQ(Selected(page), "Blue");
        EXPECT_EQ(Middle(PictureOf(page, ID_THEMES_ONLINE)), *wxBLUE);
    }
    // Each failed name has left the list, "Empty" and "Broken" included, not only the one whose
    // file the test deleted.
    EXPECT_EQ(Entries(page), (std::vector<std::string>{" <Default>", "aqua", "Blue"}));

    // Without a good theme before it, the page falls back to " <Default>".
    WriteTheme("Empty", {});
    m_Answers = {true};
    Click(DialogOf(alice), ID_PREFERENCES_UNDO);
    // The undo has dropped the unsaved "Blue", so leaving stores no archive and the page opened
    // next has no earlier good theme to return to.
    ASSERT_TRUE(Leave(alice));
    page = OpenPage(alice, "Themes");
    m_Errors.clear();
    PickChoice(page, ID_THEMES_LIST, "Empty");
    EXPECT_EQ(m_Errors.size(), 1u);
    EXPECT_EQ(Selected(page), " <Default>");
    ExpectBuiltIn(page, GetThemesPagePictureIds());
    ASSERT_TRUE(Leave(alice));
    EXPECT_EQ(alice.GetPreferences().m_Theme.m_ZipFileName, "");
}

TEST_F(ThemesPageTest, ANewFolderStartsFromTheDefaultAndAGoneFolderDisablesTheList)
{
    const std::string other = MakeFolder("Other themes");
    WriteTheme("Night", {{"contactonline.png", *wxBLACK}}, other);
    CClientCore& alice = MakeAlice();
    CThemePreferences& theme = alice.GetPreferences().m_Theme;
    // Chosen in the old folder so that the reset to " <Default>" can be seen; without it the
    // selection would be the default before and after.
    ASSERT_TRUE(theme.SetThemeFromZip("Blue"));
    wxWindow* page = OpenPage(alice, "Themes");
    EXPECT_EQ(Selected(page), "Blue");
    // The folder the picker will return, so it is set before the click that opens the picker.
    m_ChosenFolder = other;
    Click(page, ID_THEMES_BROWSE);
    ASSERT_EQ(m_FolderRequests.size(), 1u);
    EXPECT_EQ(m_FolderRequests[0].first, "Themes Folder");
    // The picker opens at the folder in use, not at the one about to be chosen.
    EXPECT_EQ(m_FolderRequests[0].second, m_Themes);
    EXPECT_EQ(Entries(page), (std::vector<std::string>{" <Default>", "Night"}));
    EXPECT_EQ(Selected(page), " <Default>");
    ExpectBuiltIn(page, GetThemesPagePictureIds());
    EXPECT_EQ(Label(page, ID_THEMES_FOLDER), other);
    ASSERT_TRUE(Leave(alice));
    EXPECT_EQ(theme.m_ThemeDirectory.utf8_string(), other);
    EXPECT_EQ(theme.m_ZipFileName, "");

    // The folder goes: list and random switch off, only the default left; stored without folder.
    ASSERT_TRUE(wxFileName::Rmdir(wxString::FromUTF8(other), wxPATH_RMDIR_RECURSIVE));
    page = OpenPage(alice, "Themes");
    EXPECT_FALSE(Enabled(page, ID_THEMES_LIST));
    EXPECT_FALSE(Enabled(page, ID_THEMES_RANDOM));
    EXPECT_EQ(Entries(page), std::vector<std::string>{" <Default>"});
    // The group still holds the path of the deleted folder here; the page shows it as empty, and
    // leaving writes that empty value back.
    EXPECT_EQ(Label(page, ID_THEMES_FOLDER), "");
    ASSERT_TRUE(Leave(alice));
    EXPECT_EQ(theme.m_ThemeDirectory, "");
}

TEST_F(ThemesPageTest, TheRandomSwitchChangesNothingButItself)
{
    CClientCore& alice = MakeAlice();
    CThemePreferences& theme = alice.GetPreferences().m_Theme;
    ASSERT_TRUE(theme.SetThemeFromZip("Blue"));
    wxWindow* page = OpenPage(alice, "Themes");
    Toggle(page, ID_THEMES_RANDOM);
    EXPECT_EQ(Selected(page), "Blue");
    EXPECT_EQ(Middle(PictureOf(page, ID_THEMES_ONLINE)), *wxBLUE);
    // The switch waits for the page as well: the group changes only after Leave.
    EXPECT_FALSE(theme.m_RandomTheme);
    ASSERT_TRUE(Leave(alice));
    EXPECT_TRUE(theme.m_RandomTheme);
    EXPECT_EQ(theme.m_ZipFileName, "Blue");
}

TEST_F(ThemesPageTest, NetworksAboveNineHaveNoChattyPreview)
{
    const struct
    {
        // 9 is the last network with the preview and 10 the first without it; 0 has it too.
        std::int32_t Network;
        bool Chatty;
    } kCases[] = {{9, true}, {10, false}, {0, true}};
    // Gives each account its own name and number, user40 to user42, because the earlier ones are
    // not removed between passes.
    std::int32_t id = 40;
    for (const auto& c : kCases) {
        CClientCore& account = MakeAccount("user" + std::to_string(id), id, c.Network);
        ++id;
        wxWindow* page = OpenPage(account, "Themes");
        // Without the preview its control does not exist at all, whereas the caption control
        // remains and is just empty.
        EXPECT_EQ(page->FindWindow(ID_THEMES_CHATTY) != nullptr, c.Chatty) << c.Network;
        EXPECT_EQ(Label(page, ID_THEMES_CHATTY_CAPTION), c.Chatty ? "Chatty" : "");
        DialogOf(account)->CloseAndDestroy();
    }
}

TEST_F(ThemesPageTest, RestoreDefaultsTakesTheProgramsThemeFolderAndTheBuiltInPictures)
{
    // The folder that the defaults lead to, separate from "My themes". The archive in it shows
    // that the list is read again from the new folder.
    const std::string programThemes = MakeFolder("Themes");
    WriteTheme("Sun", {{"contactonline.png", *wxRED}}, programThemes);
    CClientCore& alice = MakeAlice();
    CThemePreferences& theme = alice.GetPreferences().m_Theme;
    ASSERT_TRUE(theme.SetThemeFromZip("Blue"));
    // Set away from its default, like the archive above, so that restoring has something to change
    // in both.
    theme.m_RandomTheme = true;
    wxWindow* page = OpenPage(alice, "Themes");
    Click(DialogOf(alice), ID_PREFERENCES_RESTORE_DEFAULTS);
    EXPECT_EQ(Label(page, ID_THEMES_FOLDER), programThemes);
    EXPECT_EQ(Entries(page), (std::vector<std::string>{" <Default>", "Sun"}));
    EXPECT_EQ(Selected(page), " <Default>");
    EXPECT_FALSE(Checked(page, ID_THEMES_RANDOM));
    ExpectBuiltIn(page, GetThemesPagePictureIds());
    // The group takes them with the page.
    EXPECT_EQ(theme.m_ZipFileName, "Blue");
    ASSERT_TRUE(Leave(alice));
    EXPECT_EQ(theme.m_ZipFileName, "");
    EXPECT_EQ(theme.m_ThemeDirectory.utf8_string(), programThemes);
    EXPECT_FALSE(theme.m_RandomTheme);
}

TEST_F(ThemesPageTest, WindowIconsShowTheThemeAsChosenOnThePage)
{
    // Replaces two of the window pictures and leaves the others out, so one dialog shows both
    // themed and built-in pictures. Written before the page opens, so the list includes it.
    WriteTheme("Partial", {{"voice.png", *wxRED}, {"logs.png", *wxGREEN}});
    CClientCore& alice = MakeAlice();
    wxWindow* page = OpenPage(alice, "Themes");
    InspectWindowIcons(page, [&](CWindowIconsDlg& dialog) {
        EXPECT_EQ(dialog.GetTitle(), "Window Icons (alice)");
        EXPECT_EQ(dialog.GetName(), "Talvera");
        ExpectBuiltIn(&dialog, GetWindowIconsPictureIds());
    });

    // Not stored yet: the dialog still shows it.
    PickChoice(page, ID_THEMES_LIST, "Partial");
    InspectWindowIcons(page, [&](CWindowIconsDlg& dialog) {
        EXPECT_EQ(Middle(PictureOf(&dialog, ID_WINDOW_ICONS_VOICE)), *wxRED);
        EXPECT_EQ(Middle(PictureOf(&dialog, ID_WINDOW_ICONS_LOGS)), *wxGREEN);
        // The pictures not in the archive must stay built-in, not blank.
        ExpectBuiltIn(&dialog, GetWindowIconsPictureIds(), {ID_WINDOW_ICONS_VOICE, ID_WINDOW_ICONS_LOGS});
    });
    // Proves that the dialog took its pictures from the page's working copy, as the group still
    // names no archive.
    EXPECT_EQ(alice.GetPreferences().m_Theme.m_ZipFileName, "");
}

} // namespace
