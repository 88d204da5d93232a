#pragma once
// "Detached Mode Information": explains detached mode to a user whose account has just become
// detached, with links to the help page about it and to the product's web site. At most one
// dialog per account, found through a program-wide registry by the account's user id; a second
// ShowDetachedModeInfo brings the same dialog forward. Closing destroys it; with "&Do not display
// again" ticked (the initial state) the account stops showing it ("DisplayDetachedInfo").
//
// The dialog keeps the account's user id, not the account: the account may log off while the
// dialog is open, and the choice is then dropped instead of written into freed memory.
#include "layouts/CoreLayouts.h"

#include <wx/dialog.h>

#include <cstdint>
#include <functional>

class CClientCore;
class wxCheckBox;
class wxKeyEvent;
class wxSizer;

enum DetachedModeInfoLayoutId : int {
    ID_DETACHED_INFO_TEXT = 10084,
    ID_DETACHED_INFO_FAQ_LINK = 10085,
    ID_DETACHED_INFO_SITE_LINK = 10086,
    ID_DETACHED_INFO_DONT_SHOW = 10087,
    ID_DETACHED_INFO_CLOSE = 5001
};

// The explanation 10084 (300 x 150, read-only), the links 10085 and 10086, the check box 10087
// (ticked) and "&Close" (5001) in a vertical box sizer. `makeLink` makes the two links; empty: a
// plain label stands in.
wxSizer* DetachedModeInfoDlgLayout(wxWindow* parent, const wxString& webSite,
                                   const CLayoutLinkMaker& makeLink,
                                   bool callFit = true, bool setSizer = true);

class CDetachedModeInfoDlg : public wxDialog
{
public:
    CDetachedModeInfoDlg(wxWindow* parent, CClientCore& account);
    // Turns "DisplayDetachedInfo" off when the box is ticked and the account is still there, then
    // leaves the registry.
    ~CDetachedModeInfoDlg() override;

    std::int32_t GetAccountId() const { return m_AccountId; }

    static wxString GetExplanation();
    // The help page on detached mode, on the product's web site.
    static wxString GetFaqUrl();
    // The open dialog of an account, or null.
    static CDetachedModeInfoDlg* Find(std::int32_t accountId);
    // How the dialog finds its account again by user id; the default is the session registry.
    static std::function<CClientCore*(std::int32_t userId)>& AccountLookup();

private:
    // Applies the check box and leaves the registry; once, on closing or destruction.
    void Retire();
    void OnCloseButton(wxCommandEvent& event);
    void OnCloseWindow(wxCloseEvent& event);
    void OnCharHook(wxKeyEvent& event);

    std::int32_t m_AccountId = 0;
    wxCheckBox* m_DontShowBox = nullptr;
    bool m_Retired = false;

    wxDECLARE_EVENT_TABLE();
};

// Shows the account's dialog over the parent, making it when there is none: nothing for a null
// account or one whose "DisplayDetachedInfo" is off. A minimised dialog is restored; it is raised
// when the account's conversation preference "StealFocus" is on. Returns the dialog shown, or null.
// Called by the account's main window when the account becomes detached.
CDetachedModeInfoDlg* ShowDetachedModeInfo(wxWindow* parent, CClientCore* account);
