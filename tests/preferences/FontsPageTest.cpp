// "Fonts" with its real controls: the group survives being shown and stored again; the samples
// show each style (read back from the rich text controls); the pickers change only the page's
// copies until it goes, cancelling or an invalid colour changes nothing, undo brings the group's
// styles back, and the defaults.
#include "preferences/FontsPage.h"
#include "tests/preferences/ConversationPagesFixture.h"

#include <wx/settings.h>

namespace {

using EStyle = CFontPreferences::EStyle;

// Checks a page that edits copies of an account's text styles. A test prepares the group, opens
// the dialog, clicks picker buttons whose answers are set beforehand, and reads the result from
// the sample texts, from the page's working styles or from the group. The group keeps its old
// styles until Leave hands the copies over, so comparing the samples with the group shows which
// side has changed. Restoring the defaults is different: it reaches the group at once.
class FontsPageTest : public ConversationPagesFixture
{
protected:
    // The attributes read back from one position of a sample, gathered so that the expectations
    // can compare them one by one.
    struct CShown
    {
        wxColour m_Colour;
        wxColour m_Background;
        int m_Size = 0;
        wxFontWeight m_Weight = wxFONTWEIGHT_NORMAL;
        wxFontStyle m_Style = wxFONTSTYLE_NORMAL;
    };

    // The style of the sample text at a position.
    static CShown ShownAt(CPreferencesDlg* dialog, int sample, long position)
    {
        CShown shown;
        auto* box = Control<wxTextCtrl>(Page(dialog), sample);
        wxTextAttr attr;
        // The test for box comes first so that a missing control is reported as a failure here and
        // not dereferenced.
        EXPECT_TRUE(box && box->GetStyle(position, attr)) << sample;
        shown.m_Colour = attr.GetTextColour();
        shown.m_Background = attr.GetBackgroundColour();
        const wxFont font = attr.GetFont();
        shown.m_Size = font.GetPointSize();
        shown.m_Weight = font.GetWeight();
        shown.m_Style = font.GetStyle();
        return shown;
    }
    // Where the message begins in a sample (after the header and its blank).
    static long MessageStart(CPreferencesDlg* dialog, int sample)
    {
        const std::string text = Text(dialog, sample);
        return static_cast<long>(wxString::FromUTF8(text.substr(0, text.find(": ") + 2)).length());
    }
    // The background is passed on its own because the group has a single one for all its styles.
    // The where text tells the calls apart, since they all fail on the same lines.
    static void ExpectShows(const CShown& shown, const wxFontData& style, const wxColour& background,
                            const std::string& where)
    {
        EXPECT_EQ(shown.m_Colour, style.GetColour()) << where;
        EXPECT_EQ(shown.m_Background, background) << where;
        EXPECT_EQ(shown.m_Size, style.GetInitialFont().GetPointSize()) << where;
        EXPECT_EQ(shown.m_Weight, style.GetInitialFont().GetWeight()) << where;
        EXPECT_EQ(shown.m_Style, style.GetInitialFont().GetStyle()) << where;
    }
    // Every sample shows the styles and background of the group.
    static void ExpectSamplesShow(CPreferencesDlg* dialog, const CFontPreferences& fonts)
    {
        // Ties a sample to its two styles: the name style is looked for at position 0, the message
        // style at MessageStart.
        struct Sample
        {
            int m_Id;
            EStyle m_Name;
            EStyle m_Message;
        };
        for (const Sample& sample :
             {Sample{ID_FONTS_PAGE_FROM_OTHERS_SAMPLE, CFontPreferences::FromOthersName,
                     CFontPreferences::FromOthersMessage},
              Sample{ID_FONTS_PAGE_TO_OTHERS_SAMPLE, CFontPreferences::ToOthersName, CFontPreferences::ToOthersMessage},
              Sample{ID_FONTS_PAGE_SYSTEM_SAMPLE, CFontPreferences::SystemName, CFontPreferences::SystemMessage}}) {
            const std::string where = std::to_string(sample.m_Id);
            ExpectShows(ShownAt(dialog, sample.m_Id, 0), fonts.GetStyle(sample.m_Name), fonts.GetBackgroundColour(),
                        where + " header");
            ExpectShows(ShownAt(dialog, sample.m_Id, MessageStart(dialog, sample.m_Id)),
                        fonts.GetStyle(sample.m_Message), fonts.GetBackgroundColour(), where + " message");
        }
    }

    // Six styles that differ from each other and from the defaults.
    static void MakeCustom(CFontPreferences& fonts)
    {
        const wxFont base = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
        // Style 0 becomes 9 points, normal weight, colour (0, 100, 200); style 5 becomes 14
        // points, bold, (200, 100, 195). The size and colour alone make each style unique. The red
        // part, 40 * style, fits a byte up to style 6; a higher one would wrap.
        for (int style = 0; style < CFontPreferences::StyleCount; ++style) {
            wxFont font = base;
            font.SetPointSize(9 + style);
            if (style % 2)
                font.SetWeight(wxFONTWEIGHT_BOLD);
            if (style == CFontPreferences::SystemMessage)
                font.SetStyle(wxFONTSTYLE_ITALIC);
            // A reference into the group, so the two setters below change the group directly.
            wxFontData& data = fonts.GetStyle(static_cast<EStyle>(style));
            data.SetInitialFont(font);
            data.SetColour(
                wxColour(static_cast<unsigned char>(40 * style), 100, static_cast<unsigned char>(200 - style)));
        }
        fonts.SetBackgroundColour(wxColour(250, 245, 230));
    }
};

// Runs once with the defaults and once with custom styles, because a page that always wrote the
// defaults would pass the first round unnoticed.
TEST_F(FontsPageTest, TheGroupIsStoredAgainUnchangedAndTheSamplesShowIt)
{
    CClientCore& alice = MakeAccount("alice", 7);
    CFontPreferences& fonts = alice.GetPreferences().m_Fonts;
    for (bool custom : {false, true}) {
        fonts.ResetDefaults();
        if (custom)
            MakeCustom(fonts);
        // Taken after the styles are set and before the dialog opens, so it also catches a change
        // made by merely showing the page.
        const std::string before = Stored(fonts);
        CPreferencesDlg* dialog = OpenAt(alice, "Fonts");
        EXPECT_EQ(Text(dialog, ID_FONTS_PAGE_FROM_OTHERS_SAMPLE), "<Timestamp> <Contact Name>: How are you today?");
        EXPECT_EQ(Text(dialog, ID_FONTS_PAGE_TO_OTHERS_SAMPLE), "<Timestamp> <My Name>: I'm fine, thank you!");
        EXPECT_EQ(Text(dialog, ID_FONTS_PAGE_SYSTEM_SAMPLE), "<Timestamp> Talvera: <Contact> has returned from away.");
        ExpectSamplesShow(dialog, fonts);
        Leave(dialog);
        // The second round needs a dialog of its own that opens with the custom styles.
        dialog->Destroy();
        EXPECT_EQ(Stored(fonts), before) << custom;
    }
}

// Goes from picks that must have no effect to picks that must, and reads the group both before and
// after the page is left.
TEST_F(FontsPageTest, ChoicesChangeTheSamplesAndReachTheGroupWhenThePageGoes)
{
    CClientCore& alice = MakeAccount("alice", 7);
    CFontPreferences& fonts = alice.GetPreferences().m_Fonts;
    MakeCustom(fonts);
    const std::string before = Stored(fonts);
    CPreferencesDlg* dialog = OpenAt(alice, "Fonts");

    // Cancelled pickers change nothing.
    for (int button :
         {ID_FONTS_PAGE_TO_OTHERS_MESSAGE_FONT, ID_FONTS_PAGE_TO_OTHERS_MESSAGE_COLOUR, ID_FONTS_PAGE_BACKGROUND})
        Click(Page(dialog), button);
    // A colour picker closed with OK but no valid colour, neither.
    m_ChosenColour = wxColour();
    Click(Page(dialog), ID_FONTS_PAGE_SYSTEM_NAME_COLOUR);
    Click(Page(dialog), ID_FONTS_PAGE_BACKGROUND);
    // Only the first round has a font button. The four colour titles are two cancelled pickers
    // followed by two that returned the invalid colour.
    EXPECT_EQ(m_FontPickers, 1);
    EXPECT_EQ(m_ColourTitles, (std::vector<std::string>{"Select Font Color", "Select New Text Background Color",
                                                        "Select Font Color", "Select New Text Background Color"}));
    // Each picker starts from what it changes.
    EXPECT_EQ(m_ColourShown[0], fonts.GetStyle(CFontPreferences::ToOthersMessage).GetColour());
    EXPECT_EQ(m_ColourShown[1], fonts.GetBackgroundColour());
    ExpectSamplesShow(dialog, fonts);

    wxFont chosen = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    // MakeCustom uses 9 to 14 points, so 20 cannot be mistaken for a style that was there before.
    chosen.SetPointSize(20);
    chosen.SetWeight(wxFONTWEIGHT_BOLD);
    m_ChosenFont = chosen;
    Click(Page(dialog), ID_FONTS_PAGE_TO_OTHERS_MESSAGE_FONT);
    m_ChosenColour = wxColour(200, 30, 30);
    m_CustomColour = wxColour(1, 2, 3);
    Click(Page(dialog), ID_FONTS_PAGE_SYSTEM_NAME_COLOUR);
    m_ChosenColour = wxColour(10, 10, 40);
    Click(Page(dialog), ID_FONTS_PAGE_BACKGROUND);

    const auto* page = dynamic_cast<CFontsPage*>(dialog->GetCurrentPage());
    // The cast gives null if another page is current, and the lines below dereference it.
    ASSERT_TRUE(page);
    // Refers to the page's own copy, so it is read only while the page is there; after Leave the
    // checks turn to the group.
    const wxFontData& toOthers = page->GetWorkingStyle(CFontPreferences::ToOthersMessage);
    EXPECT_EQ(toOthers.GetInitialFont().GetPointSize(), 20);
    // The font picker offers no colour; the style keeps its own.
    EXPECT_EQ(toOthers.GetColour(), fonts.GetStyle(CFontPreferences::ToOthersMessage).GetColour());
    const CShown message =
        ShownAt(dialog, ID_FONTS_PAGE_TO_OTHERS_SAMPLE, MessageStart(dialog, ID_FONTS_PAGE_TO_OTHERS_SAMPLE));
    EXPECT_EQ(message.m_Size, 20);
    EXPECT_EQ(message.m_Weight, wxFONTWEIGHT_BOLD);
    EXPECT_EQ(message.m_Background, wxColour(10, 10, 40));
    EXPECT_EQ(ShownAt(dialog, ID_FONTS_PAGE_SYSTEM_SAMPLE, 0).m_Colour, wxColour(200, 30, 30));
    // The samples already show the new font and colours, yet the group is still what it was when
    // the dialog opened.
    EXPECT_EQ(Stored(fonts), before);

    Leave(dialog);
    EXPECT_EQ(fonts.GetStyle(CFontPreferences::ToOthersMessage).GetInitialFont().GetPointSize(), 20);
    EXPECT_EQ(fonts.GetStyle(CFontPreferences::SystemName).GetColour(), wxColour(200, 30, 30));
    EXPECT_EQ(fonts.GetBackgroundColour(), wxColour(10, 10, 40));
    // A style nobody picked keeps the 9 points from MakeCustom, so handing over the copies does
    // not disturb the others.
    EXPECT_EQ(fonts.GetStyle(CFontPreferences::FromOthersName).GetInitialFont().GetPointSize(), 9);
}

// Custom colours chosen in one picker have to be offered by the next, even when another button
// opens it.
TEST_F(FontsPageTest, TheColourPickersKeepTheUsersCustomColoursOnThePage)
{
    CClientCore& alice = MakeAccount("alice", 7);
    CPreferencesDlg* dialog = OpenAt(alice, "Fonts");
    std::vector<wxColour> custom;
    // Takes the place of the colour picker and plays a user who defines a custom colour and
    // presses OK. It holds custom by reference, so that list has to outlive the clicks.
    GetPreferencesPickers().m_ChooseColour = [&custom](wxWindow*, const wxString&, wxColourData& data) {
        // The incoming colour is recorded before the slot is overwritten; the other way round,
        // both entries would be (9, 8, 7).
        custom.push_back(data.GetCustomColour(0));
        data.SetCustomColour(0, wxColour(9, 8, 7));
        data.SetColour(wxColour(1, 1, 1));
        return true;
    };
    Click(Page(dialog), ID_FONTS_PAGE_FROM_OTHERS_NAME_COLOUR);
    Click(Page(dialog), ID_FONTS_PAGE_SYSTEM_MESSAGE_COLOUR);
    ASSERT_EQ(custom.size(), 2u);
    // The first picker must not know the colour yet, otherwise the check on the second would prove
    // nothing.
    EXPECT_NE(custom[0], wxColour(9, 8, 7));
    EXPECT_EQ(custom[1], wxColour(9, 8, 7));
}

TEST_F(FontsPageTest, UndoBringsBackTheGroupsStylesAndRestoreDefaultsTheDefaults)
{
    CClientCore& alice = MakeAccount("alice", 7);
    CFontPreferences& fonts = alice.GetPreferences().m_Fonts;
    MakeCustom(fonts);
    const std::string custom = Stored(fonts);
    CPreferencesDlg* dialog = OpenAt(alice, "Fonts");
    wxFont chosen = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    // Again outside the 9 to 14 points of MakeCustom, so the sample check after the clicks sees
    // the pick and not an old style.
    chosen.SetPointSize(24);
    m_ChosenFont = chosen;
    for (int button :
         {ID_FONTS_PAGE_FROM_OTHERS_NAME_FONT, ID_FONTS_PAGE_TO_OTHERS_NAME_FONT, ID_FONTS_PAGE_SYSTEM_MESSAGE_FONT})
        Click(Page(dialog), button);
    EXPECT_EQ(ShownAt(dialog, ID_FONTS_PAGE_FROM_OTHERS_SAMPLE, 0).m_Size, 24);
    // Yes for the question that may come with the button; it is set again before the defaults are
    // restored.
    m_Answers = {true};
    Click(dialog, ID_PREFERENCES_UNDO);
    // The picks never reached the group, so it still holds the custom styles, and the samples must
    // match it again.
    ExpectSamplesShow(dialog, fonts);

    m_Answers = {true};
    Click(dialog, ID_PREFERENCES_RESTORE_DEFAULTS);
    // A new group from the same context serves as the measure for the defaults.
    const CFontPreferences defaults(m_Context);
    // Read without leaving the page: restoring has already replaced the custom styles in the
    // group.
    EXPECT_NE(Stored(fonts), custom);
    EXPECT_EQ(Stored(fonts), Stored(defaults));
    EXPECT_EQ(fonts.GetStyle(CFontPreferences::FromOthersName).GetColour(), wxColour(0, 0, 255));
    EXPECT_EQ(fonts.GetStyle(CFontPreferences::ToOthersName).GetColour(), wxColour(255, 0, 0));
    EXPECT_EQ(fonts.GetStyle(CFontPreferences::SystemName).GetColour(), wxColour(128, 128, 128));
    EXPECT_EQ(fonts.GetStyle(CFontPreferences::ToOthersMessage).GetColour(), wxColour(0, 0, 0));
    // Compared with the system setting and not with a fixed colour, because it depends on the
    // desktop theme.
    EXPECT_EQ(fonts.GetBackgroundColour(), wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW));
    ExpectSamplesShow(dialog, fonts);
    Leave(dialog);
    // Leaving stores the page's copies, so this fails if restoring left the old styles in them.
    EXPECT_EQ(Stored(fonts), Stored(defaults));
}

} // namespace
