/*
 * Edits the conversation fonts and colours on working copies in m_Styles and m_Background.
 * TransferToControls fills the copies from the account's font group, the button handlers change
 * them through pickers, and UpdateSamples redraws the sample boxes after each accepted change.
 * TransferFromControls, also run by the destructor, writes the copies back. Buttons are tied to
 * styles by arithmetic on control ids, which the constructor's bindings and StyleOfButton must do
 * alike.
 */
#include "preferences/FontsPage.h"

#include "core/ChatTextCtrl.h"
#include "layouts/ConversationPreferencesLayouts.h"
#include "preferences/PreferencesPageTable.h"
#include "preferences/PreferencesPickers.h"
#include "session/ClientCore.h"

#include <wx/intl.h>

namespace {

// Each kind of line: its sample and the two styles it shows. The sample's buttons follow its id:
// header font, header colour, message font, message colour.
struct CSample
{
    int m_Id;
    CFontPreferences::EStyle m_Name;
    CFontPreferences::EStyle m_Message;
    const char* m_Header;
    const char* m_Text;
};

// The texts are only marked for translation here and looked up in UpdateSamples, because a static
// table may be built before a language is loaded.
const CSample kSamples[] = {
    {ID_FONTS_PAGE_FROM_OTHERS_SAMPLE, CFontPreferences::FromOthersName, CFontPreferences::FromOthersMessage,
     wxTRANSLATE("<Timestamp> <Contact Name>:"), wxTRANSLATE("How are you today?")},
    {ID_FONTS_PAGE_TO_OTHERS_SAMPLE, CFontPreferences::ToOthersName, CFontPreferences::ToOthersMessage,
     wxTRANSLATE("<Timestamp> <My Name>:"), wxTRANSLATE("I'm fine, thank you!")},
    {ID_FONTS_PAGE_SYSTEM_SAMPLE, CFontPreferences::SystemName, CFontPreferences::SystemMessage,
     wxTRANSLATE("<Timestamp> Talvera:"), wxTRANSLATE("<Contact> has returned from away.")},
};

// Offsets from a sample's id to its buttons; 0 is the sample box itself.
enum { HeaderFont = 1, HeaderColour = 2, MessageFont = 3, MessageColour = 4 };

// The style a button of a sample row stands for.
CFontPreferences::EStyle StyleOfButton(int id)
{
    for (const CSample& sample : kSamples) {
        // For the id ID_FONTS_PAGE_TO_OTHERS_SAMPLE + 3 the offset from that row is 3,
        // MessageFont, so the result is ToOthersMessage. Other rows must give offsets outside 1 to
        // 4, so sample ids have to lie at least five apart.
        const int offset = id - sample.m_Id;
        if (offset == HeaderFont || offset == HeaderColour)
            return sample.m_Name;
        if (offset == MessageFont || offset == MessageColour)
            return sample.m_Message;
    }
    // StyleCount means no style. It is one past the end of m_Styles, so callers must test for it
    // before indexing.
    return CFontPreferences::StyleCount;
}

// A copy whose font is a font of its own.
wxFontData CopyStyle(const wxFontData& style)
{
    wxFontData copy = style;
    copy.SetInitialFont(wxFont(style.GetInitialFont()));
    return copy;
}

} // namespace

CFontsPage::CFontsPage(CClientCore& account, wxWindow* pageWindow) : CPreferencesPage(&account, pageWindow)
{
    FontsPageLayout(
        pageWindow,
        [](wxWindow* parent, wxWindowID id, const wxSize& size, long style) {
            // UpdateSamples later finds these boxes by id as wxTextCtrl.
            return new CChatTextCtrl(parent, id, wxString(), wxDefaultPosition, size, style);
        },
        true, true);
    for (const CSample& sample : kSamples) {
        Bind(wxEVT_BUTTON, &CFontsPage::OnChooseFont, this, sample.m_Id + HeaderFont);
        Bind(wxEVT_BUTTON, &CFontsPage::OnChooseColour, this, sample.m_Id + HeaderColour);
        Bind(wxEVT_BUTTON, &CFontsPage::OnChooseFont, this, sample.m_Id + MessageFont);
        Bind(wxEVT_BUTTON, &CFontsPage::OnChooseColour, this, sample.m_Id + MessageColour);
    }
    Bind(wxEVT_BUTTON, &CFontsPage::OnChooseBackground, this, ID_FONTS_PAGE_BACKGROUND);
    CFontsPage::TransferToControls();
}

CFontsPage::~CFontsPage()
{
    CFontsPage::TransferFromControls();
}

void CFontsPage::TransferToControls()
{
    const CFontPreferences& fonts = GetAccount()->GetPreferences().m_Fonts;
    // Replaces every working copy, so choices not yet stored are lost here.
    for (int style = 0; style < CFontPreferences::StyleCount; ++style)
        m_Styles[style] = CopyStyle(fonts.GetStyle(static_cast<CFontPreferences::EStyle>(style)));
    m_Background = fonts.GetBackgroundColour();
    UpdateSamples();
}

void CFontsPage::TransferFromControls()
{
    CFontPreferences& fonts = GetAccount()->GetPreferences().m_Fonts;
    for (int style = 0; style < CFontPreferences::StyleCount; ++style)
        fonts.GetStyle(static_cast<CFontPreferences::EStyle>(style)) = CopyStyle(m_Styles[style]);
    fonts.SetBackgroundColour(m_Background);
}

void CFontsPage::ResetDefaults()
{
    // Leaves the working copies alone. Until TransferToControls reloads them, a store would put
    // the old styles back over the defaults.
    GetAccount()->GetPreferences().m_Fonts.ResetDefaults();
}

void CFontsPage::UpdateSamples()
{
    for (const CSample& sample : kSamples) {
        auto* box = FindCtrlAs<wxTextCtrl>(sample.m_Id);
        if (!box)
            continue;
        // The samples are rebuilt from nothing each time; without this the lines would pile up
        // with every change.
        box->Clear();
        box->SetBackgroundColour(m_Background);
        const wxFontData& name = m_Styles[sample.m_Name];
        const wxFontData& message = m_Styles[sample.m_Message];
        // A default style applies only to text appended after it, so each style has to be set just
        // before its own part of the line.
        box->SetDefaultStyle(wxTextAttr(name.GetColour(), m_Background, name.GetInitialFont()));
        box->AppendText(wxGetTranslation(sample.m_Header) + " ");
        box->SetDefaultStyle(wxTextAttr(message.GetColour(), m_Background, message.GetInitialFont()));
        box->AppendText(wxGetTranslation(sample.m_Text));
    }
}

void CFontsPage::OnChooseFont(wxCommandEvent& event)
{
    const CFontPreferences::EStyle which = StyleOfButton(event.GetId());
    if (which == CFontPreferences::StyleCount)
        return;
    wxFontData& style = m_Styles[which];
    // Colour has its own button; underline and strike-out are not offered.
    style.EnableEffects(false);
    // The picker works on a copy, so a cancelled choice leaves the working font as it was.
    wxFontData chosen = CopyStyle(style);
    if (!ChoosePreferencesFont(GetPageWindow(), chosen) || !chosen.GetChosenFont().IsOk())
        return;
    // Taking over the picker's data below replaces the colour too, so the current one is saved
    // here and put back afterwards.
    const wxColour colour = style.GetColour();
    style = chosen;
    // The picker returns its result as the chosen font, but the samples and CopyStyle read the
    // initial font. Without this step the new font would not show.
    style.SetInitialFont(chosen.GetChosenFont());
    style.SetColour(colour);
    UpdateSamples();
}

void CFontsPage::OnChooseColour(wxCommandEvent& event)
{
    const CFontPreferences::EStyle which = StyleOfButton(event.GetId());
    if (which == CFontPreferences::StyleCount)
        return;
    wxFontData& style = m_Styles[which];
    // Starts from the last picker state for its custom colours, then preselects the style's own
    // colour. Working on a copy means a cancel changes neither.
    wxColourData data = m_ColourData;
    data.SetColour(style.GetColour());
    if (!ChoosePreferencesColour(GetPageWindow(), _("Select Font Color"), data))
        return;
    m_ColourData = data;
    if (data.GetColour().IsOk()) {
        style.SetColour(data.GetColour());
        UpdateSamples();
    }
}

void CFontsPage::OnChooseBackground(wxCommandEvent& /*event*/)
{
    wxColourData data = m_ColourData;
    data.SetColour(m_Background);
    // Both tests come before the assignment, so m_Background is never replaced by a cancelled or
    // invalid colour.
    if (!ChoosePreferencesColour(GetPageWindow(), _("Select New Text Background Color"), data) ||
        !data.GetColour().IsOk())
        return;
    m_Background = data.GetColour();
    UpdateSamples();
}

TALVERA_PREFERENCES_PAGE(Fonts, "Fonts")
{
    return std::make_unique<CFontsPage>(account, page);
}
