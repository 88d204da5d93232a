// "Logging", "Advanced" and "Formats" in the Preferences window with their real controls: what
// they show and store, their defaults, the folder question, the URL history a folder brings, and
// the colours of the log viewer with their preview.
#include "conversations/URLHistory.h"
#include "preferences/LoggingAdvancedPage.h"
#include "tests/preferences/ClientPagesFixture.h"

namespace {

// The log folder (set or not) and the four switches that write to disk.
struct CLocation
{
    bool Folder;
    bool Chat;
    bool Room;
    bool Url;
    bool Events;
};

// Compares all five fields. A field added to the struct has to be added here too, or the tests
// would overlook a difference in it.
bool operator==(const CLocation& a, const CLocation& b)
{
    return a.Folder == b.Folder && a.Chat == b.Chat && a.Room == b.Room && a.Url == b.Url && a.Events == b.Events;
}

// Shared base of the tests for the three logging pages. It provides an existing log folder and
// moves the folder and its four switches in and out of the group as one value.
class LoggingPagesTest : public ClientPagesFixture
{
protected:

    // Writes straight into the group, past the page and its checks, so a test can also set up
    // states that a user could not leave the page with, such as switches on without a folder.
    void SetLocation(CLoggingPreferences& logging, const CLocation& state)
    {
        logging.m_ChatLocation = state.Folder ? wxString::FromUTF8(m_Logs) : wxString();
        logging.m_ChatLogging = state.Chat;
        logging.m_RoomLogging = state.Room;
        logging.m_URLHistory = state.Url;
        logging.m_LogEventsToDisk = state.Events;
    }
    // The folder counts as set when its path is not empty; whether it exists on disk is not looked
    // at. A path to a folder that has gone therefore still gives true.
    static CLocation GetLocation(const CLoggingPreferences& logging)
    {
        return {!logging.m_ChatLocation.empty(), logging.m_ChatLogging, logging.m_RoomLogging, logging.m_URLHistory,
                logging.m_LogEventsToDisk};
    }

    void SetUp() override
    {
        ClientPagesFixture::SetUp();
        // Created on disk and not just named, because the page treats a path without a folder
        // behind it as no folder.
        m_Logs = MakeFolder("Logs");
    }

    std::string m_Logs;
};

TEST_F(LoggingPagesTest, LoggingShowsAndStoresTheGroupAsItIs)
{
    CClientCore& alice = MakeAccount("alice", 7);
    CLoggingPreferences& logging = alice.GetPreferences().m_Logging;
    // Whenever a switch is on, the folder is set as well. No state should therefore raise the
    // folder question, which the check after the loop confirms.
    const CLocation kStates[] = {
        {true, true, true, true, true},    {true, false, false, false, false}, {true, true, false, true, false},
        {true, false, true, false, true},  {false, false, false, false, false},
    };
    for (const CLocation& state : kStates) {
        SetLocation(logging, state);
        wxWindow* page = OpenPage(alice, "Logging");
        EXPECT_EQ(Checked(page, ID_LOGGING_CONVERSATIONS), state.Chat);
        EXPECT_EQ(Checked(page, ID_LOGGING_CONFERENCES), state.Room);
        EXPECT_EQ(Checked(page, ID_LOGGING_URL_HISTORY), state.Url);
        EXPECT_EQ(Checked(page, ID_LOGGING_EVENTS), state.Events);
        EXPECT_EQ(Label(page, ID_LOGGING_FOLDER), state.Folder ? m_Logs : "");
        ASSERT_TRUE(Leave(alice));
        EXPECT_TRUE(GetLocation(logging) == state) << "folder " << state.Folder << " chat " << state.Chat;
        // The comparison above only sees whether a folder is set, so the path itself is compared
        // separately.
        EXPECT_EQ(logging.m_ChatLocation.utf8_string(), state.Folder ? m_Logs : "");
    }
    EXPECT_TRUE(m_Asked.empty());
}

TEST_F(LoggingPagesTest, AFolderThatHasGoneTakesTheSwitchesWithItAtOnce)
{
    CClientCore& alice = MakeAccount("alice", 7);
    CLoggingPreferences& logging = alice.GetPreferences().m_Logging;
    SetLocation(logging, {true, true, true, true, true});
    // Replaces the real folder with a path that was never created, while the four switches stay
    // on.
    logging.m_ChatLocation = wxString::FromUTF8(Path("gone"));
    wxWindow* page = OpenPage(alice, "Logging");
    // Before anything is pressed the group holds them off.
    EXPECT_TRUE(GetLocation(logging) == (CLocation{true, false, false, false, false}));
    for (int id : {ID_LOGGING_CONVERSATIONS, ID_LOGGING_CONFERENCES, ID_LOGGING_URL_HISTORY, ID_LOGGING_EVENTS})
        EXPECT_FALSE(Checked(page, id)) << id;
    EXPECT_EQ(Label(page, ID_LOGGING_FOLDER), "");
    ASSERT_TRUE(Leave(alice));
    // Leaving stores the empty path the page shows, so the first field turns false as well.
    EXPECT_TRUE(GetLocation(logging) == (CLocation{false, false, false, false, false}));
}

TEST_F(LoggingPagesTest, NotesCarryTheUserNameRightBeforeTheFileNames)
{
    CClientCore& alice = MakeAccount("alice", 7);
    wxWindow* page = OpenPage(alice, "Logging");
    // The file names are formed from the account's user name, here alice, directly followed by a
    // fixed ending.
    EXPECT_EQ(Label(page, ID_LOGGING_URL_HISTORY_NOTE), "(file will be named aliceURLs.xml)");
    EXPECT_EQ(Label(page, ID_LOGGING_EVENTS_NOTE), "(file will be named aliceEvents.txt)");
}

TEST_F(LoggingPagesTest, AnySwitchWithoutAFolderAsksAndYesOpensTheChooserAfterTheQuestion)
{
    CClientCore& alice = MakeAccount("alice", 7);
    CLoggingPreferences& logging = alice.GetPreferences().m_Logging;
    // Starts with no folder and all switches off, so the one switch toggled below is the sole
    // cause of the question.
    SetLocation(logging, {false, false, false, false, false});
    wxWindow* page = OpenPage(alice, "Logging");
    // Only the URL history: it counts like the others.
    Toggle(page, ID_LOGGING_URL_HISTORY);
    m_Answers = {true};
    m_ChosenFolder = m_Logs;
    // Answering yes keeps the user on the page, so leaving fails this time. The group is not
    // stored until the second attempt.
    EXPECT_FALSE(Leave(alice));
    ASSERT_EQ(m_Asked.size(), 1u);
    EXPECT_EQ(m_Asked[0].Caption, "Error: Conversation Log Folder Error");
    EXPECT_EQ(m_Asked[0].Text, "You have enabled logging to disk but have not specified a valid folder to store the "
                               "logs. Do you want to specify a folder now?");
    EXPECT_EQ(m_Asked[0].Icon, wxICON_ERROR);
    // The chooser waits until the question is over.
    EXPECT_TRUE(m_FolderRequests.empty());
    // Runs the work that was put off while the page was being left. The chooser opens here and not
    // inside the question, and its result goes into the folder label.
    RunPosted();
    ASSERT_EQ(m_FolderRequests.size(), 1u);
    EXPECT_EQ(m_FolderRequests[0].first, "Logging Folder");
    EXPECT_EQ(m_FolderRequests[0].second, "");
    EXPECT_EQ(DialogOf(alice)->GetSelectedPageName(), "Logging");
    EXPECT_EQ(Label(page, ID_LOGGING_FOLDER), m_Logs);

    ASSERT_TRUE(Leave(alice));
    // The switch that raised the question is still on after the detour, and the chosen folder is
    // stored with it.
    EXPECT_TRUE(GetLocation(logging) == (CLocation{true, false, false, true, false}));

    // No lets the user go and stores the switches off.
    page = OpenPage(alice, "Logging");
    // Removed after the page has opened, so the page still shows the folder and the loss is found
    // only on leaving. Removing it this way works because the folder is empty.
    ASSERT_TRUE(wxFileName::Rmdir(wxString::FromUTF8(m_Logs)));
    Toggle(page, ID_LOGGING_CONVERSATIONS);
    m_Answers = {false};
    EXPECT_TRUE(Leave(alice));
    RunPosted();
    // The count is still the one from the first half: after no, running the posted work must not
    // open another chooser.
    EXPECT_EQ(m_FolderRequests.size(), 1u);
    // Besides the switch just toggled, the URL history stored earlier goes off too, and the path
    // of the missing folder is cleared.
    EXPECT_TRUE(GetLocation(logging) == (CLocation{false, false, false, false, false}));
}

TEST_F(LoggingPagesTest, LeavingWithAFolderMergesItsUrlHistoryWithoutDoubles)
{
    // Gives the accounts real URL histories, since the test needs entries that are written to a
    // file and read back.
    m_Environment.m_MakeUrlHistory = [](CClientCore& account) { return std::make_unique<CURLHistory>(account); };
    // The two accounts differ in number but share the user name and the folder, so they use the
    // same history file. This one fills the file that the second account later finds there.
    CClientCore& earlier = MakeAccount("alice", 7);
    SetLocation(earlier.GetPreferences().m_Logging, {true, false, false, true, false});
    ASSERT_TRUE(GetAccountURLHistory(earlier)->GetList().Add("http://harbour.example/", "", "bob", 1700000000));
    // Must come before the second account leaves its page, as the saved file is the only way the
    // entry can reach it.
    ASSERT_TRUE(GetAccountURLHistory(earlier)->SaveFile());

    CClientCore& alice = MakeAccount("alice", 8);
    SetLocation(alice.GetPreferences().m_Logging, {true, false, false, true, false});
    CURLHistory* history = GetAccountURLHistory(alice);
    // Drops whatever the second history already holds, so the first address can only come back
    // through the merge on leaving the page.
    history->GetList().Clear();
    ASSERT_TRUE(history->GetList().Add("http://lighthouse.example/", "", "carol", 1700000001));
    // The first round brings in the saved entry. The second meets the same entry again, and the
    // final count of two shows that it was not added twice.
    for (int round = 0; round < 2; ++round) {
        OpenPage(alice, "Logging");
        ASSERT_TRUE(Leave(alice));
    }
    EXPECT_NE(history->GetList().Find("http://harbour.example/"), nullptr);
    EXPECT_NE(history->GetList().Find("http://lighthouse.example/"), nullptr);
    EXPECT_EQ(history->GetList().GetCount(), 2u);
}

TEST_F(LoggingPagesTest, EachLoggingPageRestoresItsOwnDefaults)
{
    // The program's "Logs" folder exists: it is the default.
    CClientCore& alice = MakeAccount("alice", 7);
    CLoggingPreferences& logging = alice.GetPreferences().m_Logging;

    // Logging: location defaults.
    SetLocation(logging, {true, true, true, false, true});
    logging.m_ChatTimestamp = "%H";
    wxWindow* page = OpenPage(alice, "Logging");
    Click(DialogOf(alice), ID_PREFERENCES_RESTORE_DEFAULTS);
    EXPECT_FALSE(Checked(page, ID_LOGGING_CONVERSATIONS));
    EXPECT_FALSE(Checked(page, ID_LOGGING_CONFERENCES));
    EXPECT_TRUE(Checked(page, ID_LOGGING_URL_HISTORY));
    EXPECT_FALSE(Checked(page, ID_LOGGING_EVENTS));
    EXPECT_EQ(Label(page, ID_LOGGING_FOLDER), m_Logs);
    EXPECT_EQ(logging.m_ChatTimestamp, "%H"); // another page's setting

    // Advanced: display defaults.
    logging.m_URLISend = false;
    // Both switches and the match colour differ from the display defaults. The chat timestamp is
    // still the one set in the first part, so restoring has to replace that as well.
    logging.m_XMLDisplayColor = true;
    logging.m_HighlightColor = *wxBLUE;
    page = OpenPage(alice, "Advanced");
    Click(DialogOf(alice), ID_PREFERENCES_RESTORE_DEFAULTS);
    EXPECT_EQ(Control<wxTextCtrl>(page, ID_LOGGING_CHAT_TIMESTAMP)->GetValue(), "[%N/%D/%y, %h:%M:%S %A]");
    EXPECT_EQ(Control<wxTextCtrl>(page, ID_LOGGING_LOG_TIMESTAMP)->GetValue(), "[%N/%D/%y, %h:%M:%S %A]");
    EXPECT_TRUE(Checked(page, ID_LOGGING_URLS_I_SEND));
    EXPECT_FALSE(Checked(page, ID_LOGGING_XML_COLOURS));
    // The two colours are read from the page object, as no text or check box holds them. The cast
    // gives null if another page is showing, which the next line catches.
    auto* advanced = dynamic_cast<CLoggingAdvancedPage*>(DialogOf(alice)->GetCurrentPage());
    ASSERT_TRUE(advanced);
    EXPECT_EQ(advanced->GetMatchColour(), wxColour(255, 0, 0));
    EXPECT_EQ(advanced->GetOldMatchColour(), wxColour(40, 140, 40));

    // Formats: format defaults, the three subfolder switches too.
    logging.m_UserSubDir = logging.m_DailySubDir = logging.m_UserDailySubDir = false;
    logging.m_UserText = false;
    logging.m_MonolithicXML = true;
    page = OpenPage(alice, "Formats");
    Click(DialogOf(alice), ID_PREFERENCES_RESTORE_DEFAULTS);
    const std::pair<int, bool> kFormats[] = {
        {ID_FORMAT_USER_TEXT, true},        {ID_FORMAT_USER_XML, false},        {ID_FORMAT_DAILY_TEXT, false},
        {ID_FORMAT_DAILY_XML, false},       {ID_FORMAT_USER_DAILY_TEXT, false}, {ID_FORMAT_USER_DAILY_XML, true},
        {ID_FORMAT_MONOLITHIC_TEXT, false}, {ID_FORMAT_MONOLITHIC_XML, false},  {ID_FORMAT_CONFERENCES_TEXT, true},
        {ID_FORMAT_CONFERENCES_XML, false},
    };
    for (const auto& [id, on] : kFormats)
        EXPECT_EQ(Checked(page, id), on) << id;
    // These three have no box in the table above and are read from the group without leaving the
    // page, so restoring has to set them there directly.
    EXPECT_TRUE(logging.m_UserSubDir && logging.m_DailySubDir && logging.m_UserDailySubDir);
    // One question for each of the three restores, and none about the folder.
    EXPECT_EQ(m_Asked.size(), 3u);
}

TEST_F(LoggingPagesTest, FormatsTakeAnyCombinationAndKeepTheSubfolderSwitches)
{
    CClientCore& alice = MakeAccount("alice", 7);
    CLoggingPreferences& logging = alice.GetPreferences().m_Logging;
    // Points into the account's own group, so setting a flag here changes what the next page
    // shows. The order has to match the control ids, which are counted up from the first box.
    bool* const kFlags[] = {&logging.m_UserText,       &logging.m_UserXML,       &logging.m_DailyText,
                            &logging.m_DailyXML,       &logging.m_UserDailyText, &logging.m_UserDailyXML,
                            &logging.m_MonolithicText, &logging.m_MonolithicXML, &logging.m_ChatRoomsText,
                            &logging.m_ChatRoomsXML};
    // Set away from its default, so that a page which resets the subfolder switches while storing
    // the formats is caught at the end.
    logging.m_DailySubDir = false;
    // All off, all on, and two alternating patterns.
    for (int pattern : {0x000, 0x3FF, 0x155, 0x2AA}) {
        // Bit i sets flag i. Text and XML alternate in the list, so 0x155, with the even bits,
        // turns on all the text formats and 0x2AA, with the odd bits, all the XML ones.
        for (int i = 0; i < 10; ++i)
            *kFlags[i] = (pattern >> i) & 1;
        wxWindow* page = OpenPage(alice, "Formats");
        for (int i = 0; i < 10; ++i)
            EXPECT_EQ(Checked(page, ID_FORMAT_USER_TEXT + i), ((pattern >> i) & 1) != 0) << i;
        ASSERT_TRUE(Leave(alice));
        for (int i = 0; i < 10; ++i)
            EXPECT_EQ(*kFlags[i], ((pattern >> i) & 1) != 0) << std::hex << pattern << " flag " << i;
    }
    // Switched on the page: stored when it goes.
    wxWindow* page = OpenPage(alice, "Formats");
    // The last pattern, 0x2AA, has bit 2 clear, so the daily text format is off before this and
    // the toggle turns it on.
    Toggle(page, ID_FORMAT_DAILY_TEXT);
    ASSERT_TRUE(Leave(alice));
    EXPECT_TRUE(logging.m_DailyText);
    EXPECT_FALSE(logging.m_DailySubDir);
    EXPECT_TRUE(m_Asked.empty());
}

TEST_F(LoggingPagesTest, AdvancedShowsAndStoresTheGroupAsItIs)
{
    CClientCore& alice = MakeAccount("alice", 7);
    CLoggingPreferences& logging = alice.GetPreferences().m_Logging;
    struct Case
    {
        const char* Chat;
        const char* Log;
        bool UrlsISend;
        bool XmlColours;
        wxColour Match;
        wxColour OldMatch;
    };
    // Besides the defaults, the rows cover an empty format in each field, the extremes black and
    // white, and one colour used for both kinds of match.
    const Case kCases[] = {
        {"[%N/%D/%y, %h:%M:%S %A]", "[%N/%D/%y, %h:%M:%S %A]", true, false, wxColour(255, 0, 0), wxColour(40, 140, 40)},
        {"%Y-%N-%D %H:%M", "", false, true, wxColour(0, 0, 0), wxColour(255, 255, 255)},
        {"", "%C %A", true, true, wxColour(12, 34, 56), wxColour(12, 34, 56)},
    };
    for (const Case& c : kCases) {
        logging.m_ChatTimestamp = c.Chat;
        logging.m_LogTimestamp = c.Log;
        logging.m_URLISend = c.UrlsISend;
        logging.m_XMLDisplayColor = c.XmlColours;
        logging.m_HighlightColor = c.Match;
        logging.m_UnhighlightColor = c.OldMatch;
        wxWindow* page = OpenPage(alice, "Advanced");
        EXPECT_EQ(Control<wxTextCtrl>(page, ID_LOGGING_CHAT_TIMESTAMP)->GetValue(), c.Chat);
        EXPECT_EQ(Checked(page, ID_LOGGING_XML_COLOURS), c.XmlColours);
        ASSERT_TRUE(Leave(alice));
        // The formats must come back character for character. An empty one stays empty and is not
        // replaced by the default.
        EXPECT_EQ(logging.m_ChatTimestamp, c.Chat);
        EXPECT_EQ(logging.m_LogTimestamp, c.Log);
        EXPECT_EQ(logging.m_URLISend, c.UrlsISend);
        EXPECT_EQ(logging.m_XMLDisplayColor, c.XmlColours);
        EXPECT_EQ(logging.m_HighlightColor, c.Match);
        EXPECT_EQ(logging.m_UnhighlightColor, c.OldMatch);
    }
}

TEST_F(LoggingPagesTest, AdvancedStoresFormatsAsTypedAndColoursOnlyWhenTheDialogEndsWithOne)
{
    CClientCore& alice = MakeAccount("alice", 7);
    CLoggingPreferences& logging = alice.GetPreferences().m_Logging;
    logging.m_HighlightColor = wxColour(200, 10, 10);
    logging.m_UnhighlightColor = wxColour(10, 120, 10);
    logging.m_URLISend = true;
    logging.m_XMLDisplayColor = false;
    wxWindow* page = OpenPage(alice, "Advanced");
    auto* advanced = dynamic_cast<CLoggingAdvancedPage*>(DialogOf(alice)->GetCurrentPage());
    ASSERT_TRUE(advanced);
    auto* preview = Control<wxTextCtrl>(page, ID_LOGGING_PREVIEW);
    ASSERT_TRUE(preview);
    // Finds the text in the preview and returns the colour it is drawn in. The style is read one
    // character after the start, so the position lies inside the coloured words and not on their
    // edge.
    const auto colourAt = [&](const wxString& text) {
        wxTextAttr style;
        const long at = preview->GetValue().Find(text);
        EXPECT_NE(at, wxNOT_FOUND) << text;
        EXPECT_TRUE(preview->GetStyle(at + 1, style));
        return style.GetTextColour();
    };
    EXPECT_EQ(colourAt("Search matches"), wxColour(200, 10, 10));
    EXPECT_EQ(colourAt("Old results"), wxColour(10, 120, 10));

    // A cancelled dialog changes nothing.
    m_ChosenColour = wxColour();
    Click(page, ID_LOGGING_MATCH_COLOUR);
    ASSERT_EQ(m_ColourRequests.size(), 1u);
    EXPECT_EQ(m_ColourRequests[0].first, "Select Current Result Highlight Color");
    // The dialog is opened with the colour in use, so the user starts from the present one.
    EXPECT_EQ(m_ColourRequests[0].second, wxColour(200, 10, 10));
    EXPECT_EQ(advanced->GetMatchColour(), wxColour(200, 10, 10));
    EXPECT_EQ(colourAt("Search matches"), wxColour(200, 10, 10));

    // Stays in force for later clicks too: the dialog opened after the undo returns this same blue
    // again.
    m_ChosenColour = wxColour(0, 0, 230);
    Click(page, ID_LOGGING_OLD_MATCH_COLOUR);
    EXPECT_EQ(m_ColourRequests.back().first, "Select Previous Result Highlight Color");
    EXPECT_EQ(colourAt("Old results"), wxColour(0, 0, 230));
    EXPECT_EQ(logging.m_UnhighlightColor, wxColour(10, 120, 10)); // not before the page goes

    // Undo brings the stored colour back into the preview.
    m_Answers = {true};
    // The group still holds the old colour because the page has not been left, and that is what
    // undo can go back to.
    Click(DialogOf(alice), ID_PREFERENCES_UNDO);
    EXPECT_EQ(colourAt("Old results"), wxColour(10, 120, 10));

    // Chooses the blue again after the undo, so that there is a changed colour to store when the
    // page is left.
    Click(page, ID_LOGGING_OLD_MATCH_COLOUR);
    SetText(page, ID_LOGGING_CHAT_TIMESTAMP, "");
    // Stored exactly as typed; the page neither rejects nor rewrites the format.
    SetText(page, ID_LOGGING_LOG_TIMESTAMP, "%Q%Q");
    Toggle(page, ID_LOGGING_URLS_I_SEND);
    Toggle(page, ID_LOGGING_XML_COLOURS);
    ASSERT_TRUE(Leave(alice));
    EXPECT_EQ(logging.m_ChatTimestamp, "");
    EXPECT_EQ(logging.m_LogTimestamp, "%Q%Q");
    EXPECT_FALSE(logging.m_URLISend);
    EXPECT_TRUE(logging.m_XMLDisplayColor);
    // The match colour keeps its first value, because its only dialog was cancelled.
    EXPECT_EQ(logging.m_HighlightColor, wxColour(200, 10, 10));
    EXPECT_EQ(logging.m_UnhighlightColor, wxColour(0, 0, 230));
}

TEST_F(LoggingPagesTest, ThePreviewsFirstLineFollowsTheConversationFontsAsStored)
{
    CClientCore& alice = MakeAccount("alice", 7);
    CFontPreferences& fonts = alice.GetPreferences().m_Fonts;
    // The font colours are set before the page opens, and both differ from each other, so a text
    // colour taken from the background would be noticed.
    fonts.GetFromOthersMessageStyle().SetColour(wxColour(90, 30, 120));
    fonts.SetBackgroundColour(wxColour(250, 245, 220));
    wxWindow* page = OpenPage(alice, "Advanced");
    auto* preview = Control<wxTextCtrl>(page, ID_LOGGING_PREVIEW);
    ASSERT_TRUE(preview);
    wxTextAttr style;
    // Position 1 lies within the preview's first line, the one that takes its colour from the
    // messages of others.
    ASSERT_TRUE(preview->GetStyle(1, style));
    EXPECT_EQ(style.GetTextColour(), wxColour(90, 30, 120));
    EXPECT_EQ(preview->GetBackgroundColour(), wxColour(250, 245, 220));
    // The beginning and the end are checked separately, which leaves the lines between them free
    // while fixing the first line and the last.
    EXPECT_TRUE(preview->GetValue().StartsWith("Plaintext logs will be displayed in this font and color.  XML logs "
                                               "will be colored according to your conversation font preferences.  "));
    EXPECT_TRUE(preview->GetValue().EndsWith("Old results will be highlighted in the previous results color."));
}

} // namespace
