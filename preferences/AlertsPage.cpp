/*
 * Moves alert settings between the preferences group and one set of controls that all alert events
 * share. ShowEvent fills those controls for the event chosen in the list, and TransferFromControls
 * writes them back into the slot numbered m_CurrentEvent, so that number has to name the event on
 * display whenever a store happens. The click handlers only enable controls or change the sound
 * label; what they do reaches the group with the next store, which comes with a change of event, a
 * call from outside or the destructor.
 */
#include "preferences/AlertsPage.h"

#include "core/PathLabel.h"
#include "core/PreferenceStore.h"
#include "core/SoundPlayer.h"
#include "core/TextConversions.h"
#include "core/WaveFile.h"
#include "layouts/ConversationPreferencesLayouts.h"
#include "preferences/PreferencesPageTable.h"
#include "preferences/PreferencesPickers.h"
#include "session/ClientCore.h"

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/listbox.h>
#include <wx/textctrl.h>
#include <wx/valtext.h>

namespace {

// Choice indexes run from 0 to 3. ShowEvent shows a stored location outside them as the last
// corner, so 7 and -1 both select 3.
constexpr int kPopupCorners = 4;

bool FileExists(const wxString& path)
{
    return !path.empty() && wxFileExists(path);
}

wxString Decimal(int number)
{
    return wxString::FromUTF8(IntToStr(number));
}

} // namespace

CAlertsPage::CAlertsPage(CClientCore& account, wxWindow* pageWindow) : CPreferencesPage(&account, pageWindow)
{
    // The layout comes before everything else because the other methods look controls up by id and
    // pass over those they don't find. The label made in the callback belongs to its parent
    // window, and wxST_NO_AUTORESIZE keeps its size when a longer path is set.
    AlertsPageLayout(
        pageWindow,
        [](wxWindow* parent, wxWindowID id) {
            return new CPathLabel(parent, id, wxString(), wxDefaultPosition, wxDefaultSize, wxST_NO_AUTORESIZE);
        },
        true, true);
    Bind(wxEVT_LISTBOX, &CAlertsPage::OnEventSelected, this, ID_ALERTS_PAGE_EVENTS);
    Bind(wxEVT_CHECKBOX, &CAlertsPage::OnDisplayClicked, this, ID_ALERTS_PAGE_POPUP);
    Bind(wxEVT_CHECKBOX, &CAlertsPage::OnFlashClicked, this, ID_ALERTS_PAGE_FLASH);
    Bind(wxEVT_CHECKBOX, &CAlertsPage::OnPlaySoundClicked, this, ID_ALERTS_PAGE_PLAY_SOUND);
    Bind(wxEVT_BUTTON, &CAlertsPage::OnBrowse, this, ID_ALERTS_PAGE_BROWSE);
    Bind(wxEVT_BUTTON, &CAlertsPage::OnPlay, this, ID_ALERTS_PAGE_PLAY);
    CAlertsPage::TransferToControls();
    // The lengths match the upper limits in TransferFromControls: two digits reach 99 flashes,
    // three reach 999 seconds. The lower limits can't be enforced while typing, as a "1" may be
    // the start of "15", so they are applied at the store.
    for (const auto& [id, length] :
         {std::pair<int, int>{ID_ALERTS_PAGE_FLASH_TIMES, 2}, {ID_ALERTS_PAGE_POPUP_SECONDS, 3}}) {
        if (auto* text = FindCtrlAs<wxTextCtrl>(id)) {
            text->SetValidator(wxTextValidator(wxFILTER_DIGITS));
            text->SetMaxLength(length);
        }
    }
}

// Closing the page stores what it shows. The controls must still exist at this point: without the
// sound label GetSoundPath returns an empty path, and the event's sound would be cleared.
CAlertsPage::~CAlertsPage()
{
    CAlertsPage::TransferFromControls();
}

bool CAlertsPage::SoundsAllowed() const
{
    return GetAccount()->IsFeatureEnabled(FEATURE_ALERT_SOUNDS);
}

// The label is the only place a newly browsed path is kept until the next store; there is no
// member for it.
wxString CAlertsPage::GetSoundPath() const
{
    const wxWindow* label = FindCtrl(ID_ALERTS_PAGE_SOUND);
    return label ? label->GetLabel() : wxString();
}

void CAlertsPage::TransferToControls()
{
    CAlertsPreferences& alerts = GetAccount()->GetPreferences().m_Alerts;
    // The group itself is changed, not just the checkbox, so sounds stay off even if nothing is
    // stored from this page afterwards.
    if (!SoundsAllowed()) {
        alerts.m_EnableSounds = false;
        EnableControls({ID_ALERTS_PAGE_ENABLE_SOUNDS}, false);
    }
    SetChecked(ID_ALERTS_PAGE_ENABLE_SOUNDS, alerts.m_EnableSounds);
    SetChecked(ID_ALERTS_PAGE_ENABLE_POPUPS, alerts.m_EnablePopups);
    SetChecked(ID_ALERTS_PAGE_SUPPRESS_AWAY, alerts.m_SuppressWhenAway);
    // Set together with the list selection below, so that the next store goes to the event
    // ShowEvent puts on display. SetSelection sends no selection event, hence the direct call to
    // ShowEvent.
    m_CurrentEvent = 0;
    if (auto* list = FindCtrlAs<wxListBox>(ID_ALERTS_PAGE_EVENTS)) {
        list->SetSelection(0);
        list->SetFirstItem(0);
    }
    ShowEvent();
}

void CAlertsPage::ShowEvent()
{
    const auto* list = FindCtrlAs<wxListBox>(ID_ALERTS_PAGE_EVENTS);
    // Takes the event from the list and not from m_CurrentEvent, which still holds the previous
    // one when OnEventSelected calls this.
    const int event = list ? list->GetSelection() : wxNOT_FOUND;
    if (event < 0 || event >= ALERT_EVENT_COUNT)
        return;
    const CAlertsPreferences& alerts = GetAccount()->GetPreferences().m_Alerts;
    const auto setText = [this](int id, const wxString& text) {
        if (auto* field = FindCtrlAs<wxTextCtrl>(id))
            field->ChangeValue(text);
    };

    bool play = alerts.m_PlaySound[event];
    const bool allowed = SoundsAllowed();
    EnableControls({ID_ALERTS_PAGE_PLAY_SOUND}, allowed);
    if (!allowed)
        play = false;
    SetChecked(ID_ALERTS_PAGE_PLAY_SOUND, play);
    EnableControls({ID_ALERTS_PAGE_SOUND, ID_ALERTS_PAGE_BROWSE, ID_ALERTS_PAGE_PLAY}, play);
    const wxString sound = alerts.m_Sound[event];
    // A missing file leaves the label blank, and since TransferFromControls reads the path from
    // the label, the stale path is dropped from the group at the next store.
    if (wxWindow* label = FindCtrl(ID_ALERTS_PAGE_SOUND))
        label->SetLabel(FileExists(sound) ? sound : wxString());
    if (!FileExists(sound))
        SetChecked(ID_ALERTS_PAGE_PLAY_SOUND, false);

    auto* corner = FindCtrlAs<wxChoice>(ID_ALERTS_PAGE_POPUP_LOCATION);
    if (alerts.HasPopupSettings(event)) {
        const bool popup = alerts.m_Popup[event];
        EnableControls({ID_ALERTS_PAGE_POPUP}, true);
        SetChecked(ID_ALERTS_PAGE_POPUP, popup);
        EnableControls({ID_ALERTS_PAGE_POPUP_LOCATION, ID_ALERTS_PAGE_POPUP_FOR, ID_ALERTS_PAGE_SECONDS,
                        ID_ALERTS_PAGE_POPUP_SECONDS},
                       popup);
        const int location = alerts.m_PopupLocation[event];
        if (corner)
            corner->SetSelection(location >= 0 && location < kPopupCorners ? location : kPopupCorners - 1);
        setText(ID_ALERTS_PAGE_POPUP_SECONDS, Decimal(alerts.m_PopupSeconds[event]));
    } else {
        SetChecked(ID_ALERTS_PAGE_POPUP, false);
        EnableControls({ID_ALERTS_PAGE_POPUP, ID_ALERTS_PAGE_POPUP_LOCATION, ID_ALERTS_PAGE_POPUP_FOR,
                        ID_ALERTS_PAGE_SECONDS, ID_ALERTS_PAGE_POPUP_SECONDS},
                       false);
        if (corner)
            corner->SetSelection(0);
        // Only a placeholder: TransferFromControls makes the same HasPopupSettings test, so this
        // zero never reaches the group.
        setText(ID_ALERTS_PAGE_POPUP_SECONDS, "0");
    }

    const bool canSuppress = alerts.HasSuppressSetting(event);
    EnableControls({ID_ALERTS_PAGE_SUPPRESS}, canSuppress && play);
    // The tick shows the stored value even while the box is disabled, because TransferFromControls
    // reads it back regardless of that.
    SetChecked(ID_ALERTS_PAGE_SUPPRESS, canSuppress && alerts.m_Suppress[event]);

    if (alerts.HasFlashSettings(event)) {
        const bool flash = alerts.m_Flash[event];
        EnableControls({ID_ALERTS_PAGE_FLASH}, true);
        SetChecked(ID_ALERTS_PAGE_FLASH, flash);
        EnableControls({ID_ALERTS_PAGE_FLASH_TIMES, ID_ALERTS_PAGE_TIMES}, flash);
        setText(ID_ALERTS_PAGE_FLASH_TIMES, Decimal(alerts.m_FlashTimes[event]));
    } else {
        SetChecked(ID_ALERTS_PAGE_FLASH, false);
        EnableControls({ID_ALERTS_PAGE_FLASH, ID_ALERTS_PAGE_FLASH_TIMES, ID_ALERTS_PAGE_TIMES}, false);
        setText(ID_ALERTS_PAGE_FLASH_TIMES, "0");
    }
}

void CAlertsPage::TransferFromControls()
{
    CAlertsPreferences& alerts = GetAccount()->GetPreferences().m_Alerts;
    // Not the list's selection: after a click the list already points to the new event while the
    // controls still hold the old one's values.
    const int event = m_CurrentEvent;
    const auto number = [this](int id, int low, int high) {
        const auto* field = FindCtrlAs<wxTextCtrl>(id);
        return ClampedNumber(field ? field->GetValue() : wxString(), low, high);
    };
    if (event >= 0 && event < ALERT_EVENT_COUNT) {
        const wxString sound = GetSoundPath();
        // Unticking the sound keeps its path for later, as long as the file exists. Without a
        // file, or without the sound feature, both the switch and the path are cleared.
        if (FileExists(sound) && SoundsAllowed()) {
            alerts.m_PlaySound[event] = IsChecked(ID_ALERTS_PAGE_PLAY_SOUND);
            alerts.m_Sound[event] = sound;
        } else {
            alerts.m_PlaySound[event] = false;
            alerts.m_Sound[event].clear();
        }
        if (alerts.HasPopupSettings(event)) {
            alerts.m_Popup[event] = IsChecked(ID_ALERTS_PAGE_POPUP);
            const auto* corner = FindCtrlAs<wxChoice>(ID_ALERTS_PAGE_POPUP_LOCATION);
            // With no corner selected the stored location stays as it was.
            if (corner && corner->GetSelection() != wxNOT_FOUND)
                alerts.m_PopupLocation[event] = corner->GetSelection();
            alerts.m_PopupSeconds[event] = number(ID_ALERTS_PAGE_POPUP_SECONDS, 1, 999);
        }
        if (alerts.HasSuppressSetting(event))
            alerts.m_Suppress[event] = IsChecked(ID_ALERTS_PAGE_SUPPRESS);
        if (alerts.HasFlashSettings(event)) {
            alerts.m_Flash[event] = IsChecked(ID_ALERTS_PAGE_FLASH);
            // One flash would go unseen.
            alerts.m_FlashTimes[event] = number(ID_ALERTS_PAGE_FLASH_TIMES, 2, 99);
        }
    }
    alerts.m_EnableSounds = IsChecked(ID_ALERTS_PAGE_ENABLE_SOUNDS);
    alerts.m_EnablePopups = IsChecked(ID_ALERTS_PAGE_ENABLE_POPUPS);
    alerts.m_SuppressWhenAway = IsChecked(ID_ALERTS_PAGE_SUPPRESS_AWAY);
}

// Changes the group only. TransferToControls has to run before the next store, or the old control
// contents would overwrite the defaults.
void CAlertsPage::ResetDefaults()
{
    GetAccount()->GetPreferences().m_Alerts.ResetDefaults();
}

// The order matters. Going from event 2 to 5, the store writes slot 2, ShowEvent then loads slot 5
// into the controls, and only after that does m_CurrentEvent become 5. Moving the last step up
// would write event 2's values into slot 5.
void CAlertsPage::OnEventSelected(wxCommandEvent& event)
{
    TransferFromControls();
    ShowEvent();
    if (const auto* list = FindCtrlAs<wxListBox>(ID_ALERTS_PAGE_EVENTS); list && list->GetSelection() != wxNOT_FOUND)
        m_CurrentEvent = list->GetSelection();
    event.Skip();
}

void CAlertsPage::OnDisplayClicked(wxCommandEvent& event)
{
    EnableControls(
        {ID_ALERTS_PAGE_POPUP_LOCATION, ID_ALERTS_PAGE_POPUP_SECONDS, ID_ALERTS_PAGE_POPUP_FOR, ID_ALERTS_PAGE_SECONDS},
        IsChecked(ID_ALERTS_PAGE_POPUP));
    event.Skip();
}

void CAlertsPage::OnFlashClicked(wxCommandEvent& event)
{
    EnableControls({ID_ALERTS_PAGE_FLASH_TIMES, ID_ALERTS_PAGE_TIMES}, IsChecked(ID_ALERTS_PAGE_FLASH));
    event.Skip();
}

void CAlertsPage::OnPlaySoundClicked(wxCommandEvent& event)
{
    const bool on = IsChecked(ID_ALERTS_PAGE_PLAY_SOUND);
    EnableControls({ID_ALERTS_PAGE_BROWSE, ID_ALERTS_PAGE_SOUND}, on);
    // Browse follows the tick alone, so that a first file can be picked, while Play also needs a
    // file that exists.
    EnableControls({ID_ALERTS_PAGE_PLAY}, on && FileExists(GetSoundPath()));
    if (GetAccount()->GetPreferences().m_Alerts.HasSuppressSetting(m_CurrentEvent))
        EnableControls({ID_ALERTS_PAGE_SUPPRESS}, on);
    event.Skip();
}

void CAlertsPage::OnBrowse(wxCommandEvent& /*event*/)
{
    wxWindow* label = FindCtrl(ID_ALERTS_PAGE_SOUND);
    if (!label)
        return;
    // Starts in the current sound's folder. With no sound, or when the folder is gone, the dialog
    // gets an empty folder.
    wxString folder = wxFileName(GetSoundPath()).GetPath();
    if (folder.empty() || !wxDirExists(folder))
        folder.clear();
    const wxString chosen =
        ChoosePreferencesFile(GetPageWindow(), _("Select Sound"), folder, _("WAV files (*.wav)|*.wav"));
    if (chosen.empty())
        return;
    // The path is shown even if it doesn't load as a wave file; only Play is disabled then.
    label->SetLabel(chosen);
    EnableControls({ID_ALERTS_PAGE_PLAY}, WaveFile::IsLoadableWaveFile(chosen));
}

void CAlertsPage::OnPlay(wxCommandEvent& /*event*/)
{
    // The test plays whether or not sounds are enabled.
    const wxString sound = GetSoundPath();
    // Checked again here because OnPlaySoundClicked enables the button for any existing file,
    // loadable or not.
    if (WaveFile::IsLoadableWaveFile(sound))
        GetSoundPlayer().Play(sound);
}

TALVERA_PREFERENCES_PAGE(Alerts, "Alerts")
{
    return std::make_unique<CAlertsPage>(account, page);
}
