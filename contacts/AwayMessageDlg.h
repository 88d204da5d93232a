#pragma once
// CAwayMessageDlg: the small window in which the user writes an away message, may save it under a
// title among the account's saved away messages, and may store it on the server as the account's
// extended away message. It hands the result to the object that opened it (its target: the main
// window, the contact tree, the preferences' away page) as EVT_AWAY_MESSAGES_CHANGED
// (ContactWindowEvents.h) and never applies it itself. The extended away message goes to the
// server through the account's session with exactly the text set here (REQ_EXT_AWAY_SET).
//
// Forms: "New Away Message" (empty fields; in save mode, for the preferences page, the button
// reads "&Save", a title is required and nothing goes to the server) and "Edit Away Message" (the
// given title and text; with a title the title field is fixed and the saved message of that title
// is updated). Enter in either field sets the message as the account's "Keys Preferences" say.
//
// Only the "New Away Message" window of ShowAwayMessageDlg is registered (one per account); the
// others stand alone. The window keeps the account's user id and the target as a weak reference:
// either may go while it is open. Main thread only.
#include <wx/frame.h>
#include <wx/weakref.h>

#include <cstdint>
#include <string>

class CClientCore;
class wxButton;
class wxCheckBox;
class wxTextCtrl;

class CAwayMessageDlg : public wxFrame
{
public:
    // "New Away Message".
    CAwayMessageDlg(CClientCore& client, bool saveMode, wxWindow* parent, wxEvtHandler* target);
    // "Edit Away Message": the saved text of that title when there is one, else the given text.
    CAwayMessageDlg(CClientCore& client, const std::string& title, const std::string& text, wxWindow* parent,
                    wxEvtHandler* target);
    ~CAwayMessageDlg() override;
    bool Destroy() override;

    // The registered "New Away Message" window of the account, or null.
    static CAwayMessageDlg* Find(std::int32_t accountId);
    void Register();

    bool IsSaveMode() const { return m_SaveMode; }
    const wxString& GetTitleText() const { return m_Title; }
    const wxString& GetMessageText() const { return m_Message; }

    // The check box and the button from the fields as they are.
    void UpdateControls();
    // The button (also Enter): checks, saves, hands the message over, stores it on the server
    // when asked, and closes; a refusal leaves the window as it was.
    void OnSetAway();

private:
    void Build(CClientCore& client);
    void OnTitleText(wxCommandEvent& event);
    void OnMessageText(wxCommandEvent& event);
    void OnSetAwayButton(wxCommandEvent& event);
    void OnCancel(wxCommandEvent& event);
    void OnChar(wxKeyEvent& event);
    void OnCharHook(wxKeyEvent& event);
    void Unregister();

    std::int32_t m_AccountId;
    wxWeakRef<wxEvtHandler> m_Target;
    wxString m_Title;
    wxString m_Message;
    bool m_SaveMode = false;
    wxTextCtrl* m_TitleField = nullptr;
    wxCheckBox* m_Store = nullptr;
    wxButton* m_SetButton = nullptr;

    wxDECLARE_EVENT_TABLE();
};

// Shows the account's "New Away Message" window (making and registering one with the parent as
// parent and target when there is none); restores and raises it. Nothing for a null account.
CAwayMessageDlg* ShowAwayMessageDlg(CClientCore* client, wxWindow* parent);
