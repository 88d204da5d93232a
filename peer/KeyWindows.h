#pragma once
// The key windows as the rest of the program sees them, and the few outside effects they have.
//
// The windows keep the account's user id and a copy of what they show of the contact (alias,
// user name, the key it presented); they find the account again through FindAccount
// (core/AccountServices.h) whenever they touch the key store, and do nothing that needs it once
// the account has logged off.
//
// The dispatcher's key notices reach the windows through InstallKeyWindowHandlers, which fills
// the identity-key members of CDispatchHandlers (session/DispatchHandlers.h). The Show* functions
// can also be called directly (the conversation window's key symbol). Main thread only.
//
// Question boxes and choosers go through CKeyWindowDialogs, so that tests can answer them; an
// empty member shows the real box. Error boxes go through ShowErrorMessage (core/ErrorMessage.h).

#include "core/EncryptionPreferences.h"

#include <wx/string.h>

#include <cstdint>
#include <functional>
#include <string>

class CClientCore;
class CContact;
class wxWindow;

// What a key window keeps of a contact; texts are UTF-8.
struct CKeyContact
{
    std::int32_t m_ContactId = 0;
    std::string m_Alias;
    // The user name names the contact's key file; the account's network number is part of it.
    std::string m_Username;
    std::int32_t m_Network = 0;
    // The key the contact presented in the last exchange.
    std::string m_ReceivedKey;
};

CKeyContact MakeKeyContact(const CClientCore& account, const CContact& contact);

struct CKeyWindowDialogs
{
    // Yes/No question box with the error icon; true for Yes.
    std::function<bool(wxWindow* parent, const wxString& caption, const wxString& text)> m_AskYesNo;
    // Folder chooser with a "new folder" button; empty when cancelled.
    std::function<wxString(wxWindow* parent, const wxString& title)> m_ChooseFolder;
    // Save-file chooser with an overwrite prompt; empty when cancelled.
    std::function<wxString(wxWindow* parent, const wxString& title, const wxString& defaultName,
                           const wxString& wildcard)>
        m_ChooseSaveFile;
    // The private key picker of the account (ChooseRsaPrivateKeyFile): the key text and its file,
    // or an empty text when the user gave up.
    std::function<std::string(wxWindow* parent, std::int32_t userId, wxString& keyFile)> m_ChoosePrivateKeyFile;
    // The key pickers' open-file chooser ("All Files|*", the file must exist); empty when cancelled.
    std::function<wxString(wxWindow* parent, const wxString& title)> m_ChooseFileToOpen;
};

CKeyWindowDialogs& GetKeyWindowDialogs();

// The encryption group's questions as real boxes over `parent` (the yes/no box through
// AskKeyQuestion, errors through ShowErrorMessage, the modal "Load Private Key" dialog).
class CWindowEncryptionPrompts : public CEncryptionPrompts
{
public:
    CWindowEncryptionPrompts(wxWindow* parent, std::int32_t userId);

    bool AskYesNo(const wxString& caption, const wxString& text) override;
    void ShowError(const wxString& caption, const wxString& text) override;
    wxString ChooseFileToOpen(const wxString& title) override;
    bool LoadPrivateKey(std::string& privateText, wxString& keyFile) override;

private:
    wxWindow* m_Parent;
    std::int32_t m_UserId;
};

// Through the hooks above, or the real boxes.
bool AskKeyQuestion(wxWindow* parent, const wxString& caption, const wxString& text);
wxString ChooseKeyFolder(wxWindow* parent, const wxString& title);
wxString ChooseKeySaveFile(wxWindow* parent, const wxString& title, const wxString& defaultName,
                           const wxString& wildcard);
std::string ChoosePrivateKeyFile(wxWindow* parent, std::int32_t userId, wxString& keyFile);

// The help page on public keys (on the product's web site).
wxString GetPublicKeyHelpUrl();

struct CKeyLayoutMakers;
// The fingerprint control and the help link (pointed at the help page, for the account).
CKeyLayoutMakers MakeKeyWindowLayoutMakers(std::int32_t userId);
class CPersistentFrame;
// Fits the frame around its panel and puts it where it was last (or centred).
void PlaceKeyWindow(CPersistentFrame& frame, wxWindow* panel);
// Close button, Escape and the close box save the place and destroy the frame; then shows it.
void ShowClosingKeyWindow(CPersistentFrame& frame);

// Replaces "%s" in the label of the static text `id` below `parent` with the alias.
void FillAliasInLabel(wxWindow* parent, int id, const wxString& alias);

// The account's encryption group during one call, or null (account gone, no group).
CEncryptionPreferences* FindEncryptionPreferences(std::int32_t userId);

// The windows. Each returns the new window (owned by wx), already shown.
wxWindow* ShowReceivedKeyWindow(wxWindow* parent, std::int32_t userId, const CKeyContact& contact, bool keyStoreSet);
wxWindow* ShowMissingKeyWindow(wxWindow* parent, std::int32_t userId, const CKeyContact& contact,
                               const std::string& storedKey);
wxWindow* ShowIncorrectKeyWindow(wxWindow* parent, std::int32_t userId, const CKeyContact& contact,
                                 const std::string& storedKey);

// The private key question after a login (CSessionServices::m_MakeEncryptionPrompts): the window
// prompts above, over the account's main window.
void InstallEncryptionPrompts();

// The dispatcher's identity-key handlers: alert settings, the key store, and the three windows.
// A received key is written to the key store (when one is set) before its window opens, as the
// window promises; without a store the window asks for one and writes the key when it closes.
void InstallKeyWindowHandlers();
