/*
 * Shows an incoming call request, rings for it and sends exactly one answer. Open builds the
 * window and either accepts at once or presents it. The Accept button leads to Accept, while
 * refusals are sent from OnCloseWindow; m_Answered is shared by both so that the first answer
 * wins. Both paths stop the ring, save the position and destroy the window.
 */
#include "voice/VoiceInvitationDlg.h"

#include "contacts/PresenceWindowSupport.h"
#include "conversations/ChatWindowPlatform.h"
#include "core/AlertsPreferences.h"
#include "core/SharedHandlers.h"
#include "layouts/VoiceLayouts.h"
#include "session/ClientCore.h"
#include "session/ServerSession.h"
#include "voice/VoiceInvitation.h"
#include "voice/VoiceServices.h"

#include <wx/intl.h>
#include <wx/panel.h>
#include <wx/sizer.h>

namespace {

constexpr char kWindowName[] = "_VoiceInvitation";
constexpr int kRingMilliseconds = 8000;

} // namespace

CVoiceInvitationDlg* CVoiceInvitationDlg::Open(CClientCore& account, const ContactPtr& caller,
                                               const std::string& callId, int mode, wxWindow* parent)
{
    // The constructor already tries the ring sound, so this happens even for a call that is
    // accepted at once below.
    auto* frame = new CVoiceInvitationDlg(parent, account, caller, callId, mode);
    if (caller && ShouldAutoAcceptVoice(account, *caller)) {
        frame->Hide();
        frame->Accept();
        // Accept has called Destroy on the frame, so its pointer must not reach the caller.
        return nullptr;
    }
    // The window played its first sound already.
    PresentRequestWindow(*frame, account, ALERT_VOICE_CHAT_INVITATION, false);
    return frame;
}

CVoiceInvitationDlg::CVoiceInvitationDlg(wxWindow* parent, CClientCore& account, const ContactPtr& caller,
                                         const std::string& callId, int mode)
    : m_Account(account), m_Caller(caller), m_CallId(callId), m_Mode(mode)
{
    Create(account.GetUserId(), kWindowName, parent, wxID_ANY,
           _("Voice Invitation") + wxString::FromUTF8(account.FormatAccountSuffix()), wxDefaultPosition,
           wxDefaultSize, wxCAPTION | wxSYSTEM_MENU | wxMINIMIZE_BOX | wxCLOSE_BOX | wxTAB_TRAVERSAL, kWindowName);
    auto* panel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER);
    // A null caller is allowed here and shows an empty name.
    VoiceInvitationDlgLayout(panel, wxString::FromUTF8(caller ? caller->GetAlias() : std::string()),
                             wxString::FromUTF8(FormatLongTime(ChatNow(), false)));
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(panel, 1, wxEXPAND);
    SetSizerAndFit(sizer);
    CentreOnScreen();
    RestorePosition(false, false);
    SetIcons(GetNormalIcons());
    if (wxWindow* accept = FindWindow(ID_VOICE_INVITE_ACCEPT))
        accept->SetFocus();

    Bind(wxEVT_BUTTON, &CVoiceInvitationDlg::OnAccept, this, ID_VOICE_INVITE_ACCEPT);
    // Declining has no answer of its own here: the "No" goes out from OnCloseWindow.
    Bind(wxEVT_BUTTON, &OnCloseCommand, ID_VOICE_INVITE_DECLINE);
    Bind(wxEVT_CLOSE_WINDOW, &CVoiceInvitationDlg::OnCloseWindow, this);
    Bind(wxEVT_CHAR_HOOK, &OnCharHook);

    // It rings on only when the first ring was heard (the sound is on and not held back).
    if (PlayAlertSound(ALERT_VOICE_CHAT_INVITATION)) {
        // The callback uses this window, so the timer must not outlive it; Accept, OnCloseWindow
        // and the destructor each stop it.
        m_RingTimer = MakeChatTimer([this] { PlayAlertSound(ALERT_VOICE_CHAT_INVITATION); });
        m_RingTimer->Start(kRingMilliseconds, false);
    }
}

// Covers a window deleted without passing through Accept or OnCloseWindow, for example together
// with its parent.
CVoiceInvitationDlg::~CVoiceInvitationDlg()
{
    if (m_RingTimer)
        m_RingTimer->Stop();
}

wxIconBundle CVoiceInvitationDlg::GetFlashIcons() const
{
    return m_Account.GetPreferences().m_Theme.GetVoiceTwoIcons();
}

wxIconBundle CVoiceInvitationDlg::GetNormalIcons() const
{
    return m_Account.GetPreferences().m_Theme.GetVoiceIcons();
}

void CVoiceInvitationDlg::Accept()
{
    if (m_Answered)
        return;
    // Set before anything is sent. wxWidgets deletes a top-level window only later, so another
    // click or close event could still arrive and would otherwise answer again.
    m_Answered = true;
    if (m_RingTimer)
        m_RingTimer->Stop();
    // The result is not used: the window goes even when the caller was told "Busy".
    AcceptVoiceInvitation(m_Account, m_Caller, m_CallId, m_Mode);
    SavePosition();
    // Destroy sends no close event, unlike Close, so OnCloseWindow does not run for an accepted
    // call.
    Destroy();
}

void CVoiceInvitationDlg::OnAccept(wxCommandEvent& /*event*/)
{
    Accept();
}

// The close is never vetoed: the window goes whether or not an answer was still due.
void CVoiceInvitationDlg::OnCloseWindow(wxCloseEvent& /*event*/)
{
    if (!m_Answered) {
        m_Answered = true;
        DeclineVoiceInvitation(m_Account, m_Caller, m_CallId);
    }
    if (m_RingTimer)
        m_RingTimer->Stop();
    SavePosition();
    Destroy();
}

void InstallVoiceInvitationWindow(CVoiceServices& services)
{
    services.m_OpenInvitationWindow = [](wxEvtHandler* /*statusWindow*/, CClientCore& account,
                                         const ContactPtr& caller, const std::string& callId, int mode) {
        // The cast gives null when the session has no main frame that is a window; the invitation
        // then has no parent.
        CVoiceInvitationDlg::Open(account, caller, callId, mode, dynamic_cast<wxWindow*>(GetSessionMainFrame(&account)));
    };
}
