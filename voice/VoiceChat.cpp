/*
 * Keeps the current call and passes to it what the user, the connections and the peer's messages
 * bring. Starting or accepting a call puts a session into m_Current. Later events reach that
 * session only while it is active, or in the exact state the answer belongs to, and are otherwise
 * dropped with false. m_Made also remembers sessions that were replaced, so that log-off can still
 * wait for their threads. The free functions at the end only choose a holder, by account where
 * they have one, and forward to it.
 */
#include "voice/VoiceChat.h"

#include "contacts/BuddyListDlg.h"
#include "conversations/ConversationFacade.h"
#include "core/ErrorMessage.h"
#include "core/XmlMessage.h"
#include "session/ClientCore.h"
#include "session/MessageDispatcher.h"
#include "session/ServerSession.h"
#include "voice/VoiceCallRules.h"
#include "voice/VoiceChatSession.h"
#include "voice/VoiceServices.h"
#include "voice/VoiceWorkerThread.h"

#include <wx/app.h>
#include <wx/intl.h>
#include <wx/window.h>

#include <algorithm>
#include <ctime>

namespace {

// The installed clock wins over the system's, so the time that goes into a call ID can be
// controlled from outside.
std::time_t Now()
{
    const auto& now = GetVoiceServices().m_Now;
    return now ? now() : std::time(nullptr);
}

} // namespace

// All refusals come before the first message, so a refused call sends nothing, logs nothing and
// leaves m_Current as it was. The parent only serves as owner of the error boxes.
bool CVoiceCallHolder::StartVoiceChat(CClientCore& account, const ContactPtr& contact, wxWindow* parent)
{
    if (!contact)
        return false;
    if (!account.IsFeatureEnabled(FEATURE_VOICE)) {
        ShowErrorMessage(parent, _("Feature Disabled"), _("Voice chat has been disabled by your Talvera administrator."));
        return false;
    }
    if (IsActive())
        return false;
    if (IsPeerUnreachable(&account, contact.get())) {
        ShowErrorMessage(parent, _("Voice Chat Requires Direct Connect"),
                         wxString::Format(_("Voice chat requires that you have established a direct connection, "
                                            "and you are unable to connect to %s."),
                                          wxString::FromUTF8(contact->GetAlias())));
        return false;
    }
    account.PostEventLogEntry(contact.get(), _("Request voice chat"), wxString());
    // The same ID goes into the request and into the session, so both name one call.
    const std::string callId = MakeCallId(account.GetUsername(), contact->GetUsername(), Now());
    auto request = std::make_unique<CXmlMessage>("VoiceChatReq2", "CallID", callId);
    request->SetText(std::to_string(account.GetPreferences().m_Voice.GetConnection()));
    SendToContact(&account, contact, std::move(request), true);
    // The mode is still unknown here; it comes with the peer's answer through OnAccepted.
    m_Current = MakeSession(account, contact, callId, SpeexModeUnknown);
    // The question follows the request, and nothing here waits for its answer.
    auto question = std::make_unique<CXmlMessage>("FeatureCapableRequest");
    question->SetText("voice2");
    SendToContact(&account, contact, std::move(question), true);
    return true;
}

bool CVoiceCallHolder::AcceptVoiceChat(CClientCore& account, const ContactPtr& contact, const std::string& callId,
                                       int mode)
{
    if (!contact || IsActive())
        return false;
    // A mode below narrowband, such as an unknown one, is raised to narrowband; higher modes are
    // kept.
    m_Current = MakeSession(account, contact, callId, std::max(mode, SpeexNarrowband));
    return true;
}

// Makes the session first and its window second, because the window is built around the session.
// m_Current is set by the callers after the return, so while the window is being built it still
// holds the previous session, if there was one.
std::shared_ptr<CVoiceChatSession> CVoiceCallHolder::MakeSession(CClientCore& account, const ContactPtr& contact,
                                                                 const std::string& callId, int mode)
{
    auto session = std::make_shared<CVoiceChatSession>(account, contact, callId, mode, this);
    // Dead entries are dropped whenever a call is made, so the list does not grow with every call
    // of a long run.
    m_Made.erase(std::remove_if(m_Made.begin(), m_Made.end(), [](const auto& made) { return made.expired(); }),
                 m_Made.end());
    m_Made.push_back(session);
    const auto& create = GetVoiceServices().m_CreateCallWindow;
    // Without a window factory the call simply runs with no window, and the null pointer is
    // attached as such.
    CVoiceCallWindow* window = create ? create(session, dynamic_cast<wxWindow*>(GetSessionMainFrame(&account))) : nullptr;
    session->AttachWindow(window);
    // Otherwise the window exists but is not shown here; RaiseWindow can bring it up later.
    if (window && account.GetPreferences().m_Voice.IsShowInfoSettings())
        window->ShowAndRaise();
    return session;
}

// An ended session can still be in m_Current, so the state is asked as well as the pointer. The
// raw pointer is good only as long as m_Current, or another owner, keeps the session.
CVoiceChatSession* CVoiceCallHolder::ActiveSession() const
{
    return m_Current && m_Current->IsActive() ? m_Current.get() : nullptr;
}

// The state must match exactly, so an answer that comes too early, too late or twice finds no
// session once the state has moved on.
CVoiceChatSession* CVoiceCallHolder::SessionInState(int state) const
{
    return m_Current && m_Current->GetState() == state ? m_Current.get() : nullptr;
}

bool CVoiceCallHolder::HangUp()
{
    CVoiceChatSession* session = ActiveSession();
    if (!session)
        return false;
    session->HangUp();
    return true;
}

bool CVoiceCallHolder::HangUp(const CClientCore& account)
{
    CVoiceChatSession* session = ActiveSession();
    return session && session->GetAccount() == &account && HangUp();
}

bool CVoiceCallHolder::IsActive() const
{
    return ActiveSession() != nullptr;
}

bool CVoiceCallHolder::HasSession() const
{
    return m_Current != nullptr;
}

// Compares user IDs and not contact objects, so another object for the same user matches too.
bool CVoiceCallHolder::IsWith(const CClientCore& account, const ContactPtr& contact) const
{
    return contact && IsPeer(account, contact->GetUserId());
}

bool CVoiceCallHolder::IsPeer(const CClientCore& account, std::int32_t userId) const
{
    const CVoiceChatSession* session = ActiveSession();
    return session && session->IsWith(account, userId);
}

std::string CVoiceCallHolder::GetCallId() const
{
    const CVoiceChatSession* session = ActiveSession();
    return session ? session->GetCallId() : std::string();
}

// True means that there is a session, even an ended one or one without a window.
bool CVoiceCallHolder::RaiseWindow()
{
    if (!m_Current)
        return false;
    if (CVoiceCallWindow* window = m_Current->GetWindow())
        window->ShowAndRaise();
    return true;
}

bool CVoiceCallHolder::OnDirectConnection(const CClientCore& account, std::int32_t contactId)
{
    CVoiceChatSession* session = ActiveSession();
    return session && session->OnDirectConnection(account, contactId);
}

bool CVoiceCallHolder::OnConnectFailed(const CClientCore& account, std::int32_t contactId)
{
    CVoiceChatSession* session = ActiveSession();
    return session && session->OnConnectFailed(account, contactId);
}

bool CVoiceCallHolder::OnVersionMismatch(const CClientCore& account, std::int32_t userId)
{
    CVoiceChatSession* session = ActiveSession();
    return session && session->OnVersionMismatch(account, userId);
}

bool CVoiceCallHolder::OnAccepted(const std::string& sessionKey, int mode)
{
    CVoiceChatSession* session = SessionInState(CVoiceChatSession::STATE_CALLING);
    if (!session)
        return false;
    session->Start(sessionKey, mode);
    return true;
}

bool CVoiceCallHolder::OnStunPort(int port)
{
    CVoiceChatSession* session = SessionInState(CVoiceChatSession::STATE_ACCEPTED);
    if (!session)
        return false;
    session->SetPeerStunPort(port);
    return true;
}

bool CVoiceCallHolder::OnBusy()
{
    CVoiceChatSession* session = SessionInState(CVoiceChatSession::STATE_CALLING);
    if (!session)
        return false;
    session->OnBusy();
    return true;
}

bool CVoiceCallHolder::OnDeclined()
{
    CVoiceChatSession* session = SessionInState(CVoiceChatSession::STATE_CALLING);
    if (!session)
        return false;
    session->OnDeclined();
    return true;
}

// The notices stop first, whether or not the session is current. If call A has ended with its
// window open and call B has started, closing A's window detaches A, returns false and leaves B in
// m_Current.
bool CVoiceCallHolder::Release(CVoiceChatSession* session)
{
    if (session)
        session->DetachWindow();
    if (session != m_Current.get())
        return false;
    // Cleared before the notification, so that whoever reacts to it finds no session. This may
    // drop the last reference, so the session is not touched afterwards.
    m_Current.reset();
    NotifyVoiceCallChanged();
    return true;
}

// Searches m_Made rather than m_Current, since a session replaced by a newer call can still have
// running threads.
bool CVoiceCallHolder::IsBusyFor(const CClientCore& account) const
{
    for (const std::weak_ptr<CVoiceChatSession>& made : m_Made) {
        const std::shared_ptr<CVoiceChatSession> session = made.lock();
        if (session && session->GetAccount() == &account && (session->IsActive() || session->HasRunningThreads()))
            return true;
    }
    return false;
}

CVoiceCallHolder& GetProgramCallHolder()
{
    static CVoiceCallHolder holder;
    return holder;
}

CVoiceCallHolder& GetVoiceCallHolder(const CClientCore& account)
{
    const auto& find = GetVoiceServices().m_FindCallHolder;
    return find ? find(account) : GetProgramCallHolder();
}

bool StartVoiceChat(CClientCore& account, const ContactPtr& contact, wxWindow* parent)
{
    return GetVoiceCallHolder(account).StartVoiceChat(account, contact, parent);
}

bool AcceptVoiceChat(CClientCore& account, const ContactPtr& contact, const std::string& callId, int mode)
{
    return GetVoiceCallHolder(account).AcceptVoiceChat(account, contact, callId, mode);
}

bool HangUpVoiceChat()
{
    return GetProgramCallHolder().HangUp();
}

bool IsVoiceChatActive()
{
    return GetProgramCallHolder().IsActive();
}

bool HasVoiceChatSession()
{
    return GetProgramCallHolder().HasSession();
}

bool IsVoiceChatWith(CClientCore& account, const ContactPtr& contact)
{
    return GetVoiceCallHolder(account).IsWith(account, contact);
}

std::string GetVoiceCallId()
{
    return GetProgramCallHolder().GetCallId();
}

bool RaiseVoiceChatDlg()
{
    return GetProgramCallHolder().RaiseWindow();
}

bool VoiceChatOnDirectConnection(CClientCore& account, std::int32_t contactId)
{
    return GetVoiceCallHolder(account).OnDirectConnection(account, contactId);
}

bool VoiceChatOnConnectFailed(CClientCore& account, std::int32_t contactId)
{
    return GetVoiceCallHolder(account).OnConnectFailed(account, contactId);
}

bool VoiceChatOnVersionMismatch(CClientCore& account, std::int32_t userId)
{
    return GetVoiceCallHolder(account).OnVersionMismatch(account, userId);
}

bool VoiceChatOnAccepted(CClientCore& account, const std::string& sessionKey, int mode)
{
    return GetVoiceCallHolder(account).OnAccepted(sessionKey, mode);
}

bool VoiceChatOnStunPort(CClientCore& account, int port)
{
    return GetVoiceCallHolder(account).OnStunPort(port);
}

bool VoiceChatOnBusy(CClientCore& account)
{
    return GetVoiceCallHolder(account).OnBusy();
}

bool VoiceChatOnDeclined(CClientCore& account)
{
    return GetVoiceCallHolder(account).OnDeclined();
}

// Goes to the holder that made the session, so no account is needed while a window is being
// destroyed. A null session is passed to the program's holder.
bool ReleaseVoiceChatSession(CVoiceChatSession* session)
{
    CVoiceCallHolder* holder = session ? session->GetHolder() : &GetProgramCallHolder();
    return holder && holder->Release(session);
}

void NotifyVoiceCallChanged()
{
    NotifyVoiceStateChanged();
    // Put off to the event loop because this can be called from inside a window's destructor. The
    // lambda captures nothing and looks the windows up when it runs, skipping those about to be
    // deleted.
    if (wxTheApp)
        wxTheApp->CallAfter([] {
            for (wxWindow* window : wxTopLevelWindows)
                if (auto* main = dynamic_cast<CBuddyListDlg*>(window); main && !main->IsBeingDeleted())
                    main->RefreshMenus();
        });
}

// The hang-up must come first: it gives the threads their reason to finish, and without it the
// wait could use up the whole bound.
void EndVoiceCalls(std::chrono::milliseconds bound)
{
    GetProgramCallHolder().HangUp();
    WaitForVoiceThreads(bound);
}
