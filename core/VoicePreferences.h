#pragma once
// "Voice Preferences": the call settings of an account (connection kind, buffer, encoder,
// volumes, audio devices, STUN server, automatic accept).

#include "core/PreferenceGroup.h"

class CVoicePreferences : public CPreferenceGroup
{
public:
    // Highest Speex mode the user allows.
    enum { ConnectionDialUp = 0, ConnectionBroadband = 1, ConnectionLan = 2 };
    // A device number meaning "the system's default device".
    static constexpr int kDefaultDevice = -1;
    // Volumes are in 1..100; 25 is unity gain.
    static constexpr int kUnityVolume = 25;

    explicit CVoicePreferences(const CPreferenceContext& context);

    wxString GetGroupName() const override { return "Voice Preferences"; }
    void ResetDefaults() override;
    bool Load(wxConfigBase& config) override;
    bool Save(wxConfigBase& config) const override;

    // Remembers the system's default devices and replaces a chosen device that is the
    // default marker or no longer exists (not below deviceCount) by the default. The voice
    // code calls it with what the audio library reports when a call starts or the page opens.
    void ResolveDevices(int deviceCount, int defaultInputDevice, int defaultOutputDevice);

    int GetConnection() const { return m_Connection; }
    int GetLatency() const { return m_Latency; }
    bool IsShowInfoSettings() const { return m_ShowInfoSettings; }
    bool IsAutoAccept() const { return m_AutoAccept; }
    int GetComplexity() const { return m_Complexity; }
    int GetFramesPerPacket() const { return m_FramesPerPacket; }
    int GetMyVolume() const { return m_MyVolume; }
    int GetIncomingVolume() const { return m_IncomingVolume; }
    int GetInputDevice() const { return m_InputDevice; }
    int GetOutputDevice() const { return m_OutputDevice; }
    int GetDefaultInputDevice() const { return m_DefaultInputDevice; }
    int GetDefaultOutputDevice() const { return m_DefaultOutputDevice; }
    const wxString& GetStunServer() const { return m_StunServer; }

    // Written directly by the voice page and the call window.
    int m_Connection = ConnectionBroadband;
    int m_Latency = 25; // buffer length in milliseconds
    bool m_ShowInfoSettings = true;
    bool m_AutoAccept = false;
    int m_Complexity = 4;
    int m_FramesPerPacket = 10;
    int m_MyVolume = kUnityVolume;
    int m_IncomingVolume = kUnityVolume;
    int m_InputDevice = kDefaultDevice;
    int m_OutputDevice = kDefaultDevice;
    int m_DefaultInputDevice = kDefaultDevice; // not stored
    int m_DefaultOutputDevice = kDefaultDevice; // not stored
    wxString m_StunServer;

    static const wxChar* const kDefaultStunServer;
};
