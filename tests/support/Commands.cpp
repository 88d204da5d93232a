/*
 * StartCommand builds the child's environment and argument arrays and spawns it; WaitForCommand
 * polls the pid until the child ends or the bound passes. RunCommand chains the two, so a failed
 * start travels on as pid -1 and comes out as status -1. A pid taken from StartCommand directly
 * has to be waited for, or the ended child stays a zombie.
 */
#include "support/Commands.h"

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace TestSupport {

pid_t StartCommand(const std::vector<std::string>& command, const std::string& output,
                   const std::vector<std::string>& extra)
{
    if (command.empty())
        return -1;
    // An extra entry replaces an inherited one of its name: the first of a name is the one read.
    const auto named = [&extra](const char* variable) {
        for (const std::string& entry : extra) {
            const std::size_t name = entry.find('=');
            // The comparison includes the equals sign: an extra "PATH=/x" compares five
            // characters, so it replaces "PATH=/bin" but leaves "PATHS=/y" alone.
            if (name != std::string::npos && std::strncmp(variable, entry.c_str(), name + 1) == 0)
                return true;
        }
        return false;
    };
    std::vector<char*> environment;
    for (char** variable = environ; *variable; ++variable)
        if (!named(*variable))
            environment.push_back(*variable);
    for (const std::string& entry : extra)
        environment.push_back(const_cast<char*>(entry.c_str()));
    environment.push_back(nullptr);
    std::vector<char*> argv;
    for (const std::string& argument : command)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    const std::string sink = output.empty() ? "/dev/null" : output;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, sink.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // This has to follow the open above: error output then shares that descriptor and its file
    // offset, so neither stream overwrites the other.
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    pid_t pid = -1;
    // The program is not looked up in PATH, so a bare name is taken relative to the working
    // directory.
    const int started = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environment.data());
    posix_spawn_file_actions_destroy(&actions);
    return started == 0 ? pid : -1;
}

int WaitForCommand(pid_t pid, std::chrono::milliseconds bound)
{
    // A pid of -1 would make waitpid take any child, and kill signal every process it may.
    if (pid <= 0)
        return -1;
    const auto deadline = std::chrono::steady_clock::now() + bound;
    int status = 0;
    pid_t ended = 0;
    // Zero means still running; an error gives -1, which ends the loop and is returned as -1
    // below.
    while ((ended = ::waitpid(pid, &status, WNOHANG)) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return ended == pid && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int RunCommand(const std::vector<std::string>& command, const std::string& output,
               const std::vector<std::string>& extra)
{
    return WaitForCommand(StartCommand(command, output, extra));
}

} // namespace TestSupport
