/*
 * Keeps an account's RSA identity pair and encryption settings: reads them from a config group,
 * tests that the two keys belong together, installs them in the CCryptoKeys holder and writes them
 * back. Load, Import and AskPrivateKeyQuestion all go through FindPrivateKey, which may ask the
 * user for the key, and they install a pair only when it succeeds. The key texts are held here as
 * well, because SaveGroup writes from them and not from the holder. The folder of contact keys has
 * its own lock, m_StoreLock; the other settings are read and written without it.
 */
#include "core/EncryptionPreferences.h"

#include "core/CryptoKeys.h"
#include "core/KeyFiles.h"
#include "core/PreferenceReading.h"
#include "core/PreferenceStore.h"

#include <wx/confbase.h>
#include <wx/fileconf.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/log.h>

#include <algorithm>

namespace {

void Wipe(std::string& text)
{
    std::fill(text.begin(), text.end(), '\0');
    text.clear();
}

std::string ToUtf8(const wxString& text)
{
    return text.utf8_string();
}

} // namespace

// CCryptoKeys cannot be copied, so m_Keys refers to the caller's holder, which must outlive this
// object. The key size is a callback and not a number, so that each check uses the value valid at
// that moment.
CEncryptionPreferences::CEncryptionPreferences(const CPreferenceContext& context, CCryptoKeys& keys,
                                               std::function<int()> maxKeyBits)
    : m_Context(context), m_Keys(keys), m_MaxKeyBits(std::move(maxKeyBits))
{
    ResetDefaults();
}

CEncryptionPreferences::~CEncryptionPreferences()
{
    Wipe(m_PrivateText);
}

wxString CEncryptionPreferences::GetDefaultKeyStore() const
{
    // Without a known program folder the join would name a folder in the file-system root.
    if (m_Context.m_ProgramFolder.empty())
        return wxString();
    wxFileName folder = wxFileName::DirName(m_Context.m_ProgramFolder + "/Keys");
    // Resolves dot segments, so a program folder "/opt/app/bin/.." gives "/opt/app/Keys". The
    // result has no trailing separator; GetKeyStoreFolder adds one.
    folder.Normalize(wxPATH_NORM_DOTS | wxPATH_NORM_ABSOLUTE);
    return folder.GetPath(wxPATH_GET_VOLUME);
}

wxString CEncryptionPreferences::GetPublicKeyStore() const
{
    // m_PublicKeyStore is touched only under this lock, and callers get a copy, so a folder change
    // on another thread cannot disturb a reader.
    std::lock_guard<std::mutex> lock(m_StoreLock);
    return wxString::FromUTF8(m_PublicKeyStore);
}

void CEncryptionPreferences::SetPublicKeyStore(const wxString& folder)
{
    std::lock_guard<std::mutex> lock(m_StoreLock);
    m_PublicKeyStore = ToUtf8(folder);
}

wxString CEncryptionPreferences::GetKeyStoreFolder() const
{
    const wxString folder = GetPublicKeyStore();
    // An empty folder means that there is no store. It must stay empty, because adding the slash
    // would turn it into the file-system root.
    if (folder.empty())
        return wxString();
    return folder.EndsWith("/") ? folder : folder + "/";
}

// Resets settings only: the key texts and the holder keep their content. Import relies on this,
// since it calls this first and may still have to keep the held pair.
void CEncryptionPreferences::ResetDefaults()
{
    const wxString defaultStore = GetDefaultKeyStore();
    // The default folder counts only if it exists; otherwise the store is empty, meaning none.
    SetPublicKeyStore(!defaultStore.empty() && wxDirExists(defaultStore) ? defaultStore : wxString());
    m_ShownKeyNoStore = false;
    m_PrivateKeyStored = StoredInPreferences;
    m_PrivateKeyFile.clear();
    m_KeyIncorrectAlert = true;
    m_KeyMissingAlert = true;
    m_KeyReceivedAlert = false;
}

bool CEncryptionPreferences::Load(wxConfigBase& config)
{
    return Load(config, nullptr);
}

// Works in three steps: read the group, look for a private key that fits the public one, then
// replace the held texts. Null prompts mean that nobody can be asked now; the question is then
// noted in m_PrivateKeyQuestionDue for a later AskPrivateKeyQuestion. The result is true even when
// no pair was installed.
bool CEncryptionPreferences::Load(wxConfigBase& config, CEncryptionPrompts* prompts)
{
    wxLogNull noLog;
    // Without a callback the expected size is 0, which no RSA key has, so every key check fails
    // and nothing is installed.
    const int bits = m_MaxKeyBits ? m_MaxKeyBits() : 0;
    std::string publicText;
    std::string privateText;
    bool installed = false;
    m_PrivateKeyQuestionDue = false;
    {
        CConfigGroupScope scope(config, GetGroupName());

        wxString store;
        ReadPreferencePath(config, m_Context, "PublicKeyStore", store);
        // The current value serves as the default, so an entry absent from the config leaves the
        // setting as it was.
        config.Read("KeyReceivedAlert", &m_KeyReceivedAlert, m_KeyReceivedAlert);
        config.Read("KeyMissingAlert", &m_KeyMissingAlert, m_KeyMissingAlert);
        config.Read("KeyIncorrectAlert", &m_KeyIncorrectAlert, m_KeyIncorrectAlert);
        config.Read("ShownKeyNoStore", &m_ShownKeyNoStore, m_ShownKeyNoStore);
        // A configured folder that no longer exists is replaced by the default one or by none, and
        // the next save writes that replacement.
        if (store.empty() || !wxDirExists(store)) {
            const wxString defaultStore = GetDefaultKeyStore();
            store = !defaultStore.empty() && wxDirExists(defaultStore) ? defaultStore : wxString();
        }
        SetPublicKeyStore(store);

        wxString text;
        ReadPlainText(config, "PublicKey", text);
        publicText = CrLfToLf(ToUtf8(text));

        m_PrivateKeyStored = StoredInPreferences;
        ReadInt(config, "PrivateKeyStored", m_PrivateKeyStored);
        // An unknown number, from a damaged or foreign config, falls back to storage in the
        // preferences. Both ends of the range are named here, so a storage kind added outside them
        // would be rejected.
        if (m_PrivateKeyStored < StoredInPreferences || m_PrivateKeyStored > StoredByPrompt)
            m_PrivateKeyStored = StoredInPreferences;

        // The stored private text is kept even when the pair does not install, so that a save
        // after this login writes it back instead of erasing it.
        if (m_PrivateKeyStored == StoredInPreferences) {
            wxString stored;
            ReadPlainText(config, "PrivateKey", stored);
            privateText = ToUtf8(stored);
        } else if (m_PrivateKeyStored == StoredInFile) {
            ReadPreferencePath(config, m_Context, "PrivateKeyFile", m_PrivateKeyFile);
        }
    }

    // Without a usable public key there is nothing to match a private key against, so no key file
    // is read and no question is asked or noted.
    if (!publicText.empty() && ValidatePublicKey(publicText, bits) == KEY_CHECK_OK) {
        if (m_PrivateKeyStored == StoredInFile)
            privateText = ReadKeyFile(ToUtf8(m_PrivateKeyFile)).value_or(std::string());
        // The same condition under which FindPrivateKey asks.
        const bool wouldAsk = m_PrivateKeyStored == StoredByPrompt || privateText.empty();
        // m_PrivateKeyFile is passed by reference: if the user picks another file that fits, the
        // new path replaces the configured one.
        installed = FindPrivateKey(publicText, privateText, m_PrivateKeyStored, m_PrivateKeyFile, prompts, bits);
        // With prompts the user has already been asked, and a private key that was found but does
        // not fit raises no question, so neither case leaves one due.
        m_PrivateKeyQuestionDue = !installed && !prompts && wouldAsk;
    }

    Wipe(m_PrivateText);
    // The public text is kept even if the pair was not installed: AskPrivateKeyQuestion needs it
    // to test the key given later, and a save writes it back.
    m_PublicText = publicText;
    // If nothing was installed, the holder is left alone and keeps whatever keys it had before.
    if (installed) {
        m_Keys.SetPrivateKey(privateText);
        m_Keys.SetPublicKey(publicText);
        m_PrivateText = privateText;
    } else if (m_PrivateKeyStored == StoredInPreferences) {
        m_PrivateText = privateText;
    }
    Wipe(privateText);
    return true;
}

// Returns true when privateText holds a key that fits publicText. Key text already found is tested
// once, without a dialog. StoredByPrompt goes straight to the load dialog; for the other kinds an
// empty text first brings a yes/no question, and a "no" or null prompts end in a failed test of
// the empty text. privateText and privateKeyFile are both input and output, and the caller wipes
// privateText.
bool CEncryptionPreferences::FindPrivateKey(const std::string& publicText, std::string& privateText, int storage,
                                            wxString& privateKeyFile, CEncryptionPrompts* prompts, int bits)
{
    bool ask = false;
    if (storage == StoredByPrompt)
        ask = true;
    else if (privateText.empty())
        ask = prompts && prompts->AskYesNo(_("Error: Could Not Load Private Key"),
                                           _("Your private key could not be loaded. Would you like to load it from an "
                                             "alternate location?"));
    if (!ask)
        return ValidateKeyPair(publicText, privateText, bits) == KEY_CHECK_OK;

    bool installed = false;
    bool again = true;
    while (!installed && again) {
        std::string chosenText;
        wxString chosenFile;
        const bool ok = prompts && prompts->LoadPrivateKey(chosenText, chosenFile);
        // A cancelled dialog, or null prompts, makes this the last pass. The test below still
        // runs, on the text held from before.
        again = ok;
        if (ok) {
            Wipe(privateText);
            privateText = chosenText;
            Wipe(chosenText);
        }
        if (ValidateKeyPair(publicText, privateText, bits) == KEY_CHECK_OK) {
            installed = true;
            // The path matters only when the key lives in a file; for the other kinds the chosen
            // file is just a source to read from once.
            if (storage == StoredInFile && !chosenFile.empty())
                privateKeyFile = chosenFile;
        } else if (ok) {
            // This branch needs ok, which is true only with non-null prompts, so the pointer can
            // be used here. Answering "no" ends the loop with the rejected text still in
            // privateText.
            again = prompts->AskYesNo(_("Error: Public / Private Keypair Mismatch"),
                                      _("Sorry, but the private key loaded does not match your public "
                                        "key. Do you want to load it from another location?"));
        }
    }
    return installed;
}

// Asks the question that a Load without prompts left open. Returns false both when none is due and
// when the user gives no fitting key.
bool CEncryptionPreferences::AskPrivateKeyQuestion(CEncryptionPrompts& prompts)
{
    if (!m_PrivateKeyQuestionDue)
        return false;
    // Cleared before the dialogs open, so the question comes at most once per Load, whatever the
    // answer.
    m_PrivateKeyQuestionDue = false;
    const int bits = m_MaxKeyBits ? m_MaxKeyBits() : 0;
    // The question is due only when no private key was found: the user gives it or nothing.
    std::string privateText;
    // Works on a copy, so that the configured path changes only when a key was installed.
    wxString keyFile = m_PrivateKeyFile;
    const bool installed = FindPrivateKey(m_PublicText, privateText, m_PrivateKeyStored, keyFile, &prompts, bits);
    if (installed) {
        m_PrivateKeyFile = keyFile;
        // SetKeyPair assigns its argument to m_PublicText; the copy keeps the two from being the
        // same string.
        const std::string publicText = m_PublicText;
        SetKeyPair(publicText, privateText);
    }
    Wipe(privateText);
    return installed;
}

// Import takes such a snapshot as its `own` argument. It has to be made before that call, because
// Import starts by resetting these members.
CEncryptionPreferences::CSettings CEncryptionPreferences::GetSettings() const
{
    CSettings settings;
    settings.m_PublicKeyStore = GetPublicKeyStore();
    settings.m_KeyReceivedAlert = m_KeyReceivedAlert;
    settings.m_KeyMissingAlert = m_KeyMissingAlert;
    settings.m_KeyIncorrectAlert = m_KeyIncorrectAlert;
    settings.m_ShownKeyNoStore = m_ShownKeyNoStore;
    settings.m_PrivateKeyStored = m_PrivateKeyStored;
    settings.m_PrivateKeyFile = m_PrivateKeyFile;
    return settings;
}

// Reads into a separate object and changes no member, so a preview and an import can share it. The
// private text in the result may be a real key, and the caller has to wipe it.
CEncryptionPreferences::CExportedPair CEncryptionPreferences::ReadExportedGroup(wxConfigBase& config) const
{
    wxLogNull noLog;
    CExportedPair exported;
    CSettings& settings = exported.m_Settings;
    CConfigGroupScope scope(config, GetGroupName());
    // Missing keys read as the group's defaults, as a load after a reset would.
    config.Read("KeyReceivedAlert", &settings.m_KeyReceivedAlert, settings.m_KeyReceivedAlert);
    config.Read("KeyMissingAlert", &settings.m_KeyMissingAlert, settings.m_KeyMissingAlert);
    config.Read("KeyIncorrectAlert", &settings.m_KeyIncorrectAlert, settings.m_KeyIncorrectAlert);
    wxString text;
    ReadPlainText(config, "PublicKey", text);
    exported.m_PublicText = CrLfToLf(ToUtf8(text));
    ReadInt(config, "PrivateKeyStored", settings.m_PrivateKeyStored);
    if (settings.m_PrivateKeyStored < StoredInPreferences || settings.m_PrivateKeyStored > StoredByPrompt)
        settings.m_PrivateKeyStored = StoredInPreferences;
    if (settings.m_PrivateKeyStored == StoredInPreferences) {
        wxString stored;
        ReadPlainText(config, "PrivateKey", stored);
        // Only a key stored in the config itself is picked up here. For StoredInFile just the path
        // is read, and Import opens the file later if the pair is wanted.
        exported.m_PrivateText = ToUtf8(stored);
    } else if (settings.m_PrivateKeyStored == StoredInFile) {
        ReadPreferencePath(config, m_Context, "PrivateKeyFile", settings.m_PrivateKeyFile);
    }
    return exported;
}

// True for a valid public key of the expected size that differs from the held one. The comparison
// is by text, and the cheap tests come first so that the key is parsed only if they pass.
bool CEncryptionPreferences::IsOtherPair(const std::string& publicText) const
{
    const int bits = m_MaxKeyBits ? m_MaxKeyBits() : 0;
    return !publicText.empty() && publicText != m_PublicText && ValidatePublicKey(publicText, bits) == KEY_CHECK_OK;
}

// Tells what an import would change, measured against `own`, without changing anything.
// m_ChangesKeyPair looks at the public key alone: Import can still keep the old pair if no fitting
// private key turns up.
CEncryptionPreferences::CImportPreview CEncryptionPreferences::PreviewImport(wxConfigBase& config,
                                                                             const CSettings& own) const
{
    CExportedPair exported = ReadExportedGroup(config);
    const CSettings& file = exported.m_Settings;
    CImportPreview preview;
    preview.m_ChangesKeyWarnings = file.m_KeyReceivedAlert != own.m_KeyReceivedAlert ||
                                   file.m_KeyMissingAlert != own.m_KeyMissingAlert ||
                                   file.m_KeyIncorrectAlert != own.m_KeyIncorrectAlert;
    preview.m_ChangesKeyPair = IsOtherPair(exported.m_PublicText);
    Wipe(exported.m_PrivateText);
    return preview;
}

// Takes the store folder from the file, and the warnings and the key pair only if the caller asks
// for them. The result says whether a new pair was installed; false does not mean that the other
// settings were not taken.
bool CEncryptionPreferences::Import(wxConfigBase& config, CEncryptionPrompts* prompts, const CSettings& own,
                                    bool takeKeyWarnings, bool takeKeyPair)
{
    wxLogNull noLog;
    const int bits = m_MaxKeyBits ? m_MaxKeyBits() : 0;
    // This overwrites the alerts and the private key storage, so the values to keep must come from
    // `own` from here on.
    ResetDefaults();
    m_PrivateKeyQuestionDue = false;
    CExportedPair exported = ReadExportedGroup(config);
    {
        CConfigGroupScope scope(config, GetGroupName());
        wxString store;
        ReadPreferencePath(config, m_Context, "PublicKeyStore", store);
        config.Read("ShownKeyNoStore", &m_ShownKeyNoStore, m_ShownKeyNoStore);
        if (store.empty() || !wxDirExists(store)) {
            const wxString defaultStore = GetDefaultKeyStore();
            store = !defaultStore.empty() && wxDirExists(defaultStore) ? defaultStore : wxString();
        }
        SetPublicKeyStore(store);
    }
    const CSettings& warnings = takeKeyWarnings ? exported.m_Settings : own;
    m_KeyReceivedAlert = warnings.m_KeyReceivedAlert;
    m_KeyMissingAlert = warnings.m_KeyMissingAlert;
    m_KeyIncorrectAlert = warnings.m_KeyIncorrectAlert;

    // The held pair goes only for one that installs: a file without the private key (the usual
    // export), with the account's own public key, or with a pair that does not fit, costs nothing.
    bool installed = false;
    CSettings& file = exported.m_Settings;
    if (takeKeyPair && IsOtherPair(exported.m_PublicText)) {
        if (file.m_PrivateKeyStored == StoredInFile)
            exported.m_PrivateText = ReadKeyFile(ToUtf8(file.m_PrivateKeyFile)).value_or(std::string());
        installed = FindPrivateKey(exported.m_PublicText, exported.m_PrivateText, file.m_PrivateKeyStored,
                                   file.m_PrivateKeyFile, prompts, bits);
    }
    // Where the private key lives belongs to the pair that is held afterwards.
    const CSettings& storage = installed ? file : own;
    if (installed)
        SetKeyPair(exported.m_PublicText, exported.m_PrivateText);
    m_PrivateKeyStored = storage.m_PrivateKeyStored;
    m_PrivateKeyFile = storage.m_PrivateKeyStored == StoredInFile ? storage.m_PrivateKeyFile : wxString();
    Wipe(exported.m_PrivateText);
    return installed;
}

// Installs the pair without testing it; callers here do so first through FindPrivateKey. It also
// drops a pending private key question, which the new pair makes pointless. The storage kind is
// not touched and remains the caller's task.
void CEncryptionPreferences::SetKeyPair(const std::string& publicText, const std::string& privateText)
{
    m_PrivateKeyQuestionDue = false;
    m_Keys.SetPrivateKey(privateText);
    m_Keys.SetPublicKey(publicText);
    m_PublicText = publicText;
    // The old text is wiped before the new one is copied, so privateText must not refer to
    // m_PrivateText itself, or it would be emptied first.
    Wipe(m_PrivateText);
    m_PrivateText = privateText;
}

// The storage kind and the key file path stay as they are, and a key file on disk is not deleted.
void CEncryptionPreferences::ClearKeyPair()
{
    m_PrivateKeyQuestionDue = false;
    m_Keys.FreeKeyBuffers();
    m_PublicText.clear();
    Wipe(m_PrivateText);
}

void CEncryptionPreferences::NarrowSettingsFile(wxConfigBase& config) const
{
    // Only wxFileConfig has a umask, so other config classes skip this step. Mask 0077 removes all
    // group and other rights: a file that would get mode 0666 gets 0600.
    if (auto* file = dynamic_cast<wxFileConfig*>(&config))
        file->SetUmask(0077);
    // A failure is only logged, and the save goes on.
    if (!m_SettingsFile.empty() && !RestrictToOwner(ToUtf8(m_SettingsFile)))
        wxLogWarning("Could not make the settings file %s private", m_SettingsFile);
}

// Shared by Save and Export, which differ only in whether a key stored in the preferences may be
// written.
bool CEncryptionPreferences::SaveGroup(wxConfigBase& config, bool includePrivateKey) const
{
    CConfigGroupScope scope(config, GetGroupName());
    config.Write("PublicKeyStore", m_Context.PathToConfig(GetPublicKeyStore()));
    config.Write("KeyReceivedAlert", m_KeyReceivedAlert);
    config.Write("KeyMissingAlert", m_KeyMissingAlert);
    config.Write("KeyIncorrectAlert", m_KeyIncorrectAlert);
    config.Write("ShownKeyNoStore", m_ShownKeyNoStore);
    config.Write("PublicKey", wxString::FromUTF8(m_PublicText));
    config.Write("PrivateKeyStored", static_cast<long>(m_PrivateKeyStored));
    if (m_PrivateKeyStored == StoredInPreferences && includePrivateKey) {
        // The rights are narrowed before the key text is put into the config, and not at all when
        // there is no key to protect.
        if (!m_PrivateText.empty())
            NarrowSettingsFile(config);
        config.Write("PrivateKey", wxString::FromUTF8(m_PrivateText));
    } else {
        // Removes an entry left from an earlier save, so that a key moved to a file, or excluded
        // from an export, does not linger in the config. The false keeps the group even if it
        // becomes empty.
        config.DeleteEntry("PrivateKey", false);
    }
    if (m_PrivateKeyStored == StoredInFile)
        config.Write("PrivateKeyFile", m_Context.PathToConfig(m_PrivateKeyFile));
    else
        config.DeleteEntry("PrivateKeyFile", false);
    return true;
}

bool CEncryptionPreferences::Save(wxConfigBase& config) const
{
    return SaveGroup(config, true);
}

bool CEncryptionPreferences::Export(wxConfigBase& config, bool includePrivateKey) const
{
    return SaveGroup(config, includePrivateKey);
}

std::string CEncryptionPreferences::GetContactPublicKeyPath(const std::string& username, int network) const
{
    std::string folder;
    {
        // The lock covers only the copy of the folder; building the path and the later file access
        // run without it.
        std::lock_guard<std::mutex> lock(m_StoreLock);
        folder = m_PublicKeyStore;
    }
    return ContactKeyFilePath(folder, username, network);
}

// An empty result covers no usable path, an unreadable file and an empty file alike.
std::string CEncryptionPreferences::ReadContactPublicKey(const std::string& username, int network) const
{
    const std::string path = GetContactPublicKeyPath(username, network);
    if (path.empty())
        return std::string();
    return CrLfToLf(ReadKeyFile(path).value_or(std::string()));
}

bool CEncryptionPreferences::WriteContactPublicKey(const std::string& username, int network,
                                                   const std::string& keyText) const
{
    const std::string path = GetContactPublicKeyPath(username, network);
    // An empty path counts as failure and is caught before any file is touched.
    return !path.empty() && WriteKeyFile(path, keyText, EKeyFileKind::PublicKey);
}

bool CEncryptionPreferences::RemoveContactPublicKey(const std::string& username, int network) const
{
    const std::string path = GetContactPublicKeyPath(username, network);
    return !path.empty() && RemoveKeyFile(path);
}

// Returns the key text, or an empty string after a cancel or a key of the wrong size. An
// unreadable file shows an error and opens the dialog again. chosenPath is set only on success.
std::string CEncryptionPreferences::ChooseRsaPublicKeyFile(CEncryptionPrompts& prompts, wxString& chosenPath) const
{
    const int bits = m_MaxKeyBits ? m_MaxKeyBits() : 0;
    const wxString caption = _("Error: Invalid RSA Public Key");
    for (;;) {
        const wxString path = prompts.ChooseFileToOpen(_("Select File Containing RSA Public Key"));
        if (path.empty())
            return std::string();
        // A file that cannot be read becomes an empty text, which the check reports as unreadable,
        // so it needs no branch of its own.
        const std::string text = CrLfToLf(ReadKeyFile(ToUtf8(path)).value_or(std::string()));
        const int check = ValidatePublicKey(text, bits);
        if (check == KEY_CHECK_OK) {
            chosenPath = path;
            return text;
        }
        if (check == KEY_CHECK_WRONG_SIZE) {
            prompts.ShowError(caption, _("The file that you chose contains a valid RSA public key, but the key is "
                                         "not the correct strength."));
            return std::string();
        }
        prompts.ShowError(caption, _("The file that you chose does not contain a valid RSA public key."));
    }
}

// Here both kinds of error lead back to the file dialog, so only a valid key or a cancel ends the
// loop.
std::string CEncryptionPreferences::ChooseRsaPrivateKeyFile(CEncryptionPrompts& prompts, wxString& chosenPath) const
{
    const int bits = m_MaxKeyBits ? m_MaxKeyBits() : 0;
    const wxString caption = _("Error: Invalid RSA Private Key");
    for (;;) {
        const wxString path = prompts.ChooseFileToOpen(_("Select File Containing RSA Private Key"));
        if (path.empty())
            return std::string();
        std::string text = ReadKeyFile(ToUtf8(path)).value_or(std::string());
        const int check = ValidatePrivateKey(text, bits);
        if (check == KEY_CHECK_OK) {
            chosenPath = path;
            return text;
        }
        // The rejected text is wiped before the error is shown, so it is not held while the dialog
        // waits for the user.
        Wipe(text);
        if (check == KEY_CHECK_WRONG_SIZE)
            prompts.ShowError(caption, _("The file that you chose contains a valid RSA private key, but the key is "
                                         "not the correct strength."));
        else
            prompts.ShowError(caption, _("The file that you chose does not contain a valid RSA private key."));
    }
}

bool CEncryptionPreferences::SavePrivateKeyFile(const wxString& path, const std::string& privateText)
{
    return WriteKeyFile(ToUtf8(path), privateText, EKeyFileKind::PrivateKey);
}

// Null when the store has no encryption group or one of another class, so callers have to check
// the result.
CEncryptionPreferences* GetEncryptionPreferences(const CPreferenceStore& store)
{
    return dynamic_cast<CEncryptionPreferences*>(store.GetEncryptionGroup());
}
