/*
 * The constructor has the layout function create the controls, then finds them by window id and
 * fills in the links, the update type and the message, skipping a control that is not there. It
 * uses the account just for the icons and keeps only its id. Both buttons lead to OnClose, which
 * looks the account up again, stores what GetRemindValue reads from the checkbox and then ends or
 * destroys the dialog.
 */
#include "core/NewVersionDialog.h"

// wx/stattext.h must come before the generic label of the link, which hides the native one.
#include <wx/stattext.h>

#include "core/AccountServices.h"
#include "core/BuiltinImages.h"
#include "core/HyperLink.h"
#include "core/PreferenceStore.h"
#include "core/ProductLinks.h"
#include "layouts/CoreLayouts.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/confbase.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

namespace
{

wxWindow* MakeHyperLink(wxWindow* parent, wxWindowID id, const wxString& label, long style, const wxString& name)
{
    return new wxHyperLink(parent, id, label, wxDefaultPosition, wxDefaultSize, style, wxString(), wxNullColour,
                           wxNullColour, name);
}

} // namespace

wxBEGIN_EVENT_TABLE(CNewVersionDlg, wxDialog)
    EVT_BUTTON(wxID_CANCEL, CNewVersionDlg::OnClose)
    EVT_BUTTON(wxID_CLOSE, CNewVersionDlg::OnClose)
wxEND_EVENT_TABLE()

CNewVersionDlg::CNewVersionDlg(wxWindow* parent, std::int32_t accountId, char osLetter, const wxString& updateType,
                               const wxString& message)
    : wxDialog(parent, wxID_ANY, _("New Version Available"), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE, "Talvera"),
      m_AccountId(accountId)
{
    // The child controls exist only after this call, so it must come before the FindWindow lookups
    // below.
    wxSizer* sizer = NewVersionDlgLayout(this, GetDownloadPageUrl(), MakeHyperLink, false, false);

    const std::optional<CAccountView> account = FindAccount(accountId);
    SetIcons(account ? account->m_Preferences->m_Theme.GetInfoIcons() : ::GetInfoIcons());

    if (auto* page = wxDynamicCast(FindWindow(ID_NEW_VERSION_PAGE_LINK), wxHyperLink)) {
        page->SetURL(GetDownloadPageUrl());
        page->SetLinkStyle(true, false);
        page->SetClient(accountId);
    }
    if (auto* platform = wxDynamicCast(FindWindow(ID_NEW_VERSION_PLATFORM_LINK), wxHyperLink)) {
        platform->SetURL(GetPlatformDownloadUrl(osLetter));
        platform->SetLinkStyle(true, false);
        platform->SetClient(accountId);
    }
    if (auto* type = wxDynamicCast(FindWindow(ID_NEW_VERSION_TYPE), wxStaticText))
        type->SetLabel(updateType);
    if (auto* text = wxDynamicCast(FindWindow(ID_NEW_VERSION_TEXT), wxTextCtrl))
        text->SetValue(message);

    SetSizer(sizer, true);
    sizer->SetSizeHints(this);
    Centre();
    // updateType is compared with the translated text, so a caller must pass it translated; with
    // another text the checkbox keeps the state the layout gave it.
    if (updateType == _("Minor Update")) {
        if (auto* remind = wxDynamicCast(FindWindow(ID_NEW_VERSION_REMIND), wxCheckBox))
            remind->Enable(true);
    }
    if (wxWindow* close = FindWindow(wxID_CLOSE))
        close->SetFocus();
}

long CNewVersionDlg::GetRemindValue() const
{
    const auto* remind = wxDynamicCast(FindWindow(ID_NEW_VERSION_REMIND), wxCheckBox);
    // A disabled checkbox counts as "keep reminding" whatever its tick, so 43 comes only from a
    // box the user was able to untick.
    const bool unticked = remind && remind->IsEnabled() && !remind->GetValue();
    return unticked ? NoMoreReminders : RemindAgain;
}

void CNewVersionDlg::OnClose(wxCommandEvent&)
{
    if (const std::optional<CAccountView> account = FindAccount(m_AccountId)) {
        wxConfigBase& config = *account->m_Config;
        // The key is written relative to the account's node. The path then goes back to the root,
        // so that the next user of this config object does not write below that node.
        config.SetPath(account->m_NodePath);
        config.Write("MajorRemind", GetRemindValue());
        config.SetPath("/");
    }
    if (IsModal())
        EndModal(CloseReturnCode);
    else
        Destroy();
}
