#pragma once
// CChatSingleDlg: the conversation window of one account with one contact (used while the
// account's conversations are not grouped). It owns the conversation's model
// (CConversationModel) and carries out what the model says: lines, log entries, sounds,
// pop-ups, status texts, the typing state, icons and the whiteboard.
//
// One window per account and contact, kept in a registry by user ids. The facade reaches the
// windows through MakeSingleConversationWindows (installed by InstallSingleConversations); the
// rest of the program goes through the facade. Main thread only.
#include "conversations/ChatBaseDlg.h"
#include "conversations/ConversationLog.h"

#include <cstdint>
#include <memory>

class CSessionEvent;
class wxButton;
struct CConversationWindows;

class CChatSingleDlg : public CChatBaseDlg
{
public:
    // Room for a dozen lines of the conversation, and at least the whole tool bar and the
    // contact's local-time status (the window once opened at 350 x 320: four lines, clipped).
    static constexpr int InitialWidth = 460;
    static constexpr int InitialHeight = 440;
    static constexpr int MinimumWidth = 330;
    static constexpr int MinimumHeight = 250;

    CChatSingleDlg();
    CChatSingleDlg(CClientCore& client, const ContactPtr& contact, bool userOpened, wxWindow* owner);
    ~CChatSingleDlg() override;
    bool Destroy() override;

    // CChatBaseDlg
    void SendWrapped(std::unique_ptr<CXmlNode> element, const ContactPtr& contact) override;
    bool IsPrivate() const override { return true; }
    void CopySelection(wxMouseEvent& event) override;
    ContactPtr GetCurrentContact() const override { return m_Contact; }
    void SendConvStat(const std::string& value) override;
    CChatTextCtrl* GetCurrentDisplay() const override { return m_Display; }
    // A message arrived: the away window hears of it, and the window flashes.
    virtual void FlashForContact();

    // Sends one message with all its checks; false, with the reason in the status bar, when it
    // was not sent.
    bool SendText(const std::string& text);
    // The window's icons again, and with `withText` the contact's presence line.
    void ShowPresenceLine(bool withText);
    // The conversation's whiteboard, made (hidden) on first use; null when none can be made.
    IConversationWhiteboard* GetWhiteboard();
    void RequestIconTimestampOnce();

    CConversationModel& GetModel() const { return *m_Model; }
    CChatTextCtrl* GetDisplay() const { return m_Display; }
    wxButton* GetSendButton() const { return m_SendButton; }

protected:
    void OnTypingTimer() override;

private:
    void Unregister();
    void BuildMenus();
    void BuildControls(bool userOpened);
    void ShowConnectionState();
    void ShowLocalTime();
    void RefreshTitle();
    // Everything the model asked for, in the order of CConversationEffects.
    void Apply(CConversationEffects effects, ELogDirection direction);
    void RefreshMenus();

    void OnInputChanged(wxCommandEvent& event);
    void OnChar(wxKeyEvent& event);
    void OnSend(wxCommandEvent& event);
    void OnClose(wxCloseEvent& event);
    void OnMenuOpen(wxMenuEvent& event);
    void OnSave(wxCommandEvent& event);
    void OnWhiteboard(wxCommandEvent& event);
    void OnBuzz(wxCommandEvent& event);
    void OnXmlMessage(CSessionEvent& event);
    void OnPeerConnected(CSessionEvent& event);
    void OnPeerDisconnected(wxCommandEvent& event);
    void OnPeerConnectFailed(wxCommandEvent& event);
    void OnOfflineSendResult(CSessionEvent& event);
    void OnContactChanged(CSessionEvent& event);
    void OnShowPending(CSessionEvent& event);
    void OnRefreshMenu(CSessionEvent& event);
    // "@name": the conversation with that contact instead; true when the text was such a switch.
    bool SwitchByAtSign(const std::string& text, bool byPrefix);

    ContactPtr m_Contact;
    std::unique_ptr<CConversationModel> m_Model;
    CChatTextCtrl* m_Display = nullptr;
    wxButton* m_SendButton = nullptr;
    CWhiteboardSlot m_Whiteboard;

    wxDECLARE_DYNAMIC_CLASS(CChatSingleDlg);
};

// Finds or makes the contact's window as the facade's m_Open does: `isNew` tells a window made
// now, and nothing is queued to it. Null without a contact.
CChatSingleDlg* FindOrCreateSingleConversation(CClientCore& client, const ContactPtr& contact, bool show,
                                               bool userOpened, wxWindow* owner, bool& isNew);
// The same for callers outside the facade (the "@name" switch): a new window also gets its
// EVT_CONV_SHOW_PENDING.
CChatSingleDlg* OpenSingleConversation(CClientCore* client, const ContactPtr& contact, bool show, bool userOpened,
                                       wxWindow* owner);
CChatSingleDlg* FindSingleConversation(const CClientCore& client, std::int32_t contactId);

// The single windows' part of the facade, and its installation.
CConversationWindows MakeSingleConversationWindows();
void InstallSingleConversations();
