/*
 * Checks the logging settings, above all how the log folder decides whether anything may be
 * written to disk. The folder comes from the stored settings, or from a "Logs" folder inside the
 * program folder named by the CPreferenceContext, or stays empty. The fixture provides real
 * temporary folders, because the outcome depends on which of them exist. The remaining tests cover
 * the round trip, colour parsing, timestamps and the separate resets.
 */
#include "core/LoggingPreferences.h"
#include "PreferenceTestSupport.h"

#include <gtest/gtest.h>

using PreferenceTest::CTempFolder;
using PreferenceTest::CTempSettings;

namespace {

class LoggingPreferencesTest : public ::testing::Test
{
protected:
    void Store(const wxString& key, const wxString& value)
    {
        m_Settings.Get().Write("/Logging Preferences/" + key, value);
    }
    // Gives the program folder a "Logs" folder, so that it becomes the default.
    wxString MakeDefaultLogs()
    {
        // Has to happen before a CLoggingPreferences is built, since a new object already holds
        // the default location without a Load.
        m_Context.m_ProgramFolder = m_Program.GetPath();
        return m_Program.MakeFolder("Logs");
    }

    CTempFolder m_Program;
    // Stands for a folder the user chose outside the program folder. A "deleted" path below it is
    // never created and serves as a folder that has gone missing.
    CTempFolder m_Elsewhere;
    CPreferenceContext m_Context;
    CTempSettings m_Settings;
};

TEST_F(LoggingPreferencesTest, DefaultsWithoutLogsFolder)
{
    // The program folder exists but has no "Logs" inside, so there is no default location. URL
    // history, which is on by default when a folder is available, ends up off here.
    m_Context.m_ProgramFolder = m_Program.GetPath();
    CLoggingPreferences logging(m_Context);
    logging.Load(m_Settings.Get());
    EXPECT_EQ(logging.m_ChatLocation, "");
    EXPECT_EQ(logging.GetLogFolder(), "");
    EXPECT_FALSE(logging.m_ChatLogging);
    EXPECT_FALSE(logging.m_RoomLogging);
    EXPECT_FALSE(logging.m_LogEventsToDisk);
    EXPECT_FALSE(logging.m_URLHistory);
    EXPECT_TRUE(logging.IsLogStatusEvents());
    EXPECT_TRUE(logging.IsLogConnectionEvents());
    EXPECT_TRUE(logging.IsLogServerEvents());
    EXPECT_TRUE(logging.IsURLISend());
    EXPECT_EQ(logging.GetChatTimestamp(), "[%N/%D/%y, %h:%M:%S %A]");
    EXPECT_EQ(logging.GetLogTimestamp(), "[%N/%D/%y, %h:%M:%S %A]");
    EXPECT_EQ(logging.GetHighlightColor(), wxColour(255, 0, 0));
    EXPECT_EQ(logging.GetUnhighlightColor(), wxColour(40, 140, 40));
    EXPECT_FALSE(logging.IsXMLDisplayColor());
    // The two arrays are matched by position, so a switch added to one needs its expected value at
    // the same place in the other. The index in the failure message counts from 0 in this order.
    const bool formats[] = {logging.m_UserSubDir, logging.m_UserText, logging.m_UserXML, logging.m_DailySubDir,
        logging.m_DailyText, logging.m_DailyXML, logging.m_UserDailySubDir, logging.m_UserDailyText,
        logging.m_UserDailyXML, logging.m_MonolithicText, logging.m_MonolithicXML, logging.m_ChatRoomsText,
        logging.m_ChatRoomsXML};
    const bool expected[] = {true, true, false, true, false, false, true, false, true, false, false, true, false};
    for (size_t i = 0; i < std::size(formats); ++i)
        EXPECT_EQ(formats[i], expected[i]) << "format switch " << i;
}

TEST_F(LoggingPreferencesTest, DefaultFolderIsTheProgramsLogsFolder)
{
    const wxString logs = MakeDefaultLogs();
    CLoggingPreferences logging(m_Context);
    EXPECT_EQ(logging.GetDefaultLogFolder(), logs);
    EXPECT_EQ(logging.m_ChatLocation, logs);
    // m_ChatLocation is kept without a final slash and GetLogFolder adds one, so a file name can
    // be appended directly. For an empty location it adds nothing, or the result would be the
    // root.
    EXPECT_EQ(logging.GetLogFolder(), logs + "/");
    EXPECT_TRUE(logging.IsURLHistory());
}

// Nothing may land in the file-system root: an unset folder switches writing to disk off
// whatever the switches in memory say, and names no folder.
TEST_F(LoggingPreferencesTest, NoLogFolderMeansNothingOnDisk)
{
    CLoggingPreferences logging(m_Context);
    ASSERT_EQ(logging.m_ChatLocation, "");
    logging.m_ChatLogging = true;
    logging.m_RoomLogging = true;
    logging.m_LogEventsToDisk = true;
    logging.m_URLHistory = true;
    EXPECT_EQ(logging.GetLogFolder(), "");
    EXPECT_FALSE(logging.IsChatLogging());
    EXPECT_FALSE(logging.IsRoomLogging());
    EXPECT_FALSE(logging.IsLogEventsToDisk());
    EXPECT_FALSE(logging.IsURLHistory());
    // An unknown program folder must not offer "/Logs".
    EXPECT_EQ(logging.GetDefaultLogFolder(), "");
}

TEST_F(LoggingPreferencesTest, RoundTripKeepsEveryKey)
{
    MakeDefaultLogs();
    CLoggingPreferences saved(m_Context);
    // Differs from the default "Logs" folder made above, so a lost key would be noticed. The
    // folder has to exist, because Load replaces a missing one.
    saved.m_ChatLocation = m_Elsewhere.GetPath();
    saved.m_ChatLogging = true;
    saved.m_RoomLogging = true;
    saved.m_URLHistory = false;
    saved.m_LogEventsToDisk = true;
    saved.m_LogStatusEvents = false;
    saved.m_LogConnectionEvents = false;
    saved.m_LogServerEvents = false;
    // Pointers to the fields let the loop turn every format switch to the opposite of its default.
    // They still point into saved later on, where they supply the expected values for the loaded
    // object.
    bool* formats[] = {&saved.m_UserSubDir, &saved.m_UserText, &saved.m_UserXML, &saved.m_DailySubDir,
        &saved.m_DailyText, &saved.m_DailyXML, &saved.m_UserDailySubDir, &saved.m_UserDailyText,
        &saved.m_UserDailyXML, &saved.m_MonolithicText, &saved.m_MonolithicXML, &saved.m_ChatRoomsText,
        &saved.m_ChatRoomsXML};
    for (bool* format : formats)
        *format = !*format;
    saved.m_ChatTimestamp = "<%H$USER>";
    saved.m_LogTimestamp = "{%S}";
    saved.m_URLISend = false;
    saved.m_HighlightColor = wxColour(1, 2, 3);
    saved.m_UnhighlightColor = wxColour(250, 251, 252);
    saved.m_Rescan = true;
    saved.m_XMLDisplayColor = true;
    saved.Save(m_Settings.Get());
    m_Settings.Reopen();

    CLoggingPreferences loaded(m_Context);
    loaded.Load(m_Settings.Get());
    EXPECT_EQ(loaded.m_ChatLocation, m_Elsewhere.GetPath());
    EXPECT_TRUE(loaded.IsChatLogging());
    EXPECT_TRUE(loaded.IsRoomLogging());
    EXPECT_FALSE(loaded.IsURLHistory());
    EXPECT_TRUE(loaded.IsLogEventsToDisk());
    EXPECT_FALSE(loaded.IsLogStatusEvents());
    EXPECT_FALSE(loaded.IsLogConnectionEvents());
    EXPECT_FALSE(loaded.IsLogServerEvents());
    const bool loadedFormats[] = {loaded.m_UserSubDir, loaded.m_UserText, loaded.m_UserXML, loaded.m_DailySubDir,
        loaded.m_DailyText, loaded.m_DailyXML, loaded.m_UserDailySubDir, loaded.m_UserDailyText,
        loaded.m_UserDailyXML, loaded.m_MonolithicText, loaded.m_MonolithicXML, loaded.m_ChatRoomsText,
        loaded.m_ChatRoomsXML};
    for (size_t i = 0; i < std::size(formats); ++i)
        EXPECT_EQ(loadedFormats[i], *formats[i]) << "format switch " << i;
    EXPECT_EQ(loaded.GetChatTimestamp(), "<%H$USER>");
    EXPECT_EQ(loaded.GetLogTimestamp(), "{%S}");
    EXPECT_FALSE(loaded.IsURLISend());
    EXPECT_EQ(loaded.GetHighlightColor(), wxColour(1, 2, 3));
    EXPECT_EQ(loaded.GetUnhighlightColor(), wxColour(250, 251, 252));
    EXPECT_TRUE(loaded.IsXMLDisplayColor());
    // Written, never read.
    EXPECT_TRUE(m_Settings.Get().ReadBool("/Logging Preferences/Rescan", false));
    EXPECT_FALSE(loaded.m_Rescan);
    // Colours are stored as decimal red, green and blue separated by semicolons.
    EXPECT_EQ(m_Settings.Get().ReadObject("/Logging Preferences/HighlightColor", wxString()), "1;2;3");
    // Eight location and event settings, thirteen format switches and seven display settings, with
    // Rescan counted because it is written.
    EXPECT_EQ(m_Settings.Get().GetNumberOfEntries(true), 28u);
}

// Losing the stored folder doesn't turn logging off as long as the default folder exists; logging
// goes on there.
TEST_F(LoggingPreferencesTest, MissingFolderFallsBackToDefault)
{
    const wxString logs = MakeDefaultLogs();
    Store("ChatLocation", m_Elsewhere.GetPath() + "/deleted");
    Store("ChatLogging", "1");
    CLoggingPreferences logging(m_Context);
    logging.Load(m_Settings.Get());
    EXPECT_EQ(logging.m_ChatLocation, logs);
    EXPECT_TRUE(logging.IsChatLogging());
}

TEST_F(LoggingPreferencesTest, MissingFolderWithoutDefaultSwitchesDiskOff)
{
    m_Context.m_ProgramFolder = m_Program.GetPath();
    Store("ChatLocation", m_Elsewhere.GetPath() + "/deleted");
    for (const char* key : {"ChatLogging", "RoomLogging", "LogEventsToDisk", "URLHistory"})
        Store(key, "1");
    CLoggingPreferences logging(m_Context);
    logging.Load(m_Settings.Get());
    EXPECT_EQ(logging.m_ChatLocation, "");
    // Checks the fields, not the getters: the getters would report off for an empty location
    // anyway, while Load has to clear the switches themselves. Otherwise they would come back to
    // life once a folder is chosen.
    EXPECT_FALSE(logging.m_ChatLogging);
    EXPECT_FALSE(logging.m_RoomLogging);
    EXPECT_FALSE(logging.m_LogEventsToDisk);
    EXPECT_FALSE(logging.m_URLHistory);
}

// Each part is judged on its own. A part outside 0 to 255 becomes 0 and is not cut to the limit,
// so "300;-1;7" gives 0, 0, 7. Leading digits count, so "12x" is 12, and empty or missing parts
// are 0. An empty stored string therefore means black, and only a missing key keeps the default
// colour.
TEST_F(LoggingPreferencesTest, ColoursLoadAsStored)
{
    struct Case
    {
        const char* m_Stored;
        wxColour m_Expected;
    };
    const Case kCases[] = {
        {"255;0;128", wxColour(255, 0, 128)},
        {"300;0;0", wxColour(0, 0, 0)},
        {"300;-1;7", wxColour(0, 0, 7)},
        {"10;;30", wxColour(10, 0, 30)},
        {"12x;5", wxColour(12, 5, 0)},
        {"garbage", wxColour(0, 0, 0)},
        {"", wxColour(0, 0, 0)},
    };
    for (const Case& c : kCases) {
        Store("HighlightColor", c.m_Stored);
        CLoggingPreferences logging(m_Context);
        logging.Load(m_Settings.Get());
        EXPECT_EQ(logging.GetHighlightColor(), c.m_Expected) << c.m_Stored;
        EXPECT_EQ(logging.GetUnhighlightColor(), wxColour(40, 140, 40)) << "missing key keeps the default";
    }
}

TEST_F(LoggingPreferencesTest, RescanStoredOnLoadsOff)
{
    Store("Rescan", "1");
    CLoggingPreferences logging(m_Context);
    logging.Load(m_Settings.Get());
    EXPECT_FALSE(logging.m_Rescan);
}

// Each reset covers its own set of fields. The values changed at the start are restored one after
// the other, and the checks in between show that the sets not yet reset are left alone.
TEST_F(LoggingPreferencesTest, ResetsWorkBySet)
{
    const wxString logs = MakeDefaultLogs();
    CLoggingPreferences logging(m_Context);
    logging.m_ChatLocation = m_Elsewhere.GetPath();
    logging.m_UserXML = true;
    logging.m_ChatTimestamp = "x";
    logging.ResetFormatDefaults();
    EXPECT_FALSE(logging.m_UserXML);
    EXPECT_EQ(logging.m_ChatLocation, m_Elsewhere.GetPath());
    EXPECT_EQ(logging.m_ChatTimestamp, "x");
    logging.ResetDisplayDefaults();
    EXPECT_EQ(logging.m_ChatTimestamp, "[%N/%D/%y, %h:%M:%S %A]");
    EXPECT_EQ(logging.m_ChatLocation, m_Elsewhere.GetPath());
    logging.ResetLocationDefaults();
    EXPECT_EQ(logging.m_ChatLocation, logs);
}

TEST_F(LoggingPreferencesTest, Timestamps)
{
    CLoggingPreferences logging(m_Context);
    const wxDateTime moment(27, wxDateTime::Oct, 2009, 9, 5, 3);
    EXPECT_EQ(logging.FormatChatTimestamp(moment, 0), "[10/27/09, 09:05:03 am] ");
    logging.m_LogTimestamp = "%C";
    struct Case
    {
        const char* m_Number;
        const char* m_Expected;
    };
    // The log version takes the number as text. Leading digits are used, so "12abc" gives 12, and
    // a number too large stops at the highest 32-bit signed value. Text without digits in front,
    // an empty string and a negative number leave %C empty, and an empty result gets no final
    // space.
    const Case kCases[] = {{"12", "12 "}, {"12abc", "12 "}, {"abc", ""}, {"", ""}, {"-3", ""},
        {"99999999999999999999", "2147483647 "}};
    for (const Case& c : kCases)
        EXPECT_EQ(logging.FormatLogTimestamp(moment, c.m_Number), c.m_Expected) << c.m_Number;
    logging.m_ChatTimestamp.clear();
    EXPECT_EQ(logging.FormatChatTimestamp(moment, 4), "");
}

// With m_WithProgram set, a location inside the program folder is stored relative to it, here as
// "Logs", so that the settings still fit after the whole folder is moved. Load turns it back into
// a full path.
TEST_F(LoggingPreferencesTest, FolderIsRelativeWhileSettingsTravelWithProgram)
{
    const wxString logs = MakeDefaultLogs();
    m_Context.m_WithProgram = true;
    CLoggingPreferences logging(m_Context);
    logging.Save(m_Settings.Get());
    EXPECT_EQ(m_Settings.Get().ReadObject("/Logging Preferences/ChatLocation", wxString()), "Logs");
    // Emptied so that the last check sees what Load puts in, not the value left from before Save.
    logging.m_ChatLocation.clear();
    logging.Load(m_Settings.Get());
    EXPECT_EQ(logging.m_ChatLocation, logs);
}

} // namespace
