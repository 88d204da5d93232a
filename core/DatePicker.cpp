/*
 * Fills a dialog with a calendar from CalendarLayout and hands out the date chosen in it.
 */
#include "core/DatePicker.h"

#include "layouts/CoreLayouts.h"

#include <wx/calctrl.h>

CCalendarDlg::CCalendarDlg(wxWindow* parent, const wxString& title, const wxDateTime& date)
    : wxDialog(parent, wxID_ANY, title, wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxFULL_REPAINT_ON_RESIZE, "Talvera")
{
    CalendarLayout(this, date.IsValid() ? date : wxDateTime::Today(), true, true);
    // Stays null when no child of that name and type exists; GetDate then returns an invalid date.
    m_Calendar = wxDynamicCast(FindWindow("CalendarCtrl"), wxCalendarCtrl);
    Centre(wxBOTH);
}

wxDateTime CCalendarDlg::GetDate() const
{
    return m_Calendar ? m_Calendar->GetDate() : wxDateTime();
}
