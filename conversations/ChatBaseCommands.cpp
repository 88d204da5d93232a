// The commands that every conversation window carries: File, Edit, Conversation and Actions
// items, the tool bar, the refresh of the menus' states, and the Window, Help and About items.
#include "contacts/ContactWindowServices.h"
#include "conversations/ChatBaseDlg.h"
#include "conversations/ChatStatusBar.h"
#include "conversations/ChatStatusBarHelpDlg.h"
#include "conversations/ConversationLog.h"
#include "conversations/ConversationLogOpening.h"
#include "core/ChatTextCtrl.h"
#include "core/SharedHandlers.h"
#include "core/WindowMenu.h"
#include "layouts/ConversationLayouts.h"
#include "layouts/CoreLayouts.h"
#include "session/ClientCore.h"
#include "session/ServerSession.h"

#include <wx/clipbrd.h>
#include <wx/filefn.h>
#include <wx/menu.h>
#include <wx/toolbar.h>

namespace {

// Items and tools of the Actions menu that need a current contact.
const int kContactItems[] = {ID_CONV_DIRECTORY_INFO, ID_CONV_STATUS_PROFILE, ID_CONV_SEND_FILE,
                             ID_CONV_VIEW_LOG,       ID_CONV_CONTACT_URLS,   ID_CONV_INVITE,
                             ID_CONV_CONFERENCE_LIST, ID_CONV_RESET_CONNECTION, ID_CONV_DISABLE_DIRECT,
                             ID_CONV_SHARED_FILES,   ID_CONV_VOICE_CHAT};
// The voice chat tool is missing here because UpdateContactItems sets it by conditions of its own
// and switches it off separately.
const int kContactTools[] = {ID_CONV_TOOL_SHARED_FILES, ID_CONV_TOOL_STATUS_PROFILE, ID_CONV_TOOL_DIRECTORY_INFO,
                             ID_CONV_TOOL_CONTACT_URLS, ID_CONV_TOOL_SEND_FILE};

constexpr int kToolSide = 24;
// Both ends of an id range count, hence the + 1: a range from 100 to 109 would hold 10 items. The
// refresh methods stop at these counts, so no appended id runs past the range bound in
// BindCommands.
constexpr int kAddSenderItems = ID_CONV_ADD_SENDER_LAST - ID_CONV_ADD_SENDER_FIRST + 1;
constexpr int kConferenceItems = ID_CONV_CONFERENCE_LAST - ID_CONV_CONFERENCE_FIRST + 1;
// Menu positions count from 0. InsertEditMenu puts Edit at 1 and moves the menus after it one
// place on, so kActionsMenu is right only once Edit is in.
constexpr std::size_t kEditMenu = 1;
constexpr std::size_t kActionsMenu = 3;

bool IsOwnContact(const CClientCore& account, const CContact& contact)
{
    // Compares user ids, not objects, so another CContact object with the account's own id counts
    // too.
    return contact.GetUserId() == account.GetUserId();
}

wxString Trimmed(const std::string& text)
{
    wxString trimmed = wxString::FromUTF8(text);
    // Trim(true) cuts white space at the right end and Trim(false) at the left, so "  Ann "
    // becomes "Ann".
    return trimmed.Trim(true).Trim(false);
}

} // namespace

// Menu items and tools both arrive as wxEVT_MENU, so one handler can serve an item and its tool. A
// new account or contact command needs its id in a list here and a case in the handler's switch;
// without the case, the default branch ignores it.
void CChatBaseDlg::BindCommands()
{
    Bind(wxEVT_MENU, &OnMenuPreferences, ID_CONV_PREFERENCES);
    Bind(wxEVT_MENU, &OnMenuPreferences, ID_CONV_TOOL_PREFERENCES);
    Bind(wxEVT_MENU, &OnMenuAbout, ID_MENU_ABOUT);
    Bind(wxEVT_MENU, &OnMenuHelp, ID_MENU_HELP_SUPPORT, ID_MENU_HELP_WHATS_NEW);
    Bind(wxEVT_MENU, &OnMenuWindow, ID_MENU_WINDOW_CLOSE, ID_MENU_WINDOW_LAST);
    // Bound as ranges, so the ids of the edit commands have to lie between these ends to reach
    // OnEditCommand.
    Bind(wxEVT_MENU, &CChatBaseDlg::OnEditCommand, this, ID_CONV_UNDO, ID_CONV_REDO);
    Bind(wxEVT_MENU, &CChatBaseDlg::OnEditCommand, this, ID_CONV_CUT, ID_CONV_SELECT_ALL);
    for (int id : {ID_CONV_VOICE_SETTINGS, ID_CONV_NEW_CONFERENCE, ID_CONV_TOOL_CONFERENCE, ID_CONV_FILE_MANAGER,
                   ID_CONV_TOOL_FILE_MANAGER, ID_CONV_URL_HISTORY, ID_CONV_EVENT_LOG, ID_CONV_LOG_VIEWER,
                   ID_CONV_LOGGING_FOLDER, ID_CONV_RECEIVED_FILES, ID_CONV_MASS_MESSAGE, ID_CONV_ICON_PREFERENCES,
                   ID_CONV_CLEAR, ID_CONV_DISABLE_MACROS, ID_CONV_ADD_CONTACT, ID_CONV_ALWAYS_ON_TOP,
                   ID_CONV_CLOSE})
        Bind(wxEVT_MENU, &CChatBaseDlg::OnAccountCommand, this, id);
    for (int id : {ID_CONV_INVITE_NEW, ID_CONV_VIEW_LOG, ID_CONV_TOOL_VIEW_LOG, ID_CONV_STATUS_PROFILE,
                   ID_CONV_TOOL_STATUS_PROFILE, ID_CONV_DIRECTORY_INFO, ID_CONV_TOOL_DIRECTORY_INFO,
                   ID_CONV_CONTACT_URLS, ID_CONV_TOOL_CONTACT_URLS, ID_CONV_SEND_FILE, ID_CONV_TOOL_SEND_FILE,
                   ID_CONV_SHARED_FILES, ID_CONV_TOOL_SHARED_FILES, ID_CONV_VOICE_CHAT, ID_CONV_CONFERENCE_LIST,
                   ID_CONV_CONQUEST, ID_CONV_RESET_CONNECTION, ID_CONV_DISABLE_DIRECT})
        Bind(wxEVT_MENU, &CChatBaseDlg::OnContactCommand, this, id);
    Bind(wxEVT_MENU, &CChatBaseDlg::OnClearContactIcon, this, ID_CONV_ICON_CLEAR);
    Bind(wxEVT_MENU, &CChatBaseDlg::OnShowStatusBar, this, ID_CONV_SHOW_STATUS_BAR);
    Bind(wxEVT_MENU, &CChatBaseDlg::OnShowToolbar, this, ID_CONV_SHOW_TOOLBAR);
    Bind(wxEVT_MENU, &CChatBaseDlg::OnVoiceTool, this, ID_CONV_TOOL_VOICE_CHAT);
    // The distance of an id from the start of its range is the index into m_ConferenceNames. The
    // range of unknown senders below works the same way with m_UnknownSenders.
    Bind(wxEVT_MENU, &CChatBaseDlg::OnInviteToConference, this, ID_CONV_CONFERENCE_FIRST, ID_CONV_CONFERENCE_LAST);
    Bind(wxEVT_MENU, &CChatBaseDlg::OnAddTool, this, ID_CONV_TOOL_ADD);
    Bind(wxEVT_MENU, &CChatBaseDlg::OnAddNamed, this, ID_CONV_ADD_NAMED);
    Bind(wxEVT_MENU, &CChatBaseDlg::OnAddUnknownSender, this, ID_CONV_ADD_SENDER_FIRST, ID_CONV_ADD_SENDER_LAST);
    Bind(wxEVT_MENU, &CChatBaseDlg::OnExplainSymbols, this, ID_CONV_EXPLAIN_SYMBOLS);
}

// ---- menus ----

void CChatBaseDlg::InsertMassMessageItem()
{
    wxMenuBar* bar = GetMenuBar();
    wxMenu* first = bar && bar->GetMenuCount() > 0 ? bar->GetMenu(0) : nullptr;
    std::size_t position = 0;
    // Without a menu bar, a first menu or the received-files item in it, there is no place to
    // insert at and the menu stays as it is.
    if (!first || !first->FindChildItem(ID_CONV_RECEIVED_FILES, &position))
        return;
    // With the received-files item at position 5, the separator lands at 6 and the new item at 7.
    // The separator goes in first because position + 2 already counts it.
    first->InsertSeparator(position + 1);
    first->Insert(position + 2, ID_CONV_MASS_MESSAGE, _("&Mass Message..."));
}

void CChatBaseDlg::InsertEditMenu(wxMenuBar* menuBar)
{
    wxMenu* edit = ChatEditMenu();
    std::size_t position = 0;
    // Inserting at the position of Select All pushes that item down, so the separator stands above
    // it.
    if (edit->FindChildItem(ID_CONV_SELECT_ALL, &position))
        edit->InsertSeparator(position);
    menuBar->Insert(kEditMenu, edit, _("&Edit"));
}

// An id may belong to a menu item, to a tool, to both or to neither in a given window. Each side
// is looked up first because wxMenuBar::Enable asserts on an id it cannot find, so callers need
// not know which items and tools the window has.
void CChatBaseDlg::EnableItemOrTool(wxMenuBar* menuBar, int id, bool enable)
{
    if (menuBar && menuBar->FindItem(id))
        menuBar->Enable(id, enable);
    wxToolBar* tools = GetToolBar();
    if (tools && tools->FindById(id))
        tools->EnableTool(id, enable);
}

// Recomputes the states from the preferences, the hooks, the focus and the current contact. The
// order matters for ID_CONV_TOOL_VOICE_SETTINGS: it follows the voice session here, and
// UpdateContactItems may then force it off. Run the other way round, it would come on again
// without a contact.
void CChatBaseDlg::UpdateMenus(wxMenuBar* menuBar)
{
    if (!menuBar)
        return;
    const CPreferenceStore& preferences = m_Client->GetPreferences();
    const CContactWindowServices& contacts = GetContactWindowServices();
    EnableItemOrTool(menuBar, ID_CONV_LOGGING_FOLDER, preferences.m_Logging.IsChatLogging());
    const wxString received = preferences.m_FileTransfer.GetDefaultReceivePath();
    EnableItemOrTool(menuBar, ID_CONV_RECEIVED_FILES, !received.empty() && wxDirExists(received));
    // A hook that is not set counts as no session.
    const bool voiceSession = contacts.m_HasVoiceChatSession && contacts.m_HasVoiceChatSession();
    EnableItemOrTool(menuBar, ID_CONV_VOICE_SETTINGS, voiceSession);
    EnableItemOrTool(menuBar, ID_CONV_TOOL_VOICE_SETTINGS, voiceSession);
    UpdateEditMenu(menuBar);
    UpdateContactItems(menuBar);
    UpdateUnknownSenderItems(menuBar);
    UpdateConferenceItems(menuBar);
    // The menu is looked up by its translated title, so the text here must match the one the menu
    // was given.
    const int window = menuBar->FindMenu(_("Window"));
    if (window != wxNOT_FOUND)
        UpdateWindowMenu(menuBar->GetMenu(static_cast<std::size_t>(window)), m_CloseShortcutFlag);
}

void CChatBaseDlg::UpdateEditMenu(wxMenuBar* menuBar)
{
    // With the focus outside this window's text controls, text is null and all the edit commands
    // go off. In a read-only control only Copy and Select All can stay on, as the others need
    // editable.
    wxTextCtrl* text = GetFocusedTextCtrl();
    const bool editable = text && text->IsEditable();
    EnableItemOrTool(menuBar, ID_CONV_UNDO, editable && text->CanUndo());
    EnableItemOrTool(menuBar, ID_CONV_REDO, editable && text->CanRedo());
    EnableItemOrTool(menuBar, ID_CONV_CUT, editable && text->CanCut());
    EnableItemOrTool(menuBar, ID_CONV_COPY, text && text->CanCopy());
    EnableItemOrTool(menuBar, ID_CONV_PASTE, editable && text->CanPaste());
    // CanCopy serves as the test for a selection, without which there is nothing to clear.
    EnableItemOrTool(menuBar, ID_CONV_CLEAR_SELECTION, editable && text->CanCopy());
    EnableItemOrTool(menuBar, ID_CONV_SELECT_ALL, text && !text->IsEmpty());
}

// Works in layers in which a later call overrides an earlier one. With a contact, the commands
// first all go on; then single ones are narrowed by the connection, the detached state and voice
// chats; last, without a contact or with the system contact, they go off. EnableItemOrTool just
// sets the value it is given, so moving a step changes the result.
void CChatBaseDlg::UpdateContactItems(wxMenuBar* menuBar)
{
    const CContactWindowServices& contacts = GetContactWindowServices();
    const CConversationWindowServices& windows = GetConversationWindowServices();
    const ContactPtr contact = GetCurrentContact();
    const bool self = contact && IsOwnContact(*m_Client, *contact);
    const bool unreachable = contact && IsPeerUnreachable(m_Client, contact.get());
    if (contact) {
        for (int id : kContactItems)
            EnableItemOrTool(menuBar, id, true);
        for (int id : kContactTools)
            EnableItemOrTool(menuBar, id, true);
        const bool connected = IsPeerConnected(m_Client, contact.get());
        // For a contact other than the own one, Reset needs a peer that is connected or marked
        // unreachable, and Disable needs one that is not marked. An unreachable peer therefore
        // offers only Reset, one neither connected nor marked offers only Disable, and a connected
        // one that is not marked offers both.
        EnableItemOrTool(menuBar, ID_CONV_RESET_CONNECTION, !self && (connected || unreachable));
        EnableItemOrTool(menuBar, ID_CONV_DISABLE_DIRECT, !self && !unreachable);
        EnableItemOrTool(menuBar, ID_CONV_CONQUEST, !self);
    }
    // Has to follow the loops above, which switched directory info on whether or not the account
    // is detached.
    EnableItemOrTool(menuBar, ID_CONV_DIRECTORY_INFO, !m_Client->IsDetached() && contact);
    EnableItemOrTool(menuBar, ID_CONV_TOOL_DIRECTORY_INFO, !m_Client->IsDetached() && contact);
    const bool voiceActive = windows.m_IsVoiceChatActive && windows.m_IsVoiceChatActive();
    const bool voiceWithContact = contact && contacts.m_IsVoiceChatWith && contacts.m_IsVoiceChatWith(*m_Client, contact);
    // The menu item can only start a chat, so it is off while one is active with anyone. The tool
    // can hang up as well, so it stays on during a chat with this contact and goes off when the
    // chat is with someone else or the contact is unreachable.
    EnableItemOrTool(menuBar, ID_CONV_VOICE_CHAT, !voiceActive && contact);
    EnableItemOrTool(menuBar, ID_CONV_TOOL_VOICE_CHAT,
                     !(contact && unreachable) && !(voiceActive && !voiceWithContact));
    wxToolBar* tools = GetToolBar();
    // The tool looks pressed only during a chat with this contact. Setting it on each refresh also
    // releases a tool that a click pressed down without a chat starting.
    if (tools && tools->FindById(ID_CONV_TOOL_VOICE_CHAT))
        tools->ToggleTool(ID_CONV_TOOL_VOICE_CHAT, voiceActive && voiceWithContact);

    // An ordinary contact keeps the states set so far; what follows is for no contact or the
    // system contact.
    if (contact && contact->GetUserId() != CConversationModel::SystemContactId)
        return;
    for (int id : kContactItems)
        EnableItemOrTool(menuBar, id, false);
    for (int id : kContactTools)
        EnableItemOrTool(menuBar, id, false);
    // These ids are in neither array, so the loops above do not reach them.
    for (int id : {ID_CONV_TOOL_VOICE_CHAT, ID_CONV_TOOL_VOICE_SETTINGS, ID_CONV_CONQUEST})
        EnableItemOrTool(menuBar, id, false);
    if (tools && tools->FindById(ID_CONV_TOOL_VOICE_CHAT))
        tools->ToggleTool(ID_CONV_TOOL_VOICE_CHAT, false);
}

void CChatBaseDlg::UpdateUnknownSenderItems(wxMenuBar* menuBar)
{
    // Position 3 exists only in a bar with at least four menus.
    if (menuBar->GetMenuCount() <= kActionsMenu)
        return;
    wxMenu* actions = menuBar->GetMenu(kActionsMenu);
    // Buzz and Conquest are not in every Actions menu, so they are counted only where present.
    // Whatever lies beyond this count is taken for a sender item of the last refresh. A new
    // permanent item must therefore be included in the count, or the loop below removes one item
    // too many.
    const std::size_t fixed = ActionsFixedItems + (actions->FindChildItem(ID_CONV_BUZZ) ? 1 : 0) +
                              (actions->FindChildItem(ID_CONV_CONQUEST) ? 1 : 0);
    // Destroy deletes the item along with its entry, whereas Remove would only detach it and leave
    // it to the caller.
    while (actions->GetMenuItemCount() > fixed)
        actions->Destroy(actions->FindItemByPosition(actions->GetMenuItemCount() - 1));

    const CContactList& list = m_Client->GetContactList();
    std::vector<std::string> remaining;
    // Drops the senders who have become regular contacts by now; unknown and temporary ones stay.
    // If Ann is regular, Bob temporary and Cy not in the list, Bob and Cy remain at indices 0 and
    // 1.
    for (const std::string& name : m_UnknownSenders) {
        const ContactPtr known = list.FindContactByAlias(name, true);
        if (known && !known->IsTemporary())
            continue;
        remaining.push_back(name);
    }
    m_UnknownSenders = remaining;
    // The offset of an item's id must equal the index of its name, because OnAddUnknownSender
    // finds the name that way. Names beyond the id range stay in m_UnknownSenders without an item,
    // and OnAddTool can still reach the last of them.
    for (std::size_t index = 0; index < m_UnknownSenders.size() && static_cast<int>(index) < kAddSenderItems;
         ++index) {
        const wxString name = wxString::FromUTF8(m_UnknownSenders[index]);
        actions->Append(ID_CONV_ADD_SENDER_FIRST + static_cast<int>(index), wxString::Format(_("Add %s"), name),
                        name);
    }
}

void CChatBaseDlg::UpdateConferenceItems(wxMenuBar* menuBar)
{
    // The conferences go into the submenu of the invite item; in a window without that item or
    // submenu there is nothing to refresh.
    wxMenuItem* item = menuBar->FindItem(ID_CONV_INVITE);
    wxMenu* invite = item ? item->GetSubMenu() : nullptr;
    if (!invite)
        return;
    // "&New Conference..." and a separator stay.
    while (invite->GetMenuItemCount() > 2)
        invite->Destroy(invite->FindItemByPosition(invite->GetMenuItemCount() - 1));
    const auto& open = GetConversationWindowServices().m_GetOpenConferences;
    // Kept as a member because OnInviteToConference turns an item's id back into a name with it.
    // Without the hook the list is empty, and the old items are gone already.
    m_ConferenceNames = open ? open(*m_Client) : std::vector<std::string>();
    // Keeps names and ids paired: with room for 10 ids and 12 open conferences, the last two would
    // not be offered.
    if (m_ConferenceNames.size() > static_cast<std::size_t>(kConferenceItems))
        m_ConferenceNames.resize(kConferenceItems);
    for (std::size_t index = 0; index < m_ConferenceNames.size(); ++index)
        invite->Append(ID_CONV_CONFERENCE_FIRST + static_cast<int>(index),
                       wxString::FromUTF8(m_ConferenceNames[index]));
}

// ---- tool bar ----

void CChatBaseDlg::RebuildToolbar()
{
    // CreateToolBar asserts when the frame still has a tool bar, so the old one is detached and
    // destroyed before a new one is made. When the preference is off, the method ends up just
    // removing the bar.
    if (wxToolBar* old = GetToolBar()) {
        SetToolBar(nullptr);
        old->Destroy();
    }
    const CPreferenceStore& preferences = m_Client->GetPreferences();
    if (preferences.m_Chat.IsShowToolbar()) {
        wxToolBar* tools = CreateToolBar(wxTB_FLAT | wxTB_HORIZONTAL);
        tools->SetToolBitmapSize(wxSize(kToolSide, kToolSide));
        tools->SetMargins(2, 2);
        const CThemePreferences& theme = preferences.m_Theme;
        // The translated label serves as the tool's label, its short help and its long help, and
        // slot selects the bitmap from the theme.
        const auto add = [&](int id, const char* label, int slot, wxItemKind kind = wxITEM_NORMAL) {
            const wxString text = wxGetTranslation(label);
            tools->AddTool(id, text, theme.GetBitmap(slot), wxNullBitmap, kind, text, text);
        };
        add(ID_CONV_TOOL_ADD, "Add Contact / Group", 72);
        add(ID_CONV_TOOL_PREFERENCES, "Preferences", 69);
        add(ID_CONV_TOOL_FILE_MANAGER, "File Transfer Manager", 38);
        tools->AddSeparator();
        add(ID_CONV_TOOL_WHITEBOARD, "Whiteboard", 59);
        // View Log appears once in either layout: here when the window is not private, and after
        // View Status/Profile when it is.
        if (!IsPrivate()) {
            add(ID_CONV_TOOL_VIEW_LOG, "View Log", 66);
            tools->AddSeparator();
        }
        add(ID_CONV_TOOL_SEND_FILE, "Send File", 35);
        // A check tool, so that UpdateContactItems can show a running chat as pressed. Other
        // windows lack it, which is why that method looks the tool up before toggling it.
        if (IsPrivate())
            add(ID_CONV_TOOL_VOICE_CHAT, "Voice Chat", 46, wxITEM_CHECK);
        add(ID_CONV_TOOL_SHARED_FILES, "Shared Files", 41);
        tools->AddSeparator();
        add(ID_CONV_TOOL_STATUS_PROFILE, "View Status/Profile", 53);
        if (IsPrivate())
            add(ID_CONV_TOOL_VIEW_LOG, "View Log", 66);
        add(ID_CONV_TOOL_DIRECTORY_INFO, "Directory Info", 56);
        // Realize has to come after the last tool is added, since it is what lays the tools out.
        tools->Realize();
    }
    Layout();
    // Check only sets the mark and sends no menu event, so this does not lead back into
    // OnShowToolbar.
    if (wxMenuBar* bar = GetMenuBar(); bar && bar->FindItem(ID_CONV_SHOW_TOOLBAR))
        bar->Check(ID_CONV_SHOW_TOOLBAR, preferences.m_Chat.IsShowToolbar());
    SendSizeEvent();
}

// ---- edit ----

wxTextCtrl* CChatBaseDlg::GetFocusedTextCtrl() const
{
    wxWindow* focus = wxWindow::FindFocus();
    // FindFocus can return null, and dynamic_cast passes that through, so no focus and focus on
    // another kind of control both end in nullptr.
    auto* text = dynamic_cast<wxTextCtrl*>(focus);
    // Only the text controls of this window.
    return text && wxGetTopLevelParent(text) == this ? text : nullptr;
}

void CChatBaseDlg::CopySelectionToClipboard(wxTextCtrl& control)
{
    const wxString selection = control.GetStringSelection();
    if (wxTheClipboard->Open()) {
        // The clipboard takes ownership of the data object, so it must not be deleted here. Close
        // has to follow a successful Open, or the clipboard stays locked for other programs.
        wxTheClipboard->SetData(new wxTextDataObject(selection));
        wxTheClipboard->Close();
    }
    if (!selection.empty())
        SetStatusText(_("Selection copied to the clipboard"));
}

void CChatBaseDlg::AutoCopySelection(wxTextCtrl& control)
{
    // Returning on an empty selection keeps what the clipboard held before.
    if (control.GetStringSelection().empty() || !m_Client->GetPreferences().m_Chat.IsAutoCopy())
        return;
    CopySelectionToClipboard(control);
    FocusInput();
}

void CChatBaseDlg::OnEditCommand(wxCommandEvent& event)
{
    wxTextCtrl* text = GetFocusedTextCtrl();
    if (!text)
        return;
    // The conditions of UpdateEditMenu are tested again because the menu shows the state of its
    // last refresh, and the focus, the selection or the text may have changed since.
    const bool editable = text->IsEditable();
    switch (event.GetId()) {
    case ID_CONV_UNDO:
        if (editable && text->CanUndo())
            text->Undo();
        break;
    case ID_CONV_REDO:
        if (editable && text->CanRedo())
            text->Redo();
        break;
    case ID_CONV_CUT:
        if (editable && text->CanCut())
            text->Cut();
        break;
    case ID_CONV_COPY:
        // Goes through CopySelectionToClipboard and not wxTextCtrl::Copy, so that the status bar
        // confirms the copy.
        if (text->CanCopy())
            CopySelectionToClipboard(*text);
        break;
    case ID_CONV_PASTE:
        if (editable && text->CanPaste())
            text->Paste();
        break;
    case ID_CONV_CLEAR_SELECTION:
        if (editable && text->CanCopy()) {
            long from = 0;
            long to = 0;
            // The end of the selection is the position after its last character: with "world"
            // selected in "hello world" this gives 6 and 11, and Remove deletes that span. Unlike
            // Cut, this leaves the clipboard alone.
            text->GetSelection(&from, &to);
            text->Remove(from, to);
        }
        break;
    case ID_CONV_SELECT_ALL:
        if (!text->IsEmpty())
            text->SelectAll();
        break;
    default:
        break;
    }
}

// ---- commands ----

void CChatBaseDlg::OnAccountCommand(wxCommandEvent& event)
{
    // None of these commands needs a contact. Those that open other windows go through hooks in
    // the two service tables, and a hook that is not set makes the command do nothing.
    CClientCore& account = *m_Client;
    const CContactWindowServices& contacts = GetContactWindowServices();
    const CConversationWindowServices& windows = GetConversationWindowServices();
    switch (event.GetId()) {
    case ID_CONV_VOICE_SETTINGS:
        if (windows.m_ShowVoiceSettings)
            windows.m_ShowVoiceSettings(account, this);
        break;
    case ID_CONV_NEW_CONFERENCE:
    case ID_CONV_TOOL_CONFERENCE:
        // Passes no contact, whereas ID_CONV_INVITE_NEW in OnContactCommand calls the same hook
        // with the current one.
        if (windows.m_CreateConference)
            windows.m_CreateConference(account, nullptr, this);
        break;
    case ID_CONV_FILE_MANAGER:
    case ID_CONV_TOOL_FILE_MANAGER:
        if (contacts.m_ShowFileTransferManager)
            contacts.m_ShowFileTransferManager(account);
        break;
    case ID_CONV_URL_HISTORY:
        if (windows.m_ShowUrlHistory)
            windows.m_ShowUrlHistory(account, std::string(), this);
        break;
    case ID_CONV_EVENT_LOG:
        if (windows.m_ShowEventLog)
            windows.m_ShowEventLog(account, this);
        break;
    case ID_CONV_LOG_VIEWER:
        if (contacts.m_ShowLogViewer)
            contacts.m_ShowLogViewer(account, this);
        break;
    case ID_CONV_LOGGING_FOLDER: {
        const wxString folder = wxString::FromUTF8(GetAccountLogFolder(account));
        // UpdateMenus enables this item by the logging preference alone, so whether the folder
        // exists is tested only here.
        if (!folder.empty() && wxDirExists(folder))
            account.GetPreferences().m_Helpers.OpenInFileShell(folder, this);
        break;
    }
    case ID_CONV_RECEIVED_FILES: {
        const wxString folder = account.GetPreferences().m_FileTransfer.GetDefaultReceivePath();
        // UpdateMenus made the same test, but the folder may have been removed since that refresh.
        if (!folder.empty() && wxDirExists(folder))
            account.GetPreferences().m_Helpers.OpenInFileShell(folder, this);
        break;
    }
    case ID_CONV_MASS_MESSAGE:
        if (contacts.m_ShowMassMessage)
            contacts.m_ShowMassMessage(account, this);
        break;
    case ID_CONV_ICON_PREFERENCES:
        if (contacts.m_ShowContactIconPreferences)
            contacts.m_ShowContactIconPreferences(account, this);
        break;
    case ID_CONV_CLEAR:
        if (CChatTextCtrl* display = GetCurrentDisplay()) {
            // The text and m_RecentLength are cleared together, so that the length does not go on
            // describing text that is gone.
            display->Clear();
            m_RecentLength = 0;
        }
        break;
    case ID_CONV_DISABLE_MACROS:
        m_MacrosDisabled = event.IsChecked();
        break;
    case ID_CONV_ADD_CONTACT:
        // Hands over m_Owner, as OnAddTool does, and not this window, so the dialog is not tied to
        // the conversation it was opened from.
        if (contacts.m_ShowAddContact)
            contacts.m_ShowAddContact(account, m_Owner);
        break;
    case ID_CONV_ALWAYS_ON_TOP:
        SetAlwaysOnTop(event.IsChecked());
        break;
    case ID_CONV_CLOSE:
        // Close sends a close event, which a handler may veto, and does not delete the window
        // outright.
        Close();
        break;
    default:
        break;
    }
}

void CChatBaseDlg::OnContactCommand(wxCommandEvent& event)
{
    // The local ContactPtr keeps the whole command on one contact, even if the current one changes
    // while a hook runs.
    const ContactPtr contact = GetCurrentContact();
    if (!contact)
        return;
    CClientCore& account = *m_Client;
    const CContactWindowServices& contacts = GetContactWindowServices();
    const CConversationWindowServices& windows = GetConversationWindowServices();
    switch (event.GetId()) {
    case ID_CONV_INVITE_NEW:
        if (windows.m_CreateConference)
            windows.m_CreateConference(account, contact, this);
        break;
    case ID_CONV_VIEW_LOG:
    case ID_CONV_TOOL_VIEW_LOG:
        ViewConversationLog(account, contact, this);
        break;
    case ID_CONV_STATUS_PROFILE:
    case ID_CONV_TOOL_STATUS_PROFILE:
        if (contacts.m_ShowStatusProfile)
            contacts.m_ShowStatusProfile(account, contact, this);
        break;
    case ID_CONV_DIRECTORY_INFO:
    case ID_CONV_TOOL_DIRECTORY_INFO:
        if (contacts.m_ShowDirectoryInfo)
            contacts.m_ShowDirectoryInfo(account, contact, this);
        break;
    case ID_CONV_CONTACT_URLS:
    case ID_CONV_TOOL_CONTACT_URLS:
        // The same hook as for ID_CONV_URL_HISTORY, here given the alias of the contact.
        if (windows.m_ShowUrlHistory)
            windows.m_ShowUrlHistory(account, contact->GetAlias(), this);
        break;
    case ID_CONV_SEND_FILE:
    case ID_CONV_TOOL_SEND_FILE:
        if (contacts.m_SendFile)
            contacts.m_SendFile(account, contact, this);
        break;
    case ID_CONV_SHARED_FILES:
    case ID_CONV_TOOL_SHARED_FILES:
        if (contacts.m_ShowSharedFiles)
            contacts.m_ShowSharedFiles(account, contact, this);
        break;
    case ID_CONV_VOICE_CHAT:
        if (contacts.m_StartVoiceChat)
            contacts.m_StartVoiceChat(account, contact, this);
        break;
    case ID_CONV_CONFERENCE_LIST:
        if (contacts.m_ShowConferenceList)
            contacts.m_ShowConferenceList(account, contact, this);
        break;
    case ID_CONV_CONQUEST:
        if (contacts.m_StartConquestGame)
            contacts.m_StartConquestGame(account, contact, this);
        break;
    case ID_CONV_RESET_CONNECTION:
        DropPeerConnection(&account, contact.get());
        break;
    case ID_CONV_DISABLE_DIRECT:
        AbortPeerConnection(&account, contact);
        break;
    default:
        break;
    }
}

void CChatBaseDlg::OnShowStatusBar(wxCommandEvent& event)
{
    const bool show = event.IsChecked();
    const int height = m_StatusBar->GetSize().GetHeight();
    // If the bar already has the wanted state, going on would grow or shrink the frame by its
    // height once more.
    if (show == m_StatusBar->IsShown())
        return;
    // The size is read before the bar changes. With a frame 600 high and a bar of 20, showing the
    // bar gives 620 and hiding it 580.
    const wxSize size = GetSize();
    m_StatusBar->Show(show);
    // The client area keeps its size: the frame grows or shrinks by the bar.
    SetSize(size.GetWidth(), size.GetHeight() + (show ? height : -height));
    m_Client->GetPreferences().m_Chat.m_ShowStatusBar = show;
    SendSizeEvent();
}

void CChatBaseDlg::OnShowToolbar(wxCommandEvent& event)
{
    // Stored before the rebuild, because RebuildToolbar reads this preference to decide whether to
    // create a bar.
    m_Client->GetPreferences().m_Chat.m_ShowToolbar = event.IsChecked();
    RebuildToolbar();
}

void CChatBaseDlg::OnVoiceTool(wxCommandEvent& event)
{
    const ContactPtr contact = GetCurrentContact();
    if (!contact)
        return;
    const CContactWindowServices& contacts = GetContactWindowServices();
    const CConversationWindowServices& windows = GetConversationWindowServices();
    const bool active = windows.m_IsVoiceChatActive && windows.m_IsVoiceChatActive();
    // The click has already toggled the tool, so IsChecked tells the state the user wants: down
    // starts a chat, up hangs up. Nothing starts while any voice chat is active, and hanging up
    // requires the chat to be with this contact, so releasing the tool cannot end a chat with
    // somebody else.
    if (event.IsChecked()) {
        if (!active && contacts.m_StartVoiceChat)
            contacts.m_StartVoiceChat(*m_Client, contact, this);
    } else if (contacts.m_IsVoiceChatWith && contacts.m_IsVoiceChatWith(*m_Client, contact) &&
               contacts.m_HangUpVoiceChat) {
        contacts.m_HangUpVoiceChat(*m_Client);
    }
}

void CChatBaseDlg::OnInviteToConference(wxCommandEvent& event)
{
    const ContactPtr contact = GetCurrentContact();
    // The id two above the first one gives index 2, the third name. The check against
    // m_ConferenceNames below ignores an id that has no name in the list of the last refresh.
    const auto index = static_cast<std::size_t>(event.GetId() - ID_CONV_CONFERENCE_FIRST);
    const auto& invite = GetConversationWindowServices().m_InviteToConference;
    if (contact && invite && index < m_ConferenceNames.size())
        invite(*m_Client, m_ConferenceNames[index], contact);
}

// Chooses what to add from the current contact. The system contact with unknown senders waiting
// leads to the last name in that list, and a temporary contact to its own username. In the
// remaining cases, such as a regular contact or none, the general add-contact window opens.
void CChatBaseDlg::OnAddTool(wxCommandEvent&)
{
    const ContactPtr contact = GetCurrentContact();
    const bool system = contact && contact->GetUserId() == CConversationModel::SystemContactId;
    if (system && !m_UnknownSenders.empty()) {
        AddContactByName(m_UnknownSenders.back());
        return;
    }
    if (contact && !system && contact->IsTemporary()) {
        AddContactByName(contact->GetUsername());
        return;
    }
    if (const auto& show = GetContactWindowServices().m_ShowAddContact)
        show(*m_Client, m_Owner);
}

void CChatBaseDlg::OnAddNamed(wxCommandEvent&)
{
    // A true result from RefuseWhileDetached means the command stops here.
    if (!RefuseWhileDetached())
        AddContactByName(m_AddName);
}

void CChatBaseDlg::OnAddUnknownSender(wxCommandEvent& event)
{
    const auto index = static_cast<std::size_t>(event.GetId() - ID_CONV_ADD_SENDER_FIRST);
    // The index is tested first, so an item without a name returns before RefuseWhileDetached is
    // called.
    if (index >= m_UnknownSenders.size() || RefuseWhileDetached())
        return;
    // Only the name being added is trimmed; the list keeps the original text, which
    // UpdateUnknownSenderItems goes on comparing with the contacts' aliases.
    AddContactByName(Trimmed(m_UnknownSenders[index]).utf8_string());
}

void CChatBaseDlg::OnExplainSymbols(wxCommandEvent&)
{
    // The dialog lives on the stack, so ShowChatModal must not return before it is closed. The
    // focus goes to the input only after that.
    CChatStatusBarHelpDlg dialog(this, *m_Client);
    ShowChatModal(dialog);
    FocusInput();
}
