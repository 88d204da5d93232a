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
// at once, so code that goes on after a closed box cannot open the next one. Main thread only.
#include <wx/modalhook.h>

#include <vector>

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

    // Forgets the ending (tests that end modal loops more than once in one process).
    void Reset();

protected:
    int Enter(wxDialog* dialog) override;
    void Exit(wxDialog* dialog) override;

private:
    CModalWindows() = default;

    std::vector<wxDialog*> m_Open;
    // Dialogs already asked to end, so that none is asked twice.
    std::vector<wxDialog*> m_Asked;
    bool m_Ending = false;
};
