#pragma once
// CChatConsolidatedDlg: the grouped conversation window of one account. Every one-to-one
// conversation of the account is a line in the list on the left and a CConsolidatedChatEntry:
// the conversation's own model (CConversationModel with the grouped variant: counts, flags,
// typing state), display, status text and whiteboard. The window shows one conversation at a
// time, the current one (the list's selection), and shares one input box, one "&Send" button,
// one contact icon pane and one status bar among them; it keeps no copy of what a model holds.
// "&Roll" (CRollQueue) leads the user from one waiting conversation to the next.
//
// One window per account, in a registry by the account's user id, from the first conversation
// until the window closes (closing its last conversation closes it). The facade reaches it
// through MakeGroupedConversationWindows (installed by InstallGroupedConversations); the rest
// of the program goes through the facade. Main thread only.
#include "conversations/ChatBaseDlg.h"
#include "conversations/RollQueue.h"

#include <wx/weakref.h>

#include <cstdint>
#include <memory>
#include <unordered_map>

class CChatConsolidatedListCtrl;
class CChatConsolidatedDlg;
class CSessionEvent;
class wxButton;
class wxListEvent;
class wxStaticText;
struct CConversationWindows;

// One conversation of the grouped window.
class CConsolidatedChatEntry
{
public:
    CConsolidatedChatEntry(const ContactPtr& contact, std::unique_ptr<CConversationModel> model,
                           CChatTextCtrl* display);
    // The whiteboard window goes with the conversation; the display is the window tree's.
    ~CConsolidatedChatEntry();

    const ContactPtr& GetContact() const { return m_Contact; }
    CConversationModel& GetModel() const { return *m_Model; }
    CChatTextCtrl* GetDisplay() const { return m_Display; }

    ContactPtr m_Contact;
    std::unique_ptr<CConversationModel> m_Model;
    // A child of the display panel; shown only while the conversation is current.
    CChatTextCtrl* m_Display = nullptr;
    // Field 0 of the status bar while the conversation is current.
    wxString m_StatusText;
    CWhiteboardSlot m_Whiteboard;
    // The recent lines loaded at the top of the display (left out when it is saved).
    int m_RecentLength = 0;
};

class CChatConsolidatedDlg : public CChatBaseDlg
{
public:
    static constexpr int SplitterMinimumPane = 73;
    static constexpr int SplitterMinimumPaneWithoutIcon = 28;
    // The frame starts as wide as the list plus this, and this high.
    static constexpr int ExtraWidth = 320;
    // Room for a dozen lines of the current conversation.
    static constexpr int InitialHeight = 440;
    static constexpr int DisplayMargin = 10;

    CChatConsolidatedDlg();
    CChatConsolidatedDlg(CClientCore& client, wxWindow* owner);
    ~CChatConsolidatedDlg() override;
    // A window on its way out takes no more conversations: the next one opens a new window.
    bool Destroy() override;

    // CChatBaseDlg
    void SendWrapped(std::unique_ptr<CXmlNode> element, const ContactPtr& contact) override;
    bool IsPrivate() const override { return true; }
    void OnUrl(wxTextUrlEvent& event) override;
    void CopySelection(wxMouseEvent& event) override;
    ContactPtr GetCurrentContact() const override;
    // "ret" and "leave" to every conversation, anything else to the current one.
    void SendConvStat(const std::string& value) override;
    CChatTextCtrl* GetCurrentDisplay() const override;

    // ---- conversations ----
    // The conversation with the contact, made when there is none and the user id is a contact's;
    // null for 0 and for strangers to the contact list.
    CConsolidatedChatEntry* GetEntry(std::int32_t contactId);
    // The conversation when it exists; never makes one.
    CConsolidatedChatEntry* FindEntry(std::int32_t contactId) const;
    CConsolidatedChatEntry* GetCurrentEntry() const;
    std::size_t CountEntries() const { return m_Entries.size(); }
    long FindListIndex(std::int32_t contactId) const;
    bool HasConversation(std::int32_t contactId) const { return FindListIndex(contactId) != -1; }
    long AddListItem(const ContactPtr& contact);
    bool IsCurrentConversation(std::int32_t contactId) const;
    // Makes the conversation current (null: the current one again) and refreshes what shows it.
    CConsolidatedChatEntry* ActivateEntry(CConsolidatedChatEntry* entry);
    // Closes the current conversation; the last one closes the window.
    void CloseTab();
    // Escape and Delete by the "Keys Preferences"; true when the key did something.
    bool HandleCommandKey(int code, bool control, bool fromList);

    // ---- messages ----
    // Sends a typed text to the contact's conversation with every check; false (the reason in
    // the conversation's status text) when it was not sent.
    bool SendText(const std::string& text, const ContactPtr& contact);
    void SendConvStatTo(CConsolidatedChatEntry* entry, const std::string& value);
    void SendConvStatToAll(const std::string& value);
    // A message arrived for the conversation: it moves to the top and "&Roll" hears of it.
    void OnMessageArrived(CConsolidatedChatEntry* entry);
    // After an answer (or Enter on an empty input): on to the next waiting conversation.
    void RollToNext(CConsolidatedChatEntry* entry);
    void UpdateSendingLine(CConsolidatedChatEntry* entry, bool inputEmpty);
    // The contact's presence changed (showLine: write the presence line) or is shown again.
    void UpdateContactPresence(const ContactPtr& contact, bool showLine);
    void RequestIconTimestampOnce(CConsolidatedChatEntry* entry);
    IConversationWhiteboard* GetWhiteboard(CConsolidatedChatEntry* entry);

    // ---- window ----
    // "&Roll" into the chat preferences, saved at once.
    void SavePreferences();
    void RebuildImageList();
    CChatConsolidatedListCtrl* GetList() const { return m_List; }
    wxStaticText* GetSendingLine() const { return m_SendingLine; }
    wxButton* GetSendButton() const { return m_SendButton; }
    const CRollQueue& GetRoll() const { return m_Roll; }

protected:
    void OnTypingTimer() override;
    // A conversation that is not current keeps its recent length in its entry.
    void OnDisplayTrimmed(CChatTextCtrl& display, long removed) override;

private:
    void BuildMenus();
    void BuildControls();
    void Unregister();
    CChatTextCtrl* MakeDisplay();
    void ShowDisplayOf(CConsolidatedChatEntry* entry);
    // The list selected another line: it becomes the current conversation.
    void SwitchTo(long index, bool chosen);
    void SelectIndex(long index);
    void StopTypingOnSwitch();
    void RefreshTitle();
    void ShowEntryStatus(CConsolidatedChatEntry& entry);
    void SetEntryStatus(CConsolidatedChatEntry& entry, const wxString& text);
    void UpdateConnectionIcon(CConsolidatedChatEntry& entry);
    void NotifyMessageArrived(CConsolidatedChatEntry& entry);
    bool IsInputEmpty() const;
    void ClearInput();
    bool SwitchByAtSign(const std::string& text, bool byPrefix);
    void Apply(CConsolidatedChatEntry& entry, CConversationEffects effects, ELogDirection direction);
    void RefreshMenus();
    void RemoveEntry(std::int32_t contactId);

    void OnInputChanged(wxCommandEvent& event);
    void OnChar(wxKeyEvent& event);
    void OnSend(wxCommandEvent& event);
    void OnClose(wxCloseEvent& event);
    void OnCloseTab(wxCommandEvent& event);
    void OnMenuOpen(wxMenuEvent& event);
    void OnWhiteboard(wxCommandEvent& event);
    void OnBuzz(wxCommandEvent& event);
    void OnSave(wxCommandEvent& event);
    void OnRoll(wxCommandEvent& event);
    void OnExplainGroupedView(wxCommandEvent& event);
    void OnContextCommand(wxCommandEvent& event);
    void OnListItemFocused(wxListEvent& event);
    void OnListItemSelected(wxListEvent& event);
    void OnListRightClick(wxListEvent& event);
    void OnListItemActivated(wxListEvent& event);
    void OnListKeyDown(wxListEvent& event);
    void OnXmlMessage(CSessionEvent& event);
    void OnPeerConnected(CSessionEvent& event);
    void OnPeerDisconnected(wxCommandEvent& event);
    void OnPeerConnectFailed(wxCommandEvent& event);
    void OnOfflineSendResult(CSessionEvent& event);
    void OnContactChanged(CSessionEvent& event);
    void OnShowPending(CSessionEvent& event);
    void OnRefreshMenu(CSessionEvent& event);

    std::unordered_map<std::int32_t, std::unique_ptr<CConsolidatedChatEntry>> m_Entries;
    CRollQueue m_Roll;
    CChatConsolidatedListCtrl* m_List = nullptr;
    wxWindow* m_DisplayPanel = nullptr;
    wxStaticText* m_SendingLine = nullptr;
    wxButton* m_SendButton = nullptr;
    bool m_Registered = false;

    wxDECLARE_DYNAMIC_CLASS(CChatConsolidatedDlg);
};

// The account's grouped window, or null.
CChatConsolidatedDlg* FindGroupedWindow(const CClientCore& client);
// EVT_CONV_REFRESH_MENU to the grouped window of every account (the voice state changed).
void PostGroupedMenuRefresh();
// Finds or makes the window and the contact's conversation as the facade's m_Open does: `isNew`
// tells a conversation made now, and nothing is queued to it. `activate`: the user asked for
// it (connect, bring forward, make it current, tell the contact). Null without a contact.
CChatConsolidatedDlg* FindOrCreateGroupedConversation(CClientCore& client, const ContactPtr& contact, bool show,
                                                      bool activate, wxWindow* owner, bool& isNew);
// The same for callers outside the facade (the "@name" switch): a new conversation also gets
// its EVT_CONV_SHOW_PENDING.
CChatConsolidatedDlg* OpenGroupedConversation(CClientCore* client, const ContactPtr& contact, bool show, bool activate,
                                              wxWindow* owner);

// The grouped window's part of the facade, and its installation with the mass message and the
// interface wizard of the contact list's window services.
CConversationWindows MakeGroupedConversationWindows();
void InstallGroupedConversations();
