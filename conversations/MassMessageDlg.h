#pragma once
// CMassMessageDlg: the Mass Message window of an account. The user picks groups and contacts,
// the presences that receive it, and types one text; "&Send Message" sends each recipient an
// ordinary conversation message ("ConvMsg" with an empty "Number", which marks a mass message)
// through the account's send path, where a contact without a direct connection gets it relayed
// by the server, and writes it into that contact's conversation log. Who receives it and what
// each one gets is MassMessage.h's; the window shows the boxes.
//
// One window per account, in a registry by the account's user id; its lists are filled once. The
// administrator can switch the feature off (bit 31): then only "Feature Disabled" is shown. The
// window belongs to the window that opened it and goes with it (at the latest with the account's
// main window at log-off). Main thread only.
#include "core/PersistentFrame.h"

#include <cstdint>

class CChatTextCtrl;
class CClientCore;
class wxButton;
class wxCheckBox;
class wxListBox;

class CMassMessageDlg : public CPersistentFrame
{
public:
    CMassMessageDlg(CClientCore& client, wxWindow* parent);
    ~CMassMessageDlg() override;
    // Leaves the registry at once: a ShowMassMessageDlg before the deletion makes a new window.
    bool Destroy() override;

    static CMassMessageDlg* Find(std::int32_t accountId);

    CChatTextCtrl* GetMessageCtrl() const { return m_Message; }
    wxListBox* GetGroupList() const { return m_Groups; }
    wxListBox* GetContactList() const { return m_Contacts; }
    wxButton* GetSendButton() const { return m_SendButton; }
    wxCheckBox* GetPresenceBox(int id) const;

private:
    void FillLists();
    void ApplyTextStyle();
    void OnTextChanged(wxCommandEvent& event);
    void OnChar(wxKeyEvent& event);
    void OnSend(wxCommandEvent& event);
    void Send();
    void Unregister();

    CClientCore* m_Client;
    // The message as typed (macros replaced as they are typed).
    wxString m_Text;
    CChatTextCtrl* m_Message = nullptr;
    wxListBox* m_Groups = nullptr;
    wxListBox* m_Contacts = nullptr;
    wxButton* m_SendButton = nullptr;
};

// Shows the account's Mass Message window, making it when there is none, restored and raised.
// Nothing for a null account; the "Feature Disabled" box and no window when the administrator
// switched mass messages off. Returns the window.
CMassMessageDlg* ShowMassMessageDlg(CClientCore* client, wxWindow* parent);
