/*
 * Moves preferences between an account and a text file, with an in-memory wxFileConfig as the
 * meeting point. An export fills the configuration from the store, saves it to memory and writes
 * the bytes in one go. An import runs in two calls: ReadPreferencesFile reads and checks the bytes
 * and hands back a parsed configuration, which ImportPreferences then loads into the store. The
 * store's loaders read relative to the configuration's current path, so each import sets that path
 * first and puts it back to the root. Parsing swaps the global assert handler for a moment.
 */
#include "preferences/PreferencesTransfer.h"

#include "core/EncryptionPreferences.h"
#include "core/KeyFiles.h"
#include "session/ClientCore.h"

#include <wx/fileconf.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/debug.h>
#include <wx/mstream.h>
#include <wx/thread.h>

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

const char kPreferencesGroup[] = "/Preferences";

FeatureTest FeaturesOf(const CClientCore& account)
{
    // Holds the account by reference, so the returned test must not outlive it.
    return [&account](int bit) { return account.IsFeatureEnabled(bit); };
}

// A helper program the file would name instead of the account's own.
void NameChangedProgram(wxString& text, const wxString& role, const wxString& own, const wxString& imported)
{
    // Only differing programs get a line; one the file leaves empty is listed as "none".
    if (own == imported)
        return;
    text += "\n      " + role + ": " + (imported.empty() ? _("none") : imported);
}

// The whole of a regular file up to MaxPreferencesFileSize; nothing for anything else (a pipe is
// not waited on).
std::optional<std::string> ReadSmallFile(const std::string& path)
{
    // O_NONBLOCK lets the open of a pipe without a writer return at once; the regular-file test
    // below then turns it away.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return std::nullopt;
    struct stat info{};
    std::optional<std::string> text;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size >= 0 &&
        static_cast<std::size_t>(info.st_size) <= MaxPreferencesFileSize) {
        text.emplace();
        char buffer[8192];
        for (;;) {
            const ssize_t got = ::read(fd, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0) {
                if (got < 0)
                    text.reset();
                break;
            }
            text->append(buffer, static_cast<std::size_t>(got));
            // The file can grow after fstat, so the limit is checked again after each chunk.
            // Exactly 4194304 bytes still pass; one more gives up the whole text instead of
            // cutting it short.
            if (text->size() > MaxPreferencesFileSize) {
                text.reset();
                break;
            }
        }
    }
    ::close(fd);
    return text;
}

// The file-configuration parser asserts on some malformed files (a group headed twice); such a
// file is no export. Asserts of other threads meanwhile go where they always go.
std::atomic<bool> g_ParseAsserted{false};
wxAssertHandler_t g_PreviousAssertHandler = nullptr;

void RecordParseAssert(const wxString& file, int line, const wxString& function, const wxString& condition,
                       const wxString& message)
{
    // Only notes the assert and returns, so the parser carries on and the caller discards its
    // result afterwards.
    if (wxIsMainThread())
        g_ParseAsserted = true;
    else if (g_PreviousAssertHandler)
        g_PreviousAssertHandler(file, line, function, condition, message);
}

// The text parsed as a file configuration; null when the parser found it malformed.
std::unique_ptr<wxFileConfig> ParseConfiguration(const std::string& bytes)
{
    wxMemoryInputStream input(bytes.data(), bytes.size());
    g_ParseAsserted = false;
    // The handler is global to the process, so it is replaced just for the constructor, where the
    // parsing happens, and restored straight after.
    g_PreviousAssertHandler = wxSetAssertHandler(&RecordParseAssert);
    auto config = std::make_unique<wxFileConfig>(input, wxConvAuto());
    wxSetAssertHandler(g_PreviousAssertHandler);
    g_PreviousAssertHandler = nullptr;
    if (g_ParseAsserted)
        return nullptr;
    // Keeps a value such as "$HOME" as literal text instead of replacing it from the environment
    // on reading.
    config->SetExpandEnvVars(false);
    return config;
}

// Decides whether the user is asked about the helpers. A field missing from this comparison would
// be taken from the file without a question if it alone differed.
bool SameHelpers(const CHelpersPreferences& a, const CHelpersPreferences& b)
{
    return a.m_LogViewer == b.m_LogViewer && a.m_WebBrowser == b.m_WebBrowser && a.m_FileShell == b.m_FileShell &&
           a.m_LogViewerDefault == b.m_LogViewerDefault && a.m_WebBrowserDefault == b.m_WebBrowserDefault &&
           a.m_FileShellDefault == b.m_FileShellDefault && a.m_UseTextForLogs == b.m_UseTextForLogs;
}

// Loads first and asks afterwards: the own helpers and key settings are copied, the store is
// loaded, and the difference decides whether a question is needed. One answer covers helpers, key
// warnings and key pair together.
void ImportAll(CClientCore& account, wxFileConfig& file, CPreferencesImportQuestions& questions)
{
    CPreferenceStore& store = account.GetPreferences();
    CEncryptionPreferences* encryption = GetEncryptionPreferences(store);
    // A copy, not a reference, because Load writes to the same member and the old values are
    // needed for comparing and restoring.
    const CHelpersPreferences ownHelpers = store.m_Helpers;
    const CEncryptionPreferences::CSettings ownKeys =
        encryption ? encryption->GetSettings() : CEncryptionPreferences::CSettings();

    file.SetPath("/");
    store.Load(file, FeaturesOf(account));

    CEncryptionPreferences::CImportPreview keys;
    if (encryption) {
        file.SetPath(kPreferencesGroup);
        keys = encryption->PreviewImport(file, ownKeys);
        file.SetPath("/");
    }
    const bool helpersChange = !SameHelpers(ownHelpers, store.m_Helpers);
    // Stays true when nothing protected differs, so no question appears.
    bool take = true;
    if (helpersChange || keys.m_ChangesKeyWarnings || keys.m_ChangesKeyPair) {
        wxString text = _("The file that you selected would also change settings that are safe to take only from a "
                          "file that you made yourself:") +
                        "\n";
        // If only a default flag or m_UseTextForLogs differs, the heading stands without program
        // lines below it.
        if (helpersChange) {
            text += "\n  - " + _("the helper programs");
            const CHelpersPreferences& imported = store.m_Helpers;
            NameChangedProgram(text, _("log viewer"), ownHelpers.m_LogViewer, imported.m_LogViewer);
            NameChangedProgram(text, _("web browser"), ownHelpers.m_WebBrowser, imported.m_WebBrowser);
            NameChangedProgram(text, _("file manager"), ownHelpers.m_FileShell, imported.m_FileShell);
        }
        if (keys.m_ChangesKeyWarnings)
            text += "\n  - " + _("which key warnings are shown");
        if (keys.m_ChangesKeyPair)
            text += "\n  - " + _("your own key pair");
        text += "\n\n" + _("Do you want to take these from the file? No keeps your own.");
        take = questions.AskTakeProtectedSettings(_("Import Preferences"), text);
    }
    // Load has already put the file's helpers in, so a No has to put the own ones back.
    if (!take)
        store.m_Helpers = ownHelpers;
    if (encryption) {
        file.SetPath(kPreferencesGroup);
        // The single answer is passed twice, and ownKeys is the state from before Load.
        encryption->Import(file, questions.GetEncryptionPrompts(), ownKeys, take, take);
        file.SetPath("/");
    }
}

} // namespace

bool ExportPreferencesFile(const CClientCore& account, const wxString& path, bool includePrivateKey)
{
    wxLogNull noLog;
    // Building from an empty stream gives a configuration with no file of its own behind it.
    wxMemoryInputStream empty("", 0);
    wxFileConfig config(empty, wxConvUTF8);
    config.SetExpandEnvVars(false);
    if (!account.GetPreferences().Export(config, FeaturesOf(account), includePrivateKey))
        return false;
    wxMemoryOutputStream out;
    if (!config.Save(out, wxConvUTF8))
        return false;
    std::string text(out.GetLength(), '\0');
    out.CopyTo(text.data(), text.size());
    // Looks at the text really produced: if a key was asked for but no "PrivateKey=" entry came
    // out, the file is written as the public kind.
    const bool holdsPrivateKey = includePrivateKey && text.find("PrivateKey=") != std::string::npos;
    return WriteKeyFile(path.utf8_string(), text, holdsPrivateKey ? EKeyFileKind::PrivateKey : EKeyFileKind::PublicKey);
}

std::unique_ptr<wxFileConfig> ReadPreferencesFile(const wxString& path)
{
    wxLogNull noLog;
    const std::optional<std::string> bytes = ReadSmallFile(path.utf8_string());
    if (!bytes || bytes->empty())
        return nullptr;
    std::unique_ptr<wxFileConfig> config = ParseConfiguration(*bytes);
    if (!config || !config->HasGroup(kPreferencesGroup))
        return nullptr;
    config->SetPath(kPreferencesGroup);
    // Counts direct children only, so a bare "[Preferences]" heading gives 0 + 0 and is rejected,
    // while one subgroup is enough.
    const bool holdsSomething = config->GetNumberOfGroups() + config->GetNumberOfEntries() > 0;
    config->SetPath("/");
    return holdsSomething ? std::move(config) : nullptr;
}

void ImportPreferences(CClientCore& account, wxFileConfig& file, EPreferencesImport kind,
                       CPreferencesImportQuestions& questions)
{
    wxLogNull noLog;
    CPreferenceStore& store = account.GetPreferences();
    switch (kind) {
    case EPreferencesImport::All:
        ImportAll(account, file, questions);
        return;
    case EPreferencesImport::AwayMessages:
        file.SetPath(kPreferencesGroup);
        store.m_AwayMessages.Load(file);
        break;
    case EPreferencesImport::Macros:
        file.SetPath(kPreferencesGroup);
        store.m_Macros.Load(file);
        break;
    case EPreferencesImport::FontSettings:
        file.SetPath(kPreferencesGroup);
        store.m_Fonts.Load(file);
        break;
    }
    file.SetPath("/");
}
