/*
 * Turns presence, address, key and alert updates into the stored state of one contact. SetAway
 * runs through SetOnline, so going away also marks the contact online, and both take missing times
 * from the clock passed in. SetAddress only marks the peer address stale; GetPeerAddress rebuilds
 * it on the next call.
 */
#include "session/Contact.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

std::int32_t CPresenceClock::NowUtc() const
{
    return static_cast<std::int32_t>(std::time(nullptr));
}

std::int32_t CPresenceClock::NowLocal() const
{
    const std::time_t now = std::time(nullptr);
    // tm_gmtoff is the zone's offset in seconds east of UTC, so two hours east adds 7200. If the
    // conversion fails, plain UTC is returned.
    std::tm local{};
    if (localtime_r(&now, &local) == nullptr)
        return static_cast<std::int32_t>(now);
    return static_cast<std::int32_t>(now + local.tm_gmtoff);
}

const CPresenceClock& CPresenceClock::System()
{
    static const CPresenceClock clock;
    return clock;
}

bool CContactAlertSettings::operator==(const CContactAlertSettings& other) const
{
    // IsCleared compares with a default object through this operator, so a field left out here
    // would be ignored there too.
    return m_AlertOnline == other.m_AlertOnline && m_AlertReturns == other.m_AlertReturns &&
           m_AlertWindow == other.m_AlertWindow && m_AlertUpdate == other.m_AlertUpdate &&
           m_AlertSound == other.m_AlertSound;
}

std::string CPeerAddress::FormatIPv4(std::uint32_t networkOrderAddress)
{
    char text[16];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", networkOrderAddress & 0xFFu, (networkOrderAddress >> 8) & 0xFFu,
                  (networkOrderAddress >> 16) & 0xFFu, (networkOrderAddress >> 24) & 0xFFu);
    return text;
}

CContact::CContact(std::int32_t userId, const std::string& username, const std::string& alias, char visibility,
                   std::uint32_t address, bool sameExternal, char autoReceive, char fileSharing,
                   std::int32_t utcOffsetMinutes, std::int32_t iconTimestamp)
    : m_FileSharing(fileSharing),
      m_SameExternal(sameExternal),
      m_UserId(userId),
      m_Address(address),
      m_Alias(alias.empty() ? username : alias),
      m_Username(username),
      m_Visibility(visibility),
      m_AutoReceive(autoReceive),
      m_UtcOffsetMinutes(utcOffsetMinutes),
      m_IconTimestamp(iconTimestamp)
{
}

CContact::~CContact() = default;

void CContact::SetOnline(bool online, std::int32_t since, const CPresenceClock& clock)
{
    if (!online && m_Online)
        m_OnlineTime = clock.NowUtc(); // becomes the last-online time
    // Must be read before the next line clears the away time.
    m_WasAway = m_AwaySince > 1;
    m_AwaySince = 0;
    m_Online = online;
    m_Detached = false;
    // Any value but 1 replaces the stored time, even the last-online time just set above; 0
    // therefore stores no time.
    if (since != 1)
        m_OnlineTime = since;
    else if (online && m_OnlineTime <= 1)
        m_OnlineTime = clock.NowUtc();
    if (!online)
        m_Chatty = false;
}

void CContact::SetAway(bool away, std::int32_t onlineSince, std::int32_t awaySince, const CPresenceClock& clock)
{
    if (!away) {
        m_AwaySince = 0;
        return;
    }
    // SetOnline zeroes the away time, so it is saved here and put back afterwards; a repeated away
    // report keeps the first start.
    const std::int32_t previous = m_AwaySince;
    SetOnline(true, onlineSince, clock);
    m_WasAway = previous > 1;
    m_AwaySince = previous;
    if (previous < 1 && awaySince > 1) {
        m_AwaySince = awaySince;
        // Online time may not be later than away time: online 1000 with away 900 becomes 900.
        m_OnlineTime = std::min(m_OnlineTime, awaySince);
    }
    // Reached with no usable time when neither the stored value nor the argument exceeds 1.
    if (m_AwaySince <= 1)
        m_AwaySince = clock.NowLocal();
}

void CContact::SetAddress(std::uint32_t address, bool sameExternal)
{
    m_Address = address;
    m_SameExternal = sameExternal;
    m_AddressChanged = true;
}

CPeerAddress CContact::GetPeerAddress()
{
    // The flag starts true, so the first call builds the address even without SetAddress.
    if (m_AddressChanged) {
        m_PeerAddress.m_Address = m_Address;
        m_PeerAddress.m_Port = PeerPort;
        m_PeerAddress.m_Host = CPeerAddress::FormatIPv4(m_Address);
        m_AddressChanged = false;
    }
    return m_PeerAddress;
}

void CContact::SetPublicKey(const std::string& keyText)
{
    // Compare before assigning, or a changed key would go undetected.
    if (keyText != m_PublicKey)
        m_KeyNoticed = false;
    m_PublicKey = keyText;
}

void CContact::SetAlertSettings(bool online, bool returns, bool window, bool update, const std::string& sound)
{
    m_AlertSettings.m_AlertOnline = online;
    m_AlertSettings.m_AlertReturns = returns;
    m_AlertSettings.m_AlertWindow = window;
    m_AlertSettings.m_AlertUpdate = update;
    m_AlertSettings.m_AlertSound = sound;
}

void CContact::ClearAlertWindowAndSound()
{
    // The online, returns and update choices stay, so IsCleared can still be false afterwards.
    m_AlertSettings.m_AlertWindow = false;
    m_AlertSettings.m_AlertSound.clear();
}
