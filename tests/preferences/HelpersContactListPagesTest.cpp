// "Helpers" and "Contact List" in the Preferences window with their real controls: what they show
// and store, their defaults, the program choosers, a chosen program reaching the launcher, and the
// "Contacts only" boxes.
#include "support/FakeLauncher.h"
#include "tests/preferences/ClientPagesFixture.h"

#include <wx/ffile.h>

namespace {

// Each test writes values straight into an account's preferences group, opens a page of the
// Preferences window on it, reads or works the real controls, then leaves the page and compares
// the group again. Leaving is what carries the controls' values into the group, so checks made
// before it prove that nothing is stored early. The Helpers tests also create small program files
// on disk, because a path is shown only while a file is there. A fake launcher records program
// starts and supplies the desktop's open commands. The Contact List tests need neither, so they
// run on the shared fixture directly.
class HelpersPageTest : public ClientPagesFixture
{
protected:
    void SetUp() override
    {
        // The shared fixture is set up before its folder and file helpers are used, and the folder
        // must exist before programs are written into it.
        ClientPagesFixture::SetUp();
        MakeFolder("Programs");
        for (const char* name : {"viewer", "shell", "browser"})
            MakeProgram(name);
    }
    // Writes a minimal script under the test's Programs folder and returns its full path, which
    // tests can store in the group or hand to a chooser. The name is used as it is, so it may hold
    // blanks and quotes.
    std::string MakeProgram(const std::string& name)
    {
        const std::string path = Path("Programs/" + name);
        WriteText(path, "#!/bin/sh\n");
        return path;
    }

    CFakeLauncher m_Launcher;
    // Declared after the launcher it refers to. Members are destroyed in reverse order, so the
    // scope ends while the launcher still exists; swapping the two lines would leave it with a
    // dangling reference.
    CFakeLauncher::CScope m_LauncherScope{m_Launcher};
};

// One row of the round trip test: the values put into the group, which are also the values
// expected on the page and in the group afterwards.
struct CHelpersState
{
    bool ViewerDefault;
    bool ShellDefault;
    bool BrowserDefault;
    bool TextForLogs;
    bool Programs; // the three programs named (and there)
};

TEST_F(HelpersPageTest, ShowsAndStoresTheGroupAsItIs)
{
    CClientCore& alice = MakeAccount("alice", 7);
    CHelpersPreferences& helpers = alice.GetPreferences().m_Helpers;
    // The rows vary the three default switches separately from the paths. The first has defaults
    // without programs, the last has two defaults on with all programs named, so a path must
    // survive while its block is switched to the default.
    const CHelpersState kStates[] = {
        {true, true, true, false, false},   {false, false, false, true, true}, {true, false, true, false, true},
        {false, true, false, true, false},  {true, true, false, false, true},
    };
    for (const CHelpersState& state : kStates) {
        helpers.m_LogViewerDefault = state.ViewerDefault;
        helpers.m_FileShellDefault = state.ShellDefault;
        helpers.m_WebBrowserDefault = state.BrowserDefault;
        helpers.m_UseTextForLogs = state.TextForLogs;
        helpers.m_LogViewer = state.Programs ? wxString::FromUTF8(Path("Programs/viewer")) : wxString();
        helpers.m_FileShell = state.Programs ? wxString::FromUTF8(Path("Programs/shell")) : wxString();
        helpers.m_WebBrowser = state.Programs ? wxString::FromUTF8(Path("Programs/browser")) : wxString();
        wxWindow* page = OpenPage(alice, "Helpers");
        // Built again for each state because the first column comes from it. Each row ties one
        // helper's switch to its two radio buttons, path field, browse button and program file
        // name, so all three helpers go through the same checks.
        const struct
        {
            bool UseDefault;
            int DefaultId;
            int OverrideId;
            int PathId;
            int BrowseId;
            const char* Program;
        } kBlocks[] = {
            {state.ViewerDefault, ID_HELPERS_VIEWER_DEFAULT, ID_HELPERS_VIEWER_OVERRIDE, ID_HELPERS_VIEWER,
             ID_HELPERS_VIEWER_BROWSE, "viewer"},
            {state.ShellDefault, ID_HELPERS_SHELL_DEFAULT, ID_HELPERS_SHELL_OVERRIDE, ID_HELPERS_SHELL,
             ID_HELPERS_SHELL_BROWSE, "shell"},
            {state.BrowserDefault, ID_HELPERS_BROWSER_DEFAULT, ID_HELPERS_BROWSER_OVERRIDE, ID_HELPERS_BROWSER,
             ID_HELPERS_BROWSER_BROWSE, "browser"},
        };
        for (const auto& block : kBlocks) {
            // Adds the program's name to any failure below, since the checks themselves are the
            // same for all three blocks.
            SCOPED_TRACE(block.Program);
            EXPECT_EQ(Control<wxRadioButton>(page, block.DefaultId)->GetValue(), block.UseDefault);
            EXPECT_EQ(Control<wxRadioButton>(page, block.OverrideId)->GetValue(), !block.UseDefault);
            // The path and its button are usable just when the override is picked. With the
            // viewer's default on, both are greyed, yet the next check still expects the path text
            // to be there.
            EXPECT_EQ(Enabled(page, block.PathId), !block.UseDefault);
            EXPECT_EQ(Enabled(page, block.BrowseId), !block.UseDefault);
            EXPECT_EQ(Label(page, block.PathId), state.Programs ? Path(std::string("Programs/") + block.Program) : "");
        }
        EXPECT_EQ(Checked(page, ID_HELPERS_TEXT_FOR_LOGS), state.TextForLogs);
        // Stores the page's values into the group. Nothing was touched on the page, so everything
        // compared below must equal what was put in.
        ASSERT_TRUE(Leave(alice));
        EXPECT_EQ(helpers.m_LogViewerDefault, state.ViewerDefault);
        EXPECT_EQ(helpers.m_FileShellDefault, state.ShellDefault);
        EXPECT_EQ(helpers.m_WebBrowserDefault, state.BrowserDefault);
        EXPECT_EQ(helpers.m_UseTextForLogs, state.TextForLogs);
        EXPECT_EQ(helpers.m_LogViewer.utf8_string(), state.Programs ? Path("Programs/viewer") : "");
        EXPECT_EQ(helpers.m_FileShell.utf8_string(), state.Programs ? Path("Programs/shell") : "");
        EXPECT_EQ(helpers.m_WebBrowser.utf8_string(), state.Programs ? Path("Programs/browser") : "");
    }
}

TEST_F(HelpersPageTest, AProgramThatHasGoneIsShownAndStoredAsNone)
{
    CClientCore& alice = MakeAccount("alice", 7);
    CHelpersPreferences& helpers = alice.GetPreferences().m_Helpers;
    helpers.m_WebBrowserDefault = false;
    helpers.m_WebBrowser = wxString::FromUTF8(Path("Programs/browser"));
    helpers.m_FileShell = wxString::FromUTF8(Path("Programs")); // a folder is no program
    // The file is removed before the page opens, because the page is expected to show an empty
    // path from the start.
    ASSERT_TRUE(wxRemoveFile(wxString::FromUTF8(Path("Programs/browser"))));
    wxWindow* page = OpenPage(alice, "Helpers");
    EXPECT_EQ(Label(page, ID_HELPERS_BROWSER), "");
    EXPECT_EQ(Label(page, ID_HELPERS_SHELL), "");
    ASSERT_TRUE(Leave(alice));
    EXPECT_EQ(helpers.m_WebBrowser, "");
    EXPECT_EQ(helpers.m_FileShell, "");
    // Losing the program clears the path but does not switch the browser back to the default, so
    // the user's choice of an override is kept.
    EXPECT_FALSE(helpers.m_WebBrowserDefault);
}

TEST_F(HelpersPageTest, OverrideWithoutAProgramLeavesTheFileManagerMissing)
{
    CClientCore& alice = MakeAccount("alice", 7);
    CHelpersPreferences& helpers = alice.GetPreferences().m_Helpers;
    helpers.m_FileShellDefault = true;
    helpers.m_FileShell.clear();
    wxWindow* page = OpenPage(alice, "Helpers");
    EXPECT_FALSE(Enabled(page, ID_HELPERS_SHELL_BROWSE));
    PickRadio(page, ID_HELPERS_SHELL_OVERRIDE);
    EXPECT_TRUE(Enabled(page, ID_HELPERS_SHELL_BROWSE));
    EXPECT_TRUE(Enabled(page, ID_HELPERS_SHELL));
    // Picking the override for the file shell must not enable another helper's controls. The
    // viewer is still on its default here, as a new account has it.
    EXPECT_FALSE(Enabled(page, ID_HELPERS_VIEWER_BROWSE));
    ASSERT_TRUE(Leave(alice));
    EXPECT_FALSE(helpers.m_FileShellDefault);
    EXPECT_EQ(helpers.m_FileShell, "");
    // With the override on and no path, starting must report that there is no file shell instead
    // of falling back to the desktop's own. The empty list of started programs confirms that
    // nothing was launched.
    EXPECT_EQ(helpers.StartFileShell(wxString::FromUTF8(m_Folder), m_Launcher),
              CHelpersPreferences::EFileShellResult::NoFileShell);
    EXPECT_TRUE(m_Launcher.m_StartedPrograms.empty());

    // And back to the desktop's own: the default switch is stored, the path stays empty.
    page = OpenPage(alice, "Helpers");
    PickRadio(page, ID_HELPERS_SHELL_DEFAULT);
    EXPECT_FALSE(Enabled(page, ID_HELPERS_SHELL_BROWSE));
    ASSERT_TRUE(Leave(alice));
    EXPECT_TRUE(helpers.m_FileShellDefault);
}

TEST_F(HelpersPageTest, ChoosersAreNamedAfterTheirTaskAndStartInTheProgramsFolder)
{
    CClientCore& alice = MakeAccount("alice", 7);
    CHelpersPreferences& helpers = alice.GetPreferences().m_Helpers;
    // All three overrides are on so that the three browse buttons are enabled and can be clicked.
    helpers.m_LogViewerDefault = helpers.m_FileShellDefault = helpers.m_WebBrowserDefault = false;
    helpers.m_LogViewer = wxString::FromUTF8(Path("Programs/viewer"));
    helpers.m_FileShell.clear();
    helpers.m_WebBrowser.clear();
    wxWindow* page = OpenPage(alice, "Helpers");
    // Made after the page has opened, so the page can only learn of it through the chooser.
    const std::string chosen = MakeProgram("other viewer");
    // One answer for each chooser, taken in click order: the viewer gets a program, while the
    // empty answers stand for cancelled choosers of the shell and the browser.
    m_FilesToOpen = {chosen, "", ""};
    Click(page, ID_HELPERS_VIEWER_BROWSE);
    Click(page, ID_HELPERS_SHELL_BROWSE);
    Click(page, ID_HELPERS_BROWSER_BROWSE);
    ASSERT_EQ(m_FileRequests.size(), 3u);
    EXPECT_EQ(m_FileRequests[0].Title, "Log Viewer");
    EXPECT_EQ(m_FileRequests[0].Wildcard, "Log Viewer (*)|*");
    // The chooser starts in the folder of the program already named. The file shell has none, so
    // its chooser starts in the system's program folder instead.
    EXPECT_EQ(m_FileRequests[0].Start, Path("Programs"));
    EXPECT_EQ(m_FileRequests[1].Title, "File Shell");
    EXPECT_EQ(m_FileRequests[1].Wildcard, "File Shell (*)|*");
    EXPECT_EQ(m_FileRequests[1].Start, "/usr/bin");
    EXPECT_EQ(m_FileRequests[2].Title, "Web Browser");
    EXPECT_EQ(m_FileRequests[2].Wildcard, "Web Browser (*)|*");
    // A chosen program shows at once; cancelled choosers change nothing.
    EXPECT_EQ(Label(page, ID_HELPERS_VIEWER), chosen);
    EXPECT_EQ(Label(page, ID_HELPERS_SHELL), "");
    // The label already shows the new program while the group still holds the old one. The group
    // changes only after leaving.
    EXPECT_EQ(helpers.m_LogViewer.utf8_string(), Path("Programs/viewer"));
    ASSERT_TRUE(Leave(alice));
    EXPECT_EQ(helpers.m_LogViewer.utf8_string(), chosen);
}

TEST_F(HelpersPageTest, AProgramPathWithBlanksAndQuotesReachesTheLauncherAsOneArgument)
{
    CClientCore& alice = MakeAccount("alice", 7);
    CHelpersPreferences& helpers = alice.GetPreferences().m_Helpers;
    // The blanks, quotes and semicolon would split or end a command if the path went through a
    // shell line. The file really exists under this name, so the page accepts it.
    const std::string program = MakeProgram("my \"best\" file manager; rm -rf ~");
    wxWindow* page = OpenPage(alice, "Helpers");
    PickRadio(page, ID_HELPERS_SHELL_OVERRIDE);
    m_FilesToOpen = {program};
    Click(page, ID_HELPERS_SHELL_BROWSE);
    ASSERT_TRUE(Leave(alice));
    // Asserted before the start, so that a path damaged while being stored is not mistaken for a
    // fault in launching.
    ASSERT_EQ(helpers.m_FileShell.utf8_string(), program);

    const std::string folder = MakeFolder("a folder with blanks");
    EXPECT_EQ(helpers.StartFileShell(wxString::FromUTF8(folder), m_Launcher),
              CHelpersPreferences::EFileShellResult::Opened);
    ASSERT_EQ(m_Launcher.m_StartedPrograms.size(), 1u);
    // Exactly two arguments are expected, the program and then the folder, each whole and without
    // added quoting although both contain blanks.
    EXPECT_EQ(m_Launcher.m_StartedPrograms[0],
              (CArgumentVector{wxString::FromUTF8(program), wxString::FromUTF8(folder)}));
}

TEST_F(HelpersPageTest, RestoreDefaultsTakesTheDesktopsProgramsAndItsOwnHandling)
{
    // A desktop command holds more than the program. Here the path is quoted and followed by the
    // placeholder for the file; the browser's command below is unquoted and has an option.
    // Restoring must take just the program path from both forms.
    m_Launcher.m_OpenCommands["txt"] = wxString::FromUTF8("\"" + Path("Programs/viewer") + "\" ") + kOpenCommandPlaceholder;
    m_Launcher.m_OpenCommands["html"] = wxString::FromUTF8(Path("Programs/browser") + " --new-window ") +
                                        kOpenCommandPlaceholder;
    CClientCore& alice = MakeAccount("alice", 7);
    CHelpersPreferences& helpers = alice.GetPreferences().m_Helpers;
    helpers.m_LogViewerDefault = helpers.m_FileShellDefault = helpers.m_WebBrowserDefault = false;
    helpers.m_UseTextForLogs = true;
    // All three paths start as the same program, which is the right default for none of them, so a
    // path that was not restored shows up in the checks below.
    helpers.m_LogViewer = helpers.m_WebBrowser = helpers.m_FileShell = wxString::FromUTF8(Path("Programs/shell"));
    wxWindow* page = OpenPage(alice, "Helpers");
    Click(DialogOf(alice), ID_PREFERENCES_RESTORE_DEFAULTS);
    for (int id : {ID_HELPERS_VIEWER_DEFAULT, ID_HELPERS_SHELL_DEFAULT, ID_HELPERS_BROWSER_DEFAULT})
        EXPECT_TRUE(Control<wxRadioButton>(page, id)->GetValue()) << id;
    EXPECT_FALSE(Checked(page, ID_HELPERS_TEXT_FOR_LOGS));
    EXPECT_EQ(Label(page, ID_HELPERS_VIEWER), Path("Programs/viewer"));
    EXPECT_EQ(Label(page, ID_HELPERS_BROWSER), Path("Programs/browser"));
    // No open command names a file shell, so its default path is empty instead of the one set
    // above.
    EXPECT_EQ(Label(page, ID_HELPERS_SHELL), "");
    EXPECT_FALSE(Enabled(page, ID_HELPERS_VIEWER));
}

// ---- Contact List ----

using ContactListPageTest = ClientPagesFixture;

TEST_F(ContactListPageTest, ShowsAndStoresTheGroupAsItIs)
{
    CClientCore& alice = MakeAccount("alice", 7);
    CContactListClientPreferences& list = alice.GetPreferences().m_ContactListClient;
    // Pointers to members let one loop set and compare all ten flags. The order must match the
    // control ids, because flag i is checked against the box whose id is the first id plus i.
    bool CContactListClientPreferences::*const kFlags[] = {
        &CContactListClientPreferences::m_ShowContactStatusUpdates,
        &CContactListClientPreferences::m_AutoAccept,
        &CContactListClientPreferences::m_AutoAcceptContactsOnly,
        &CContactListClientPreferences::m_AllowSelfInvite,
        &CContactListClientPreferences::m_AllowSelfInviteContactsOnly,
        &CContactListClientPreferences::m_DisplaySearch,
        &CContactListClientPreferences::m_DisplayToolbar,
        &CContactListClientPreferences::m_DisplayOnLogin,
        &CContactListClientPreferences::m_DisplayInTaskbar,
        &CContactListClientPreferences::m_ShowLastEvent,
    };
    // In the order of the boxes 10156-10165; all off, all on, and mixed patterns.
    for (int pattern : {0x000, 0x3FF, 0x155, 0x2AA, 0x00A, 0x014}) {
        // Bit i of the pattern sets flag i. 0x00A has bits 1 and 3, so both main boxes are on with
        // their \"Contacts only\" boxes off; 0x014 has bits 2 and 4, which is the reverse: both
        // \"Contacts only\" boxes are ticked while greyed.
        for (int i = 0; i < 10; ++i)
            list.*kFlags[i] = (pattern >> i) & 1;
        wxWindow* page = OpenPage(alice, "Contact List");
        for (int i = 0; i < 10; ++i)
            EXPECT_EQ(Checked(page, ID_CONTACT_LIST_STATUS_UPDATES + i), ((pattern >> i) & 1) != 0) << i;
        // "Contacts only" is usable while the box it qualifies is on, and shows its value either way.
        EXPECT_EQ(Enabled(page, ID_CONTACT_LIST_AUTO_ACCEPT_CONTACTS), list.m_AutoAccept);
        EXPECT_EQ(Enabled(page, ID_CONTACT_LIST_SELF_INVITE_CONTACTS), list.m_AllowSelfInvite);
        ASSERT_TRUE(Leave(alice));
        // Compared with the pattern and not with the page, so a flag stored from a neighbouring
        // box is noticed in the alternating patterns.
        for (int i = 0; i < 10; ++i)
            EXPECT_EQ(list.*kFlags[i], ((pattern >> i) & 1) != 0) << std::hex << pattern << " flag " << i;
    }
}

TEST_F(ContactListPageTest, ContactsOnlyFollowsItsBoxAndKeepsItsTick)
{
    CClientCore& alice = MakeAccount("alice", 7);
    CContactListClientPreferences& list = alice.GetPreferences().m_ContactListClient;
    // The two pairs start in opposite states: the first is off with its \"Contacts only\" ticked,
    // the second on with it clear. One test thus covers both enabling and greying.
    list.m_AutoAccept = false;
    list.m_AutoAcceptContactsOnly = true;
    list.m_AllowSelfInvite = true;
    list.m_AllowSelfInviteContactsOnly = false;
    wxWindow* page = OpenPage(alice, "Contact List");
    EXPECT_FALSE(Enabled(page, ID_CONTACT_LIST_AUTO_ACCEPT_CONTACTS));
    EXPECT_TRUE(Checked(page, ID_CONTACT_LIST_AUTO_ACCEPT_CONTACTS));
    Toggle(page, ID_CONTACT_LIST_AUTO_ACCEPT);
    EXPECT_TRUE(Enabled(page, ID_CONTACT_LIST_AUTO_ACCEPT_CONTACTS));
    EXPECT_TRUE(Checked(page, ID_CONTACT_LIST_AUTO_ACCEPT_CONTACTS));
    // Switches self invite off, so the dependent box becomes greyed. Its value is changed next to
    // show that storing does not depend on the box being enabled.
    Toggle(page, ID_CONTACT_LIST_SELF_INVITE);
    EXPECT_FALSE(Enabled(page, ID_CONTACT_LIST_SELF_INVITE_CONTACTS));
    Toggle(page, ID_CONTACT_LIST_SELF_INVITE_CONTACTS); // greyed, still stored as shown
    ASSERT_TRUE(Leave(alice));
    EXPECT_TRUE(list.m_AutoAccept);
    EXPECT_TRUE(list.m_AutoAcceptContactsOnly);
    EXPECT_FALSE(list.m_AllowSelfInvite);
    EXPECT_TRUE(list.m_AllowSelfInviteContactsOnly);
}

TEST_F(ContactListPageTest, RestoreDefaultsTurnsSearchOffAndTheOtherDisplayOptionsOn)
{
    CClientCore& alice = MakeAccount("alice", 7);
    CContactListClientPreferences& list = alice.GetPreferences().m_ContactListClient;
    // Each of the ten flags is set to the opposite of its default here and below, so a flag that
    // restoring forgets cannot pass by chance.
    list.m_DisplaySearch = true;
    list.m_DisplayToolbar = list.m_DisplayOnLogin = list.m_DisplayInTaskbar = list.m_ShowLastEvent = false;
    list.m_ShowContactStatusUpdates = false;
    list.m_AutoAccept = list.m_AllowSelfInvite = true;
    list.m_AutoAcceptContactsOnly = list.m_AllowSelfInviteContactsOnly = false;
    wxWindow* page = OpenPage(alice, "Contact List");
    Click(DialogOf(alice), ID_PREFERENCES_RESTORE_DEFAULTS);
    const std::pair<int, bool> kDefaults[] = {
        {ID_CONTACT_LIST_STATUS_UPDATES, true},      {ID_CONTACT_LIST_AUTO_ACCEPT, false},
        {ID_CONTACT_LIST_AUTO_ACCEPT_CONTACTS, true}, {ID_CONTACT_LIST_SELF_INVITE, false},
        {ID_CONTACT_LIST_SELF_INVITE_CONTACTS, true}, {ID_CONTACT_LIST_SEARCH, false},
        {ID_CONTACT_LIST_TOOLBAR, true},             {ID_CONTACT_LIST_ON_LOGIN, true},
        {ID_CONTACT_LIST_TASKBAR, true},             {ID_CONTACT_LIST_LAST_EVENT, true},
    };
    for (const auto& [id, on] : kDefaults)
        EXPECT_EQ(Checked(page, id), on) << id;
    // Restoring also has to refresh the greying: auto accept was on when the page opened and is
    // off now, so its \"Contacts only\" box is ticked but not usable.
    EXPECT_FALSE(Enabled(page, ID_CONTACT_LIST_AUTO_ACCEPT_CONTACTS));
}

} // namespace
