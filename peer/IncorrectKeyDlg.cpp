/*
 * Builds the key mismatch window on a panel filled by IncorrectKeyDlgLayout, puts the presented
 * key in one fingerprint control and the stored key in the other, and shows the window from its
 * own constructor. The update button writes the presented key from the window's copy of the
 * contact. A successful write closes the window through the handler bound in ShowClosingKeyWindow,
 * which saves its place and destroys it.
 */
#include "peer/IncorrectKeyDlg.h"

#include "core/BuiltinImages.h"
#include "core/EncryptionPreferences.h"
#include "core/ErrorMessage.h"
#include "core/SharedHandlers.h"
#include "layouts/PeerLayouts.h"
#include "peer/KeyFingerprintCtrl.h"

#include <wx/intl.h>
#include <wx/panel.h>
#include <wx/sizer.h>

CIncorrectKeyDlg::CIncorrectKeyDlg(std::int32_t userId, const CKeyContact& contact, const std::string& storedKey,
                                   wxWindow* parent)
    : CPersistentFrame(userId, "_IncorrectKey", parent, wxID_ANY, "Talvera IM", wxDefaultPosition, wxDefaultSize,
                       wxDEFAULT_FRAME_STYLE, "_IncorrectKey"), m_Contact(contact)
{
    const wxString alias = wxString::FromUTF8(contact.m_Alias);
    SetTitle(wxString::Format(_("%s's Public Key Doesn't Match"), alias));
    SetIcons(GetKeyMismatchIcons());
    auto* panel = new wxPanel(this);
    IncorrectKeyDlgLayout(panel, GetKeyStateBitmap(6), MakeKeyWindowLayoutMakers(userId), true, true);
    // The layout creates both controls through the makers, so they can be looked up by id only
    // after it has run.
    m_ReceivedKey = wxDynamicCast(panel->FindWindow(ID_KEY_RECEIVED_FINGERPRINT), CKeyFingerprintCtrl);
    m_StoredKey = wxDynamicCast(panel->FindWindow(ID_KEY_STORED_FINGERPRINT), CKeyFingerprintCtrl);
    m_ReceivedKey->SetKey(wxString::FromUTF8(contact.m_ReceivedKey));
    m_StoredKey->SetKey(wxString::FromUTF8(storedKey));
    FillAliasInLabel(panel, ID_KEY_INCORRECT_LINE1, alias);
    FillAliasInLabel(panel, ID_KEY_MISSING_LINE2, alias);
    PlaceKeyWindow(*this, panel);
    Bind(wxEVT_BUTTON, &CIncorrectKeyDlg::OnUpdateStoredKey, this, ID_KEY_UPDATE_STORED);
    ShowClosingKeyWindow(*this);
}

void CIncorrectKeyDlg::OnUpdateStoredKey(wxCommandEvent&)
{
    // Looked up again on each click, since the account may have logged off while the window was
    // open. That case gives null and ends in the same error box as a failed write.
    CEncryptionPreferences* preferences = FindEncryptionPreferences(GetAccountId());
    // WriteContactPublicKey is true only when the file then holds exactly the key.
    if (preferences &&
        preferences->WriteContactPublicKey(m_Contact.m_Username, m_Contact.m_Network, m_Contact.m_ReceivedKey)) {
        Close(true);
        return;
    }
    ShowErrorMessage(this, _("Error: Could Not Update Public Key"),
                     _("Sorry, but the new public key could not be saved. Please check that you have a valid public "
                       "key store in your encryption preferences."));
}
