#pragma once
// "Encryption Preferences": the key store folder for contacts' identity public keys, which key
// warnings are shown, where the user's own private key is kept, and the user's own identity key
// pair, which this group loads into and saves from the account's key holder (CCryptoKeys).
//
// Contract beside the common one of CPreferenceGroup:
//  - The preference store saves and resets this group but never loads it; the main window loads
//    it once per login (and the preference import after its load). Loading may ask the user for
//    the private key: the questions go through CEncryptionPrompts, which the window layer
//    implements. Without prompts every question is answered "No" / cancelled.
//  - The own pair changes only through SetKeyPair and ClearKeyPair (the key holder cannot give
//    its private text back). A stored pair that Load could not install is kept as it was stored,
//    so a save after such a login does not erase it; ClearKeyPair erases it on purpose.
//  - A private key goes into the settings only with storage "Preferences"; the settings file is
//    then narrowed to 0600 (SetSettingsFile names it) and new files are made 0600. Export leaves
//    the private key out unless it is asked for explicitly.
//  - An imported file's group goes through Import, never Load: the held pair is replaced only by
//    another pair that installs, and the user decides beforehand (PreviewImport tells what would
//    change) whether the key warnings and the pair may come from the file at all.
//  - The key store folder is read by connection worker threads (the identity-key exchange) while
//    the GUI thread may change it: it sits behind a lock, and the contact key functions take a
//    copy under that lock. Everything else is GUI-thread only.

#include "core/PreferenceGroup.h"

#include <wx/string.h>

#include <functional>
#include <mutex>
#include <string>

class CCryptoKeys;
class CPreferenceStore;

// The questions of Load and of the key file pickers. Captions and texts come translated from the
// group; the implementation only shows them.
class CEncryptionPrompts
{
public:
    virtual ~CEncryptionPrompts() = default;
    // A message box with Yes and No and the error icon; true for Yes.
    virtual bool AskYesNo(const wxString& caption, const wxString& text) = 0;
    // A message box with OK and the error icon.
    virtual void ShowError(const wxString& caption, const wxString& text) = 0;
    // The open-file chooser (wildcard "All Files|*", the file must exist); empty when cancelled.
    virtual wxString ChooseFileToOpen(const wxString& title) = 0;
    // The "Load Private Key" dialog: true on OK, with the key text and the file it came from
    // (empty when pasted).
    virtual bool LoadPrivateKey(std::string& privateText, wxString& keyFile) = 0;
};

class CEncryptionPreferences : public CPreferenceGroup
{
public:
    enum EPrivateKeyStorage : int
    {
        StoredInPreferences = 0,
        StoredInFile = 1,
        StoredByPrompt = 2
    };

    // `keys` is the account's key holder and `maxKeyBits` gives the account's key size
    // (CClientCore::GetMaxKeyBits); both outlive the group.
    CEncryptionPreferences(const CPreferenceContext& context, CCryptoKeys& keys, std::function<int()> maxKeyBits);
    ~CEncryptionPreferences() override;

    wxString GetGroupName() const override { return "Encryption Preferences"; }
    // Does not touch the key pair.
    void ResetDefaults() override;
    // Loads with the prompts given by SetPrompts.
    bool Load(wxConfigBase& config) override;
    bool Load(wxConfigBase& config, CEncryptionPrompts* prompts);
    bool Save(wxConfigBase& config) const override;
    // Everything but the key pair, as the group holds it now.
    struct CSettings
    {
        wxString m_PublicKeyStore;
        bool m_KeyReceivedAlert = false;
        bool m_KeyMissingAlert = true;
        bool m_KeyIncorrectAlert = true;
        bool m_ShownKeyNoStore = false;
        int m_PrivateKeyStored = StoredInPreferences;
        wxString m_PrivateKeyFile;
    };
    CSettings GetSettings() const;

    // What importing an exported file's group would change of `own` (settings taken before the
    // import began): the three key warnings, and the own pair (a valid public key of the account's
    // size that is not the held one). The configuration is positioned at the file's "Preferences".
    struct CImportPreview
    {
        bool m_ChangesKeyWarnings = false;
        bool m_ChangesKeyPair = false;
    };
    CImportPreview PreviewImport(wxConfigBase& config, const CSettings& own) const;
    // The import form of Load, from the same position: the group's defaults, then the file's key
    // store and flags; the key warnings only with `takeKeyWarnings` (else `own`'s); the file's pair
    // only with `takeKeyPair` and only when it installs (asking through the prompts as Load does),
    // else the held pair stays with `own`'s private-key storage. True when the file's pair installed.
    bool Import(wxConfigBase& config, CEncryptionPrompts* prompts, const CSettings& own, bool takeKeyWarnings,
                bool takeKeyPair);

    // Save for an exported preferences file: "PrivateKey" only when `includePrivateKey` (and the
    // storage is "Preferences"); new files are then made 0600.
    bool Export(wxConfigBase& config, bool includePrivateKey) const;

    void SetPrompts(CEncryptionPrompts* prompts) { m_Prompts = prompts; }
    CEncryptionPrompts* GetPrompts() const { return m_Prompts; }
    // The settings file behind the configuration, narrowed to 0600 when a private key goes in.
    void SetSettingsFile(const wxString& path) { m_SettingsFile = path; }

    // The own identity pair: installs both texts in the key holder and keeps them for saving.
    void SetKeyPair(const std::string& publicText, const std::string& privateText);
    // Removes the pair from the key holder and from what the next save writes.
    void ClearKeyPair();
    const std::string& GetPublicText() const { return m_PublicText; }
    bool HasPrivateText() const { return !m_PrivateText.empty(); }
    // A copy for the one window that shows the own private key to its owner; the caller wipes it.
    std::string GetPrivateText() const { return m_PrivateText; }

    // The program folder joined with "Keys", whether or not it exists.
    wxString GetDefaultKeyStore() const;
    // "PublicKeyStore"; any thread.
    wxString GetPublicKeyStore() const;
    void SetPublicKeyStore(const wxString& folder);
    // Empty when no store is set, else the folder followed by one "/".
    wxString GetKeyStoreFolder() const;

    // The contact's key file (see KeyFiles.h); empty when no store is set or the user name is
    // refused. Any thread.
    std::string GetContactPublicKeyPath(const std::string& username, int network) const;
    // The file's text with CR LF turned into LF; empty when there is none. Any thread.
    std::string ReadContactPublicKey(const std::string& username, int network) const;
    // For the key windows: store a received key exactly as received / remove the stored one.
    bool WriteContactPublicKey(const std::string& username, int network, const std::string& keyText) const;
    bool RemoveContactPublicKey(const std::string& username, int network) const;

    // The pickers: repeat the chooser until the user cancels (empty result) or picks a key of the
    // account's size; the chosen file goes to `chosenPath`. The public-key picker gives up after a
    // valid key of the wrong size; the private-key picker asks again.
    std::string ChooseRsaPublicKeyFile(CEncryptionPrompts& prompts, wxString& chosenPath) const;
    std::string ChooseRsaPrivateKeyFile(CEncryptionPrompts& prompts, wxString& chosenPath) const;

    // Writes the private key text unchanged into a file readable by the owner only.
    static bool SavePrivateKeyFile(const wxString& path, const std::string& privateText);

    bool m_KeyReceivedAlert = false;
    bool m_KeyMissingAlert = true;
    bool m_KeyIncorrectAlert = true;
    bool m_ShownKeyNoStore = false;
    int m_PrivateKeyStored = StoredInPreferences;
    wxString m_PrivateKeyFile;

private:
    // What an exported group holds of the warnings and the pair (in `m_Settings` only the key
    // warnings, the private-key storage and its file are read).
    struct CExportedPair
    {
        CSettings m_Settings;
        std::string m_PublicText;
        std::string m_PrivateText;
    };
    CExportedPair ReadExportedGroup(wxConfigBase& config) const;
    // A valid public key of the account's size other than the held one.
    bool IsOtherPair(const std::string& publicText) const;
    // The private key that fits the public key: the one given, or (when it is missing, or the
    // storage is "Prompt") one the user loads through the prompts. True when the pair fits;
    // `privateText` then holds it, and a key file the user chose goes to `privateKeyFile`.
    static bool FindPrivateKey(const std::string& publicText, std::string& privateText, int storage,
                               wxString& privateKeyFile, CEncryptionPrompts* prompts, int bits);
    bool SaveGroup(wxConfigBase& config, bool includePrivateKey) const;
    void NarrowSettingsFile(wxConfigBase& config) const;

    const CPreferenceContext& m_Context;
    CCryptoKeys& m_Keys;
    std::function<int()> m_MaxKeyBits;
    CEncryptionPrompts* m_Prompts = nullptr;
    wxString m_SettingsFile;
    mutable std::mutex m_StoreLock;
    std::string m_PublicKeyStore; // UTF-8, behind m_StoreLock
    std::string m_PublicText;
    std::string m_PrivateText;
};

// The account's group, or null while none is plugged into the store.
CEncryptionPreferences* GetEncryptionPreferences(const CPreferenceStore& store);
