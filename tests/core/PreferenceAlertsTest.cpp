/*
 * Checks the per-event alert settings and the sounds behind them. Two tables, indexed by event
 * number, hold the expected keys and defaults; the settings tests compare them with a
 * CAlertsPreferences built from a temporary program folder and config. Later tests look at the
 * sound files the build produced, first through the same defaults table, then by parsing the
 * samples, then by playing them through the desktop player on a silent ALSA device. The last one
 * runs in a child process, because it depends on how the program ends.
 */
#include "core/AlertsPreferences.h"
#include "core/WaveFile.h"
#include "PreferenceTestSupport.h"
#include "support/EnvironmentOverride.h"
#include "support/FakeSoundPlayer.h"

#include <gtest/gtest.h>
#include <wx/filename.h>
#include <wx/utils.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

using PreferenceTest::CTempFolder;
using PreferenceTest::CTempSettings;

namespace {

// Config group names, indexed by event number. The order must match the ALERT_ constants, because
// both Store and the checks index by them.
const char* const kKeys[ALERT_EVENT_COUNT] = {"NewConvo", "MessageReceived", "MessageReceivedRoom", "Whiteboard",
    "Buzz", "MessageSent", "VoiceChatInvitation", "ConferenceInvitation", "IncomingFile", "ContactAvailable",
    "ContactLogoff", "ContactReturns", "ContactAway", "Detached", "ConquestMove"};

// The table of per-event defaults: sound file (in "Sounds"), sound on, pop-up settings, suppress
// setting, flash setting. -1 marks a setting the event does not have.
struct EventCase
{
    // Null for an event without a default sound.
    const char* m_File;
    bool m_SoundOn;
    int m_Popup;  // -1 none, 0 off, 1 on
    // Also the expected value for events without pop-up settings, where it is 0.
    int m_Corner;
    int m_Suppress;
    int m_Flash;
};

// Row n belongs to kKeys[n]. The second row, for example, says that a received message plays
// Received.wav, has its pop-up off but placed in corner 2, is suppressed when away and flashes.
const EventCase kEvents[ALERT_EVENT_COUNT] = {
    {"New.wav", true, 0, 1, -1, -1},
    {"Received.wav", true, 0, 2, 1, 1},
    {"Conf-Received.wav", true, -1, 0, 1, 1},
    {"Whiteboard.wav", false, -1, 0, 1, 1},
    {"Buzz.wav", true, 1, 0, 0, -1},
    {"Sent.wav", false, -1, 0, -1, -1},
    {"Ring.wav", true, -1, 0, -1, 1},
    {"Conf-Invite.wav", true, -1, 0, -1, 1},
    {"File Transfer.wav", true, -1, 0, -1, 1},
    {"Online.wav", true, 1, 0, -1, -1},
    {"Offline.wav", true, 0, 3, -1, -1},
    {"Return.wav", true, 1, 3, -1, -1},
    {"Away.wav", false, 0, 3, -1, -1},
    {"Detached.wav", false, -1, 0, -1, -1},
    {nullptr, false, -1, 0, 0, 1},
};

// Offers a temporary program folder and a temporary config. A test has to prepare the folder and
// m_Context before it builds its CAlertsPreferences, since the constructor already looks for the
// default sounds.
class AlertsPreferencesTest : public ::testing::Test
{
protected:
    // A program folder whose "Sounds" folder holds every default file.
    wxString MakeSounds()
    {
        m_Context.m_ProgramFolder = m_Program.GetPath();
        const wxString sounds = m_Program.MakeFolder("Sounds");
        for (const EventCase& event : kEvents) {
            if (event.m_File)
                m_Program.MakeFile(wxString("Sounds/") + event.m_File);
        }
        return sounds;
    }
    // Writes the value as raw text, so tests can store things that are no number. The absolute
    // path, such as "/Alerts Preferences/Buzz/Sound", makes it independent of the config's current
    // path.
    void Store(int event, const wxString& key, const wxString& value)
    {
        m_Settings.Get().Write(wxString("/Alerts Preferences/") + kKeys[event] + "/" + key, value);
    }

    CTempFolder m_Program;
    CPreferenceContext m_Context;
    CTempSettings m_Settings;
};

TEST_F(AlertsPreferencesTest, EventKeys)
{
    for (int event = 0; event < ALERT_EVENT_COUNT; ++event)
        EXPECT_EQ(AlertEventKey(event), kKeys[event]);
    // Tries the numbers just outside both ends: the valid ones are 0 to 14.
    EXPECT_EQ(AlertEventKey(-1), "UnknownAlert");
    EXPECT_EQ(AlertEventKey(15), "UnknownAlert");
}

// Loading from an empty config must leave the defaults untouched. In the table, -1 turns into a
// false Has... answer, a false switch and a zero count; 0 and 1 mean the setting exists, with 5
// seconds or 10 flashes.
TEST_F(AlertsPreferencesTest, DefaultsWithSoundsFolder)
{
    const wxString sounds = MakeSounds();
    CAlertsPreferences alerts(m_Context);
    alerts.Load(m_Settings.Get());
    EXPECT_EQ(alerts.GetSoundsFolder(), sounds);
    EXPECT_TRUE(alerts.m_EnableSounds);
    EXPECT_TRUE(alerts.m_EnablePopups);
    EXPECT_TRUE(alerts.GetSuppressWhenAway());
    for (int event = 0; event < ALERT_EVENT_COUNT; ++event) {
        SCOPED_TRACE(kKeys[event]);
        const EventCase& c = kEvents[event];
        EXPECT_EQ(alerts.GetSound(event), c.m_File ? sounds + "/" + c.m_File : wxString());
        EXPECT_EQ(alerts.IsSoundEnabled(event), c.m_SoundOn);
        EXPECT_EQ(alerts.HasPopupSettings(event), c.m_Popup >= 0);
        EXPECT_EQ(alerts.IsPopupEnabled(event), c.m_Popup == 1);
        EXPECT_EQ(alerts.GetPopupLocation(event), c.m_Corner);
        EXPECT_EQ(alerts.GetPopupSeconds(event), c.m_Popup >= 0 ? 5 : 0);
        EXPECT_EQ(alerts.HasSuppressSetting(event), c.m_Suppress >= 0);
        EXPECT_EQ(alerts.IsSuppressed(event), c.m_Suppress == 1);
        EXPECT_EQ(alerts.HasFlashSettings(event), c.m_Flash >= 0);
        EXPECT_EQ(alerts.IsFlashEnabled(event), c.m_Flash == 1);
        EXPECT_EQ(alerts.GetFlashTimes(event), c.m_Flash >= 0 ? 10 : 0);
    }
}

// Load is not called: the constructor alone finds no folder, and then even events whose sound is
// on by default report it as off.
TEST_F(AlertsPreferencesTest, NoSoundsFolderMeansNoSounds)
{
    m_Context.m_ProgramFolder = m_Program.GetPath();
    CAlertsPreferences alerts(m_Context);
    for (int event = 0; event < ALERT_EVENT_COUNT; ++event) {
        EXPECT_FALSE(alerts.IsSoundEnabled(event)) << kKeys[event];
        EXPECT_EQ(alerts.GetSound(event), "") << kKeys[event];
    }
}

TEST_F(AlertsPreferencesTest, ConferenceInvitationFallsBackToNewConversationSound)
{
    m_Context.m_ProgramFolder = m_Program.GetPath();
    const wxString sounds = m_Program.MakeFolder("Sounds");
    // Only the new-conversation sound exists at first, so the invitation has to borrow it.
    m_Program.MakeFile("Sounds/New.wav");
    CAlertsPreferences alerts(m_Context);
    EXPECT_EQ(alerts.GetSound(ALERT_CONFERENCE_INVITATION), sounds + "/New.wav");
    EXPECT_TRUE(alerts.IsSoundEnabled(ALERT_CONFERENCE_INVITATION));
    m_Program.MakeFile("Sounds/Conf-Invite.wav");
    // The new file is picked up because ResetDefaults searches the folder again.
    alerts.ResetDefaults();
    EXPECT_EQ(alerts.GetSound(ALERT_CONFERENCE_INVITATION), sounds + "/Conf-Invite.wav");
}

// Changes each setting away from its default, saves, loads into a second object and compares.
// Fields an event does not have are changed in memory too, so writing or reading them by mistake
// would show.
TEST_F(AlertsPreferencesTest, RoundTripKeepsEveryKey)
{
    MakeSounds();
    const wxString custom = m_Program.MakeFile("custom.wav");
    CAlertsPreferences saved(m_Context);
    saved.m_EnableSounds = false;
    saved.m_EnablePopups = false;
    saved.m_SuppressWhenAway = false;
    for (int event = 0; event < ALERT_EVENT_COUNT; ++event) {
        saved.m_PlaySound[event] = !kEvents[event].m_SoundOn;
        // The file really exists; a path to a missing file would be dropped on loading.
        saved.m_Sound[event] = custom;
        saved.m_Popup[event] = !saved.m_Popup[event];
        // Stays within the four corners: 3 wraps round to 0.
        saved.m_PopupLocation[event] = (saved.m_PopupLocation[event] + 1) % 4;
        // Gives 100 to 114 here and 20 to 34 flashes below, inside the ranges 1 to 999 and 2 to
        // 99, so the correction on loading does not alter them.
        saved.m_PopupSeconds[event] = 100 + event;
        saved.m_Suppress[event] = !saved.m_Suppress[event];
        saved.m_Flash[event] = !saved.m_Flash[event];
        saved.m_FlashTimes[event] = 20 + event;
    }
    saved.Save(m_Settings.Get());
    m_Settings.Reopen();

    CAlertsPreferences loaded(m_Context);
    loaded.Load(m_Settings.Get());
    // Never saved or loaded; it supplies the expected values for settings an event lacks.
    CAlertsPreferences defaults(m_Context);
    EXPECT_FALSE(loaded.m_EnableSounds);
    EXPECT_FALSE(loaded.m_EnablePopups);
    EXPECT_FALSE(loaded.GetSuppressWhenAway());
    for (int event = 0; event < ALERT_EVENT_COUNT; ++event) {
        SCOPED_TRACE(kKeys[event]);
        EXPECT_EQ(loaded.m_PlaySound[event], saved.m_PlaySound[event]);
        EXPECT_EQ(loaded.GetSound(event), custom);
        // Settings an event does not have are neither written nor read.
        const CAlertsPreferences& popup = loaded.HasPopupSettings(event) ? saved : defaults;
        EXPECT_EQ(loaded.m_Popup[event], popup.m_Popup[event]);
        EXPECT_EQ(loaded.m_PopupLocation[event], popup.m_PopupLocation[event]);
        EXPECT_EQ(loaded.m_PopupSeconds[event], popup.m_PopupSeconds[event]);
        const CAlertsPreferences& suppress = loaded.HasSuppressSetting(event) ? saved : defaults;
        EXPECT_EQ(loaded.m_Suppress[event], suppress.m_Suppress[event]);
        const CAlertsPreferences& flash = loaded.HasFlashSettings(event) ? saved : defaults;
        EXPECT_EQ(loaded.m_Flash[event], flash.m_Flash[event]);
        EXPECT_EQ(loaded.m_FlashTimes[event], flash.m_FlashTimes[event]);
        wxConfigBase& config = m_Settings.Get();
        // The HasEntry names below are relative to this group. The path is state of the shared
        // config object, hence the return to the root at the end of the round.
        config.SetPath(wxString("/Alerts Preferences/") + kKeys[event]);
        EXPECT_EQ(config.HasEntry("Popup"), loaded.HasPopupSettings(event));
        EXPECT_EQ(config.HasEntry("PopupSeconds"), loaded.HasPopupSettings(event));
        EXPECT_EQ(config.HasEntry("Suppress"), loaded.HasSuppressSetting(event));
        EXPECT_EQ(config.HasEntry("FlashTimes"), loaded.HasFlashSettings(event));
        config.SetPath("/");
    }
}

// Out-of-range numbers are pulled to a limit, while text that is no number leaves the event's
// default. For the buzz, corner 7 becomes 3 but "x" gives its default 0, and 5000 seconds become
// 999 but "abc" gives 5.
TEST_F(AlertsPreferencesTest, StoredNumbersAreCorrected)
{
    struct Case
    {
        int m_Event;
        const char* m_Key;
        const char* m_Stored;
        int m_Expected;
    };
    const Case kCases[] = {
        {ALERT_BUZZ, "PopupLocation", "-1", 3},
        {ALERT_BUZZ, "PopupLocation", "7", 3},
        {ALERT_BUZZ, "PopupLocation", "2", 2},
        {ALERT_BUZZ, "PopupLocation", "3", 3},
        {ALERT_BUZZ, "PopupLocation", "x", 0},
        {ALERT_BUZZ, "PopupSeconds", "0", 1},
        {ALERT_BUZZ, "PopupSeconds", "5000", 999},
        {ALERT_BUZZ, "PopupSeconds", "abc", 5},
        {ALERT_MESSAGE_RECEIVED, "FlashTimes", "1", 2},
        {ALERT_MESSAGE_RECEIVED, "FlashTimes", "150", 99},
        {ALERT_MESSAGE_RECEIVED, "FlashTimes", "", 10},
        {ALERT_MESSAGE_RECEIVED, "FlashTimes", "42", 42},
    };
    for (const Case& c : kCases) {
        Store(c.m_Event, c.m_Key, c.m_Stored);
        CAlertsPreferences alerts(m_Context);
        alerts.Load(m_Settings.Get());
        const int loaded = wxString(c.m_Key) == "PopupLocation" ? alerts.GetPopupLocation(c.m_Event)
            : wxString(c.m_Key) == "PopupSeconds"                ? alerts.GetPopupSeconds(c.m_Event)
                                                                 : alerts.GetFlashTimes(c.m_Event);
        EXPECT_EQ(loaded, c.m_Expected) << c.m_Key << "=" << c.m_Stored;
        // Removes the entry just stored, so each case is loaded without leftovers from the one
        // before.
        m_Settings.Get().DeleteAll();
    }
}

// A sent message has none of these settings, so values found in the config are ignored and the
// getters keep giving false and 0.
TEST_F(AlertsPreferencesTest, KeysOfSettingsAnEventLacksHaveNoEffect)
{
    for (const char* key : {"Popup", "Suppress", "Flash"})
        Store(ALERT_MESSAGE_SENT, key, "1");
    Store(ALERT_MESSAGE_SENT, "PopupSeconds", "50");
    Store(ALERT_MESSAGE_SENT, "FlashTimes", "50");
    CAlertsPreferences alerts(m_Context);
    alerts.Load(m_Settings.Get());
    EXPECT_FALSE(alerts.IsPopupEnabled(ALERT_MESSAGE_SENT));
    EXPECT_FALSE(alerts.IsSuppressed(ALERT_MESSAGE_SENT));
    EXPECT_FALSE(alerts.IsFlashEnabled(ALERT_MESSAGE_SENT));
    EXPECT_EQ(alerts.GetPopupSeconds(ALERT_MESSAGE_SENT), 0);
    EXPECT_EQ(alerts.GetFlashTimes(ALERT_MESSAGE_SENT), 0);
}

TEST_F(AlertsPreferencesTest, VanishedSoundFileSwitchesSoundOff)
{
    const wxString sounds = MakeSounds();
    // The sound is explicitly on, which leaves the missing file as the only reason for it to be
    // off.
    Store(ALERT_BUZZ, "PlaySound", "1");
    Store(ALERT_BUZZ, "Sound", m_Program.GetPath() + "/gone.wav");
    CAlertsPreferences alerts(m_Context);
    alerts.Load(m_Settings.Get());
    EXPECT_FALSE(alerts.IsSoundEnabled(ALERT_BUZZ));
    // Buzz.wav does exist in the sounds folder, but a lost file of the user's choice is not
    // replaced by the default.
    EXPECT_EQ(alerts.GetSound(ALERT_BUZZ), "");
    alerts.Save(m_Settings.Get());
    // The fallback "unset" tells an entry saved as empty from one that was not written at all.
    EXPECT_EQ(m_Settings.Get().ReadObject("/Alerts Preferences/Buzz/Sound", wxString("unset")), "");
}

// An empty entry differs from a path whose file is gone: it selects the default sound and leaves
// the switch on.
TEST_F(AlertsPreferencesTest, EmptyStoredSoundMeansDefaultFile)
{
    const wxString sounds = MakeSounds();
    Store(ALERT_BUZZ, "Sound", "");
    CAlertsPreferences alerts(m_Context);
    alerts.Load(m_Settings.Get());
    EXPECT_EQ(alerts.GetSound(ALERT_BUZZ), sounds + "/Buzz.wav");
    EXPECT_TRUE(alerts.IsSoundEnabled(ALERT_BUZZ));
}

// For an unknown event number the getters return general fallbacks: corner 3, 5 seconds, 10
// flashes. These are not the zeros that a known event without the setting gives.
TEST_F(AlertsPreferencesTest, GettersOutsideTheEvents)
{
    MakeSounds();
    CAlertsPreferences alerts(m_Context);
    for (int event : {-1, 15}) {
        EXPECT_FALSE(alerts.IsSoundEnabled(event));
        EXPECT_EQ(alerts.GetSound(event), "");
        EXPECT_FALSE(alerts.IsPopupEnabled(event));
        EXPECT_EQ(alerts.GetPopupLocation(event), 3);
        EXPECT_EQ(alerts.GetPopupSeconds(event), 5);
        EXPECT_FALSE(alerts.IsSuppressed(event));
        EXPECT_FALSE(alerts.IsFlashEnabled(event));
        EXPECT_EQ(alerts.GetFlashTimes(event), 10);
    }
}

TEST_F(AlertsPreferencesTest, MasterSwitchesOverrideEvents)
{
    MakeSounds();
    CAlertsPreferences alerts(m_Context);
    alerts.m_EnableSounds = false;
    alerts.m_EnablePopups = false;
    for (int event = 0; event < ALERT_EVENT_COUNT; ++event) {
        EXPECT_FALSE(alerts.IsSoundEnabled(event));
        EXPECT_FALSE(alerts.IsPopupEnabled(event));
    }
    // The master switches act only in the getters. The choices per event stay stored, so turning a
    // master switch on again brings them back.
    EXPECT_TRUE(alerts.m_PlaySound[ALERT_BUZZ]);
    EXPECT_TRUE(alerts.m_Popup[ALERT_BUZZ]);
}

TEST_F(AlertsPreferencesTest, PlaysOnlyEnabledSounds)
{
    const wxString sounds = MakeSounds();
    CAlertsPreferences alerts(m_Context);
    CFakeSoundPlayer player;
    EXPECT_TRUE(alerts.PlayAlertSound(ALERT_BUZZ, player));
    EXPECT_FALSE(alerts.PlayAlertSound(ALERT_MESSAGE_SENT, player)); // off by default
    EXPECT_FALSE(alerts.PlayAlertSound(15, player));
    // Clears the switch of each event and leaves the master switch alone, which is why the buzz
    // below stays silent although m_EnableSounds is true.
    alerts.DisableAllSounds();
    EXPECT_TRUE(alerts.m_EnableSounds);
    EXPECT_FALSE(alerts.PlayAlertSound(ALERT_BUZZ, player));
    // Only the first call got as far as the player; the refused ones must not have handed it
    // anything.
    ASSERT_EQ(player.m_Played.size(), 1u);
    EXPECT_EQ(player.m_Played[0], sounds + "/Buzz.wav");
}

TEST_F(AlertsPreferencesTest, ProgramWidePlayerCanBeReplaced)
{
    auto fake = std::make_unique<CFakeSoundPlayer>();
    // A borrowed pointer, valid only while the fake is installed: putting the previous player back
    // destroys the fake.
    CFakeSoundPlayer* recorder = fake.get();
    // Null if the program's own player was in use. Passing that null back at the end selects the
    // own player again.
    auto previous = SetSoundPlayer(std::move(fake));
    GetSoundPlayer().Play("/x.wav");
    EXPECT_EQ(recorder->m_Played.size(), 1u);
    SetSoundPlayer(std::move(previous));
}

TEST(CanberraSoundPlayer, MissingFileIsNotPlayed)
{
    CCanberraSoundPlayer player;
    EXPECT_FALSE(player.Play(""));
    EXPECT_FALSE(player.Play("/nonexistent/talvera/sound.wav"));
}

// ---- the sounds the build lays beside the program ----

wxString BuiltProgramFolder()
{
    // The build passes in the path of the program; its folder is where "Sounds" is expected.
    return wxFileName(TALVERA_PROGRAM).GetPath();
}

// A RIFF "WAVE" file read chunk by chunk, without the program's own check.
struct CWaveSound
{
    std::uint16_t m_Format = 0;
    std::uint16_t m_Channels = 0;
    std::uint32_t m_Rate = 0;
    // The data chunk is read only if this is 16.
    std::uint16_t m_Bits = 0;
    std::vector<std::int16_t> m_Samples;
};

// Returns nothing for a damaged header, for a chunk that runs past the end of the file, and when
// no 16-bit data chunk follows a format chunk. A file that cannot be opened gives no bytes and
// fails the first length check.
std::optional<CWaveSound> ReadWaveSound(const wxString& path)
{
    std::ifstream in(path.fn_str(), std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Wave files store the low byte first: the bytes 0x22 0x56 make 0x5622, which is 22050.
    const auto get16 = [&](std::size_t at) { return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8); };
    const auto get32 = [&](std::size_t at) { return static_cast<std::uint32_t>(get16(at) | get16(at + 2) << 16); };
    const auto tag = [&](std::size_t at) { return std::string(bytes.begin() + at, bytes.begin() + at + 4); };
    // The length is tested first, since the tags may only be read when 12 bytes exist. The size
    // field leaves out the tag and itself, hence the 8.
    if (bytes.size() < 12 || tag(0) != "RIFF" || tag(8) != "WAVE" || get32(4) != bytes.size() - 8)
        return std::nullopt;
    CWaveSound sound;
    bool format = false;
    // Each chunk starts with a 4-byte tag and a 4-byte length; the loop condition makes sure both
    // can be read.
    for (std::size_t at = 12; at + 8 <= bytes.size();) {
        const std::size_t length = get32(at + 4);
        const std::size_t body = at + 8;
        // Checked before the body is touched, which keeps the reads below inside the file.
        if (body + length > bytes.size())
            return std::nullopt;
        // The bit depth lies at offset 14 and takes two bytes, so a format chunk shorter than 16
        // bytes is passed over.
        if (tag(at) == "fmt " && length >= 16) {
            sound.m_Format = get16(body);
            sound.m_Channels = get16(body + 2);
            sound.m_Rate = get32(body + 4);
            sound.m_Bits = get16(body + 14);
            format = true;
        } else if (tag(at) == "data" && format && sound.m_Bits == 16) {
            // The condition i + 1 < length leaves out a single byte at the end of an odd chunk.
            for (std::size_t i = 0; i + 1 < length; i += 2)
                sound.m_Samples.push_back(static_cast<std::int16_t>(get16(body + i)));
            return sound;
        }
        // Chunks start at even offsets: a body of 5 bytes is followed by one padding byte that its
        // length does not count.
        at = body + length + (length & 1);
    }
    return std::nullopt;
}

// Applies the defaults table to the real build folder, with no stored settings. The event without
// a file has an empty path, which must not count as a loadable wave.
TEST(BuiltAlertSounds, ANewUsersAlertsPlayTheBuiltSounds)
{
    CPreferenceContext context;
    context.m_ProgramFolder = BuiltProgramFolder();
    const CAlertsPreferences alerts(context);
    const wxString sounds = BuiltProgramFolder() + "/Sounds";
    ASSERT_EQ(alerts.GetSoundsFolder(), sounds);
    for (int event = 0; event < ALERT_EVENT_COUNT; ++event) {
        const EventCase& c = kEvents[event];
        SCOPED_TRACE(kKeys[event]);
        EXPECT_EQ(alerts.GetSound(event), c.m_File ? sounds + "/" + c.m_File : wxString());
        EXPECT_EQ(alerts.IsSoundEnabled(event), c.m_SoundOn);
        EXPECT_EQ(WaveFile::IsLoadableWaveFile(alerts.GetSound(event)), c.m_File != nullptr);
    }
}

TEST(BuiltAlertSounds, EachIsAShortCleanSoundOfItsOwn)
{
    const wxString sounds = BuiltProgramFolder() + "/Sounds";
    // Holds the samples of each file so far, to detect two events with identical sounds.
    std::set<std::vector<std::int16_t>> seen;
    for (const EventCase& c : kEvents) {
        if (!c.m_File)
            continue;
        SCOPED_TRACE(c.m_File);
        const std::optional<CWaveSound> sound = ReadWaveSound(sounds + "/" + c.m_File);
        // Stops the whole test, not just this round, because the checks below read through the
        // optional.
        ASSERT_TRUE(sound);
        EXPECT_EQ(sound->m_Format, 1); // PCM, which every player takes
        EXPECT_EQ(sound->m_Channels, 1);
        EXPECT_GE(sound->m_Rate, 22050u);
        ASSERT_GT(sound->m_Samples.size(), 0u);
        // With one channel a sample is a whole frame: 11025 samples at 22050 a second last 0.5
        // seconds.
        const double seconds = static_cast<double>(sound->m_Samples.size()) / sound->m_Rate;
        EXPECT_GE(seconds, 0.1);
        EXPECT_LE(seconds, 0.6);
        int peak = 0;
        for (const std::int16_t sample : sound->m_Samples)
            peak = std::max(peak, std::abs(static_cast<int>(sample)));
        // Heard, with room below full scale: no clipping.
        EXPECT_GE(peak, 32767 / 5);
        // Together with the check above, this keeps the loudest sample between 6553 and 24575 of
        // 32767.
        EXPECT_LE(peak, 32767 * 3 / 4);
        // It fades in from silence and out to it: no click at either end.
        EXPECT_LE(std::abs(sound->m_Samples.front()), peak / 100);
        EXPECT_LE(std::abs(sound->m_Samples.back()), peak / 100);
        // Half a millisecond: 11 samples at a rate of 22050. Within it, at both ends, no sample
        // may exceed a tenth of the peak.
        const std::size_t edge = sound->m_Rate / 2000;
        for (std::size_t i = 0; i < edge; ++i) {
            EXPECT_LE(std::abs(sound->m_Samples[i]), peak / 10) << "sample " << i;
            EXPECT_LE(std::abs(sound->m_Samples[sound->m_Samples.size() - 1 - i]), peak / 10) << "from the end " << i;
        }
        // insert reports false in second when an equal vector is already in the set.
        EXPECT_TRUE(seen.insert(sound->m_Samples).second) << "the same sound as another event's";
    }
}

// A home whose ALSA default device is the null device: sounds are played, nothing is heard, no
// sound hardware is needed.
class CSilentHome
{
public:
    // Must be built before the first sound is played in a test, since ALSA looks in HOME for this
    // file.
    CSilentHome()
    {
        m_Setting.Set("HOME", m_Home.GetPath().utf8_string());
        std::ofstream rc((m_Home.GetPath() + "/.asoundrc").fn_str());
        rc << "pcm.!default { type null }\n";
    }
    CTempFolder& Folder() { return m_Home; }

private:
    CTempFolder m_Home;
    // Declared after the folder and so destroyed first: the override of HOME ends while the folder
    // still exists.
    TestSupport::CEnvironmentOverride m_Setting;
};

// A desktop player of the tests' own, and whether libcanberra plays anything here at all. Never
// destroyed: libcanberra unloads its output module as its context goes, while a thread that played
// a sound may still be on its way out of that module.
CCanberraSoundPlayer* PlaysHere()
{
    // Created at the first call and shared by later ones; holding it by plain pointer means that
    // no destructor runs at exit.
    static CCanberraSoundPlayer* const player = new CCanberraSoundPlayer;
    // Plays a known plain wave as a probe. Null tells the caller to skip, so a machine without
    // working sound does not count as a failure. Both callers set up a CSilentHome first.
    return player->Play(TALVERA_SOURCE_DIR "/tests/data/fuzz/WaveHeaderFuzz/pcm-16") ? player : nullptr;
}

// The desktop's sound layer takes each file: libcanberra reads the file itself before it plays
// it.
TEST(BuiltAlertSounds, TheDesktopSoundLayerPlaysEach)
{
    CSilentHome home;
    CCanberraSoundPlayer* const player = PlaysHere();
    if (!player)
        GTEST_SKIP() << "libcanberra plays nothing here, not even a plain 16-bit wave";
    for (const EventCase& c : kEvents) {
        if (c.m_File) {
            EXPECT_TRUE(player->Play(BuiltProgramFolder() + "/Sounds/" + c.m_File)) << c.m_File;
        }
    }
    // What is no sound is refused, so the plays above were checked.
    EXPECT_FALSE(player->Play(home.Folder().MakeFile("notes.wav")));
}

// The program's own player is never destroyed, not even when a test or a benchmark sets another
// in its place: libcanberra unloading its output module under a thread that has just played a
// sound crashed the program as it ended. A child process plays and replaces it and ends normally
// (static destructors run).
TEST(BuiltAlertSounds, TheProgramsPlayerOutlivesItsReplacements)
{
    // Needed before the probe and inherited by the child process below, so the sounds there go to
    // the null device too.
    CSilentHome home;
    // Where nothing is played, no thread is left in the module and the fault cannot show.
    if (!PlaysHere())
        GTEST_SKIP() << "libcanberra plays nothing here, not even a plain 16-bit wave";
    const wxString file = BuiltProgramFolder() + "/Sounds/New.wav";
    // The body runs in a child process and its exit code tells the outcome: 0 for success, 2 if
    // the program's own player was handed out, 3 if another player came back. std::exit runs the
    // static destructors, which is the moment under test; std::_Exit skips them and reports at
    // once.
    EXPECT_EXIT(
        {
            for (int i = 0; i < 20; ++i) {
                // Kept across the replacement to compare addresses: after the fake has gone,
                // GetSoundPlayer must return this very object.
                CSoundPlayer& desktop = GetSoundPlayer();
                desktop.Play(file);
                // Returns the player that was installed, or null for the program's own, which
                // keeps its owner.
                if (SetSoundPlayer(std::make_unique<CFakeSoundPlayer>()))
                    std::_Exit(2); // handed out, so whoever took it destroys it
                // Null removes the fake, which is destroyed with the returned pointer, and puts
                // the program's own player back in use.
                SetSoundPlayer(nullptr);
                if (&GetSoundPlayer() != &desktop)
                    std::_Exit(3);
            }
            GetSoundPlayer().Play(file);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
