#pragma once
// Starts the real program in a private world: a copy of it in a temporary folder (so that an
// installation file can sit beside it) and temporary home, configuration and runtime folders.
// Every program a test starts is killed when the test ends. Each test has an X server of its own
// (other tests' windows share the suite's display and carry the same titles); windows are found
// with xwininfo and driven with xdotool, as a person would: by keyboard.
// The waits return an AssertionResult: a failed one says what it waited for and carries what the
// programs started wrote, so that an ASSERT on it needs no message of its own.
#include "core/RemoteControl.h"

#include "app/AppTestSupport.h"

#include <gtest/gtest.h>
#include <wx/utils.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <filesystem>
#include <map>
#include <optional>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace AppTest {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using ::testing::AssertionResult;

// Bounds of waits that only end when something failed: generous, for a loaded machine.
inline constexpr auto kStartTimeout = 60s;
inline constexpr auto kExitTimeout = 60s;
inline constexpr auto kWindowTimeout = 30s;
inline constexpr auto kPollInterval = 50ms;
// How long the test's X server has to end on TERM before it is killed.
inline constexpr auto kDisplayStopTimeout = 5s;
// How long a test waits for the effect of keys before it tries them again, where the program shows
// nowhere whether it was ready for them.
inline constexpr auto kRetryInterval = 3s;
inline constexpr char kLoginTitle[] = "Talvera";
inline constexpr char kAlreadyRunningTitle[] = "Error: Talvera Already Running";

// A loopback address of this test process's own for a server on the client's fixed port 4038
// (`last` tells the servers of one process apart): test runs of other build folders on the same
// machine do not meet there, nor a demo server on 127.0.0.1.
inline std::string OwnLoopbackAddress(int last)
{
    const unsigned pid = static_cast<unsigned>(::getpid());
    return "127." + std::to_string(100 + pid % 100) + "." + std::to_string(1 + pid / 100 % 250) + "." +
           std::to_string(last);
}

// What a program wrote to its standard error, less the summary of suppressed leaks that a
// sanitizer build prints at exit (suppressed leaks are system libraries').
inline std::string ProgramErrors(const std::string& path)
{
    std::string text = ReadFile(path).value_or("<missing>");
    const std::string rule(53, '-');
    const std::size_t start = text.find(rule + "\nSuppressions used:\n");
    if (start == std::string::npos)
        return text;
    std::size_t end = text.find(rule + "\n", start + rule.size());
    end = end == std::string::npos ? text.size() : end + rule.size() + 1;
    if (text.compare(end, 1, "\n") == 0)
        ++end;
    return text.erase(start, end - start);
}

// Whether a program may listen on the peer port (every copy tries port 4137 on all addresses,
// and of two copies on one machine only the first gets it).
inline bool IsPeerPortFree()
{
    const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in any{};
    any.sin_family = AF_INET;
    any.sin_port = htons(4137);
    const bool free = ::bind(probe, reinterpret_cast<sockaddr*>(&any), sizeof any) == 0;
    ::close(probe);
    return free;
}

// Whether this machine lets two users of one program connect directly: the peer port is free
// (another program on the machine may hold it) and there is an address other than loopback, which
// the server hands to the contacts.
inline std::string WhyNoDirectConnection()
{
    if (!IsPeerPortFree())
        return "another program on this machine holds port 4137";
    bool lan = false;
    ifaddrs* interfaces = nullptr;
    if (::getifaddrs(&interfaces) == 0) {
        for (const ifaddrs* entry = interfaces; entry; entry = entry->ifa_next)
            lan = lan ||
                  (entry->ifa_addr && entry->ifa_addr->sa_family == AF_INET && !(entry->ifa_flags & IFF_LOOPBACK));
        ::freeifaddrs(interfaces);
    }
    return lan ? std::string() : "this machine has no network address but loopback";
}

inline bool Exists(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

// " within 30 s", for the message of a wait that ran out.
inline std::string Within(std::chrono::milliseconds bound)
{
    return " within " + (bound.count() % 1000 ? std::to_string(bound.count()) + " ms"
                                              : std::to_string(bound.count() / 1000) + " s");
}

class ProgramTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(m_Folder.Path().empty());
        for (const char* name : {"program", "home", "config", "run"})
            ASSERT_EQ(::mkdir((m_Folder / name).c_str(), 0700), 0);
        m_Program = m_Folder / "program/talvera";
        std::error_code error;
        std::filesystem::copy_file(TALVERA_PROGRAM, m_Program, error);
        ASSERT_FALSE(error) << error.message();
        ::chmod(m_Program.c_str(), 0700);
        m_ServiceName = BuildIpcServiceName(m_Folder / "run", wxGetUserId().utf8_string());
        ASSERT_FALSE(m_ServiceName.empty());
        StartDisplay();
    }

    // Starts a private Xvfb and points every program started at it; without one the programs
    // use the suite's display.
    void StartDisplay()
    {
        int pipe[2];
        if (::pipe(pipe) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclose(&actions, pipe[0]);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        const std::string fd = std::to_string(pipe[1]);
        // Without -noreset the server resets whenever its last client leaves (each xwininfo or
        // xdotool run) and drops a program that is connecting at that moment.
        const char* argv[] = {"/usr/bin/Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24",
                              "-nolisten", "tcp", "-noreset", nullptr};
        pid_t pid = -1;
        const int result =
            ::posix_spawn(&pid, argv[0], &actions, nullptr, const_cast<char* const*>(argv), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(pipe[1]);
        std::string number;
        char c = 0;
        while (result == 0 && ::read(pipe[0], &c, 1) == 1 && c != '\n')
            number += c;
        ::close(pipe[0]);
        if (result != 0)
            return;
        m_Display = pid;
        if (!number.empty())
            m_DisplayEnvironment = {"DISPLAY=:" + number};
    }

    void TearDown() override
    {
        for (const pid_t pid : m_Started) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        if (m_Display > 0) {
            // Xvfb may take the TERM and sleep on (seen just after a boot): a bound, then KILL.
            ::kill(m_Display, SIGTERM);
            const auto deadline = Clock::now() + kDisplayStopTimeout;
            while (!HasEnded(m_Display) && Clock::now() < deadline)
                std::this_thread::sleep_for(kPollInterval);
            ::kill(m_Display, SIGKILL);
            ::waitpid(m_Display, nullptr, 0);
        }
    }

    std::string ProgramFile(const std::string& name) const { return m_Folder / ("program/" + name); }
    std::string HomeFile(const std::string& name) const { return m_Folder / ("home/" + name); }
    std::string ConfigFile(const std::string& name) const { return m_Folder / ("config/" + name); }
    std::string UserStore() const { return ConfigFile("talvera/talvera.conf"); }

    void WriteUserStore(const std::string& text)
    {
        ::mkdir((m_Folder / "config/talvera").c_str(), 0700);
        ASSERT_TRUE(AppTest::WriteFile(UserStore(), text));
    }

    // The sanitizer options of the test run, and in a sanitized build those under which the
    // desktop libraries' own leaks at exit do not count against the program.
    static std::vector<std::string> SanitizerEnvironment()
    {
        std::vector<std::string> entries;
        for (const char* name : {"ASAN_OPTIONS", "LSAN_OPTIONS"}) {
            const char* value = std::getenv(name);
            std::string options = value ? value : "";
#if defined(__SANITIZE_ADDRESS__)
            const std::string own = std::string(name) == "ASAN_OPTIONS"
                                        ? "fast_unwind_on_malloc=0"
                                        : std::string("suppressions=") + TALVERA_SOURCE_DIR +
                                              "/tests/data/sanitizer/desktop-libraries.supp:print_suppressions=0";
            options = options.empty() ? own : options + ":" + own;
#endif
            if (!options.empty())
                entries.push_back(std::string(name) + "=" + options);
        }
        return entries;
    }

    // Starts a program with an argument vector and the test's environment (less the variables
    // named in `unset`); its output goes to "<output>", its error output there too unless
    // "<errors>" is given.
    pid_t Spawn(const std::vector<std::string>& arguments, const std::string& output, const std::string& errors = {},
                const std::vector<std::string>& unset = {})
    {
        std::vector<std::string> environment;
        for (char** entry = environ; *entry; ++entry) {
            const std::string text = *entry;
            const std::string name = text.substr(0, text.find('='));
            const bool display = name == "DISPLAY" || name == "XAUTHORITY";
            const bool sanitizer = name == "ASAN_OPTIONS" || name == "LSAN_OPTIONS";
            if (name != "HOME" && name != "XDG_CONFIG_HOME" && name != "XDG_RUNTIME_DIR" && !sanitizer &&
                !(display && !m_DisplayEnvironment.empty()) &&
                std::find(unset.begin(), unset.end(), name) == unset.end())
                environment.push_back(text);
        }
        if (std::find(unset.begin(), unset.end(), "DISPLAY") == unset.end())
            environment.insert(environment.end(), m_DisplayEnvironment.begin(), m_DisplayEnvironment.end());
        environment.push_back("HOME=" + (m_Folder / "home"));
        environment.push_back("XDG_CONFIG_HOME=" + (m_Folder / "config"));
        environment.push_back("XDG_RUNTIME_DIR=" + (m_Folder / "run"));
        environment.insert(environment.end(), m_ExtraEnvironment.begin(), m_ExtraEnvironment.end());
        for (const std::string& entry : SanitizerEnvironment())
            environment.push_back(entry);
        std::vector<char*> argv;
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (const std::string& entry : environment)
            envp.push_back(const_cast<char*>(entry.c_str()));
        envp.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (errors.empty())
            posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
        else
            posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                             0600);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        pid_t pid = -1;
        const int result = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        if (result != 0) {
            ADD_FAILURE() << "could not start " << arguments.front() << ": " << std::strerror(result);
            return -1;
        }
        m_Started.push_back(pid);
        return pid;
    }

    pid_t StartProgram(const std::vector<std::string>& switches = {})
    {
        std::vector<std::string> arguments{m_Program};
        arguments.insert(arguments.end(), switches.begin(), switches.end());
        const std::string output = m_Folder / ("output-" + std::to_string(m_Outputs.size()));
        const pid_t pid = Spawn(arguments, output);
        m_Outputs[pid] = output;
        return pid;
    }

    std::string Output(pid_t pid) const
    {
        const auto found = m_Outputs.find(pid);
        return found == m_Outputs.end() ? std::string() : AppTest::ReadFile(found->second).value_or("");
    }

    // The exit status, or nullopt when the program did not end in time (or ended by a signal).
    std::optional<int> WaitForExit(pid_t pid, std::chrono::milliseconds timeout = kExitTimeout)
    {
        const auto deadline = Clock::now() + timeout;
        do {
            int status = 0;
            const pid_t done = ::waitpid(pid, &status, WNOHANG);
            if (done == pid) {
                m_Started.erase(std::remove(m_Started.begin(), m_Started.end(), pid), m_Started.end());
                if (WIFEXITED(status))
                    return WEXITSTATUS(status);
                return std::nullopt;
            }
            std::this_thread::sleep_for(kPollInterval);
        } while (Clock::now() < deadline);
        return std::nullopt;
    }

    // Whether the program has ended, leaving its status to WaitForExit.
    static bool HasEnded(pid_t pid)
    {
        siginfo_t info{};
        return pid > 0 && ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
               info.si_pid == pid;
    }

    // What the programs started have written so far.
    std::string ProgramOutputs() const
    {
        std::string text;
        for (const auto& [pid, path] : m_Outputs) {
            const std::string output = ReadFile(path).value_or("");
            text += "\n--- output of program " + std::to_string(pid) + (output.empty() ? ": none" : " ---\n" + output);
        }
        return text;
    }

    // A wait that failed: what it waited for, the programs' windows then on screen, and what the
    // programs wrote meanwhile.
    AssertionResult WaitFailed(const std::string& awaited)
    {
        const std::string shown =
            SearchWindows({"--onlyvisible", "--class", "talvera", "getwindowname", "%@"}).value_or("");
        return ::testing::AssertionFailure() << "waited in vain for " << awaited << "\nwindows on screen:\n"
                                             << (shown.empty() ? "none\n" : shown) << ProgramOutputs();
    }

    // Running program whose start-up has at least opened its remote-control service.
    AssertionResult WaitForService(pid_t pid)
    {
        const std::string awaited = "the program's remote-control service " + m_ServiceName;
        if (pid <= 0)
            return WaitFailed(awaited + ": the program did not start");
        const auto deadline = Clock::now() + kStartTimeout;
        while (Clock::now() < deadline) {
            if (Exists(m_ServiceName))
                return ::testing::AssertionSuccess();
            if (HasEnded(pid))
                return WaitFailed(awaited + ": the program ended first");
            std::this_thread::sleep_for(kPollInterval);
        }
        return WaitFailed(awaited + Within(kStartTimeout));
    }

    // What the X server says of the top-level window of that title: its map state ("IsViewable",
    // "IsUnMapped", "IsUnviewable"), "none" when there is no such window, or empty when xwininfo
    // could not tell (it dies of an X error when a window goes while it searches).
    std::string MapState(const std::string& title)
    {
        const std::string output = m_Folder / "xwininfo";
        const pid_t pid = Spawn({"/usr/bin/xwininfo", "-name", title}, output);
        if (pid < 0 || !WaitForExit(pid, kWindowTimeout))
            return std::string();
        const std::string said = AppTest::ReadFile(output).value_or("");
        if (said.find("No window with name") != std::string::npos)
            return "none";
        const std::string field = "Map State: ";
        const std::size_t at = said.find(field);
        if (at == std::string::npos)
            return std::string();
        const std::size_t start = at + field.size();
        return said.substr(start, said.find_first_of(" \n", start) - start);
    }

    // Asks the X server whether a top-level window of that title is on screen.
    bool IsWindowViewable(const std::string& title) { return MapState(title) == "IsViewable"; }

    // Fails at once when `owner` (a program started) ends first.
    AssertionResult WaitForWindow(const std::string& title, std::chrono::milliseconds timeout = kWindowTimeout,
                                  pid_t owner = -1)
    {
        const std::string awaited = "the window \"" + title + "\" to show";
        const auto deadline = Clock::now() + timeout;
        do {
            if (IsWindowViewable(title))
                return ::testing::AssertionSuccess();
            if (HasEnded(owner))
                return WaitFailed(awaited + ": its program ended first");
            std::this_thread::sleep_for(kPollInterval);
        } while (Clock::now() < deadline);
        return WaitFailed(awaited + Within(timeout));
    }

    // Waits until the condition holds; false when it still does not at the bound.
    template <class Condition>
    bool WaitFor(Condition condition, std::chrono::milliseconds timeout = kWindowTimeout)
    {
        const auto deadline = Clock::now() + timeout;
        while (Clock::now() < deadline) {
            if (condition())
                return true;
            std::this_thread::sleep_for(kPollInterval);
        }
        return condition();
    }

    // Waits until the X server says that no window of that title is on the screen.
    AssertionResult WaitForWindowToGo(const std::string& title, std::chrono::milliseconds timeout = kWindowTimeout)
    {
        const auto gone = [&] {
            const std::string state = MapState(title);
            return !state.empty() && state != "IsViewable";
        };
        if (WaitFor(gone, timeout))
            return ::testing::AssertionSuccess();
        return WaitFailed("the window \"" + title + "\" to go" + Within(timeout));
    }

    // Ends a started program the way a desktop session does, so that it saves its settings.
    std::optional<int> Terminate(pid_t pid)
    {
        ::kill(pid, SIGTERM);
        return WaitForExit(pid);
    }

    // Terminates the program; it must exit cleanly, without a sanitizer report.
    void ExpectCleanEnd(pid_t pid)
    {
        EXPECT_EQ(Terminate(pid), std::optional<int>(0)) << Output(pid);
        for (const char* report : {"AddressSanitizer", "runtime error", "LeakSanitizer"})
            EXPECT_EQ(Output(pid).find(report), std::string::npos) << Output(pid);
    }

    // Runs xdotool with the arguments; true when it succeeded.
    bool Xdotool(const std::vector<std::string>& arguments)
    {
        std::vector<std::string> command{"/usr/bin/xdotool"};
        command.insert(command.end(), arguments.begin(), arguments.end());
        const pid_t pid = Spawn(command, m_Folder / "xdotool");
        return pid > 0 && WaitForExit(pid, kWindowTimeout) == 0;
    }

    // The pattern by which xdotool finds a window of exactly that title ("sam (alex)").
    static std::string ExactTitle(const std::string& title)
    {
        std::string pattern = "^";
        for (const char c : title) {
            if (std::strchr("\\^$.|?*+()[]{}", c))
                pattern += '\\';
            pattern += c;
        }
        return pattern + "$";
    }

    // The X window of the shown top-level window of exactly that title (empty when none is shown).
    std::string WindowId(const std::string& title)
    {
        const std::string listed = SearchWindows({"--onlyvisible", "--name", ExactTitle(title)}).value_or("");
        return listed.substr(0, listed.find('\n'));
    }

    // The X window that has the keyboard.
    std::string FocusedWindow()
    {
        const std::string focused = CommandOutput({"/usr/bin/xdotool", "getwindowfocus", "-f"}).value_or("");
        return focused.substr(0, focused.find('\n'));
    }

    // Gives the keyboard to the shown top-level window of that title; succeeds once the X server says
    // that window has it. A window that was just found viewable may not take the focus yet on a
    // busy machine, and the program may give it to another window of its own meanwhile: try
    // again until the bound.
    AssertionResult FocusWindow(const std::string& title, std::chrono::milliseconds timeout = kWindowTimeout)
    {
        const auto deadline = Clock::now() + timeout;
        do {
            const std::string window = WindowId(title);
            if (!window.empty() && Xdotool({"windowfocus", window}) && FocusedWindow() == window)
                return ::testing::AssertionSuccess();
            std::this_thread::sleep_for(kPollInterval);
        } while (Clock::now() < deadline);
        return WaitFailed("the window \"" + title + "\" to take the keyboard" + Within(timeout) +
                          (IsWindowViewable(title) ? "" : " (it is not on screen)"));
    }

    bool Type(const std::string& text) { return Xdotool({"type", "--delay", "30", text}); }
    bool Key(const std::string& keys) { return Xdotool({"key", keys}); }
    // Keys pressed one after the other in one run: for keys none of which opens anything that the
    // ones after it need.
    bool Keys(const std::vector<std::string>& keys)
    {
        std::vector<std::string> arguments{"key"};
        arguments.insert(arguments.end(), keys.begin(), keys.end());
        return Xdotool(arguments);
    }

    // Waits for the login window and gives its user-name field the keyboard. Tab follows the
    // window's order of focus, which the program sets in its idle time after it showed the window;
    // the field's own menu (Menu), opened and closed, shows that the field has the keyboard and
    // gives the program that time.
    AssertionResult FocusLoginWindow()
    {
        if (AssertionResult shown = WaitForWindow(kLoginTitle, kStartTimeout); !shown)
            return shown;
        return PressUntilMenuShows(kLoginTitle, {"Menu"}, "the user-name field of the login window with the keyboard");
    }

    // Types a user name and password into the login window and presses Enter.
    void LogIn(const std::string& user, const std::string& password)
    {
        ASSERT_TRUE(FocusLoginWindow());
        ASSERT_TRUE(Type(user));
        ASSERT_TRUE(Key("Tab"));
        ASSERT_TRUE(Type(password));
        ASSERT_TRUE(Key("Return"));
    }

    // Waits until the user's main window shows and takes the keys of its menus (fails at once
    // when the program `pid` ends first). Keys meant for a main window wait for this: from the
    // login until the contact list has come the window keeps its menus locked, and a key pressed
    // then opens nothing.
    AssertionResult WaitForMainWindow(const std::string& user, pid_t pid)
    {
        if (AssertionResult shown = WaitForWindow(user, kStartTimeout, pid); !shown)
            return shown;
        return WaitForUnlockedMainWindow(user);
    }

    // Logs the user in from the login window of the program `pid` and waits until the main window
    // takes the keys of its menus.
    void LogInToMainWindow(const std::string& user, const std::string& password, pid_t pid)
    {
        ASSERT_NO_FATAL_FAILURE(LogIn(user, password));
        ASSERT_TRUE(WaitForMainWindow(user, pid));
    }

    // What a command started with the test's environment wrote, once it ended (nullopt: it did
    // not end well in time).
    std::optional<std::string> CommandOutput(const std::vector<std::string>& command)
    {
        const std::string output = m_Folder / "command-output";
        const pid_t pid = Spawn(command, output);
        if (pid < 0 || WaitForExit(pid, kWindowTimeout) != 0)
            return std::nullopt;
        return ReadFile(output);
    }

    // What `xdotool search` with the arguments (and the commands chained to it) printed, or nullopt
    // when no window matched. xdotool dies of an X error when a window goes while it looks at it;
    // it runs again then.
    std::optional<std::string> SearchWindows(const std::vector<std::string>& arguments)
    {
        std::vector<std::string> command{"/usr/bin/xdotool", "search"};
        command.insert(command.end(), arguments.begin(), arguments.end());
        const std::string output = m_Folder / "search-output";
        const auto deadline = Clock::now() + kWindowTimeout;
        do {
            const pid_t pid = Spawn(command, output);
            const std::optional<int> status = pid > 0 ? WaitForExit(pid, kWindowTimeout) : std::nullopt;
            const std::string printed = ReadFile(output).value_or("");
            if (status && printed.find("X Error") == std::string::npos)
                return *status == 0 ? std::optional<std::string>(printed) : std::nullopt;
        } while (Clock::now() < deadline);
        return std::nullopt;
    }

    // Runs a window manager on the test's display (the first window of a run is sized before it
    // knows the manager's frames); false when there is none to run.
    bool StartWindowManager()
    {
        if (!Exists("/usr/bin/openbox") || m_DisplayEnvironment.empty())
            return false;
        if (Spawn({"/usr/bin/openbox"}, m_Folder / "window-manager") < 0)
            return false;
        const auto deadline = Clock::now() + kStartTimeout;
        do {
            const std::string root = CommandOutput({"/usr/bin/xprop", "-root", "_NET_SUPPORTING_WM_CHECK"}).value_or("");
            if (root.find("window id") != std::string::npos)
                return true;
            std::this_thread::sleep_for(kPollInterval);
        } while (Clock::now() < deadline);
        return false;
    }

    // The program's menus on screen: pop-up and drop-down menus and drop-down lists, told from
    // its other windows (a notice that pops up meanwhile) by their window type.
    int CountProgramMenus()
    {
        const std::string listed = SearchWindows({"--onlyvisible", "--class", "talvera"}).value_or("");
        int menus = 0;
        std::size_t start = 0;
        for (std::size_t end; (end = listed.find('\n', start)) != std::string::npos; start = end + 1) {
            const std::string type =
                CommandOutput({"/usr/bin/xprop", "-id", listed.substr(start, end - start), "_NET_WM_WINDOW_TYPE"})
                    .value_or("");
            for (const char* kind : {"_POPUP_MENU", "_DROPDOWN_MENU", "_COMBO"})
                if (type.find(std::string("_NET_WM_WINDOW_TYPE") + kind) != std::string::npos) {
                    ++menus;
                    break;
                }
        }
        return menus;
    }

    // Waits until `count` menus of the program are on screen.
    AssertionResult WaitForProgramMenus(int count, std::chrono::milliseconds timeout = kWindowTimeout)
    {
        if (WaitFor([&] { return CountProgramMenus() == count; }, timeout))
            return ::testing::AssertionSuccess();
        return WaitFailed(std::to_string(count) + " menus of the program on screen" + Within(timeout) + " (" +
                          std::to_string(CountProgramMenus()) + " are)");
    }

    // Opens a menu (or a drop-down list) with `press` and waits until it is on screen: keys sent
    // before it is would go to the window below it. The keys after it go to the menu.
    AssertionResult OpenMenuBy(const std::function<bool()>& press, std::chrono::milliseconds timeout = kWindowTimeout,
                               const std::string& pressed = "the press")
    {
        const int shown = CountProgramMenus();
        if (!press())
            return ::testing::AssertionFailure() << "xdotool failed at " << pressed;
        if (WaitFor([&] { return CountProgramMenus() == shown + 1; }, timeout))
            return ::testing::AssertionSuccess();
        return WaitFailed("a menu of the program to open for " + pressed + Within(timeout));
    }
    AssertionResult OpenMenu(const std::string& keys, std::chrono::milliseconds timeout = kWindowTimeout)
    {
        return OpenMenuBy([&] { return Key(keys); }, timeout, keys);
    }

    // Closes the innermost menu with Escape and waits until it has gone.
    AssertionResult CloseMenu()
    {
        const int shown = CountProgramMenus();
        if (shown == 0)
            return ::testing::AssertionFailure() << "no menu of the program to close";
        if (!Key("Escape"))
            return ::testing::AssertionFailure() << "xdotool failed to press Escape";
        return WaitForProgramMenus(shown - 1);
    }

    // Closes every menu of the program, so that keys reach its windows again.
    AssertionResult CloseMenus()
    {
        for (int shown = CountProgramMenus(); shown > 0; shown = CountProgramMenus())
            if (AssertionResult closed = CloseMenu(); !closed)
                return closed;
        return ::testing::AssertionSuccess();
    }

    // Presses the keys in the window until the other window shows, for keys whose effect waits
    // on something the program shows nowhere (the conversation's whiteboard item waits for the
    // direct connection); fails when it does not show in time. A press that was only slow is
    // followed by another: only for keys that bring up the same one window however often they are
    // pressed.
    AssertionResult PressUntilShown(const std::string& window, const std::string& keys, const std::string& title,
                                    pid_t owner)
    {
        const auto deadline = Clock::now() + kWindowTimeout;
        while (Clock::now() < deadline) {
            if (FocusWindow(window, kRetryInterval))
                Key(keys);
            if (AssertionResult shown = WaitForWindow(title, kRetryInterval, owner); shown || HasEnded(owner))
                return shown;
        }
        return WaitFailed("the window \"" + title + "\" to show for " + keys + " in \"" + window + "\"" +
                          Within(kWindowTimeout));
    }

    // Presses the keys in the window until they open a menu of the program, then closes it: for a
    // state that shows nowhere but in whether those keys open a menu. Fails when none shows in
    // time; `awaited` names the state in its message.
    AssertionResult PressUntilMenuShows(const std::string& window, const std::vector<std::string>& keys,
                                        const std::string& awaited,
                                        std::chrono::milliseconds timeout = kWindowTimeout)
    {
        const auto deadline = Clock::now() + timeout;
        // Each attempt waits twice as long as the one before: a program that is only slow to show
        // the menu gets the time, and one that was not ready is tried again soon.
        std::chrono::milliseconds patience = kRetryInterval;
        do {
            // A menu from an attempt before, shown late, would take the keys.
            if (AssertionResult closed = CloseMenus(); !closed)
                return closed;
            if (AssertionResult focused = FocusWindow(window); !focused)
                return focused;
            if (OpenMenuBy([&] { return Keys(keys); }, patience))
                return CloseMenu();
            patience *= 2;
        } while (Clock::now() < deadline);
        std::string pressed;
        for (const std::string& key : keys)
            pressed += " " + key;
        return WaitFailed(awaited + Within(timeout) + " (" + pressed.substr(1) + " in \"" + window +
                          "\" opened no menu)");
    }

    // Waits until the main window of that title takes the keys of its menus (Ctrl+R, Ctrl+F...):
    // from the login until the contact list has come it keeps them locked, but its File menu
    // opens (Alt+F) only once they are not. The bound is the login's: the list comes with it.
    AssertionResult WaitForUnlockedMainWindow(const std::string& mainWindow)
    {
        return PressUntilMenuShows(mainWindow, {"alt+f"},
                                   "the main window \"" + mainWindow + "\" to take the keys of its menus",
                                   kStartTimeout);
    }

    // Gives the keyboard to the contact tree of the main window of that title and selects the
    // tree's last row. The tree takes the keyboard with a first arrow key, and its rows come with
    // the contact list some time after the window shows; neither shows on screen, but the menu
    // key opens a menu only on a row of a tree that has the keyboard. Once such a menu shows, it
    // is closed again and End selects the last row.
    AssertionResult SelectLastContact(const std::string& mainWindow)
    {
        if (AssertionResult row = PressUntilMenuShows(mainWindow, {"Down", "Menu"},
                                                      "a row of the contact tree of \"" + mainWindow +
                                                          "\" with the keyboard");
            !row)
            return row;
        if (!Key("End"))
            return ::testing::AssertionFailure() << "xdotool failed to press End";
        return ::testing::AssertionSuccess();
    }

    // Opens the conversation with the last contact of the main window's list by Enter and waits
    // for its window.
    AssertionResult OpenConversationWithLastContact(const std::string& mainWindow, const std::string& conversation,
                                                    pid_t owner)
    {
        if (AssertionResult selected = SelectLastContact(mainWindow); !selected)
            return selected;
        if (!Key("Return"))
            return ::testing::AssertionFailure() << "xdotool failed to press Return";
        return WaitForWindow(conversation, kWindowTimeout, owner);
    }

    // Where the shown top-level window of that title is: x, y, width, height.
    std::optional<std::array<int, 4>> WindowGeometry(const std::string& title)
    {
        const std::optional<std::string> shell =
            SearchWindows({"--onlyvisible", "--name", ExactTitle(title), "getwindowgeometry", "--shell"});
        if (!shell)
            return std::nullopt;
        std::array<int, 4> geometry{};
        const char* keys[] = {"X=", "Y=", "WIDTH=", "HEIGHT="};
        for (size_t k = 0; k < geometry.size(); ++k) {
            const size_t at = shell->find(std::string("\n") + keys[k]);
            if (at == std::string::npos)
                return std::nullopt;
            geometry[k] = std::atoi(shell->c_str() + at + 1 + std::strlen(keys[k]));
        }
        return geometry;
    }

    bool Click(int x, int y)
    {
        return Xdotool({"mousemove", std::to_string(x), std::to_string(y), "click", "1"});
    }

    // Waits until a file holds the text; fails when it does not in time, or once `writer` (a
    // program started) has ended without writing it.
    AssertionResult WaitForText(const std::string& path, const std::string& text, std::chrono::milliseconds timeout,
                                pid_t writer = -1)
    {
        const std::string awaited = "\"" + text + "\" in " + path;
        const auto deadline = Clock::now() + timeout;
        do {
            const bool ended = HasEnded(writer);
            if (ReadFile(path).value_or("").find(text) != std::string::npos)
                return ::testing::AssertionSuccess();
            if (ended)
                return WaitFailed(awaited + ": its writer ended first");
            std::this_thread::sleep_for(kPollInterval);
        } while (Clock::now() < deadline);
        return WaitFailed(awaited + Within(timeout));
    }

    AppTest::CTempFolder m_Folder;
    pid_t m_Display = -1;
    std::vector<std::string> m_DisplayEnvironment;
    // "NAME=value" entries added to the environment of every program started.
    std::vector<std::string> m_ExtraEnvironment;
    std::string m_Program;
    std::string m_ServiceName;
    std::vector<pid_t> m_Started;
    std::map<pid_t, std::string> m_Outputs;
};

} // namespace AppTest
