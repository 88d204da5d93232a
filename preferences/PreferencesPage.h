#pragma once
// CPreferencesPage: the controller of one page of the Preferences window (CPreferencesDlg).
//
// The contract between the window and its pages:
//  - The window makes a page (through the page table, PreferencesPageTable.h) with the account
//    and the host panel. The page's constructor builds its layout into the host panel (fitted, as
//    the panel's sizer), sets up its controls and shows the groups' values (TransferToControls).
//  - The window pushes the page onto the host panel's handler chain, so the page's own event
//    table sees its controls' events, and pops it again before deleting it.
//  - A page commits on deletion: a concrete page's destructor calls its own TransferFromControls
//    while its controls still exist (the window destroys them after the page). There is no apply
//    step; the window makes the account save when it closes.
//  - Validate(false) asks whether the user may leave (another page, closing, exporting, an
//    import); a page that refuses says why itself. Validate(true) is the way out after a passed
//    false-call, or a close by the program; its result is not used and it shows nothing.
// Pages change the account's preference groups directly. Main thread only.

#include <wx/event.h>

#include <initializer_list>

class CClientCore;
class wxWindow;

class CPreferencesPage : public wxEvtHandler
{
public:
    // Keeps both; the account outlives the page, the host panel outlives it too.
    CPreferencesPage(CClientCore* account, wxWindow* pageWindow);
    ~CPreferencesPage() override;
    CPreferencesPage(const CPreferencesPage&) = delete;
    CPreferencesPage& operator=(const CPreferencesPage&) = delete;

    // After "Are you sure?": the controls show the groups' values again.
    virtual void UndoChanges();
    // After "Are you sure?": the groups take their defaults, and the controls show them.
    virtual void RestoreDefaults();
    virtual bool CanUndo() const { return true; }
    virtual bool CanRestoreDefaults() const { return true; }
    virtual bool Validate(bool leaving);

    // The groups this page edits back to their defaults; controls are not touched.
    virtual void ResetDefaults() = 0;
    virtual void TransferToControls() = 0;
    virtual void TransferFromControls() = 0;

    // A control of this page by its layout id, or null (also once it is gone).
    wxWindow* FindCtrl(int id) const;
    template <class T>
    T* FindCtrlAs(int id) const
    {
        return dynamic_cast<T*>(FindCtrl(id));
    }
    // Writes the controls into the groups and shows the groups again (before an export).
    void CommitAndReload();
    // The number a field holds, clamped into [low, high]; a text that is no number counts as 0.
    static int ClampedNumber(const wxString& text, int low, int high);

    // A check box of the page: whether it is ticked (false when it is not on the page), and ticking
    // it (when it is).
    bool IsChecked(int id) const;
    void SetChecked(int id, bool value) const;

    CClientCore* GetAccount() const { return m_Account; }
    wxWindow* GetPageWindow() const { return m_PageWindow; }

protected:
    // A Yes/No question (question icon) over the Preferences window.
    bool AskSure(const wxString& text) const;
    // Enables or disables each of the controls that are on the page.
    void EnableControls(std::initializer_list<int> ids, bool enable);

private:
    CClientCore* m_Account;
    wxWindow* m_PageWindow;
};
