#pragma once
// CChatRoomListDlg: the "%s's Conferences" frame. It asks one contact for the conferences the
// user may join, shows the answer (CChatRoomListModel) and, on the user's choice, asks that
// contact for an invitation, which then arrives as an automatic one and is taken without asking.
// At most one frame per account and contact (the conference registry's list windows); the
// answer time-out runs on a conversation timer (ChatWindowPlatform.h), so tests tick it by hand.
// Main thread only.
#include "conversations/ChatRoomListModel.h"
#include "session/Contact.h"

#include <wx/frame.h>

#include <memory>

class CClientCore;
class CConversationTimer;
class CSessionEvent;
class wxButton;
class wxListBox;
class wxStaticText;

class CChatRoomListDlg : public wxFrame
{
public:
    // Administrator feature bit: joining conferences.
    static constexpr int JoinFeatureBit = 28;

    // Raises the account's frame for the contact, or makes one and asks the contact; null (after
    // the "Feature Disabled" box) when the administrator switched joining conferences off.
    static CChatRoomListDlg* Open(CClientCore& client, const ContactPtr& contact, wxWindow* parent);

    CChatRoomListDlg(CClientCore& client, const ContactPtr& contact, wxWindow* parent);
    ~CChatRoomListDlg() override;

    const CChatRoomListModel& GetModel() const { return m_Model; }
    wxListBox* GetList() const { return m_List; }
    wxButton* GetRequestButton() const { return m_Request; }
    wxStaticText* GetText() const { return m_Text; }
    CConversationTimer* GetTimer() const { return m_Timer.get(); }

private:
    void Refresh();
    void OnTimeout();
    void OnXmlMessage(CSessionEvent& event);
    void OnRequestInvitation(wxCommandEvent& event);

    CClientCore& m_Client;
    std::int32_t m_AccountId;
    ContactPtr m_Contact;
    CChatRoomListModel m_Model;
    std::unique_ptr<CConversationTimer> m_Timer;
    wxStaticText* m_Text = nullptr;
    wxListBox* m_List = nullptr;
    wxButton* m_Request = nullptr;
};
