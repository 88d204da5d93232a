/*
 * Builds and runs the alert settings window of one contact or one group. ShowContactAlertSetDlg
 * either raises a contact's registered window or creates a new one, and the constructor fills the
 * controls from the stored settings. From then on the user's choices live in the controls alone:
 * UpdateControls reads them to work out what is enabled, and OnSave reads them again to write the
 * settings back. Constructor and destructor enter and remove a contact's window in a shared
 * registry, so a lookup finds it only during its lifetime.
 */
#include "contacts/ContactAlertSetDlg.h"

#include "contacts/ContactAlertDlg.h"
#include "contacts/ContactAlertRules.h"
#include "contacts/PresenceWindowSupport.h"
#include "core/PathLabel.h"
#include "core/SharedHandlers.h"
#include "core/SoundPlayer.h"
#include "core/WaveFile.h"
#include "layouts/ContactAlertLayouts.h"
#include "session/ClientCore.h"

#include <wx/checkbox.h>
#include <wx/filedlg.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

using namespace ContactAlertRules;

namespace {

// The registry is a function-local static, built on first use, so the constructor, the destructor
// and the lookup share one instance without depending on the start-up order of globals.
CWindowRegistry<CContactAlertSetDlg>& SettingsWindows()
{
    static CWindowRegistry<CContactAlertSetDlg> windows;
    return windows;
}

wxString ChooseFile(wxWindow* parent, const wxString& title, const wxString& folder, const wxString& filter)
{
    // A replacement chooser in the alert environment takes precedence over the wx dialog. Either
    // way an empty string means that nothing was chosen; for the wx dialog that is any result
    // other than wxID_OK.
    if (const auto& choose = ContactAlertEnvironment().m_ChooseFile)
        return choose(parent, title, folder, filter);
    wxFileDialog dialog(parent, title, folder, wxString(), filter, wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    return dialog.ShowModal() == wxID_OK ? dialog.GetPath() : wxString();
}

} // namespace

// With a contact the group name is stored empty, even if the caller passed one, so m_Contact alone
// decides everywhere below whether the window edits a contact or a group. The account reference is
// used only during construction; later code goes by the account id.
CContactAlertSetDlg::CContactAlertSetDlg(wxWindow* parent, CClientCore& account, const ContactPtr& contact,
                                         const std::string& groupName)
    : CPersistentFrame(account.GetUserId(), "_ContactAlertSet", parent, wxID_ANY, wxString(), wxDefaultPosition,
                       wxDefaultSize, wxCAPTION | wxSYSTEM_MENU | wxMINIMIZE_BOX | wxCLOSE_BOX | wxTAB_TRAVERSAL,
                       "_ContactAlertSet"),
      m_Contact(contact),
      m_GroupName(contact ? std::string() : groupName)
{
    const wxString name = wxString::FromUTF8(m_Contact ? m_Contact->GetAlias() : m_GroupName);
    SetTitle(wxString::Format(_("Custom Alerts for %s"), name) + wxString::FromUTF8(account.FormatAccountSuffix()));
    SetIcons(account.GetPreferences().m_Theme.GetAlertIcons());

    auto* panel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL);
    // Fitted below, once the texts that name the contact or group are in.
    ContactAlertSetDlgLayout(
        panel,
        [](wxWindow* parentWindow, wxWindowID id) -> wxWindow* {
            return new CPathLabel(parentWindow, id, wxString(), wxDefaultPosition, wxDefaultSize, wxST_NO_AUTORESIZE);
        },
        false);
    CContactAlertSettings settings;
    if (m_Contact) {
        // The key is the account id plus the contact's user id. The destructor must pass the same
        // pair to Leave, and only for contacts, because the group branch enters nothing.
        SettingsWindows().Enter(account.GetUserId(), m_Contact->GetUserId(), this);
        panel->FindWindow(ID_ALERT_SET_WHEN)->SetLabel(wxString::Format(_("When %s..."), name));
        panel->FindWindow(ID_ALERT_SET_OFFLINE_TEXT)->SetLabel(wxString::Format(_("If %s goes offline..."), name));
        settings = m_Contact->GetAlertSettings();
    } else {
        panel->FindWindow(ID_ALERT_SET_WHEN)->SetLabel(wxString::Format(_("When someone in group %s..."), name));
        panel->FindWindow(ID_ALERT_SET_OFFLINE_TEXT)->SetLabel(_("If that person goes offline..."));
        settings = account.GetContactList().GetGroupAlerts(m_GroupName);
    }
    auto* frameSizer = new wxBoxSizer(wxVERTICAL);
    frameSizer->Add(panel, 1, wxEXPAND);
    // The fit needs the final label texts, since names of different lengths change the size.
    // Centring comes before RestorePosition so that it cannot undo a restored position.
    SetSizerAndFit(frameSizer);
    CentreOnScreen();
    RestorePosition(false, false);

    CheckBox(ID_ALERT_SET_ONLINE)->SetValue(settings.m_AlertOnline);
    CheckBox(ID_ALERT_SET_RETURNS)->SetValue(settings.m_AlertReturns);
    CheckBox(ID_ALERT_SET_WINDOW)->SetValue(settings.m_AlertWindow);
    // The stored flag picks which of the two radio buttons is set. OnSave reads back only the
    // update button, so remove is simply its opposite.
    RadioButton(settings.m_AlertUpdate ? ID_ALERT_SET_UPDATE : ID_ALERT_SET_REMOVE)->SetValue(true);
    const wxString sound = wxString::FromUTF8(settings.m_AlertSound);
    FindWindow(ID_ALERT_SET_PATH)->SetLabel(sound);
    // The box starts ticked only if the stored file still exists, while the label keeps the path
    // in any case. Saving with the box clear stores an empty sound.
    CheckBox(ID_ALERT_SET_SOUND)->SetValue(!sound.empty() && wxFileExists(sound));

    for (int id : {ID_ALERT_SET_ONLINE, ID_ALERT_SET_RETURNS, ID_ALERT_SET_WINDOW, ID_ALERT_SET_SOUND})
        Bind(wxEVT_CHECKBOX, &CContactAlertSetDlg::OnCheck, this, id);
    Bind(wxEVT_BUTTON, &CContactAlertSetDlg::OnBrowse, this, ID_ALERT_SET_BROWSE);
    Bind(wxEVT_BUTTON, &CContactAlertSetDlg::OnPreview, this, ID_ALERT_SET_PREVIEW);
    Bind(wxEVT_BUTTON, &CContactAlertSetDlg::OnSave, this, ID_ALERT_SET_SAVE);
    Bind(wxEVT_CHAR_HOOK, &OnCharHook);

    // Setting values from code sends no check box event in wx, so the first enabled states have to
    // be computed explicitly, once all controls hold their values.
    UpdateControls();
    Show();
    Raise();
}

CContactAlertSetDlg::~CContactAlertSetDlg()
{
    if (m_Contact)
        SettingsWindows().Leave(GetAccountId(), m_Contact->GetUserId(), this);
}

wxCheckBox* CContactAlertSetDlg::CheckBox(int id) const
{
    // The cast gives null when no child has this id or when it is of another class. Callers use
    // the result directly, so the layout must create each of these ids as a wxCheckBox.
    return wxDynamicCast(FindWindow(id), wxCheckBox);
}

wxRadioButton* CContactAlertSetDlg::RadioButton(int id) const
{
    return wxDynamicCast(FindWindow(id), wxRadioButton);
}

wxString CContactAlertSetDlg::GetSoundPath() const
{
    return FindWindow(ID_ALERT_SET_PATH)->GetLabel();
}

void CContactAlertSetDlg::UpdateControls()
{
    // Gathers the control values into plain facts, lets PlanAlertSetControls decide, and applies
    // the answer. Only the enabled states change here, never the values, so a box that gets
    // disabled keeps its tick. The sound file is tested anew on every call.
    CAlertSetFacts facts;
    facts.m_Online = CheckBox(ID_ALERT_SET_ONLINE)->GetValue();
    facts.m_Returns = CheckBox(ID_ALERT_SET_RETURNS)->GetValue();
    facts.m_Window = CheckBox(ID_ALERT_SET_WINDOW)->GetValue();
    facts.m_Sound = CheckBox(ID_ALERT_SET_SOUND)->GetValue();
    facts.m_SoundLoads = WaveFile::IsLoadableWaveFile(GetSoundPath());
    const CAlertSetEnables enables = PlanAlertSetControls(facts);
    FindWindow(ID_ALERT_SET_WINDOW)->Enable(enables.m_Window);
    FindWindow(ID_ALERT_SET_SOUND)->Enable(enables.m_Sound);
    FindWindow(ID_ALERT_SET_UPDATE)->Enable(enables.m_Choices);
    FindWindow(ID_ALERT_SET_REMOVE)->Enable(enables.m_Choices);
    FindWindow(ID_ALERT_SET_PATH)->Enable(enables.m_Path);
    FindWindow(ID_ALERT_SET_BROWSE)->Enable(enables.m_Path);
    FindWindow(ID_ALERT_SET_PREVIEW)->Enable(enables.m_Preview);
}

void CContactAlertSetDlg::OnCheck(wxCommandEvent& /*event*/)
{
    UpdateControls();
}

void CContactAlertSetDlg::OnBrowse(wxCommandEvent& /*event*/)
{
    // A folder that has gone lets the dialog start wherever it likes.
    wxString folder = wxFileName(GetSoundPath()).GetPath();
    if (!folder.empty() && !wxDirExists(folder))
        folder.clear();
    const wxString chosen = ChooseFile(this, _("Select Sound"), folder, _("WAV files (*.wav)|*.wav;*.WAV"));
    // An empty result leaves the previous path and the enabled states as they were.
    if (chosen.empty())
        return;
    // The label is the only place the chosen path is kept: GetSoundPath reads it for the preview
    // and for saving. The controls are updated afterwards because the new file may load where the
    // old one did not, or the reverse.
    FindWindow(ID_ALERT_SET_PATH)->SetLabel(chosen);
    UpdateControls();
}

void CContactAlertSetDlg::OnPreview(wxCommandEvent& /*event*/)
{
    const wxString sound = GetSoundPath();
    // Tested again at the click, because the file may have changed or gone since UpdateControls
    // last enabled the button.
    if (WaveFile::IsLoadableWaveFile(sound))
        GetSoundPlayer().Play(sound);
}

void CContactAlertSetDlg::OnSave(wxCommandEvent& /*event*/)
{
    const bool online = CheckBox(ID_ALERT_SET_ONLINE)->GetValue();
    const bool returns = CheckBox(ID_ALERT_SET_RETURNS)->GetValue();
    const bool window = CheckBox(ID_ALERT_SET_WINDOW)->GetValue();
    const bool update = RadioButton(ID_ALERT_SET_UPDATE)->GetValue();
    // An unticked sound box is stored as an empty path, so the file name in the label is not
    // remembered for the next time the window opens.
    const std::string sound =
        CheckBox(ID_ALERT_SET_SOUND)->GetValue() ? GetSoundPath().utf8_string() : std::string();
    // A contact is written through the pointer the window holds. A group needs its account, which
    // is looked up by id; if that lookup gives null, nothing is written and the window still
    // closes.
    if (m_Contact) {
        m_Contact->SetAlertSettings(online, returns, window, update, sound);
    } else if (CClientCore* account = FindAlertAccount(GetAccountId())) {
        account->GetContactList().SetGroupAlerts(m_GroupName, online, returns, window, update, sound);
    }
    Close();
}

CContactAlertSetDlg* FindContactAlertSetDlg(std::int32_t accountId, std::int32_t contactId)
{
    return SettingsWindows().Find(accountId, contactId);
}

void ShowContactAlertSetDlg(wxWindow* parent, CClientCore& account, const ContactPtr& contact,
                            const std::string& groupName)
{
    // The tree's record of a group (user id 0) stands for the group of its name.
    if (contact && contact->GetUserId() == 0) {
        // The nested call passes a null contact, so it cannot recurse again. A record with user id
        // 0 and alias "Friends" opens the window of group "Friends"; an empty alias ends at the
        // empty name check below.
        ShowContactAlertSetDlg(parent, account, nullptr, contact->GetAlias());
        return;
    }
    if (contact) {
        if (CContactAlertSetDlg* open = FindContactAlertSetDlg(account.GetUserId(), contact->GetUserId())) {
            BringForward(*open);
            return;
        }
    } else if (groupName.empty()) {
        return;
    }
    // The pointer is not kept: the constructor shows the frame, and wx frames are heap objects
    // that are disposed of through their own Destroy, not by the code that opened them.
    new CContactAlertSetDlg(parent, account, contact, groupName);
}
