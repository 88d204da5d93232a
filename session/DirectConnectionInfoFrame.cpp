/*
 * Builds and runs the notice shown after a failed direct connection. The layout function makes the
 * controls with empty texts, and the constructor then finds them by id, fills in the message and
 * the link, and sizes the window. The button and Escape both go through Close(), whose event
 * destroys the frame, and the destructor stores the user's choice. The account is looked up by id
 * while building and once more while being destroyed, so it may vanish in between.
 */
#include "session/DirectConnectionInfoFrame.h"

#include "core/BuiltinImages.h"
#include "core/HyperLink.h"
#include "core/ProductLinks.h"
#include "layouts/LayoutSpacing.h"
#include "session/ClientCore.h"
#include "session/Contact.h"
#include "session/ServerSession.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/config.h>
#include <wx/generic/stattextg.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

wxSizer* DirectConnectionInfoLayout(wxWindow* parent,
                                    const CLayoutLinkMaker& makeLink,
                                    bool callFit, bool setSizer)
{
    const int gap = parent->FromDIP(kControlGap);
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(new wxStaticText(parent, ID_DC_INFO_MESSAGE, wxString()), 0, wxEXPAND | wxBOTTOM,
             parent->FromDIP(kGroupGap));
    // This label and the next two share one id, so a search by that id cannot tell them apart;
    // controls that are filled in later have ids of their own.
    top->Add(new wxStaticText(parent, ID_DC_INFO_LABEL,
                              "Many of Talvera's features are only available when directly connected."),
             0, 0, 0);
    top->Add(new wxStaticText(parent, ID_DC_INFO_LABEL,
                              "You must allow/forward port 4137 TCP on your firewall/router to directly connect."),
             0, wxBOTTOM, gap);
    top->Add(new wxStaticText(parent, ID_DC_INFO_LABEL,
                              "Our direct connection page will help you configure your firewall/router for Talvera:"),
             0, wxBOTTOM, gap);
    // A maker that is empty or returns null leads to the plain label. It carries the same id and
    // name, but the constructor's cast to wxHyperLink then fails and the link setup is skipped.
    wxWindow* link = makeLink ? makeLink(parent, ID_DC_INFO_LINK, wxString(), 0, "HyperLink") : nullptr;
    if (!link)
        link = new wxGenericStaticText(parent, ID_DC_INFO_LINK, wxString(), wxDefaultPosition, wxDefaultSize, 0,
                                       "HyperLink");
    top->Add(link, 0, wxEXPAND | wxBOTTOM, parent->FromDIP(kGroupGap));
    auto* showAgain = new wxCheckBox(parent, ID_DC_INFO_SHOW_AGAIN, "Show again next time a direct connection fails");
    // Starts ticked, so closing the frame without touching the box leaves the setting as it was.
    showAgain->SetValue(true);
    top->Add(showAgain, 0, wxALIGN_CENTER_HORIZONTAL | wxBOTTOM, parent->FromDIP(kGroupGap));
    auto* close = new wxButton(parent, ID_DC_INFO_CLOSE, "&Close");
    close->SetDefault();
    top->Add(close, 0, wxALIGN_CENTER_HORIZONTAL);
    return FinishWithMargin(parent, top, callFit, setSizer);
}

wxBEGIN_EVENT_TABLE(CDirectConnectionInfoFrame, wxFrame)
    EVT_BUTTON(ID_DC_INFO_CLOSE, CDirectConnectionInfoFrame::OnCloseCommand)
    EVT_CLOSE(CDirectConnectionInfoFrame::OnCloseDestroy)
    EVT_CHAR_HOOK(CDirectConnectionInfoFrame::OnCharHook)
wxEND_EVENT_TABLE()

CDirectConnectionInfoFrame::CDirectConnectionInfoFrame(wxWindow* parent, CClientCore& account,
                                                       const CContact& contact)
    : CDirectConnectionInfoFrame(parent, DescribeDirectConnection(account, contact))
{
}

// The style has no resize border: the user cannot enlarge the window to uncover cut-off text, so
// the size computed at the end has to fit the message.
CDirectConnectionInfoFrame::CDirectConnectionInfoFrame(wxWindow* parent, const CDirectConnectionInfo& info)
    : wxFrame(parent, wxID_ANY, wxGetTranslation("Direct Connection Information"), wxDefaultPosition, wxDefaultSize,
              wxCAPTION | wxSYSTEM_MENU | wxMINIMIZE_BOX | wxCLOSE_BOX | wxTAB_TRAVERSAL, "Talvera"),
      m_AccountId(info.m_AccountId)
{
    auto* panel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER, "panel");
    const auto makeLink = [](wxWindow* parent, wxWindowID id, const wxString& label, long style,
                             const wxString& name) -> wxWindow* {
        return new wxHyperLink(parent, id, label, wxDefaultPosition, wxDefaultSize, style, wxString(), wxNullColour,
                               wxNullColour, name);
    };
    DirectConnectionInfoLayout(panel, makeLink, true, true);
    m_ShowAgainBox = wxDynamicCast(FindWindow(ID_DC_INFO_SHOW_AGAIN), wxCheckBox);

    const auto& lookup = AccountLookup();
    // A missing lookup or an account that is gone gives null; the icons then come from the
    // program's own set, as they do when the account's theme has none.
    CClientCore* account = lookup ? lookup(m_AccountId) : nullptr;
    wxIconBundle icons = account ? account->GetPreferences().m_Theme.GetInfoIcons() : wxIconBundle();
    SetIcons(icons.IsEmpty() ? GetInfoIcons() : icons);

    if (auto* message = wxDynamicCast(FindWindow(ID_DC_INFO_MESSAGE), wxStaticText))
        message->SetLabel(MakeMessage(wxString::FromUTF8(info.m_ContactName)));
    if (auto* link = wxDynamicCast(FindWindow(ID_DC_INFO_LINK), wxHyperLink)) {
        link->SetURL(GetHelpPageUrl());
        link->SetLinkStyle(true, false);
        link->SetClient(m_AccountId);
    }
    // The message changed after the layout: size again before the hints are taken.
    panel->GetSizer()->Fit(panel);
    // Sizes the frame to the panel's contents and makes that its minimum size; centring comes
    // after, because it depends on the final size.
    panel->GetSizer()->SetSizeHints(this);
    Centre(wxBOTH);
    if (auto* close = wxDynamicCast(FindWindow(ID_DC_INFO_CLOSE), wxButton))
        close->SetDefault();
}

CDirectConnectionInfoFrame::~CDirectConnectionInfoFrame()
{
    // The box can still be read here, since child windows are deleted by the base class
    // destructors, which run after this body. A ticked box writes nothing, so an earlier stored
    // value stays.
    if (!m_ShowAgainBox || m_ShowAgainBox->GetValue())
        return;
    const auto& lookup = AccountLookup();
    CClientCore* account = lookup ? lookup(m_AccountId) : nullptr;
    if (!account)
        return;
    if (wxConfigBase* config = account->GetUserConfig()) {
        config->Write(kDirectConnectionInfoSetting, false);
        config->SetPath("/");
    }
}

wxString CDirectConnectionInfoFrame::MakeMessage(const wxString& contactName)
{
    // The name is an argument, never part of the format.
    return wxString::Format(wxGetTranslation("An attempt to directly connect to %s failed."), contactName);
}

wxString CDirectConnectionInfoFrame::GetHelpPageUrl()
{
    // The path brings its own leading slash, so the two parts are joined without a separator.
    return GetProductWebSite() + kDirectConnectionHelpPath;
}

// Hands out the function object itself: assigning to it changes the lookup for later frames and
// also for those already open, which use it again in their destructor.
std::function<CClientCore*(std::int32_t userId)>& CDirectConnectionInfoFrame::AccountLookup()
{
    static std::function<CClientCore*(std::int32_t)> lookup = [](std::int32_t userId) {
        return FindClientCore(userId);
    };
    return lookup;
}

void CDirectConnectionInfoFrame::OnCloseCommand(wxCommandEvent& /*event*/)
{
    // Raises the close event, so the button, Escape and the title bar all end in OnCloseDestroy.
    Close();
}

void CDirectConnectionInfoFrame::OnCloseDestroy(wxCloseEvent& /*event*/)
{
    // For a top-level window wx puts off the deletion until pending events are handled, so the
    // handler that led here can still return safely.
    Destroy();
}

void CDirectConnectionInfoFrame::OnCharHook(wxKeyEvent& event)
{
    // The hook sees keys before the focused control does; without Skip() for the others, Tab,
    // Space and Enter would stop working in the frame.
    if (event.GetKeyCode() == WXK_ESCAPE)
        Close();
    else
        event.Skip();
}

// The frame deletes itself once closed, so the caller must not delete it or rely on the pointer
// after that.
CDirectConnectionInfoFrame* OpenDirectConnectionInfoFrame(wxWindow* parent, const CDirectConnectionInfo& info)
{
    auto* frame = new CDirectConnectionInfoFrame(parent, info);
    frame->Show();
    frame->Raise();
    return frame;
}
