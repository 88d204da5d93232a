#pragma once
// Request codes of the login server's request channel: the first int32 of every 20-byte request
// header. One fresh TCP connection carries one request (CServerRequest); the requester's socket
// handler tells its requests apart by this code. What each code writes after the header and reads
// back is fixed by the requester that owns it.
#include <cstdint>

enum ERequestCode : std::int32_t
{
    REQ_CONTACT_LIST_PUT = 0x410,
    REQ_CONTACT_GROUPS_PUT = 0x411,
    REQ_CONTACT_LIST_GET = 0x420,
    REQ_CONTACT_GROUPS_GET = 0x421,
    REQ_ONLINE_CONTACTS_GET = 0x430,
    REQ_CHATTY_USERS_GET = 0x431,
    REQ_USER_SEARCH = 0x432,
    REQ_GROUP_REMOVE = 0x440,
    REQ_CONTACT_REMOVE = 0x441,
    REQ_CONTACT_ADD = 0x442,
    REQ_USER_LOOKUP = 0x450,
    REQ_LAST_ONLINE = 0x451,
    REQ_EXT_AWAY_GET = 0x457,
    REQ_DIRECTORY_GET = 0x458,
    REQ_OFFLINE_EMAIL_GET = 0x459,
    REQ_CONTACT_PREFS_GET = 0x45B,
    REQ_CONTACT_INFO = 0x460,
    REQ_OFFLINE_MESSAGE_SEND = 0x470,
    REQ_REVERSE_CONNECT = 0x500,
    REQ_REVERSE_CONNECT_FILE = 0x502,
    REQ_INVISIBLE_ON = 0x600,
    REQ_INVISIBLE_OFF = 0x601,
    REQ_CONTACT_VISIBILITY_BY_ID = 0x602,
    REQ_CONTACT_VISIBILITY_BY_NAME = 0x603,
    REQ_SET_AWAY = 0x604,
    REQ_SET_AVAILABLE = 0x605,
    REQ_EXT_AWAY_SET = 0x606,
    REQ_LOG_OFF = 0x610,
    REQ_LOGIN = 0x612,
    REQ_OFFLINE_MESSAGES_GET = 0x613,
    REQ_HEARTBEAT = 0x614,
    REQ_CONTACT_LIST_DONE = 0x61A,
    REQ_PASSWORD_CHANGE = 0x650,
    REQ_SETTING_SET = 0x654,
    REQ_DIRECTORY_SET = 0x658,
    REQ_OFFLINE_EMAIL_SET = 0x659
};

// Status replies (a 4-byte int32): 0 done, 5 the feature is disabled for the account, anything
// else a failure. A reader presets the status to 6 so that a read that delivers nothing fails.
constexpr std::int32_t REQUEST_STATUS_DONE = 0;
constexpr std::int32_t REQUEST_STATUS_FEATURE_DISABLED = 5;
constexpr std::int32_t REQUEST_STATUS_NO_REPLY = 6;

// The login server's port; not configurable.
constexpr int LOGIN_SERVER_PORT = 4038;
