/*
 * Lets the user type a private key or load one from a file, for a caller that runs the dialog
 * modally and then reads the key and its file name. Browsing goes through ChoosePrivateKeyFile
 * with this dialog as parent. Cancelling empties both values before the dialog ends.
 */
#include "peer/LoadPrivateKeyDlg.h"

#include "core/BuiltinImages.h"
#include "core/SharedHandlers.h"
#include "layouts/PeerLayouts.h"
#include "peer/KeyFingerprintCtrl.h"
#include "peer/KeyWindows.h"

#include <wx/button.h>
#include <wx/intl.h>

CLoadPrivateKeyDlg::CLoadPrivateKeyDlg(std::int32_t userId, wxWindow* parent)
    : wxDialog(parent, wxID_ANY, _("Load Private Key"), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_UserId(userId)
{
    SetIcons(GetQuestionIcons());
    // Only the fingerprint control's maker is set, as this layout is given no help link.
    CKeyLayoutMakers makers;
    makers.m_MakeKeyControl = [](wxWindow* p, wxWindowID id) { return new CKeyFingerprintCtrl(p, id); };
    LoadPrivateKeyDlgLayout(this, makers, true, true);
    m_KeyControl = wxDynamicCast(FindWindow(ID_KEY_LOAD_FINGERPRINT), CKeyFingerprintCtrl);
    m_KeyControl->SetEditable(true);
    // wxDialog ends itself for these two ids, so OK needs no handler here. Escape acts as a click
    // on the cancel button and so runs OnCancel too.
    SetAffirmativeId(ID_KEY_OK);
    SetEscapeId(ID_KEY_CANCEL);
    Bind(wxEVT_BUTTON, &CLoadPrivateKeyDlg::OnBrowse, this, ID_KEY_BROWSE_PRIVATE);
    Bind(wxEVT_BUTTON, &CLoadPrivateKeyDlg::OnCancel, this, ID_KEY_CANCEL);
    Centre(wxBOTH);
}

wxString CLoadPrivateKeyDlg::GetPrivateKey() const
{
    return m_KeyControl->GetKey();
}

void CLoadPrivateKeyDlg::OnBrowse(wxCommandEvent&)
{
    wxString file;
    const std::string key = ChoosePrivateKeyFile(this, m_UserId, file);
    // An empty key means nothing was chosen; the key and file from an earlier choice then stay as
    // they are.
    if (key.empty())
        return;
    m_KeyControl->SetKey(wxString::FromUTF8(key));
    m_KeyFile = file;
    if (wxWindow* ok = FindWindow(ID_KEY_OK))
        ok->SetFocus();
}

void CLoadPrivateKeyDlg::OnCancel(wxCommandEvent& event)
{
    m_KeyControl->SetKey(wxString());
    // A file loaded before must not be taken for the (now empty) key's source.
    m_KeyFile.clear();
    // Without Skip the event would stop here and wxDialog would not close the dialog.
    event.Skip();
}
