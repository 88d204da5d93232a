/*
 * Runs one account's life on the login server: it connects, reconnects after a loss, logs off in
 * timed steps, and owns the connections to peers. A connect event leads, if need be through a name
 * lookup on a worker thread, to a login request; request events come back through one handler that
 * picks the reply method by request code. A loss detaches the account and starts the reconnect
 * timer, while m_Closing and a running log-off timer keep a leaving session from coming back. The
 * free functions share a registry from user id to session, which belongs to the main thread; posts
 * and sends from other threads carry ids there and look the session up again. Register a session
 * before using those functions for its account; unregistering deletes the session and hands the
 * account back.
 */
#include "session/ServerSession.h"

#include "core/AlertsPreferences.h"
#include "core/SoundPlayer.h"
#include "core/XmlMessage.h"
#include "session/Heartbeat.h"
#include "session/IdleCheck.h"
#include "session/LanAddress.h"
#include "session/MessageDispatcher.h"
#include "session/OfflineMessageFetch.h"
#include "session/PushChannel.h"
#include "session/RequestCodes.h"
#include "session/ServerNotice.h"
#include "session/ServerNotices.h"
#include "session/ServerRequest.h"
#include "session/SessionEvents.h"
#include "session/SessionPrompts.h"
#include "session/SharedFiles.h"

#include <wx/app.h>
#include <wx/log.h>
#include <wx/thread.h>

#include <wx/config.h>

#include <algorithm>
#include <strings.h>
#include <system_error>
#include <thread>
#include <unordered_map>

namespace {

// Built on first use, so other static objects may call in at any time during start-up. The 100 is
// a starting bucket count, not a limit. Entries are plain pointers: erasing one deletes nothing.
std::unordered_map<std::int32_t, CServerSession*>& Registry()
{
    static std::unordered_map<std::int32_t, CServerSession*> registry(100);
    return registry;
}

// Sessions of CLoginLookupScope, innermost last.
std::vector<wxWeakRef<CServerSession>>& LoggingIn()
{
    static std::vector<wxWeakRef<CServerSession>> sessions;
    return sessions;
}

// Runs the work on the main thread: now when already there, else on the next turn of its loop.
template <class Work>
void OnMainThread(Work work)
{
    // Without an application object there is no loop to defer to, and the work is dropped. Work
    // that is deferred must not hold raw pointers to sessions or accounts, which may be gone by
    // the time it runs; the callers below capture ids instead.
    if (wxIsMainThread()) {
        work();
        return;
    }
    if (wxTheApp)
        wxTheApp->CallAfter(std::move(work));
}

} // namespace

// The way back of a server lookup's worker thread: the session clears m_Session when it no longer
// waits for the answer. Both only on the main thread.
struct CServerSession::CLookupTicket
{
    CServerSession* m_Session = nullptr;
};

CServerSession::CServerSession(const CLoginParameters& parameters, wxEvtHandler* statusWindow,
                               const CClientCoreEnvironment& environment)
    : CServerSession(std::make_unique<CClientCore>(parameters.m_Username, parameters.m_Password,
                                                   parameters.m_Detached, parameters.m_Invisible,
                                                   parameters.m_ServerHost, parameters.m_Network,
                                                   parameters.m_ReconnectAllowed, parameters.m_MaxAttempts,
                                                   parameters.m_AttemptInterval, environment),
                     statusWindow)
{
}

// The public constructor delegates here, so both ways of making a session end in Init. Timers
// given no identifier get a generated one, which Init reads back with GetId when it binds them.
CServerSession::CServerSession(std::unique_ptr<CClientCore> account, wxEvtHandler* statusWindow)
    : m_Account(std::move(account)),
      m_StatusWindow(statusWindow),
      m_LogOffTimer(this, ID_TIMER_LOG_OFF),
      m_ReconnectTimer(this, ID_TIMER_RECONNECT),
      m_ServerLookupTimer(this),
      m_IdleTimer(this, ID_TIMER_IDLE),
      m_OfflineHoldTimer(this)
{
    Init();
}

void CServerSession::Init()
{
    // The heartbeat reaches the session only through these callbacks, which capture this; the
    // destructor therefore resets the heartbeat while the session's members still exist.
    CHeartbeatLinks links;
    links.m_SendHeartbeat = [this](wxEvtHandler* receiver) -> CServerRequest* {
        return m_Account ? m_Account->SendRequest(receiver, REQ_HEARTBEAT, 0, 0) : nullptr;
    };
    links.m_ServerLost = [this] { OnConnectionLost(false); };
    // Queued rather than called, so the fetch starts from the event loop and not from inside the
    // heartbeat's own reply handling.
    links.m_OfflineMessagesWait = [this] { QueueEvent(new wxCommandEvent(EVT_GET_OFFLINE_MESSAGES)); };
    m_Heartbeat = std::make_unique<CHeartbeat>(std::move(links));

    Bind(EVT_SESSION_CONNECT, &CServerSession::OnConnect, this);
    Bind(EVT_CONNECT_FAILED, &CServerSession::OnConnectFailed, this);
    // Replies to all the session's requests arrive under this one identifier; OnRequestReply tells
    // them apart by the code in the request's context.
    Bind(wxEVT_SOCKET, &CServerSession::OnRequestReply, this, ID_SOCKET_REQUEST);
    Bind(wxEVT_TIMER, &CServerSession::OnReconnectTimer, this, ID_TIMER_RECONNECT);
    Bind(wxEVT_TIMER, &CServerSession::OnLogOffTimer, this, ID_TIMER_LOG_OFF);
    Bind(wxEVT_TIMER, &CServerSession::OnIdleTimer, this, ID_TIMER_IDLE);
    // This timer and the offline hold timer have generated identifiers, so the binding must ask
    // the timer object for its own.
    Bind(wxEVT_TIMER, &CServerSession::OnServerLookupTimeout, this, m_ServerLookupTimer.GetId());
    Bind(wxEVT_TIMER, [this](wxTimerEvent&) { ReleaseOfflineFetch(); }, m_OfflineHoldTimer.GetId());
    Bind(EVT_SESSION_LOG_OFF, &CServerSession::OnLogOff, this);
    Bind(EVT_SESSION_CLOSE, &CServerSession::OnClose, this);
    Bind(EVT_SESSION_DROP, &CServerSession::OnSessionDrop, this);
    Bind(EVT_PEER_CONNECTED, &CServerSession::OnPeerConnected, this);
    Bind(EVT_XML_MESSAGE, &CServerSession::OnXmlMessage, this);
    Bind(EVT_SERVER_NOTIFY, &CServerSession::OnServerNotice, this);
    Bind(EVT_GET_OFFLINE_MESSAGES, &CServerSession::OnGetOfflineMessages, this);
    Bind(EVT_FEATURE_DISABLED, &CServerSession::OnFeatureDisabled, this);
    Bind(EVT_LISTENER_RESTART, &CServerSession::OnListenerRestart, this);
    Bind(EVT_CONTACT_LIST_UPLOAD, &CServerSession::OnContactListUpload, this);
    Bind(EVT_SET_AVAILABLE, &CServerSession::OnSetAvailable, this);
    Bind(EVT_SET_AWAY, &CServerSession::OnSetAway, this);
    Bind(EVT_TOGGLE_INVISIBLE, &CServerSession::OnToggleInvisible, this);
    Bind(EVT_TOGGLE_CHATTY, &CServerSession::OnToggleChatty, this);
    Bind(EVT_LOOKUP_USER, &CServerSession::OnLookupUser, this);
    Bind(EVT_CONTACT_LIST_UPLOADED, &CServerSession::OnContactListUploaded, this);
    Bind(EVT_CONTACT_LIST_UPLOAD_FAILED, &CServerSession::OnContactListUploaded, this);
    BindPeerKeyEvents(*this);
}

// Everything that could call back goes first: timers, the offline fetch, the lookup's ticket, open
// requests, the push channel and the heartbeat. Only then are the connections shut down and freed,
// so no callback meets a half-destroyed session.
CServerSession::~CServerSession()
{
    m_LogOffTimer.Stop();
    m_ReconnectTimer.Stop();
    m_IdleTimer.Stop();
    m_OfflineHoldTimer.Stop();
    m_OfflineFetch.reset();
    ForgetServerLookup();
    // No request may deliver to a session that is gone.
    CloseRequestsForReceiver(this);
    m_PushChannel.reset();
    m_Heartbeat.reset();
    // Whatever log-off left running is shut down here; each connection's destructor joins its
    // worker thread.
    for (auto& entry : m_Connections)
        if (entry.second)
            entry.second->Shutdown();
    for (auto& connection : m_FileConnections)
        if (connection)
            connection->Shutdown();
    // Each connection has had its Shutdown by now, before the first destructor starts joining, so
    // the threads can wind down side by side while the first join waits.
    m_Connections.clear();
    m_FileConnections.clear();
    // An unregistered session may still be in the registry if it was deleted directly.
    for (auto it = Registry().begin(); it != Registry().end();)
        it = it->second == this ? Registry().erase(it) : std::next(it);
}

void CServerSession::SetTimeScale(double scale)
{
    m_TimeScale = scale;
    m_Heartbeat->SetTimeScale(scale);
}

// The scale shortens waits for tests. The product is truncated to whole milliseconds and raised to
// at least 1: 500 ms at a scale of 0.001 gives 0.5, cut to 0, and the timer is started with 1.
void CServerSession::StartTimer(wxTimer& timer, int milliseconds, bool oneShot)
{
    timer.Start(std::max(1, static_cast<int>(milliseconds * m_TimeScale)), oneShot);
}

void CServerSession::PostStatus(const char* text)
{
    PostSessionEvent(m_StatusWindow.get(), EVT_STATUS_TEXT, 0, SessionText(text));
}

void CServerSession::PostToStatusWindow(wxEventType type, int value)
{
    PostSessionEvent(m_StatusWindow.get(), type, value);
}

// The entry is filed under the account's own contact, so nothing is logged while the contact list
// holds no entry for the account's own user id.
void CServerSession::LogOwnEvent(const char* text)
{
    if (!m_Account)
        return;
    if (ContactPtr own = m_Account->GetContactList().FindContact(m_Account->GetUserId()))
        m_Account->PostEventLogEntry(own.get(), SessionText(text), wxString());
}

// ---- connecting ----

void CServerSession::OnConnect(wxCommandEvent& event)
{
    if (!m_Account)
        return;
    // The flag must be cleared before the check below: m_ReplacementLoginDue counts as a login
    // under way, and the replacement's own connect event would otherwise be turned away by it.
    const bool afterReplacement = event.GetInt() == ConnectAfterReplacement;
    if (afterReplacement)
        m_ReplacementLoginDue = false;
    // One login at a time, and none for an account that is on the server (a reconnect tick or a
    // command that was on its way when a login completed).
    if (IsLoginUnderWay() || IsAttached())
        return;
    // A replacement that did not take is refused within its own login only; a new attempt asks.
    if (!afterReplacement)
        m_Account->SetLoginReplacementCount(0);
    PostStatus("Examining IP Addresses");
    UpdateInternalAddress(m_Account.get());
    PostStatus("Connecting to server");
    LogOwnEvent("Connecting to server");
    // The login window's login goes with the answer its login thread has just had; only an
    // attempt to attach, which may come any time later, asks the name service again.
    if (!m_Account->IsServerResolved() && m_Account->IsDetached())
        AwaitServerLookup();
    else
        StartLoginRequest();
}

// A null result means that the request could not even start, so no event will ever report it; the
// failure is handled here as an ordinary failed attempt.
void CServerSession::StartLoginRequest()
{
    if (!m_Account->SendRequest(this, REQ_LOGIN, 0, 0))
        OnAttemptFailed(1);
}

// Looks the server name up without blocking the main thread. The session waits at most as long as
// a request's default time-out; the lookup itself may run longer, and its ticket stays in
// m_ServerLookup until it answers or is forgotten.
void CServerSession::AwaitServerLookup()
{
    m_AwaitingServerLookup = true;
    const auto bound = CServerRequest::GetDefaultTimeout().count();
    m_ServerLookupTimer.StartOnce(static_cast<int>(std::max<long long>(1, bound)));
    // A slow name service: the lookup an earlier attempt started answers this one too, so that
    // hung lookups do not pile up.
    if (m_ServerLookup)
        return;
    // The worker shares ownership of the ticket and has its own copy of the lookup, so it never
    // touches the session or the account. If the session dies first, ForgetServerLookup has
    // cleared m_Session and the answer falls away on the main thread.
    auto ticket = std::make_shared<CLookupTicket>();
    ticket->m_Session = this;
    m_ServerLookup = ticket;
    try {
        std::thread([ticket, lookup = m_Account->GetServerLookup()] {
            std::map<std::string, std::string> answers = lookup.Run();
            // The ticket is read in this deferred call on the main thread, where it is also
            // cleared, so it needs no lock.
            if (wxTheApp)
                wxTheApp->CallAfter([ticket, answers = std::move(answers)] {
                    if (ticket->m_Session)
                        ticket->m_Session->OnServerLookedUp(answers);
                });
        }).detach();
    } catch (const std::system_error&) {
        // No thread could be started. An empty answer goes down the normal path, and as the
        // awaiting flag was set at the top, the login request still follows at once.
        OnServerLookedUp({});
    }
}

void CServerSession::OnServerLookedUp(const std::map<std::string, std::string>& answers)
{
    // Read before ForgetServerLookup clears it. Dropping the ticket there is also what lets a
    // later attempt start a fresh lookup.
    const bool awaited = m_AwaitingServerLookup;
    ForgetServerLookup();
    if (!m_Account || m_Closing)
        return;
    m_Account->TakeServerLookup(answers);
    // A late answer only keeps the address: the next attempt (a tick, the user's "Available")
    // connects at once.
    if (awaited)
        StartLoginRequest();
}

// Ends the waiting but keeps the ticket. With a 12 s bound and an answer after 20 s, the attempt
// fails at 12 s; at 20 s OnServerLookedUp finds the awaiting flag off, stores the addresses and
// starts no login.
void CServerSession::OnServerLookupTimeout(wxTimerEvent&)
{
    if (!m_AwaitingServerLookup)
        return;
    StopAwaitingServerLookup();
    if (!m_Account || m_Closing)
        return;
    // As if the name had not been found.
    OnAttemptFailed(1);
}

void CServerSession::StopAwaitingServerLookup()
{
    m_AwaitingServerLookup = false;
    m_ServerLookupTimer.Stop();
}

// Unlike StopAwaitingServerLookup, this also cuts the link to the worker: its answer, whenever it
// comes, finds a null session and is ignored.
void CServerSession::ForgetServerLookup()
{
    StopAwaitingServerLookup();
    if (m_ServerLookup)
        m_ServerLookup->m_Session = nullptr;
    m_ServerLookup.reset();
}

// A login can be in any of several stages: waiting for the name service, inside its exchange, due
// again after a replacement, or with a login request open to this session. Missing one of them
// would let a reconnect tick start a second login beside the first.
bool CServerSession::IsLoginUnderWay() const
{
    if (m_AwaitingServerLookup || m_LoginExchangeDepth > 0 || m_ReplacementLoginDue)
        return true;
    for (CServerRequest* request : ListOpenRequests())
        if (request->GetReceiver() == this && request->GetContext().m_Code == REQ_LOGIN)
            return true;
    return false;
}

// An account counts as attached only if the registry entry under its user id is this very session;
// another session holding the same id does not make this one attached.
bool CServerSession::IsAttached() const
{
    return m_Account && !m_Account->IsDetached() && FindSession(m_Account.get()) == this;
}

// A change in either direction stops the reconnect timer and clears the attempt count. Code that
// wants to reconnect must therefore call this first and start the timer afterwards, as
// OnConnectionLost does.
void CServerSession::SetAccountDetached(bool detached)
{
    m_Account->SetDetached(detached);
    SetReconnect(EReconnect::Stopped);
}

void CServerSession::SetReconnect(EReconnect pace)
{
    switch (pace) {
    case EReconnect::Stopped:
        m_ReconnectTimer.Stop();
        m_ReconnectAttempts = 0;
        break;
    // A new series of attempts starts its count at 0. The interval is held in seconds, so 30
    // becomes a 30000 ms repeating timer before scaling.
    case EReconnect::AtInterval:
        m_ReconnectAttempts = 0;
        StartTimer(m_ReconnectTimer, m_Account->GetAttemptInterval() * 1000, false);
        break;
    // The attempt count is left as it is, so each failed hourly attempt is already past the limit
    // and comes straight back to this pace instead of the short interval.
    case EReconnect::Hourly:
        StartTimer(m_ReconnectTimer, GaveUpRetryMs, false);
        break;
    }
}

// Decides between trying on and giving up for an hour. Timer ticks raise the count, so with a
// limit of 3 the first two failures find 1 and 2 and are reported as plain failures, and the third
// finds 3 and gives up. A count of 0 means that no tick was involved, as in a login started by the
// user, and never gives up.
void CServerSession::OnAttemptFailed(int connectFailedValue)
{
    if (m_ReconnectAttempts > 0 && m_ReconnectAttempts >= m_Account->GetMaxAttempts()) {
        PostToStatusWindow(EVT_CONNECT_GAVE_UP);
        SetReconnect(EReconnect::Hourly);
        return;
    }
    PostStatus("Could not connect to server");
    PostConnectFailed(connectFailedValue);
}

void CServerSession::OnConnectFailed(wxCommandEvent&)
{
    // The value 0 marks an ordinary detach; Detach sends 1 when another login took the account's
    // place.
    PostToStatusWindow(EVT_DETACHED, 0);
}

void CServerSession::OnRequestReply(wxSocketEvent& event)
{
    // Null when the socket no longer has an open request, for example one closed earlier in the
    // same round of events.
    CServerRequest* request = RequestOf(event);
    if (!request)
        return;
    switch (request->GetContext().m_Code) {
    case REQ_LOGIN:
        OnLoginSocket(*request, event.GetSocketEvent());
        break;
    case REQ_LOG_OFF:
        OnLogOffReply(*request);
        break;
    case REQ_SET_AWAY:
    case REQ_SET_AVAILABLE:
        OnPresenceReply(*request, event.GetSocketEvent());
        break;
    case REQ_INVISIBLE_ON:
    case REQ_INVISIBLE_OFF:
        OnInvisibleReply(*request, event.GetSocketEvent());
        break;
    case REQ_SETTING_SET:
        OnChattyReply(*request, event.GetSocketEvent());
        break;
    case REQ_USER_LOOKUP:
        OnUserLookupReply(*request, event.GetSocketEvent());
        break;
    case REQ_CONTACT_LIST_DONE:
        OnContactListDoneReply(*request);
        break;
    case REQ_EXT_AWAY_SET:
        OnExtAwayReply(*request, event.GetSocketEvent());
        break;
    // No handler knows this code, so the request is closed now instead of staying open until its
    // time-out.
    default:
        request->Close();
        break;
    }
}

// Nothing is done on connection, since the header is the whole request, and a partial status is
// left in the buffer: with 3 bytes waiting the method returns and the next input event tries
// again. A lost event does go on, and without 4 bytes to read ReadStatus returns its preset 6,
// which counts as a lost connection.
void CServerSession::OnPresenceReply(CServerRequest& request, wxSocketNotify kind)
{
    if (kind == wxSOCKET_CONNECTION || (kind == wxSOCKET_INPUT && request.GetAvailable() < 4))
        return;
    const bool away = request.GetContext().m_Code == REQ_SET_AWAY;
    const std::int32_t status = request.ReadStatus(false, false, 0);
    // ReadStatus leaves the request open on status 0, so it is closed here for both outcomes.
    request.Close();
    // Set before the outcome is checked, and OnConnectionLost reads it: a failed request to go
    // away already counts as away when the alert sound is decided.
    m_Account->SetPresenceState(away ? CClientCore::PRESENCE_AWAY : CClientCore::PRESENCE_AVAILABLE);
    if (status == REQUEST_STATUS_DONE)
        PostToStatusWindow(away ? EVT_AWAY_SET : EVT_AVAILABLE_SET);
    else
        OnConnectionLost(false);
}

// ---- detaching, reconnecting ----

void CServerSession::Detach()
{
    if (!m_Account)
        return;
    // The flag chooses the log text here and the event value below, and is cleared only after
    // both; the next detach is then an ordinary one again.
    LogOwnEvent(m_DetachedForOtherLogin ? "Detached for other login" : "Detached from server");
    SetAccountDetached(true);
    m_Account->SaveUserSettings();
    PostToStatusWindow(EVT_DETACHED, m_DetachedForOtherLogin ? 1 : 0);
    m_DetachedForOtherLogin = false;
    // The channel is closed but kept, so that OnListenerRestart can reconnect the same object
    // after the next login.
    if (m_PushChannel)
        m_PushChannel->Close();
    m_Heartbeat->Stop();
}

void CServerSession::OnConnectionLost(bool showMessage)
{
    // A session that is logging off or closed is leaving anyway: detaching it now would bring it
    // back (settings saved, EVT_DETACHED, reconnect timer).
    if (!m_Account || m_Closing)
        return;
    const CAlertsPreferences& alerts = m_Account->GetPreferences().m_Alerts;
    if (!(m_Account->GetPresenceState() == CClientCore::PRESENCE_AWAY && alerts.GetSuppressWhenAway()))
        alerts.PlayAlertSound(ALERT_DETACHED, GetSoundPlayer());
    // The order matters: Detach marks the account detached and in doing so stops the reconnect
    // timer. StartReconnecting needs that mark, and its timer would be stopped again if it ran
    // first.
    Detach();
    StartReconnecting();
    LogOwnEvent("Connection to server lost");
    // The message comes last, so the session is already detached and its timer running if events
    // are handled while the message is open.
    if (showMessage)
        GetSessionPrompts().ShowMessage(m_StatusWindow.get(), SessionText("Server Connection Failed"),
                                        SessionText("Operation failed due to a communication lapse with the server."),
                                        CSessionPrompts::EIcon::Error);
}

void CServerSession::StartReconnecting()
{
    // Log-off stopped the timer for good: a loss or the network's return during its countdown
    // must not start it again.
    if (!m_Account || m_Closing || m_LogOffTimer.IsRunning())
        return;
    if (m_Account->IsDetached() && m_Account->IsReconnectAllowed())
        SetReconnect(EReconnect::AtInterval);
}

void CServerSession::OnSessionDrop(wxCommandEvent&)
{
    OnConnectionLost(false);
}

void CServerSession::OnReconnectTimer(wxTimerEvent&)
{
    // A tick is an attempt only for an account off the server with no login of its own running.
    if (!m_Account || !m_Account->IsDetached() || IsLoginUnderWay())
        return;
    PostStatus("Connecting to server");
    // The tick does not log in by itself; it queues a menu command to the status window, with
    // ReconnectTimerCommand in the extra long marking it as coming from the timer.
    if (wxEvtHandler* window = m_StatusWindow.get()) {
        auto* command = new wxCommandEvent(wxEVT_MENU, ID_MENU_DETACHED);
        command->SetExtraLong(ReconnectTimerCommand);
        wxQueueEvent(window, command);
    }
    // Raised only for ticks that really asked for an attempt. The command above is merely queued,
    // so the count already includes this attempt when its failure reaches OnAttemptFailed.
    ++m_ReconnectAttempts;
}

void CServerSession::OnIdleTimer(wxTimerEvent&)
{
    if (m_Account)
        RunIdleCheck(*m_Account, m_StatusWindow.get());
}

// ---- logging off ----

void CServerSession::OnLogOff(wxCommandEvent&)
{
    // From here on no reconnect tick, late lookup answer or held offline fetch may start new work.
    // Clearing m_OfflineFetchHeld turns a later call of ReleaseOfflineFetch into a no-op.
    // m_Closing is not set yet; until the last step the running timer is what marks the log-off.
    SetReconnect(EReconnect::Stopped);
    ForgetServerLookup();
    m_OfflineHoldTimer.Stop();
    m_OfflineFetchHeld = false;
    if (m_OfflineFetch)
        m_OfflineFetch->Cancel();
    if (m_Account && GetSessionServices().m_CloseTransferConnections)
        GetSessionServices().m_CloseTransferConnections(*m_Account);
    StartTimer(m_LogOffTimer, LogOffStepMs, true);
}

// One step of the log-off. The timer is one-shot, so each wait must start it again. Every step
// spends one unit of m_LogOffCountdown, whether it waits for file lists, connections, transfers or
// voice: with 2 left and a connection that never finishes, the steps at 2 and 1 wait and the step
// at 0 logs off regardless.
void CServerSession::OnLogOffTimer(wxTimerEvent&)
{
    if (!m_Account)
        return;
    // A file list still being sent holds the log-off, but only within the same countdown: a
    // list that never ends must not keep the account logged in for ever.
    if (CountSharedFileLists(m_Account->GetUserId()) > 0) {
        if (m_LogOffCountdown > 0) {
            PostStatus("Waiting for file lists");
            --m_LogOffCountdown;
            StartTimer(m_LogOffTimer, LogOffStepMs, true);
            return;
        }
        StopSharedFileLists(m_Account->GetUserId());
    }
    ForgetFileRequests(m_Account->GetUserId());
    // A connection that has not finished keeps running and stays owned here: freeing it while
    // its thread runs would pull the object from under that thread. The destructor joins it.
    bool unfinished = false;
    for (auto it = m_Connections.begin(); it != m_Connections.end();) {
        // An empty entry counts as finished. Shutdown is called again at each step for those still
        // running, and its result tells whether the entry may be erased, which destroys the
        // connection.
        const bool finished = !it->second || it->second->Shutdown();
        unfinished = unfinished || !finished;
        it = finished ? m_Connections.erase(it) : std::next(it);
    }
    for (auto it = m_FileConnections.begin(); it != m_FileConnections.end();) {
        const bool finished = !*it || (*it)->Shutdown();
        unfinished = unfinished || !finished;
        it = finished ? m_FileConnections.erase(it) : std::next(it);
    }
    const CSessionServices& services = GetSessionServices();
    // A service that is not installed counts as idle, so its absence never delays the log-off.
    const bool transfers = services.m_CountActiveTransfers && services.m_CountActiveTransfers(*m_Account) > 0;
    const bool voice = services.m_IsVoiceActive && services.m_IsVoiceActive(*m_Account);
    if ((unfinished || transfers || voice) && m_LogOffCountdown > 0) {
        StartTimer(m_LogOffTimer, LogOffStepMs, true);
    } else {
        // Set before the heartbeat, the push channel and the request are touched: OnConnectionLost
        // returns early once it is true, so a loss caused by the log-off cannot start a reconnect.
        m_Closing = true;
        PostStatus("Logging off of server");
        m_Heartbeat->Stop();
        if (m_PushChannel)
            m_PushChannel->Close();
        // A log-off request that cannot start ends the log-off as a detached one.
        if (m_Account->IsDetached() || !m_Account->SendRequest(this, REQ_LOG_OFF, 0, 0))
            EndLogOffDetached();
    }
    PostSessionEvent(m_StatusWindow.get(), EVT_STATUS_TEXT, 0,
                     SessionText("Closing connections...") + wxString::Format("%d", m_LogOffCountdown));
    --m_LogOffCountdown;
}

void CServerSession::EndLogOffDetached()
{
    m_Account->SetPresenceState(CClientCore::PRESENCE_LOGGED_OFF);
    PostToStatusWindow(EVT_SESSION_LOGGED_OFF);
}

// The first event of any kind ends the log-off. A connection event means that the header is
// already out, and after a lost event there is nothing left to wait for. No status is read, so the
// log-off completes even when the server does not answer.
void CServerSession::OnLogOffReply(CServerRequest& request)
{
    request.Close();
    m_Account->SetPresenceState(CClientCore::PRESENCE_LOGGED_OFF);
    PostToStatusWindow(EVT_SESSION_LOGGED_OFF);
}

void CServerSession::OnClose(wxCommandEvent&)
{
    CloseAtOnce();
}

// The immediate counterpart of the timed log-off: no countdown, no request to the server and no
// EVT_SESSION_LOGGED_OFF. Peer connections are not shut down here; they stay in their containers
// for the destructor.
void CServerSession::CloseAtOnce()
{
    SetReconnect(EReconnect::Stopped);
    ForgetServerLookup();
    m_OfflineHoldTimer.Stop();
    m_OfflineFetchHeld = false;
    m_LogOffTimer.Stop();
    if (m_OfflineFetch)
        m_OfflineFetch->Cancel();
    if (m_Account && GetSessionServices().m_CloseTransferConnections)
        GetSessionServices().m_CloseTransferConnections(*m_Account);
    m_Closing = true;
    m_Heartbeat->Stop();
    m_IdleTimer.Stop();
    // The session's own requests (presence, lookups, log-off, ...) end unheard: a late reply or
    // failure must not act on a closed session.
    CloseRequestsForReceiver(this);
    // A closed session hears no more notices.
    if (m_PushChannel)
        m_PushChannel->Close();
    if (m_Account)
        m_Account->SetPresenceState(CClientCore::PRESENCE_LOGGED_OFF);
}

// ---- peers and incoming events ----

CDirectConnectionBase* CServerSession::FindConnection(std::int32_t userId) const
{
    // Uses find, since operator[] would add an empty entry for each id asked about. The session
    // keeps ownership; the pointer holds until the entry is replaced or erased.
    auto found = m_Connections.find(userId);
    return found == m_Connections.end() ? nullptr : found->second.get();
}

// The id is read before the pointer is moved. A connection already stored for that contact is
// destroyed along with its queue, so callers check with FindConnection first; OnPeerConnected is
// the place where a queue is carried over.
void CServerSession::AdoptConnection(std::unique_ptr<CDirectConnectionBase> connection)
{
    if (connection) {
        const std::int32_t userId = connection->GetContactId();
        m_Connections[userId] = std::move(connection);
    }
}

// Sends over the contact's connection, making and storing one when there is none. The message is
// consumed in every case: a false result from the checks here has freed it, so the caller cannot
// try again with the same object.
bool CServerSession::SendMessage(const ContactPtr& contact, std::unique_ptr<CXmlMessage> message, bool queue)
{
    if (m_Closing || !contact || !m_Account)
        return false;
    CDirectConnectionBase* connection = FindConnection(contact->GetUserId());
    if (!connection) {
        const auto& create = GetSessionServices().m_CreateDirectConnection;
        std::unique_ptr<CDirectConnectionBase> made = create ? create(*m_Account, contact, *this, 1) : nullptr;
        if (!made)
            return false;
        connection = made.get();
        m_Connections[contact->GetUserId()] = std::move(made);
    }
    return connection->Send(std::move(message), queue);
}

void CServerSession::OnPeerConnected(CSessionEvent& event)
{
    std::unique_ptr<CDirectConnectionBase> incoming = event.TakePayload<CDirectConnectionBase>();
    if (!incoming || !m_Account)
        return;
    const std::int32_t userId = incoming->GetContactId();
    if (m_LogOffTimer.IsRunning() || m_Closing) {
        // Never adopted; a connection that does not finish at once is still deleted, since no
        // one else holds it.
        incoming->Shutdown();
        return;
    }
    // The old connection is moved out before the new one takes its place, so it lives to the end
    // of the method and its queue can still be handed over. For a connection to the account's own
    // user id no queue is moved and the old one simply ends.
    std::unique_ptr<CDirectConnectionBase> previous = std::move(m_Connections[userId]);
    CDirectConnectionBase& current = *incoming;
    m_Connections[userId] = std::move(incoming);
    // The previous connection goes either way: nothing holds it any more.
    if (previous && userId != m_Account->GetUserId() && !current.TakeOverQueue(*previous))
        wxLogDebug("Messages queued for %d were lost with the replaced connection", static_cast<int>(userId));
    // Called last, so that a listener asking for the contact's connection finds the new one.
    if (GetSessionServices().m_PeerConnected)
        GetSessionServices().m_PeerConnected(*m_Account, userId);
}

void CServerSession::OnXmlMessage(CSessionEvent& event)
{
    if (GetSessionServices().m_DispatchXmlMessage)
        GetSessionServices().m_DispatchXmlMessage(*this, event);
    // A message nobody took is freed with the event.
}

void CServerSession::OnServerNotice(CSessionEvent& event)
{
    // An installed handler receives the untouched event and replaces all that follows, including
    // the treatment of extra value 1.
    if (GetSessionServices().m_HandleServerNotice) {
        GetSessionServices().m_HandleServerNotice(*this, event);
        return;
    }
    std::unique_ptr<ServerNotice> record = event.TakePayload<ServerNotice>();
    // Extra value 1: the record answers a request (a contact just added); its presence is applied
    // without the alert.
    if (record && event.GetInt() == 1)
        record->m_Status = ServerNotice::STATUS_QUIET;
    HandleServerNotice(*this, std::move(record));
}

// Kept in a list and not by user id, so several file connections to the same contact can exist
// side by side. They stay until a log-off step finds them finished or the session is destroyed.
void CServerSession::AdoptFileConnection(std::unique_ptr<CDirectConnectionBase> connection)
{
    if (connection)
        m_FileConnections.push_back(std::move(connection));
}

void CServerSession::OnGetOfflineMessages(wxCommandEvent&)
{
    // A fetch is already waiting for the push channel; this request is covered by it, and a second
    // one would only fetch twice.
    if (m_OfflineFetchHeld)
        return;
    // The push channel's registrations come first: the server learns where to push before it
    // is asked for what waited. A registration that neither succeeds nor fails holds the fetch
    // for OfflineHoldMs at most.
    if (m_PushChannel && m_PushChannel->WhenSettled([this] { ReleaseOfflineFetch(); })) {
        m_OfflineFetchHeld = true;
        StartTimer(m_OfflineHoldTimer, OfflineHoldMs, true);
        return;
    }
    RunOfflineFetch();
}

// Called by both the push channel's callback and the hold timer. Whichever comes first clears the
// flag and runs the fetch; the other finds the flag clear and does nothing.
void CServerSession::ReleaseOfflineFetch()
{
    if (!m_OfflineFetchHeld)
        return;
    m_OfflineFetchHeld = false;
    m_OfflineHoldTimer.Stop();
    RunOfflineFetch();
}

void CServerSession::RunOfflineFetch()
{
    if (GetSessionServices().m_FetchOfflineMessages) {
        GetSessionServices().m_FetchOfflineMessages(*this);
        return;
    }
    // Checked again here because the account may have been detached or closed while the fetch was
    // held.
    if (m_Closing || !m_Account || m_Account->IsDetached())
        return;
    if (!m_OfflineFetch)
        m_OfflineFetch = std::make_unique<COfflineMessageFetch>(*this);
    m_OfflineFetch->Start();
}

void CServerSession::OnFeatureDisabled(wxCommandEvent&)
{
    GetSessionPrompts().ShowMessage(
        m_StatusWindow.get(), SessionText("Feature Disabled"),
        SessionText("You are not permitted to perform this operation based on the security settings on your account.\n"
                    "See your Talvera administrator if you need access to this operation."),
        CSessionPrompts::EIcon::Error);
}

void CServerSession::OnListenerRestart(wxCommandEvent&)
{
    if (!m_Account || m_Account->IsDetached() || m_Closing)
        return;
    // The channel is made at the first restart and reused from then on. Creation may yield none,
    // in which case the session goes on without pushed notices.
    if (!m_PushChannel)
        m_PushChannel = CreateNoticeChannel(*this);
    if (m_PushChannel)
        m_PushChannel->Reconnect();
}

// ---- the registry ----

bool RegisterSession(CClientCore* account, CServerSession* session)
{
    if (!account || !session)
        return false;
    // Tested before the insertion below, so the peer listener starts with the first session;
    // UnregisterSession stops it with the last.
    if (Registry().empty() && GetSessionServices().m_StartPeerListener)
        GetSessionServices().m_StartPeerListener(*account);
    Registry()[account->GetUserId()] = session;
    return true;
}

std::unique_ptr<CClientCore> UnregisterSession(CClientCore* account)
{
    if (!account)
        return nullptr;
    auto found = Registry().find(account->GetUserId());
    if (found == Registry().end())
        return nullptr;
    CServerSession* session = found->second;
    // Erased before the session is deleted, so nothing that runs during its destruction can find
    // it through the registry.
    Registry().erase(found);
    std::unique_ptr<CClientCore> kept;
    if (session) {
        // The account is taken out first and survives the session. The caller receives ownership,
        // and dropping the result destroys the account.
        kept = session->ReleaseClientCore();
        delete session;
    }
    // Empty entries would keep the registry from ever being empty, and the peer listener would
    // then not be stopped below.
    for (auto it = Registry().begin(); it != Registry().end();)
        it = it->second ? std::next(it) : Registry().erase(it);
    if (Registry().empty() && GetSessionServices().m_StopPeerListener)
        GetSessionServices().m_StopPeerListener();
    return kept;
}

// Only the account's user id counts, not the object: any account with the same id leads to the
// same session.
CServerSession* FindSession(const CClientCore* account)
{
    if (!account)
        return nullptr;
    auto found = Registry().find(account->GetUserId());
    return found == Registry().end() ? nullptr : found->second;
}

// Registered sessions come first, and an entry found there settles the answer. After that the
// sessions inside a CLoginLookupScope are searched, so an account can be found while its login is
// still running.
CClientCore* FindClientCore(std::int32_t userId)
{
    auto found = Registry().find(userId);
    if (found != Registry().end())
        return found->second ? found->second->GetClientCore() : nullptr;
    // An id of 0 is not searched among the logins under way, where it would match any account
    // whose id is still 0.
    if (userId == 0)
        return nullptr;
    for (const wxWeakRef<CServerSession>& session : LoggingIn()) {
        CClientCore* account = session ? session->GetClientCore() : nullptr;
        if (account && account->GetUserId() == userId)
            return account;
    }
    return nullptr;
}

CLoginLookupScope::CLoginLookupScope(CServerSession& session) : m_Session(&session)
{
    LoggingIn().push_back(m_Session);
}

// Removes this scope's session and also entries whose session has died meanwhile. If its own
// session is gone, own is null and the test for dead entries covers it.
CLoginLookupScope::~CLoginLookupScope()
{
    auto& sessions = LoggingIn();
    const CServerSession* own = m_Session.get();
    sessions.erase(std::remove_if(sessions.begin(), sessions.end(),
                                  [own](const wxWeakRef<CServerSession>& session) {
                                      return !session || session.get() == own;
                                  }),
                   sessions.end());
}

// The name is compared without regard to case, but the network must be equal: "OPS" finds "ops" on
// the same network and not on another. Accounts still logging in are not considered.
CClientCore* FindLoggedInAccount(const std::string& username, std::int32_t network)
{
    for (const auto& [userId, session] : Registry()) {
        CClientCore* account = session ? session->GetClientCore() : nullptr;
        if (account && account->GetNetwork() == network &&
            ::strcasecmp(account->GetUsername().c_str(), username.c_str()) == 0)
            return account;
    }
    return nullptr;
}

int CountSessions()
{
    return static_cast<int>(Registry().size());
}

// Works on a copied list, because the function may unregister the session it is given, which would
// invalidate an iterator into the registry. It must not delete a session that is still to come in
// the list.
void ForEachSession(const std::function<void(CServerSession&)>& function)
{
    std::vector<CServerSession*> sessions;
    for (const auto& entry : Registry())
        if (entry.second)
            sessions.push_back(entry.second);
    for (CServerSession* session : sessions)
        function(*session);
}

void SetSessionMainFrame(CClientCore* account, wxEvtHandler* window)
{
    if (CServerSession* session = FindSession(account))
        session->SetStatusWindow(window);
}

wxEvtHandler* GetSessionMainFrame(const CClientCore* account)
{
    CServerSession* session = FindSession(account);
    return session ? session->GetMainFrame() : nullptr;
}

// ---- posting ----

void PostToSessionById(std::int32_t userId, std::unique_ptr<wxEvent> event)
{
    if (!event)
        return;
    // The registry is read on the main thread only; the event travels there first.
    std::shared_ptr<wxEvent> carried(std::move(event));
    // AddPendingEvent queues a clone, so the carried original may end with this lambda. If the
    // session has gone by then, the event is dropped without notice.
    OnMainThread([userId, carried] {
        auto found = Registry().find(userId);
        if (found != Registry().end() && found->second)
            found->second->AddPendingEvent(*carried);
    });
}

void PostToSession(const CClientCore* account, std::unique_ptr<wxEvent> event)
{
    if (account)
        PostToSessionById(account->GetUserId(), std::move(event));
}

void PostToSession(const CClientCore* account, wxEventType type, int value)
{
    auto event = std::make_unique<wxCommandEvent>(type, 0);
    event->SetInt(value);
    PostToSession(account, std::move(event));
}

// Stores the address only when there is one and it differs from the account's, so the
// configuration is not rewritten at every connect. The path is set to the root because the key is
// written by its relative name, while LanAddressToUse reads it as /InternalIP.
void UpdateInternalAddress(CClientCore* account)
{
    wxConfigBase* config = account ? account->GetUserConfig() : nullptr;
    if (!config)
        return;
    config->SetPath("/");
    const std::int32_t address = LanAddressToUse(*config);
    if (address != 0 && address != account->GetLanAddress()) {
        account->SetLanAddress(address);
        config->Write("InternalIP", static_cast<long>(address));
    }
}

// One key holds both the address entered by hand and the last detected one; ManualIP tells which
// it is. With it set, the stored value is returned even if it is 0, and UpdateInternalAddress then
// changes nothing.
std::int32_t LanAddressToUse(const wxConfigBase& config)
{
    long stored = 0;
    bool manual = false;
    config.Read("/InternalIP", &stored);
    config.Read("/ManualIP", &manual);
    if (manual)
        return static_cast<std::int32_t>(stored);
    return DetectLanAddress();
}

std::int32_t DetectLanAddress()
{
    const auto& find = GetSessionServices().m_FindLanAddress;
    return static_cast<std::int32_t>(find ? find() : FindLanAddress());
}

// Queued, so the prompt opens from the event loop after the caller has returned.
// ReportServerFailure differs: it calls the session directly, and the account may already be
// detached when it returns.
void ReportFeatureDisabled(const CClientCore* account)
{
    if (CServerSession* session = FindSession(account))
        session->QueueEvent(new wxCommandEvent(EVT_FEATURE_DISABLED));
}

void ReportServerFailure(const CClientCore* account, bool showMessage)
{
    if (CServerSession* session = FindSession(account))
        session->OnConnectionLost(showMessage);
}

void RequestGoOnline(const CClientCore* account)
{
    if (wxEvtHandler* window = GetSessionMainFrame(account))
        wxQueueEvent(window, new wxCommandEvent(wxEVT_MENU, CServerSession::ID_MENU_AVAILABLE));
}

// ---- sending to a contact ----

void SendToContact(CClientCore* account, const ContactPtr& contact, std::unique_ptr<CXmlMessage> message, bool queue)
{
    if (!account || !contact)
        return;
    // The registry and the connections belong to the main thread, so other threads go through
    // SendToContactById, which comes back here once it is there.
    if (!wxIsMainThread()) {
        // Looked up again on the main thread: the account may be gone by then.
        SendToContactById(account, contact->GetUserId(), std::move(message), queue);
        return;
    }
    CServerSession* session = FindSession(account);
    if (!session || contact->GetUserId() == SYSTEM_CONTACT_ID)
        return;
    session->SendMessage(contact, std::move(message), queue);
}

void SendToContactById(CClientCore* account, std::int32_t userId, std::unique_ptr<CXmlMessage> message, bool queue)
{
    if (!account)
        return;
    // The account pointer is used only to read its id, so it has to be valid during this call but
    // not afterwards. The deferred part finds account and contact again by id and drops the
    // message if either is gone.
    const std::int32_t accountId = account->GetUserId();
    // A lambda that owned the unique pointer directly could not be copied; the shared holder makes
    // it copyable, and the message is moved out when it is finally sent.
    auto carried = std::make_shared<std::unique_ptr<CXmlMessage>>(std::move(message));
    OnMainThread([accountId, userId, carried, queue] {
        CClientCore* found = FindClientCore(accountId);
        if (!found)
            return;
        ContactPtr contact = found->GetContactList().FindContact(userId);
        if (contact)
            SendToContact(found, contact, std::move(*carried), queue);
    });
}

// ---- queries ----

namespace {

// Accepts a null account or contact and an account without a session, returning null for each, so
// the queries below need no checks of their own for those cases.
CDirectConnectionBase* ConnectionOf(const CClientCore* account, const CContact* contact)
{
    CServerSession* session = FindSession(account);
    return session && contact ? session->FindConnection(contact->GetUserId()) : nullptr;
}

bool IsOwnContact(const CClientCore* account, const CContact* contact)
{
    return account && contact && contact->GetUserId() == account->GetUserId();
}

} // namespace

// Two contacts are decided without a connection: the system contact is never connected, and the
// account's own contact always is.
bool IsPeerConnected(const CClientCore* account, const CContact* contact)
{
    if (!contact || contact->GetUserId() == SYSTEM_CONTACT_ID)
        return false;
    if (IsOwnContact(account, contact))
        return true;
    const CDirectConnectionBase* connection = ConnectionOf(account, contact);
    return connection && connection->IsConnected();
}

// The account's own contact counts as connected but not as secure, since no peer connection stands
// behind the answer.
bool IsPeerConnectionSecure(const CClientCore* account, const CContact* contact)
{
    if (!contact || contact->GetUserId() == SYSTEM_CONTACT_ID || IsOwnContact(account, contact))
        return false;
    const CDirectConnectionBase* connection = ConnectionOf(account, contact);
    return connection && connection->IsSecure();
}

int GetPeerKeyStatus(const CClientCore* account, const CContact* contact)
{
    if (!contact || contact->GetUserId() == SYSTEM_CONTACT_ID || IsOwnContact(account, contact))
        return 0;
    const CDirectConnectionBase* connection = ConnectionOf(account, contact);
    return connection ? connection->GetKeyStatus() : 0;
}

// Having no connection does not mean unreachable: that takes a connection that has failed. The
// system contact is the exception and always counts as unreachable.
bool IsPeerUnreachable(const CClientCore* account, const CContact* contact)
{
    if (!contact)
        return false;
    if (contact->GetUserId() == SYSTEM_CONTACT_ID)
        return true;
    const CDirectConnectionBase* connection = ConnectionOf(account, contact);
    return connection && connection->HasFailed();
}

// Acts only on an existing connection, which stays in the session's map afterwards;
// AbortPeerConnection makes one when there is none.
void DropPeerConnection(const CClientCore* account, const CContact* contact)
{
    if (CDirectConnectionBase* connection = ConnectionOf(account, contact))
        connection->Drop();
}

// If the contact has no connection, one is made and handed to the session first, so the abort has
// an object to act on. Later queries and messages for the contact then find that same object.
void AbortPeerConnection(CClientCore* account, const ContactPtr& contact)
{
    CServerSession* session = FindSession(account);
    if (!session || !contact)
        return;
    CDirectConnectionBase* connection = session->FindConnection(contact->GetUserId());
    if (!connection) {
        const auto& create = GetSessionServices().m_CreateDirectConnection;
        std::unique_ptr<CDirectConnectionBase> made = create ? create(*account, contact, *session, 1) : nullptr;
        if (!made)
            return;
        connection = made.get();
        session->AdoptConnection(std::move(made));
    }
    connection->Abort();
}
