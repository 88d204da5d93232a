// The login exchange of CServerSession, on the one REQ_LOGIN connection (records: LoginRecords.h).
// The request's state field: 0 waiting for the greeting, 1 login request written and waiting for
// the reply, 2 logged in and waiting for the server to close the connection.
//
// Every prompt is modal: the session, the request or both may be gone when it returns, so each is
// held by a weak reference across it. Every failure ends the request before anything is shown.
#include "session/ServerSession.h"

#include "session/Heartbeat.h"
#include "session/LoginRecords.h"
#include "session/RequestCodes.h"
#include "session/ServerRequest.h"
#include "session/SessionEvents.h"
#include "session/SessionPrompts.h"

#include <wx/weakref.h>

#include <ctime>

namespace {

constexpr int kStateGreeting = 0;
constexpr int kStateReply = 1;
constexpr int kStateLoggedIn = 2;
constexpr int kReplacementWaitSeconds = 10;

using EIcon = CSessionPrompts::EIcon;

} // namespace

// CLoginFrame::OnConnectFailed opens its server-unreachable dialog when the event carries 1; with
// any other value it just gives the controls back.
void CServerSession::PostConnectFailed(int value)
{
    PostToStatusWindow(EVT_CONNECT_FAILED, value);
}

void CServerSession::ShowNewVersion(const char* updateType, const char* text)
{
    // Closing the notice writes "MajorRemind" for the account and its links open with the
    // account's helper choice; at a first login the account is not registered yet and its
    // preferences are not loaded.
    m_Account->LoadHelperPreferences();
    CLoginLookupScope lookup(*this);
    GetSessionPrompts().ShowNewVersion(m_StatusWindow.get(), *m_Account, SessionText(updateType), SessionText(text));
}

void CServerSession::OnLoginSocket(CServerRequest& request, wxSocketNotify kind)
{
    // The exchange's prompts are modal and belong to this login: while one is open, the login
    // is under way even when its request has ended.
    struct CExchangeScope
    {
        // Weak, because the session may be deleted while one of the exchange's prompts is open;
        // the destructor below then has no counter left to lower.
        wxWeakRef<CServerSession> m_Session;
        // A counter and not a flag: when a socket event is handled inside an outer call's prompt,
        // the inner scope's end must not make the outer login look finished.
        explicit CExchangeScope(CServerSession* session) : m_Session(session) { ++session->m_LoginExchangeDepth; }
        ~CExchangeScope()
        {
            if (m_Session)
                --m_Session->m_LoginExchangeDepth;
        }
    } scope(this);
    // The state on entry. The input branch reads it again after the greeting, which moves it from
    // 0 to 1, so that a reply that came in the same packet is handled now and not left for another
    // event.
    const int state = request.GetContext().m_State;
    if (kind == wxSOCKET_INPUT) {
        if (state == kStateGreeting)
            OnLoginGreeting(request);
        // The greeting may arrive with more behind it.
        if (!request.IsClosed() && request.GetContext().m_State == kStateReply)
            OnLoginReply(request);
    } else if (kind == wxSOCKET_LOST) {
        // A lost connection is the normal end of a good login: the server closes after its OK
        // reply, and only then is the login completed. In the other states it means that an answer
        // is still owed.
        if (state == kStateLoggedIn)
            CompleteLogin(request);
        else
            OnLoginNoReply(request);
    }
}

void CServerSession::OnLoginGreeting(CServerRequest& request)
{
    // The greeting is two bytes. While they are not both there the state stays 0, and the next
    // input event tries again.
    const auto greeting = request.ReadRecord(2);
    if (!greeting)
        return;
    // Set before any prompt or write, so that later events on this connection are no longer taken
    // for a greeting.
    request.GetContext().m_State = kStateReply;
    const CGreeting verdict = ClassifyGreeting(static_cast<char>((*greeting)[0]), static_cast<char>((*greeting)[1]));
    wxWeakRef<CServerSession> alive(this);

    switch (verdict.m_Verdict) {
    case EGreetingVerdict::ServerUpgrading:
        // Closed before the notice, which is modal: no socket event of this request can come in
        // while it is open.
        request.Close();
        PostStatus("Server Being Upgraded");
        ShowNewVersion("Unknown",
                       "The server is currently being updated.  Please check the website for any update "
                       "announcements. It is possible that a new client will be required, and if so, it will be "
                       "available for download once the updates are complete.");
        if (alive)
            PostConnectFailed();
        return;
    case EGreetingVerdict::MajorUpgrade:
        request.Close();
        PostStatus("Major Version Upgrade");
        ShowNewVersion("Major Update",
                       "There is a major new release of Talvera that you must download in order to connect to "
                       "Talvera.  Due to some significant changes in the program, your current version is no longer "
                       "usable.  Look for some significant new features in the updated Talvera.");
        if (!alive)
            return;
        // A detached account was logged in before, so the session is told to log off. A first
        // login has no such state to leave, and its status window just learns that the connection
        // failed.
        if (m_Account->IsDetached())
            QueueEvent(new wxCommandEvent(EVT_SESSION_LOG_OFF));
        else
            PostConnectFailed();
        return;
    case EGreetingVerdict::Proceed:
        break;
    }

    // A newer minor version does not stop the login. It is only noted on the account, and not
    // during the reconnect of a detached one.
    if (verdict.m_NewerMinorVersion && !m_Account->IsDetached())
        m_Account->SetNewerMinorVersion(true);
    const std::optional<CLoginRequest> login = m_Account->BuildLoginRequest();
    if (!login) {
        // Without the installation's server key the password cannot be sent safely.
        request.Close();
        PostStatus("Could not connect to server");
        GetSessionPrompts().ShowMessage(
            m_StatusWindow.get(), SessionText("Error: Login Server Key"),
            SessionText("The login server's key (\"ServerPublicKey\" in TalveraConfig.ini) is missing or cannot be "
                        "used, so your password cannot be sent safely.  Please ask your administrator for the "
                        "installation's configuration."),
            EIcon::Error);
        // The server was reached: its key is the fault, which the message above names.
        if (alive)
            PostConnectFailed();
        return;
    }
    request.Write(login->m_Bytes.data(), login->m_Bytes.size());
    PostStatus("Retrieving User Information");
}

// Takes the reply only as a whole. With fewer bytes than CLoginReply::Size it returns without
// reading, and the bytes wait for the next input event; if the connection ends first,
// OnLoginNoReply finds them and reports a reply cut short.
void CServerSession::OnLoginReply(CServerRequest& request)
{
    if (request.GetAvailable() < CLoginReply::Size)
        return;
    const auto bytes = request.ReadRecord(CLoginReply::Size);
    const std::optional<CLoginReply> reply = bytes ? CLoginReply::Parse(bytes->data(), bytes->size()) : std::nullopt;
    if (!reply) {
        OnLoginUnknownError(request);
        return;
    }
    const int status = reply->m_Status;
    bool automaticAnswer = false;
    // These two replies carry values for the account. The replaceable case needs them before the
    // switch, because the automatic answer that steers OnLoginReplacement is among them.
    if (status == LOGIN_STATUS_OK || status == LOGIN_STATUS_ELSEWHERE_REPLACEABLE) {
        const CLoginValues values =
            TakeLoginValues(*reply, m_Account->GetLoginAccountBefore(), static_cast<std::int64_t>(std::time(nullptr)));
        automaticAnswer = values.m_AutomaticAnswer;
        m_Account->TakeLoginValues(values);
    }

    wxWeakRef<CServerSession> alive(this);
    switch (status) {
    case LOGIN_STATUS_OK:
        // Ends a replacement that worked. Were the count left at 1, the next "logged in elsewhere"
        // reply would be refused without a question.
        m_Account->SetLoginReplacementCount(0);
        // The login is accepted but not yet announced: CompleteLogin does that when the server
        // closes the connection.
        request.GetContext().m_State = kStateLoggedIn;
        return;
    case LOGIN_STATUS_LOCKED:
        request.Close();
        GetSessionPrompts().ShowMessage(m_StatusWindow.get(), SessionText("Locked Account"),
                                        SessionText("Your account has been locked. Please contact your system "
                                                    "administrator."),
                                        EIcon::Error);
        if (!alive)
            return;
        if (m_Account->IsDetached()) {
            QueueEvent(new wxCommandEvent(EVT_SESSION_LOG_OFF));
        } else {
            PostStatus("Account is locked");
            PostConnectFailed();
        }
        return;
    case LOGIN_STATUS_AUTHENTICATION_FAILED:
        request.Close();
        // The same reply means two things: for a detached account the password was changed since
        // its login, for a first login the name or password was mistyped. The first ends in a
        // log-off, the second returns to the login window.
        if (m_Account->IsDetached()) {
            GetSessionPrompts().ShowMessage(
                m_StatusWindow.get(), SessionText("Authentication Error"),
                SessionText("Your password has been changed elsewhere since you first logged in at this session, and "
                            "so you have been set offline.\nPlease enter your new password here to reconnect."),
                EIcon::Error);
            if (alive)
                QueueEvent(new wxCommandEvent(EVT_SESSION_LOG_OFF));
            return;
        }
        GetSessionPrompts().ShowMessage(m_StatusWindow.get(), SessionText("Authentication Error"),
                                        SessionText("You could not be authenticated with the specified name and "
                                                    "password.  Please double-check each and try again."),
                                        EIcon::Error);
        if (!alive)
            return;
        PostStatus("Invalid user or password");
        PostConnectFailed();
        return;
    case LOGIN_STATUS_ELSEWHERE_NO_REPLACEMENT:
        request.Close();
        GetSessionPrompts().ShowMessage(
            m_StatusWindow.get(), SessionText("Login Error"),
            SessionText("You are already logged in elsewhere and have disabled session replacement."), EIcon::Error);
        if (!alive)
            return;
        PostStatus("Already logged in");
        PostConnectFailed();
        return;
    case LOGIN_STATUS_ELSEWHERE_REPLACEABLE:
        OnLoginReplacement(request, automaticAnswer);
        return;
    default:
        OnLoginUnknownError(request);
        return;
    }
}

// Offers to replace the other login, once per attempt. On the first reply the count is 0: the user
// is asked, and a yes sends the answer, makes the count 1 and queues a second login after the
// wait. If the server still reports the other client then, the count of 1 leads straight to the
// error; an OK reply sets it back to 0.
void CServerSession::OnLoginReplacement(CServerRequest& request, bool automaticAnswer)
{
    wxWeakRef<CServerSession> alive(this);
    if (m_Account->GetLoginReplacementCount() > 0) {
        request.Close();
        GetSessionPrompts().ShowMessage(m_StatusWindow.get(), SessionText("Login Replacement Error"),
                                        SessionText("The other client has not properly logged off, and thus you "
                                                    "cannot be logged in at this location."),
                                        EIcon::Error);
        if (!alive)
            return;
        PostStatus("Login replacement failed");
        PostConnectFailed();
        return;
    }

    // While the question is open the socket's events must not re-enter the exchange.
    wxWeakRef<CServerRequest> pending(&request);
    request.Suspend();
    bool replace = false;
    if (!automaticAnswer)
        replace = GetSessionPrompts().AskYesNo(
            m_StatusWindow.get(), SessionText("Login Replacement Confirmation"),
            SessionText("You are already logged in elsewhere, and have the option of replacing your original session "
                        "with this session.\nWould you like to log on here and detach your original connection?"));
    if (!alive)
        return;
    // The request may have ended while the question was open. No answer is sent then, but the
    // user's choice is still followed below.
    if (pending && !pending->IsClosed()) {
        pending->Resume();
        std::uint8_t answer[4];
        // The answer is four bytes, lowest byte first. With the automatic answer nobody was asked,
        // so `replace` is still false and LOGIN_ANSWER_KEEP goes out.
        PutLittleInt32(answer, replace ? LOGIN_ANSWER_REPLACE : LOGIN_ANSWER_KEEP);
        pending->Write(answer, sizeof answer);
        // Ended here even with the automatic answer: nothing more comes on it that the session
        // needs, and an open request must not outlive a session that a failed login deletes.
        pending->Close();
    }
    if (automaticAnswer) {
        PostConnectFailed();
        return;
    }

    if (replace) {
        // Raised before the second login is queued, since that login's reply is judged by it.
        m_Account->SetLoginReplacementCount(m_Account->GetLoginReplacementCount() + 1);
        GetSessionPrompts().ShowTimedMessage(
            m_StatusWindow.get(),
            SessionText("Please wait while we attempt to log you off at your original location.  This takes about 10 "
                        "seconds."),
            wxString(), kReplacementWaitSeconds);
        if (alive) {
            m_ReplacementLoginDue = true;
            // Queued and not called directly, so that the handlers of the old request have
            // returned before a new connection is made.
            auto* again = new wxCommandEvent(EVT_SESSION_CONNECT);
            again->SetInt(ConnectAfterReplacement);
            QueueEvent(again);
        }
        return;
    }

    GetSessionPrompts().ShowMessage(m_StatusWindow.get(), SessionText("Replacement Canceled"),
                                    SessionText("You have been left fully conected at your old location."),
                                    EIcon::Information);
    if (!alive)
        return;
    // A detached account has no login window to return to: its status window hears that connecting
    // was given up, and the reconnect state becomes Stopped.
    if (m_Account->IsDetached()) {
        PostToStatusWindow(EVT_CONNECT_GAVE_UP);
        SetReconnect(EReconnect::Stopped);
    } else {
        PostStatus("Login replacement canceled");
        PostConnectFailed();
    }
}

// The common end for a reply that cannot be parsed, has an unknown status or was cut short. The
// weak reference is needed because the session may go while the message is open.
void CServerSession::OnLoginUnknownError(CServerRequest& request)
{
    wxWeakRef<CServerSession> alive(this);
    request.Close();
    GetSessionPrompts().ShowMessage(m_StatusWindow.get(), SessionText("Login Error"),
                                    SessionText("Unknown login error; a timeout may have occurred while logging in.  "
                                                "Please wait 60-90 seconds and try again."),
                                    EIcon::Error);
    if (!alive)
        return;
    PostStatus("Unknown login error");
    PostConnectFailed();
}

void CServerSession::OnLoginNoReply(CServerRequest& request)
{
    const int state = request.GetContext().m_State;
    // Bytes still waiting in state 1 are fewer than a full reply, or OnLoginReply would have read
    // them. Example: a connection that ends halfway through the reply comes here, one that ends
    // before its first byte goes on below.
    if (state == kStateReply && request.GetAvailable() > 0) {
        // A reply came but was cut short before the connection ended.
        LogOwnEvent("Could not connect to server");
        OnLoginUnknownError(request);
        return;
    }
    // Without a greeting the server was never really reached, which counts as a failed attempt.
    // After the greeting it is a time-out, and the 1 makes the login window show its
    // server-unreachable dialog.
    if (state == kStateGreeting) {
        OnAttemptFailed(0);
    } else {
        PostStatus("Timed out while logging in");
        PostConnectFailed(1);
    }
    LogOwnEvent("Could not connect to server");
    request.Close();
}

void CServerSession::CompleteLogin(CServerRequest& request)
{
    // Registered before EVT_LOGGED_IN is posted: the login window looks the session up in its
    // handler and registers it only when it is not there.
    RegisterSession(m_Account.get(), this);
    // Must be read first, because the next two statements overwrite both the presence state and
    // the detached flag.
    const bool awayReattach =
        m_Account->IsDetached() && m_Account->GetPresenceState() == CClientCore::PRESENCE_AWAY;
    m_Account->SetPresenceState(CClientCore::PRESENCE_AVAILABLE);
    SetAccountDetached(false);
    // The push channel starts once the main window has the online contacts (EVT_LISTENER_RESTART).
    m_Account->SetListenerRestart(true);
    LogOwnEvent("Connected to server");
    PostToStatusWindow(EVT_LOGGED_IN);
    // Starts the timer without sending anything; the first beat goes out one interval later.
    m_Heartbeat->ComputeInterval();
    StartTimer(m_IdleTimer, IdleCheckMs, false);
    // The account was away when it lost the connection, so the server is told again. This has to
    // follow SetAccountDetached(false), as a detached account makes no requests.
    if (awayReattach)
        m_Account->SendRequest(this, REQ_SET_AWAY, 0, 0);
    request.Close();
}
