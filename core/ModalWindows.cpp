#include "core/ModalWindows.h"

#include "core/PersistentFrame.h"

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/evtloop.h>

#include <gtk/gtk.h>

#include <algorithm>

namespace {

// The pop-up menu that holds the pointer and keyboard, if any: the class library runs a nested
// loop while one is open.
GtkMenuShell* OpenPopUpMenu()
{
    GtkWidget* grab = gtk_grab_get_current();
    return grab && GTK_IS_MENU_SHELL(grab) ? GTK_MENU_SHELL(grab) : nullptr;
}

// The window or one it lies in (its top-level window and the windows that own that) is a window
// of the account.
bool BelongsTo(const wxWindow* window, std::int32_t accountId)
{
    for (; window; window = window->GetParent()) {
        const auto* frame = dynamic_cast<const CPersistentFrame*>(window);
        if (frame && frame->GetAccountId() == accountId)
            return true;
    }
    return false;
}

} // namespace

CModalWindows& CModalWindows::Get()
{
    static CModalWindows* tracker = [] {
        auto* made = new CModalWindows;
        made->Register();
        return made;
    }();
    return *tracker;
}

int CModalWindows::Enter(wxDialog* dialog)
{
    if (m_Ending || IsOverClosingAccount(dialog))
        return wxID_CANCEL;
    m_Open.push_back(dialog);
    return wxID_NONE;
}

void CModalWindows::Exit(wxDialog* dialog)
{
    const auto found = std::find(m_Open.rbegin(), m_Open.rend(), dialog);
    if (found != m_Open.rend())
        m_Open.erase(std::next(found).base());
    if (std::find(m_Open.begin(), m_Open.end(), dialog) == m_Open.end())
        m_Asked.erase(std::remove(m_Asked.begin(), m_Asked.end(), dialog), m_Asked.end());
    // The code after the box still runs on this stack: a waiting teardown goes from idle time.
    WakeIdle();
}

void CModalWindows::WakeIdle()
{
    if (!m_TearDowns.empty() || !m_Waiting.empty())
        wxWakeUpIdle();
}

void CModalWindows::EndAll()
{
    m_Ending = true;
    if (GtkMenuShell* menu = OpenPopUpMenu()) {
        gtk_menu_shell_cancel(menu);
        return;
    }
    if (!m_Open.empty())
        AskToEnd(m_Open.back());
}

void CModalWindows::AskToEnd(wxDialog* dialog)
{
    if (std::find(m_Asked.begin(), m_Asked.end(), dialog) != m_Asked.end())
        return;
    m_Asked.push_back(dialog);
    if (dialog->IsModal()) {
        dialog->EndModal(wxID_CANCEL);
        return;
    }
    // The native message boxes run GTK's own dialog loop, which the class library cannot end.
    GtkWidget* widget = static_cast<GtkWidget*>(dialog->GetHandle());
    if (widget && GTK_IS_DIALOG(widget))
        gtk_dialog_response(GTK_DIALOG(widget), GTK_RESPONSE_CANCEL);
}

bool CModalWindows::IsAnyModalLoopRunning() const
{
    if (!m_Open.empty() || OpenPopUpMenu())
        return true;
    const wxEventLoopBase* active = wxEventLoopBase::GetActive();
    const wxAppConsole* app = wxAppConsole::GetInstance();
    return active && app && app->GetMainLoop() && active != app->GetMainLoop();
}

void CModalWindows::RunWhenNoBoxOpen(wxWindow& keeper, std::int32_t accountId, std::function<void()> tearDown)
{
    // Those whose boxes have returned go first; one asked from inside a teardown runs at once,
    // as a plain call would.
    if (!IsBusy())
        RunTearDowns();
    if (!IsBusy()) {
        tearDown();
        return;
    }
    m_TearDowns.push_back({&keeper, accountId, std::move(tearDown)});
    if (!m_IdleBound && wxTheApp) {
        wxTheApp->Bind(wxEVT_IDLE, &CModalWindows::OnIdle, this);
        m_IdleBound = true;
    }
    EndBoxesOfClosingAccounts();
}

void CModalWindows::RunWhenNoBoxOfAccountOpen(wxWindow& keeper, std::int32_t accountId, std::function<void()> run)
{
    m_Waiting.push_back({&keeper, accountId, std::move(run)});
    if (!m_IdleBound && wxTheApp) {
        wxTheApp->Bind(wxEVT_IDLE, &CModalWindows::OnIdle, this);
        m_IdleBound = true;
    }
    wxWakeUpIdle();
}

bool CModalWindows::HasBoxOver(std::int32_t accountId) const
{
    const auto over = [accountId](const wxWindow* owner) { return BelongsTo(owner, accountId); };
    return std::any_of(m_Open.begin(), m_Open.end(), over) ||
           std::any_of(m_SeamOwners.begin(), m_SeamOwners.end(),
                       [&over](const wxWeakRef<wxWindow>& owner) { return over(owner.get()); });
}

bool CModalWindows::IsDropped(const CWaiting& waiting) const
{
    return !waiting.m_Keeper || (wxTheApp && wxTheApp->IsScheduledForDestruction(waiting.m_Keeper.get())) ||
           IsClosing(waiting.m_AccountId);
}

void CModalWindows::StartWaiting()
{
    for (auto it = m_Waiting.begin(); it != m_Waiting.end();) {
        if (IsDropped(*it)) {
            it = m_Waiting.erase(it);
            continue;
        }
        if (OpenPopUpMenu() || HasBoxOver(it->m_AccountId) || !wxTheApp) {
            ++it;
            continue;
        }
        // From the main loop's queue rather than from inside the idle handling: the run may
        // open a box, whose loop handles idle time again.
        wxTheApp->CallAfter([this, ready = *it] {
            if (IsDropped(ready))
                return;
            if (OpenPopUpMenu() || HasBoxOver(ready.m_AccountId)) {
                m_Waiting.push_back(ready);
                wxWakeUpIdle();
                return;
            }
            ready.m_Run();
        });
        it = m_Waiting.erase(it);
    }
}

bool CModalWindows::IsClosing(std::int32_t accountId) const
{
    return std::any_of(m_TearDowns.begin(), m_TearDowns.end(),
                       [accountId](const CTearDown& waiting) { return waiting.m_AccountId == accountId; });
}

bool CModalWindows::IsOverClosingAccount(const wxWindow* owner) const
{
    return std::any_of(m_TearDowns.begin(), m_TearDowns.end(),
                       [owner](const CTearDown& waiting) { return BelongsTo(owner, waiting.m_AccountId); });
}

bool CModalWindows::IsBusy() const
{
    return !m_SeamOwners.empty() || IsAnyModalLoopRunning();
}

void CModalWindows::EndBoxesOfClosingAccounts()
{
    // Only the innermost loop can end (see EndAll); an outer box is asked once the inner returned.
    if (OpenPopUpMenu() || m_Open.empty() || !IsOverClosingAccount(m_Open.back()))
        return;
    AskToEnd(m_Open.back());
}

void CModalWindows::RunTearDowns()
{
    if (m_RunningTearDowns)
        return;
    m_RunningTearDowns = true;
    while (!m_TearDowns.empty() && !IsBusy()) {
        CTearDown next = std::move(m_TearDowns.front());
        m_TearDowns.erase(m_TearDowns.begin());
        // A keeper due for deletion was closed another way meanwhile.
        if (next.m_Keeper && !(wxTheApp && wxTheApp->IsScheduledForDestruction(next.m_Keeper.get())))
            next.m_Run();
    }
    m_RunningTearDowns = false;
}

void CModalWindows::OnIdle(wxIdleEvent& event)
{
    event.Skip();
    if (!m_TearDowns.empty()) {
        if (IsBusy())
            EndBoxesOfClosingAccounts();
        else
            RunTearDowns();
    }
    if (!m_Waiting.empty())
        StartWaiting();
}

void CModalWindows::Reset()
{
    m_Ending = false;
    m_Asked.clear();
}

CModalBoxScope::CModalBoxScope(const wxWindow* owner)
{
    CModalWindows& modal = CModalWindows::Get();
    m_Cancelled = modal.IsEnding() || modal.IsOverClosingAccount(owner);
    modal.m_SeamOwners.emplace_back(const_cast<wxWindow*>(owner));
}

CModalBoxScope::~CModalBoxScope()
{
    CModalWindows& modal = CModalWindows::Get();
    // The innermost scope is the last one open; its owner may have gone meanwhile (null).
    if (!modal.m_SeamOwners.empty())
        modal.m_SeamOwners.pop_back();
    modal.WakeIdle();
}
