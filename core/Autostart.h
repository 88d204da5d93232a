#pragma once
// The user's autostart entry "<config folder>/autostart/talvera.desktop" (XDG autostart). The
// program never creates or deletes it; when the user has one, each start points its Exec line at
// the running program, so that a moved installation keeps starting with the session.

#include <string>

std::string GetAutostartEntryPath();

// The program path as the single, always quoted, argument of a desktop entry's Exec key,
// escaped for the quoting rules and then for the file's string rules.
std::string DesktopExecValue(const std::string& programPath);
// The entry's text with "Exec" (and "TryExec", when present) of its [Desktop Entry] group set to
// the program; other lines and groups are kept. A text without that group becomes a new entry.
std::string RewriteAutostartEntry(const std::string& text, const std::string& programPath);
// Rewrites an existing entry file in place (through a temporary file and a rename); false when
// the file is absent, unreadable, unchanged or the program path is unusable.
bool RefreshAutostartEntry(const std::string& entryPath, const std::string& programPath);
