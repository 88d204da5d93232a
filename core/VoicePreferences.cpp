/*
 * Keeps an account's call settings and moves them between members and one configuration group. The
 * constructor fills in defaults, so the members are usable before Load runs. Load reads the stored
 * values and then replaces numbers that are out of range, but it cannot judge device numbers,
 * because it does not know how many devices exist. ResolveDevices does that later, once the caller
 * can supply the device count and the system defaults.
 */
#include "core/VoicePreferences.h"

#include <wx/confbase.h>

#include "core/PreferenceReading.h"

const wxChar* const CVoicePreferences::kDefaultStunServer = wxS("stun.l.google.com:19302");

namespace
{

// A stored value outside [low, high] is replaced by the fallback (not clamped).
void ReplaceOutside(int& value, int low, int high, int fallback)
{
    // Both ends of the range are accepted: with 0 to 500 and fallback 25, a latency of 500 stays
    // and 501 becomes 25.
    if (value < low || value > high)
        value = fallback;
}

} // namespace

CVoicePreferences::CVoicePreferences(const CPreferenceContext& /*context*/)
{
    ResetDefaults();
}

void CVoicePreferences::ResetDefaults()
{
    m_Connection = ConnectionBroadband;
    m_Latency = 25;
    m_ShowInfoSettings = true;
    m_AutoAccept = false;
    m_Complexity = 4;
    m_FramesPerPacket = 10;
    m_MyVolume = kUnityVolume;
    m_IncomingVolume = kUnityVolume;
    m_InputDevice = kDefaultDevice;
    m_OutputDevice = kDefaultDevice;
    m_DefaultInputDevice = kDefaultDevice;
    m_DefaultOutputDevice = kDefaultDevice;
    m_StunServer = kDefaultStunServer;
}

bool CVoicePreferences::Load(wxConfigBase& config)
{
    {
        CConfigGroupScope scope(config, GetGroupName());
        ReadPlainText(config, "STUNServer", m_StunServer);
        ReadInt(config, "Connection", m_Connection);
        // The current value doubles as the default, so a missing key keeps what the member held
        // before the call.
        config.Read("ShowInfoSettings", &m_ShowInfoSettings, m_ShowInfoSettings);
        config.Read("AutoAccept", &m_AutoAccept, m_AutoAccept);
        ReadInt(config, "Complexity", m_Complexity);
        ReadInt(config, "FramesPerPacket", m_FramesPerPacket);
        // Save must use the same key names; the latency is stored as "LatencyNew", not under its
        // member's name.
        ReadInt(config, "LatencyNew", m_Latency);
        ReadInt(config, "MyVolume", m_MyVolume);
        ReadInt(config, "IncomingVolume", m_IncomingVolume);
        ReadInt(config, "OutputDevice", m_OutputDevice);
        ReadInt(config, "InputDevice", m_InputDevice);
    }
    // A bad connection kind drops to the slowest one, not to the broadband of a fresh account: a
    // stored 3 becomes 0.
    ReplaceOutside(m_Connection, ConnectionDialUp, ConnectionLan, ConnectionDialUp);
    ReplaceOutside(m_Latency, 0, 500, 25);
    // A bad complexity falls back to 3, one below the default of a fresh account.
    ReplaceOutside(m_Complexity, 1, 10, 3);
    ReplaceOutside(m_FramesPerPacket, 1, 20, 10);
    // Zero is out of range too, so a stored volume of 0 comes back as 25, not as silence.
    ReplaceOutside(m_MyVolume, 1, 100, kUnityVolume);
    ReplaceOutside(m_IncomingVolume, 1, 100, kUnityVolume);
    return true;
}

bool CVoicePreferences::Save(wxConfigBase& config) const
{
    CConfigGroupScope scope(config, GetGroupName());
    config.Write("STUNServer", m_StunServer);
    config.Write("Connection", static_cast<long>(m_Connection));
    config.Write("ShowInfoSettings", m_ShowInfoSettings);
    config.Write("AutoAccept", m_AutoAccept);
    config.Write("Complexity", static_cast<long>(m_Complexity));
    config.Write("FramesPerPacket", static_cast<long>(m_FramesPerPacket));
    config.Write("LatencyNew", static_cast<long>(m_Latency));
    config.Write("MyVolume", static_cast<long>(m_MyVolume));
    config.Write("IncomingVolume", static_cast<long>(m_IncomingVolume));
    // The marker -1 is not written; once ResolveDevices has replaced it by a device number, that
    // number is.
    if (m_OutputDevice != kDefaultDevice)
        config.Write("OutputDevice", static_cast<long>(m_OutputDevice));
    if (m_InputDevice != kDefaultDevice)
        config.Write("InputDevice", static_cast<long>(m_InputDevice));
    return true;
}

void CVoicePreferences::ResolveDevices(int deviceCount, int defaultInputDevice, int defaultOutputDevice)
{
    m_DefaultInputDevice = defaultInputDevice;
    m_DefaultOutputDevice = defaultOutputDevice;
    // With three devices, 2 is kept while 3 and -1 become the default. With none, every choice
    // does. The default passed in is taken unchecked.
    if (m_InputDevice < 0 || m_InputDevice >= deviceCount)
        m_InputDevice = defaultInputDevice;
    if (m_OutputDevice < 0 || m_OutputDevice >= deviceCount)
        m_OutputDevice = defaultOutputDevice;
}
