#pragma once
// "Alerts Preferences": for each of fifteen alert events whether a sound plays and which file,
// whether a pop-up notice shows (where, how long), whether the sound is suppressed while the
// window concerned is active, and whether and how often the window flashes; above them the
// master switches for sounds and pop-ups and "no sounds while away".
//
// Layout: "EnableSounds", "EnablePopups", "SuppressWhenAway" in the group, then one sub-group
// per event (AlertEventKey) with "PlaySound" and "Sound" for every event and the pop-up,
// suppress and flash keys only for the events that have those settings.

#include "core/PreferenceGroup.h"

#include <vector>

class CSoundPlayer;

enum AlertEvent : int {
    ALERT_NEW_CONVERSATION = 0,
    ALERT_MESSAGE_RECEIVED = 1,
    ALERT_MESSAGE_RECEIVED_ROOM = 2,
    ALERT_WHITEBOARD = 3,
    ALERT_BUZZ = 4,
    ALERT_MESSAGE_SENT = 5,
    ALERT_VOICE_CHAT_INVITATION = 6,
    ALERT_CONFERENCE_INVITATION = 7,
    ALERT_INCOMING_FILE = 8,
    ALERT_CONTACT_AVAILABLE = 9,
    ALERT_CONTACT_LOGOFF = 10,
    ALERT_CONTACT_RETURNS = 11,
    ALERT_CONTACT_AWAY = 12,
    ALERT_DETACHED = 13,
    ALERT_CONQUEST_MOVE = 14,
    ALERT_EVENT_COUNT = 15
};

// Pop-up corners of the screen's work area.
enum PopupCorner : int { POPUP_TOP_LEFT = 0, POPUP_TOP_RIGHT = 1, POPUP_BOTTOM_LEFT = 2, POPUP_BOTTOM_RIGHT = 3 };

// The sub-group name of an event ("NewConvo", ...); "UnknownAlert" outside 0..14.
wxString AlertEventKey(int event);

class CAlertsPreferences : public CPreferenceGroup
{
public:
    explicit CAlertsPreferences(const CPreferenceContext& context);

    wxString GetGroupName() const override { return "Alerts Preferences"; }
    void ResetDefaults() override;
    bool Load(wxConfigBase& config) override;
    bool Save(wxConfigBase& config) const override;

    // Per-event getters; an index outside 0..14 gives the value named in the comment.
    bool IsSoundEnabled(int event) const;   // false
    wxString GetSound(int event) const;     // empty
    bool IsPopupEnabled(int event) const;   // false
    int GetPopupLocation(int event) const;  // 3
    int GetPopupSeconds(int event) const;   // 5
    bool IsSuppressed(int event) const;     // false
    bool IsFlashEnabled(int event) const;   // false
    int GetFlashTimes(int event) const;     // 10

    bool HasPopupSettings(int event) const { return Contains(m_PopupEvents, event); }
    bool HasSuppressSetting(int event) const { return Contains(m_SuppressEvents, event); }
    bool HasFlashSettings(int event) const { return Contains(m_FlashEvents, event); }

    bool GetSuppressWhenAway() const { return m_SuppressWhenAway; }
    void SetSuppressWhenAway(bool suppress) { m_SuppressWhenAway = suppress; }
    // Every event's play-sound flag off (the master switch keeps its value).
    void DisableAllSounds();
    // The program folder's "Sounds" folder when it exists, else empty.
    wxString GetSoundsFolder() const;

    // Plays the event's sound when its sound is enabled; whether the user is away or the window
    // is active is the caller's to decide. True when a sound was started.
    bool PlayAlertSound(int event, CSoundPlayer& player) const;

    // Written directly by the preferences page.
    bool m_EnableSounds = true;
    bool m_EnablePopups = true;
    bool m_SuppressWhenAway = true;
    bool m_PlaySound[ALERT_EVENT_COUNT] = {};
    wxString m_Sound[ALERT_EVENT_COUNT];
    bool m_Popup[ALERT_EVENT_COUNT] = {};
    int m_PopupLocation[ALERT_EVENT_COUNT] = {};
    int m_PopupSeconds[ALERT_EVENT_COUNT] = {};
    bool m_Suppress[ALERT_EVENT_COUNT] = {};
    bool m_Flash[ALERT_EVENT_COUNT] = {};
    int m_FlashTimes[ALERT_EVENT_COUNT] = {};

private:
    static bool Contains(const std::vector<int>& events, int event);
    static bool IsEvent(int event) { return event >= 0 && event < ALERT_EVENT_COUNT; }
    // Takes the default sound file when it exists; switches the sound on when asked.
    void TakeDefaultSound(int event, const wxString& fileName, bool soundOn);

    const CPreferenceContext& m_Context;
    std::vector<int> m_PopupEvents;
    std::vector<int> m_SuppressEvents;
    std::vector<int> m_FlashEvents;
};
