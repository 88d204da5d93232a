#pragma once
// The contract of every settings group of an account's preference store (CPreferenceStore).
//
// A group is one configuration group below the account's "Preferences" group. Its name ends
// in " Preferences" ("Chat Preferences", "Voice Preferences", ...), except the two collections
// "Away Messages" and "Macros", which follow the same contract.
//
// - The constructor brings every field to its default by calling ResetDefaults(). The store
//   owns every group; nothing else does.
// - Load(config) is called with the configuration positioned at "Preferences". It moves into
//   the group, reads every key with the field's current value as the default (a missing or
//   unreadable key keeps that value), returns to the path it started from, then corrects
//   out-of-range values. It never fails: it returns true.
// - Save(config) writes every stored key of the group the same way and returns to the path it
//   started from. It returns true.
// - Booleans are the config's boolean entries, numbers its integer entries, texts text entries;
//   colours are "%d;%d;%d" texts; paths go through CPreferenceContext::PathToConfig and
//   PathFromConfig. Keys that hold a program path or a platform font carry the suffix "_GTK".
// - Groups run on the main thread only. Worker threads may read single fields, never call
//   Load, Save or ResetDefaults.
//
// The CPreferenceContext passed to a group's constructor is the program-wide state a group
// needs (program folder, where settings live, tray icon); it outlives every group.

#include <wx/string.h>

#include <vector>

class wxConfigBase;

class CPreferenceContext
{
public:
    // Folder of the running program without a trailing separator; empty when unknown.
    wxString m_ProgramFolder;
    // Settings are kept beside the program: stored paths are relative to the program folder.
    bool m_WithProgram = false;
    // The tray icon was not disabled on the command line.
    bool m_TrayIconEnabled = true;

    // The program folder joined with the folder name ("Logs", "Sounds", ...) in native form,
    // or empty when the program folder is unknown or that folder does not exist.
    wxString DefaultFolder(const wxString& folderName) const;

    // A path as it is written to / read from the settings store ("/" separators; relative to
    // the program folder while the settings are kept beside the program).
    wxString PathToConfig(const wxString& path) const;
    wxString PathFromConfig(const wxString& stored) const;
};

class CPreferenceGroup
{
public:
    virtual ~CPreferenceGroup() = default;

    // The configuration group name ("Chat Preferences", "Away Messages", ...).
    virtual wxString GetGroupName() const = 0;
    // Every field back to its default (collections: every entry deleted).
    virtual void ResetDefaults() = 0;
    virtual bool Load(wxConfigBase& config) = 0;
    virtual bool Save(wxConfigBase& config) const = 0;
};

// Moves the configuration into a child group and back to the path it started from.
class CConfigGroupScope
{
public:
    CConfigGroupScope(wxConfigBase& config, const wxString& group);
    ~CConfigGroupScope();
    CConfigGroupScope(const CConfigGroupScope&) = delete;
    CConfigGroupScope& operator=(const CConfigGroupScope&) = delete;

private:
    wxConfigBase& m_Config;
    wxString m_OldPath;
};

// The names of the current group's sub-groups, collected first: moving into a sub-group while
// enumerating would disturb the enumeration.
std::vector<wxString> ConfigSubGroups(wxConfigBase& config);

// Reads an integer entry (current value as default) and clamps it into [low, high].
void ReadClampedInt(wxConfigBase& config, const wxString& key, int& value, int low, int high);
