#pragma once
// CCalendarDlg: a modal date picker (a month calendar with OK and Cancel). The caller shows it
// with ShowModal, which returns wxID_OK (5100) or wxID_CANCEL (5101), and reads GetDate after OK.

#include <wx/datetime.h>
#include <wx/dialog.h>

#include <wx/calctrl.h>

class CCalendarDlg : public wxDialog
{
public:
    CCalendarDlg(wxWindow* parent, const wxString& title, const wxDateTime& date);

    wxDateTime GetDate() const;
    wxCalendarCtrl* GetCalendar() const { return m_Calendar; }

private:
    wxCalendarCtrl* m_Calendar = nullptr;
};
