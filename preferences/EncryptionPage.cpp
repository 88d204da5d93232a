/*
 * Shows and changes how the account's RSA key pair is kept, where contacts' public keys are stored
 * and which key alerts appear. The page works on its own copies of the two keys, which
 * TransferToControls fills and TakeKeyPair replaces. TakeKeyPair also puts a new pair into the
 * preferences at once, while the folder, alerts and storage choice wait for TransferFromControls,
 * at the latest in the destructor. m_StorageChoice holds the last accepted storage, so that a
 * cancelled step can be undone. UpdateControls has to run after the keys or the storage change.
 */
#include "preferences/EncryptionPage.h"

#include "core/CryptoKeys.h"
#include "core/EncryptionPreferences.h"
#include "core/ErrorMessage.h"
#include "layouts/PeerLayouts.h"
#include "layouts/PreferencesClientPagesLayouts.h"
#include "peer/KeyDisplayFrame.h"
#include "peer/KeyWindows.h"
#include "preferences/ClientPagesRules.h"
#include "preferences/PageControls.h"
#include "preferences/PreferencesPageTable.h"
#include "preferences/PreferencesPrompts.h"
#include "session/ClientCore.h"

#include <wx/busyinfo.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>
#include <wx/radiobox.h>
#include <wx/toplevel.h>
#include <wx/utils.h>

#include <algorithm>
#include <optional>

namespace {

// Both transfers walk this table, so a row added here is shown and stored alike.
const CFlagBox<CEncryptionPreferences> kAlertBoxes[] = {
    {ID_ENCRYPTION_ALERT_RECEIVED, &CEncryptionPreferences::m_KeyReceivedAlert},
    {ID_ENCRYPTION_ALERT_MISSING, &CEncryptionPreferences::m_KeyMissingAlert},
    {ID_ENCRYPTION_ALERT_INCORRECT, &CEncryptionPreferences::m_KeyIncorrectAlert},
};

// Overwrites the characters before clearing, since clear() alone sets the length to zero and need
// not touch the old contents.
void Wipe(std::string& text)
{
    std::fill(text.begin(), text.end(), '\0');
    text.clear();
}

} // namespace

CEncryptionPage::CEncryptionPage(CClientCore& account, wxWindow* pageWindow) : CPreferencesPage(&account, pageWindow)
{
    EncryptionPageLayout(pageWindow, MakePathLabelMaker(), MakeKeyWindowLayoutMakers(account.GetUserId()).m_MakeLink,
                         true, true);
    // The cast is there because %d takes an int. A limit of 2048 would show as "2048-bit RSA
    // Encryption".
    SetLabelText(*this, ID_ENCRYPTION_KEY_SIZE,
                 wxString::Format(_("%d-bit RSA Encryption"), static_cast<int>(account.GetMaxKeyBits())));
    Bind(wxEVT_BUTTON, &CEncryptionPage::OnBrowse, this, ID_ENCRYPTION_STORE_BROWSE);
    Bind(wxEVT_BUTTON, &CEncryptionPage::OnGenerateKeyPair, this, ID_ENCRYPTION_GENERATE);
    Bind(wxEVT_BUTTON, &CEncryptionPage::OnLoadKeyPair, this, ID_ENCRYPTION_LOAD);
    Bind(wxEVT_RADIOBOX, &CEncryptionPage::OnStorageChoice, this, ID_ENCRYPTION_STORAGE);
    Bind(wxEVT_BUTTON, &CEncryptionPage::OnViewPrivateKey, this, ID_ENCRYPTION_VIEW_PRIVATE);
    Bind(wxEVT_BUTTON, &CEncryptionPage::OnViewPublicKey, this, ID_ENCRYPTION_VIEW_PUBLIC);
    pageWindow->Layout();
    // Runs after the layout exists, because it fills the controls and sets which of them are
    // enabled.
    CEncryptionPage::TransferToControls();
}

// The choices are read from the controls here, so those must still exist. The page's private key
// copy is wiped last.
CEncryptionPage::~CEncryptionPage()
{
    CEncryptionPage::TransferFromControls();
    Wipe(m_PrivateKey);
}

// May be null, and the callers test for that: without the group nothing is loaded or stored.
CEncryptionPreferences* CEncryptionPage::GetGroup() const
{
    return GetEncryptionPreferences(GetAccount()->GetPreferences());
}

// The radio box position is used directly as the storage value, so the order of its buttons has to
// match the StoredIn constants. Without the box the key counts as stored in the preferences.
int CEncryptionPage::GetShownStorage() const
{
    const auto* storage = FindCtrlAs<wxRadioBox>(ID_ENCRYPTION_STORAGE);
    return storage ? storage->GetSelection() : CEncryptionPreferences::StoredInPreferences;
}

// Removes the stored key pair as well as the settings, without asking; RestoreDefaults puts the
// question first.
void CEncryptionPage::ResetDefaults()
{
    if (CEncryptionPreferences* group = GetGroup()) {
        group->ResetDefaults();
        group->ClearKeyPair();
    }
}

void CEncryptionPage::RestoreDefaults()
{
    const CEncryptionPreferences* group = GetGroup();
    // A pair stored but not installed at login goes too.
    const bool holdsPair = !m_PublicKey.empty() || (group && !group->GetPublicText().empty());
    if (!AskSure(holdsPair ? _("Restoring the defaults also removes your RSA key pair. Contacts will then no longer "
                               "recognise your identity key. Are you sure?")
                           : _("Are you sure you want to restore default settings?")))
        return;
    // The reload has to follow the reset: otherwise the controls keep the old choices and the
    // destructor stores them again.
    ResetDefaults();
    TransferToControls();
}

void CEncryptionPage::TransferToControls()
{
    CEncryptionPreferences* group = GetGroup();
    if (!group) {
        UpdateControls();
        return;
    }
    // A folder that no longer exists is forgotten already on loading, so the label shows either an
    // existing folder or nothing.
    if (!IsExistingFolder(group->GetPublicKeyStore()))
        group->SetPublicKeyStore(wxString());
    SetLabelText(*this, ID_ENCRYPTION_STORE, group->GetPublicKeyStore());
    ShowFlags(*this, *group, kAlertBoxes);

    const CCryptoKeys& keys = GetAccount()->GetCryptoKeys();
    // The private text is taken from the preferences only while the account has identity keys
    // installed. Otherwise the copy stays empty and "view private" is disabled.
    Wipe(m_PrivateKey);
    m_PublicKey = keys.GetPublicKey();
    if (keys.HasIdentityKeys())
        m_PrivateKey = group->GetPrivateText();

    // Reloading over a "File" whose file has gone (undo, defaults): the key goes back to the
    // preferences.
    if (GetShownStorage() == CEncryptionPreferences::StoredInFile &&
        !IsExistingFile(GetLabelText(*this, ID_ENCRYPTION_FILE))) {
        group->m_PrivateKeyStored = CEncryptionPreferences::StoredInPreferences;
        group->m_PrivateKeyFile.clear();
    }
    // Read after the check above, which may have moved the key back to the preferences.
    // OnStorageChoice returns to this value when a step is cancelled.
    m_StorageChoice = group->m_PrivateKeyStored;
    if (auto* storage = FindCtrlAs<wxRadioBox>(ID_ENCRYPTION_STORAGE))
        storage->SetSelection(m_StorageChoice);
    SetLabelText(*this, ID_ENCRYPTION_FILE, group->m_PrivateKeyFile);
    UpdateControls();
}

void CEncryptionPage::TransferFromControls()
{
    CEncryptionPreferences* group = GetGroup();
    if (!group)
        return;
    const wxString store = GetLabelText(*this, ID_ENCRYPTION_STORE);
    group->SetPublicKeyStore(IsExistingFolder(store) ? store : wxString());
    StoreFlags(*this, *group, kAlertBoxes);
    group->m_PrivateKeyStored = GetShownStorage();
    const wxString file = GetLabelText(*this, ID_ENCRYPTION_FILE);
    // The file name is kept only for "File" storage and only while the file exists. With "Prompt"
    // selected, for example, an empty name is stored even if the label still shows a path.
    const bool inFile = group->m_PrivateKeyStored == CEncryptionPreferences::StoredInFile && IsExistingFile(file);
    group->m_PrivateKeyFile = inFile ? file : wxString();
}

// The file row follows the storage choice, and each view button needs a key of its kind in the
// page's copies.
void CEncryptionPage::UpdateControls()
{
    const bool inFile = GetShownStorage() == CEncryptionPreferences::StoredInFile;
    EnableControl(*this, ID_ENCRYPTION_FILE_CAPTION, inFile);
    EnableControl(*this, ID_ENCRYPTION_FILE, inFile);
    EnableControl(*this, ID_ENCRYPTION_VIEW_PUBLIC, !m_PublicKey.empty());
    EnableControl(*this, ID_ENCRYPTION_VIEW_PRIVATE, !m_PrivateKey.empty());
}

// Returns false to stay on the page. With `leaving` set it asks nothing and returns true, though
// it still clears the name of a missing key file. The key file is checked first, and when it is
// missing the folder question is not asked.
bool CEncryptionPage::Validate(bool leaving)
{
    if (GetShownStorage() == CEncryptionPreferences::StoredInFile && !m_PrivateKey.empty() &&
        !IsExistingFile(GetLabelText(*this, ID_ENCRYPTION_FILE))) {
        if (!leaving && AskPreferencesQuestion(GetPageWindow(), _("Error: Private Key File Does Not Exist"),
                                               _("The file containing your private key does not exist. Do you want "
                                                 "to stay on this page and change how your private key is stored?"),
                                               wxICON_ERROR))
            return false;
        // Reached when the user declines to stay or is leaving anyway: the preferences must not
        // name a file that is gone.
        if (CEncryptionPreferences* group = GetGroup())
            group->m_PrivateKeyFile.clear();
        return true;
    }
    if (leaving || IsExistingFolder(GetLabelText(*this, ID_ENCRYPTION_STORE)))
        return true;
    if (!AskPreferencesQuestion(GetPageWindow(), _("Error: Public Key Store Folder"),
                                _("You must store your contacts' public keys in order to benefit from the identity "
                                  "verification features. Do you want to specify a folder now?"),
                                wxICON_QUESTION))
        return true;
    // The user agreed to choose a folder, so the browse button's own handler is set off and the
    // page stays.
    PostButtonClick(*this, ID_ENCRYPTION_STORE_BROWSE);
    return false;
}

void CEncryptionPage::OnBrowse(wxCommandEvent& /*event*/)
{
    BrowseFolderIntoLabel(*this, ID_ENCRYPTION_STORE, _("Contacts' Public Keys Store:"));
}

// Replaces the page's copies and the stored pair together, so they cannot differ. The arguments
// must not refer to m_PrivateKey, which is wiped before privateText is copied.
void CEncryptionPage::TakeKeyPair(const std::string& publicText, const std::string& privateText)
{
    m_PublicKey = publicText;
    Wipe(m_PrivateKey);
    m_PrivateKey = privateText;
    if (CEncryptionPreferences* group = GetGroup())
        group->SetKeyPair(publicText, privateText);
}

void CEncryptionPage::OnGenerateKeyPair(wxCommandEvent& /*event*/)
{
    // The question is asked only when there is a key to replace; a first pair is generated
    // straight away.
    if (!m_PublicKey.empty() &&
        !AskPreferencesQuestion(GetPageWindow(), _("Confirm RSA Keypair Generation"),
                                _("Generating a new random RSA keypair will replace your existing keypair. Are you "
                                  "sure you want to generate a new RSA keypair?"),
                                wxICON_QUESTION)) {
        UpdateControls();
        return;
    }
    const int bits = static_cast<int>(GetAccount()->GetMaxKeyBits());
    std::string privateText;
    std::string publicText;
    bool made = false;
    {
        // Generation blocks the interface: nothing takes input meanwhile.
        wxWindowDisabler disabler;
        // The inner block ends the busy message and enables the windows again before the save
        // dialog can open.
        wxBusyInfo busy(_("Please wait, generating new RSA keypair..."), GetPageWindow());
        // A new pair has to pass the same check as a loaded one, with the same bit limit, before
        // it is used.
        made = CCryptoKeys::GenerateIdentityKeyPair(bits, privateText, publicText) &&
               ValidateKeyPair(publicText, privateText, bits) == KEY_CHECK_OK;
    }
    if (made) {
        // A key that is to live in a file is used only once it is there.
        const bool needsFile = GetShownStorage() != CEncryptionPreferences::StoredInPreferences;
        // "Prompt" needs a file as well, since the user has to load the key by hand at login. If
        // the save dialog is cancelled, the new pair is dropped and the old one stays in use.
        if (!needsFile || !SavePrivateKeyToFile(privateText).empty())
            TakeKeyPair(publicText, privateText);
    }
    if (wxWindow* top = wxGetTopLevelParent(GetPageWindow()))
        top->Raise();
    // TakeKeyPair made its own copies, so the local private text is wiped whether or not the pair
    // was taken.
    Wipe(privateText);
    UpdateControls();
}

// Asks for the private key file first and the public one second; cancelling either leaves the
// current pair alone. Nothing is replaced until both texts have passed the check together.
void CEncryptionPage::OnLoadKeyPair(wxCommandEvent& /*event*/)
{
    CEncryptionPreferences* group = GetGroup();
    if (!group)
        return;
    CWindowEncryptionPrompts prompts(wxGetTopLevelParent(GetPageWindow()), GetAccount()->GetUserId());
    wxString privatePath;
    std::string privateText = group->ChooseRsaPrivateKeyFile(prompts, privatePath);
    if (privateText.empty())
        return;
    wxString publicPath;
    const std::string publicText = group->ChooseRsaPublicKeyFile(prompts, publicPath);
    if (publicText.empty()) {
        // The private key has already been read by now, so this early return has to wipe it too.
        Wipe(privateText);
        return;
    }
    const int check = ValidateKeyPair(publicText, privateText, static_cast<int>(GetAccount()->GetMaxKeyBits()));
    // No refusal means the pair is accepted. Otherwise its caption and text tell the user why, and
    // the existing keys stay.
    if (const std::optional<CKeyPairRefusal> refusal = DescribeKeyPairRefusal(check)) {
        ShowErrorMessage(nullptr, refusal->m_Caption, refusal->m_Text);
    } else {
        TakeKeyPair(publicText, privateText);
        // Only a pair that was taken names the private-key file.
        if (GetShownStorage() == CEncryptionPreferences::StoredInFile)
            SetLabelText(*this, ID_ENCRYPTION_FILE, privatePath);
    }
    Wipe(privateText);
    UpdateControls();
}

// The radio box already shows the new choice when this runs, so a cancelled step has to set it
// back. The step depends on the choice and on whether the page holds a private key.
void CEncryptionPage::OnStorageChoice(wxCommandEvent& event)
{
    auto* storage = FindCtrlAs<wxRadioBox>(ID_ENCRYPTION_STORAGE);
    if (!storage)
        return;
    bool taken = true;
    switch (DecideKeyStorageStep(event.GetInt(), !m_PrivateKey.empty())) {
    case EKeyStorageStep::SavePrivateKey:
        // The key is written to a file before the new storage counts as chosen, and an empty path
        // means the user gave up.
        taken = !SavePrivateKeyToFile(m_PrivateKey).empty();
        break;
    case EKeyStorageStep::ConfirmPrompt:
        taken = AskSure(_("Prompt requires you to load your private key manually each time you log in. Are you sure "
                          "you want to use Prompt?"));
        break;
    case EKeyStorageStep::Take:
        break;
    }
    // If "File" is clicked while the key is in the preferences and the save dialog is cancelled,
    // this selects the preferences again. SetSelection sends no event, so the handler is not
    // entered a second time.
    if (!taken)
        storage->SetSelection(m_StorageChoice);
    m_StorageChoice = storage->GetSelection();
    UpdateControls();
}

// Returns the path written, or an empty string if the user cancels. The label changes only after a
// successful write, so it does not name a file that was never made.
wxString CEncryptionPage::SavePrivateKeyToFile(const std::string& privateText)
{
    const wxString shown = GetLabelText(*this, ID_ENCRYPTION_FILE);
    const wxString defaultName = shown.empty() ? wxString("PrivateKey.txt") : shown;
    wxWindow* top = wxGetTopLevelParent(GetPageWindow());
    // A failed write shows the error and asks again; the loop ends only with a saved file or a
    // cancelled dialog.
    for (;;) {
        const wxString path =
            ChooseKeySaveFile(top, _("Save RSA Private Key"), defaultName, _("Text Files (*.txt)|*.txt"));
        if (path.empty())
            return wxString();
        if (CEncryptionPreferences::SavePrivateKeyFile(path, privateText)) {
            SetLabelText(*this, ID_ENCRYPTION_FILE, path);
            return path;
        }
        ShowErrorMessage(top, _("Error: Could Not Save Private Key"),
                         _("Sorry, but your private key could not be written to the file you specified. Please try "
                           "saving to another location."));
    }
}

// The last argument tells the frame which kind of key it gets: false here, true for the public
// key. The test repeats the button's enabling rule, so an empty key opens no window.
void CEncryptionPage::OnViewPrivateKey(wxCommandEvent& /*event*/)
{
    if (!m_PrivateKey.empty())
        new CShowKeyFrame(GetAccount()->GetUserId(), std::nullopt, wxGetTopLevelParent(GetPageWindow()), m_PrivateKey,
                          false);
}

void CEncryptionPage::OnViewPublicKey(wxCommandEvent& /*event*/)
{
    if (!m_PublicKey.empty())
        new CShowKeyFrame(GetAccount()->GetUserId(), std::nullopt, wxGetTopLevelParent(GetPageWindow()), m_PublicKey,
                          true);
}

// The body creates the page for the given account and window, and the caller owns the object
// through the returned pointer.
TALVERA_PREFERENCES_PAGE(Encryption, "Encryption")
{
    return std::make_unique<CEncryptionPage>(account, page);
}
