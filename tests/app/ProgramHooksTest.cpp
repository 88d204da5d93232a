// The program's services tables after start-up, as app/ProgramSubsystems.cpp fills them: every
// hook the running program calls is filled by a subsystem, or left empty only where its
// declaration gives the program's own default (the real dialog, the system's resolver, the
// session's own handling). A hook that only tests fill is a feature no user reaches, or worse, a
// call into an empty function; this test names each one.
#include "app/ProgramSubsystems.h"

#include "contacts/BuddyListDlg.h"
#include "contacts/ContactAlertDlg.h"
#include "contacts/ContactWindowServices.h"
#include "contacts/RoutingServerLink.h"
#include "contacts/StatusProfileDlg.h"
#include "contacts/UserSearchEnvironment.h"
#include "conversations/ChatPasswordDlg.h"
#include "conversations/ChatWindowPlatform.h"
#include "conversations/ConferenceSeams.h"
#include "conversations/ConversationFacade.h"
#include "conversations/ConversationLogOpening.h"
#include "conversations/ConversationWindowServices.h"
#include "core/AccountServices.h"
#include "core/ChatTextCtrl.h"
#include "core/NotifyPopup.h"
#include "peer/DirectConnectionServices.h"
#include "peer/KeyWindows.h"
#include "preferences/PreferencesPickers.h"
#include "preferences/PreferencesPrompts.h"
#include "session/AppServices.h"
#include "session/ClientCore.h"
#include "session/DispatchHandlers.h"
#include "session/LoginFrame.h"
#include "session/ServerNotices.h"
#include "session/SessionServices.h"
#include "transfer/TransferPlatform.h"
#include "voice/VoiceServices.h"
#include "whiteboard/WhiteboardPlatform.h"


#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

namespace {

// One row of the check: what HOOK, SETTING or Single records about a member while ProgramTables
// reads the live object. The test adds up m_Size over the rows of a table, and looks at the name
// and at m_Filled only for rows that are hooks.
struct Member
{
    // The spelling of the member as the macro turned it into a string literal, so the pointer
    // stays valid however often the row is copied. It is empty for a hook that stands alone, and
    // NameOf relies on that.
    const char* m_Name;
    // Decides whether the emptiness check applies. A setting has this false and still counts
    // towards the size of its table.
    bool m_IsHook;
    // A snapshot taken when the row is built; a hook filled or cleared afterwards does not change
    // it. For a setting it is false and means nothing, since the test skips settings before
    // reading it.
    bool m_Filled;
    // The size of the member itself, not of anything it points to or owns, so that it can be
    // compared with the sizeof of the struct around it.
    std::size_t m_Size;
};

// A hook is a std::function, or a pointer or optional that stands for one. A setting is any other
// member, listed only so that the sizes add up: a member added to a table and not listed here
// fails the test instead of going unchecked.
#define HOOK(table, member)                                                                                            \
    Member                                                                                                             \
    {                                                                                                                  \
#member, true, static_cast < bool>((table).member), sizeof((table).member)                                     \
    }
// Unlike HOOK, this never converts the member to bool, so it takes members of types that have no
// such conversion, among them whole nested tables. The size must still be right, or the sum for
// the table is off.
#define SETTING(table, member)                                                                                         \
    Member                                                                                                             \
    {                                                                                                                  \
#member, false, false, sizeof((table).member)                                                                  \
    }

// A services table with its rows. The test compares m_Size with the sum of the row sizes, which
// can match only while the struct has no padding and no virtual functions: a lone bool after
// members aligned to 8 bytes would leave the sum short by the padding.
struct Table
{
    // The prefix of every hook name in this table. It has to agree letter for letter with the
    // prefix used in kDefaults, because the two are matched as plain strings.
    std::string m_Name;
    // The sizeof of the whole struct, taken by the compiler and independent of the rows, which is
    // what makes it a check on them.
    std::size_t m_Size;
    // One row for each member, in any order, since only the sum and the names matter. A member
    // listed twice pushes the sum above m_Size and fails just as a forgotten one does.
    std::vector<Member> m_Members;
};

// The second argument is there only to deduce T, so its value is never read here; the rows were
// already built from the same object by the macros. Passing a different object than the rows use
// would compare the sizes of two unrelated types.
template <class T> Table Describe(const char* name, const T&, std::vector<Member> members)
{
    // sizeof(T) is the size of the declared type of the reference, without the memory its members
    // own elsewhere.
    return {name, sizeof(T), std::move(members)};
}

// Wraps a hook that belongs to no struct as a table of one row, so that the test loop needs no
// special case for it.
template <class Function> Table Single(const char* name, const Function& hook)
{
    // Both sizes are sizeof(Function), so the size check holds by construction and only the
    // emptiness check says something. The empty member name makes NameOf return the name of the
    // table alone.
    return {name, sizeof(Function), {Member{"", true, static_cast<bool>(hook), sizeof(Function)}}};
}

// Reads each table through its accessor at the moment of the call, so InstallProgramSubsystems has
// to run first; before it, hooks that it fills would be recorded as empty. A new services table is
// covered only once it has a block here.
std::vector<Table> ProgramTables()
{
    // Each block below has a scope of its own, which lets every table be called t and keeps the
    // macro rows short. The stringized part is the member alone, so the name t never shows up in a
    // message.
    std::vector<Table> tables;
    {
        // Three of these may be empty by kDefaults: m_HandleServerNotice, m_FetchOfflineMessages
        // and m_FindLanAddress. The others have to be filled by a subsystem.
        const CSessionServices& t = GetSessionServices();
        tables.push_back(
            Describe("CSessionServices", t,
                     {HOOK(t, m_CreateDirectConnection), HOOK(t, m_StartPeerListener), HOOK(t, m_StopPeerListener),
                      HOOK(t, m_LocalPunchPort), HOOK(t, m_PeerConnected), HOOK(t, m_DispatchXmlMessage),
                      HOOK(t, m_HandleServerNotice), HOOK(t, m_FetchOfflineMessages), HOOK(t, m_CountActiveTransfers),
                      HOOK(t, m_CloseTransferConnections), HOOK(t, m_IsVoiceActive), HOOK(t, m_FindLanAddress),
                      HOOK(t, m_UploadContactList), HOOK(t, m_ExpandAwayMessage), HOOK(t, m_PrepareSystemShutdown),
                      HOOK(t, m_FinishSystemShutdown), HOOK(t, m_MakeEncryptionPrompts)}));
    }
    {
        // A worked sum: if a hook takes 32 bytes, these five rows give 160, the same as the
        // struct. A sixth hook in the declaration makes the struct 192, and the test fails until a
        // row for it is added here.
        const CNoticeServices& t = GetNoticeServices();
        tables.push_back(
            Describe("CNoticeServices", t,
                     {HOOK(t, m_ReverseConnect), HOOK(t, m_ConnectionClosedNotice), HOOK(t, m_WritePresenceLine),
                      HOOK(t, m_RetryFailedTransfers), HOOK(t, m_LookupUser)}));
    }
    {
        // kDefaults has no entry for this table, so every handler has to be filled. A new handler
        // needs both a row here and a subsystem that fills it.
        const CDispatchHandlers& t = GetDispatchHandlers();
        tables.push_back(Describe("CDispatchHandlers", t,
                                  {HOOK(t, m_RouteConversation),
                                   HOOK(t, m_RouteConferenceEvent),
                                   HOOK(t, m_RouteConferenceListReply),
                                   HOOK(t, m_BroadcastConferenceEvent),
                                   HOOK(t, m_BuildConferenceList),
                                   HOOK(t, m_IsConferenceMember),
                                   HOOK(t, m_IsConferenceGuest),
                                   HOOK(t, m_IsAutoInviteExpected),
                                   HOOK(t, m_OpenConferenceInvitation),
                                   HOOK(t, m_JoinConferenceAsGuest),
                                   HOOK(t, m_RouteStatusProfileReply),
                                   HOOK(t, m_GetGameOpponent),
                                   HOOK(t, m_RouteConquestMessage),
                                   HOOK(t, m_OpenConquestInvitation),
                                   HOOK(t, m_IsVoiceChatActive),
                                   HOOK(t, m_GetVoiceCallId),
                                   HOOK(t, m_IsVoicePeer),
                                   HOOK(t, m_VoiceOnAccepted),
                                   HOOK(t, m_VoiceOnBusy),
                                   HOOK(t, m_VoiceOnDeclined),
                                   HOOK(t, m_VoiceOnStunPort),
                                   HOOK(t, m_VoiceOnVersionMismatch),
                                   HOOK(t, m_OpenVoiceInvitation),
                                   HOOK(t, m_GetSessionKeyText),
                                   HOOK(t, m_DeliverSharedFileList),
                                   HOOK(t, m_IsFileOfferedToPeer),
                                   HOOK(t, m_OfferSharedFile),
                                   HOOK(t, m_OpenSharedFileRequest),
                                   HOOK(t, m_FindSharedFilesBrowser),
                                   HOOK(t, m_FileRequestRefused),
                                   HOOK(t, m_GetKeyAlertSettings),
                                   HOOK(t, m_SetShownKeyNoStore),
                                   HOOK(t, m_ReadStoredPublicKey),
                                   HOOK(t, m_GetPublicKeyPath),
                                   HOOK(t, m_OpenMissingKeyWindow),
                                   HOOK(t, m_OpenReceivedKeyWindow),
                                   HOOK(t, m_OpenIncorrectKeyWindow)}));
    }
    {
        const CAppHandlers& t = GetAppHandlers();
        tables.push_back(Describe("CAppHandlers", t,
                                  {HOOK(t, m_UserActivity), HOOK(t, m_LogOffAllSessions), HOOK(t, m_NetworkStateChange),
                                   HOOK(t, m_CloseDialUpWindow)}));
    }
    {
        const CAccountServices& t = GetAccountServices();
        tables.push_back(Describe("CAccountServices", t,
                                  {HOOK(t, m_FindAccount), HOOK(t, m_FindContact), HOOK(t, m_GetThemeIcons),
                                   HOOK(t, m_ShowAbout), HOOK(t, m_ShowPreferences), HOOK(t, m_OpenLogInViewer)}));
    }
    {
        // No entry of kDefaults excuses a hook of this table either: a window command without a
        // subsystem behind it fails by its name.
        const CContactWindowServices& t = GetContactWindowServices();
        tables.push_back(Describe("CContactWindowServices", t,
                                  {HOOK(t, m_OpenConversation),
                                   HOOK(t, m_NotifyConversationPresence),
                                   HOOK(t, m_ShowConversationWindows),
                                   HOOK(t, m_DestroyConversationWindows),
                                   HOOK(t, m_SendNoMoreToConversations),
                                   HOOK(t, m_NotifyContactChanged),
                                   HOOK(t, m_NotifyGroupRenamed),
                                   HOOK(t, m_CreateConference),
                                   HOOK(t, m_InviteToConference),
                                   HOOK(t, m_ShowConferenceList),
                                   HOOK(t, m_DestroyConferenceWindows),
                                   HOOK(t, m_GetConferenceNames),
                                   HOOK(t, m_InviteToNamedConference),
                                   HOOK(t, m_ViewConversationLog),
                                   HOOK(t, m_ShowLogViewer),
                                   HOOK(t, m_ShowUrlHistory),
                                   HOOK(t, m_ShowContactUrlHistory),
                                   HOOK(t, m_ShowMassMessage),
                                   HOOK(t, m_ShowInterfaceWizard),
                                   HOOK(t, m_CreateFileTransferManager),
                                   HOOK(t, m_ShowFileTransferManager),
                                   HOOK(t, m_CloseFileTransferManager),
                                   HOOK(t, m_RefreshFileTransferManager),
                                   HOOK(t, m_FileTransferSettingsChanged),
                                   HOOK(t, m_SendFile),
                                   HOOK(t, m_SendDroppedFiles),
                                   HOOK(t, m_ShowSharedFiles),
                                   HOOK(t, m_HasVoiceChatSession),
                                   HOOK(t, m_RaiseVoiceChatDlg),
                                   HOOK(t, m_StartVoiceChat),
                                   HOOK(t, m_HangUpVoiceChat),
                                   HOOK(t, m_IsVoiceChatWith),
                                   HOOK(t, m_StartConquestGame),
                                   HOOK(t, m_CloseConquestGames),
                                   HOOK(t, m_ShowAwayPreferences),
                                   HOOK(t, m_ShowContactIconPreferences),
                                   HOOK(t, m_ClosePreferences),
                                   HOOK(t, m_ShowAddContact),
                                   HOOK(t, m_ShowUserSearch),
                                   HOOK(t, m_ShowChattyUsers),
                                   HOOK(t, m_ShowStatusProfile),
                                   HOOK(t, m_ShowDirectoryInfo),
                                   HOOK(t, m_ShowDirectoryInfoForUser),
                                   HOOK(t, m_ShowEditDirectoryInfo),
                                   HOOK(t, m_ShowAwayWindow),
                                   HOOK(t, m_DestroyAwayWindow),
                                   HOOK(t, m_ShowAwayMessageEditor),
                                   HOOK(t, m_EditAwayMessage),
                                   HOOK(t, m_ShowContactAlertSettings),
                                   HOOK(t, m_DispatchContactAlert)}));
    }
    {
        // Some members share their name with hooks in other tables, such as m_CreateConference in
        // CContactWindowServices. They are separate hooks, each filled on its own, and the table
        // prefix keeps them apart in the messages.
        const CConversationWindowServices& t = GetConversationWindowServices();
        tables.push_back(
            Describe("CConversationWindowServices", t,
                     {HOOK(t, m_CreateWhiteboard), HOOK(t, m_PostAwayMessageReceived), HOOK(t, m_AskGroupForContact),
                      HOOK(t, m_MakeContactIconCtrl), HOOK(t, m_AskContactIcon), HOOK(t, m_CreateConference),
                      HOOK(t, m_GetOpenConferences), HOOK(t, m_InviteToConference), HOOK(t, m_ShowVoiceSettings),
                      HOOK(t, m_ShowEventLog), HOOK(t, m_IsVoiceChatActive), HOOK(t, m_ShowUrlHistory)}));
    }
    {
        // m_Single and m_Grouped are tables themselves. Here they count as settings, for their
        // size only, and their hooks are checked in the two blocks that follow; without those
        // blocks an empty hook inside them would go unnoticed.
        const CConversationImplementations& t = GetConversationImplementations();
        tables.push_back(Describe("CConversationImplementations", t,
                                  {SETTING(t, m_Single), SETTING(t, m_Grouped), HOOK(t, m_PostToConferences)}));
    }
    {
        // The name carries the path through the outer table, because m_Single and m_Grouped have
        // the same type. With the type name alone, a failure could not tell which of the two has
        // the empty hook.
        const CConversationWindows& t = GetConversationImplementations().m_Single;
        tables.push_back(
            Describe("CConversationImplementations::m_Single", t,
                     {HOOK(t, m_Open), HOOK(t, m_Find), HOOK(t, m_NotifyPresence), HOOK(t, m_PostMenuRefresh),
                      HOOK(t, m_RefreshToolbars), HOOK(t, m_Destroy), HOOK(t, m_Show), HOOK(t, m_SendNoMore)}));
    }
    {
        // The same rows as for m_Single, since the type is the same: a member added to
        // CConversationWindows has to be listed in both blocks.
        const CConversationWindows& t = GetConversationImplementations().m_Grouped;
        tables.push_back(
            Describe("CConversationImplementations::m_Grouped", t,
                     {HOOK(t, m_Open), HOOK(t, m_Find), HOOK(t, m_NotifyPresence), HOOK(t, m_PostMenuRefresh),
                      HOOK(t, m_RefreshToolbars), HOOK(t, m_Destroy), HOOK(t, m_Show), HOOK(t, m_SendNoMore)}));
    }
    {
        const CConferenceWindowHooks& t = GetConferenceWindowHooks();
        tables.push_back(Describe(
            "CConferenceWindowHooks", t,
            {HOOK(t, m_OpenConference), HOOK(t, m_OpenInvitation), HOOK(t, m_OpenCreate), HOOK(t, m_OpenList)}));
    }
    {
        const CLogViewerWindows& t = GetLogViewerWindows();
        tables.push_back(Describe("CLogViewerWindows", t, {HOOK(t, m_ShowLogViewer)}));
    }
    {
        // Four hooks here have a default: m_EventLog, m_Trace, m_TransferAwaitsReverse and
        // m_MakePortMappingGateway. The rest, the reports of a lost or failed peer among them,
        // must be filled.
        const CDirectConnectionServices& t = GetDirectConnectionServices();
        tables.push_back(Describe(
            "CDirectConnectionServices", t,
            {HOOK(t, m_EventLog), HOOK(t, m_Trace), HOOK(t, m_PeerDisconnected), HOOK(t, m_PeerConnectFailed),
             HOOK(t, m_OfflineSendResult), HOOK(t, m_ShowConnectionInfo), HOOK(t, m_VoiceConnectionState),
             HOOK(t, m_TransferAwaitsReverse), HOOK(t, m_IdentityExchange), HOOK(t, m_MakePortMappingGateway)}));
    }
    {
        // m_Environment is a nested table, counted here by size and opened up in the next block.
        // m_OpenMainWindow, m_ShowMainWindow and m_StartUPnP have no default and must be filled.
        const CLoginFrameServices& t = GetLoginFrameServices();
        tables.push_back(
            Describe("CLoginFrameServices", t,
                     {HOOK(t, m_OpenMainWindow), HOOK(t, m_ShowMainWindow), HOOK(t, m_StartUPnP),
                      HOOK(t, m_AskVerifyPassword), HOOK(t, m_ShowServerSetup), HOOK(t, m_ShowServerUnreachable),
                      HOOK(t, m_IsTrayAvailable), SETTING(t, m_Environment)}));
    }
    {
        // Mostly plain values, which the test does not judge: an unset host or key passes here. Of
        // the three hooks only m_Resolve may be empty, and its full name is
        // CLoginFrameServices::m_Environment::m_Resolve.
        const CClientCoreEnvironment& t = GetLoginFrameServices().m_Environment;
        tables.push_back(Describe("CLoginFrameServices::m_Environment", t,
                                  {SETTING(t, m_Config), SETTING(t, m_PreferenceContext), SETTING(t, m_SettingsFile),
                                   SETTING(t, m_BackupServerHost), HOOK(t, m_Resolve), SETTING(t, m_KnownAddresses),
                                   SETTING(t, m_LoginServerKey), HOOK(t, m_MakeUrlHistory),
                                   HOOK(t, m_EventLogPoster)}));
    }
    {
        // Every hook of this table has an entry in kDefaults, so what the block still guards is
        // the list itself: an unlisted member fails on size, and a renamed one leaves its old
        // default without a hook.
        const CMainWindowEnvironment& t = MainWindowEnvironment();
        tables.push_back(Describe("CMainWindowEnvironment", t,
                                  {HOOK(t, m_ShowInformation), HOOK(t, m_PostToSession), HOOK(t, m_MakeTrayIcon),
                                   HOOK(t, m_IsTrayWorking), HOOK(t, m_ShowLoginWindow), HOOK(t, m_DirectoryExists),
                                   SETTING(t, m_Routing)}));
    }
    {
        // The nested table counted as a setting in the block above. The two timeouts are listed
        // for their size alone, so their values are not checked.
        const CRoutingServerLink::CEnvironment& t = MainWindowEnvironment().m_Routing;
        tables.push_back(
            Describe("CMainWindowEnvironment::m_Routing", t,
                     {HOOK(t, m_Resolve), SETTING(t, m_ConnectTimeout), SETTING(t, m_AnswerTimeout)}));
    }
    {
        const CContactAlertEnvironment& t = ContactAlertEnvironment();
        tables.push_back(Describe("CContactAlertEnvironment", t,
                                  {HOOK(t, m_FindAccount), HOOK(t, m_FindMainWindow), HOOK(t, m_ChooseFile)}));
    }
    {
        // m_Hooks is treated as a single hook: it is tested as a whole for being set, and what it
        // holds is not looked into.
        const CUserSearchEnvironment& t = UserSearchEnvironment();
        tables.push_back(
            Describe("CUserSearchEnvironment", t, {HOOK(t, m_AskText), HOOK(t, m_ShowInformation), HOOK(t, m_Hooks)}));
    }
    {
        const CStatusProfilePeer& t = CStatusProfileDlg::Peer();
        tables.push_back(
            Describe("CStatusProfilePeer", t, {HOOK(t, m_IsConnected), HOOK(t, m_IsUnreachable), HOOK(t, m_Send)}));
    }
    {
        // The table name includes the enclosing class, so the default reads
        // CNotifyPopup::CEnvironment::m_WorkArea. m_OpenConversation has no default and has to be
        // filled.
        const CNotifyPopup::CEnvironment& t = CNotifyPopup::Environment();
        tables.push_back(Describe("CNotifyPopup::CEnvironment", t,
                                  {HOOK(t, m_OpenConversation), HOOK(t, m_WorkArea), SETTING(t, m_SlideMilliseconds),
                                   SETTING(t, m_SecondMilliseconds)}));
    }
    {
        const CChatWindowPlatform& t = GetChatWindowPlatform();
        tables.push_back(
            Describe("CChatWindowPlatform", t,
                     {HOOK(t, m_Now), HOOK(t, m_MakeTimer), HOOK(t, m_MessageBox), HOOK(t, m_ChooseSaveFile),
                      HOOK(t, m_ShowModal), HOOK(t, m_ShowPopup), HOOK(t, m_Send)}));
    }
    {
        const CFileTransferPlatform& t = GetFileTransferPlatform();
        tables.push_back(
            Describe("CFileTransferPlatform", t,
                     {HOOK(t, m_Now), HOOK(t, m_MakeTimer), HOOK(t, m_MessageBox), HOOK(t, m_ChooseOpenFile),
                      HOOK(t, m_ChooseSaveFile), HOOK(t, m_PopupMenu), HOOK(t, m_Send)}));
    }
    {
        // Nothing here has a default, unlike the platform tables for chat windows and file
        // transfers, where each hook may stay empty. An empty dialog or clipboard hook in this
        // table is therefore a failure.
        const CWhiteboardPlatform& t = GetWhiteboardPlatform();
        tables.push_back(
            Describe("CWhiteboardPlatform", t,
                     {HOOK(t, m_FindAccount), HOOK(t, m_MessageBox), HOOK(t, m_AskNumber), HOOK(t, m_ChooseColour),
                      HOOK(t, m_ChooseFont), HOOK(t, m_ChooseFile), HOOK(t, m_PopupMenu), HOOK(t, m_RunParagraphDialog),
                      HOOK(t, m_ClipboardHasPasteable), HOOK(t, m_ClipboardPicture), HOOK(t, m_ClipboardText),
                      HOOK(t, m_WatchClipboard)}));
    }
    {
        const CKeyWindowDialogs& t = GetKeyWindowDialogs();
        tables.push_back(Describe("CKeyWindowDialogs", t,
                                  {HOOK(t, m_AskYesNo), HOOK(t, m_ChooseFolder), HOOK(t, m_ChooseSaveFile),
                                   HOOK(t, m_ChoosePrivateKeyFile), HOOK(t, m_ChooseFileToOpen)}));
    }
    {
        const CPreferencesPickers& t = GetPreferencesPickers();
        tables.push_back(Describe("CPreferencesPickers", t,
                                  {HOOK(t, m_ChooseFont), HOOK(t, m_ChooseColour), HOOK(t, m_ChooseFile)}));
    }
    {
        const CPreferencesPrompts& t = GetPreferencesPrompts();
        tables.push_back(Describe("CPreferencesPrompts", t,
                                  {HOOK(t, m_AskYesNo), HOOK(t, m_ChooseFolder), HOOK(t, m_ChooseExportFile),
                                   HOOK(t, m_ChooseImportFile), HOOK(t, m_PopupMenu)}));
    }
    {
        // The two window hooks and the two thread hooks must be filled. The resolver, the sound
        // devices, the clock and the call holder may be left to their defaults.
        const CVoiceServices& t = GetVoiceServices();
        tables.push_back(Describe("CVoiceServices", t,
                                  {HOOK(t, m_CreateCallWindow), HOOK(t, m_OpenInvitationWindow),
                                   HOOK(t, m_MakeAudioThread), HOOK(t, m_MakeConnectThread), HOOK(t, m_ResolveHost),
                                   HOOK(t, m_QueryAudioDevices), HOOK(t, m_OpenAudioInput), HOOK(t, m_OpenAudioOutput),
                                   HOOK(t, m_Now), HOOK(t, m_FindCallHolder)}));
    }
    // Hooks reached through a function of their own rather than a table. The text given here is
    // the whole name, and kDefaults has to repeat it without any member part.
    tables.push_back(Single("CChatTextCtrl::MenuPopup", CChatTextCtrl::MenuPopup()));
    tables.push_back(Single("PasswordSendAsker", PasswordSendAsker()));
    return tables;
}

// Builds the key that joins the three places a hook is named: the failure message, kDefaults and
// the list the test collects. Changing the format here means changing every entry of kDefaults.
std::string NameOf(const Table& table, const Member& member)
{
    // Tests the first character, which is the terminating zero for a row made by Single. So
    // CVoiceServices with m_Now gives CVoiceServices::m_Now, while PasswordSendAsker stays as it
    // is, without a trailing pair of colons.
    return *member.m_Name ? table.m_Name + "::" + member.m_Name : table.m_Name;
}

// Hooks the program leaves empty on purpose, with what their declaration does instead. Tests put
// their stand-ins here; the program uses the real thing.
struct Default
{
    // The full name exactly as NameOf builds it, with the path through any nested table.
    const char* m_Hook;
    // For the reader only: the test never reads it, so nothing checks that it still matches the
    // declaration.
    const char* m_Instead;
};
// An entry permits a hook to be empty but does not require it: a listed hook that a subsystem
// fills passes as well. Add one only when the declaration or its caller handles the empty case,
// because from then on the test no longer reports that hook as empty.
const Default kDefaults[] = {
    {"CSessionServices::m_HandleServerNotice", "the session's own notice handling"},
    {"CSessionServices::m_FetchOfflineMessages", "the session's own offline fetch"},
    {"CSessionServices::m_FindLanAddress", "the system's interface list"},
    {"CNoticeServices::m_LookupUser", "the session's own user lookup"},
    {"CDirectConnectionServices::m_EventLog", "the event log"},
    {"CDirectConnectionServices::m_Trace", "the library's debug log"},
    {"CDirectConnectionServices::m_TransferAwaitsReverse", "the account's transfer registry"},
    {"CDirectConnectionServices::m_MakePortMappingGateway", "the UPnP client"},
    {"CLoginFrameServices::m_AskVerifyPassword", "a password box"},
    {"CLoginFrameServices::m_ShowServerSetup", "the Server Setup dialog"},
    {"CLoginFrameServices::m_ShowServerUnreachable", "the Server Unreachable dialog"},
    {"CLoginFrameServices::m_IsTrayAvailable", "the library's answer"},
    {"CLoginFrameServices::m_Environment::m_Resolve", "the system's resolver"},
    {"CMainWindowEnvironment::m_ShowInformation", "a message box"},
    {"CMainWindowEnvironment::m_PostToSession", "the account's session"},
    {"CMainWindowEnvironment::m_MakeTrayIcon", "the desktop's tray icon"},
    {"CMainWindowEnvironment::m_IsTrayWorking", "the tray icon's own answer"},
    {"CMainWindowEnvironment::m_ShowLoginWindow", "the login window"},
    {"CMainWindowEnvironment::m_DirectoryExists", "the file system"},
    {"CMainWindowEnvironment::m_Routing::m_Resolve", "the system's resolver"},
    {"CContactAlertEnvironment::m_FindAccount", "the session registry"},
    {"CContactAlertEnvironment::m_FindMainWindow", "the session's main window"},
    {"CContactAlertEnvironment::m_ChooseFile", "the file dialog"},
    {"CUserSearchEnvironment::m_AskText", "a text box"},
    {"CUserSearchEnvironment::m_ShowInformation", "a message box"},
    {"CUserSearchEnvironment::m_Hooks", "the contact list's own hooks"},
    {"CNotifyPopup::CEnvironment::m_WorkArea", "the primary display's work area"},
    {"CChatWindowPlatform::m_Now", "the clock"},
    {"CChatWindowPlatform::m_MakeTimer", "a timer"},
    {"CChatWindowPlatform::m_MessageBox", "a message box"},
    {"CChatWindowPlatform::m_ChooseSaveFile", "the file dialog"},
    {"CChatWindowPlatform::m_ShowModal", "the dialog's modal loop"},
    {"CChatWindowPlatform::m_ShowPopup", "a pop-up notice"},
    {"CChatWindowPlatform::m_Send", "the contact's direct connection"},
    {"CFileTransferPlatform::m_Now", "the clock"},
    {"CFileTransferPlatform::m_MakeTimer", "a timer"},
    {"CFileTransferPlatform::m_MessageBox", "a message box"},
    {"CFileTransferPlatform::m_ChooseOpenFile", "the file dialog"},
    {"CFileTransferPlatform::m_ChooseSaveFile", "the file dialog"},
    {"CFileTransferPlatform::m_PopupMenu", "the window's pop-up menu"},
    {"CFileTransferPlatform::m_Send", "the contact's direct connection"},
    {"CKeyWindowDialogs::m_AskYesNo", "a message box"},
    {"CKeyWindowDialogs::m_ChooseFolder", "the folder dialog"},
    {"CKeyWindowDialogs::m_ChooseSaveFile", "the file dialog"},
    {"CKeyWindowDialogs::m_ChoosePrivateKeyFile", "the private key picker"},
    {"CKeyWindowDialogs::m_ChooseFileToOpen", "the file dialog"},
    {"CPreferencesPickers::m_ChooseFont", "the font dialog"},
    {"CPreferencesPickers::m_ChooseColour", "the colour dialog"},
    {"CPreferencesPickers::m_ChooseFile", "the file dialog"},
    {"CPreferencesPrompts::m_AskYesNo", "a message box"},
    {"CPreferencesPrompts::m_ChooseFolder", "the folder dialog"},
    {"CPreferencesPrompts::m_ChooseExportFile", "the file dialog"},
    {"CPreferencesPrompts::m_ChooseImportFile", "the file dialog"},
    {"CPreferencesPrompts::m_PopupMenu", "the window's pop-up menu"},
    {"CVoiceServices::m_ResolveHost", "the system's resolver"},
    {"CVoiceServices::m_QueryAudioDevices", "the sound library"},
    {"CVoiceServices::m_OpenAudioInput", "the sound library"},
    {"CVoiceServices::m_OpenAudioOutput", "the sound library"},
    {"CVoiceServices::m_Now", "the clock"},
    {"CVoiceServices::m_FindCallHolder", "the program's one call holder"},
    {"CChatTextCtrl::MenuPopup", "the window's pop-up menu"},
    {"PasswordSendAsker", "the Send Password Protection dialog"},
};

// Compares the whole name, case included, so an entry never covers a similar hook in another
// table: the default for CVoiceServices::m_Now says nothing about CChatWindowPlatform::m_Now. A
// linear search is enough for a list this short.
bool HasDefault(const std::string& name)
{
    for (const Default& entry : kDefaults)
        if (name == entry.m_Hook)
            return true;
    return false;
}

} // namespace

// Checks in both directions: each empty hook needs an entry in kDefaults, and each entry needs a
// hook. The checks do not stop the test, so one run names every problem at once.
TEST(ProgramHooks, EveryHookTheProgramCallsIsFilledOrHasItsDefault)
{
    // Has to come before ProgramTables, which copies the state of the hooks into its rows. It
    // works on the tables of the whole process, so what it installs is still there when this test
    // ends.
    InstallProgramSubsystems();
    // Collects the name of every hook, filled or empty, for the check of kDefaults at the end.
    // With the empty ones alone, an entry for a hook that a subsystem does fill would look stale.
    std::vector<std::string> hooks;
    for (const Table& table : ProgramTables()) {
        // Starts again from zero for each table, since the sum is compared with the size of that
        // one struct.
        std::size_t listed = 0;
        for (const Member& member : table.m_Members) {
            // Comes before the test for settings on purpose: they are part of the struct too, and
            // skipping them first would leave the sum short for any table that has one.
            listed += member.m_Size;
            if (!member.m_IsHook)
                continue;
            // Built even for a filled hook, because the list of known hooks needs it too.
            const std::string name = NameOf(table, member);
            hooks.push_back(name);
            if (!member.m_Filled && !HasDefault(name))
                ADD_FAILURE() << name << " is empty in the running program";
        }
        // Says only that the sizes differ, not which member is concerned; compare the struct's
        // declaration with its rows above. A sum below the struct's size points to a missing row
        // or to padding, a sum above it to a row given twice.
        EXPECT_EQ(listed, table.m_Size) << table.m_Name << " has a member this test does not list";
    }
    // A default named here for a hook that no longer exists would excuse nothing.
    for (const Default& entry : kDefaults)
        EXPECT_NE(std::find(hooks.begin(), hooks.end(), entry.m_Hook), hooks.end()) << entry.m_Hook;
}
