#pragma once
// CVoiceInvitationDlg: "Voice Invitation", the callee's answer to a contact's call request. It
// names the caller and the time and offers "&Accept" and "&Decline"; declining, Escape and every
// other way of closing it refuse the call ("No"). It rings (the "VoiceChatInvitation" alert sound)
// every 8 seconds while it is open, when the sound played the first time. With "AutoAccept" on
// it answers a contact of the list at once without showing itself; a temporary contact (not on
// the list) sees the window like everybody without "AutoAccept". Main thread only.
#include "core/FlashingFrame.h"
#include "session/Contact.h"

#include <memory>
#include <string>

class CClientCore;
class CConversationTimer;
struct CVoiceServices;
class wxCloseEvent;
class wxCommandEvent;

class CVoiceInvitationDlg : public CFlashingFrame
{
public:
    // Makes the window for a request the callee may take; it either answers at once (and is
    // gone: null) or tells the main window and shows itself as the chat preferences say.
    static CVoiceInvitationDlg* Open(CClientCore& account, const ContactPtr& caller, const std::string& callId,
                                     int mode, wxWindow* parent);

    CVoiceInvitationDlg(wxWindow* parent, CClientCore& account, const ContactPtr& caller, const std::string& callId,
                        int mode);
    ~CVoiceInvitationDlg() override;

    wxIconBundle GetFlashIcons() const override;
    wxIconBundle GetNormalIcons() const override;

    const std::string& GetCallId() const { return m_CallId; }
    // The ring's timer; null when the first sound did not play.
    CConversationTimer* GetRingTimer() const { return m_RingTimer.get(); }
    // Answers "Yes", takes the call and goes (without a refusal).
    void Accept();

private:
    void OnAccept(wxCommandEvent& event);
    void OnCloseWindow(wxCloseEvent& event);

    CClientCore& m_Account;
    ContactPtr m_Caller;
    std::string m_CallId;
    int m_Mode;
    std::unique_ptr<CConversationTimer> m_RingTimer;
    bool m_Answered = false;
};

// The invitation seam filled with CVoiceInvitationDlg.
void InstallVoiceInvitationWindow(CVoiceServices& services);
