/*
 * Connects voice chat to the rest of the program by filling tables of callable entries. The tables
 * of other layers are written without looking at what they hold, except for two connection
 * reports, which wrap and still call the handler found there. Voice chat's own table is filled
 * last and only where it is empty. The lambdas find the call holder when they are called, from the
 * account they are given, so no account has to exist at start-up. InstallVoice is meant to run
 * once: a second run would wrap the two reports again and deliver each of them to voice chat
 * twice.
 */
#include "voice/VoiceSeams.h"

#include "contacts/ContactWindowServices.h"
#include "conversations/ConversationWindowServices.h"
#include "peer/DirectConnection.h"
#include "peer/DirectConnectionServices.h"
#include "session/DispatchHandlers.h"
#include "session/SessionServices.h"
#include "voice/AudioStreams.h"
#include "voice/VoiceCallThreads.h"
#include "voice/VoiceChat.h"
#include "voice/VoiceChatDlg.h"
#include "voice/VoiceInvitation.h"
#include "voice/VoiceInvitationDlg.h"

#include <cstdlib>
#include <string>

namespace {

void InstallDispatchHandlers()
{
    CDispatchHandlers& handlers = GetDispatchHandlers();
    handlers.m_IsVoiceChatActive = [](CClientCore& account) { return GetVoiceCallHolder(account).IsActive(); };
    handlers.m_GetVoiceCallId = [](CClientCore& account) { return GetVoiceCallHolder(account).GetCallId(); };
    // The account is used twice: to find the holder, and again by IsPeer itself, since one holder
    // may serve several accounts.
    handlers.m_IsVoicePeer = [](CClientCore& account, std::int32_t userId) {
        return GetVoiceCallHolder(account).IsPeer(account, userId);
    };
    handlers.m_VoiceOnAccepted = [](CClientCore& account, const std::string& sessionKey, int mode) {
        VoiceChatOnAccepted(account, sessionKey, mode);
    };
    handlers.m_VoiceOnBusy = [](CClientCore& account) { VoiceChatOnBusy(account); };
    handlers.m_VoiceOnDeclined = [](CClientCore& account) { VoiceChatOnDeclined(account); };
    handlers.m_VoiceOnStunPort = [](CClientCore& account, int port) { VoiceChatOnStunPort(account, port); };
    handlers.m_VoiceOnVersionMismatch = [](CClientCore& account, std::int32_t userId) {
        VoiceChatOnVersionMismatch(account, userId);
    };
    handlers.m_OpenVoiceInvitation = OpenVoiceInvitation;
    // The dispatcher knows the connection only by its base type. When the cast finds another kind
    // of connection it yields null, and the caller gets an empty key text instead of an error.
    handlers.m_GetSessionKeyText = [](CDirectConnectionBase& connection) {
        const auto* direct = dynamic_cast<const CDirectConnection*>(&connection);
        return direct ? direct->GetSessionKey() : std::string();
    };
}

void InstallWindowCommands()
{
    CContactWindowServices& contacts = GetContactWindowServices();
    contacts.m_HasVoiceChatSession = HasVoiceChatSession;
    contacts.m_RaiseVoiceChatDlg = [] { RaiseVoiceChatDlg(); };
    contacts.m_StartVoiceChat = [](CClientCore& account, const ContactPtr& contact, wxWindow* parent) {
        StartVoiceChat(account, contact, parent);
    };
    contacts.m_HangUpVoiceChat = [](CClientCore& account) { return GetVoiceCallHolder(account).HangUp(account); };
    contacts.m_IsVoiceChatWith = IsVoiceChatWith;

    CConversationWindowServices& windows = GetConversationWindowServices();
    windows.m_IsVoiceChatActive = IsVoiceChatActive;
    // Raises the window of the call in progress; the window passed in is not used.
    windows.m_ShowVoiceSettings = [](CClientCore& account, wxWindow*) { GetVoiceCallHolder(account).RaiseWindow(); };
}

void InstallConnectionReports()
{
    CSessionServices& session = GetSessionServices();
    // Asks IsBusyFor with the account, not IsActive as the dispatcher's entry does: the question
    // here is about this account's call.
    session.m_IsVoiceActive = [](CClientCore& account) { return GetVoiceCallHolder(account).IsBusyFor(account); };
    // Both run after the handlers installed before them.
    session.m_PeerConnected = [previous = session.m_PeerConnected](CClientCore& account, std::int32_t contactId) {
        if (previous)
            previous(account, contactId);
        VoiceChatOnDirectConnection(account, contactId);
    };
    CDirectConnectionServices& connections = GetDirectConnectionServices();
    // One report carries both outcomes: a connection made goes the same way as m_PeerConnected
    // above, a failed one to VoiceChatOnConnectFailed. The earlier handler gets either outcome
    // first.
    connections.m_VoiceConnectionState = [previous = connections.m_VoiceConnectionState](
                                             CClientCore& account, std::int32_t contactId, bool connected) {
        if (previous)
            previous(account, contactId, connected);
        if (connected)
            VoiceChatOnDirectConnection(account, contactId);
        else
            VoiceChatOnConnectFailed(account, contactId);
    };
}

// A machine without sound hardware, or a demonstration, may give a call a WAV file or nothing
// ("null") in place of the sound devices: TALVERA_VOICE_INPUT is what the call sends (a 16-bit
// mono WAV file, played again and again), TALVERA_VOICE_OUTPUT where what it hears goes (a WAV
// file written anew by each call).
void InstallSoundFromEnvironment(CVoiceServices& services)
{
    const char* input = std::getenv("TALVERA_VOICE_INPUT");
    // An empty variable counts as unset, and an opener that is already installed wins over the
    // environment. The text is copied into the lambda because the opener runs much later, when
    // getenv's pointer may no longer be valid.
    if (input && *input && !services.m_OpenAudioInput)
        services.m_OpenAudioInput = [path = std::string(input)](const CAudioStreamRequest& request) {
            return path == "null" ? MakeNullAudioInput(request) : OpenWaveFileInput(path, request);
        };
    const char* output = std::getenv("TALVERA_VOICE_OUTPUT");
    if (output && *output && !services.m_OpenAudioOutput)
        services.m_OpenAudioOutput = [path = std::string(output)](const CAudioStreamRequest& request) {
            return path == "null" ? MakeNullAudioOutput(request) : OpenWaveFileOutput(path, request);
        };
}

// The call window, the invitation and the call's threads, where no stand-ins were put in.
void InstallCallLayers()
{
    CVoiceServices& services = GetVoiceServices();
    InstallSoundFromEnvironment(services);
    if (!services.m_CreateCallWindow)
        InstallVoiceCallWindow(services);
    if (!services.m_OpenInvitationWindow)
        InstallVoiceInvitationWindow(services);
    // The two thread makers are treated as a pair: supplying just one of them keeps both defaults
    // out, and the other entry stays empty.
    if (!services.m_MakeConnectThread && !services.m_MakeAudioThread)
        InstallVoiceCallThreads(services);
}

} // namespace

void InstallVoice()
{
    InstallDispatchHandlers();
    InstallWindowCommands();
    InstallConnectionReports();
    InstallCallLayers();
}
