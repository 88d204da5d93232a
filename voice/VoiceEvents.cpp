/*
 * Gives the voice notice event type its one definition for linking.
 */
#include "voice/VoiceEvents.h"

wxDEFINE_EVENT(EVT_VOICE_NOTICE, wxCommandEvent);
