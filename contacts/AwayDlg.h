#pragma once
// CAwayDlg ("_AwayDlg", titled "Away"): while the account is away, the message others get, the
// contacts who wrote meanwhile ("%s (Last Received At: %s)", one entry per contact, sorted by
// text), three away-time switches and a button to return. At most one per account.
//
// The main window makes it when the account goes away (ShowAwayDlg with create), shows it again
// when brought forward while away and destroys it when the account returns (DestroyAwayDlg).
// The conversation windows report each message that arrives while away with
// PostAwayMessageReceived, which queues EVT_AWAY_WINDOW_UPDATE (a wxCommandEvent, id 0, the
// sender's user id as its extra long) to the window, so they never call into it. Closing hides
// it; its sender list lives as long as the window, so each absence starts empty. The entries
// keep user ids, not contacts: a contact removed meanwhile opens nothing. Main thread only.
#include "core/PersistentFrame.h"

#include <wx/event.h>

#include <cstdint>
#include <ctime>

class CChatTextCtrl;
class CClientCore;
class wxListBox;
class wxTextUrlEvent;

wxDECLARE_EVENT(EVT_AWAY_WINDOW_UPDATE, wxCommandEvent);

class CAwayDlg : public CPersistentFrame
{
public:
    CAwayDlg(CClientCore& client, wxWindow* parent);
    ~CAwayDlg() override;
    bool Destroy() override;

    static CAwayDlg* Find(std::int32_t accountId);

    // Refreshes the contents: the current away message (as stored, without expansion) and the
    // three switches from the preferences; then repaints as the class library's Update does.
    void Update() override;
    // The sender's entry, new or with a fresh time.
    void AddOrUpdateSender(std::int32_t userId);

    wxListBox* GetSenderList() const { return m_Senders; }

private:
    void OnAwayWindowUpdate(wxCommandEvent& event);
    void OnSenderDoubleClick(wxCommandEvent& event);
    void OnHideConversations(wxCommandEvent& event);
    void OnSuppressAlerts(wxCommandEvent& event);
    void OnComeOutOfAway(wxCommandEvent& event);
    void OnReturn(wxCommandEvent& event);
    void OnTextUrl(wxTextUrlEvent& event);
    void OnCloseButton(wxCommandEvent& event);
    void OnClose(wxCloseEvent& event);
    void SetCheck(int id, bool checked);
    void Unregister();

    std::int32_t m_AccountId;
    CChatTextCtrl* m_Text = nullptr;
    wxListBox* m_Senders = nullptr;
};

// The account's away window; with create, a new one (parent: the account's main window) when
// there is none; else null.
CAwayDlg* GetAwayDlg(CClientCore* client, bool create);
// Refreshes the account's away window (made when asked) and, with show, shows, restores and
// raises it. Nothing for a null account.
void ShowAwayDlg(CClientCore* client, bool show, bool create);
void DestroyAwayDlg(CClientCore* client);
// A message from the sender arrived while away: queued to the away window, when there is one.
void PostAwayMessageReceived(CClientCore* client, std::int32_t senderId);
