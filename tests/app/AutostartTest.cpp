/*
 * Checks the autostart entry from the inside out: first the quoting of a program path, then the
 * rewriting of an entry's text in memory, and last the refresh of a real file in a temporary
 * folder. The first two run tables of cases, and the last is one sequence in which each step
 * relies on the file the step before left behind.
 */
#include "core/Autostart.h"

#include "app/AppTestSupport.h"

#include <gtest/gtest.h>

namespace {

using AppTest::CTempFolder;

TEST(Autostart, ExecValueQuotesAndEscapesThePath)
{
    struct Case {
        const char* path;
        const char* value;
    };
    // The raw strings show the exact bytes of the file. One backslash in the path becomes two by
    // quoting and four by the string rules; a dollar sign gains one backslash, which is then
    // doubled.
    const Case kCases[] = {
        {"/opt/talvera/talvera", R"("/opt/talvera/talvera")"},
        {"/opt/my apps/talvera", R"("/opt/my apps/talvera")"},
        // Inside quotes $ ` " \ take a backslash, which the file's string rules then double.
        {"/opt/a$b/talvera", R"("/opt/a\\$b/talvera")"},
        {"/opt/a\"b/t", R"("/opt/a\\"b/t")"},
        {"/opt/a\\b/t", R"("/opt/a\\\\b/t")"},
        {"/opt/a`b/t", R"("/opt/a\\`b/t")"},
        // A percent sign would be a field code.
        {"/opt/100%/t", R"("/opt/100%%/t")"},
    };
    for (const Case& c : kCases) {
        // Names the failing path in the output, since all cases share one expectation.
        SCOPED_TRACE(c.path);
        EXPECT_EQ(DesktopExecValue(c.path), c.value);
    }
}

TEST(Autostart, RewriteTouchesOnlyTheEntrysProgramLines)
{
    struct Case {
        const char* before;
        const char* after;
    };
    // The cases also fix what happens around the program lines: arguments such as -s are dropped,
    // CRLF becomes LF, and spaces around the equals sign go. TryExec takes the bare path while
    // Exec takes the quoted one, and an Exec in another group is kept. A missing Exec is put right
    // after the group header, and empty text yields a whole new entry.
    const Case kCases[] = {
        {"[Desktop Entry]\nType=Application\nName=Talvera\nExec=/old/talvera -s\nX-GNOME-Autostart-enabled=true\n",
         "[Desktop Entry]\nType=Application\nName=Talvera\nExec=\"/new/talvera\"\nX-GNOME-Autostart-enabled=true\n"},
        {"# mine\r\n[Desktop Entry]\r\nTryExec=/old/talvera\r\nExec = /old/talvera\r\n[Desktop Action x]\r\nExec=/keep\r\n",
         "# mine\n[Desktop Entry]\nTryExec=/new/talvera\nExec=\"/new/talvera\"\n[Desktop Action x]\nExec=/keep\n"},
        {"[Desktop Entry]\nName=Talvera\n", "[Desktop Entry]\nExec=\"/new/talvera\"\nName=Talvera\n"},
        {"", "[Desktop Entry]\nType=Application\nName=Talvera\nExec=\"/new/talvera\"\n"},
        // Keys that only begin with "Exec" are other keys.
        {"[Desktop Entry]\nExecX=1\nExec=/old\n", "[Desktop Entry]\nExecX=1\nExec=\"/new/talvera\"\n"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.before);
        EXPECT_EQ(RewriteAutostartEntry(c.before, "/new/talvera"), c.after);
    }
}

TEST(Autostart, RefreshRewritesAnExistingEntryAndNeverCreatesOne)
{
    CTempFolder folder;
    const std::string entry = folder / "talvera.desktop";
    // No entry exists yet, so the refresh must report false and, as the next check shows, leave no
    // file behind.
    EXPECT_FALSE(RefreshAutostartEntry(entry, "/new/talvera"));
    EXPECT_FALSE(AppTest::ReadFile(entry));

    ASSERT_TRUE(AppTest::WriteFile(entry, "[Desktop Entry]\nType=Application\nExec=/old/talvera\n"));
    EXPECT_TRUE(RefreshAutostartEntry(entry, "/new/talvera"));
    EXPECT_EQ(AppTest::ReadFile(entry), "[Desktop Entry]\nType=Application\nExec=\"/new/talvera\"\n");
    // Already right: nothing to write.
    EXPECT_FALSE(RefreshAutostartEntry(entry, "/new/talvera"));
    // Paths that cannot be a program leave the entry alone.
    EXPECT_FALSE(RefreshAutostartEntry(entry, "relative/talvera"));
    EXPECT_FALSE(RefreshAutostartEntry(entry, "/new/tal\nvera"));
    // 5001 characters, more than the 4096 of Linux's PATH_MAX.
    EXPECT_FALSE(RefreshAutostartEntry(entry, "/" + std::string(5000, 'a')));
    // Reads the file once more because a false result alone would not show that the refused paths
    // left it unchanged.
    EXPECT_EQ(AppTest::ReadFile(entry), "[Desktop Entry]\nType=Application\nExec=\"/new/talvera\"\n");
}

} // namespace
