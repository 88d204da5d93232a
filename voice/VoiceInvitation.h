#pragma once
// The callee's answer to a call request, without a window: what the "Voice Invitation" window
// does when the user accepts or declines, and what an incoming request does when no such window
// is installed. Main thread.
#include "session/Contact.h"

#include <string>

class CClientCore;
class CContact;
class wxEvtHandler;

// "AutoAccept" answers contacts of the list only: a request from a temporary contact (anyone
// who is not on it) is always shown to the user.
bool ShouldAutoAcceptVoice(const CClientCore& account, const CContact& caller);

// "VoiceChatResp" "Yes" (with the mode) and a session in state 1. When another call became
// active since the request came, the caller hears "Busy" instead and no session is made (a "Yes"
// would leave it waiting for a confirmation that the active call's CallID keeps out); false then.
bool AcceptVoiceInvitation(CClientCore& account, const ContactPtr& contact, const std::string& callId, int mode);
// "VoiceChatResp" "No".
void DeclineVoiceInvitation(CClientCore& account, const ContactPtr& contact, const std::string& callId);
// The dispatcher's handler of a request the callee may take: the invitation window when one is
// installed; else, when ShouldAutoAcceptVoice, the call is accepted at once; else the request waits
// unanswered (the event log shows it) until the caller hangs up.
void OpenVoiceInvitation(wxEvtHandler* statusWindow, CClientCore& account, const ContactPtr& contact,
                         const std::string& callId, int mode);
