#pragma once
// What the contact list's windows (main window, contact tree, tray menus) need of the folders
// built after this one: conversations and conferences, file transfer, voice, the game and the
// preferences window, and the windows of this folder that land later. Each of those folders
// installs its entries at start-up (app/ClientApp.cpp), before any login; tests install fakes.
//
// Contract, the same for every entry:
//  - Main thread only.
//  - An absent entry does nothing (a question is answered "no", an open answers "no window").
//  - Contacts are passed as ContactPtr; an entry that keeps one keeps the pointer, never a raw
//    CContact*. Texts are UTF-8.
//  - `parent` is the window that asked (usually the account's main window); it may be null.
#include "session/Contact.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CClientCore;
class CXmlDocument;
class wxWindow;

struct CContactWindowServices
{
    // ---- Conversations (the conversation facade) ----
    // Opens or finds the contact's conversation; `show` makes a new window visible,
    // `userOpened` means the user asked for it. True when a window resulted.
    std::function<bool(CClientCore& account, const ContactPtr& contact, bool show, bool userOpened, wxWindow* owner)>
        m_OpenConversation;
    // Writes the presence line into the contact's open conversation (or only refreshes its icons).
    std::function<void(CClientCore& account, const ContactPtr& contact, bool withText)> m_NotifyConversationPresence;
    std::function<void(CClientCore& account, bool show)> m_ShowConversationWindows;
    std::function<void(CClientCore& account)> m_DestroyConversationWindows;
    // Every open conversation sends the status notice "nomore".
    std::function<void(CClientCore& account)> m_SendNoMoreToConversations;
    // A contact's data changed (alias restored or renamed): EVT_CONTACT_CHANGED with its user id
    // to its conversation and to every conference window of the account.
    std::function<void(CClientCore& account, std::int32_t contactId)> m_NotifyContactChanged;
    // A group was renamed: EVT_CONTACT_RENAMED with a local "GroupRename" document
    // ("OldName", "NewName") to every conference window of the account.
    std::function<void(CClientCore& account, const std::string& oldName, const std::string& newName)>
        m_NotifyGroupRenamed;

    // ---- Conferences ----
    std::function<void(CClientCore& account, wxWindow* parent)> m_CreateConference;
    // Invites the contacts to a conference (a new one, or an open one the user picks).
    std::function<void(CClientCore& account, const std::vector<ContactPtr>& contacts, wxWindow* parent)>
        m_InviteToConference;
    // Asks the contact for its open conferences (the conference list window).
    std::function<void(CClientCore& account, const ContactPtr& contact, wxWindow* parent)> m_ShowConferenceList;
    std::function<void(CClientCore& account)> m_DestroyConferenceWindows;
    // Names of the account's open conferences (the tree's "&Invite to Conference" items), and
    // inviting contacts into the one of that name.
    std::function<std::vector<std::string>(CClientCore& account)> m_GetConferenceNames;
    std::function<void(CClientCore& account, const std::string& conference, const std::vector<ContactPtr>& contacts)>
        m_InviteToNamedConference;

    // ---- Logs, URL history, mass message, interface wizard ----
    // The contact's conversation log in the user's chosen viewer.
    std::function<void(CClientCore& account, const ContactPtr& contact, wxWindow* parent)> m_ViewConversationLog;
    // The log viewer on the account's log folder.
    std::function<void(CClientCore& account, wxWindow* parent)> m_ShowLogViewer;
    std::function<void(CClientCore& account, wxWindow* parent)> m_ShowUrlHistory;
    // The URL History window showing only what came from the contact (by display name).
    std::function<void(CClientCore& account, const std::string& alias, wxWindow* parent)> m_ShowContactUrlHistory;
    std::function<void(CClientCore& account, wxWindow* parent)> m_ShowMassMessage;
    std::function<void(CClientCore& account, wxWindow* parent)> m_ShowInterfaceWizard;

    // ---- File sharing and transfer ----
    // Made hidden when the main window opens, so that incoming files have somewhere to go.
    std::function<void(CClientCore& account)> m_CreateFileTransferManager;
    std::function<void(CClientCore& account)> m_ShowFileTransferManager;
    std::function<void(CClientCore& account)> m_CloseFileTransferManager;
    std::function<void(CClientCore& account)> m_RefreshFileTransferManager;
    // The Preferences window closed: a raised "MaxUploads" or "MaxDownloads" lets waiting
    // transfers go.
    std::function<void(CClientCore& account)> m_FileTransferSettingsChanged;
    // The "Send file to %s" window, with no file chosen yet.
    std::function<void(CClientCore& account, const ContactPtr& contact, wxWindow* parent)> m_SendFile;
    // Files dropped on a contact (full paths).
    std::function<void(wxWindow* parent, CClientCore& account, const ContactPtr& contact,
                       const std::vector<std::string>& files)>
        m_SendDroppedFiles;
    std::function<void(CClientCore& account, const ContactPtr& contact, wxWindow* parent)> m_ShowSharedFiles;

    // ---- Voice (one voice chat in the whole program) ----
    std::function<bool()> m_HasVoiceChatSession;
    std::function<void()> m_RaiseVoiceChatDlg;
    std::function<void(CClientCore& account, const ContactPtr& contact, wxWindow* parent)> m_StartVoiceChat;
    // Hangs up the account's call; false when the account had none to end (a call that another
    // account holds goes on).
    std::function<bool(CClientCore& account)> m_HangUpVoiceChat;
    std::function<bool(CClientCore& account, const ContactPtr& contact)> m_IsVoiceChatWith;

    // ---- Game ----
    std::function<void(CClientCore& account, const ContactPtr& contact, wxWindow* parent)> m_StartConquestGame;
    std::function<void(CClientCore& account)> m_CloseConquestGames;

    // ---- Preferences window (showing it is CAccountServices::m_ShowPreferences) ----
    std::function<void(CClientCore& account, wxWindow* parent)> m_ShowAwayPreferences;
    std::function<void(CClientCore& account, wxWindow* parent)> m_ShowContactIconPreferences;
    std::function<void(CClientCore& account)> m_ClosePreferences;

    // ---- Later windows of the contact list ----
    std::function<void(CClientCore& account, wxWindow* parent)> m_ShowAddContact;
    std::function<void(CClientCore& account, wxWindow* parent)> m_ShowUserSearch;
    std::function<void(CClientCore& account, wxWindow* parent)> m_ShowChattyUsers;
    std::function<void(CClientCore& account, const ContactPtr& contact, wxWindow* parent)> m_ShowStatusProfile;
    std::function<void(CClientCore& account, const ContactPtr& contact, wxWindow* parent)> m_ShowDirectoryInfo;
    // The same for a user who need not be a contact (a conference participant): the viewer keeps
    // a record of its own and offers no status/profile.
    std::function<void(CClientCore& account, std::int32_t userId, const std::string& name, wxWindow* parent)>
        m_ShowDirectoryInfoForUser;
    std::function<void(CClientCore& account, wxWindow* parent)> m_ShowEditDirectoryInfo;
    // The away window: show (create when asked), and destroy at log-off.
    std::function<void(CClientCore& account, bool create, bool show)> m_ShowAwayWindow;
    std::function<void(CClientCore& account)> m_DestroyAwayWindow;
    // The away message editor: a new custom away message (the tree's custom-away forms), or
    // editing the saved one with that title.
    std::function<void(CClientCore& account, wxWindow* parent, const std::string& title)> m_ShowAwayMessageEditor;
    // The editor in its "Edit Away Message" form with these texts. Both forms hand their result
    // to `parent` as EVT_AWAY_MESSAGES_CHANGED (ContactWindowEvents.h).
    std::function<void(CClientCore& account, wxWindow* parent, const std::string& title, const std::string& text)>
        m_EditAwayMessage;
    // The alert settings of a contact, or of a group (null contact, group name).
    std::function<void(CClientCore& account, const ContactPtr& contact, const std::string& groupName, wxWindow* parent)>
        m_ShowContactAlertSettings;
    // A presence notice's custom alert (sound, window) for the contact; `kind` is the notice type.
    std::function<void(CClientCore& account, const ContactPtr& contact, int kind)> m_DispatchContactAlert;
};

CContactWindowServices& GetContactWindowServices();
