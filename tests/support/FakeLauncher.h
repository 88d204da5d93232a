#pragma once
// A launcher that starts nothing: it records every request with its exact argument vector and
// answers with the results a test sets. Install it with CFakeLauncher::CScope for one test.

#include <map>
#include <vector>

#include <wx/string.h>

#include "core/Launcher.h"

class CFakeLauncher : public CLauncher
{
public:
    bool StartProgram(const CArgumentVector& arguments) override;
    bool OpenWithDefaultApplication(const wxString& path) override;
    bool OpenUrlInBrowser(const wxString& url) override;
    wxString GetRegisteredOpenCommand(const wxString& extension) override;

    // What was asked, in order.
    std::vector<CArgumentVector> m_StartedPrograms;
    std::vector<wxString> m_OpenedWithDefault;
    std::vector<wxString> m_OpenedUrls;

    // Answers. A program listed in m_FailingPrograms (by its first argument) does not start.
    std::vector<wxString> m_FailingPrograms;
    bool m_DefaultApplicationResult = true;
    bool m_BrowserResult = true;
    // Registered open commands by extension; use kOpenCommandPlaceholder for the file.
    std::map<wxString, wxString> m_OpenCommands;

    // Makes the fake the program-wide launcher for the scope's lifetime.
    class CScope
    {
    public:
        explicit CScope(CFakeLauncher& fake) : m_Previous(SetLauncher(&fake)) {}
        ~CScope() { SetLauncher(m_Previous); }
        CScope(const CScope&) = delete;
        CScope& operator=(const CScope&) = delete;

    private:
        CLauncher* m_Previous;
    };
};
