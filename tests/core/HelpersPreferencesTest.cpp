/*
 * Checks the preferences that name external programs: how a program path is taken out of a
 * registered open command, how defaults are derived from such commands, and how stored paths are
 * saved and checked on load. A fake launcher stands in for the system's registrations, so results
 * depend on what a test registers. The file-based tests create small executable scripts, because a
 * load keeps a program only if it exists.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <wx/ffile.h>

#include "core/HelpersPreferences.h"
#include "core/Launcher.h"
#include "support/FakeLauncher.h"
#include "tests/core/GroupTestSupport.h"

namespace
{

TEST(HelpersPreferences, PlatformSuffixIsTheGtkOne)
{
    EXPECT_EQ(GetPlatformSuffix(), "_GTK");
}

TEST(HelpersPreferences, ProgramOfARegisteredOpenCommand)
{
    struct Case
    {
        const char* m_Command;
        const char* m_Program;
    };
    // Looked up rather than written out, since the folder holding "sh" differs between systems.
    const wxString shell = FindProgramPath("sh");
    // A quoted program ends at its closing quote, double or single, so spaces inside survive; an
    // unquoted one ends at the first space. Full paths come back without being looked up, while a
    // bare name not found on PATH gives an empty string.
    const Case kCases[] = {
        {"\"C:\\Program Files\\Editor\\edit.exe\" \"%1\"", "C:\\Program Files\\Editor\\edit.exe"},
        {"\"C:\\Program Files\\Editor\\edit.exe\" \"\"", "C:\\Program Files\\Editor\\edit.exe"},
        {"C:\\WINDOWS\\notepad.exe %1", "C:\\WINDOWS\\notepad.exe"},
        {"C:\\PROGRA~1\\VIEW.EXE /n %1", "C:\\PROGRA~1\\VIEW.EXE"},
        {"/usr/bin/display-im6.q16 -nostdin file", "/usr/bin/display-im6.q16"},
        {"'/opt/my viewer/view' file", "/opt/my viewer/view"},
        {"no-such-program-talvera file", ""},
        {"", ""},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(ExtractProgramFromOpenCommand(c.m_Command), wxString(c.m_Program)) << c.m_Command;
    // A bare name is looked up on PATH, so a load does not forget it as a missing file.
    EXPECT_EQ(ExtractProgramFromOpenCommand("sh -c x"), shell);
}

TEST(HelpersPreferences, DefaultsComeFromTheRegisteredPrograms)
{
    CFakeLauncher fake;
    CFakeLauncher::CScope scope(fake);
    // Registered before the group is built, because the defaults are checked without a Load. Only
    // "txt" has a command, so the log viewer gets a program while browser and file shell stay
    // empty.
    fake.m_OpenCommands["txt"] = wxString("sh ") + kOpenCommandPlaceholder;
    CPreferenceContext context;
    CHelpersPreferences helpers(context);
    EXPECT_EQ(helpers.GetLogViewer(), FindProgramPath("sh"));
    EXPECT_EQ(helpers.GetWebBrowser(), "");
    EXPECT_EQ(helpers.GetFileShell(), "");
    EXPECT_TRUE(helpers.IsFileShellDefault());
    EXPECT_TRUE(helpers.IsLogViewerDefault());
    EXPECT_TRUE(helpers.IsWebBrowserDefault());
    EXPECT_FALSE(helpers.IsUseTextForLogs());
}

class HelpersPreferencesFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The names contain spaces and double quotes, characters that careless quoting or escaping
        // in the settings file would damage.
        for (const char* name : {"viewer one", "browser \"two\"", "files three"}) {
            const wxString path = m_Folder.File(name);
            // The temporary file object closes at the end of this statement, so the script is
            // complete on disk before its mode is changed.
            wxFFile(path, "w").Write("#!/bin/sh\n");
            chmod(path.utf8_string().c_str(), 0755);
            m_Programs.push_back(path);
        }
    }

    GroupTest::CTempFolder m_Folder;
    std::vector<wxString> m_Programs;
    CFakeLauncher m_Fake;
    // Declared after m_Fake, which it refers to, and therefore destroyed before it.
    CFakeLauncher::CScope m_Scope {m_Fake};
    CPreferenceContext m_Context;
};

TEST_F(HelpersPreferencesFiles, RoundTripChangesEveryKey)
{
    const wxString file = m_Folder.File("settings.ini");
    auto config = GroupTest::OpenSettings(file);
    CHelpersPreferences saved(m_Context);
    saved.m_LogViewer = m_Programs[0];
    saved.m_WebBrowser = m_Programs[1];
    saved.m_FileShell = m_Programs[2];
    saved.m_FileShellDefault = false;
    saved.m_LogViewerDefault = false;
    saved.m_WebBrowserDefault = false;
    saved.m_UseTextForLogs = true;
    ASSERT_TRUE(saved.Save(*config));
    EXPECT_EQ(config->GetPath(), "/Preferences");
    config = GroupTest::Reopen(std::move(config), file);
    // The path is stored under the suffixed key only, so settings shared between platforms can
    // keep one program for each.
    EXPECT_EQ(config->Read("Helpers Preferences/LogViewer_GTK", ""), m_Programs[0]);
    EXPECT_FALSE(config->HasEntry("Helpers Preferences/LogViewer"));

    CHelpersPreferences loaded(m_Context);
    ASSERT_TRUE(loaded.Load(*config));
    EXPECT_EQ(config->GetPath(), "/Preferences");
    EXPECT_EQ(loaded.GetLogViewer(), m_Programs[0]);
    EXPECT_EQ(loaded.GetWebBrowser(), m_Programs[1]);
    EXPECT_EQ(loaded.GetFileShell(), m_Programs[2]);
    EXPECT_FALSE(loaded.IsFileShellDefault());
    EXPECT_FALSE(loaded.IsLogViewerDefault());
    EXPECT_FALSE(loaded.IsWebBrowserDefault());
    EXPECT_TRUE(loaded.IsUseTextForLogs());
}

TEST_F(HelpersPreferencesFiles, ProgramsThatNoLongerExistAreForgotten)
{
    const wxString file = m_Folder.File("settings.ini");
    auto config = GroupTest::OpenSettings(file);
    config->Write("Helpers Preferences/LogViewer_GTK", m_Folder.File("deleted viewer"));
    config->Write("Helpers Preferences/WebBrowser_GTK", m_Programs[1]);
    config->Write("Helpers Preferences/FileShell_MSW", m_Programs[2]); // another platform's key
    // Text that is not a boolean leaves the default, true, in place.
    config->Write("Helpers Preferences/FileShellDefault", "not a boolean");
    CHelpersPreferences loaded(m_Context);
    loaded.Load(*config);
    EXPECT_EQ(loaded.GetLogViewer(), "");
    EXPECT_EQ(loaded.GetWebBrowser(), m_Programs[1]);
    EXPECT_EQ(loaded.GetFileShell(), "");
    EXPECT_TRUE(loaded.IsFileShellDefault());
}

} // namespace
