#pragma once
// Running a helper program from a test: from an argument vector, never a shell, its input from
// /dev/null and its output kept in a file or dropped. Its network namespace is that of the
// calling thread.
#include <chrono>
#include <string>
#include <sys/types.h>
#include <vector>

namespace TestSupport {

// Starts the program; its output and error output go to `output` (dropped when empty), and the
// "NAME=value" entries of `extra` are added to the test's environment. The pid, or -1.
pid_t StartCommand(const std::vector<std::string>& command, const std::string& output = std::string(),
                   const std::vector<std::string>& extra = {});

// The exit status of a started program, or -1 when it ended by a signal or outlived `bound` (it
// is killed then).
int WaitForCommand(pid_t pid, std::chrono::milliseconds bound = std::chrono::minutes(2));

// Starts the program and waits for it: its exit status, or -1 when it could not start.
int RunCommand(const std::vector<std::string>& command, const std::string& output = std::string(),
               const std::vector<std::string>& extra = {});

} // namespace TestSupport
