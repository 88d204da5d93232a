/*
 * Creates the shared Help and Window menus, the event log's menu bar and the contents of the event
 * log and date picker windows. The layout functions create their controls as children of the given
 * parent, which therefore owns them, while the sizers only place them. Both end in FinishLayout,
 * which either hands the sizer to the parent or leaves it to the caller. Nothing here binds an
 * event, so handlers have to go by the ids.
 */
#include "layouts/CoreLayouts.h"

#include <wx/button.h>
#include <wx/calctrl.h>
#include <wx/intl.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

wxSizer* FinishLayout(wxWindow* parent, wxSizer* sizer, bool callFit, bool setSizer)
{
    // callFit counts only together with setSizer. SetSizeHints also makes the fitted size the
    // window's minimum. Without setSizer the returned sizer belongs to no window, and the caller
    // must attach or delete it.
    if (setSizer) {
        parent->SetSizer(sizer);
        if (callFit)
            sizer->SetSizeHints(parent);
    }
    return sizer;
}

// Each call builds a new menu, because a wxMenu can be attached to one menu bar only.
wxMenu* CreateHelpMenu()
{
    auto* menu = new wxMenu;
    menu->Append(ID_MENU_HELP_SUPPORT, _("&Support (Web)..."));
    menu->Append(ID_MENU_HELP_FORUMS, _("&Forums (Web)..."));
    menu->Append(ID_MENU_HELP_HOME_PAGE, _("Talvera &Home Page (Web)..."));
    menu->Append(ID_MENU_HELP_WHATS_NEW, _("&What's New in Talvera (Web)..."));
    menu->AppendSeparator();
    menu->Append(ID_MENU_ABOUT, _("&About Talvera"));
    return menu;
}

wxMenu* CreateWindowMenu()
{
    return new wxMenu;
}

wxMenuBar* EventLogMenuBar()
{
    auto* bar = new wxMenuBar;
    auto* file = new wxMenu;
    file->Append(ID_MENU_VIEW_SAVED_EVENT_LOG, _("V&iew Saved Event Log\tCtrl-I"));
    file->AppendSeparator();
    file->Append(ID_MENU_CLOSE, _("&Close\tAlt-F4"));
    bar->Append(file, _("&File"));
    auto* edit = new wxMenu;
    edit->Append(ID_MENU_CLEAR, _("&Clear"));
    bar->Append(edit, _("&Edit"));
    bar->Append(CreateHelpMenu(), _("&Help"));
    return bar;
}

wxSizer* EventLogLayout(wxWindow* parent, bool callFit, bool setSizer)
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto* list = new wxListCtrl(parent, ID_EVENT_LOG_LIST, wxDefaultPosition, wxSize(610, 180),
                                wxLC_REPORT | wxLC_SINGLE_SEL | wxSUNKEN_BORDER, wxDefaultValidator, "listCtrl");
    sizer->Add(list, 1, wxEXPAND | wxALL, 5);
    auto* dropped = new wxStaticText(parent, ID_EVENT_LOG_DROPPED, wxString(), wxDefaultPosition, wxDefaultSize, 0,
                                     "droppedNote");
    // A sizer gives a hidden window no space, so the list fills the window until the note is shown
    // and the parent is laid out again.
    dropped->Hide();
    sizer->Add(dropped, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 5);
    return FinishLayout(parent, sizer, callFit, setSizer);
}

wxSizer* CalendarLayout(wxWindow* parent, const wxDateTime& date, bool callFit, bool setSizer)
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto* calendar = new wxCalendarCtrl(parent, wxID_ANY, date, wxDefaultPosition, wxDefaultSize,
                                        wxRAISED_BORDER | wxCAL_SHOW_HOLIDAYS | wxCAL_SHOW_SURROUNDING_WEEKS |
                                            wxCAL_SUNDAY_FIRST,
                                        "CalendarCtrl");
    sizer->Add(calendar, 1, wxEXPAND);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    auto* ok = new wxButton(parent, wxID_OK, _("&OK"));
    ok->SetDefault();
    buttons->Add(ok, 0, wxALIGN_CENTER | wxALL, 5);
    buttons->Add(new wxButton(parent, wxID_CANCEL, _("&Cancel")), 0, wxALIGN_CENTER | wxALL, 5);
    sizer->Add(buttons, 0, wxALIGN_CENTER);
    return FinishLayout(parent, sizer, callFit, setSizer);
}
