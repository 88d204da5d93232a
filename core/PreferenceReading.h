#pragma once
// Small reading helpers shared by the preference groups of this folder.

#include <climits>

#include <wx/confbase.h>
#include <wx/string.h>

#include "core/PreferenceGroup.h"

// Reads a stored path into `path`; a missing key keeps the current value.
inline void ReadPreferencePath(wxConfigBase& config, const CPreferenceContext& context, const wxString& key,
                               wxString& path)
{
    wxString stored;
    if (config.Read(key, &stored))
        path = context.PathFromConfig(stored);
}

// Reads free text exactly as stored: the configuration would otherwise expand "$NAME" and
// "%NAME%" in it (a macro "$5" or a profile "50%off%" must come back unchanged).
inline void ReadPlainText(wxConfigBase& config, const wxString& key, wxString& text)
{
    const bool expand = config.IsExpandingEnvVars();
    config.SetExpandEnvVars(false);
    config.Read(key, &text, text);
    config.SetExpandEnvVars(expand);
}

// Reads an integer entry; a missing or unreadable key keeps the current value. A stored number
// beyond the range of int saturates (the caller's range rule then applies) instead of
// tripping the configuration's overflow check.
inline void ReadInt(wxConfigBase& config, const wxString& key, int& value)
{
    long read = 0;
    if (!config.Read(key, &read))
        return;
    if (read > INT_MAX)
        value = INT_MAX;
    else if (read < INT_MIN)
        value = INT_MIN;
    else
        value = static_cast<int>(read);
}
