/*
 * Builds and runs a modeless notice about detached mode, at most one registered per account.
 * ShowDetachedModeInfo is the way in: it checks the account's preference, reuses the dialog found
 * in the registry or makes and registers a new one, then shows it. The constructor fills the
 * window through the shared layout function and gives the links their addresses. Every way of
 * closing ends in Retire, which stores the check box choice and clears the registry entry before
 * the window itself is deleted.
 */
#include "session/DetachedModeInfoDlg.h"

// Before the link's generic label, which hides the native one otherwise.
#include <wx/stattext.h>

#include "layouts/LayoutSpacing.h"

#include "core/BuiltinImages.h"
#include "core/HyperLink.h"
#include "core/ProductLinks.h"
#include "session/ClientCore.h"
#include "session/ServerSession.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/generic/stattextg.h>
#include <wx/sizer.h>

#include <unordered_map>

namespace {

using CRegistry = std::unordered_map<std::int32_t, CDetachedModeInfoDlg*>;

CRegistry& Registry()
{
    // Built on first use. The 100 is only an initial bucket count, not a limit on entries. The
    // pointers are not owned: Retire must remove each one before its dialog dies.
    static CRegistry registry(100);
    return registry;
}

} // namespace

wxSizer* DetachedModeInfoDlgLayout(wxWindow* parent, const wxString& webSite,
                                   const CLayoutLinkMaker& makeLink,
                                   bool callFit, bool setSizer)
{
    const auto link = [&](wxWindowID id, const wxString& label) -> wxWindow* {
        // An empty maker and one that returns null both end at the plain label below, so the sizer
        // never receives a null window.
        if (makeLink)
            if (wxWindow* made = makeLink(parent, id, label, 0, "HyperLink"))
                return made;
        return new wxGenericStaticText(parent, id, label, wxDefaultPosition, wxDefaultSize, 0, "HyperLink");
    };
    const int gap = parent->FromDIP(kControlGap);
    auto* top = new wxBoxSizer(wxVERTICAL);
    // The whole explanation shows: the text wraps and the dialog grows to hold it.
    auto* text = new wxStaticText(parent, ID_DETACHED_INFO_TEXT, CDetachedModeInfoDlg::GetExplanation());
    // Wrapping fixes the line breaks and so the text's height; it has to come before the dialog is
    // fitted, or the size would be that of the unwrapped lines.
    text->Wrap(parent->FromDIP(kTextWrapWidth));
    top->Add(text, 0, wxEXPAND | wxBOTTOM, parent->FromDIP(kGroupGap));
    top->Add(link(ID_DETACHED_INFO_FAQ_LINK, "View FAQ entry about detached mode"), 0,
             wxALIGN_CENTER_HORIZONTAL | wxBOTTOM, gap);
    top->Add(link(ID_DETACHED_INFO_SITE_LINK, "Website: " + webSite), 0, wxALIGN_CENTER_HORIZONTAL | wxBOTTOM,
             parent->FromDIP(kGroupGap));
    auto* dontShow = new wxCheckBox(parent, ID_DETACHED_INFO_DONT_SHOW, "&Do not display again");
    dontShow->SetValue(true);
    top->Add(dontShow, 0, wxALIGN_CENTER_HORIZONTAL | wxBOTTOM, parent->FromDIP(kGroupGap));
    top->Add(new wxButton(parent, ID_DETACHED_INFO_CLOSE, "&Close"), 0, wxALIGN_CENTER_HORIZONTAL);
    return FinishWithMargin(parent, top, callFit, setSizer);
}

wxBEGIN_EVENT_TABLE(CDetachedModeInfoDlg, wxDialog)
    EVT_BUTTON(ID_DETACHED_INFO_CLOSE, CDetachedModeInfoDlg::OnCloseButton)
    EVT_CLOSE(CDetachedModeInfoDlg::OnCloseWindow)
    EVT_CHAR_HOOK(CDetachedModeInfoDlg::OnCharHook)
wxEND_EVENT_TABLE()

CDetachedModeInfoDlg::CDetachedModeInfoDlg(wxWindow* parent, CClientCore& account)
    : wxDialog(parent, wxID_ANY, wxGetTranslation("Detached Mode Information"), wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX, "Talvera"),
      m_AccountId(account.GetUserId())
{
    const auto makeLink = [](wxWindow* parent, wxWindowID id, const wxString& label, long style,
                             const wxString& name) -> wxWindow* {
        return new wxHyperLink(parent, id, label, wxDefaultPosition, wxDefaultSize, style, wxString(), wxNullColour,
                               wxNullColour, name);
    };
    // Fitting is left out here because the constructor calls Fit itself, after the links are set
    // up.
    DetachedModeInfoDlgLayout(this, GetProductWebSite(), makeLink, false, true);
    m_DontShowBox = wxDynamicCast(FindWindow(ID_DETACHED_INFO_DONT_SHOW), wxCheckBox);

    wxIconBundle icons = account.GetPreferences().m_Theme.GetInfoIcons();
    SetIcons(icons.IsEmpty() ? GetInfoIcons() : icons);

    const struct
    {
        int Id;
        wxString Url;
    } links[] = {{ID_DETACHED_INFO_SITE_LINK, GetProductWebSite()}, {ID_DETACHED_INFO_FAQ_LINK, GetFaqUrl()}};
    for (const auto& entry : links)
        if (auto* link = wxDynamicCast(FindWindow(entry.Id), wxHyperLink)) {
            link->SetURL(entry.Url, link->GetLabel());
            link->SetLinkStyle(true, false);
            // The link gets the user id rather than a pointer, as the account may be gone by the
            // time it is clicked.
            link->SetClient(m_AccountId);
        }

    Fit();
    Centre();
    if (wxWindow* close = FindWindow(ID_DETACHED_INFO_CLOSE))
        close->SetFocus();
}

// Covers a dialog deleted without a close event, for instance along with its parent. The check box
// can still be read, since child windows are destroyed later, in the base class destructor.
CDetachedModeInfoDlg::~CDetachedModeInfoDlg()
{
    Retire();
}

// Runs from OnCloseWindow and again from the destructor; m_Retired makes the second call do
// nothing, so a preference changed in between is not overwritten. With the box left ticked, the
// preference goes off and the next ShowDetachedModeInfo returns null.
void CDetachedModeInfoDlg::Retire()
{
    if (m_Retired)
        return;
    m_Retired = true;
    if (m_DontShowBox && m_DontShowBox->GetValue()) {
        const auto& lookup = AccountLookup();
        if (CClientCore* account = lookup ? lookup(m_AccountId) : nullptr)
            account->SetDisplayDetachedInfo(false);
    }
    auto found = Registry().find(m_AccountId);
    // A dialog constructed directly is not registered, and must not remove the entry of another
    // one for the same account.
    if (found != Registry().end() && found->second == this)
        Registry().erase(found);
}

wxString CDetachedModeInfoDlg::GetExplanation()
{
    // The 2 and 20 minutes are fixed words, not read from the reconnect timer, so a change of its
    // timing needs an edit here too.
    return "Detached mode allows you to use basic client features even when your computer cannot maintain "
           "communication with the Talvera server.  By default, Talvera will automatically try to reconnect to the "
           "server every 2 minutes for 20 minutes.  You may want to check the Talvera website to see if there are any "
           "announcements about an outage.  In most cases, communication disruptions are temporary problems with your "
           "ISP and you will be logged back in shortly.";
}

wxString CDetachedModeInfoDlg::GetFaqUrl()
{
    return GetProductWebSite() + "/docs/DetachedMode.php";
}

CDetachedModeInfoDlg* CDetachedModeInfoDlg::Find(std::int32_t accountId)
{
    auto found = Registry().find(accountId);
    return found == Registry().end() ? nullptr : found->second;
}

std::function<CClientCore*(std::int32_t userId)>& CDetachedModeInfoDlg::AccountLookup()
{
    // Returned by reference: assigning to it replaces the lookup for all dialogs, and an empty
    // function makes Retire drop the choice.
    static std::function<CClientCore*(std::int32_t)> lookup = [](std::int32_t userId) {
        return FindClientCore(userId);
    };
    return lookup;
}

void CDetachedModeInfoDlg::OnCloseButton(wxCommandEvent& /*event*/)
{
    Close();
}

void CDetachedModeInfoDlg::OnCloseWindow(wxCloseEvent& /*event*/)
{
    // The choice counts from the moment of closing: a detach before the deferred destruction
    // must already see it.
    Retire();
    // Deletion of a top-level window is deferred, so this handler still finishes on a live object.
    Destroy();
}

void CDetachedModeInfoDlg::OnCharHook(wxKeyEvent& event)
{
    // Other keys must be skipped, or the hook would swallow them before the focused control sees
    // them.
    if (event.GetKeyCode() == WXK_ESCAPE)
        Close();
    else
        event.Skip();
}

CDetachedModeInfoDlg* ShowDetachedModeInfo(wxWindow* parent, CClientCore* account)
{
    // Tested before the registry, so a dialog already open is not brought forward once the
    // preference is off.
    if (!account || !account->GetDisplayDetachedInfo())
        return nullptr;
    CDetachedModeInfoDlg* dialog = CDetachedModeInfoDlg::Find(account->GetUserId());
    if (!dialog) {
        dialog = new CDetachedModeInfoDlg(parent, *account);
        Registry()[account->GetUserId()] = dialog;
    }
    dialog->Show();
    if (dialog->IsIconized())
        dialog->Iconize(false);
    if (account->GetPreferences().m_Chat.IsStealFocus())
        dialog->Raise();
    return dialog;
}
