/*
 * Builds the About window and keeps one shared pointer to it. ShowAboutDlg creates the window or
 * brings the open one forward, the constructor fills and shows it, and Destroy clears the pointer
 * at once, although wx deletes the object later.
 */
#include "core/AboutBox.h"

// wx/stattext.h must come before the generic label of the link, which hides the native one.
#include <wx/stattext.h>

#include "core/AccountServices.h"
#include "core/BuiltinImages.h"
#include "core/HyperLink.h"
#include "core/PreferenceStore.h"
#include "core/ProductLinks.h"
#include "layouts/CoreLayouts.h"

#include <wx/intl.h>
#include <wx/panel.h>
#include <wx/sizer.h>

namespace
{

CAboutDlg* g_AboutDlg = nullptr;

// Handed to AboutDlgLayout as the factory for the link. The address stays empty here; the
// constructor sets it afterwards.
wxWindow* MakeHyperLink(wxWindow* parent, wxWindowID id, const wxString& label, long style, const wxString& name)
{
    return new wxHyperLink(parent, id, label, wxDefaultPosition, wxDefaultSize, style, wxString(), wxNullColour,
                           wxNullColour, name);
}

} // namespace

wxBEGIN_EVENT_TABLE(CAboutDlg, wxFrame)
    EVT_BUTTON(ID_ABOUT_CLOSE, CAboutDlg::OnCloseButton)
    EVT_CHAR_HOOK(CAboutDlg::OnCharHook)
wxEND_EVENT_TABLE()

CAboutDlg::CAboutDlg(wxWindow* parent, std::int32_t accountId)
    : wxFrame(parent, wxID_ANY, _("About Talvera"), wxDefaultPosition, wxDefaultSize,
              wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxTAB_TRAVERSAL, "Talvera"),
      m_AccountId(accountId)
{
    auto* panel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxNO_BORDER | wxTAB_TRAVERSAL, "panel");
    // Not fitted yet: the version and build texts are set below and the window fits them then.
    AboutDlgLayout(panel, GetDefaultContactOnlineImage(4), GetProductWebSite(), MakeHyperLink, false, true);

    const std::optional<CAccountView> account = FindAccount(accountId);
    SetIcons(account ? account->m_Preferences->m_Theme.GetInfoIcons() : ::GetInfoIcons());

    // The controls are looked up by id and checked by type, so one that the layout did not make is
    // skipped.
    if (auto* link = wxDynamicCast(FindWindow(ID_ABOUT_LINK), wxHyperLink)) {
        link->SetURL(GetProductWebSite());
        link->SetLinkStyle(true, true);
        if (account)
            link->SetClient(accountId);
    }
    if (auto* version = wxDynamicCast(FindWindow(ID_ABOUT_VERSION), wxStaticText))
        version->SetLabel(kAboutVersionText);
    if (auto* build = wxDynamicCast(FindWindow(ID_ABOUT_BUILD), wxStaticText))
        build->SetLabel(kAboutBuildLabel);

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(panel, 1, wxEXPAND);
    SetSizerAndFit(sizer);
    // Centring needs the final size, so it follows the fit.
    Centre(wxBOTH);
    Show();
    Raise();
}

CAboutDlg::~CAboutDlg()
{
    // Also covers a deletion that bypasses Destroy. The comparison matters when an old window is
    // deleted late: a newer one may already be registered and must stay so.
    if (g_AboutDlg == this)
        g_AboutDlg = nullptr;
}

bool CAboutDlg::Destroy()
{
    // wx deletes the window later; from now on the next ShowAboutDlg makes a fresh one.
    if (g_AboutDlg == this)
        g_AboutDlg = nullptr;
    return wxFrame::Destroy();
}

void CAboutDlg::OnCloseButton(wxCommandEvent&)
{
    Destroy();
}

void CAboutDlg::OnCharHook(wxKeyEvent& event)
{
    // Close ends in Destroy through the frame's default close handling. Other keys must be
    // skipped, or the controls would never receive them.
    if (event.GetKeyCode() == WXK_ESCAPE)
        Close();
    else
        event.Skip();
}

CAboutDlg* ShowAboutDlg(wxWindow* parent, std::int32_t accountId)
{
    // While a window is open, parent and accountId are ignored. A minimised window is restored
    // first, since raising alone would not bring it back.
    if (g_AboutDlg) {
        if (g_AboutDlg->IsIconized())
            g_AboutDlg->Iconize(false);
        g_AboutDlg->Raise();
        return g_AboutDlg;
    }
    g_AboutDlg = new CAboutDlg(parent, accountId);
    return g_AboutDlg;
}

CAboutDlg* GetAboutDlg()
{
    return g_AboutDlg;
}
