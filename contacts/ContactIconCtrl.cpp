/*
 * Shows a contact's icon and offers a menu on right click. MakeMenu builds the menu afresh each
 * time, so the current m_CanDisable decides its state, and OnMenu passes the chosen command on to
 * the top-level window.
 */
#include "contacts/ContactIconCtrl.h"

#include "layouts/ContactAlertLayouts.h"

#include <wx/menu.h>
#include <wx/toplevel.h>
#include <wx/utils.h>

CContactIconCtrl::CContactIconCtrl(wxWindow* parent, wxWindowID id, const wxBitmap& bitmap, const wxPoint& pos,
                                   const wxSize& size, long style, const wxString& name)
    : wxStaticBitmap(parent, id, bitmap, pos, size, style, name)
{
    Bind(wxEVT_RIGHT_DOWN, &CContactIconCtrl::OnRightDown, this);
    Bind(wxEVT_MENU, &CContactIconCtrl::OnMenu, this, ID_ICON_PREFERENCES);
    Bind(wxEVT_MENU, &CContactIconCtrl::OnMenu, this, ID_ICON_DO_NOT_DISPLAY);
}

std::unique_ptr<wxMenu> CContactIconCtrl::MakeMenu() const
{
    std::unique_ptr<wxMenuBar> bar(BuildContactIconMenuBar());
    // Remove detaches the menu from the bar and hands over its ownership, so it outlives the bar
    // that is deleted on return.
    std::unique_ptr<wxMenu> menu(bar->Remove(0));
    menu->Enable(ID_ICON_DO_NOT_DISPLAY, m_CanDisable);
    return menu;
}

void CContactIconCtrl::OnRightDown(wxMouseEvent& /*event*/)
{
    const std::unique_ptr<wxMenu> menu = MakeMenu();
    PopupMenu(menu.get(), ScreenToClient(wxGetMousePosition()));
}

void CContactIconCtrl::OnMenu(wxCommandEvent& event)
{
    // wxPostEvent queues a copy, so the window handles the command later, outside this handler.
    if (wxWindow* top = wxGetTopLevelParent(this))
        wxPostEvent(top, event);
}
