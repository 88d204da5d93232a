/*
 * Builds the help dialog from the shared layout, then completes its link and its closing. The
 * account is optional and is used only while the dialog is being built.
 */
#include "voice/VoiceSettingsHelpDlg.h"

#include "core/HyperLink.h"
#include "layouts/VoiceLayouts.h"
#include "session/ClientCore.h"
#include "voice/UdpInfoFrame.h"

#include <wx/intl.h>

CVoiceSettingsHelpDlg::CVoiceSettingsHelpDlg(wxWindow* parent, CClientCore* account)
    : wxDialog(parent, wxID_ANY, _("Voice Settings Help"), wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX)
{
    const auto makeLink = [](wxWindow* linkParent, wxWindowID id, const wxString& label, long style,
                             const wxString& name) -> wxWindow* {
        return new wxHyperLink(linkParent, id, label, wxDefaultPosition, wxDefaultSize, style, wxString(),
                               wxNullColour, wxNullColour, name);
    };
    VoiceSettingsHelpDlgLayout(this, makeLink, true, true);
    if (account)
        SetIcons(account->GetPreferences().m_Theme.GetInfoIcons());
    // The layout made the link through makeLink, so it is found again by its id.
    if (auto* link = wxDynamicCast(FindWindow(ID_VOICE_HELP_LINK), wxHyperLink)) {
        link->SetURL(GetVoiceSupportPageUrl());
        link->SetLinkStyle(true, false);
        link->SetClient(account ? account->GetUserId() : 0);
    }
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(wxID_CLOSE); }, ID_VOICE_INFO_CLOSE);
    // Escape and the title bar's close box now act as this button, so they too end the dialog with
    // wxID_CLOSE.
    SetEscapeId(ID_VOICE_INFO_CLOSE);
    Centre(wxBOTH);
}
