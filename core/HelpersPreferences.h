#pragma once
// "Helpers Preferences": the outside programs that open text logs, links and folders, and
// whether the desktop's own handling is used instead. Programs start through the launcher
// (core/Launcher.h) from an argument vector, so paths with blanks or quotes work.

#include <wx/string.h>

#include "core/PreferenceGroup.h"

class CLauncher;
class wxWindow;

// The suffix of settings keys that hold a program path or a platform font:
// "_MAC", "_GTK" or "_MSW".
wxString GetPlatformSuffix();

// The program named by a registered open command: the text between the first pair of double
// quotes when there is one; else the text up to the first ".exe" (or ".EXE"); else the first
// word. A bare name is looked up on PATH, so a stored program is always a file path.
wxString ExtractProgramFromOpenCommand(const wxString& command);

class CHelpersPreferences : public CPreferenceGroup
{
public:
    enum class EFileShellResult { Opened, NoFileShell, FileShellFailed };

    explicit CHelpersPreferences(const CPreferenceContext& context);

    wxString GetGroupName() const override { return "Helpers Preferences"; }
    void ResetDefaults() override;
    bool Load(wxConfigBase& config) override;
    bool Save(wxConfigBase& config) const override;

    // The program registered for files of the type ("txt", "html"); empty when none.
    static wxString GetDefaultProgram(const wxString& fileType);

    // Opens a folder or file in the file manager; reports a missing or unusable one in a
    // message box over the parent.
    void OpenInFileShell(const wxString& path, wxWindow* parent) const;
    // The same without message boxes.
    EFileShellResult StartFileShell(const wxString& path, CLauncher& launcher) const;

    const wxString& GetLogViewer() const { return m_LogViewer; }
    const wxString& GetWebBrowser() const { return m_WebBrowser; }
    const wxString& GetFileShell() const { return m_FileShell; }
    bool IsFileShellDefault() const { return m_FileShellDefault; }
    bool IsLogViewerDefault() const { return m_LogViewerDefault; }
    bool IsWebBrowserDefault() const { return m_WebBrowserDefault; }
    bool IsUseTextForLogs() const { return m_UseTextForLogs; }

    // Written directly by the preferences page.
    wxString m_LogViewer;
    wxString m_WebBrowser;
    wxString m_FileShell;
    bool m_FileShellDefault = true;
    bool m_LogViewerDefault = true;
    bool m_WebBrowserDefault = true;
    bool m_UseTextForLogs = false;

private:
    static wxString GetDefaultFileShell();
};
