#pragma once
// The tray icon of a logged-in account. Each account's main window makes its own (MakeTrayIcon),
// so with several accounts logged in there is one icon per account, each showing its username.
// The icon shows the account's presence with the theme's tray images and a tooltip, blinks
// between the message image and the state image while windows with unread messages wait, shows
// those windows (or toggles the main window) on a left click and pops up the status menu on a
// right click.
//
// The main window is a later subsystem; what the icon needs of it comes through
// CTrayIconServices, each entry with a harmless default. Menu commands other than the contact
// items are posted to the main window (wxQueueEvent, wxEVT_MENU with the item's id), whose own
// handlers carry them out; the icon never waits for them. The contacts behind the "&Contact List"
// items are held weakly: a contact removed while the menu was open opens nothing.
//
// Ownership: the main window owns the icon through TrayIconPtr, whose deleter takes the icon out
// of the tray at once and deletes the object when the event loop is idle. Main thread only.

#include "session/Contact.h"
#include "session/TrayIconBase.h"
#include "session/TrayIconRules.h"

#include <wx/icon.h>
#include <wx/timer.h>

#include <functional>
#include <memory>
#include <vector>

class CClientCore;
class wxMenu;
class wxMenuBar;

struct CTrayIconServices
{
    // The tray menu layout; its first menu is used. Null: BuildTrayMenuBar.
    std::function<wxMenuBar*()> m_BuildTrayMenuBar;
    // A menu of the contacts the contact tree shows, item ids from firstId on in the order the
    // contacts are appended to `contacts`. Null: an empty menu.
    std::function<wxMenu*(std::vector<ContactPtr>& contacts, int firstId)> m_BuildContactMenu;
    // Ticks and enables the status items and rebuilds the saved away messages (ids 12000 on).
    // Null: the status ticks from the account's presence.
    std::function<void(wxMenu& menu)> m_UpdateStatusMenu;
    // False while the main window's contact tree is locked. Null: true.
    std::function<bool()> m_IsContactListEnabled;
    // Opens or brings forward the conversation with the contact. Null: nothing.
    std::function<void(CClientCore& account, const ContactPtr& contact)> m_OpenConversation;
    // Shows and raises the account's away window. Null: nothing.
    std::function<void(CClientCore& account)> m_ShowAwayWindow;
    // Counts a click as user activity for every session. Null: NotifyUserActivity.
    std::function<void()> m_NotifyUserActivity;
    // Whether a folder exists. Null: wxDirExists.
    std::function<bool(const wxString& path)> m_DirectoryExists;
};

class CTrayIcon : public CTrayIconBase
{
public:
    CTrayIcon(CClientCore* account, wxTopLevelWindow* mainWindow, CTrayIconServices services = CTrayIconServices());
    ~CTrayIcon() override;

    bool AcceptsAllUnread() const override { return false; }
    void UpdateIcon() override;
    // Starts blinking with the first waiting window.
    void AddUnreadWindow(wxWindow* window) override;
    // Also ends the blinking and puts the state image back.
    bool ShowUnreadWindows() override;

    // The popup menu as it would appear now (the caller owns it); refills the contact list.
    wxMenu* BuildMenu();

    bool IsBlinking() const { return m_BlinkTimer.IsRunning(); }
    // Tests fire it with Notify() instead of waiting.
    wxTimer& GetBlinkTimer() { return m_BlinkTimer; }
    TrayRules::ETrayImage GetShownImage() const { return m_ShownImage; }
    const wxString& GetTooltip() const { return m_Tooltip; }

protected:
    wxMenu* CreatePopupMenu() override;

private:
    void OnLeftClick(wxTaskBarIconEvent& event);
    void OnMenuCommand(wxCommandEvent& event);
    void OnBlink(wxTimerEvent& event);
    void ShowImage(TrayRules::ETrayImage image, const wxString& tooltip);
    void EndBlinking();
    void MarkStatusItems(wxMenu& menu) const;

    CTrayIconServices m_Services;
    std::vector<std::weak_ptr<CContact>> m_MenuContacts;
    wxTimer m_BlinkTimer;
    bool m_BlinkPhase = false;
    TrayRules::ETrayImage m_ShownImage = TrayRules::ETrayImage::Unchanged;
    wxIcon m_ShownIcon;
    wxString m_Tooltip;
};

struct CTrayIconDeleter
{
    void operator()(CTrayIcon* icon) const;
};
using TrayIconPtr = std::unique_ptr<CTrayIcon, CTrayIconDeleter>;

// The account's tray icon with its first image, or null when the program runs without a tray
// icon ("-s") or the desktop has no notification area.
TrayIconPtr MakeTrayIcon(CClientCore& account, wxTopLevelWindow* mainWindow,
                         CTrayIconServices services = CTrayIconServices());

// The layout of the tray popup: one menu "&Status" with the status items, the "A&way" sub-menu,
// "&Preferences..." and the "&Open" sub-menu of tools. The caller owns the bar.
wxMenuBar* BuildTrayMenuBar();
