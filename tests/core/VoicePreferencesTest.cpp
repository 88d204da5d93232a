/*
 * Checks how CVoicePreferences reads, limits and writes its settings, using a real settings file
 * in a temporary folder. Values go from an object through Save into the store and come back
 * through Load into a fresh object, so nothing can be left over in memory. Load replaces stored
 * numbers outside their range, while device numbers are judged only later, by ResolveDevices, once
 * the number of devices is known. Both Load and Save must leave the store's current path at
 * "/Preferences".
 */
#include <gtest/gtest.h>

#include "core/VoicePreferences.h"
#include "tests/core/GroupTestSupport.h"

namespace
{

class VoicePreferencesTest : public ::testing::Test
{
protected:
    // Must stay declared before m_File, whose initialiser asks this folder for the path.
    GroupTest::CTempFolder m_Folder;
    wxString m_File = m_Folder.File("settings.ini");
    CPreferenceContext m_Context;
};

TEST_F(VoicePreferencesTest, DefaultsFromAnEmptyStore)
{
    auto config = GroupTest::OpenSettings(m_File);
    CVoicePreferences voice(m_Context);
    voice.Load(*config);
    EXPECT_EQ(voice.GetConnection(), 1);
    EXPECT_EQ(voice.GetLatency(), 25);
    EXPECT_TRUE(voice.IsShowInfoSettings());
    EXPECT_FALSE(voice.IsAutoAccept());
    EXPECT_EQ(voice.GetComplexity(), 4);
    EXPECT_EQ(voice.GetFramesPerPacket(), 10);
    EXPECT_EQ(voice.GetMyVolume(), 25);
    EXPECT_EQ(voice.GetIncomingVolume(), 25);
    // -1 stands for no device chosen; 0 is a real device.
    EXPECT_EQ(voice.GetInputDevice(), -1);
    EXPECT_EQ(voice.GetOutputDevice(), -1);
    EXPECT_EQ(voice.GetDefaultInputDevice(), -1);
    EXPECT_EQ(voice.GetDefaultOutputDevice(), -1);
    EXPECT_FALSE(voice.GetStunServer().empty());
}

TEST_F(VoicePreferencesTest, RoundTripChangesEveryKey)
{
    auto config = GroupTest::OpenSettings(m_File);
    CVoicePreferences saved(m_Context);
    // Each value differs from its default, so a key that Save or Load left out would show up.
    // Several sit on the edge of their range, such as latency 500 and complexity 10.
    saved.m_Connection = 2;
    saved.m_Latency = 500;
    saved.m_ShowInfoSettings = false;
    saved.m_AutoAccept = true;
    saved.m_Complexity = 10;
    saved.m_FramesPerPacket = 20;
    saved.m_MyVolume = 100;
    saved.m_IncomingVolume = 1;
    saved.m_InputDevice = 3;
    saved.m_OutputDevice = 0;
    saved.m_StunServer = "stun.example.org:3479";
    saved.Save(*config);
    EXPECT_EQ(config->GetPath(), "/Preferences");
    // The old store is given up before the same file is opened again, so the values below come
    // from what was saved.
    config = GroupTest::Reopen(std::move(config), m_File);
    CVoicePreferences loaded(m_Context);
    loaded.Load(*config);
    EXPECT_EQ(config->GetPath(), "/Preferences");
    EXPECT_EQ(loaded.GetConnection(), 2);
    EXPECT_EQ(loaded.GetLatency(), 500);
    EXPECT_FALSE(loaded.IsShowInfoSettings());
    EXPECT_TRUE(loaded.IsAutoAccept());
    EXPECT_EQ(loaded.GetComplexity(), 10);
    EXPECT_EQ(loaded.GetFramesPerPacket(), 20);
    EXPECT_EQ(loaded.GetMyVolume(), 100);
    EXPECT_EQ(loaded.GetIncomingVolume(), 1);
    EXPECT_EQ(loaded.GetInputDevice(), 3);
    EXPECT_EQ(loaded.GetOutputDevice(), 0);
    EXPECT_EQ(loaded.GetStunServer(), "stun.example.org:3479");
}

TEST_F(VoicePreferencesTest, StoredValuesOutsideTheirRangeFallBack)
{
    struct Case
    {
        const char* m_Key;
        const char* m_Stored;
        // A pointer to the getter lets one loop check different settings.
        int (CVoicePreferences::*m_Get)() const;
        int m_Loaded;
    };
    using V = CVoicePreferences;
    // A number out of range need not give the default of a missing key: connection 3 loads as 0,
    // though the default is 1, and complexity 11 loads as 3, though the default is 4. Text that is
    // no number, like "abc", does give the default 4. 99999999999 does not fit an int and must be
    // caught, not cut down to some valid volume.
    const Case kCases[] = {
        {"Connection", "3", &V::GetConnection, 0},         {"Connection", "-1", &V::GetConnection, 0},
        {"Connection", "2", &V::GetConnection, 2},         {"LatencyNew", "501", &V::GetLatency, 25},
        {"LatencyNew", "-1", &V::GetLatency, 25},          {"LatencyNew", "0", &V::GetLatency, 0},
        {"Complexity", "0", &V::GetComplexity, 3},         {"Complexity", "11", &V::GetComplexity, 3},
        {"Complexity", "abc", &V::GetComplexity, 4},       {"FramesPerPacket", "21", &V::GetFramesPerPacket, 10},
        {"FramesPerPacket", "0", &V::GetFramesPerPacket, 10}, {"MyVolume", "0", &V::GetMyVolume, 25},
        {"MyVolume", "101", &V::GetMyVolume, 25},          {"IncomingVolume", "-5", &V::GetIncomingVolume, 25},
        {"IncomingVolume", "99999999999", &V::GetIncomingVolume, 25},
        {"InputDevice", "7", &V::GetInputDevice, 7},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(wxString(c.m_Key) + "=" + c.m_Stored);
        // All rows use the same file. Each overwrites the key it checks and looks at no other, so
        // leftovers of earlier rows do not matter.
        auto config = GroupTest::OpenSettings(m_File);
        config->Write(wxString("Voice Preferences/") + c.m_Key, wxString(c.m_Stored));
        CVoicePreferences voice(m_Context);
        voice.Load(*config);
        EXPECT_EQ((voice.*c.m_Get)(), c.m_Loaded);
    }
}

TEST_F(VoicePreferencesTest, DevicesAreWrittenOnlyOnceChosenAndResolvedAgainstTheDeviceCount)
{
    auto config = GroupTest::OpenSettings(m_File);
    CVoicePreferences voice(m_Context);
    // Both devices are still -1 here, and Save must then write no entry for them.
    voice.Save(*config);
    EXPECT_FALSE(config->HasEntry("Voice Preferences/InputDevice"));
    EXPECT_FALSE(config->HasEntry("Voice Preferences/OutputDevice"));

    voice.m_InputDevice = 7; // gone: only 3 devices now
    // With 3 devices the valid numbers are 0 to 2: input 7 is replaced by the default 1, and the
    // output, never chosen, becomes the default 2.
    voice.ResolveDevices(3, 1, 2);
    EXPECT_EQ(voice.GetInputDevice(), 1);
    EXPECT_EQ(voice.GetOutputDevice(), 2);
    EXPECT_EQ(voice.GetDefaultInputDevice(), 1);
    EXPECT_EQ(voice.GetDefaultOutputDevice(), 2);
    voice.m_OutputDevice = 0;
    // 0 is within range and stays; it must not be taken for an unset device.
    voice.ResolveDevices(3, 1, 2);
    EXPECT_EQ(voice.GetOutputDevice(), 0);
    voice.Save(*config);
    // -9 is none of the expected values, so a missing entry would fail the check.
    EXPECT_EQ(config->ReadLong("Voice Preferences/InputDevice", -9), 1);
    EXPECT_EQ(config->ReadLong("Voice Preferences/OutputDevice", -9), 0);
}

} // namespace
