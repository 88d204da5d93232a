#pragma once
// Layouts of the conference windows: the conference window's panes and menus, the participant
// context menu, and the Create Conference, Conference Invitation, Invite to Conference and
// conference-list windows. Each sizer function fills the given window with the controls and
// their fixed ids and returns the top sizer; with setSizer the sizer is set on the window, with
// callFit the window is fitted to it.
#include "layouts/ConversationLayouts.h"

class wxMenu;
class wxMenuBar;
class wxSizer;
class wxWindow;

enum ConferenceLayoutId : int {
    ID_ROOM_PARTICIPANTS = 10259,
    ID_ROOM_OUTER_SPLITTER = 10266,
    // Create Conference.
    ID_ROOM_CREATE_TEXT = 10002,
    ID_ROOM_CREATE_NAME = 10262,
    ID_ROOM_CREATE = 5100,
    ID_ROOM_CREATE_CANCEL = 5101,
    // Conference Invitation.
    ID_ROOM_INVITATION_TEXT = 10002,
    ID_ROOM_INVITATION_INVITER = 10263,
    ID_ROOM_INVITATION_ROOM = 10264,
    ID_ROOM_INVITATION_JOIN = 5100,
    ID_ROOM_INVITATION_DECLINE = 5101,
    // Invite to Conference.
    ID_ROOM_INVITE_TEXT = 10002,
    ID_ROOM_INVITE_NAMES = 10265,
    ID_ROOM_INVITE_OK = 5100,
    ID_ROOM_INVITE_CANCEL = 5101,
    // The conference list.
    ID_ROOM_LIST_TEXT = 10269,
    ID_ROOM_LIST = 10270,
    ID_ROOM_LIST_REQUEST = 5100,
    ID_ROOM_LIST_CLOSE = 5001
};

// The conference window's own menu items (the others are the conversation windows' ChatMenuId).
enum ConferenceMenuId : int {
    ID_ROOM_VIEW_LOG = 10648,
    ID_ROOM_SAVE = 10649,
    ID_ROOM_CLEAR = 10650,
    ID_ROOM_INVITE = 10652,
    ID_ROOM_CLEAN = 10653,
    ID_ROOM_KICK = 10654,
    ID_ROOM_SELF_INVITE = 10655,
    ID_ROOM_SELF_INVITE_DEFAULT = 10656,
    ID_ROOM_SELF_INVITE_GROUP_FIRST = 12300,
    ID_ROOM_SELF_INVITE_GROUP_LAST = 12315
};

// The participant context menu (the grouped window's list uses the same menu).
enum ParticipantMenuId : int {
    ID_PARTICIPANT_STATUS_PROFILE = 10530,
    ID_PARTICIPANT_VIEW_LOG = 10582,
    ID_PARTICIPANT_URL_HISTORY = 10583,
    ID_PARTICIPANT_DIRECTORY_INFO = 10584,
    ID_PARTICIPANT_SEND_FILE = 10585,
    ID_PARTICIPANT_SHARED_FILES = 10586,
    ID_PARTICIPANT_VOICE_CHAT = 10587,
    ID_PARTICIPANT_CONFERENCES = 10588,
    ID_PARTICIPANT_INVITE = 10589,
    ID_PARTICIPANT_NEW_CONFERENCE = 10590,
    ID_PARTICIPANT_RESET_CONNECTION = 10592,
    ID_PARTICIPANT_DISABLE_DIRECT = 10593,
    ID_PARTICIPANT_CLOSE = 10617,
    ID_PARTICIPANT_BUZZ = 10657,
    ID_PARTICIPANT_CONQUEST = 10658
};

// The conference window's panel: the splitter 10266 with the participant list 10259 (report view,
// single selection) on the left and, on the right, the conversation splitter 10267 (display pane
// above input pane, as in the conversation windows) with "&Send" (10083) below it.
wxSizer* ChatRoomLayout(wxWindow* panel, bool callFit = true, bool setSizer = true);
// The conference window's menus: "&File", "&Conversation", "&Actions" (with "&Invite to
// Conference"), "Confe&rence" (with "&Allow Self-Invite by") and the shared "&Help" without its
// donation link. The Edit menu and the mass-message item are added by the window.
wxMenuBar* ChatRoomMenuBar();
// The participant context menu, every item in place; each window takes out what it does not offer.
wxMenu* ParticipantMenu();

// Create Conference: the name question, the name box 10262, three lines of explanation, then
// "C&reate" (5100, the default button) and "&Cancel" (5101).
wxSizer* ChatRoomCreateLayout(wxWindow* parent, bool callFit = true, bool setSizer = true);
// Conference Invitation: the invitation line, "Invited by:" with 10263, "Conference name:" with
// 10264, the question, then "&Join" (5100, the default button) and "&Decline" (5101).
wxSizer* ChatRoomInvitationLayout(wxWindow* parent, bool callFit = true, bool setSizer = true);
// Invite to Conference: five lines of explanation, the names box 10265 (multi-line, 50 pixels
// high), then "&Invite" (5100) and "&Cancel" (5101).
wxSizer* ChatRoomInviteLayout(wxWindow* parent, bool callFit = true, bool setSizer = true);
// The conference list: the text 10269, the list 10270 (250 x 100, disabled), then "&Request
// Invitation" (5100, disabled) and "&Close" (5001).
wxSizer* ChatRoomListLayout(wxWindow* parent, bool callFit = true, bool setSizer = true);
