/*
 * Gives the settings groups their shared tools: path conversion around the program folder, scoped
 * moves within the config, and reading helpers. CConfigGroupScope remembers the path it found, so
 * scopes can nest if they end in reverse order.
 */
#include "core/PreferenceGroup.h"

#include "core/TextConversions.h"

#include <wx/confbase.h>
#include <wx/filefn.h>
#include <wx/filename.h>

#include <algorithm>

wxString CPreferenceContext::DefaultFolder(const wxString& folderName) const
{
    // Without a known program folder the join would name a folder in the file-system root.
    if (m_ProgramFolder.empty())
        return wxString();
    wxFileName folder = wxFileName::DirName(m_ProgramFolder + "/" + folderName);
    // Dots are resolved and the path made absolute before the existence test, so the result does
    // not depend on a later change of working directory.
    folder.Normalize(wxPATH_NORM_DOTS | wxPATH_NORM_ABSOLUTE);
    const wxString path = folder.GetPath(wxPATH_GET_VOLUME);
    return wxDirExists(path) ? path : wxString();
}

wxString CPreferenceContext::PathToConfig(const wxString& path) const
{
    // The leading :: reaches the free function; the bare name would find this member.
    return wxString::FromUTF8(::PathToConfig(path.utf8_string(), m_WithProgram, m_ProgramFolder.utf8_string()));
}

wxString CPreferenceContext::PathFromConfig(const wxString& stored) const
{
    return wxString::FromUTF8(::PathFromConfig(stored.utf8_string(), m_WithProgram, m_ProgramFolder.utf8_string()));
}

CConfigGroupScope::CConfigGroupScope(wxConfigBase& config, const wxString& group)
    : m_Config(config), m_OldPath(config.GetPath())
{
    m_Config.SetPath(group);
}

CConfigGroupScope::~CConfigGroupScope()
{
    // An empty old path means the root; SetPath("") would leave us where we are.
    m_Config.SetPath(m_OldPath.empty() ? wxString("/") : m_OldPath);
}

std::vector<wxString> ConfigSubGroups(wxConfigBase& config)
{
    std::vector<wxString> names;
    wxString name;
    long cookie = 0;
    for (bool more = config.GetFirstGroup(name, cookie); more; more = config.GetNextGroup(name, cookie))
        names.push_back(name);
    return names;
}

void ReadClampedInt(wxConfigBase& config, const wxString& key, int& value, int low, int high)
{
    // Clamped while still a long, so a large entry is not cut by the narrowing first: 250 with
    // bounds 0 and 100 gives 100. The default is clamped too, and low must not exceed high.
    long read = value;
    config.Read(key, &read, static_cast<long>(value));
    value = static_cast<int>(std::clamp(read, static_cast<long>(low), static_cast<long>(high)));
}
