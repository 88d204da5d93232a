#pragma once
// CNewVersionDlg tells the user that a new version exists and where to download it. The login
// exchange shows it modally for a major update ("Major Update") or an updating server
// ("Unknown"); the main window shows it without blocking for a minor update ("Minor Update"),
// and only then may the user untick "Remind me again the next time I log in".
//
// Closing it (Close, Escape or the close box) stores the choice in the account's user
// settings: "MajorRemind" = 43 when the reminder was unticked, else 0. The main window skips
// the minor-update dialog while the value is 43. The dialog keeps the account's user id and
// looks the account up when it closes; an account that has logged off gets nothing written.
// A modal dialog ends with the code 16; a modeless one destroys itself.

#include <wx/dialog.h>

#include <cstdint>

class CNewVersionDlg : public wxDialog
{
public:
    static constexpr int CloseReturnCode = 16;
    static constexpr long RemindAgain = 0;
    static constexpr long NoMoreReminders = 43; // '+', the first character of the client's marker

    // osLetter: the operating-system letter of the login; it picks the platform download link.
    CNewVersionDlg(wxWindow* parent, std::int32_t accountId, char osLetter, const wxString& updateType,
                   const wxString& message);

    // The value closing the dialog now would store.
    long GetRemindValue() const;

private:
    void OnClose(wxCommandEvent& event);

    std::int32_t m_AccountId;

    wxDECLARE_EVENT_TABLE();
};
