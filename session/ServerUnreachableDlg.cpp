/*
 * Builds a dialog that explains a failed contact with the login server and offers the product's
 * web site as a link. The constructor takes the server name from the installation values, has
 * MakeText put it into the explanation and stacks text, link and button in one sizer.
 */
#include "session/ServerUnreachableDlg.h"

// Before the link's generic label, which hides the native one otherwise.
#include <wx/stattext.h>

#include "core/BuiltinImages.h"
#include "core/HyperLink.h"
#include "core/InstallationConfig.h"
#include "core/ProductLinks.h"
#include "layouts/LayoutSpacing.h"
#include "layouts/SessionLayouts.h"

#include <wx/button.h>
#include <wx/sizer.h>

CServerUnreachableDlg::CServerUnreachableDlg(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, "Talvera Server Unreachable", wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX, "Talvera")
{
    // This is the installation's server, not the one the user has stored, so the text can reveal a
    // wrong entry in the setup.
    const wxString server = wxString::FromUTF8(GetInstallationConfig().m_LoginServer);
    auto* top = new wxBoxSizer(wxVERTICAL);
    // The whole explanation shows: the text wraps and the dialog grows to hold it.
    auto* text = new wxStaticText(this, ID_UNREACHABLE_TEXT, MakeText(server));
    // Wrapping comes before the layout is finished, so the sizer measures the height of the
    // wrapped lines.
    text->Wrap(FromDIP(kTextWrapWidth));
    top->Add(text, 0, wxEXPAND | wxBOTTOM, FromDIP(kGroupGap));
    const wxString site = GetProductWebSite();
    top->Add(new wxHyperLink(this, ID_UNREACHABLE_LINK, "Website: " + site, wxDefaultPosition, wxDefaultSize, 0, site),
             0, wxALIGN_CENTER | wxBOTTOM, FromDIP(kGroupGap));
    auto* close = new wxButton(this, wxID_CANCEL, "&Close");
    top->Add(close, 0, wxALIGN_CENTER);
    FinishWithMargin(this, top, true, true);
    // Escape acts like the Close button.
    SetEscapeId(wxID_CANCEL);
    Centre();
    close->SetFocus();
}

wxString CServerUnreachableDlg::MakeText(const wxString& loginServer)
{
    return "Talvera was unable to contact the Talvera server. In most cases, this is due to a temporary "
           "connection problem with your ISP. You may want to check the Talvera web site for any planned outage "
           "announcements. Finally, please ensure that you have a valid login server entered in the Talvera setup "
           "(it should be " +
           loginServer + " under normal circumstances).";
}
