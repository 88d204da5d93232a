#pragma once
// Starting other programs: helper programs, the desktop's own handling of files, folders and
// links, and the program registered for a file type.
//
// Every program starts from an argument vector whose first element is the program. Nothing
// here builds a command string or hands one to a shell, so a program path or a file name with
// blanks, quotes or shell characters reaches the program as exactly one argument. Registered
// open commands (mailcap, desktop entries) are split into words once, and the file is put in
// as one whole argument; a command that needs a shell to mean what it says is refused.
//
// CLauncher is the interface; the program-wide instance is the system launcher unless a test
// swaps in a fake (tests/support/FakeLauncher). Main thread only.

#include <optional>
#include <vector>

#include <wx/string.h>

using CArgumentVector = std::vector<wxString>;

class CLauncher
{
public:
    virtual ~CLauncher() = default;

    // Starts arguments[0] with the rest as its arguments, without waiting. A program without
    // a path separator is looked up on PATH. False when it is missing, not executable or
    // could not be started.
    virtual bool StartProgram(const CArgumentVector& arguments) = 0;
    // Opens a file or folder the way the desktop opens it.
    virtual bool OpenWithDefaultApplication(const wxString& path) = 0;
    // Opens a link in the desktop's browser; refused unless IsOpenableUrl.
    virtual bool OpenUrlInBrowser(const wxString& url) = 0;
    // The open command registered for files ending in the extension ("txt"), with
    // kOpenCommandPlaceholder where the file goes; empty when none is registered.
    virtual wxString GetRegisteredOpenCommand(const wxString& extension) = 0;

    // Opens a file with the program registered for its extension. False when no usable
    // command is registered or the program cannot be started.
    bool OpenWithRegisteredProgram(const wxString& path);
};

// Stands for the file in a registered open command until the command is split into words.
extern const wxChar* const kOpenCommandPlaceholder;

class CSystemLauncher : public CLauncher
{
public:
    bool StartProgram(const CArgumentVector& arguments) override;
    bool OpenWithDefaultApplication(const wxString& path) override;
    bool OpenUrlInBrowser(const wxString& url) override;
    wxString GetRegisteredOpenCommand(const wxString& extension) override;
};

// The program-wide launcher.
CLauncher& GetLauncher();
// Makes the launcher the program-wide one (not owned; null restores the system launcher).
// Returns the one it replaces.
CLauncher* SetLauncher(CLauncher* launcher);

// True for links that may be opened: http, https and ftp with "://", and mailto.
bool IsOpenableUrl(const wxString& url);

// Splits a command into words the way a POSIX shell splits a simple command: blanks separate
// words; single quotes, double quotes and backslashes group and escape. None for an
// unterminated quote, an empty command, or anything a shell would act on (pipes, lists,
// redirections, "$" expansions, backquotes).
std::optional<CArgumentVector> SplitCommandLine(const wxString& command);

// The argument vector that opens a file through an open command holding the placeholder:
// each word that is exactly the placeholder becomes the file; without a placeholder the file
// is appended. An input redirection "< placeholder" passes the file as an argument instead.
// None when the command does not split, or the placeholder is part of a larger word (the
// file would land inside a shell script or an option the program parses itself).
std::optional<CArgumentVector> BuildOpenArguments(const wxString& command, const wxString& placeholder,
                                                  const wxString& file);

// The full path of an executable program: a name with a path separator as it is, when it is
// an executable file; a bare name looked up on PATH. Empty when not found.
wxString FindProgramPath(const wxString& program);
