#pragma once
// CVoiceChatDlg: "Voice Chat with <alias>", the window of one call (the session's call window,
// VoiceServices.h). It shows where the call stands, the connection type, the bitrate and traffic
// figures and two level meters; it lets the user change the encoding settings, volumes and mutes
// during the call, hang up, call back after the end and read the voice help; at the end it says
// why the call ended. It keeps its session until it is destroyed, and may be destroyed only
// once the call has ended: before that, closing hides it. Main thread only.
#include "core/PersistentFrame.h"
#include "session/Contact.h"
#include "voice/VoiceServices.h"

#include <memory>
#include <string>

class CClientCore;
class wxCloseEvent;
class wxCommandEvent;
class wxScrollEvent;

class CVoiceChatDlg : public CPersistentFrame, public CVoiceCallWindow
{
public:
    // Hidden; the holder shows it when the account's "ShowInfoSettings" is on.
    CVoiceChatDlg(wxWindow* parent, CClientCore& account, std::shared_ptr<CVoiceChatSession> session);
    ~CVoiceChatDlg() override;

    // ---- CVoiceCallWindow ----
    wxEvtHandler* GetNoticeHandler() override { return this; }
    void ShowAndRaise() override;
    void OnCallEndedWith(const std::string& status) override;

    // The end of the call, once: the settings go back into the account's voice preferences, the
    // controls are locked, "&Call Back" is offered and the status says why it ended.
    void OnCallEnded();
    // Sliders, check boxes, connection type and encryption picture from the session.
    void RefreshCallControls();
    void EnableCallControls(bool enable);

    wxString GetStatus() const;
    bool IsEnded() const { return m_Ended; }
    const std::shared_ptr<CVoiceChatSession>& GetSession() const { return m_Session; }

private:
    void SetStatus(const wxString& status);
    void OnNotice(wxCommandEvent& event);
    void RefreshStatistics();
    void OnHangUp(wxCommandEvent& event);
    void OnHide(wxCommandEvent& event);
    void OnCallBack(wxCommandEvent& event);
    void OnClose(wxCloseEvent& event);
    void OnSettingsScroll(wxScrollEvent& event);
    void OnVolume(wxCommandEvent& event);
    void OnVbr(wxCommandEvent& event);
    void OnForce(wxCommandEvent& event);
    void OnMute(wxCommandEvent& event);
    void OnVoiceHelp(wxCommandEvent& event);
    // The session's account (the window goes with the account's main window).
    CClientCore* FindAccount() const;
    wxWindow* MainWindow() const;

    std::shared_ptr<CVoiceChatSession> m_Session;
    ContactPtr m_Contact;
    bool m_Ended = false;
};

// The call window seam filled with CVoiceChatDlg.
void InstallVoiceCallWindow(CVoiceServices& services);
