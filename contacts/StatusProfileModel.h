#pragma once
// What the status/profile viewer shows of one contact, and how each answer changes it.
//
// The viewer asks the contact's client over the direct connection ("AwayReq" with the text
// "sendaway", answered by "AwayMsg" with the child "Away"; "StatusReq" with "sendstatusprofile",
// answered by "StatusMsg" with the children "StatusProfile" and "IdleTime" in that order) and the
// server (REQ_LAST_ONLINE: one 72-byte record whose time at offset 16 is the last online time;
// REQ_EXT_AWAY_GET: the 2056-byte extended away record). The model decides from the facts of the
// moment which of the four requests go out and what the window shows until the answers come,
// and reads each answer into the texts. Peer answers are untrusted: any shape is read without
// harm, and a shape that is not the expected one changes nothing.
//
// No window, no clock and no time format of its own: the caller gives "now" and the formatter
// of times (local, or read as UTC), and the expander of the variables in received texts. Texts
// are UTF-8.
#include <cstdint>
#include <functional>
#include <string>

class CXmlNode;

// What the viewer reads from the contact and the account when it opens.
struct CStatusProfileFacts
{
    std::string m_Alias;
    bool m_Online = false;
    std::int32_t m_OnlineTime = 0; // online since, or last online; 1 or less: no time
    std::int32_t m_AwayTime = 0;   // away since; 0: not away, 1: away without a time
    std::string m_PeerAddress;     // dotted
    std::int32_t m_UtcOffsetMinutes = -1;
    bool m_Detached = false;
    std::int32_t m_Network = 0;
    std::int32_t m_OwnUserId = 0;
    bool m_PeerConnected = false;   // the contact's direct connection is up
    bool m_PeerUnreachable = false; // its connection failed (or it is the system contact)
};

// The texts of the viewer's value labels and text box.
struct CStatusProfileView
{
    std::string m_OnlineLabel;
    std::string m_OnlineText;
    bool m_ShowsAway = false;
    std::string m_AwayText;
    std::string m_IdleText;
    std::string m_LocalTime;
    bool m_ShowsAddress = false;
    std::string m_AddressText;
    std::string m_Text;
};

class CStatusProfileModel
{
public:
    static constexpr int ReplyTimeoutMs = 45000;
    // Contacts whose own user id is at most this see every address (administrators).
    static constexpr std::int32_t MaxSystemUserId = 2;

    // (time in seconds since 1970, utc): the long date and time; utc reads the time as UTC.
    using CTimeFormatter = std::function<std::string(std::int64_t time, bool utc)>;
    using CTextExpander = std::function<std::string(const std::string& text)>;

    enum ERequest : unsigned
    {
        REQUEST_AWAY = 1,        // "AwayReq" to the contact
        REQUEST_STATUS = 2,      // "StatusReq" to the contact
        REQUEST_LAST_ONLINE = 4, // REQ_LAST_ONLINE for the contact
        REQUEST_EXT_AWAY = 8     // REQ_EXT_AWAY_GET for the contact
    };

    // What a peer answer changed.
    enum class EReply
    {
        None,   // not an answer of this exchange, or not of the expected shape
        Away,   // the away message is shown
        Status  // the profile is shown (after the away message when one is), and the idle time
    };

    // An empty expander leaves texts as they are.
    CStatusProfileModel(const CStatusProfileFacts& facts, std::int64_t now, CTimeFormatter formatTime,
                        CTextExpander expand = {});

    // The requests to send now (ERequest bits).
    unsigned GetRequests() const { return m_Requests; }
    const CStatusProfileView& GetView() const { return m_View; }
    // The part of the text box that the last peer answer added (for the URL history).
    const std::string& GetLastShownPart() const { return m_LastShownPart; }

    // "AwayMsg" or "StatusMsg"; `now` for the idle time.
    EReply OnPeerReply(const CXmlNode& root, std::int64_t now);
    // REQ_LAST_ONLINE: the time at offset 16 on the local clock (0 or less: never logged in).
    void OnLastOnline(std::int32_t time);
    void OnLastOnlineLost();
    // REQ_EXT_AWAY_GET: the record's first field and its text.
    void OnExtendedAway(std::int32_t first, const std::string& text);
    void OnExtendedAwayLost();
    // Nothing answered in time.
    void OnTimeout();

    // The "IdleTime" text as seconds: a whole decimal number, 0 when missing, not a number or
    // out of range.
    static std::int64_t ParseIdleSeconds(const std::string& text);

private:
    std::string FormatTime(std::int64_t time, bool utc) const;
    std::string Expand(const std::string& text) const;
    std::string WithAlias(const char* format) const;

    std::string m_Alias;
    CTimeFormatter m_FormatTime;
    CTextExpander m_Expand;
    unsigned m_Requests = 0;
    bool m_AwayShown = false;
    CStatusProfileView m_View;
    std::string m_LastShownPart;
};
