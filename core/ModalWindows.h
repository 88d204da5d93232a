#pragma once
// Every modal loop the program has open, and the means to end them when the desktop session
// ends.
//
// A modal dialog runs a nested event loop on its caller's stack, and most of ours live on that
// stack with a window as parent. Destroying the parent (or the session behind it) while such a
// loop runs frees the dialog under its own ShowModal: a crash. So the end of the program waits
// until EndAll has unwound every modal loop back to the main loop (IsAnyModalLoopRunning false)
// and only then closes windows.
//
// The class library calls Enter and Exit around every modal dialog, its native message boxes and
// file choosers included. Once EndAll was called, a dialog that is about to open returns cancel
// at once, so code that goes on after a closed box cannot open the next one.
//
// The log-off of one account is the same danger on a smaller scale: it closes the account's
// windows and lets go of the account, maybe from an event handled inside a box that a page of
// one of those windows asked. RunWhenNoBoxOpen holds such a teardown back until every modal loop
// has returned. RunWhenNoBoxOfAccountOpen is the gentle form for a question of the account's own
// (the private key after a login): it waits for the account's boxes to be answered and ends none.
// Main thread only.
#include <wx/modalhook.h>
#include <wx/weakref.h>
#include <wx/window.h>

#include <cstdint>
#include <functional>
#include <vector>

class wxIdleEvent;

class CModalWindows : public wxModalDialogHook
{
public:
    // The program-wide tracker, registered with the class library on first use.
    static CModalWindows& Get();

    // Dialogs inside their modal loop, innermost last.
    const std::vector<wxDialog*>& GetOpenDialogs() const { return m_Open; }
    // Asks the innermost modal loop (dialog, message box or pop-up menu) to end with cancel,
    // and makes every dialog opened from now on return cancel without showing. Call again until
    // IsAnyModalLoopRunning is false: an outer loop ends only after the inner one has returned.
    void EndAll();
    bool IsEnding() const { return m_Ending; }
    // A nested loop of any kind runs: a modal dialog, a pop-up menu or a nested event loop.
    bool IsAnyModalLoopRunning() const;

    // Runs `tearDown` (what closes windows of the account or lets go of it) at once when no modal
    // loop runs. Otherwise the boxes open over the account's windows are asked to end, boxes
    // about to open over them return cancel, and `tearDown` runs once every modal loop has
    // returned to the main loop (from its idle time): the code that asked a box goes on with its
    // page, window and account still there. Dropped when `keeper` is destroyed (or due for
    // deletion) first. Waiting teardowns run in the order they were asked for.
    void RunWhenNoBoxOpen(wxWindow& keeper, std::int32_t accountId, std::function<void()> tearDown);
    // A teardown of the account waits for a box to return.
    bool IsClosing(std::int32_t accountId) const;

    // Runs `run` from the main loop (never on the caller's stack) once no box lies over a window
    // of the account and no pop-up menu is open; boxes over other accounts' windows do not count.
    // No box is asked to end. Dropped when `keeper` is destroyed (or due for deletion) first, or
    // when a teardown of the account waits.
    void RunWhenNoBoxOfAccountOpen(wxWindow& keeper, std::int32_t accountId, std::function<void()> run);
    // A modal box (or a seam's box) lies over a window of the account.
    bool HasBoxOver(std::int32_t accountId) const;

    // Forgets the ending (tests that end modal loops more than once in one process).
    void Reset();

protected:
    int Enter(wxDialog* dialog) override;
    void Exit(wxDialog* dialog) override;

private:
    friend class CModalBoxScope;
    struct CTearDown
    {
        wxWeakRef<wxWindow> m_Keeper;
        std::int32_t m_AccountId;
        std::function<void()> m_Run;
    };
    using CWaiting = CTearDown;

    CModalWindows() = default;

    // Asks one modal loop to end with cancel, once.
    void AskToEnd(wxDialog* dialog);
    // A box over this window belongs to an account whose teardown waits.
    bool IsOverClosingAccount(const wxWindow* owner) const;
    bool IsBusy() const;
    // Asks the innermost box to end when it lies over a window of an account whose teardown waits.
    void EndBoxesOfClosingAccounts();
    void RunTearDowns();
    // Hands the waiting runs whose account has no box open to the main loop.
    void StartWaiting();
    // The keeper is gone or due for deletion, or the account is being torn down.
    bool IsDropped(const CWaiting& waiting) const;
    void WakeIdle();
    void OnIdle(wxIdleEvent& event);

    std::vector<wxDialog*> m_Open;
    // Dialogs already asked to end, so that none is asked twice.
    std::vector<wxDialog*> m_Asked;
    bool m_Ending = false;
    // The owners of the boxes asked through a seam (CModalBoxScope) that are open now.
    std::vector<wxWeakRef<wxWindow>> m_SeamOwners;
    std::vector<CTearDown> m_TearDowns;
    std::vector<CWaiting> m_Waiting;
    bool m_IdleBound = false;
    bool m_RunningTearDowns = false;
};

// Put around a box or chooser that a seam may answer without a dialog (a test's fake): while it
// lives a box counts as open, as a real dialog in its modal loop does. A box over a window of an
// account whose teardown waits is cancelled: the seam answers as the cancelled box would,
// without asking.
class CModalBoxScope
{
public:
    explicit CModalBoxScope(const wxWindow* owner);
    ~CModalBoxScope();
    CModalBoxScope(const CModalBoxScope&) = delete;
    CModalBoxScope& operator=(const CModalBoxScope&) = delete;

    bool IsCancelled() const { return m_Cancelled; }

private:
    bool m_Cancelled;
};
