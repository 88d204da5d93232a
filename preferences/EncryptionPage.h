#pragma once
// CEncryptionPage: "Encryption": the folder of contacts' public keys, the three key warnings, the
// own RSA identity pair (generated, or loaded from files, and viewed), and where the private key
// is kept ("Encryption Preferences" and the account's key holder).
//
// A new or loaded pair is installed at once through the group (SetKeyPair), so the next save
// writes what the page shows; the settings reach the group when the page commits. A pair whose
// private key must live in a file ("File", "Prompt") is taken only once that file is written
// (0600). A pair from files is taken only when it fits, and only then does its private-key file
// become the stored one. "&Restore Defaults" also removes the own pair, after a question that
// says so while a pair is held. Undo is off.
#include "preferences/PreferencesPage.h"

#include <string>

class CEncryptionPreferences;
class wxCommandEvent;

class CEncryptionPage : public CPreferencesPage
{
public:
    CEncryptionPage(CClientCore& account, wxWindow* pageWindow);
    ~CEncryptionPage() override;

    void RestoreDefaults() override;
    bool CanUndo() const override { return false; }
    bool Validate(bool leaving) override;
    void ResetDefaults() override;
    void TransferToControls() override;
    void TransferFromControls() override;

    const std::string& GetShownPublicKey() const { return m_PublicKey; }
    int GetStorageChoice() const { return m_StorageChoice; }

private:
    CEncryptionPreferences* GetGroup() const;
    int GetShownStorage() const;
    void UpdateControls();
    // Asks for a file and writes the private key there (0600), again after a failure; the path,
    // or empty when the user gave up.
    wxString SavePrivateKeyToFile(const std::string& privateText);
    void TakeKeyPair(const std::string& publicText, const std::string& privateText);

    void OnBrowse(wxCommandEvent& event);
    void OnGenerateKeyPair(wxCommandEvent& event);
    void OnLoadKeyPair(wxCommandEvent& event);
    void OnStorageChoice(wxCommandEvent& event);
    void OnViewPrivateKey(wxCommandEvent& event);
    void OnViewPublicKey(wxCommandEvent& event);

    std::string m_PublicKey;
    std::string m_PrivateKey;
    int m_StorageChoice = 0;
};
