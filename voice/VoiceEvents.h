#pragma once
// What a voice call tells its call window: EVT_VOICE_NOTICE, a command event told apart by its
// id. The session and its worker threads queue them (wxQueueEvent, never a direct call) to the
// handler the window gave (CVoiceCallWindow::GetNoticeHandler); notices made after the window
// let go of the session are dropped. They carry nothing: the window reads the session.
#include <wx/event.h>

wxDECLARE_EVENT(EVT_VOICE_NOTICE, wxCommandEvent);

enum EVoiceNotice : int
{
    ID_VOICE_PACKET_SENT = 7500,          // audio thread, after each datagram: statistics, meters
    ID_VOICE_ENDED = 7502,                // the call has ended (may come more than once)
    ID_VOICE_BITRATE_CHANGED = 7503,      // audio thread: the encoder's bitrate changed
    ID_VOICE_CALLING = 7504,              // the direct connection is up, the peer is being called
    ID_VOICE_TALKING = 7505,              // connect thread: the path is confirmed, audio flows
    ID_VOICE_NO_DIRECT_CONNECTION = 7506, // no direct connection could be made; the call ended
    ID_VOICE_VERSION_MISMATCH = 7507,     // the peer's client cannot do this kind of call; ended
    ID_VOICE_STARTED = 7508               // accepted: socket and threads started, path being confirmed
};
