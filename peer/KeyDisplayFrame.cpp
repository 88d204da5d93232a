/*
 * Shows one key in a fingerprint control and saves it to a text file on request. The constructor
 * builds the layout, restores the window's place, then picks the key, caption, title and icons
 * from whether a contact was given. It also settles m_PrivateKey, which later decides both the
 * default file name and the kind of file written. The window shows itself and destroys itself on
 * close.
 */
#include "peer/KeyDisplayFrame.h"

#include "core/BuiltinImages.h"
#include "core/ErrorMessage.h"
#include "core/KeyFiles.h"
#include "core/SharedHandlers.h"
#include "layouts/PeerLayouts.h"
#include "peer/KeyFingerprintCtrl.h"

#include <wx/button.h>
#include <wx/intl.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

CShowKeyFrame::CShowKeyFrame(std::int32_t userId, const std::optional<CKeyContact>& contact, wxWindow* parent,
                             const std::string& keyText, bool isPublic)
    : CPersistentFrame(userId, "_ShowKey", parent, wxID_ANY, "Talvera IM")
{
    // The icons and picture for the user's own keys come first; the contact branch below replaces
    // both.
    SetIcons(GetKeyOwnIcons());
    auto* panel = new wxPanel(this);
    ShowKeyDlgLayout(panel, GetKeyStateBitmap(8), MakeKeyWindowLayoutMakers(userId), true, true);
    auto* topSizer = new wxBoxSizer(wxVERTICAL);
    topSizer->Add(panel, 1, wxEXPAND);
    SetSizerAndFit(topSizer);
    m_KeyControl = wxDynamicCast(panel->FindWindow(ID_KEY_SHOW_FINGERPRINT), CKeyFingerprintCtrl);
    auto* caption = wxDynamicCast(panel->FindWindow(ID_KEY_SHOW_CAPTION), wxStaticText);
    auto* picture = wxDynamicCast(panel->FindWindow(ID_KEY_SHOW_PICTURE), wxStaticBitmap);

    Centre(wxBOTH);
    // Comes after Centre so that a remembered place wins over the centred one.
    RestorePosition(true, true);

    if (contact) {
        const wxString alias = wxString::FromUTF8(contact->m_Alias);
        m_KeyControl->SetKey(wxString::FromUTF8(contact->m_ReceivedKey));
        caption->SetLabel(wxString::Format(_("%s's public key:"), alias));
        SetTitle(wxString::Format(_("%s's Public Key"), alias));
        // For a contact, keyText is never displayed: only whether it is empty matters, and the box
        // shows the received key. m_PrivateKey stays false here, so a contact's key is saved as a
        // public one.
        m_ReceivedIcons = keyText.empty();
        if (m_ReceivedIcons) {
            SetIcons(GetKeyReceivedIcons());
            picture->SetBitmap(GetKeyStateBitmap(5));
        } else {
            SetIcons(GetKeyMatchesIcons());
            picture->SetBitmap(GetKeyStateBitmap(9));
        }
    } else {
        m_PrivateKey = !isPublic;
        m_KeyControl->SetKey(wxString::FromUTF8(keyText));
        caption->SetLabel(isPublic ? _("Your public key:") : _("Your private key:"));
        SetTitle(isPublic ? _("Public Key") : _("Private Key"));
    }

    Bind(wxEVT_BUTTON, &OnCloseCommand, ID_KEY_CLOSE);
    Bind(wxEVT_BUTTON, &CShowKeyFrame::OnSave, this, ID_KEY_SAVE);
    Bind(wxEVT_CHAR_HOOK, &OnCharHook);
    // This handler does not skip the event, so the default close handling does not run and the
    // frame has to destroy itself. The place is saved first, while the window still exists.
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) {
        SavePosition();
        Destroy();
    });
    if (wxWindow* close = panel->FindWindow(ID_KEY_CLOSE))
        close->SetFocus();
    Show();
    Raise();
}

wxString CShowKeyFrame::GetDefaultFileName() const
{
    // Decided by what the window shows, not by its (translated) title.
    return m_PrivateKey ? "PrivateKey.txt" : "PublicKey.txt";
}

bool CShowKeyFrame::SaveKeyTo(const wxString& path) const
{
    // Takes the text from the key box rather than from a copy of the constructor's argument.
    return WriteKeyFile(path.utf8_string(), m_KeyControl->GetKey().utf8_string(),
                        m_PrivateKey ? EKeyFileKind::PrivateKey : EKeyFileKind::PublicKey);
}

void CShowKeyFrame::OnSave(wxCommandEvent&)
{
    const wxString path = ChooseKeySaveFile(this, _("Save Key"), GetDefaultFileName(), _("Text Files (*.txt)|*.txt"));
    // An empty path means the chooser was cancelled, which is no error and gets no message.
    if (path.empty())
        return;
    // Said aloud: a key the user believes saved may be the only copy.
    if (!SaveKeyTo(path))
        ShowErrorMessage(this, _("Error: Could Not Save Key"),
                         _("The key could not be saved to the file you chose. Please choose another location."));
}
