#pragma once
// Layouts of the voice windows: the call window and its menu bar, the invitation, the "UDP
// Connection Information" window, "Voice Settings Help" and the Voice page of the Preferences
// window. Each sizer function fills the given window with the controls and their fixed ids and
// returns the top sizer; with setSizer the sizer is set on the window, with callFit the window is
// fitted to it. Links are made through the maker the window passes (empty: a plain label).
#include "layouts/CoreLayouts.h"

#include <wx/bitmap.h>
#include <wx/string.h>

class wxMenuBar;
class wxSizer;
class wxWindow;

enum VoiceLayoutId : int {
    ID_VOICE_STATIC = 10002,
    // Call window.
    ID_VOICE_VBR = 10430,
    ID_VOICE_FORCE_ABR = 10431,
    ID_VOICE_BITRATE = 10432,
    ID_VOICE_COMPLEXITY = 10433,
    ID_VOICE_FRAMES = 10434,
    ID_VOICE_STATUS = 10435,
    ID_VOICE_CONNECTION = 10436,
    ID_VOICE_ACTUAL_BITRATE = 10437,
    ID_VOICE_PACKETS_SENT = 10438,
    ID_VOICE_PACKETS_RECEIVED = 10439,
    ID_VOICE_DATA_SENT = 10440,
    ID_VOICE_DATA_RECEIVED = 10441,
    ID_VOICE_MY_LEVEL = 10442,
    ID_VOICE_MUTE_MICROPHONE = 10443,
    ID_VOICE_MY_VOLUME = 10444,
    ID_VOICE_INCOMING_LEVEL = 10445,
    ID_VOICE_MUTE_INCOMING = 10446,
    ID_VOICE_INCOMING_VOLUME = 10447,
    ID_VOICE_HANG_UP = 5100,
    ID_VOICE_CALL_BACK = 10448,
    ID_VOICE_HIDE = 5101,
    ID_VOICE_LOCK = 10256,
    ID_VOICE_MENU_CLOSE = 10557,
    ID_VOICE_MENU_HELP = 10697,
    // Invitation.
    ID_VOICE_INVITE_CALLER = 10455,
    ID_VOICE_INVITE_TIME = 10456,
    ID_VOICE_INVITE_ACCEPT = 5100,
    ID_VOICE_INVITE_DECLINE = 5101,
    // UDP Connection Information and Voice Settings Help.
    ID_UDP_INFO_PICTURE = 10458,
    ID_UDP_INFO_MESSAGE = 10379,
    ID_UDP_INFO_LINK = 10045,
    ID_UDP_INFO_SHOW_AGAIN = 10380,
    ID_VOICE_HELP_LINK = 10457,
    ID_VOICE_INFO_CLOSE = 5001,
    // Voice page.
    ID_VOICE_PAGE_INPUT = 10449,
    ID_VOICE_PAGE_OUTPUT = 10450,
    ID_VOICE_PAGE_CONNECTION = 10451,
    ID_VOICE_PAGE_BUFFER = 10452,
    ID_VOICE_PAGE_SHOW_WINDOW = 10453,
    ID_VOICE_PAGE_AUTO_ACCEPT = 10157,
    ID_VOICE_PAGE_STUN = 10454
};

// The gauges' range before a louder level widens it.
inline constexpr int kVoiceLevelRange = 40;

// "&File" with "&Close\tAlt-F4" (10557); "&Help" with "&Voice Settings Help..." (10697), then
// the shared Help menu's items.
wxMenuBar* VoiceChatDlgMenuBar();
// "Call Settings": "Variable Bitrate" (10430) and "Force Average Bitrate" (10431), the sliders
// "Requested Bitrate (kbps):" (10432, 6..44), "Encoding Complexity:" (10433, 1..10), all
// disabled, and "Frames per Packet:" (10434, 5..20); "Call Information": the texts 10435 to 10441
// under their labels; rows "Me:" and "Incoming:" with a level gauge (10442 / 10445, range 40), a
// disabled "Mute" (10443 / 10446) and a volume slider (10444 / 10447, 1..100 at 25); "Hang &Up"
// (5100), "&Call Back" (10448), "&Hide" (5101, default) and the lock picture 10256. Sliders show
// their values.
wxSizer* VoiceChatDlgLayout(wxWindow* parent, const wxBitmap& lock, bool callFit = true, bool setSizer = true);
// The question, "Caller:" and 10455 (the alias), "Time:" and 10456, "&Accept" (5100, default)
// and "&Decline" (5101).
wxSizer* VoiceInvitationDlgLayout(wxWindow* parent, const wxString& caller, const wxString& time,
                                  bool callFit = true, bool setSizer = true);
// The 32 x 32 picture 10458 beside the message 10379 (set by the frame), the two explanations,
// the link 10045, "Show again next time I am unable to receive voice data" (10380, checked) and
// "&Close" (5001, default).
wxSizer* UdpConnectionInfoLayout(wxWindow* parent, const wxBitmap& picture, const CLayoutLinkMaker& makeLink,
                                 bool callFit = true, bool setSizer = true);
// The three opening lines with the link 10457 "Online Voice Support Page", the groups "Call
// Settings" and "Common Error Messages" (a label and its explanation per row), "&Close" (5001).
wxSizer* VoiceSettingsHelpDlgLayout(wxWindow* parent, const CLayoutLinkMaker& makeLink, bool callFit = true,
                                    bool setSizer = true);
// Device choices 10449 and 10450 (250 wide, empty), the connection type 10451 with its three
// rates, the buffer length 10452 ("0" to "500"), the check boxes 10453 and 10157 and the editable
// sorted combo box 10454 (240 wide, so that a server's whole name shows) of STUN servers, each with its explanation.
wxSizer* VoicePageLayout(wxWindow* parent, bool callFit = true, bool setSizer = true);

// The servers the page's STUN list offers.
inline constexpr const char* kVoiceStunServers[] = {"stun.l.google.com:19302", "stun1.l.google.com:19302",
                                                    "stun.cloudflare.com:3478", "stun.nextcloud.com:443",
                                                    "stun.sipgate.net:3478"};
// The buffer lengths the page offers, in milliseconds.
inline constexpr int kVoiceBufferLengths[] = {0, 10, 25, 50, 75, 100, 150, 200, 250, 300, 400, 500};
