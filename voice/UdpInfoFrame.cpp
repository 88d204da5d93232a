/*
 * Builds the help window for a call that got no UDP data and, when the window goes away, stores
 * the user's wish not to see it again. The constructor lets UdpConnectionInfoLayout create the
 * controls, then finds them by window ID to fill in the contact's name and the link. The check box
 * found there is the state carried over to the destructor, which reads it and writes the account's
 * setting.
 */
#include "voice/UdpInfoFrame.h"

#include "core/BuiltinImages.h"
#include "core/HyperLink.h"
#include "core/ProductLinks.h"
#include "core/SharedHandlers.h"
#include "layouts/VoiceLayouts.h"
#include "session/ClientCore.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/config.h>
#include <wx/intl.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

wxString GetVoiceSupportPageUrl()
{
    return GetProductWebSite() + "/docs/VoiceConnections.php";
}

CUdpInfoFrame::CUdpInfoFrame(wxWindow* parent, CClientCore& account, const ContactPtr& contact)
    : wxFrame(parent, wxID_ANY, _("UDP Connection Information"), wxDefaultPosition, wxDefaultSize,
              wxCAPTION | wxSYSTEM_MENU | wxMINIMIZE_BOX | wxCLOSE_BOX | wxTAB_TRAVERSAL, "_UdpInfo"),
      m_Account(account)
{
    auto* panel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER);
    const auto makeLink = [](wxWindow* linkParent, wxWindowID id, const wxString& label, long style,
                             const wxString& name) -> wxWindow* {
        return new wxHyperLink(linkParent, id, label, wxDefaultPosition, wxDefaultSize, style, wxString(),
                               wxNullColour, wxNullColour, name);
    };
    UdpConnectionInfoLayout(panel, GetDefaultContactOnlineImage(1), makeLink, true, true);
    // Stays null when the ID is missing or belongs to another kind of control; the destructor then
    // stores nothing.
    m_ShowAgain = wxDynamicCast(FindWindow(ID_UDP_INFO_SHOW_AGAIN), wxCheckBox);
    SetIcons(account.GetPreferences().m_Theme.GetInfoIcons());
    if (wxWindow* message = FindWindow(ID_UDP_INFO_MESSAGE))
        message->SetLabel(wxString::Format(_("You are unable to receive UDP data from %s."),
                                           wxString::FromUTF8(contact ? contact->GetAlias() : std::string())));
    if (auto* link = wxDynamicCast(FindWindow(ID_UDP_INFO_LINK), wxHyperLink)) {
        link->SetURL(GetVoiceSupportPageUrl(), GetVoiceSupportPageUrl());
        link->SetLinkStyle(true, false);
        link->SetClient(account.GetUserId());
    }
    // The message changed after the layout: size again before the hints are taken.
    panel->GetSizer()->Fit(panel);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(panel, 1, wxEXPAND);
    SetSizerAndFit(sizer);
    Centre(wxBOTH);
    Bind(wxEVT_BUTTON, &OnCloseDestroy, ID_VOICE_INFO_CLOSE);
    Bind(wxEVT_CHAR_HOOK, &OnCharHook);
    if (wxWindow* close = FindWindow(ID_VOICE_INFO_CLOSE))
        close->SetFocus();
}

CUdpInfoFrame::~CUdpInfoFrame()
{
    // This body runs before the base class destroys the child windows, so the check box can still
    // be read. A ticked box writes nothing.
    if (!m_ShowAgain || m_ShowAgain->GetValue())
        return;
    if (wxConfigBase* config = m_Account.GetUserConfig()) {
        // A relative key: it goes to the config's current group, so the path returns to the root
        // only after the write.
        config->Write("UDPInfo", false);
        config->SetPath("/");
    }
}
