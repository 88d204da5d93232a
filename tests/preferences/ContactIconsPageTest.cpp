// "Contact Icons" in the Preferences window with its real controls: the own icon chosen, fitted,
// refused and removed, when it counts as changed, the showing of contacts' icons, and the folder
// their icons are stored in.
#include "core/BuiltinImages.h"
#include "preferences/ContactIconsPage.h"
#include "tests/preferences/ClientPagesFixture.h"

#include <ctime>

namespace {

// Drives the "Contact Icons" page through its real controls and compares what it shows with the
// account's CBuddyIconsPreferences. A typical test prepares the group, opens the page, queues the
// answers of choosers and questions, clicks, and leaves so that the page commits. Answers must be
// queued before the click or the leaving that uses them up. Checks made before Leave mostly
// concern the page's own state, and those after it what was stored. The pictures are real PNG
// files written for each test.
class ContactIconsPageTest : public ClientPagesFixture
{
protected:
    // Writes a picture of one colour and returns its path. A failed save is reported with EXPECT,
    // because ASSERT cannot be used in a function that returns a value.
    std::string MakePicture(const std::string& name, int width, int height)
    {
        wxImage image(width, height);
        image.SetRGB(wxRect(0, 0, width, height), 30, 90, 160);
        const std::string path = Path(name);
        EXPECT_TRUE(image.SaveFile(wxString::FromUTF8(path), wxBITMAP_TYPE_PNG));
        return path;
    }
    // Null when the page shown is of another type. The account's window must be open, since the
    // result of DialogOf is used directly.
    CContactIconsPage* CurrentPage(CClientCore& account)
    {
        return dynamic_cast<CContactIconsPage*>(DialogOf(account)->GetCurrentPage());
    }
    // The picture in the preview panel.
    static wxImage Preview(wxWindow* page)
    {
        wxWindow* panel = page->FindWindow(ID_ICONS_PREVIEW);
        // Exactly one child is expected: a bitmap left over from an earlier preview gives an
        // invalid image here, which SamePixels treats as different from everything.
        if (!panel || panel->GetChildren().size() != 1)
            return wxImage();
        auto* picture = dynamic_cast<wxStaticBitmap*>(panel->GetChildren().front());
        return picture ? picture->GetBitmap().ConvertToImage() : wxImage();
    }
};

TEST_F(ContactIconsPageTest, ShowsAndStoresTheGroupAsItIs)
{
    const std::string icon = MakePicture("sail.png", 40, 30);
    const std::string store = MakeFolder("Stored icons");
    CClientCore& alice = MakeAccount("alice", 7);
    CBuddyIconsPreferences& icons = alice.GetPreferences().m_BuddyIcons;
    struct Case
    {
        bool Icon;
        int OnList;
        bool Store;
        bool Folder;
    };
    // Storing is on only in the row that also has a folder, because storing without one raises a
    // question on leaving, and this test expects none.
    const Case kCases[] = {
        {true, 0, true, true}, {false, 1, false, true}, {true, 2, false, false}, {false, 0, false, false},
    };
    for (const Case& c : kCases) {
        if (c.Icon)
            ASSERT_TRUE(icons.SetOwnIconFile(wxString::FromUTF8(icon), 1700000000));
        else
            icons.ClearOwnIcon();
        icons.SetOnList(c.OnList);
        icons.m_StoreIcons = c.Store;
        icons.m_IconStore = c.Folder ? wxString::FromUTF8(store) : wxString();
        // Taken after the setup, since a visit that changes nothing must not give the icon a new
        // time.
        const long updated = icons.GetLastUpdated();
        wxWindow* page = OpenPage(alice, "Contact Icons");
        EXPECT_EQ(Label(page, ID_ICONS_FILE), c.Icon ? icon : "");
        EXPECT_EQ(Control<wxRadioBox>(page, ID_ICONS_SHOW)->GetSelection(), c.OnList);
        EXPECT_EQ(Checked(page, ID_ICONS_STORE), c.Store);
        EXPECT_EQ(Label(page, ID_ICONS_STORE_FOLDER), c.Folder ? store : "");
        // "No icon" can be pressed only while there is an icon to remove, and the folder button
        // follows the storing box, whether or not a folder is set.
        EXPECT_EQ(Enabled(page, ID_ICONS_NONE), c.Icon);
        EXPECT_EQ(Enabled(page, ID_ICONS_STORE_BROWSE), c.Store);
        EXPECT_TRUE(SamePixels(Preview(page), c.Icon ? icons.GetOwnIcon() : GetNoContactIconImage()));
        // Leaving makes the page write its controls back, so the checks below would catch a value
        // lost on the way in or out.
        ASSERT_TRUE(Leave(alice));
        EXPECT_EQ(icons.GetOwnIconFile().utf8_string(), c.Icon ? icon : "");
        EXPECT_EQ(icons.GetLastUpdated(), updated);
        EXPECT_EQ(icons.GetOnList(), c.OnList);
        EXPECT_EQ(icons.m_StoreIcons, c.Store);
        EXPECT_EQ(icons.m_IconStore.utf8_string(), c.Folder ? store : "");
    }
    EXPECT_TRUE(m_Asked.empty());
}

TEST_F(ContactIconsPageTest, AChosenPictureIsFittedIntoSixtyFourAndCountsFromTheMomentThePageGoes)
{
    CClientCore& alice = MakeAccount("alice", 7);
    CBuddyIconsPreferences& icons = alice.GetPreferences().m_BuddyIcons;
    struct Case
    {
        int Width;
        int Height;
        wxSize Fitted;
    };
    // The longer side is brought down to 64 and the other follows in proportion: 200 x 100 becomes
    // 64 x 32. Smaller pictures are not enlarged, so 48 x 48 stays. For 1000 x 1 the height would
    // come to 0.064 and is kept at 1, as an image needs at least one row.
    const Case kCases[] = {
        {200, 100, {64, 32}}, {100, 200, {32, 64}}, {48, 48, {48, 48}}, {64, 64, {64, 64}}, {1000, 1, {64, 1}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::to_string(c.Width) + " x " + std::to_string(c.Height));
        // Without this the icon of the previous row would still be set, and the check that nothing
        // is stored before leaving would fail.
        icons.ClearOwnIcon();
        const std::string file = MakePicture(std::to_string(c.Width) + "x" + std::to_string(c.Height) + ".png",
                                             c.Width, c.Height);
        wxWindow* page = OpenPage(alice, "Contact Icons");
        // The chooser takes its answer from this list during the click, so it has to be filled
        // first.
        m_FilesToOpen = {file};
        Click(page, ID_ICONS_SELECT);
        EXPECT_EQ(CurrentPage(alice)->GetIcon().GetSize(), c.Fitted);
        EXPECT_EQ(Preview(page).GetSize(), c.Fitted);
        EXPECT_EQ(Label(page, ID_ICONS_FILE), file);
        EXPECT_TRUE(Enabled(page, ID_ICONS_NONE));
        // Nothing reaches the group before the page goes.
        EXPECT_EQ(icons.GetOwnIconFile(), "");
        // The clock is read on both sides of the commit, so the stored time can be checked without
        // knowing it: it must lie between the two readings, either one included.
        const long before = static_cast<long>(std::time(nullptr));
        ASSERT_TRUE(Leave(alice));
        const long after = static_cast<long>(std::time(nullptr));
        EXPECT_EQ(icons.GetOwnIconFile().utf8_string(), file);
        EXPECT_EQ(icons.GetOwnIcon().GetSize(), c.Fitted);
        EXPECT_GE(icons.GetLastUpdated(), before);
        EXPECT_LE(icons.GetLastUpdated(), after);
    }
    // One request for each of the five rows. ASSERT, because the entries are read by index next.
    ASSERT_EQ(m_FileRequests.size(), 5u);
    EXPECT_EQ(m_FileRequests[0].Title, "Select a Contact Icon");
    EXPECT_EQ(m_FileRequests[0].Wildcard, "Any Image File (bmp,gif,ico,jpeg,png,xpm)|*.bmp;*.gif;*.ico;*.jpg;*.jpeg;"
                                          "*.png;*.xpm|All Files|*");
    EXPECT_EQ(m_FileRequests[0].Start, "");
    // With an icon shown the chooser starts in its folder.
    Click(OpenPage(alice, "Contact Icons"), ID_ICONS_SELECT);
    // Each row used up its one answer, so this chooser returned an empty name, which means cancel.
    // The request is recorded all the same, as the sixth.
    ASSERT_EQ(m_FileRequests.size(), 6u);
    EXPECT_EQ(m_FileRequests[5].Start, m_Folder);
}

TEST_F(ContactIconsPageTest, TheSameFileOrNoChoiceChangesNothing)
{
    const std::string icon = MakePicture("sail.png", 40, 30);
    CClientCore& alice = MakeAccount("alice", 7);
    CBuddyIconsPreferences& icons = alice.GetPreferences().m_BuddyIcons;
    ASSERT_TRUE(icons.SetOwnIconFile(wxString::FromUTF8(icon), 1700000000));
    wxWindow* page = OpenPage(alice, "Contact Icons");
    // The first click gets the file already shown, the second an empty name, which is a cancelled
    // chooser. Neither may count as a change, so the time from the setup has to survive the
    // commit.
    m_FilesToOpen = {icon, ""};
    Click(page, ID_ICONS_SELECT);
    Click(page, ID_ICONS_SELECT);
    EXPECT_EQ(m_FileRequests.size(), 2u);
    EXPECT_TRUE(m_Asked.empty());
    EXPECT_EQ(Label(page, ID_ICONS_FILE), icon);
    ASSERT_TRUE(Leave(alice));
    EXPECT_EQ(icons.GetLastUpdated(), 1700000000);
    EXPECT_EQ(icons.GetOwnIconFile().utf8_string(), icon);
}

TEST_F(ContactIconsPageTest, AFileThatIsNoPictureAsksAndYesOpensTheChooserAgain)
{
    const std::string icon = MakePicture("sail.png", 40, 30);
    const std::string text = Path("notes.txt");
    WriteText(text, "Not a picture, only words.\n");
    CClientCore& alice = MakeAccount("alice", 7);
    CBuddyIconsPreferences& icons = alice.GetPreferences().m_BuddyIcons;
    ASSERT_TRUE(icons.SetOwnIconFile(wxString::FromUTF8(icon), 1700000000));

    // No: the question goes and the page stays as it was.
    wxWindow* page = OpenPage(alice, "Contact Icons");
    m_FilesToOpen = {text};
    // The answer to the question that the text file raises. It must be queued before the click,
    // which asks at once.
    m_Answers = {false};
    Click(page, ID_ICONS_SELECT);
    ASSERT_EQ(m_Asked.size(), 1u);
    EXPECT_EQ(m_Asked[0].Caption, "Error: Invalid Image");
    EXPECT_EQ(m_Asked[0].Text, "The file you selected is not a valid image file\nWould you like to select another image?");
    EXPECT_EQ(m_Asked[0].Icon, wxICON_ERROR);
    // Runs whatever the question may have posted, so that a chooser opened late by mistake would
    // be counted below.
    RunPosted();
    EXPECT_EQ(m_FileRequests.size(), 1u);
    EXPECT_EQ(Label(page, ID_ICONS_FILE), icon);

    // Yes: the built-in picture, no file, and the chooser again once the question is over.
    m_FilesToOpen = {text, icon};
    m_Answers = {true};
    Click(page, ID_ICONS_SELECT);
    // One request from the round answered No and one from this click. The click posted by Yes has
    // not run yet, so the icon is still waiting in the list.
    EXPECT_EQ(m_FileRequests.size(), 2u);
    EXPECT_EQ(Label(page, ID_ICONS_FILE), "");
    EXPECT_TRUE(SamePixels(Preview(page), GetNoContactIconImage()));
    EXPECT_FALSE(Enabled(page, ID_ICONS_NONE));
    RunPosted();
    ASSERT_EQ(m_FileRequests.size(), 3u);
    EXPECT_EQ(Label(page, ID_ICONS_FILE), icon);
    ASSERT_TRUE(Leave(alice));
    EXPECT_EQ(icons.GetOwnIconFile().utf8_string(), icon);
    // The page had no icon for a while, yet the old time stays: a change is judged by comparing
    // the page with the group on leaving, not by what happened in between.
    EXPECT_EQ(icons.GetLastUpdated(), 1700000000);
}

TEST_F(ContactIconsPageTest, NoIconAsksAndThenLeavesTheUserWithoutAnIcon)
{
    const std::string icon = MakePicture("sail.png", 40, 30);
    CClientCore& alice = MakeAccount("alice", 7);
    CBuddyIconsPreferences& icons = alice.GetPreferences().m_BuddyIcons;
    ASSERT_TRUE(icons.SetOwnIconFile(wxString::FromUTF8(icon), 1700000000));
    wxWindow* page = OpenPage(alice, "Contact Icons");
    // No comes first, on the same page, so that the icon is still there for the round with Yes.
    for (const bool yes : {false, true}) {
        m_Answers = {yes};
        Click(page, ID_ICONS_NONE);
        EXPECT_EQ(m_Asked.back().Caption, "Are You Sure?");
        EXPECT_EQ(m_Asked.back().Text, "Are you sure you want to use the default icon?");
        EXPECT_EQ(m_Asked.back().Icon, wxICON_QUESTION);
        EXPECT_EQ(Label(page, ID_ICONS_FILE), yes ? "" : icon);
        // After Yes nothing is left to remove, so the button greys itself.
        EXPECT_EQ(Enabled(page, ID_ICONS_NONE), !yes);
    }
    EXPECT_TRUE(SamePixels(Preview(page), GetNoContactIconImage()));
    ASSERT_TRUE(Leave(alice));
    EXPECT_EQ(icons.GetOwnIconFile(), "");
    // Having no icon is stored with the time 0, not with the moment of the removal.
    EXPECT_EQ(icons.GetLastUpdated(), 0);
}

TEST_F(ContactIconsPageTest, WhatHasGoneIsShownAndStoredAsNone)
{
    const std::string icon = MakePicture("sail.png", 40, 30);
    const std::string store = MakeFolder("Stored icons");
    CClientCore& alice = MakeAccount("alice", 7);
    CBuddyIconsPreferences& icons = alice.GetPreferences().m_BuddyIcons;
    ASSERT_TRUE(icons.SetOwnIconFile(wxString::FromUTF8(icon), 1700000000));
    icons.m_StoreIcons = true;
    icons.m_IconStore = wxString::FromUTF8(store);
    // Both are removed only after the group names them, since SetOwnIconFile has to load the
    // picture. Rmdir works here because the folder is empty.
    ASSERT_TRUE(wxRemoveFile(wxString::FromUTF8(icon)));
    ASSERT_TRUE(wxFileName::Rmdir(wxString::FromUTF8(store)));
    wxWindow* page = OpenPage(alice, "Contact Icons");
    // At once, before anything is pressed.
    EXPECT_EQ(icons.GetLastUpdated(), 0);
    // Opening the page has already cleared the group's names. This differs from a choice made on
    // the page, which waits until the page goes.
    EXPECT_EQ(icons.GetOwnIconFile(), "");
    EXPECT_EQ(icons.m_IconStore, "");
    EXPECT_EQ(Label(page, ID_ICONS_FILE), "");
    EXPECT_FALSE(Checked(page, ID_ICONS_STORE));
    EXPECT_FALSE(Enabled(page, ID_ICONS_STORE_BROWSE));
    ASSERT_TRUE(Leave(alice));
    // The storing flag is checked only after the commit, which writes the box that the missing
    // folder had cleared.
    EXPECT_FALSE(icons.m_StoreIcons);
}

TEST_F(ContactIconsPageTest, StoringWithoutAFolderAsksAndYesOpensTheFolderChooserAfterTheQuestion)
{
    const std::string store = MakeFolder("Stored icons");
    CClientCore& alice = MakeAccount("alice", 7);
    CBuddyIconsPreferences& icons = alice.GetPreferences().m_BuddyIcons;
    icons.m_StoreIcons = false;
    icons.m_IconStore.clear();
    wxWindow* page = OpenPage(alice, "Contact Icons");
    Toggle(page, ID_ICONS_STORE);
    EXPECT_TRUE(Enabled(page, ID_ICONS_STORE_BROWSE));
    EXPECT_TRUE(Enabled(page, ID_ICONS_STORE_FOLDER));
    // Both answers are queued before leaving: Yes is used during Leave, the folder only when the
    // posted click runs.
    m_Answers = {true};
    m_ChosenFolder = store;
    // The page refuses to go, because storing is on and no folder is given. The window therefore
    // stays on this page for the folder to be chosen.
    EXPECT_FALSE(Leave(alice));
    ASSERT_EQ(m_Asked.size(), 1u);
    EXPECT_EQ(m_Asked[0].Caption, "Error: Icon Store Folder Error");
    EXPECT_EQ(m_Asked[0].Text, "You have enabled storing contacts' icons but have not specified a valid folder for "
                               "saving them. Do you want to specify a folder now?");
    // Yes only posts the click on the folder button, so the chooser cannot open on top of the
    // question. It appears once RunPosted has handled the event.
    EXPECT_TRUE(m_FolderRequests.empty());
    RunPosted();
    ASSERT_EQ(m_FolderRequests.size(), 1u);
    EXPECT_EQ(m_FolderRequests[0].first, "Contact Icons Folder");
    // The chosen folder exists, so the second attempt passes without a question and commits both
    // values.
    ASSERT_TRUE(Leave(alice));
    EXPECT_TRUE(icons.m_StoreIcons);
    EXPECT_EQ(icons.m_IconStore.utf8_string(), store);

    // No lets the user go, and storing is stored off.
    page = OpenPage(alice, "Contact Icons");
    // The folder goes while the page already shows it, which proves that leaving looks at the disk
    // again and does not rely on what was found on opening.
    ASSERT_TRUE(wxFileName::Rmdir(wxString::FromUTF8(store)));
    m_Answers = {false};
    EXPECT_TRUE(Leave(alice));
    EXPECT_FALSE(icons.m_StoreIcons);
    EXPECT_EQ(icons.m_IconStore, "");
}

TEST_F(ContactIconsPageTest, RestoreDefaultsStoresInTheProgramsIconFolderWhenThereIsOne)
{
    const std::string icon = MakePicture("sail.png", 40, 30);
    // The folder's name matters: restoring the defaults has to find it by itself, as no test code
    // hands over its path.
    const std::string store = MakeFolder("ContactIcons");
    CClientCore& alice = MakeAccount("alice", 7);
    CBuddyIconsPreferences& icons = alice.GetPreferences().m_BuddyIcons;
    ASSERT_TRUE(icons.SetOwnIconFile(wxString::FromUTF8(icon), 1700000000));
    icons.SetOnList(CBuddyIconsPreferences::ShowNever);
    icons.m_StoreIcons = false;
    wxWindow* page = OpenPage(alice, "Contact Icons");
    // The button belongs to the window, not to the page, so the click goes to the dialog.
    Click(DialogOf(alice), ID_PREFERENCES_RESTORE_DEFAULTS);
    EXPECT_EQ(Label(page, ID_ICONS_FILE), "");
    EXPECT_EQ(Control<wxRadioBox>(page, ID_ICONS_SHOW)->GetSelection(), 0);
    EXPECT_TRUE(Checked(page, ID_ICONS_STORE));
    EXPECT_EQ(Label(page, ID_ICONS_STORE_FOLDER), store);
    EXPECT_TRUE(SamePixels(Preview(page), GetNoContactIconImage()));
    // Read without leaving the page: restored defaults reach the group at once.
    EXPECT_EQ(icons.GetLastUpdated(), 0);
}

} // namespace
