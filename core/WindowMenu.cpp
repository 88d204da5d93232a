/*
 * Builds the Window menu from the live top-level windows and carries out its commands, and serves
 * the Help menu's web links. UpdateWindowMenu describes the windows as plain candidates, lets
 * BuildWindowMenuEntries choose and label them, and records a weak reference for each item. A
 * later command turns its id back into an index into that shared list, so the ids and the list
 * must be rebuilt together.
 */
#include "core/WindowMenu.h"

#include "core/UrlOpener.h"
#include "layouts/CoreLayouts.h"

#include <wx/app.h>
#include <wx/intl.h>
#include <wx/menu.h>
#include <wx/toplevel.h>
#include <wx/weakref.h>

namespace {

// Entry n belongs to the item with id ID_MENU_WINDOW_FIRST + n. The references are weak, so a
// destroyed window reads as null instead of dangling.
std::vector<wxWeakRef<wxWindow>>& WindowList()
{
    static std::vector<wxWeakRef<wxWindow>> list;
    return list;
}

// A menu label shows the title as it is: '&' would start a mnemonic, a tab an accelerator.
wxString TitleAsLabel(const wxString& title)
{
    wxString label = title;
    // "R&D" becomes "R&&D". Tabs go as well, so the only tab in a finished label is the one
    // BuildWindowMenuEntries adds before a shortcut.
    label.Replace("&", "&&");
    label.Replace("\t", " ");
    return label;
}

// The same rule as the filter in BuildWindowMenuEntries, applied to a real window; change both
// together, or Bring All to Front and the menu will disagree.
bool IsListedWindow(const wxWindow& window)
{
    return !window.GetLabel().empty() && (window.IsShown() || window.GetId() == ID_MAIN_WINDOW);
}

// Still a live top-level window (not closed or waiting for deletion).
bool IsLiveTopLevel(wxWindow* window)
{
    // A top-level window is usually deleted some time after it is closed, so it can still be in
    // the program's window list while waiting.
    if (!window || window->IsBeingDeleted() || wxPendingDelete.Member(window))
        return false;
    return wxTopLevelWindows.Find(window) != nullptr;
}

void ShowAndRaise(wxWindow* window)
{
    window->Show(true);
    window->Raise();
}

} // namespace

std::vector<CWindowMenuEntry> BuildWindowMenuEntries(const std::vector<CWindowMenuCandidate>& candidates)
{
    std::vector<CWindowMenuEntry> entries;
    int mainWindows = 0;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        const CWindowMenuCandidate& candidate = candidates[i];
        if (candidate.m_Title.empty() || !(candidate.m_Shown || candidate.m_MainWindow))
            continue;
        CWindowMenuEntry entry;
        // The index counts skipped candidates too, so the caller can use it directly on its own
        // parallel list.
        entry.m_Candidate = i;
        entry.m_Label = TitleAsLabel(candidate.m_Title);
        // Only listed main windows advance the number: main, chat, main gives Ctrl-1, no shortcut,
        // Ctrl-2.
        if (candidate.m_MainWindow)
            entry.m_Label = wxString::Format("%s\tCtrl-%d", entry.m_Label, ++mainWindows);
        entries.push_back(entry);
    }
    return entries;
}

void UpdateWindowMenu(wxMenu* menu, bool shiftForm)
{
    if (!menu)
        return;
    // Removing an item moves the rest up, so position 0 is taken until the menu is empty.
    while (menu->GetMenuItemCount() > 0)
        menu->Destroy(menu->FindItemByPosition(0));
    // Must be emptied with the items, since the list's size determines the next id below.
    WindowList().clear();

    menu->Append(ID_MENU_WINDOW_CLOSE, shiftForm ? _("Close\tCtrl-Shift-W") : _("Close\tCtrl-W"));
    menu->AppendSeparator();
    menu->Append(ID_MENU_WINDOW_BRING_ALL, _("Bring All to Front"));
    menu->AppendSeparator();

    // Filled in step: the same index means the same window in both vectors.
    std::vector<wxWindow*> windows;
    std::vector<CWindowMenuCandidate> candidates;
    for (wxWindow* window : wxTopLevelWindows) {
        if (!IsLiveTopLevel(window))
            continue;
        windows.push_back(window);
        candidates.push_back({window->GetLabel(), window->IsShown(), window->GetId() == ID_MAIN_WINDOW});
    }
    for (const CWindowMenuEntry& entry : BuildWindowMenuEntries(candidates)) {
        const int id = ID_MENU_WINDOW_FIRST + static_cast<int>(WindowList().size());
        // Windows beyond the reserved id range are left out, because OnWindowMenuCommand would not
        // recognise their ids.
        if (id > ID_MENU_WINDOW_LAST)
            break;
        WindowList().emplace_back(windows[entry.m_Candidate]);
        menu->Append(id, entry.m_Label);
    }
}

wxWindow* GetWindowMenuEntry(std::size_t n)
{
    if (n >= WindowList().size())
        return nullptr;
    wxWindow* window = WindowList()[n].get();
    return IsLiveTopLevel(window) ? window : nullptr;
}

void OnWindowMenuCommand(int id)
{
    if (id == ID_MENU_WINDOW_CLOSE) {
        wxWindow* active = wxGetActiveWindow();
        // Without force, the window may refuse to close, for instance to ask about unsaved work.
        if (wxWindow* top = active ? wxGetTopLevelParent(active) : nullptr)
            top->Close(false);
        return;
    }
    if (id == ID_MENU_WINDOW_BRING_ALL) {
        // Collected first, because showing and raising can run handlers that change the program's
        // window list during the walk.
        std::vector<wxWindow*> windows;
        for (wxWindow* window : wxTopLevelWindows)
            if (IsLiveTopLevel(window) && IsListedWindow(*window))
                windows.push_back(window);
        for (wxWindow* window : windows)
            ShowAndRaise(window);
        return;
    }
    if (id >= ID_MENU_WINDOW_FIRST && id <= ID_MENU_WINDOW_LAST) {
        if (wxWindow* window = GetWindowMenuEntry(static_cast<std::size_t>(id - ID_MENU_WINDOW_FIRST)))
            ShowAndRaise(window);
    }
}

void RemoveHelpDonateItem(wxMenuBar* menuBar, std::int32_t)
{
    if (!menuBar)
        return;
    // Found by its translated title, so the menu must have been created with the same translation
    // of "Help".
    const int index = menuBar->FindMenu(_("Help"));
    if (index == wxNOT_FOUND)
        return;
    wxMenu* help = menuBar->GetMenu(static_cast<size_t>(index));
    // Checking first makes a repeated call harmless once the item is gone.
    if (help && help->FindItem(ID_MENU_HELP_DONATE))
        help->Destroy(ID_MENU_HELP_DONATE);
}

wxString GetHelpWebLinkUrl(int id)
{
    // The maker's pages; one place to change them.
    switch (id) {
    case ID_MENU_HELP_SUPPORT:
        return "https://www.talvera.example/support/";
    case ID_MENU_HELP_FORUMS:
        return "https://www.talvera.example/forums/";
    case ID_MENU_HELP_DONATE:
        return "https://www.talvera.example/donate/";
    case ID_MENU_HELP_HOME_PAGE:
        return "https://www.talvera.example/";
    case ID_MENU_HELP_WHATS_NEW:
        return "https://www.talvera.example/news/";
    default:
        return wxString();
    }
}

void OnHelpWebLink(int id, std::int32_t accountId, wxWindow* parent)
{
    // An empty address marks an id that is not a web link, and nothing is opened.
    const wxString url = GetHelpWebLinkUrl(id);
    if (!url.empty())
        OpenUrl(url, accountId, parent);
}
