#pragma once
// The New Macro window: the user types a macro's name and definition, and "&Save" hands the new
// macro to the window that opened it (the "Macros" preferences page) as EVT_MACROS_CHANGED
// (core/MacroTable.h); the window itself never changes the macro table. "&Save" is enabled only
// while the trimmed name and the definition are not empty and no macro has that name (case
// counts). Enter saves under the account's "Keys Preferences"; otherwise it starts a new line.
//
// At most one per account, found through a program-wide registry by the account's user id; a
// second ShowNewMacroWindow brings the same window forward with its texts. The window keeps the
// account's user id and looks the account up when it needs it, and the receiver as a weak
// reference: either may go while the window is open. Main thread only.
#include <wx/frame.h>
#include <wx/weakref.h>

#include <cstdint>
#include <functional>

class CClientCore;
class wxButton;

class CNewMacroDlg : public wxFrame
{
public:
    CNewMacroDlg(CClientCore& client, wxWindow* parent, wxEvtHandler* target);
    ~CNewMacroDlg() override;
    // Leaves the registry at once: a ShowNewMacroWindow before the deletion makes a fresh window.
    bool Destroy() override;

    // The open window of an account, or null.
    static CNewMacroDlg* Find(std::int32_t accountId);
    // How the window finds its account again; the default is the session registry.
    static std::function<CClientCore*(std::int32_t userId)>& AccountLookup();

    const wxString& GetMacroName() const { return m_Name; }
    const wxString& GetDefinition() const { return m_Definition; }

private:
    void OnText(wxCommandEvent& event);
    void OnSave(wxCommandEvent& event);
    void OnCancel(wxCommandEvent& event);
    void OnChar(wxKeyEvent& event);
    void OnCharHook(wxKeyEvent& event);
    // Both fields into the members, the name trimmed.
    void ReadFields();
    void Save();
    CClientCore* FindAccount() const;
    void Unregister();

    std::int32_t m_AccountId;
    wxWeakRef<wxEvtHandler> m_Target;
    wxString m_Name;
    wxString m_Definition;
    wxButton* m_SaveButton = nullptr;

    wxDECLARE_EVENT_TABLE();
};

// Shows the account's New Macro window, making it when there is none (nothing for a null
// account); restores and raises it. Returns the window.
CNewMacroDlg* ShowNewMacroWindow(CClientCore* client, wxWindow* parent, wxEvtHandler* target);
