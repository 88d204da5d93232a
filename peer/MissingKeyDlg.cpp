/*
 * Builds the warning window and handles its remove button. The constructor lays out a panel, fills
 * in the contact's alias and the stored key, then places and shows the window. The handler looks
 * the preferences up again through the account id and uses the contact copy kept in m_Contact, so
 * it needs nothing from the caller after construction.
 */
#include "peer/MissingKeyDlg.h"

#include "core/BuiltinImages.h"
#include "core/EncryptionPreferences.h"
#include "core/ErrorMessage.h"
#include "core/SharedHandlers.h"
#include "layouts/PeerLayouts.h"
#include "peer/KeyFingerprintCtrl.h"

#include <wx/filefn.h>
#include <wx/intl.h>
#include <wx/panel.h>
#include <wx/sizer.h>

CMissingKeyDlg::CMissingKeyDlg(std::int32_t userId, const CKeyContact& contact, const std::string& storedKey,
                               wxWindow* parent)
    : CPersistentFrame(userId, "_MissingKey", parent, wxID_ANY, "Talvera IM", wxDefaultPosition, wxDefaultSize,
                       wxDEFAULT_FRAME_STYLE, "_MissingKey"), m_Contact(contact)
{
    const wxString alias = wxString::FromUTF8(contact.m_Alias);
    SetTitle(wxString::Format(_("%s's Public Key Not Received"), alias));
    SetIcons(GetKeyNotReceivedIcons());
    auto* panel = new wxPanel(this);
    MissingKeyDlgLayout(panel, GetKeyStateBitmap(7), MakeKeyWindowLayoutMakers(userId), true, true);
    // The layout call must already have created a CKeyFingerprintCtrl with this id, because the
    // pointer is used directly on the next line.
    m_StoredKey = wxDynamicCast(panel->FindWindow(ID_KEY_STORED_FINGERPRINT), CKeyFingerprintCtrl);
    m_StoredKey->SetKey(wxString::FromUTF8(storedKey));
    FillAliasInLabel(panel, ID_KEY_MISSING_LINE1, alias);
    FillAliasInLabel(panel, ID_KEY_MISSING_LINE2, alias);
    PlaceKeyWindow(*this, panel);
    // Button events are command events and travel up from the panel to the frame, so binding on
    // the frame is enough.
    Bind(wxEVT_BUTTON, &CMissingKeyDlg::OnRemoveStoredKey, this, ID_KEY_REMOVE_STORED);
    ShowClosingKeyWindow(*this);
}

void CMissingKeyDlg::OnRemoveStoredKey(wxCommandEvent&)
{
    CEncryptionPreferences* preferences = FindEncryptionPreferences(GetAccountId());
    // Stays false when no preferences are found, the path is empty, the file is absent or the
    // removal fails; each of these leads to the same error box.
    bool removed = false;
    if (preferences) {
        const std::string path = preferences->GetContactPublicKeyPath(m_Contact.m_Username, m_Contact.m_Network);
        // A file that is already gone was not removed by this press: the user is told.
        removed = !path.empty() && wxFileExists(wxString::FromUTF8(path)) &&
                  preferences->RemoveContactPublicKey(m_Contact.m_Username, m_Contact.m_Network);
    }
    if (!removed)
        ShowErrorMessage(this, _("Error: Could Not Remove Stored Public Key"),
                         _("Sorry, but the stored public key could not be removed. You will need to remove the file "
                           "from the key store manually."));
    // Passing true forces the close, so a close handler cannot veto it.
    Close(true);
}
