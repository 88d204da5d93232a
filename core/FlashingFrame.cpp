/*
 * Connects the flash sequence to a real window. StartFlashing, the timer and window activation
 * each ask m_Sequence what to do, and Apply turns the answer into icon, timer and urgency hint
 * calls. Alert settings are looked up through the account id at the moment of use, so a change in
 * the preferences counts from the next alert. The timer exists only after a successful Create or a
 * SetFlashTimer call, which is why its uses test for null.
 */
#include "core/FlashingFrame.h"

#include "core/AccountServices.h"
#include "core/PreferenceStore.h"
#include "core/SoundPlayer.h"

#include <wx/evtloop.h>
#include <wx/timer.h>

#include <gtk/gtk.h>

#include <algorithm>

namespace {

class CWxFlashTimer : public CFlashTimer
{
public:
    // Ticks are sent to the owner under this id, which the event table maps to OnFlashTimer.
    explicit CWxFlashTimer(wxEvtHandler* owner) : m_Timer(owner, CFlashingFrame::ID_TIMER_FLASH) {}
    void Start(int intervalMs) override { m_Timer.Start(intervalMs, wxTIMER_CONTINUOUS); }
    void Stop() override { m_Timer.Stop(); }
    bool IsRunning() const override { return m_Timer.IsRunning(); }

private:
    wxTimer m_Timer;
};

} // namespace

wxBEGIN_EVENT_TABLE(CFlashingFrame, CPersistentFrame)
    EVT_TIMER(CFlashingFrame::ID_TIMER_FLASH, CFlashingFrame::OnFlashTimer)
    EVT_ACTIVATE(CFlashingFrame::OnActivate)
wxEND_EVENT_TABLE()

CFlashingFrame::CFlashingFrame() = default;

CFlashingFrame::CFlashingFrame(std::int32_t accountId, const wxString& positionKey, wxWindow* parent,
                               wxWindowID id, const wxString& title, const wxPoint& pos, const wxSize& size,
                               long style, const wxString& name)
{
    Create(accountId, positionKey, parent, id, title, pos, size, style, name);
}

CFlashingFrame::~CFlashingFrame()
{
    if (m_Timer)
        m_Timer->Stop();
}

bool CFlashingFrame::Create(std::int32_t accountId, const wxString& positionKey, wxWindow* parent, wxWindowID id,
                            const wxString& title, const wxPoint& pos, const wxSize& size, long style,
                            const wxString& name)
{
    // On failure no timer is made, and the sequence has nothing to drive it.
    if (!CPersistentFrame::Create(accountId, positionKey, parent, id, title, pos, size, style, name))
        return false;
    m_Timer = std::make_unique<CWxFlashTimer>(this);
    return true;
}

void CFlashingFrame::SetFlashTimer(std::unique_ptr<CFlashTimer> timer)
{
    if (m_Timer)
        m_Timer->Stop();
    m_Timer = std::move(timer);
    // A sequence already under way continues on the new timer with its count and phase unchanged;
    // only the current interval starts over.
    if (m_Timer && m_Sequence.IsRunning())
        m_Timer->Start(CFlashSequence::IntervalMs);
}

bool CFlashingFrame::IsForeground() const
{
    // The toolkit's IsActive is not const.
    return const_cast<CFlashingFrame*>(this)->IsActive() || m_Active;
}

void CFlashingFrame::StartFlashing(int alertEvent)
{
    if (IsForeground() || !IsShown())
        return;
    int flashes = CFlashSequence::PlainAttentionFlashes;
    if (alertEvent != -1) {
        const std::optional<CAccountView> account = FindAccount(GetAccountId());
        // No account is found after logging off, so an alert event ends here without changing
        // icons.
        if (!account)
            return;
        const CAlertsPreferences& alerts = account->m_Preferences->m_Alerts;
        // Start flashes once by itself, so one is taken off: a setting of 3 passes 2. A setting of
        // 0 or 1 passes 0, which still gives that first flash, while -1 changes the icons without
        // flashing.
        flashes = alerts.IsFlashEnabled(alertEvent) ? std::max(0, alerts.GetFlashTimes(alertEvent) - 1) : -1;
    }
    Apply(m_Sequence.Start(flashes));
}

void CFlashingFrame::OnFlashTick()
{
    Apply(m_Sequence.Tick());
}

void CFlashingFrame::OnFlashTimer(wxTimerEvent&)
{
    OnFlashTick();
}

void CFlashingFrame::OnActivate(wxActivateEvent& event)
{
    // Losing activation leaves the sequence alone and just updates m_Active, so later alerts can
    // flash again.
    if (event.GetActive()) {
        SetUrgencyHint(false);
        Apply(m_Sequence.Activate());
    }
    m_Active = event.GetActive();
    // Skipping lets the base class and wx do their own activation handling.
    event.Skip();
}

void CFlashingFrame::Apply(const CFlashSteps& steps)
{
    // The urgency of the taskbar entry goes when the window is activated (OnActivate), so
    // m_ResetTaskbar needs no call of its own here.
    if (steps.m_StopTimer && m_Timer)
        m_Timer->Stop();
    if (steps.m_ShowFlashIcons)
        SetIcons(GetFlashIcons());
    if (steps.m_ShowNormalIcons)
        SetIcons(GetNormalIcons());
    if (steps.m_StartTimer && m_Timer)
        m_Timer->Start(CFlashSequence::IntervalMs);
    if (steps.m_FlashTaskbar)
        RequestAttention();
}

void CFlashingFrame::RequestAttention()
{
    // Not wx's RequestUserAttention: on GTK it leaves a source behind that fires on the destroyed
    // window when the frame goes within seconds of a flash (a conversation closed at once).
    SetUrgencyHint(true);
}

void CFlashingFrame::SetUrgencyHint(bool urgent)
{
    GtkWidget* widget = GetHandle();
    // The handle is null before the window is created. The hint is set only while the window is
    // not in front; clearing it works in either case.
    if (widget && GTK_IS_WINDOW(widget))
        gtk_window_set_urgency_hint(GTK_WINDOW(widget), urgent && !IsForeground());
}

bool CFlashingFrame::HasUrgencyHint() const
{
    GtkWidget* widget = GetHandle();
    return widget && GTK_IS_WINDOW(widget) && gtk_window_get_urgency_hint(GTK_WINDOW(widget));
}

bool CFlashingFrame::PlayAlertSound(int alertEvent)
{
    const std::optional<CAccountView> account = FindAccount(GetAccountId());
    if (!account)
        return false;
    const CAlertsPreferences& alerts = account->m_Preferences->m_Alerts;
    bool due = alerts.IsSoundEnabled(alertEvent);
    // Being away silences the sound and makes the result false, but the test for a window in front
    // still follows.
    if (account->m_Away && alerts.GetSuppressWhenAway())
        due = false;
    if (alerts.IsSuppressed(alertEvent) && IsForeground())
        return false;
    // An event with its sound enabled but no file chosen plays nothing and still counts as due.
    if (due && !alerts.GetSound(alertEvent).empty())
        GetSoundPlayer().Play(alerts.GetSound(alertEvent));
    return due;
}

void CFlashingFrame::MinimizeNoActivate()
{
    // Iconizing comes before showing, so that the window appears already minimised.
    Iconize(true);
    ShowWithoutActivating();
}

void CFlashingFrame::ShowForAttention(bool tray, bool stealFocus, int alertEvent, bool playSound)
{
    if (!tray) {
        Lower();
        if (stealFocus) {
            Show();
            Raise();
        } else {
            MinimizeNoActivate();
        }
        // If raising has already made the window active, StartFlashing returns without doing
        // anything.
        StartFlashing(alertEvent);
    }
    if (playSound)
        PlayAlertSound(alertEvent);
}
