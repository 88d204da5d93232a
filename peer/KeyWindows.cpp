/*
 * Joins the key windows to the session code and holds the helpers they share.
 * InstallKeyWindowHandlers and InstallEncryptionPrompts store callbacks; when the session code
 * calls one, it copies the contact into a CKeyContact, reads or writes the key store through the
 * account's encryption preferences, and opens a window or makes a prompts object. Question boxes
 * and choosers first look for a hook in the one shared CKeyWindowDialogs. PlaceKeyWindow and
 * ShowClosingKeyWindow give frames a common start and end, and are called in that order.
 */
#include "peer/KeyWindows.h"

#include "core/AccountServices.h"
#include "core/PersistentFrame.h"
#include "core/SharedHandlers.h"
#include "core/EncryptionPreferences.h"
#include "core/ErrorMessage.h"
#include "core/HyperLink.h"
#include "core/PreferenceStore.h"
#include "core/ProductLinks.h"
#include "layouts/PeerLayouts.h"
#include "peer/IncorrectKeyDlg.h"
#include "peer/KeyFingerprintCtrl.h"
#include "peer/LoadPrivateKeyDlg.h"
#include "peer/MissingKeyDlg.h"
#include "peer/ReceivedKeyDlg.h"
#include "session/ClientCore.h"
#include "session/Contact.h"
#include "session/DispatchHandlers.h"
#include "session/SessionServices.h"

#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

// The parent is kept as a plain pointer, so the object must not be used after that window is gone.
CWindowEncryptionPrompts::CWindowEncryptionPrompts(wxWindow* parent, std::int32_t userId)
    : m_Parent(parent), m_UserId(userId)
{
}

bool CWindowEncryptionPrompts::AskYesNo(const wxString& caption, const wxString& text)
{
    return AskKeyQuestion(m_Parent, caption, text);
}

void CWindowEncryptionPrompts::ShowError(const wxString& caption, const wxString& text)
{
    ShowErrorMessage(m_Parent, caption, text);
}

wxString CWindowEncryptionPrompts::ChooseFileToOpen(const wxString& title)
{
    if (const auto& hook = GetKeyWindowDialogs().m_ChooseFileToOpen)
        return hook(m_Parent, title);
    // wxGetTopLevelParent is called only for a real parent; without one the chooser has no owner.
    // wxFD_CHANGE_DIR moves the process's current directory to the chosen file's, which affects
    // relative paths used later.
    wxFileDialog chooser(m_Parent ? wxGetTopLevelParent(m_Parent) : nullptr, title, wxString(), wxString(),
                         "All Files|*", wxFD_OPEN | wxFD_FILE_MUST_EXIST | wxFD_CHANGE_DIR);
    return chooser.ShowModal() == wxID_OK ? chooser.GetPath() : wxString();
}

bool CWindowEncryptionPrompts::LoadPrivateKey(std::string& privateText, wxString& keyFile)
{
    // Both outputs are written only after wxID_OK, so a cancelled dialog leaves the caller's
    // values as they were. The key text is not checked here: true can come with an empty
    // privateText.
    CLoadPrivateKeyDlg dialog(m_UserId, m_Parent);
    if (dialog.ShowModal() != wxID_OK)
        return false;
    privateText = std::string(dialog.GetPrivateKey().utf8_str());
    keyFile = dialog.GetKeyFile();
    return true;
}

namespace
{
// An account without an encryption group gives an empty text, so callers need no separate null
// case.
std::string ReadStoredKey(CClientCore& account, const CContact& contact)
{
    const CEncryptionPreferences* preferences = GetEncryptionPreferences(account.GetPreferences());
    return preferences ? preferences->ReadContactPublicKey(contact.GetUsername(), account.GetNetwork())
                       : std::string();
}

std::string StoredKeyPath(CClientCore& account, const CContact& contact)
{
    const CEncryptionPreferences* preferences = GetEncryptionPreferences(account.GetPreferences());
    return preferences ? preferences->GetContactPublicKeyPath(contact.GetUsername(), account.GetNetwork())
                       : std::string();
}

// The dispatcher hands over a plain event handler. If it is null or not a window, the cast gives
// null and the key window opens without a parent.
wxWindow* ParentWindow(wxEvtHandler* statusWindow)
{
    return dynamic_cast<wxWindow*>(statusWindow);
}
} // namespace

CKeyContact MakeKeyContact(const CClientCore& account, const CContact& contact)
{
    CKeyContact result;
    result.m_ContactId = contact.GetUserId();
    result.m_Alias = contact.GetAlias();
    result.m_Username = contact.GetUsername();
    // The network comes from the account, not the contact. Together with the user name it selects
    // the key file, so both must be copied for a later write to reach the right one.
    result.m_Network = account.GetNetwork();
    result.m_ReceivedKey = contact.GetPublicKey();
    return result;
}

CKeyWindowDialogs& GetKeyWindowDialogs()
{
    // Created on the first call and shared by all callers. It is returned by reference, so a hook
    // set through it takes effect from the next box on.
    static CKeyWindowDialogs dialogs;
    return dialogs;
}

bool AskKeyQuestion(wxWindow* parent, const wxString& caption, const wxString& text)
{
    if (const auto& hook = GetKeyWindowDialogs().m_AskYesNo)
        return hook(parent, caption, text);
    // Only an explicit Yes counts as consent; any other result is a no.
    return wxMessageBox(text, caption, wxYES_NO | wxICON_ERROR, parent) == wxYES;
}

wxString ChooseKeyFolder(wxWindow* parent, const wxString& title)
{
    if (const auto& hook = GetKeyWindowDialogs().m_ChooseFolder)
        return hook(parent, title);
    wxDirDialog chooser(parent, title, wxString(), wxDD_DEFAULT_STYLE);
    return chooser.ShowModal() == wxID_OK ? chooser.GetPath() : wxString();
}

wxString ChooseKeySaveFile(wxWindow* parent, const wxString& title, const wxString& defaultName,
                           const wxString& wildcard)
{
    if (const auto& hook = GetKeyWindowDialogs().m_ChooseSaveFile)
        return hook(parent, title, defaultName, wildcard);
    // The chooser itself asks before an existing file is picked, so callers can write to the
    // returned path without asking again.
    wxFileDialog chooser(parent, title, wxString(), defaultName, wildcard,
                         wxFD_SAVE | wxFD_OVERWRITE_PROMPT | wxFD_CHANGE_DIR);
    return chooser.ShowModal() == wxID_OK ? chooser.GetPath() : wxString();
}

std::string ChoosePrivateKeyFile(wxWindow* parent, std::int32_t userId, wxString& keyFile)
{
    if (const auto& hook = GetKeyWindowDialogs().m_ChoosePrivateKeyFile)
        return hook(parent, userId, keyFile);
    CEncryptionPreferences* preferences = FindEncryptionPreferences(userId);
    // Without the account or its encryption group the result is empty, just as when the user gives
    // up, and keyFile is left untouched.
    if (!preferences)
        return std::string();
    // Lives only for this call: the picker asks its questions back through it, over the given
    // parent.
    CWindowEncryptionPrompts prompts(parent, userId);
    return preferences->ChooseRsaPrivateKeyFile(prompts, keyFile);
}

wxString GetPublicKeyHelpUrl()
{
    return GetProductWebSite() + "/help/publickeys.php";
}

// The makers run later, inside the layout functions, when this function has already returned. The
// user id is therefore captured by value.
CKeyLayoutMakers MakeKeyWindowLayoutMakers(std::int32_t userId)
{
    CKeyLayoutMakers makers;
    makers.m_MakeKeyControl = [](wxWindow* parent, wxWindowID id) { return new CKeyFingerprintCtrl(parent, id); };
    makers.m_MakeLink = [userId](wxWindow* parent, wxWindowID id, const wxString& label, long style,
                                 const wxString& name) {
        auto* link = new wxHyperLink(parent, id, label, wxDefaultPosition, wxDefaultSize, style, wxString(),
                                     wxNullColour, wxNullColour, name);
        // The link is created with an empty address and gets its target here, so its label can be
        // translated text.
        link->SetURL(GetPublicKeyHelpUrl());
        link->SetLinkStyle(true, false);
        link->SetClient(userId);
        return link;
    };
    return makers;
}

void FillAliasInLabel(wxWindow* parent, int id, const wxString& alias)
{
    auto* text = wxDynamicCast(parent->FindWindow(id), wxStaticText);
    if (!text)
        return;
    // Replaced, not formatted: neither the translated text nor the alias is a format.
    wxString label = text->GetLabel();
    // Replaces each "%s" in the label: "%s's key" with the alias Ann becomes "Ann's key". The mark
    // is then gone, so call this once per label and with the final alias. An id that finds no
    // static text is ignored above.
    label.Replace("%s", alias);
    text->SetLabel(label);
}

CEncryptionPreferences* FindEncryptionPreferences(std::int32_t userId)
{
    // The id is resolved anew on each call because a key window can outlive the account's login.
    // For the same reason, callers should use the returned pointer at once and not keep it.
    const std::optional<CAccountView> account = FindAccount(userId);
    if (!account || !account->m_Preferences)
        return nullptr;
    return GetEncryptionPreferences(*account->m_Preferences);
}

wxWindow* ShowReceivedKeyWindow(wxWindow* parent, std::int32_t userId, const CKeyContact& contact, bool keyStoreSet)
{
    return new CReceivedKeyFrame(parent, userId, contact, keyStoreSet);
}

wxWindow* ShowMissingKeyWindow(wxWindow* parent, std::int32_t userId, const CKeyContact& contact,
                               const std::string& storedKey)
{
    return new CMissingKeyDlg(userId, contact, storedKey, parent);
}

wxWindow* ShowIncorrectKeyWindow(wxWindow* parent, std::int32_t userId, const CKeyContact& contact,
                                 const std::string& storedKey)
{
    // The constructor already shows the frame, and its close handler destroys it. The caller must
    // therefore not delete the returned pointer.
    return new CIncorrectKeyDlg(userId, contact, storedKey, parent);
}

void InstallEncryptionPrompts()
{
    // Each call makes a new prompts object, owned by the caller. Only the user id is taken from
    // the account, so the object holds no reference to it.
    GetSessionServices().m_MakeEncryptionPrompts = [](CClientCore& account,
                                                      wxWindow* parent) -> std::unique_ptr<CEncryptionPrompts> {
        return std::make_unique<CWindowEncryptionPrompts>(parent, account.GetUserId());
    };
}

// The handlers capture nothing and get the account with each call, so one installation serves all
// accounts. Calling this again just assigns the same handlers.
void InstallKeyWindowHandlers()
{
    CDispatchHandlers& handlers = GetDispatchHandlers();
    handlers.m_GetKeyAlertSettings = [](CClientCore& account) {
        // Without an encryption group the settings keep the defaults of CKeyAlertSettings.
        CKeyAlertSettings settings;
        if (const CEncryptionPreferences* preferences = GetEncryptionPreferences(account.GetPreferences())) {
            settings.m_KeyReceivedAlert = preferences->m_KeyReceivedAlert;
            settings.m_KeyMissingAlert = preferences->m_KeyMissingAlert;
            settings.m_KeyIncorrectAlert = preferences->m_KeyIncorrectAlert;
            settings.m_ShownKeyNoStore = preferences->m_ShownKeyNoStore;
        }
        return settings;
    };
    // Records on the account's preferences that the notice about a missing key store was shown;
    // m_GetKeyAlertSettings reports the flag back. Without an encryption group nothing is
    // remembered.
    handlers.m_SetShownKeyNoStore = [](CClientCore& account) {
        if (CEncryptionPreferences* preferences = GetEncryptionPreferences(account.GetPreferences()))
            preferences->m_ShownKeyNoStore = true;
    };
    handlers.m_ReadStoredPublicKey = &ReadStoredKey;
    handlers.m_GetPublicKeyPath = &StoredKeyPath;
    handlers.m_OpenMissingKeyWindow = [](CClientCore& account, const ContactPtr& contact, const std::string& keyText,
                                         wxEvtHandler* statusWindow) {
        if (contact)
            ShowMissingKeyWindow(ParentWindow(statusWindow), account.GetUserId(), MakeKeyContact(account, *contact),
                                 keyText.empty() ? ReadStoredKey(account, *contact) : keyText);
    };
    handlers.m_OpenReceivedKeyWindow = [](wxEvtHandler* statusWindow, CClientCore& account,
                                          const ContactPtr& contact) {
        if (!contact)
            return;
        const CKeyContact keyContact = MakeKeyContact(account, *contact);
        bool storeSet = false;
        if (CEncryptionPreferences* preferences = GetEncryptionPreferences(account.GetPreferences())) {
            // A store counts as set when its folder is not empty. The flag goes on to the window,
            // which has to ask for a folder when it is false.
            storeSet = !preferences->GetKeyStoreFolder().empty();
            if (storeSet)
                preferences->WriteContactPublicKey(keyContact.m_Username, keyContact.m_Network,
                                                   keyContact.m_ReceivedKey);
        }
        ShowReceivedKeyWindow(ParentWindow(statusWindow), account.GetUserId(), keyContact, storeSet);
    };
    handlers.m_OpenIncorrectKeyWindow = [](wxEvtHandler* statusWindow, CClientCore& account,
                                           const ContactPtr& contact, const std::string& presentedKey) {
        if (!contact)
            return;
        CKeyContact keyContact = MakeKeyContact(account, *contact);
        // MakeKeyContact filled in the key held by the contact object. It must be replaced by the
        // presented one, since the window shows m_ReceivedKey and its update button writes it.
        // Nothing is written here, so the stored key stays until the user presses that button.
        keyContact.m_ReceivedKey = presentedKey;
        ShowIncorrectKeyWindow(ParentWindow(statusWindow), account.GetUserId(), keyContact,
                               ReadStoredKey(account, *contact));
    };
}

void PlaceKeyWindow(CPersistentFrame& frame, wxWindow* panel)
{
    auto* frameSizer = new wxBoxSizer(wxVERTICAL);
    frameSizer->Add(panel, 1, wxEXPAND);
    // The order matters: the frame is fitted to the panel first, then centred at that size, and
    // last moved to its remembered place, if there is one.
    frame.SetSizerAndFit(frameSizer);
    frame.Centre(wxBOTH);
    frame.RestorePosition(true, false);
}

// Call this last in a frame's constructor, because the window becomes visible here and its
// controls should be filled and bound by then.
void ShowClosingKeyWindow(CPersistentFrame& frame)
{
    frame.Bind(wxEVT_BUTTON, &OnCloseCommand, ID_KEY_CLOSE);
    frame.Bind(wxEVT_CHAR_HOOK, &OnCharHook);
    // The frame is captured by reference, which holds because the handler belongs to that same
    // frame. The event is not skipped, so Destroy must be called here or the window would stay
    // open. Close(true) from a window's own code ends here too.
    frame.Bind(wxEVT_CLOSE_WINDOW, [&frame](wxCloseEvent&) {
        frame.SavePosition();
        frame.Destroy();
    });
    frame.Show();
    frame.Raise();
}
