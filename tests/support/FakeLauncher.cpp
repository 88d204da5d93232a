/*
 * The start and open methods record a request before working out its answer, so refused ones are
 * listed too.
 */
#include "support/FakeLauncher.h"

#include <algorithm>

bool CFakeLauncher::StartProgram(const CArgumentVector& arguments)
{
    m_StartedPrograms.push_back(arguments);
    if (arguments.empty() || arguments[0].empty())
        return false;
    return std::find(m_FailingPrograms.begin(), m_FailingPrograms.end(), arguments[0]) == m_FailingPrograms.end();
}

bool CFakeLauncher::OpenWithDefaultApplication(const wxString& path)
{
    m_OpenedWithDefault.push_back(path);
    return m_DefaultApplicationResult;
}

bool CFakeLauncher::OpenUrlInBrowser(const wxString& url)
{
    m_OpenedUrls.push_back(url);
    // An address that IsOpenableUrl rejects fails even when m_BrowserResult is true.
    return m_BrowserResult && IsOpenableUrl(url);
}

wxString CFakeLauncher::GetRegisteredOpenCommand(const wxString& extension)
{
    // Looking up with find keeps a question about an unknown extension from adding an entry.
    const auto found = m_OpenCommands.find(extension);
    return found == m_OpenCommands.end() ? wxString() : found->second;
}
