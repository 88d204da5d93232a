#pragma once
// CChatBaseDlg: what every conversation window shares (single, grouped and conference windows).
// It is an attention-flashing frame of one account with a client panel, the conversation status
// bar, a tool bar and the Edit menu; it writes message and notice lines into conversation
// displays, hands out sender-name colours, raises the alerts of incoming messages and "BUZZ!",
// runs the "looking elsewhere" notices, carries the commands that every conversation window
// offers, adds unknown senders to the contact list (request 1090) or fetches a stranger's
// information (request 1120), saves a conversation and shows the contact icon.
//
// The protocol of a conversation is CConversationModel; a window keeps no copy of it. The
// subclasses say what differs: how a status notice goes, whether the window is one-to-one, who
// the current contact is. Windows of other folders are reached through CContactWindowServices
// and CConversationWindowServices; timers, clock and boxes through CChatWindowPlatform.
//
// The window holds the account's CClientCore and is destroyed with the account's windows at
// log-off, never later. Main thread only.
#include "contacts/AddContactExchange.h"
#include "contacts/ContactInfoExchange.h"
#include "conversations/ChatWindowPlatform.h"
#include "conversations/ConversationLog.h"
#include "conversations/ConversationModel.h"
#include "conversations/ConversationWindowServices.h"
#include "conversations/NameColour.h"
#include "core/FlashingFrame.h"

#include <wx/weakref.h>

#include <memory>
#include <string>
#include <vector>

class CChatStatusBar;
class CChatTextCtrl;
class CClientCore;
class wxMenuBar;
class wxPanel;
class wxTextCtrl;
class wxTextUrlEvent;
struct OfflineSendResult;

class CFontPreferences;
class CKeysPreferences;
struct CSendKeys;

// The keys that send a message by the "Keys Preferences".
CSendKeys SendKeysOf(const CKeysPreferences& keys);

// A conversation's whiteboard, made on first use; the window may close it at any time, and then
// it is forgotten.
struct CWhiteboardSlot
{
    IConversationWhiteboard* m_Whiteboard = nullptr;
    wxWeakRef<wxTopLevelWindow> m_Window;

    // The whiteboard while its window lives; null otherwise.
    IConversationWhiteboard* Get();
    // Destroys the whiteboard's window (the conversation ends).
    void Destroy();
};

// An input box's typing style: the "to others" message style of the font preferences on their
// background; a box holding at most one character takes it for that character too.
void ResetChatInputStyle(wxTextCtrl& input, CFontPreferences& fonts);

class CChatBaseDlg : public CFlashingFrame, public IWhiteboardOwner
{
public:
    static constexpr int TypingTimerMs = 800;
    static constexpr int LeaveTimerMs = 800;
    // The Actions menu's fixed items (separators included) before the "Add %s" items.
    static constexpr int ActionsFixedItems = 15;
    // What a conversation display keeps (the logs keep everything): a message longer than
    // MaxShownMessageBytes is shown cut with a marker, and past MaxShownCharacters or
    // MaxShownLines the oldest lines go until the display is back within nine tenths of both.
    // Each keeps a peer's flood from costing the window more than a moment per message.
    static constexpr std::size_t MaxShownMessageBytes = 16384;
    static constexpr long MaxShownCharacters = 1048576;
    static constexpr int MaxShownLines = 5000;

    CChatBaseDlg();
    // windowName: "_AllChats" (grouped), "_ChatRooms" (conferences), the contact's username
    // (single windows); owner: the account's main window.
    CChatBaseDlg(CClientCore& client, const wxString& windowName, wxWindow* owner);
    ~CChatBaseDlg() override;
    bool Create(CClientCore& client, const wxString& windowName, wxWindow* owner);

    wxIconBundle GetFlashIcons() const override;
    wxIconBundle GetNormalIcons() const override;

    // ---- what the subclasses supply ----
    // IWhiteboardOwner::SendWrapped: a whiteboard command for the window's peers.
    virtual bool IsPrivate() const = 0;
    // Hands dropped files to the file sender for the current contact; false without one.
    virtual bool SendDroppedFiles(const std::vector<std::string>& files);
    virtual bool IsUrlHistoryEnabled(bool incoming) const;
    virtual void OnUrl(wxTextUrlEvent& event);
    // The left button was released over the display.
    virtual void CopySelection(wxMouseEvent& event) = 0;
    virtual ContactPtr GetCurrentContact() const = 0;
    virtual void SendConvStat(const std::string& value) = 0;
    virtual void AlertBuzz(const ContactPtr& contact);
    virtual void PlaySentSound();
    virtual void PlayReceivedSound();
    // The display of the current conversation (null: none).
    virtual CChatTextCtrl* GetCurrentDisplay() const = 0;

    CClientCore& GetClient() const { return *m_Client; }
    wxWindow* GetOwner() const { return m_Owner; }
    wxPanel* GetPanel() const { return m_Panel; }
    CChatStatusBar* GetChatStatusBar() const { return m_StatusBar; }
    CChatTextCtrl* GetInputCtrl() const { return m_Input; }
    const std::vector<std::string>& GetUnknownSenders() const { return m_UnknownSenders; }
    bool AreMacrosDisabled() const { return m_MacrosDisabled; }
    int GetRecentLength() const { return m_RecentLength; }
    // An exchange with the server (adding a contact, fetching information) runs.
    bool IsContactRequestRunning() const;

    // ---- input and menus ----
    void ResetInputStyle();
    void UpdateMenus(wxMenuBar* menuBar);
    void RebuildToolbar();
    void InsertMassMessageItem();
    void InsertEditMenu(wxMenuBar* menuBar);
    bool ConfirmPasswordSend(const std::string& text);
    wxTextCtrl* GetFocusedTextCtrl() const;
    void CopySelectionToClipboard(wxTextCtrl& control);
    void AutoCopySelection(wxTextCtrl& control);

    // ---- lines ----
    // A model's line, in the styles of its kind; nameColour: conferences' sender colour. The
    // display then keeps within its bounds (see MaxShownMessageBytes).
    wxString AppendMessageLine(CChatTextCtrl& display, const CConversationLine& line,
                               const wxColour& nameColour = wxNullColour);
    void AddNotice(CChatTextCtrl& display, const wxString& text, bool flash);
    void LoadRecentConversation(CChatTextCtrl& display, const std::string& path);
    wxColour NextNameColour();

    // ---- alerts ----
    void ShowMessagePopup(const wxString& text, const ContactPtr& contact, bool newConversation, bool force);

    // ---- contacts, logs, files ----
    void AddContactByName(const std::string& username);
    void RememberUnknownSender(const std::string& username);
    void EnableContactMenu(bool enable);
    // Request 1120 for a participant who is not on the contact list; false when it cannot start.
    bool RequestContactInformation(const std::string& username);
    wxString FormatOfflineResult(const OfflineSendResult& result) const;
    void SaveConversation(CChatTextCtrl& display, const ContactPtr& contact);
    void HandleUrlMouse(CChatTextCtrl& display, wxTextUrlEvent& event);
    void SetContactIcon(const wxImage& image);
    void OnClearContactIcon(wxCommandEvent& event);
    // The control in the icon pane (null without pane or icon).
    wxWindow* GetContactIconControl() const { return m_IconControl; }

    // ---- typing notices ----
    // When "typ" went out: "styp", and the typing timer stops.
    void StopTypingNotice();

    // The status text of a new one-to-one conversation: the contact's local time when its UTC
    // offset is known, else that it is not available (or that the system contact cannot be
    // messaged).
    static wxString FormatLocalTimeStatus(const CContact& contact);

protected:
    // The typing notices go out above this many characters (the grouped window: 1).
    void SetTypingThreshold(std::size_t characters) { m_Typing = CTypingNotices(characters); }
    // Chat input box of the window (the subclass creates it).
    void SetInputCtrl(CChatTextCtrl* input) { m_Input = input; }
    // The conversation display filling `displayPane` and the input box filling `inputPane`, in the
    // font preferences' background and the chat preferences' alignment; the input box becomes the
    // window's, the display is returned.
    CChatTextCtrl* CreateTextControls(wxWindow* displayPane, wxWindow* inputPane);
    void FocusInput();
    // Removes the icon pane (the contact-icon preference or the administrator turned icons off).
    void RemoveIconPane();
    wxWindow* GetIconPane() const;
    // The typing timer ticked (the subclass's rule).
    virtual void OnTypingTimer() {}

    // A conversation model's environment for the contact in this window: the window's clock and
    // send path, its "&Disable Macros".
    CConversationEnvironment MakeChatEnvironment(const ContactPtr& contact);
    // Files dropped on the window go to SendDroppedFiles.
    void InstallFileDropTarget();
    // Macros and variables in the input box replaced as the user types (unless disabled).
    void ExpandInputMacros(const CContact* contact);
    // The Conversation menu's items that depend on the conversation shown, then UpdateMenus.
    void UpdateConversationMenus(const CChatTextCtrl& display, const CContact& contact,
                                 IConversationWhiteboard* whiteboard);

    // The conversation's whiteboard, made hidden when there is none; `contact` is null for a
    // conference's board.
    IConversationWhiteboard* GetWhiteboard(CWhiteboardSlot& slot, const ContactPtr& contact, const std::string& title);
    // The checks before a typed text goes (the password question included): true with the text
    // as it goes out; false with the reason (empty for an empty text).
    bool CheckBeforeSending(CConversationModel& model, const std::string& text, std::string& outgoing,
                            wxString& refusal);
    // The typing timer ticked: "styp" once the user paused long enough.
    void StopTypingAfterPause();
    // The contact an "@name" text names, when on the contact list: the whole display name, or
    // (byPrefix) the only one that begins so. Null otherwise, with the reason for a whole name
    // in `refusal`.
    ContactPtr FindAtSignContact(const std::string& text, bool byPrefix, wxString& refusal) const;

    // ---- carrying out a conversation model's effects ----
    // What every one-to-one window does alike: the line in `display`, the log entry, the URL
    // history, the sound, the pop-up, the unknown sender, going online, the contact-icon
    // preference and the icon pane. The rest (flashing, the typing state, the status text, the
    // whiteboard, icons offered or changed) is the window's own.
    void ApplyCommonEffects(const CConversationEffects& effects, const ContactPtr& contact, CChatTextCtrl& display,
                            ELogDirection direction);
    // A received icon: decoded (one that does not decode is ignored: nothing to do), the user
    // asked when the model says so, the answer handed to the model and the picture written into
    // the icon store when the model names a file. Returns what the model says to do next.
    CConversationEffects ResolveIconOffer(CConversationModel& model, const CIconOffer& offer);
    // A log that could not be written is told in the status line (ConversationLog.h).
    void ShowLogFailure(const std::string& failure);
    // The oldest `removed` characters of the display went: what counts as loaded recent text
    // shrinks with them.
    virtual void OnDisplayTrimmed(CChatTextCtrl& display, long removed);
    // How an incoming element is logged: the auto response is the user's own answer.
    static ELogDirection IncomingLogDirection(const CXmlNode& root);

    CClientCore* m_Client = nullptr;
    wxWeakRef<wxWindow> m_Owner;
    wxPanel* m_Panel = nullptr;
    CChatStatusBar* m_StatusBar = nullptr;
    CChatTextCtrl* m_Input = nullptr;
    std::unique_ptr<CConversationTimer> m_TypingTimer;
    std::unique_ptr<CConversationTimer> m_LeaveTimer;
    CTypingNotices m_Typing{0};
    std::vector<std::string> m_UnknownSenders;
    std::string m_AddName;
    std::string m_AddGroupName;
    std::int32_t m_AddGroupIndex = 0;
    std::vector<std::string> m_ConferenceNames;
    CNameColourPicker m_NameColours;
    int m_RecentLength = 0;
    bool m_CloseShortcutFlag = false;
    bool m_MacrosDisabled = false;

private:
    void KeepShownHistory(CChatTextCtrl& display);
    void BindCommands();
    void OnActivate(wxActivateEvent& event);
    void OnLeaveTimer();
    void OnAddResult(const CAddContactExchange::CResult& result);
    void OnInfoResult(const CContactInfoExchange::CResult& result);
    // Shows a pop-up without taking the focus, then gives this program's foreground window and
    // focus back as they were.
    void ShowPopupKeepingForeground(const ContactPtr& contact, int alert, const wxString& title,
                                    const wxString& text);
    bool RefuseWhileDetached();

    // Commands.
    void OnEditCommand(wxCommandEvent& event);
    void OnContactCommand(wxCommandEvent& event);
    void OnAccountCommand(wxCommandEvent& event);
    void OnShowStatusBar(wxCommandEvent& event);
    void OnShowToolbar(wxCommandEvent& event);
    void OnVoiceTool(wxCommandEvent& event);
    void OnInviteToConference(wxCommandEvent& event);
    void OnAddTool(wxCommandEvent& event);
    void OnAddNamed(wxCommandEvent& event);
    void OnAddUnknownSender(wxCommandEvent& event);
    void OnExplainSymbols(wxCommandEvent& event);

    void UpdateEditMenu(wxMenuBar* menuBar);
    void UpdateContactItems(wxMenuBar* menuBar);
    void UpdateUnknownSenderItems(wxMenuBar* menuBar);
    void UpdateConferenceItems(wxMenuBar* menuBar);
    void EnableItemOrTool(wxMenuBar* menuBar, int id, bool enable);

    std::unique_ptr<CAddContactExchange> m_AddExchange;
    std::unique_ptr<CContactInfoExchange> m_InfoExchange;
    wxWindow* m_IconControl = nullptr;

    wxDECLARE_ABSTRACT_CLASS(CChatBaseDlg);
};

// Whether the key pressed in one of the account's input boxes sends (or acts as the default
// button) by its "Keys Preferences".
bool IsSendKeyEvent(const CClientCore& account, const wxKeyEvent& event);
// Writes a display's text to the file (appended, or in place of what it held) in UTF-8 with each
// line ending in CR LF; false when the file could not be opened or written.
bool WriteDisplayText(const wxString& path, wxString text, bool append);
