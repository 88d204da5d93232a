/*
 * Edits the display settings of the logs: two timestamp formats, two switches and two highlight
 * colours. The text fields and check boxes hold their own pending values, while the colours, which
 * have no control of their own, wait in m_MatchColour and m_OldMatchColour. TransferToControls
 * loads both kinds from m_Logging and TransferFromControls stores them, the latter also from the
 * destructor. Every accepted colour choice redraws the preview, which takes its font and
 * background from m_Fonts.
 */
#include "preferences/LoggingAdvancedPage.h"

#include "layouts/PreferencesClientPagesLayouts.h"
#include "preferences/PageControls.h"
#include "preferences/PreferencesPageTable.h"
#include "preferences/PreferencesPickers.h"
#include "preferences/PreferencesPrompts.h"
#include "session/ClientCore.h"

#include <wx/colourdata.h>
#include <wx/intl.h>
#include <wx/textctrl.h>

CLoggingAdvancedPage::CLoggingAdvancedPage(CClientCore& account, wxWindow* pageWindow)
    : CPreferencesPage(&account, pageWindow)
{
    LoggingAdvancedPageLayout(pageWindow, true, true);
    // Colours the whole preview field, including the area without text; the styles in
    // UpdatePreview set the background only behind the characters they apply to.
    if (auto* preview = FindCtrlAs<wxTextCtrl>(ID_LOGGING_PREVIEW))
        preview->SetBackgroundColour(account.GetPreferences().m_Fonts.GetBackgroundColour());
    Bind(wxEVT_BUTTON, &CLoggingAdvancedPage::OnMatchColour, this, ID_LOGGING_MATCH_COLOUR);
    Bind(wxEVT_BUTTON, &CLoggingAdvancedPage::OnOldMatchesColour, this, ID_LOGGING_OLD_MATCH_COLOUR);
    CLoggingAdvancedPage::TransferToControls();
}

CLoggingAdvancedPage::~CLoggingAdvancedPage()
{
    CLoggingAdvancedPage::TransferFromControls();
}

void CLoggingAdvancedPage::ResetDefaults()
{
    // Resets the stored group alone; the fields, the pending colours and the preview follow when
    // TransferToControls runs.
    GetAccount()->GetPreferences().m_Logging.ResetDisplayDefaults();
}

void CLoggingAdvancedPage::TransferToControls()
{
    const CLoggingPreferences& logging = GetAccount()->GetPreferences().m_Logging;
    if (auto* chat = FindCtrlAs<wxTextCtrl>(ID_LOGGING_CHAT_TIMESTAMP))
        chat->ChangeValue(logging.m_ChatTimestamp);
    if (auto* log = FindCtrlAs<wxTextCtrl>(ID_LOGGING_LOG_TIMESTAMP))
        log->ChangeValue(logging.m_LogTimestamp);
    SetChecked(ID_LOGGING_URLS_I_SEND, logging.m_URLISend);
    SetChecked(ID_LOGGING_XML_COLOURS, logging.m_XMLDisplayColor);
    // The pending colours must be set before UpdatePreview, which draws from these members and not
    // from the group.
    m_MatchColour = logging.m_HighlightColor;
    m_OldMatchColour = logging.m_UnhighlightColor;
    UpdatePreview();
}

void CLoggingAdvancedPage::TransferFromControls()
{
    CLoggingPreferences& logging = GetAccount()->GetPreferences().m_Logging;
    if (auto* chat = FindCtrlAs<wxTextCtrl>(ID_LOGGING_CHAT_TIMESTAMP))
        logging.m_ChatTimestamp = chat->GetValue();
    if (auto* log = FindCtrlAs<wxTextCtrl>(ID_LOGGING_LOG_TIMESTAMP))
        logging.m_LogTimestamp = log->GetValue();
    logging.m_URLISend = IsChecked(ID_LOGGING_URLS_I_SEND);
    logging.m_XMLDisplayColor = IsChecked(ID_LOGGING_XML_COLOURS);
    // Stores the pending colours, which are the loaded ones if no colour dialog was accepted.
    logging.m_HighlightColor = m_MatchColour;
    logging.m_UnhighlightColor = m_OldMatchColour;
}

void CLoggingAdvancedPage::UpdatePreview()
{
    auto* preview = FindCtrlAs<wxTextCtrl>(ID_LOGGING_PREVIEW);
    if (!preview)
        return;
    CFontPreferences& fonts = GetAccount()->GetPreferences().m_Fonts;
    const wxFontData& plain = fonts.GetFromOthersMessageStyle();
    preview->Clear();
    // Each line's style keeps what it does not set from the line before.
    wxTextAttr style(plain.GetColour(), fonts.GetBackgroundColour(), plain.GetInitialFont());
    // A default style affects only text appended after it, so each sentence needs its style set
    // first; the sentences already shown keep theirs.
    preview->SetDefaultStyle(style);
    preview->AppendText(_("Plaintext logs will be displayed in this font and color.  XML logs will be colored "
                          "according to your conversation font preferences.") +
                        "  ");
    style.SetTextColour(m_MatchColour);
    preview->SetDefaultStyle(style);
    preview->AppendText(_("Search matches will be highlighted in the highlight color.") + "  ");
    style.SetTextColour(m_OldMatchColour);
    preview->SetDefaultStyle(style);
    preview->AppendText(_("Old results will be highlighted in the previous results color."));
}

void CLoggingAdvancedPage::ChooseColour(wxColour& colour, const wxString& title)
{
    wxColourData data;
    // The dialog starts from the current colour. The parameter refers to one of the two pending
    // members, so a cancelled dialog returns with that member and the preview untouched, and an
    // accepted one changes the member in place before the redraw.
    data.SetColour(colour);
    if (!ChoosePreferencesColour(GetPageWindow(), title, data))
        return;
    colour = data.GetColour();
    UpdatePreview();
}

void CLoggingAdvancedPage::OnMatchColour(wxCommandEvent& /*event*/)
{
    ChooseColour(m_MatchColour, _("Select Current Result Highlight Color"));
}

void CLoggingAdvancedPage::OnOldMatchesColour(wxCommandEvent& /*event*/)
{
    ChooseColour(m_OldMatchColour, _("Select Previous Result Highlight Color"));
}

TALVERA_PREFERENCES_PAGE(LoggingAdvanced, "Advanced")
{
    return std::make_unique<CLoggingAdvancedPage>(account, page);
}
