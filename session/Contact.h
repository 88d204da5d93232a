#pragma once
// The record of one other user that an account knows: identity, the user's per-contact choices,
// the contact's last known presence, its address for direct connections, picture, key and score.
//
// Ownership: contacts are made by the contact list (CContactList) and held through ContactPtr.
// A window or connection that keeps a contact keeps its ContactPtr; the record then stays valid
// even after the list has dropped it (a cleared temporary group), and the list hands the same
// object back when that user is added again.
//
// Threads: main thread only. A worker thread takes the values it needs (address, user id) before
// it starts, or asks the main thread; nothing here is locked.
//
// Times are seconds since 1970 in 32 bits, as on the wire. A stored time of 1 or less is no time;
// a time argument of 1 means "keep what is stored".

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Source of "now" for presence changes; tests give their own.
class CPresenceClock
{
public:
    virtual ~CPresenceClock() = default;
    // Seconds since 1970-01-01 00:00 UTC.
    virtual std::int32_t NowUtc() const;
    // The local wall-clock time counted the same way: NowUtc plus the local zone's offset
    // (daylight saving included).
    virtual std::int32_t NowLocal() const;

    static const CPresenceClock& System();
};

// Per-contact alert choices; also the common alert choices of a group.
struct CContactAlertSettings
{
    bool m_AlertOnline = false;
    bool m_AlertReturns = false;
    bool m_AlertWindow = false;
    bool m_AlertUpdate = false;
    std::string m_AlertSound; // path of a sound file, empty for the event's own sound

    bool IsCleared() const { return *this == CContactAlertSettings(); }
    bool operator==(const CContactAlertSettings& other) const;
    bool operator!=(const CContactAlertSettings& other) const { return !(*this == other); }
};

// Host and port to open a direct connection to.
struct CPeerAddress
{
    std::uint32_t m_Address = 0; // IPv4, network byte order (first octet in the lowest byte)
    std::uint16_t m_Port = 0;
    std::string m_Host;          // dotted form of m_Address

    static std::string FormatIPv4(std::uint32_t networkOrderAddress);
};

class CContact
{
public:
    // Port of the peer protocol; every peer address uses it.
    static constexpr std::uint16_t PeerPort = 4137;

    // Visibility letters ('D' follow the global setting, 'V' always visible, 'I' always
    // invisible, 'B' blocked; 0 marks a temporary contact), auto-receive letters ('D', 'Y', 'N')
    // and file-sharing letters ('D', 'Y', 'A', 'N'). An empty alias becomes the username.
    CContact(std::int32_t userId, const std::string& username, const std::string& alias, char visibility,
             std::uint32_t address, bool sameExternal, char autoReceive, char fileSharing,
             std::int32_t utcOffsetMinutes, std::int32_t iconTimestamp);
    virtual ~CContact();
    CContact(const CContact&) = delete;
    CContact& operator=(const CContact&) = delete;

    std::int32_t GetUserId() const { return m_UserId; }
    std::string GetUsername() const { return m_Username; }
    std::string GetAlias() const { return m_Alias; }
    void SetAlias(const std::string& alias) { m_Alias = alias; }

    char GetVisibility() const { return m_Visibility; }
    void SetVisibility(char visibility) { m_Visibility = visibility; }
    // A temporary contact is not on the user's list (visibility 0).
    bool IsTemporary() const { return m_Visibility == 0; }
    char GetAutoReceive() const { return m_AutoReceive; }
    void SetAutoReceive(char autoReceive) { m_AutoReceive = autoReceive; }
    char GetFileSharing() const { return m_FileSharing; }
    void SetFileSharing(char fileSharing) { m_FileSharing = fileSharing; }
    bool GetDisablePopups() const { return m_DisablePopups; }
    void SetDisablePopups(bool disable) { m_DisablePopups = disable; }

    std::string GetCustomAwayMessage() const { return m_CustomAwayMessage; }
    void SetCustomAwayMessage(const std::string& message) { m_CustomAwayMessage = message; }
    std::string GetAwayTitle() const { return m_CustomAwayTitle; }
    void SetAwayTitle(const std::string& title) { m_CustomAwayTitle = title; }

    // -1 when not known.
    std::int32_t GetUtcOffsetMinutes() const { return m_UtcOffsetMinutes; }
    void SetUtcOffsetMinutes(std::int32_t minutes) { m_UtcOffsetMinutes = minutes; }

    // The picture as encoded image bytes (PNG, JPEG, ... as received); empty means the shared
    // placeholder picture, which windows draw themselves.
    std::int32_t GetIconTimestamp() const { return m_IconTimestamp; }
    void SetIconTimestamp(std::int32_t timestamp) { m_IconTimestamp = timestamp; }
    std::vector<std::uint8_t> GetIcon() const { return m_Icon; }
    void SetIcon(const std::vector<std::uint8_t>& encodedImage) { m_Icon = encodedImage; }
    bool HasOwnIcon() const { return !m_Icon.empty(); }

    std::int32_t GetAwayRequestedTime() const { return m_AwayRequestedTime; }
    void SetAwayRequestedTime(std::int32_t time) { m_AwayRequestedTime = time; }
    // While online: online since; after going offline: last online.
    std::int32_t GetOnlineTime() const { return m_OnlineTime; }
    void SetOnlineTime(std::int32_t time) { m_OnlineTime = time; }
    // Away since; 0 when not away.
    std::int32_t GetAwayTime() const { return m_AwaySince; }

    std::uint32_t GetAddress() const { return m_Address; }
    bool IsSameExternal() const { return m_SameExternal; }
    std::int32_t GetPunchPort() const { return m_PunchPort; }
    void SetPunchPort(std::int32_t port) { m_PunchPort = port; }

    std::int32_t GetConquestWins() const { return m_ConquestWins; }
    std::int32_t GetConquestLosses() const { return m_ConquestLosses; }
    void SetConquestWins(std::int32_t wins) { m_ConquestWins = wins; }
    void SetConquestLosses(std::int32_t losses) { m_ConquestLosses = losses; }
    void AddConquestWin() { ++m_ConquestWins; }
    void AddConquestLoss() { ++m_ConquestLosses; }

    bool IsChatty() const { return m_Chatty; }
    void SetChatty(bool chatty) { m_Chatty = chatty; }
    bool IsDetached() const { return m_Detached; }
    void SetDetached(bool detached) { m_Detached = detached; }
    bool GetDirectRetryFlag() const { return m_DirectRetry; }
    void SetDirectRetryFlag(bool retry) { m_DirectRetry = retry; }
    bool IsKeyNoticed() const { return m_KeyNoticed; }
    void SetKeyNoticed(bool noticed) { m_KeyNoticed = noticed; }

    bool IsOnline() const { return m_Online; }
    bool WasAway() const { return m_WasAway; }
    bool IsAway() const { return m_AwaySince != 0; }

    // Presence changes (the times as described at the top of this file).
    void SetOnline(bool online, std::int32_t since, const CPresenceClock& clock = CPresenceClock::System());
    void SetAway(bool away, std::int32_t onlineSince, std::int32_t awaySince,
                 const CPresenceClock& clock = CPresenceClock::System());

    void SetAddress(std::uint32_t address, bool sameExternal);
    // Rebuilt from the stored address (port 4137) after each SetAddress, then cached.
    CPeerAddress GetPeerAddress();
    bool IsAddressChanged() const { return m_AddressChanged; }

    std::string GetPublicKey() const { return m_PublicKey; }
    // A different text clears the key-noticed flag.
    void SetPublicKey(const std::string& keyText);

    CContactAlertSettings& GetAlertSettings() { return m_AlertSettings; }
    const CContactAlertSettings& GetAlertSettings() const { return m_AlertSettings; }
    void SetAlertSettings(bool online, bool returns, bool window, bool update, const std::string& sound);
    // "Disable this alert" of the contact-alert window: no more windows or sounds.
    void ClearAlertWindowAndSound();

private:
    std::string m_PublicKey;
    bool m_KeyNoticed = false;
    CContactAlertSettings m_AlertSettings;
    char m_FileSharing;
    std::int32_t m_AwayRequestedTime = 0;
    bool m_SameExternal;
    std::int32_t m_OnlineTime = 0;
    std::int32_t m_UserId;
    std::uint32_t m_Address;
    std::string m_Alias;
    std::string m_Username;
    bool m_Online = false;
    bool m_WasAway = false;
    char m_Visibility;
    char m_AutoReceive;
    std::int32_t m_PunchPort = 0;
    std::int32_t m_AwaySince = 0;
    std::string m_CustomAwayMessage;
    std::string m_CustomAwayTitle;
    std::int32_t m_UtcOffsetMinutes;
    std::int32_t m_IconTimestamp;
    std::vector<std::uint8_t> m_Icon;
    bool m_DisablePopups = false;
    std::int32_t m_ConquestWins = 0;
    std::int32_t m_ConquestLosses = 0;
    bool m_Detached = false;
    bool m_Chatty = false;
    CPeerAddress m_PeerAddress;
    bool m_AddressChanged = true;
    bool m_DirectRetry = true;
};

using ContactPtr = std::shared_ptr<CContact>;
