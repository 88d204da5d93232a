/*
 * Holds the alert settings of each event: sound, popup, suppression and flashing. The constructor
 * fills them with defaults from a table, Load overlays what the config holds, and Save writes the
 * same keys back. The event number indexes both the table and the member arrays, and membership
 * lists decide which events have popup, suppress or flash settings. The getters accept any event
 * number and answer with a fallback when it is out of range.
 */
#include "core/AlertsPreferences.h"

#include "core/PreferenceReading.h"
#include "core/SoundPlayer.h"

#include <wx/confbase.h>
#include <wx/filefn.h>
#include <wx/filename.h>

#include <algorithm>

namespace {

// One row per event; the row's position is the event number, so rows must stay in the order of the
// event constants.
struct EventDefaults
{
    const char* m_Key;
    // Looked for in the sounds folder; the event gets it only if the file exists.
    const char* m_SoundFile; // null: no default file
    bool m_SoundOn;
    bool m_PopupOn;
    int m_PopupCorner;
    bool m_SuppressOn;
    bool m_FlashOn;
};

// Only the settings an event has (membership lists below) are taken from here.
const EventDefaults kEventDefaults[ALERT_EVENT_COUNT] = {
    {"NewConvo", "New.wav", true, false, POPUP_TOP_RIGHT, false, false},
    {"MessageReceived", "Received.wav", true, false, POPUP_BOTTOM_LEFT, true, true},
    {"MessageReceivedRoom", "Conf-Received.wav", true, false, 0, true, true},
    {"Whiteboard", "Whiteboard.wav", false, false, 0, true, true},
    {"Buzz", "Buzz.wav", true, true, POPUP_TOP_LEFT, false, false},
    {"MessageSent", "Sent.wav", false, false, 0, false, false},
    {"VoiceChatInvitation", "Ring.wav", true, false, 0, false, true},
    {"ConferenceInvitation", "Conf-Invite.wav", true, false, 0, false, true},
    {"IncomingFile", "File Transfer.wav", true, false, 0, false, true},
    {"ContactAvailable", "Online.wav", true, true, POPUP_TOP_LEFT, false, false},
    {"ContactLogoff", "Offline.wav", true, false, POPUP_BOTTOM_RIGHT, false, false},
    {"ContactReturns", "Return.wav", true, true, POPUP_BOTTOM_RIGHT, false, false},
    {"ContactAway", "Away.wav", false, false, POPUP_BOTTOM_RIGHT, false, false},
    {"Detached", "Detached.wav", false, false, 0, false, false},
    {"ConquestMove", nullptr, false, false, 0, false, true},
};

const int kDefaultPopupSeconds = 5;
const int kDefaultFlashTimes = 10;

} // namespace

// The key names the event's config group in both Load and Save, so changing one abandons the
// settings stored under it.
wxString AlertEventKey(int event)
{
    if (event < 0 || event >= ALERT_EVENT_COUNT)
        return "UnknownAlert";
    return kEventDefaults[event].m_Key;
}

// The lists hold row numbers of kEventDefaults, for example 4 for Buzz and 14 for ConquestMove,
// and must follow if rows move. They and the context have to be set before ResetDefaults runs,
// because it depends on them.
CAlertsPreferences::CAlertsPreferences(const CPreferenceContext& context)
    : m_Context(context),
      m_PopupEvents{0, 1, 9, 10, 11, 12, 4},
      m_SuppressEvents{1, 2, 14, 3, 4},
      m_FlashEvents{1, 2, 7, 8, 6, 14, 3}
{
    ResetDefaults();
}

bool CAlertsPreferences::Contains(const std::vector<int>& events, int event)
{
    return std::find(events.begin(), events.end(), event) != events.end();
}

wxString CAlertsPreferences::GetSoundsFolder() const
{
    return m_Context.DefaultFolder("Sounds");
}

// Changes nothing when the folder or file is missing, so an earlier choice survives. A false
// soundOn does not switch the sound off, it only leaves the flag alone: MessageSent gets its path
// but stays silent until enabled.
void CAlertsPreferences::TakeDefaultSound(int event, const wxString& fileName, bool soundOn)
{
    const wxString folder = GetSoundsFolder();
    if (folder.empty())
        return;
    const wxString path = folder + wxFileName::GetPathSeparator() + fileName;
    if (!wxFileExists(path))
        return;
    m_Sound[event] = path;
    if (soundOn)
        m_PlaySound[event] = true;
}

void CAlertsPreferences::ResetDefaults()
{
    // Everything is blanked first because the second loop only sets what applies: a missing sound
    // file or an event without popups would otherwise keep its old values.
    for (int event = 0; event < ALERT_EVENT_COUNT; ++event) {
        m_PlaySound[event] = false;
        m_Sound[event].clear();
        m_Popup[event] = false;
        m_PopupLocation[event] = 0;
        m_PopupSeconds[event] = 0;
        m_Suppress[event] = false;
        m_Flash[event] = false;
        m_FlashTimes[event] = 0;
    }
    m_EnableSounds = true;
    m_EnablePopups = true;
    m_SuppressWhenAway = true;

    for (int event = 0; event < ALERT_EVENT_COUNT; ++event) {
        const EventDefaults& defaults = kEventDefaults[event];
        // A conference invitation rings like a new conversation unless it has its own sound.
        if (event == ALERT_CONFERENCE_INVITATION)
            TakeDefaultSound(event, "New.wav", defaults.m_SoundOn);
        // For a conference invitation this is the second try: if Conf-Invite.wav exists it
        // replaces New.wav, otherwise New.wav stays, with its sound switched on.
        if (defaults.m_SoundFile)
            TakeDefaultSound(event, defaults.m_SoundFile, defaults.m_SoundOn);
        if (HasPopupSettings(event)) {
            m_Popup[event] = defaults.m_PopupOn;
            m_PopupLocation[event] = defaults.m_PopupCorner;
            m_PopupSeconds[event] = kDefaultPopupSeconds;
        }
        if (HasSuppressSetting(event))
            m_Suppress[event] = defaults.m_SuppressOn;
        if (HasFlashSettings(event)) {
            m_Flash[event] = defaults.m_FlashOn;
            m_FlashTimes[event] = kDefaultFlashTimes;
        }
    }
}

// Each read passes the current value as its default, so absent keys leave the setting as it was.
// Called on a fresh object, that means the defaults; called again, the values already in use. The
// result is always true.
bool CAlertsPreferences::Load(wxConfigBase& config)
{
    CConfigGroupScope scope(config, GetGroupName());
    config.Read("EnableSounds", &m_EnableSounds, m_EnableSounds);
    config.Read("EnablePopups", &m_EnablePopups, m_EnablePopups);
    config.Read("SuppressWhenAway", &m_SuppressWhenAway, m_SuppressWhenAway);

    for (int event = 0; event < ALERT_EVENT_COUNT; ++event) {
        // Declared inside the loop so that it ends with each pass, before the next event's group
        // is entered.
        CConfigGroupScope eventScope(config, AlertEventKey(event));
        config.Read("PlaySound", &m_PlaySound[event], m_PlaySound[event]);
        // An empty stored sound means the default file, not silence.
        wxString stored;
        ReadPlainText(config, "Sound", stored);
        stored = m_Context.PathFromConfig(stored);
        if (!stored.empty())
            m_Sound[event] = stored;
        // A sound whose file is gone is switched off and its path cleared, even if PlaySound was
        // stored as true. A later Save then writes that state.
        if (m_Sound[event].empty() || !wxFileExists(m_Sound[event])) {
            m_PlaySound[event] = false;
            m_Sound[event].clear();
        }
        if (HasPopupSettings(event)) {
            config.Read("Popup", &m_Popup[event], m_Popup[event]);
            config.Read("PopupLocation", &m_PopupLocation[event], m_PopupLocation[event]);
            // A stored corner outside the known range falls back to the bottom right, so a damaged
            // config cannot place a popup at an undefined corner.
            if (m_PopupLocation[event] < POPUP_TOP_LEFT || m_PopupLocation[event] > POPUP_BOTTOM_LEFT)
                m_PopupLocation[event] = POPUP_BOTTOM_RIGHT;
            ReadClampedInt(config, "PopupSeconds", m_PopupSeconds[event], 1, 999);
        }
        if (HasSuppressSetting(event))
            config.Read("Suppress", &m_Suppress[event], m_Suppress[event]);
        if (HasFlashSettings(event)) {
            config.Read("Flash", &m_Flash[event], m_Flash[event]);
            ReadClampedInt(config, "FlashTimes", m_FlashTimes[event], 2, 99);
        }
    }
    return true;
}

// Must mirror Load in groups, keys and membership tests, or a setting would be written and never
// read.
bool CAlertsPreferences::Save(wxConfigBase& config) const
{
    CConfigGroupScope scope(config, GetGroupName());
    config.Write("EnableSounds", m_EnableSounds);
    config.Write("EnablePopups", m_EnablePopups);
    config.Write("SuppressWhenAway", m_SuppressWhenAway);

    for (int event = 0; event < ALERT_EVENT_COUNT; ++event) {
        CConfigGroupScope eventScope(config, AlertEventKey(event));
        config.Write("PlaySound", m_PlaySound[event]);
        // PathToConfig is the counterpart of PathFromConfig in Load; the two must be used as a
        // pair.
        config.Write("Sound", m_Context.PathToConfig(m_Sound[event]));
        if (HasPopupSettings(event)) {
            config.Write("Popup", m_Popup[event]);
            config.Write("PopupLocation", static_cast<long>(m_PopupLocation[event]));
            config.Write("PopupSeconds", static_cast<long>(m_PopupSeconds[event]));
        }
        if (HasSuppressSetting(event))
            config.Write("Suppress", m_Suppress[event]);
        if (HasFlashSettings(event)) {
            config.Write("Flash", m_Flash[event]);
            config.Write("FlashTimes", static_cast<long>(m_FlashTimes[event]));
        }
    }
    return true;
}

// Needs both the event's own flag and the global switch. The range test comes first, so a bad
// number never reaches the array.
bool CAlertsPreferences::IsSoundEnabled(int event) const
{
    return IsEvent(event) && m_PlaySound[event] && m_EnableSounds;
}

wxString CAlertsPreferences::GetSound(int event) const
{
    return IsEvent(event) ? m_Sound[event] : wxString();
}

bool CAlertsPreferences::IsPopupEnabled(int event) const
{
    return IsEvent(event) && m_Popup[event] && m_EnablePopups;
}

// An event without popup settings answers 0 here, as ResetDefaults left it; the bottom right
// corner is only for numbers out of range.
int CAlertsPreferences::GetPopupLocation(int event) const
{
    return IsEvent(event) ? m_PopupLocation[event] : POPUP_BOTTOM_RIGHT;
}

int CAlertsPreferences::GetPopupSeconds(int event) const
{
    return IsEvent(event) ? m_PopupSeconds[event] : kDefaultPopupSeconds;
}

// Reports the event's own flag only. The global m_SuppressWhenAway is not consulted, unlike the
// global switches for sounds and popups.
bool CAlertsPreferences::IsSuppressed(int event) const
{
    return IsEvent(event) && m_Suppress[event];
}

bool CAlertsPreferences::IsFlashEnabled(int event) const
{
    return IsEvent(event) && m_Flash[event];
}

int CAlertsPreferences::GetFlashTimes(int event) const
{
    return IsEvent(event) ? m_FlashTimes[event] : kDefaultFlashTimes;
}

// Clears the flags of the single events but keeps their files and the global switch, so turning
// m_EnableSounds on again does not bring the sounds back.
void CAlertsPreferences::DisableAllSounds()
{
    for (bool& play : m_PlaySound)
        play = false;
}

bool CAlertsPreferences::PlayAlertSound(int event, CSoundPlayer& player) const
{
    // IsSoundEnabled also rejects numbers out of range, which is why it must stand before the
    // array access. False means that nothing was played or that the player reported failure.
    if (!IsSoundEnabled(event) || m_Sound[event].empty())
        return false;
    return player.Play(m_Sound[event]);
}
