/*
 * Shows the key a contact presented and, when the account has no key store yet, lets the user pick
 * a folder for it. The path label is the only place the choice is held: OnBrowse writes it,
 * OnClose checks it, and the destructor reads it to set the store and write the key. A null
 * m_StorePath means a store was already set, and all three then leave the store alone.
 */
#include "peer/ReceivedKeyDlg.h"

#include "core/BuiltinImages.h"
#include "core/EncryptionPreferences.h"
#include "core/PathLabel.h"
#include "core/SharedHandlers.h"
#include "layouts/PeerLayouts.h"
#include "peer/KeyFingerprintCtrl.h"

#include <wx/button.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

CReceivedKeyFrame::CReceivedKeyFrame(wxWindow* parent, std::int32_t userId, const CKeyContact& contact,
                                     bool keyStoreSet)
    : CPersistentFrame(userId, "_ReceivedKey", parent, wxID_ANY, "Talvera IM", wxDefaultPosition, wxDefaultSize,
                       wxDEFAULT_FRAME_STYLE, "_ReceivedKey"), m_Contact(contact)
{
    const wxString alias = wxString::FromUTF8(contact.m_Alias);
    SetTitle(wxString::Format(_("%s's Public Key"), alias));
    SetIcons(GetKeyReceivedIcons());
    auto* panel = new wxPanel(this);
    wxSizer* top = ReceivedKeyDlgLayout(panel, GetKeyStateBitmap(5), MakeKeyWindowLayoutMakers(userId), false, false);
    // Added before the Close button so that the folder row sits above it. The note that the layout
    // made is reused with a new text, as there is no store yet for it to speak of.
    if (!keyStoreSet) {
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        m_StorePath = new CPathLabel(panel, ID_KEY_STORE_PATH, wxString());
        row->Add(m_StorePath, 1, wxALIGN_CENTER_VERTICAL | wxALL, 5);
        row->Add(new wxButton(panel, ID_KEY_STORE_BROWSE, _("&Browse...")), 0, wxALL, 5);
        top->Add(row, 0, wxEXPAND);
        if (auto* note = wxDynamicCast(panel->FindWindow(ID_KEY_CACHE_NOTE), wxStaticText))
            note->SetLabel(_("Please specify a public key store folder:"));
    }
    auto* close = new wxButton(panel, ID_KEY_CLOSE, _("&Close"));
    top->Add(close, 0, wxALIGN_CENTER | wxALL, 5);
    close->SetDefault();

    // The control is created by ReceivedKeyDlgLayout above, so it can be looked up only after that
    // call.
    m_KeyControl = wxDynamicCast(panel->FindWindow(ID_KEY_RECEIVED_FINGERPRINT), CKeyFingerprintCtrl);
    m_KeyControl->SetKey(wxString::FromUTF8(contact.m_ReceivedKey));
    FillAliasInLabel(panel, ID_KEY_RECEIVED_LINE1, alias);
    FillAliasInLabel(panel, ID_KEY_RECEIVED_LINE2, alias);

    panel->SetSizer(top);
    PlaceKeyWindow(*this, panel);

    Bind(wxEVT_BUTTON, &OnCloseCommand, ID_KEY_CLOSE);
    Bind(wxEVT_BUTTON, &CReceivedKeyFrame::OnBrowse, this, ID_KEY_STORE_BROWSE);
    Bind(wxEVT_CHAR_HOOK, &OnCharHook);
    Bind(wxEVT_CLOSE_WINDOW, &CReceivedKeyFrame::OnClose, this);
    Show();
    Raise();
}

CReceivedKeyFrame::~CReceivedKeyFrame()
{
    if (!m_StorePath)
        return;
    // The label is still alive here, since child windows are destroyed by the base class
    // destructors, which run after this body. An empty or vanished folder leaves the account
    // without a store and the key unsaved.
    const wxString folder = m_StorePath->GetLabel();
    if (folder.empty() || !wxFileName::DirExists(folder))
        return;
    CEncryptionPreferences* preferences = FindEncryptionPreferences(GetAccountId());
    if (!preferences)
        return;
    // Set first, so that the write that follows finds the new folder.
    preferences->SetPublicKeyStore(folder);
    // Caching is a convenience: a key that cannot be written is asked for again next time.
    preferences->WriteContactPublicKey(m_Contact.m_Username, m_Contact.m_Network, m_Contact.m_ReceivedKey);
}

void CReceivedKeyFrame::OnBrowse(wxCommandEvent&)
{
    const wxString folder = ChooseKeyFolder(this, _("Contacts' Public Keys Store"));
    if (!folder.empty() && m_StorePath) {
        m_StorePath->SetLabel(folder);
        Layout();
    }
}

void CReceivedKeyFrame::OnClose(wxCloseEvent& event)
{
    // A close that cannot be vetoed skips the question, since the answer could not keep the window
    // open. Answering no also falls through to Destroy, and the destructor then finds no usable
    // folder and saves nothing.
    if (event.CanVeto() && m_StorePath) {
        const wxString folder = m_StorePath->GetLabel();
        if (folder.empty() || !wxFileName::DirExists(folder)) {
            if (AskKeyQuestion(this, _("Error: Public Key Store Folder"),
                               _("You must store your contacts' public keys in order to benefit from the identity "
                                 "verification features. Do you want to specify a folder now?"))) {
                // Posted rather than called, so the folder dialog opens only after this close
                // event has been vetoed and has returned. The Bind in the constructor routes it to
                // OnBrowse.
                wxCommandEvent browse(wxEVT_BUTTON, ID_KEY_STORE_BROWSE);
                browse.SetEventObject(this);
                wxPostEvent(this, browse);
                event.Veto();
                return;
            }
        }
    }
    SavePosition();
    Destroy();
}
