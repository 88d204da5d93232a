/*
 * Answers an incoming call request by message and, for a "Yes", starts the callee's session.
 * Accepting and declining both send through Answer, which adds the call id and the text.
 * OpenVoiceInvitation comes first in the path: it hands the request to an installed window or
 * falls back to automatic acceptance.
 */
#include "voice/VoiceInvitation.h"

#include "core/XmlMessage.h"
#include "session/ClientCore.h"
#include "session/ServerSession.h"
#include "voice/VoiceChat.h"
#include "voice/VoiceServices.h"

namespace {

// Takes ownership of the message; the caller sets only its name and any extra attributes.
void Answer(CClientCore& account, const ContactPtr& contact, std::unique_ptr<CXmlMessage> answer,
            const std::string& callId, const char* text)
{
    answer->AddAttribute("CallID", callId);
    answer->SetText(text);
    SendToContact(&account, contact, std::move(answer), true);
}

} // namespace

bool ShouldAutoAcceptVoice(const CClientCore& account, const CContact& caller)
{
    return account.GetPreferences().m_Voice.IsAutoAccept() && !caller.IsTemporary();
}

bool AcceptVoiceInvitation(CClientCore& account, const ContactPtr& contact, const std::string& callId, int mode)
{
    if (!contact)
        return false;
    if (GetVoiceCallHolder(account).IsActive()) {
        Answer(account, contact, std::make_unique<CXmlMessage>("VoiceChatResp"), callId, "Busy");
        return false;
    }
    // The "Yes" is handed over before the session is made, and the result returned is
    // AcceptVoiceChat's.
    Answer(account, contact, std::make_unique<CXmlMessage>("VoiceChatResp", "SpeexMode", std::to_string(mode)),
           callId, "Yes");
    return AcceptVoiceChat(account, contact, callId, mode);
}

void DeclineVoiceInvitation(CClientCore& account, const ContactPtr& contact, const std::string& callId)
{
    if (contact)
        Answer(account, contact, std::make_unique<CXmlMessage>("VoiceChatResp"), callId, "No");
}

void OpenVoiceInvitation(wxEvtHandler* statusWindow, CClientCore& account, const ContactPtr& contact,
                         const std::string& callId, int mode)
{
    // An installed window gets the request even with a null contact; only the fallback tests for
    // one, because it dereferences it.
    const auto& window = GetVoiceServices().m_OpenInvitationWindow;
    if (window)
        window(statusWindow, account, contact, callId, mode);
    else if (contact && ShouldAutoAcceptVoice(account, *contact))
        AcceptVoiceInvitation(account, contact, callId, mode);
}
