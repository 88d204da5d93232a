#pragma once
// CServerSession: the controller of one logged-in account.
//
// It owns the account data (CClientCore), the heartbeat, the push channel and the account's
// direct connections; it receives the session events (SessionEvents.h) and the socket events of
// its own server requests; it runs the login exchange (LoginExchange.cpp), detaching,
// reconnection and log-off. Several accounts can be logged in at once: each session is entered
// in a program-wide registry under its account's user id when its login completes, and the rest
// of the program holds only the CClientCore pointer and reaches the session through the
// functions at the bottom of this file.
//
// Threads: the session, its registry and its maps live on the main thread. The functions marked
// "any thread" hand their work to the main thread when called from another one.
#include "session/ClientCore.h"
#include "session/ServerNotice.h"
#include "session/SessionServices.h"

#include <wx/event.h>
#include <wx/socket.h>
#include <wx/timer.h>
#include <wx/weakref.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CHeartbeat;
class COfflineMessageFetch;
class CServerRequest;
class CSessionEvent;
class CXmlMessage;

// An extended away record read back (the reply to REQ_EXT_AWAY_GET): its first field, -1 when the
// user set no extended away message, and the text, read up to its zero byte within its 2048 bytes.
struct CExtendedAwayRecord
{
    std::int32_t m_UserId = 0;
    std::string m_Text;

    bool HasMessage() const { return m_UserId != -1; }
};

// What the login window collects for a login.
struct CLoginParameters
{
    std::string m_Username;
    std::string m_Password;
    bool m_Detached = false;
    bool m_Invisible = false;
    std::string m_ServerHost;
    std::int32_t m_Network = 0;
    bool m_ReconnectAllowed = true;
    std::int32_t m_MaxAttempts = 10;
    std::int32_t m_AttemptInterval = 120;
};

class CServerSession : public wxEvtHandler
{
public:
    static constexpr int IdleCheckMs = 31000;
    static constexpr int LogOffStepMs = 1000;
    static constexpr int LogOffCountdown = 45;
    static constexpr std::size_t ExtendedAwaySize = 2056;
    static constexpr std::size_t UserRecordSize = 64;
    static constexpr int GaveUpRetryMs = 3600000;
    // The longest the offline-message fetch waits for the push channel's registrations.
    static constexpr int OfflineHoldMs = 10000;
    // Main-window commands the session posts to its status window.
    static constexpr int ID_MENU_AVAILABLE = 10531;
    static constexpr int ID_MENU_DETACHED = 10538;
    static constexpr int ID_MENU_EXIT = 10635;
    // The reconnect timer's "Detached" command carries this extra value: it only ever attaches a
    // detached account, never detaches an attached one.
    static constexpr long ReconnectTimerCommand = 1;
    // EVT_SESSION_CONNECT with this value is the login again after a replacement: the same login,
    // whose replacement count goes on.
    static constexpr int ConnectAfterReplacement = 1;

    // Makes the account data from the parameters (main thread).
    CServerSession(const CLoginParameters& parameters, wxEvtHandler* statusWindow,
                   const CClientCoreEnvironment& environment = CClientCoreEnvironment());
    CServerSession(std::unique_ptr<CClientCore> account, wxEvtHandler* statusWindow);
    ~CServerSession() override;
    CServerSession(const CServerSession&) = delete;
    CServerSession& operator=(const CServerSession&) = delete;

    CClientCore* GetClientCore() const { return m_Account.get(); }
    // Hands the account data to the caller, which then deletes it after the session.
    std::unique_ptr<CClientCore> ReleaseClientCore() { return std::move(m_Account); }
    // The window that gets the session's status texts and notices (login window, then main window).
    wxEvtHandler* GetMainFrame() const { return m_StatusWindow.get(); }
    void SetStatusWindow(wxEvtHandler* window) { m_StatusWindow = window; }
    CHeartbeat& GetHeartbeat() const { return *m_Heartbeat; }
    bool IsClosing() const { return m_Closing; }
    int GetReconnectAttempts() const { return m_ReconnectAttempts; }
    bool IsReconnectTimerRunning() const { return m_ReconnectTimer.IsRunning(); }
    // A login of the account is under way: it waits for the server's name (for the request
    // time-out at most), the login request is open, one of its prompts is open, or the login after
    // a replacement is due. No other login starts meanwhile.
    bool IsLoginUnderWay() const;
    CPushChannelBase* GetPushChannel() const { return m_PushChannel.get(); }
    void SetDetachedForOtherLogin(bool detached) { m_DetachedForOtherLogin = detached; }

    // Sends the message to the contact over its direct connection, making one when needed; the
    // message is freed when it cannot go (closing session, no connection). True when handed over.
    bool SendMessage(const ContactPtr& contact, std::unique_ptr<CXmlMessage> message, bool queue);
    CDirectConnectionBase* FindConnection(std::int32_t userId) const;
    // Enters a connection (e.g. one made elsewhere) in the map; the session owns it.
    void AdoptConnection(std::unique_ptr<CDirectConnectionBase> connection);
    // Keeps a file-transfer connection that is not the contact's conversation link.
    void AdoptFileConnection(std::unique_ptr<CDirectConnectionBase> connection);
    int CountFileConnections() const { return static_cast<int>(m_FileConnections.size()); }
    // The next offline-message fetch posts no status texts (the server pushed the notice).
    bool IsQuietOfflineFetch() const { return m_QuietOfflineFetch; }
    void SetQuietOfflineFetch(bool quiet) { m_QuietOfflineFetch = quiet; }
    // The running or last offline-message fetch; null before the first.
    COfflineMessageFetch* GetOfflineFetch() const { return m_OfflineFetch.get(); }

    // Detaching and losing the server. A lost server means nothing once the session is closing.
    void Detach();
    void OnConnectionLost(bool showMessage);
    // Starts a run of attempts for a detached account that allows them: none counted yet, the
    // reconnect timer at "AttemptInterval" from now. None for a session that is leaving.
    void StartReconnecting();

    // Looks the user up on the server (REQ_USER_LOOKUP); a user not yet in the contact list
    // becomes a temporary contact, and the user's record goes to the status window. The notice,
    // when given, is handled again by this session once the user is in the list. `done` runs
    // exactly once when a started lookup ends (true: the user was found), unless the session is
    // closed first (CloseAtOnce); false when the request could not start, and then nothing runs.
    bool LookupUser(std::int32_t userId, std::unique_ptr<ServerNotice> notice = nullptr,
                    std::function<void(bool found)> done = {});
    // Stores the text (with its variables expanded for no contact when the record goes out) as
    // the account's extended away message (REQ_EXT_AWAY_SET); the outcome is a status text.
    // False when the request could not start.
    bool SendExtendedAway(const std::string& text);
    // The 12-byte setting record that turns chatty off ('N') or on ('Y').
    static std::vector<std::uint8_t> BuildChattySetting(bool chattyNow);
    // The 2056-byte extended away record: user id, 4 zero bytes, the text cut to at most 2047
    // bytes without splitting a UTF-8 character and NUL-terminated, zero-filled.
    static std::vector<std::uint8_t> BuildExtendedAwayRecord(std::int32_t userId, const std::string& text);
    // Null until all 2056 bytes are there; the reserved field is not read.
    static std::optional<CExtendedAwayRecord> ParseExtendedAwayRecord(const std::uint8_t* data, std::size_t size);

    // Closes at once, telling the server nothing and posting nothing (EVT_SESSION_CLOSE). The
    // session's open requests end unheard; a lookup's `done` does not run then.
    void CloseAtOnce();

    // Tests: timers run at their interval × scale (reconnect, idle, log-off, heartbeat).
    void SetTimeScale(double scale);

private:
    void Init();
    void StartTimer(wxTimer& timer, int milliseconds, bool oneShot);
    void PostStatus(const char* text);
    void PostToStatusWindow(wxEventType type, int value = 0);
    void LogOwnEvent(const char* text);

    // Event handlers.
    void OnConnect(wxCommandEvent& event);
    void OnConnectFailed(wxCommandEvent& event);
    void OnRequestReply(wxSocketEvent& event);
    void OnReconnectTimer(wxTimerEvent& event);
    void OnLogOffTimer(wxTimerEvent& event);
    void OnIdleTimer(wxTimerEvent& event);
    void OnLogOff(wxCommandEvent& event);
    void OnClose(wxCommandEvent& event);
    void OnSessionDrop(wxCommandEvent& event);
    void OnPeerConnected(CSessionEvent& event);
    void OnXmlMessage(CSessionEvent& event);
    void OnServerNotice(CSessionEvent& event);
    void OnGetOfflineMessages(wxCommandEvent& event);
    void ReleaseOfflineFetch();
    void RunOfflineFetch();
    void OnFeatureDisabled(wxCommandEvent& event);
    void OnListenerRestart(wxCommandEvent& event);
    void OnContactListUpload(wxCommandEvent& event);
    // Presence requests (SessionRequests.cpp).
    void OnSetAvailable(wxCommandEvent& event);
    void OnSetAway(wxCommandEvent& event);
    void OnToggleInvisible(wxCommandEvent& event);
    void OnInvisibleReply(CServerRequest& request, wxSocketNotify kind);
    void OnToggleChatty(wxCommandEvent& event);
    void OnChattyReply(CServerRequest& request, wxSocketNotify kind);
    void OnLookupUser(wxCommandEvent& event);
    void OnUserLookupReply(CServerRequest& request, wxSocketNotify kind);
    void OnContactListUploaded(wxCommandEvent& event);
    void OnContactListDoneReply(CServerRequest& request);
    void OnExtAwayReply(CServerRequest& request, wxSocketNotify kind);
    void EndLogOffDetached();

    // Request replies.
    void OnLogOffReply(CServerRequest& request);
    void OnPresenceReply(CServerRequest& request, wxSocketNotify kind);

    // Leaving the server or getting back to it ends any run of attempts.
    void SetAccountDetached(bool detached);
    // The reconnect timer and its count of attempts are set together here only: a run starts with
    // no attempt counted and the timer at "AttemptInterval" from now; after the last of
    // "MaxAttempts" it goes on hourly with the count kept; stopped, nothing is counted.
    enum class EReconnect
    {
        Stopped,
        AtInterval,
        Hourly
    };
    void SetReconnect(EReconnect pace);
    // An attempt that did not reach the server (its name unknown, or no greeting); value 1 of
    // EVT_CONNECT_FAILED: the login request never started.
    void OnAttemptFailed(int connectFailedValue);
    // Registered and on the server: a login would be a second one.
    bool IsAttached() const;
    void StartLoginRequest();
    // The account has no server address: the attempt waits for the name, looked up again on a
    // worker thread (unless a lookup is still under way), for the request time-out at most, and
    // the login goes on with the answer.
    void AwaitServerLookup();
    // An answer that comes after its attempt has failed is kept for the next attempt.
    void OnServerLookedUp(const std::map<std::string, std::string>& answers);
    void OnServerLookupTimeout(wxTimerEvent& event);
    // No attempt waits for the name any more; the lookup under way, if any, goes on.
    void StopAwaitingServerLookup();
    // Log-off, close: the lookup's answer, whenever it comes, is left unheard.
    void ForgetServerLookup();

    // The login exchange (LoginExchange.cpp).
    void OnLoginSocket(CServerRequest& request, wxSocketNotify kind);
    void OnLoginGreeting(CServerRequest& request);
    void OnLoginReply(CServerRequest& request);
    void OnLoginReplacement(CServerRequest& request, bool automaticAnswer);
    void OnLoginUnknownError(CServerRequest& request);
    void OnLoginNoReply(CServerRequest& request);
    void CompleteLogin(CServerRequest& request);
    void PostConnectFailed(int value = 0);
    // The New Version notice of the login exchange, which belongs to the account.
    void ShowNewVersion(const char* updateType, const char* text);

    std::map<std::int32_t, std::unique_ptr<CDirectConnectionBase>> m_Connections;
    std::vector<std::unique_ptr<CDirectConnectionBase>> m_FileConnections;
    bool m_QuietOfflineFetch = false;
    std::unique_ptr<COfflineMessageFetch> m_OfflineFetch;
    std::unique_ptr<CClientCore> m_Account;
    wxWeakRef<wxEvtHandler> m_StatusWindow;
    wxTimer m_LogOffTimer;
    std::unique_ptr<CHeartbeat> m_Heartbeat;
    wxTimer m_ReconnectTimer;
    int m_ReconnectAttempts = 0;
    // The lookup under way; its worker thread holds the ticket and finds the session through it.
    struct CLookupTicket;
    std::shared_ptr<CLookupTicket> m_ServerLookup;
    // An attempt waits for the lookup; the timer bounds that wait as a server request is bounded
    // (the request time-out). The lookup may outlast it.
    bool m_AwaitingServerLookup = false;
    wxTimer m_ServerLookupTimer;
    // Socket events of the login exchange being handled (its prompts are modal).
    int m_LoginExchangeDepth = 0;
    bool m_ReplacementLoginDue = false;
    std::unique_ptr<CPushChannelBase> m_PushChannel;
    wxTimer m_IdleTimer;
    int m_LogOffCountdown = LogOffCountdown;
    // An offline-message fetch waits for the push channel (see OnGetOfflineMessages).
    bool m_OfflineFetchHeld = false;
    wxTimer m_OfflineHoldTimer;
    bool m_Closing = false;
    bool m_DetachedForOtherLogin = false;
    double m_TimeScale = 1.0;
};

// The registry (main thread).
// Enters the session under the account's user id; the first session starts the peer listener.
bool RegisterSession(CClientCore* account, CServerSession* session);
// Removes and deletes the account's session and gives back its account data (null when the
// session had already handed it over); the last session stops the peer listener.
std::unique_ptr<CClientCore> UnregisterSession(CClientCore* account);
CServerSession* FindSession(const CClientCore* account);
// The registered account with that user id; while a CLoginLookupScope of a session that is not
// registered lives, also that session's account.
CClientCore* FindClientCore(std::int32_t userId);
// A registered account with that user name (case ignored) on that network, or null.
CClientCore* FindLoggedInAccount(const std::string& username, std::int32_t network);
int CountSessions();
// Calls the function for every registered session (main thread; it must not unregister any).
void ForEachSession(const std::function<void(CServerSession&)>& function);
// While it lives, FindClientCore (and so the windows' account lookup) also finds the session's
// account before the session is registered: the boxes of its own login exchange belong to it.
// An account without a user id (never logged in here) is found by nobody; a session deleted
// meanwhile is forgotten.
class CLoginLookupScope
{
public:
    explicit CLoginLookupScope(CServerSession& session);
    ~CLoginLookupScope();
    CLoginLookupScope(const CLoginLookupScope&) = delete;
    CLoginLookupScope& operator=(const CLoginLookupScope&) = delete;

private:
    wxWeakRef<CServerSession> m_Session;
};

void SetSessionMainFrame(CClientCore* account, wxEvtHandler* window);
wxEvtHandler* GetSessionMainFrame(const CClientCore* account);

// Posting (any thread). The event is deleted, with its payload, when no session is registered.
void PostToSessionById(std::int32_t userId, std::unique_ptr<wxEvent> event);
void PostToSession(const CClientCore* account, std::unique_ptr<wxEvent> event);
void PostToSession(const CClientCore* account, wxEventType type, int value = 0);
// Main thread.
// Refreshes the account's LAN address from the machine, unless the root settings key "ManualIP"
// pins the stored "InternalIP"; a new address is kept in the account and in "InternalIP".
void UpdateInternalAddress(CClientCore* account);
// The LAN address a login would use now: the stored "InternalIP" while "ManualIP" pins it, else
// the machine's own (0 when it has none). Reads the root group.
std::int32_t LanAddressToUse(const wxConfigBase& config);
// The computer's LAN address as found now, whatever the user entered.
std::int32_t DetectLanAddress();
void ReportFeatureDisabled(const CClientCore* account);
void ReportServerFailure(const CClientCore* account, bool showMessage);
void RequestGoOnline(const CClientCore* account);

// Sending to a contact (any thread). The message belongs to the send path from the call on and
// is freed when it cannot be sent: no registered session, a closing session, the system contact
// (user id 5), a user not in the contact list, or no connection.
constexpr std::int32_t SYSTEM_CONTACT_ID = 5;
void SendToContact(CClientCore* account, const ContactPtr& contact, std::unique_ptr<CXmlMessage> message,
                   bool queue = false);
void SendToContactById(CClientCore* account, std::int32_t userId, std::unique_ptr<CXmlMessage> message,
                       bool queue = false);

// Queries on a contact's direct connection (main thread).
bool IsPeerConnected(const CClientCore* account, const CContact* contact);
bool IsPeerConnectionSecure(const CClientCore* account, const CContact* contact);
int GetPeerKeyStatus(const CClientCore* account, const CContact* contact);
bool IsPeerUnreachable(const CClientCore* account, const CContact* contact);
void DropPeerConnection(const CClientCore* account, const CContact* contact);
void AbortPeerConnection(CClientCore* account, const ContactPtr& contact);
