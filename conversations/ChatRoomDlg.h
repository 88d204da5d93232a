#pragma once
// CChatRoomDlg: the window of one conference for one account. It shows the participant list, the
// conversation display and the input box, and it owns the room's CConferenceModel, which holds
// the participants and carries out the protocol; the window only forwards. What the user does
// goes to the model, every queued event goes through HandleConferenceEvent, and the effects that
// come back are carried out in order (Apply).
//
// The window enters the conference registry (ConferenceRegistry.h) through a CConferenceRoom
// of its own once its model is open, and leaves it when it goes: Destroy first tells the host
// and the invitees that the account leaves (the model's Leave), while the account still exists.
// All conference windows share the remembered position "_ChatRooms". Main thread only.
#include "conversations/ChatBaseDlg.h"
#include "conversations/ConferenceSeams.h"

#include <wx/weakref.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CSessionEvent;
class wxButton;
class wxListCtrl;
class wxListEvent;
class wxMenu;
class wxMenuEvent;

class CChatRoomDlg : public CChatBaseDlg
{
public:
    // The participant pane shows the first three columns whole (Name, Status, #), and the
    // conversation beside it room for a line of text.
    static constexpr int InitialWidth = 640;
    static constexpr int InitialHeight = 440;
    static constexpr int ParticipantPaneWidth = 156;

    // Opens the model as the opening says (the creator's window, or a guest's waiting for its
    // host) and registers the window. It is not shown yet.
    CChatRoomDlg(CClientCore& client, const CConferenceOpening& opening, wxWindow* owner);
    ~CChatRoomDlg() override;
    bool Destroy() override;
    // Menu items' help texts stay out of the status bar, which holds the conference's own texts.
    void DoGiveHelp(const wxString&, bool) override {}

    // CChatBaseDlg
    wxIconBundle GetNormalIcons() const override;
    // A command drawn on the conference whiteboard goes up to the host.
    void SendWrapped(std::unique_ptr<CXmlNode> element, const ContactPtr& contact) override;
    bool IsPrivate() const override { return false; }
    // As the base's, but a clicked URL goes into the history with the room name as comment.
    void OnUrl(wxTextUrlEvent& event) override;
    void CopySelection(wxMouseEvent& event) override;
    // The contact of the first participant row that is focused or selected (temporary contacts
    // included); null without one.
    ContactPtr GetCurrentContact() const override;
    // Conferences send no typing or presence notices.
    void SendConvStat(const std::string&) override {}
    void PlayReceivedSound() override;
    CChatTextCtrl* GetCurrentDisplay() const override { return m_Display; }

    CConferenceModel& GetModel() const { return *m_Model; }
    CConferenceRoom& GetRoom();
    CChatTextCtrl* GetDisplay() const { return m_Display; }
    wxListCtrl* GetParticipantList() const { return m_Participants; }
    wxButton* GetSendButton() const { return m_SendButton; }
    // The base name of the conference log, fixed at creation.
    const std::string& GetLogName() const { return m_LogName; }
    // The row of the participant; -1 when it has none.
    long FindRow(std::int32_t userId) const;

    // Carries out what the model asked for, one effect after the other.
    void Apply(const CConferenceEffects& effects);
    void InviteContacts(const std::vector<ContactPtr>& contacts);
    // The participant context menu as it pops up for the current row (the caller owns it).
    wxMenu* BuildParticipantMenu();
    // The conference's whiteboard, made (hidden) on first use; null when none can be made.
    IConversationWhiteboard* GetWhiteboard();

    // The window behind a room of the registry; null for a room that is no conference window.
    static CChatRoomDlg* FromRoom(CConferenceRoom* room);

private:
    class CRoomLink;

    void BuildMenus();
    void BuildControls();
    void BindEvents();
    // Leaves the room and the registry once: the Exit notices, the whiteboard, the position.
    void Leave();
    void WriteRow(long row, const CConferenceMember& member);
    void AddRow(const CConferenceMember& member);
    void RefreshMenus();
    void UpdateKickItem(wxMenu& menu);
    void RebuildSelfInviteItems();
    std::int32_t GetSelectedUserId() const;
    wxString GetSelectedName() const;
    void OpenConversationWith(const ContactPtr& contact);

    void OnInputChanged(wxCommandEvent& event);
    void OnChar(wxKeyEvent& event);
    void OnSend(wxCommandEvent& event);
    void OnClose(wxCloseEvent& event);
    void OnMenuOpen(wxMenuEvent& event);
    void OnViewLog(wxCommandEvent& event);
    void OnSaveLog(wxCommandEvent& event);
    void OnClear(wxCommandEvent& event);
    void OnWhiteboardMenu(wxCommandEvent& event);
    void OnViewDirectoryInfo(wxCommandEvent& event);
    void OnInvite(wxCommandEvent& event);
    void OnCleanList(wxCommandEvent& event);
    void OnKick(wxCommandEvent& event);
    void OnSelfInviteDefault(wxCommandEvent& event);
    void OnSelfInviteGroup(wxCommandEvent& event);
    void OnParticipantSelected(wxListEvent& event);
    void OnParticipantActivated(wxListEvent& event);
    void OnParticipantMenu(wxListEvent& event);
    void OnParticipantCommand(wxCommandEvent& event);

    std::unique_ptr<CRoomLink> m_Link;
    std::unique_ptr<CConferenceModel> m_Model;
    std::string m_LogName;
    std::vector<std::string> m_GroupNames;
    std::map<std::int32_t, wxColour> m_NameColours;
    wxListCtrl* m_Participants = nullptr;
    CChatTextCtrl* m_Display = nullptr;
    wxButton* m_SendButton = nullptr;
    CWhiteboardSlot m_Whiteboard;
    bool m_Registered = false;
    bool m_Left = false;
};

// The names of the account's open conferences appended to the menu as items 13000, 13001, ...
// (label and help: the room name), in registry order; the names in item order.
std::vector<std::string> AppendConferenceMenu(const CClientCore& client, wxMenu& menu);
