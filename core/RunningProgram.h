#pragma once
// The running program's own file, as the kernel reports it (/proc/self/exe), so that neither the
// command line nor the working folder can point start-up at another folder.

#include <string>

// Absolute path of the running program; empty when it cannot be read.
std::string GetRunningProgramPath();
// The folder part of an absolute program path without a trailing separator; empty for a relative
// path or a program in the file-system root, so that nothing is ever looked up in "/".
std::string ProgramFolderOf(const std::string& programPath);
