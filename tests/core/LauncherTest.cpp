/*
 * Checks how a command, file or link becomes the start of a program, with the file name arriving
 * as one unchanged argument and no shell in between. Tables of cases cover splitting a command
 * line, putting a file into it, and telling which links may be opened. CFakeLauncher records the
 * argument vectors so that tests can compare them, while the tests of CSystemLauncher start a real
 * script or provoke real failures. The last test covers swapping the program-wide launcher for a
 * limited scope.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sys/stat.h>
#include <vector>

#include <wx/ffile.h>
#include <wx/log.h>
#include <wx/filename.h>
#include <wx/tokenzr.h>
#include <wx/utils.h>

#include "core/HelpersPreferences.h"
#include "core/Launcher.h"
#include "support/FakeLauncher.h"
#include "tests/core/GroupTestSupport.h"

namespace
{

const wxString P = kOpenCommandPlaceholder;
// Blanks, quotes, a semicolon and $(x) would each change the result if the name were split again
// or reached a shell. This and P must stay above kBuildCases, whose entries are built from them.
const wxString kTarget = "/home/u/My \"Quoted\" file; $(x).txt";

struct BuildCase
{
    const char* m_Name;
    wxString m_Command;
    // When false, BuildOpenArguments must return no value, and m_Expected is not looked at.
    bool m_Usable;
    CArgumentVector m_Expected; // the file is kTarget wherever it appears
};

// The command is split first and the file is put in afterwards: "gedit '" + P + "'" loses its own
// quotes and becomes gedit plus the target, whose quotes stay. The placeholder must make up a
// whole word, so "--file=" + P and a script in quotes are refused. Without a placeholder the file
// goes last. Input redirection from the file turns into a plain argument, but pipes, lists,
// substitutions, output redirection and variables are refused, even inside double quotes. The file
// can't be the program itself.
const BuildCase kBuildCases[] = {
    {"bare placeholder", "vim " + P, true, {"vim", kTarget}},
    {"option before file", "/usr/bin/display -nostdin " + P, true, {"/usr/bin/display", "-nostdin", kTarget}},
    {"single-quoted file", "gedit '" + P + "'", true, {"gedit", kTarget}},
    {"double-quoted file", "less \"" + P + "\"", true, {"less", kTarget}},
    {"quoted program with blanks", "'/opt/my editor/ed' --new " + P, true, {"/opt/my editor/ed", "--new", kTarget}},
    {"escaped quote in word", "emacs \"a\\\"b\" " + P, true, {"emacs", "a\"b", kTarget}},
    {"no placeholder appends", "xdg-open", true, {"xdg-open", kTarget}},
    {"input redirection becomes argument", "cat < '" + P + "'", true, {"cat", kTarget}},
    {"file inside a shell script", "sh -c \"less " + P + "\"", false, {}},
    {"file inside an option", "edit --file=" + P, false, {}},
    {"pipe", "less " + P + " | more", false, {}},
    {"list", "true; rm " + P, false, {}},
    {"command substitution", "cmd $(id) " + P, false, {}},
    {"backquotes", "cmd `id` " + P, false, {}},
    {"expansion in double quotes", "cmd \"$HOME\" " + P, false, {}},
    {"output redirection", "cmd " + P + " > out", false, {}},
    {"redirection of something else", "cmd < other", false, {}},
    {"unterminated quote", "cmd \"open " + P, false, {}},
    {"file as program", P + " arg", false, {}},
    {"empty", "", false, {}},
};

TEST(LauncherBuildOpenArguments, PutsTheFileInAsOneWholeArgument)
{
    for (const BuildCase& c : kBuildCases) {
        SCOPED_TRACE(c.m_Name);
        const auto arguments = BuildOpenArguments(c.m_Command, P, kTarget);
        // ASSERT leaves the test on a mismatch, so the result below is only dereferenced when it
        // holds a value.
        ASSERT_EQ(arguments.has_value(), c.m_Usable);
        if (c.m_Usable) {
            EXPECT_EQ(*arguments, c.m_Expected);
        }
    }
}

TEST(LauncherSplitCommandLine, SplitsLikeAShellWithoutActingLikeOne)
{
    // Blanks and tabs in any number separate words. In the next line a backslash keeps the blank
    // in "a b", and the adjoining quoted pieces 'c d' and "e" join into the one word "c de". An
    // empty pair of quotes still counts as an argument.
    EXPECT_EQ(*SplitCommandLine("a   b\tc"), (CArgumentVector {"a", "b", "c"}));
    EXPECT_EQ(*SplitCommandLine("a\\ b 'c d'\"e\""), (CArgumentVector {"a b", "c de"}));
    EXPECT_EQ(*SplitCommandLine("prog ''"), (CArgumentVector {"prog", ""}));
    // Redirection, a line of blanks only and an unclosed quote each give no value, not a partial
    // list.
    EXPECT_FALSE(SplitCommandLine("a < b").has_value());
    EXPECT_FALSE(SplitCommandLine("   ").has_value());
    EXPECT_FALSE(SplitCommandLine("a 'b").has_value());
}

TEST(LauncherUrls, OnlyWebMailAndFtpLinksOpen)
{
    struct Case
    {
        const char* m_Url;
        bool m_Openable;
    };
    const Case kCases[] = {
        {"http://example.org/", true},      {"HTTPS://example.org/a?b", true}, {"ftp://files.example.org", true},
        {"mailto:someone@example.org", true}, {"file:///etc/passwd", false},     {"javascript:alert(1)", false},
        {"http:", false},                    {"http://", false},                {"mailto:", false},
        {"/usr/bin/xterm", false},           {"", false},                       {"smb://host/share", false},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(IsOpenableUrl(c.m_Url), c.m_Openable) << c.m_Url;

    // The fake has to refuse the same link as the real launcher, or tests that use the fake would
    // accept links that the program rejects.
    CFakeLauncher fake;
    EXPECT_FALSE(fake.OpenUrlInBrowser("file:///etc/passwd"));
    CSystemLauncher system;
    EXPECT_FALSE(system.OpenUrlInBrowser("file:///etc/passwd"));
}

TEST(LauncherFindProgramPath, FindsOnlyExecutableFiles)
{
    GroupTest::CTempFolder folder;
    const wxString plain = folder.File("plain.txt");
    // The temporary wxFFile closes at the end of the statement, so the file is complete when it is
    // looked up. It exists but has no execute permission, which is why it must not be found.
    wxFFile(plain, "w").Write("x");
    // A bare name is searched for along PATH, while a full path comes back unchanged if it can be
    // run. An empty result means not found.
    EXPECT_FALSE(FindProgramPath("sh").empty());
    EXPECT_EQ(FindProgramPath("/bin/sh"), "/bin/sh");
    EXPECT_TRUE(FindProgramPath("/nonexistent/program").empty());
    EXPECT_TRUE(FindProgramPath(plain).empty());
    EXPECT_TRUE(FindProgramPath("no-such-program-talvera").empty());
    EXPECT_TRUE(FindProgramPath("").empty());
}

TEST(LauncherRegisteredProgram, StartsTheRegisteredCommandWithTheFileAsOneArgument)
{
    CFakeLauncher fake;
    // Commands are registered by extension, without the dot.
    fake.m_OpenCommands["txt"] = "gedit --new-window '" + P + "'";
    fake.m_OpenCommands["sh"] = "sh -c 'cat " + P + "'";

    EXPECT_TRUE(fake.OpenWithRegisteredProgram("/tmp/a \"b\".txt"));
    ASSERT_EQ(fake.m_StartedPrograms.size(), 1u);
    EXPECT_EQ(fake.m_StartedPrograms[0], (CArgumentVector {"gedit", "--new-window", "/tmp/a \"b\".txt"}));

    // A relative name is made absolute, so it can never be taken for an option.
    EXPECT_TRUE(fake.OpenWithRegisteredProgram("-rf.txt"));
    ASSERT_EQ(fake.m_StartedPrograms.size(), 2u);
    // The second start, third argument: the file follows "gedit" and "--new-window".
    EXPECT_TRUE(wxFileName(fake.m_StartedPrograms[1][2]).IsAbsolute());

    EXPECT_FALSE(fake.OpenWithRegisteredProgram("/tmp/script.sh")); // needs a shell: refused
    EXPECT_FALSE(fake.OpenWithRegisteredProgram("/tmp/picture.png")); // nothing registered
    // Still two, so neither refused call started anything.
    EXPECT_EQ(fake.m_StartedPrograms.size(), 2u);
}

TEST(LauncherFileShell, StartsTheFileManagerWithTheExactArgumentVector)
{
    GroupTest::CTempFolder folder;
    CPreferenceContext context;
    CHelpersPreferences helpers(context);
    CFakeLauncher fake;

    helpers.m_FileShellDefault = false;
    // The setting is taken as one program path and not split as a command line, so its blank needs
    // no quotes.
    helpers.m_FileShell = "/opt/File Manager/bin/fm";
    const wxString target = "/home/u/Received \"files\"";
    EXPECT_EQ(helpers.StartFileShell(target, fake), CHelpersPreferences::EFileShellResult::Opened);
    ASSERT_EQ(fake.m_StartedPrograms.size(), 1u);
    EXPECT_EQ(fake.m_StartedPrograms[0], (CArgumentVector {"/opt/File Manager/bin/fm", target}));

    // A failing program is still recorded as a start. That is why the count below is 2: one
    // success, one failure and nothing for the empty setting.
    fake.m_FailingPrograms.push_back(helpers.m_FileShell);
    EXPECT_EQ(helpers.StartFileShell(target, fake), CHelpersPreferences::EFileShellResult::FileShellFailed);

    helpers.m_FileShell.clear();
    EXPECT_EQ(helpers.StartFileShell(target, fake), CHelpersPreferences::EFileShellResult::NoFileShell);
    EXPECT_EQ(fake.m_StartedPrograms.size(), 2u);

    // With the default chosen, the file shell setting is not needed; it is still empty here and
    // the call succeeds.
    helpers.m_FileShellDefault = true;
    EXPECT_EQ(helpers.StartFileShell(target, fake), CHelpersPreferences::EFileShellResult::Opened);
    EXPECT_EQ(fake.m_OpenedWithDefault, std::vector<wxString> {target});
}

// A real program in a folder with blanks receives arguments with quotes and shell characters
// exactly as given.
TEST(LauncherSystem, RealProgramReceivesTheExactArguments)
{
    GroupTest::CTempFolder folder;
    const wxString programFolder = folder.Folder("dir with blanks");
    const wxString program = programFolder + "/print args";
    const wxString output = programFolder + "/args.txt";
    {
        // The scope closes the script before it is run. Its text must have reached the disk, and
        // Linux refuses to execute a file that is still open for writing.
        std::ofstream script(program.utf8_string());
        // Writes one argument per line to a temporary name and then renames the file, so the
        // waiting test can't read a half-written args.txt.
        script << "#!/bin/sh\n"
                  "out=\"$(dirname \"$0\")/args.txt\"\n"
                  "printf '%s\\n' \"$@\" > \"$out.part\"\n"
                  "mv \"$out.part\" \"$out\"\n";
    }
    ASSERT_EQ(chmod(program.utf8_string().c_str(), 0755), 0);

    // The first element is the program itself, which is left out of the expected lines below.
    const CArgumentVector arguments = {program, "target \"quoted\" name.txt", "$HOME", "a;b|c `id`", "'single'"};
    CSystemLauncher launcher;
    ASSERT_TRUE(launcher.StartProgram(arguments));

    // Bounded wait for the child to write its file.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!wxFileExists(output) && std::chrono::steady_clock::now() < deadline)
        wxMilliSleep(10);
    ASSERT_TRUE(wxFileExists(output));
    wxString received;
    ASSERT_TRUE(wxFFile(output).ReadAll(&received));
    const CArgumentVector expected(arguments.begin() + 1, arguments.end());
    CArgumentVector lines;
    // One line stands for one argument, which holds only while no argument is empty or contains a
    // line break: the tokenizer skips empty lines here.
    wxStringTokenizer tokens(received, "\n");
    while (tokens.HasMoreTokens())
        lines.push_back(tokens.GetNextToken());
    EXPECT_EQ(lines, expected);
}

TEST(LauncherSystem, MissingOrNonExecutableProgramsReportFailure)
{
    GroupTest::CTempFolder folder;
    const wxString plain = folder.File("not a program");
    // The content is a valid script start, so the missing execute permission is what makes the
    // last call fail.
    wxFFile(plain, "w").Write("#!/bin/sh\n");
    CSystemLauncher launcher;
    EXPECT_FALSE(launcher.StartProgram({}));
    EXPECT_FALSE(launcher.StartProgram({""}));
    EXPECT_FALSE(launcher.StartProgram({"/nonexistent/program", "x"}));
    EXPECT_FALSE(launcher.StartProgram({plain}));
}

// Without any browser on the system the launcher only answers false: the raw system error that
// the toolkit would log ("error 2: No such file or directory") never reaches the user.
TEST(LauncherSystem, AMissingBrowserLogsNothing)
{
    class CRecordingLog : public wxLog
    {
    public:
        std::vector<wxString> m_Messages;

    protected:
        // Takes the messages that would otherwise be shown to the user and keeps their text for
        // the check.
        void DoLogTextAtLevel(wxLogLevel, const wxString& text) override { m_Messages.push_back(text); }
    };
    auto* recorder = new CRecordingLog;
    // The recorder stays owned by the test, which must make the previous target active again
    // before deleting it.
    wxLog* previous = wxLog::SetActiveTarget(recorder);
    const char* path = std::getenv("PATH");
    // Copied, because the pointer from getenv may no longer be valid once setenv has changed the
    // variable.
    const std::string savedPath = path ? path : "";
    // With PATH set to a folder without files, no browser can be found by name.
    GroupTest::CTempFolder empty;
    ::setenv("PATH", empty.Path().utf8_str(), 1);
    CSystemLauncher launcher;
    const bool opened = launcher.OpenUrlInBrowser("http://example.org");
    // wx may hold messages back, so they are flushed while the recorder is still the active
    // target.
    wxLog::FlushActive();
    ::setenv("PATH", savedPath.c_str(), 1);
    wxLog::SetActiveTarget(previous);
    EXPECT_FALSE(opened);
    // The text after << is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(recorder->m_Messages.empty()) << recorder->m_Messages.front();
    delete recorder;
}

TEST(LauncherGlobal, FakeReplacesTheProgramWideLauncherForItsScope)
{
    CLauncher* before = &GetLauncher();
    {
        CFakeLauncher fake;
        // Declared after the fake and therefore destroyed first, so the global launcher is
        // switched back while the fake still exists.
        CFakeLauncher::CScope scope(fake);
        EXPECT_EQ(&GetLauncher(), &fake);
    }
    EXPECT_EQ(&GetLauncher(), before);
}

} // namespace
