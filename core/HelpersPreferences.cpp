/*
 * Manages the external programs for viewing logs, browsing the web and showing folders. Defaults
 * come from the open commands registered with the launcher, reduced to a bare program path; Load
 * then overrides them with stored paths and drops those whose file is gone. Each program has a
 * flag beside its path, and for the file shell that flag decides whether StartFileShell goes to
 * the desktop or to the chosen program. OpenInFileShell wraps this call and turns failures into
 * messages.
 */
#include "core/HelpersPreferences.h"

#include <wx/confbase.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>
#include <wx/platinfo.h>

#include "core/Launcher.h"

namespace
{

const char* const kLogViewerKey = "LogViewer";
const char* const kWebBrowserKey = "WebBrowser";
const char* const kFileShellKey = "FileShell";

} // namespace

// The suffix separates program paths per platform within one settings file. The GTK case is fixed
// at compile time, so a GTK build gives "_GTK" on any operating system.
wxString GetPlatformSuffix()
{
#if defined(__WXGTK__)
    return "_GTK";
#else
    if (wxPlatformInfo::Get().GetOperatingSystemId() == wxOS_MAC_OSX_DARWIN)
        return "_MAC";
    return "_MSW";
#endif
}

// Tries the clearest sign of where the program ends first: quotes, then an .exe extension, then
// the first word. For example, "C:\Program Files\App\app.exe" "%1" gives C:\Program
// Files\App\app.exe.
wxString ExtractProgramFromOpenCommand(const wxString& command)
{
    wxString program = command;
    // An empty quoted file name left behind by some registered commands.
    program.Replace(" \"\"", "");
    const size_t quote = program.find('"');
    if (quote != wxString::npos) {
        program = program.substr(quote + 1);
        const size_t end = program.find('"');
        // Without a closing quote, everything after the opening one is kept.
        if (end != wxString::npos)
            program = program.substr(0, end);
    } else if (program.Contains(".exe")) {
        // Cutting after the extension keeps unquoted paths with spaces whole, where splitting into
        // words would stop at "C:\Program". The 4 is the length of ".exe".
        program = program.substr(0, program.find(".exe") + 4);
    } else if (program.Contains(".EXE")) {
        program = program.substr(0, program.find(".EXE") + 4);
    } else {
        const auto words = SplitCommandLine(program);
        // If the command cannot be split, the text before the first space is used.
        program = words ? words->front() : program.BeforeFirst(' ');
    }
    program.Trim(true).Trim(false);
    // A bare name such as gedit is looked up to get its path. Backslashes are tested separately
    // because they are not the path separator on every platform.
    if (!program.empty() && !program.Contains(wxFileName::GetPathSeparator()) && !program.Contains("\\"))
        program = FindProgramPath(program);
    return program;
}

CHelpersPreferences::CHelpersPreferences(const CPreferenceContext& /*context*/)
{
    ResetDefaults();
}

wxString CHelpersPreferences::GetDefaultProgram(const wxString& fileType)
{
    const wxString command = GetLauncher().GetRegisteredOpenCommand(fileType);
    if (command.empty())
        return wxString();
    return ExtractProgramFromOpenCommand(command);
}

// Outside Windows the result is empty, and the default flag set in ResetDefaults sends folders to
// the desktop instead.
wxString CHelpersPreferences::GetDefaultFileShell()
{
#if defined(__WINDOWS__)
    for (const char* candidate : {"c:\\windows\\explorer.exe", "c:\\winnt\\explorer.exe"}) {
        if (wxFileExists(candidate))
            return candidate;
    }
#endif
    return wxString();
}

void CHelpersPreferences::ResetDefaults()
{
    m_LogViewer = GetDefaultProgram("txt");
    m_WebBrowser = GetDefaultProgram("html");
    m_FileShell = GetDefaultFileShell();
    m_FileShellDefault = true;
    m_LogViewerDefault = true;
    m_WebBrowserDefault = true;
    m_UseTextForLogs = false;
}

bool CHelpersPreferences::Load(wxConfigBase& config)
{
    const wxString suffix = GetPlatformSuffix();
    {
        CConfigGroupScope scope(config, GetGroupName());
        // A missing key keeps the current value, here the registered program found by
        // ResetDefaults.
        config.Read(kLogViewerKey + suffix, &m_LogViewer, m_LogViewer);
        config.Read(kWebBrowserKey + suffix, &m_WebBrowser, m_WebBrowser);
        config.Read(kFileShellKey + suffix, &m_FileShell, m_FileShell);
        config.Read("FileShellDefault", &m_FileShellDefault, m_FileShellDefault);
        config.Read("LogViewerDefault", &m_LogViewerDefault, m_LogViewerDefault);
        config.Read("WebBrowserDefault", &m_WebBrowserDefault, m_WebBrowserDefault);
        config.Read("UseTextForLogs", &m_UseTextForLogs, m_UseTextForLogs);
    }
    // A program that no longer exists is cleared rather than replaced by the default. For the file
    // shell, with its default flag off, this leads to NoFileShell.
    for (wxString* program : {&m_LogViewer, &m_WebBrowser, &m_FileShell}) {
        if (!program->empty() && !wxFileExists(*program))
            program->clear();
    }
    return true;
}

bool CHelpersPreferences::Save(wxConfigBase& config) const
{
    const wxString suffix = GetPlatformSuffix();
    CConfigGroupScope scope(config, GetGroupName());
    config.Write(kLogViewerKey + suffix, m_LogViewer);
    config.Write(kWebBrowserKey + suffix, m_WebBrowser);
    config.Write(kFileShellKey + suffix, m_FileShell);
    // The flags have no suffix, so unlike the paths they are shared by all platforms.
    config.Write("FileShellDefault", m_FileShellDefault);
    config.Write("LogViewerDefault", m_LogViewerDefault);
    config.Write("WebBrowserDefault", m_WebBrowserDefault);
    config.Write("UseTextForLogs", m_UseTextForLogs);
    return true;
}

CHelpersPreferences::EFileShellResult CHelpersPreferences::StartFileShell(const wxString& path,
                                                                         CLauncher& launcher) const
{
    if (m_FileShellDefault) {
        // The desktop reports its own failures; there is nothing better to tell the user.
        launcher.OpenWithDefaultApplication(path);
        // Opened here means the request was handed over, not that a window appeared.
        return EFileShellResult::Opened;
    }
    if (m_FileShell.empty())
        return EFileShellResult::NoFileShell;
    // Program and folder are separate list entries, so a path with spaces is not quoted here.
    return launcher.StartProgram({m_FileShell, path}) ? EFileShellResult::Opened
                                                      : EFileShellResult::FileShellFailed;
}

void CHelpersPreferences::OpenInFileShell(const wxString& path, wxWindow* parent) const
{
    // The real launcher is supplied here; StartFileShell takes it as a parameter and shows no
    // messages, so it can run with another one.
    switch (StartFileShell(path, GetLauncher())) {
    case EFileShellResult::Opened:
        break;
    case EFileShellResult::NoFileShell:
        wxMessageBox(_("You have not defined what program to use as your file manager.  Please specify a file "
                       "manager from the Helper preferences page."),
                     _("Error: Helper Program Missing"), wxOK | wxICON_ERROR, parent);
        break;
    case EFileShellResult::FileShellFailed:
        wxMessageBox(_("The file manager that you specified no longer exists or cannot be used in this way.  "
                       "Please specify a different file shell from the Helper preferences page."),
                     _("Error: Helper Program Missing"), wxOK | wxICON_ERROR, parent);
        break;
    }
}
