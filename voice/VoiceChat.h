#pragma once
// The voice facade: one call at a time in the program. The conversation windows and the main
// window start, query, raise and hang up calls; the direct connections report that the one to
// the peer came up or failed; the dispatcher of incoming messages hands over the peer's answers
// (the dispatch handlers are filled by InstallVoice, VoiceSeams.h). Main thread only.
//
// The call is kept by a CVoiceCallHolder. The program has one holder for every account; an
// account's holder is found through CVoiceServices::m_FindCallHolder, so that tests can run two
// clients in one process as two programs would. The functions that take no account speak for
// the program's holder.
//
// A session that has ended stays the holder's current one until its window lets it go
// (ReleaseVoiceChatSession) or a new call replaces it.
#include "session/Contact.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CClientCore;
class CVoiceChatSession;
class wxWindow;

class CVoiceCallHolder
{
public:
    // Refusals: voice switched off by the administrator ("Feature Disabled" box), a call already
    // active (nothing shown), no direct connection possible now ("Voice Chat Requires Direct
    // Connect" box). Otherwise the request goes out and the new session becomes current.
    bool StartVoiceChat(CClientCore& account, const ContactPtr& contact, wxWindow* parent);
    // The invitation was accepted: a session in state 1; false when a call is active.
    bool AcceptVoiceChat(CClientCore& account, const ContactPtr& contact, const std::string& callId, int mode);
    // False when no call is active.
    bool HangUp();
    // Hangs up the active call only when it is the account's.
    bool HangUp(const CClientCore& account);
    bool IsActive() const;
    bool HasSession() const;
    bool IsWith(const CClientCore& account, const ContactPtr& contact) const;
    // The active call is the account's and its peer is the user.
    bool IsPeer(const CClientCore& account, std::int32_t userId) const;
    // Empty when no call is active.
    std::string GetCallId() const;
    bool RaiseWindow();

    // From the direct connections and the dispatcher; false when nothing was done.
    bool OnDirectConnection(const CClientCore& account, std::int32_t contactId);
    bool OnConnectFailed(const CClientCore& account, std::int32_t contactId);
    bool OnVersionMismatch(const CClientCore& account, std::int32_t userId);
    // Only in state 1; mode -1 keeps the session's.
    bool OnAccepted(const std::string& sessionKey, int mode);
    // Only in state 2.
    bool OnStunPort(int port);
    // Only in state 1.
    bool OnBusy();
    bool OnDeclined();

    // The window of `session` lets go. True when it was the current session: the holder forgets
    // it. The window's notices stop either way.
    bool Release(CVoiceChatSession* session);

    std::shared_ptr<CVoiceChatSession> GetSession() const { return m_Current; }
    // A call of the account has not ended, or its threads still run (log-off waits for it).
    bool IsBusyFor(const CClientCore& account) const;

private:
    std::shared_ptr<CVoiceChatSession> MakeSession(CClientCore& account, const ContactPtr& contact,
                                                   const std::string& callId, int mode);
    CVoiceChatSession* ActiveSession() const;
    CVoiceChatSession* SessionInState(int state) const;

    std::shared_ptr<CVoiceChatSession> m_Current;
    // Every session made, while something still holds it.
    mutable std::vector<std::weak_ptr<CVoiceChatSession>> m_Made;
};

CVoiceCallHolder& GetProgramCallHolder();
CVoiceCallHolder& GetVoiceCallHolder(const CClientCore& account);

// The facade of the program (the program's holder, or the account's).
bool StartVoiceChat(CClientCore& account, const ContactPtr& contact, wxWindow* parent);
bool AcceptVoiceChat(CClientCore& account, const ContactPtr& contact, const std::string& callId, int mode);
bool HangUpVoiceChat();
bool IsVoiceChatActive();
bool HasVoiceChatSession();
bool IsVoiceChatWith(CClientCore& account, const ContactPtr& contact);
std::string GetVoiceCallId();
bool RaiseVoiceChatDlg();
bool VoiceChatOnDirectConnection(CClientCore& account, std::int32_t contactId);
bool VoiceChatOnConnectFailed(CClientCore& account, std::int32_t contactId);
bool VoiceChatOnVersionMismatch(CClientCore& account, std::int32_t userId);
bool VoiceChatOnAccepted(CClientCore& account, const std::string& sessionKey, int mode);
bool VoiceChatOnStunPort(CClientCore& account, int port);
bool VoiceChatOnBusy(CClientCore& account);
bool VoiceChatOnDeclined(CClientCore& account);
// Called by the call window's destructor; see CVoiceCallHolder::Release.
bool ReleaseVoiceChatSession(CVoiceChatSession* session);

// The end of the program: hangs up every call and waits, at most the bound, for the threads.
void EndVoiceCalls(std::chrono::milliseconds bound);

// A call came, ended or went: the conversation windows update their voice controls, and the main
// windows enable "Voice Info / Settings..." (and its Ctrl-K) anew once the change is done. Main
// thread.
void NotifyVoiceCallChanged();
