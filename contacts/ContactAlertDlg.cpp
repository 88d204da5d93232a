/*
 * Carries out the alert decisions with real windows and sounds. InstallContactAlerts hooks
 * DispatchContactAlert into the contact window services; each notice then looks for the contact's
 * open window, asks the rules what to do, and creates, updates or destroys that window before it
 * plays a sound. A window enters the registry in its constructor, which is how the next notice
 * finds it. It looks its account up by id at each use, so a missing account costs it icons or the
 * conversation but leaves no stale pointer.
 */
#include "contacts/ContactAlertDlg.h"

#include "contacts/BuddyListDlg.h"
#include "contacts/ContactAlertRules.h"
#include "contacts/ContactAlertSetDlg.h"
#include "contacts/ContactWindowServices.h"
#include "contacts/PresenceWindowSupport.h"
#include "core/SharedHandlers.h"
#include "core/SoundPlayer.h"
#include "core/WaveFile.h"
#include "layouts/ContactAlertLayouts.h"
#include "session/ClientCore.h"
#include "session/ServerSession.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/intl.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include <ctime>

using namespace ContactAlertRules;

namespace {

CWindowRegistry<CContactAlertDlg>& AlertWindows()
{
    static CWindowRegistry<CContactAlertDlg> windows;
    return windows;
}

// Null when the account is no longer found. The result points into the account's preferences, so
// use it at once and do not store it.
const CThemePreferences* ThemeOf(std::int32_t accountId)
{
    const CClientCore* account = FindAlertAccount(accountId);
    return account ? &account->GetPreferences().m_Theme : nullptr;
}

} // namespace

CContactAlertEnvironment& ContactAlertEnvironment()
{
    static CContactAlertEnvironment environment;
    return environment;
}

CClientCore* FindAlertAccount(std::int32_t accountId)
{
    const auto& find = ContactAlertEnvironment().m_FindAccount;
    return find ? find(accountId) : FindClientCore(accountId);
}

wxWindow* FindAlertMainWindow(CClientCore& account)
{
    const auto& find = ContactAlertEnvironment().m_FindMainWindow;
    return find ? find(account) : CBuddyListDlg::Find(&account);
}

CContactAlertDlg::CContactAlertDlg(wxWindow* mainWindow, CClientCore& account, const ContactPtr& contact)
    : CFlashingFrame(account.GetUserId(), "_ContactAlert", mainWindow, wxID_ANY,
                     wxString::FromUTF8(contact->GetAlias()) + " " + _("(Contact Alert)"), wxDefaultPosition,
                     wxDefaultSize, wxCAPTION | wxSYSTEM_MENU | wxMINIMIZE_BOX | wxCLOSE_BOX | wxTAB_TRAVERSAL,
                     "_ContactAlert"),
      m_Contact(contact)
{
    // The registry gets a plain pointer, so the entry must be taken out through Forget before this
    // object is gone.
    AlertWindows().Enter(account.GetUserId(), contact->GetUserId(), this);
    m_Registered = true;

    auto* panel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL);
    // Not fitted yet: the texts are set later and the window grows to them.
    ContactAlertDlgLayout(panel, false);
    auto* frameSizer = new wxBoxSizer(wxVERTICAL);
    frameSizer->Add(panel, 1, wxEXPAND);
    SetSizerAndFit(frameSizer);
    Bind(wxEVT_BUTTON, &CContactAlertDlg::OnSendMessage, this, ID_ALERT_SEND_MESSAGE);
    Bind(wxEVT_BUTTON, &CContactAlertDlg::OnCloseButton, this, ID_ALERT_CLOSE);
    Bind(wxEVT_CHAR_HOOK, &OnCharHook);

    // Centring comes before the restore, so that a restored position wins.
    CentreOnScreen();
    RestorePosition(false, false);
    Show();
    ShowOnline();
    if (wxWindow* close = FindWindow(ID_ALERT_CLOSE))
        close->SetFocus();
}

// The disable box takes effect here, however the window was closed, even when an offline notice
// destroyed it. The child controls can still be read because the base class deletes them only
// after this body.
CContactAlertDlg::~CContactAlertDlg()
{
    SavePosition();
    Forget();
    if (GetDisableBox() && GetDisableBox()->GetValue())
        m_Contact->ClearAlertWindowAndSound();
}

// wxWidgets deletes a top-level window later, in idle time. Until then a notice could still find
// the dying window if its entry stayed.
bool CContactAlertDlg::Destroy()
{
    Forget();
    return CFlashingFrame::Destroy();
}

// Both Destroy and the destructor call this. The flag makes the second call do nothing, so the
// late destructor leaves alone an entry that a newer window for the same contact may have made
// meanwhile.
void CContactAlertDlg::Forget()
{
    if (!m_Registered)
        return;
    m_Registered = false;
    AlertWindows().Leave(GetAccountId(), m_Contact->GetUserId(), this);
}

wxIconBundle CContactAlertDlg::GetFlashIcons() const
{
    const CThemePreferences* theme = ThemeOf(GetAccountId());
    return theme ? theme->GetAlertIcons() : wxIconBundle();
}

wxIconBundle CContactAlertDlg::GetNormalIcons() const
{
    const CThemePreferences* theme = ThemeOf(GetAccountId());
    return theme ? theme->GetOnlineIcons() : wxIconBundle();
}

wxString CContactAlertDlg::GetAlertText() const
{
    const wxWindow* text = FindWindow(ID_ALERT_TEXT);
    return text ? text->GetLabel() : wxString();
}

wxCheckBox* CContactAlertDlg::GetDisableBox() const
{
    return wxDynamicCast(FindWindow(ID_ALERT_DISABLE), wxCheckBox);
}

void CContactAlertDlg::ShowOnline()
{
    ShowState(EShown::Online);
}

void CContactAlertDlg::ShowAway()
{
    ShowState(EShown::Away);
}

void CContactAlertDlg::ShowOffline()
{
    ShowState(EShown::Offline);
}

// Chooses the sentence and icons for the state, then updates the controls, refits the window and
// raises it. Without a theme the previous icons and picture stay, while the text and time still
// change.
void CContactAlertDlg::ShowState(EShown state)
{
    const wxString alias = wxString::FromUTF8(m_Contact->GetAlias());
    wxString text;
    wxIconBundle icons;
    const CThemePreferences* theme = ThemeOf(GetAccountId());
    switch (state) {
    case EShown::Online:
        text = wxString::Format(_("%s is available."), alias);
        if (theme)
            icons = theme->GetOnlineIcons();
        break;
    case EShown::Away:
        text = wxString::Format(_("%s went away."), alias);
        if (theme)
            icons = theme->GetAwayIcons();
        break;
    case EShown::Offline:
        text = wxString::Format(_("%s logged off."), alias);
        if (theme)
            icons = theme->GetOfflineIcons();
        break;
    }
    if (!icons.IsEmpty()) {
        SetIcons(icons);
        const wxIcon picture = icons.GetIcon(wxSize(32, 32));
        if (auto* bitmap = wxDynamicCast(FindWindow(ID_ALERT_PICTURE), wxStaticBitmap); bitmap && picture.IsOk())
            bitmap->SetBitmap(picture);
    }
    if (wxWindow* label = FindWindow(ID_ALERT_TEXT))
        label->SetLabel(text);
    if (wxWindow* time = FindWindow(ID_ALERT_TIME))
        time->SetLabel(wxString::FromUTF8(FormatLongTime(std::time(nullptr), false)));
    // A longer name or date must not be cut off.
    GetSizer()->SetSizeHints(this);
    // Needed even when the frame keeps its size, since no size event would then place the controls
    // for the new text.
    Layout();
    Raise();
    // Going away or offline only raises the window; it neither starts a flash nor stops one here.
    if (state == EShown::Online)
        StartFlashing(-1);
}

void CContactAlertDlg::OnSendMessage(wxCommandEvent& /*event*/)
{
    // The account may have gone since the window opened; then no conversation opens, but the
    // window still closes.
    CClientCore* account = FindAlertAccount(GetAccountId());
    const auto& open = GetContactWindowServices().m_OpenConversation;
    if (account && open)
        open(*account, m_Contact, true, true, FindAlertMainWindow(*account));
    Close();
}

void CContactAlertDlg::OnCloseButton(wxCommandEvent& /*event*/)
{
    Close();
}

CContactAlertDlg* FindContactAlertDlg(std::int32_t accountId, std::int32_t contactId)
{
    return AlertWindows().Find(accountId, contactId);
}

void DispatchContactAlert(wxWindow* mainWindow, CClientCore& account, const ContactPtr& contact, std::int32_t kind)
{
    if (!contact)
        return;
    // Both conditions must hold: an account that is away without the preference set gets its
    // alerts as usual.
    const bool suppressed = account.GetPresenceState() == CClientCore::PRESENCE_AWAY &&
                            account.GetPreferences().m_Alerts.GetSuppressWhenAway();
    CContactAlertDlg* open = FindContactAlertDlg(account.GetUserId(), contact->GetUserId());
    // The rules return the Show and Destroy values only when told that a window is open, so the
    // cases below use the pointer unchecked. A new value must keep to this.
    const CAlertDecision decision = DecideContactAlert(kind, contact->GetAlertSettings(), !suppressed, open != nullptr);
    switch (decision.m_Window) {
    case EAlertWindow::Nothing:
        break;
    case EAlertWindow::Create:
        // The pointer is not kept, because the window registers itself and wxWidgets deletes it
        // after Destroy. It starts as "available", which fits: only coming online or returning
        // leads here.
        new CContactAlertDlg(mainWindow, account, contact);
        break;
    case EAlertWindow::ShowOnline:
        open->ShowOnline();
        break;
    case EAlertWindow::ShowAway:
        open->ShowAway();
        break;
    case EAlertWindow::ShowOffline:
        open->ShowOffline();
        break;
    case EAlertWindow::Destroy:
        open->Destroy();
        break;
    }
    // Sound is independent of the window: with the alert window off and a sound path set, the
    // decision is Nothing plus that sound.
    if (decision.m_Sound.empty())
        return;
    const wxString sound = wxString::FromUTF8(decision.m_Sound);
    if (WaveFile::IsLoadableWaveFile(sound))
        GetSoundPlayer().Play(sound);
}

void InstallContactAlerts()
{
    CContactWindowServices& services = GetContactWindowServices();
    // The main window is looked up at each notice, because none exists yet when this is installed.
    services.m_DispatchContactAlert = [](CClientCore& account, const ContactPtr& contact, int kind) {
        DispatchContactAlert(FindAlertMainWindow(account), account, contact, kind);
    };
    services.m_ShowContactAlertSettings = [](CClientCore& account, const ContactPtr& contact,
                                             const std::string& groupName, wxWindow* parent) {
        ShowContactAlertSetDlg(parent, account, contact, groupName);
    };
}
