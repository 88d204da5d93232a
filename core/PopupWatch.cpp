#include "core/PopupWatch.h"

#include <wx/combobox.h>
#include <wx/menu.h>
#include <wx/window.h>

CPopupWatch::CPopupWatch(wxWindow& window) : m_Window(window)
{
    m_Window.Bind(wxEVT_MENU_OPEN, &CPopupWatch::OnMenuOpen, this);
    m_Window.Bind(wxEVT_MENU_CLOSE, &CPopupWatch::OnMenuClose, this);
    m_Window.Bind(wxEVT_COMBOBOX_DROPDOWN, &CPopupWatch::OnDropDown, this);
    m_Window.Bind(wxEVT_COMBOBOX_CLOSEUP, &CPopupWatch::OnCloseUp, this);
}

CPopupWatch::~CPopupWatch()
{
    m_Window.Unbind(wxEVT_MENU_OPEN, &CPopupWatch::OnMenuOpen, this);
    m_Window.Unbind(wxEVT_MENU_CLOSE, &CPopupWatch::OnMenuClose, this);
    m_Window.Unbind(wxEVT_COMBOBOX_DROPDOWN, &CPopupWatch::OnDropDown, this);
    m_Window.Unbind(wxEVT_COMBOBOX_CLOSEUP, &CPopupWatch::OnCloseUp, this);
}

void CPopupWatch::OnMenuOpen(wxMenuEvent& event)
{
    event.Skip();
    m_OpenMenus.insert(event.GetMenu());
}

void CPopupWatch::OnMenuClose(wxMenuEvent& event)
{
    event.Skip();
    // A close that names no menu seen opening ends them all: a menu never stays open for good.
    if (m_OpenMenus.erase(event.GetMenu()) == 0)
        m_OpenMenus.clear();
    NoteClosed();
}

void CPopupWatch::OnDropDown(wxCommandEvent& event)
{
    event.Skip();
    m_DropDownOpen = true;
}

void CPopupWatch::OnCloseUp(wxCommandEvent& event)
{
    event.Skip();
    m_DropDownOpen = false;
    NoteClosed();
}

void CPopupWatch::NoteClosed()
{
    if (m_JustClosed)
        return;
    m_JustClosed = true;
    // Queued to the window: dropped with it when it goes first.
    m_Window.CallAfter([this] { m_JustClosed = false; });
}
