#include "preferences/PreferencesTransfer.h"

#include "core/EncryptionPreferences.h"
#include "core/KeyFiles.h"
#include "session/ClientCore.h"

#include <wx/fileconf.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/wfstream.h>

#include <string>
#include <vector>

namespace {

const char kPreferencesGroup[] = "/Preferences";

FeatureTest FeaturesOf(const CClientCore& account)
{
    return [&account](int bit) { return account.IsFeatureEnabled(bit); };
}

// A helper program the file would name instead of the account's own.
void NameChangedProgram(wxString& text, const wxString& role, const wxString& own, const wxString& imported)
{
    if (own == imported)
        return;
    text += "\n      " + role + ": " + (imported.empty() ? _("none") : imported);
}

bool SameHelpers(const CHelpersPreferences& a, const CHelpersPreferences& b)
{
    return a.m_LogViewer == b.m_LogViewer && a.m_WebBrowser == b.m_WebBrowser && a.m_FileShell == b.m_FileShell &&
           a.m_LogViewerDefault == b.m_LogViewerDefault && a.m_WebBrowserDefault == b.m_WebBrowserDefault &&
           a.m_FileShellDefault == b.m_FileShellDefault && a.m_UseTextForLogs == b.m_UseTextForLogs;
}

void ImportAll(CClientCore& account, wxFileConfig& file, CPreferencesImportQuestions& questions)
{
    CPreferenceStore& store = account.GetPreferences();
    CEncryptionPreferences* encryption = GetEncryptionPreferences(store);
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
    bool take = true;
    if (helpersChange || keys.m_ChangesKeyWarnings || keys.m_ChangesKeyPair) {
        wxString text = _("The file that you selected would also change settings that are safe to take only from a "
                          "file that you made yourself:") +
                        "\n";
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
    if (!take)
        store.m_Helpers = ownHelpers;
    if (encryption) {
        file.SetPath(kPreferencesGroup);
        encryption->Import(file, questions.GetEncryptionPrompts(), ownKeys, take, take);
        file.SetPath("/");
    }
}

} // namespace

bool ExportPreferencesFile(const CClientCore& account, const wxString& path, bool includePrivateKey)
{
    wxLogNull noLog;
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
    const bool holdsPrivateKey = includePrivateKey && text.find("PrivateKey=") != std::string::npos;
    return WriteKeyFile(path.utf8_string(), text, holdsPrivateKey ? EKeyFileKind::PrivateKey : EKeyFileKind::PublicKey);
}

std::unique_ptr<wxFileConfig> ReadPreferencesFile(const wxString& path)
{
    wxLogNull noLog;
    const std::optional<std::string> bytes = [&]() -> std::optional<std::string> {
        wxFileInputStream stream(path);
        if (!stream.IsOk() || !stream.GetFile()->IsOpened())
            return std::nullopt;
        const wxFileOffset length = stream.GetLength();
        if (length < 0 || static_cast<std::size_t>(length) > MaxPreferencesFileSize)
            return std::nullopt;
        std::string read(static_cast<std::size_t>(length), '\0');
        stream.Read(read.data(), read.size());
        if (stream.LastRead() != read.size())
            return std::nullopt;
        return read;
    }();
    if (!bytes || bytes->empty())
        return nullptr;
    wxMemoryInputStream input(bytes->data(), bytes->size());
    auto config = std::make_unique<wxFileConfig>(input, wxConvAuto());
    config->SetExpandEnvVars(false);
    if (!config->HasGroup(kPreferencesGroup))
        return nullptr;
    config->SetPath(kPreferencesGroup);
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
