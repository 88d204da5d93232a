#pragma once
// Exported preferences files: the account's preference store written into one, and one read back
// wholly or in parts (the Preferences window's "Export..." and "Import..." without their windows).
//
// The file is in the file-configuration text format ("[Preferences/Chat Preferences]" lines
// opening groups, "key=value" lines), UTF-8, and holds the group "Preferences" with what the
// store saves below it; every import reads that layout, so one account's file serves another.
//
// Safety of a file from elsewhere:
//  - A file without a "Preferences" group (or an empty one, or one too large to be an export) is
//    no exported preferences: reading it gives nothing, and no import changes anything.
//  - The private key goes into a file only when the user asks for it; such a file is the
//    owner's only (0600).
//  - "All Preferences" takes the helper programs, the key warnings and the own key pair from the
//    file only when the user agrees after being told which of them would change (a file can name
//    programs to run). The own pair never goes for nothing: only another pair that installs
//    replaces it.
// Main thread only.

#include <wx/string.h>

#include <cstddef>
#include <memory>

class CClientCore;
class CEncryptionPrompts;
class wxFileConfig;

enum class EPreferencesImport
{
    All,          // every group from its defaults, then the file
    AwayMessages, // added to the saved away messages
    Macros,       // added to the macro table
    FontSettings  // the font group only
};

// Larger files are no exported preferences.
constexpr std::size_t MaxPreferencesFileSize = 4 << 20;

// Writes the account's preferences into the file, replacing what it held. False (and nothing
// written) when the account's preferences were never loaded or the file cannot be written.
bool ExportPreferencesFile(const CClientCore& account, const wxString& path, bool includePrivateKey);

// The file read as exported preferences (never written back), or null when it is none.
std::unique_ptr<wxFileConfig> ReadPreferencesFile(const wxString& path);

// What an import may ask.
class CPreferencesImportQuestions
{
public:
    virtual ~CPreferencesImportQuestions() = default;
    // The file would change the settings the text names; true takes them from the file.
    virtual bool AskTakeProtectedSettings(const wxString& caption, const wxString& text) = 0;
    // The questions of the key pair (a private key to load); null answers every one with "No".
    virtual CEncryptionPrompts* GetEncryptionPrompts() = 0;
};

// Reads a file from ReadPreferencesFile into the account's groups (in memory; the account saves
// them later).
void ImportPreferences(CClientCore& account, wxFileConfig& file, EPreferencesImport kind,
                       CPreferencesImportQuestions& questions);
