#pragma once
// The About window: picture, product name, a second line, the version, a link to the web site,
// a Close button and the build label. At most one exists in the whole program; ShowAboutDlg
// creates it or brings the open one forward (its icon and link stay those of the account it
// was opened for).
//
// Opened for an account it takes the account's theme "info" icons and its link opens with the
// account's browser choice; it keeps only the account's user id, so after that account logged
// off the link opens nothing and the window itself stays usable. Opened without an account
// (user id 0) it has the built-in icons and the desktop's browser. Main thread only.

#include <wx/frame.h>

#include <cstdint>

inline constexpr const char kAboutVersionText[] = "Version 1.7.3a (Amber Reach), October 27th, 2009";
inline constexpr const char kAboutBuildLabel[] = "Release";

class CAboutDlg : public wxFrame
{
public:
    CAboutDlg(wxWindow* parent, std::int32_t accountId);
    ~CAboutDlg() override;

    bool Destroy() override;
    std::int32_t GetAccountId() const { return m_AccountId; }

private:
    void OnCloseButton(wxCommandEvent& event);
    void OnCharHook(wxKeyEvent& event);

    std::int32_t m_AccountId;

    wxDECLARE_EVENT_TABLE();
};

// Opens the About window for an account (0: none), or raises the open one; returns it.
CAboutDlg* ShowAboutDlg(wxWindow* parent, std::int32_t accountId = 0);
// The open About window, or null.
CAboutDlg* GetAboutDlg();
