/*
 * Shows one call to the user and passes the user's changes on to its session. News of the call
 * arrives as notice events; OnNotice reads the current values from the session and updates the
 * controls, while sliders and check boxes write straight to the session's setters. The end can be
 * reached by the hang-up button or by several notices, and m_Ended lets its work run only once.
 * During a call, closing the window merely hides it; after the end it is destroyed, and its
 * destructor releases the session. The function at the end installs this window as the one that is
 * made for each call.
 */
#include "voice/VoiceChatDlg.h"

#include "conversations/ChatWindowPlatform.h"
#include "core/BuiltinImages.h"
#include "core/ErrorMessage.h"
#include "core/SharedHandlers.h"
#include "core/TextConversions.h"
#include "layouts/VoiceLayouts.h"
#include "session/ClientCore.h"
#include "session/ServerSession.h"
#include "voice/UdpInfoFrame.h"
#include "voice/VoiceCallStatus.h"
#include "voice/VoiceChat.h"
#include "voice/VoiceChatSession.h"
#include "voice/VoiceEvents.h"
#include "voice/VoiceSettingsHelpDlg.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/config.h>
#include <wx/gauge.h>
#include <wx/intl.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include <ctime>

namespace {

constexpr char kPositionKey[] = "_VoiceSettings_";
constexpr char kUdpInfoSetting[] = "UDPInfo";

// The controls that are locked when the call ends. Hang Up, Hide and Call Back are missing because
// OnCallEnded treats each of them differently.
const int kCallControls[] = {ID_VOICE_FORCE_ABR, ID_VOICE_MUTE_MICROPHONE, ID_VOICE_MUTE_INCOMING, ID_VOICE_VBR,
                             ID_VOICE_BITRATE,   ID_VOICE_COMPLEXITY,      ID_VOICE_FRAMES,       ID_VOICE_MY_VOLUME,
                             ID_VOICE_INCOMING_VOLUME};

// A missing contact leaves the name empty instead of failing.
wxString TitleFor(const CClientCore& account, const ContactPtr& contact)
{
    return wxString::Format(_("Voice Chat with %s"), wxString::FromUTF8(contact ? contact->GetAlias() : std::string())) +
           wxString::FromUTF8(account.FormatAccountSuffix());
}

// The gauge grows to a louder level rather than cutting it off.
void ShowLevel(wxGauge* gauge, int value)
{
    if (!gauge)
        return;
    // The range must grow before the value is set, since a gauge does not take a value beyond its
    // range. With a range of 100, a level of 130 makes the range 130, and it stays there, so a
    // later 100 no longer fills the gauge.
    if (value > gauge->GetRange())
        gauge->SetRange(value);
    gauge->SetValue(value);
}

} // namespace

// The session must not be null. The contact is read from m_Session and not from the parameter,
// which has been moved from by then; m_Session therefore has to stay declared before m_Contact.
CVoiceChatDlg::CVoiceChatDlg(wxWindow* parent, CClientCore& account, std::shared_ptr<CVoiceChatSession> session)
    : m_Session(std::move(session)), m_Contact(m_Session->GetContact())
{
    Create(account.GetUserId(), kPositionKey, parent, wxID_ANY, TitleFor(account, m_Contact), wxDefaultPosition,
           wxDefaultSize, wxCAPTION | wxSYSTEM_MENU | wxMINIMIZE_BOX | wxCLOSE_BOX | wxTAB_TRAVERSAL, kPositionKey);
    SetMenuBar(VoiceChatDlgMenuBar());
    auto* panel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER);
    VoiceChatDlgLayout(panel, GetMiscBitmap(0), true, true);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(panel, 1, wxEXPAND);
    SetSizerAndFit(sizer);
    RestorePosition(false, false);
    SetIcons(account.GetPreferences().m_Theme.GetVoiceSettingsIcons());

    Bind(EVT_VOICE_NOTICE, &CVoiceChatDlg::OnNotice, this);
    Bind(wxEVT_BUTTON, &CVoiceChatDlg::OnHangUp, this, ID_VOICE_HANG_UP);
    Bind(wxEVT_BUTTON, &CVoiceChatDlg::OnHide, this, ID_VOICE_HIDE);
    Bind(wxEVT_BUTTON, &CVoiceChatDlg::OnCallBack, this, ID_VOICE_CALL_BACK);
    Bind(wxEVT_CLOSE_WINDOW, &CVoiceChatDlg::OnClose, this);
    Bind(wxEVT_CHAR_HOOK, &OnCharHook);
    // These three are taken when the slider comes to rest, so the session gets the final value and
    // not each step of a drag.
    for (int id : {ID_VOICE_BITRATE, ID_VOICE_COMPLEXITY, ID_VOICE_FRAMES})
        Bind(wxEVT_SCROLL_CHANGED, &CVoiceChatDlg::OnSettingsScroll, this, id);
    // Every move of a volume counts, by mouse or by keyboard.
    for (int id : {ID_VOICE_MY_VOLUME, ID_VOICE_INCOMING_VOLUME})
        Bind(wxEVT_SLIDER, &CVoiceChatDlg::OnVolume, this, id);
    Bind(wxEVT_CHECKBOX, &CVoiceChatDlg::OnVbr, this, ID_VOICE_VBR);
    Bind(wxEVT_CHECKBOX, &CVoiceChatDlg::OnForce, this, ID_VOICE_FORCE_ABR);
    Bind(wxEVT_CHECKBOX, &CVoiceChatDlg::OnMute, this, ID_VOICE_MUTE_MICROPHONE);
    Bind(wxEVT_CHECKBOX, &CVoiceChatDlg::OnMute, this, ID_VOICE_MUTE_INCOMING);
    Bind(wxEVT_MENU, &CVoiceChatDlg::OnVoiceHelp, this, ID_VOICE_MENU_HELP);
    Bind(wxEVT_MENU, &OnCloseCommand, ID_VOICE_MENU_CLOSE);
    Bind(wxEVT_MENU, &OnMenuHelp, ID_MENU_HELP_SUPPORT, ID_MENU_HELP_WHATS_NEW);
    Bind(wxEVT_MENU, &OnMenuAbout, ID_MENU_ABOUT);

    // An accepted call begins in the same state as an outgoing one, so only IsCaller tells the two
    // apart.
    const bool calling = m_Session->GetState() == CVoiceChatSession::STATE_CALLING && m_Session->IsCaller();
    SetStatus(calling ? _("Calling") : _("Connecting"));
    RefreshCallControls();
}

// The session is released while m_Session still holds it, so it stays alive through the release
// even if the holder gives up its own reference. The release also stops the notices, which must
// not reach a window that is gone.
CVoiceChatDlg::~CVoiceChatDlg()
{
    SavePosition();
    ReleaseVoiceChatSession(m_Session.get());
    m_Session.reset();
}

void CVoiceChatDlg::ShowAndRaise()
{
    // A minimised window has to be restored first, or it would stay minimised.
    if (IsIconized())
        Iconize(false);
    Show();
    Raise();
}

CClientCore* CVoiceChatDlg::FindAccount() const
{
    return m_Session->GetAccount();
}

// Null when there is no account or its main frame is not a window. It serves as parent for what
// has to outlive this window.
wxWindow* CVoiceChatDlg::MainWindow() const
{
    CClientCore* account = FindAccount();
    return account ? dynamic_cast<wxWindow*>(GetSessionMainFrame(account)) : nullptr;
}

// Read back from the label itself; OnCallEnded uses it as one of the facts that decide the final
// status.
wxString CVoiceChatDlg::GetStatus() const
{
    const wxWindow* status = FindWindow(ID_VOICE_STATUS);
    return status ? status->GetLabel() : wxString();
}

void CVoiceChatDlg::SetStatus(const wxString& status)
{
    if (wxWindow* text = FindWindow(ID_VOICE_STATUS))
        text->SetLabel(status);
}

// Copies the session's values into the controls. It runs in the constructor and again when the
// call has started, because the mode is settled by then. Setting a value from code sends no event,
// so nothing flows back into the session's setters.
void CVoiceChatDlg::RefreshCallControls()
{
    const CVoiceChatSession& session = *m_Session;
    const auto slide = [this](int id, int value) {
        if (auto* slider = wxDynamicCast(FindWindow(id), wxSlider))
            slider->SetValue(value);
    };
    slide(ID_VOICE_INCOMING_VOLUME, session.GetIncomingVolume());
    slide(ID_VOICE_MY_VOLUME, session.GetMyVolume());
    slide(ID_VOICE_BITRATE, session.GetBitrate());
    slide(ID_VOICE_COMPLEXITY, session.GetComplexity());
    slide(ID_VOICE_FRAMES, session.GetFramesPerPacket());
    if (auto* vbr = wxDynamicCast(FindWindow(ID_VOICE_VBR), wxCheckBox))
        vbr->SetValue(session.GetVbr() != 0);
    if (auto* force = wxDynamicCast(FindWindow(ID_VOICE_FORCE_ABR), wxCheckBox))
        force->SetValue(session.GetForce() != 0);
    if (wxWindow* connection = FindWindow(ID_VOICE_CONNECTION))
        connection->SetLabel(wxGetTranslation(DescribeConnectionType(session.GetSpeexMode())));

    // Only the lock needs the account; the controls above are up to date even without one.
    CClientCore* account = FindAccount();
    if (!account)
        return;
    const bool secure = IsPeerConnectionSecure(account, m_Contact.get());
    const int bits = CallEncryptionBits(account->GetSessionKeyLevel(), secure, account->GetNetwork());
    if (auto* lock = wxDynamicCast(FindWindow(ID_VOICE_LOCK), wxStaticBitmap)) {
        // For a connection that is not secure the picture stays as it is, and only the tool tip
        // tells the number of bits.
        if (secure)
            lock->SetBitmap(GetKeyOwnUsedBitmap());
        lock->SetToolTip(wxString::Format(_("%d-bit Blowfish Encryption"), bits));
    }
}

void CVoiceChatDlg::EnableCallControls(bool enable)
{
    // This loop switches Force together with the others, so its correction has to come afterwards.
    for (int id : kCallControls)
        if (wxWindow* control = FindWindow(id))
            control->Enable(enable);
    // Forcing the average bitrate only means something with a variable bitrate.
    if (enable)
        if (auto* vbr = wxDynamicCast(FindWindow(ID_VOICE_VBR), wxCheckBox))
            if (wxWindow* force = FindWindow(ID_VOICE_FORCE_ABR))
                force->Enable(vbr->GetValue());
}

// The event's ID says what happened; the figures are read from the session, so a notice that is
// handled late still shows the present values.
void CVoiceChatDlg::OnNotice(wxCommandEvent& event)
{
    switch (event.GetId()) {
    case ID_VOICE_PACKET_SENT:
        // This notice also drives the clock and both level meters, so they move on as packets are
        // sent.
        RefreshStatistics();
        break;
    case ID_VOICE_ENDED:
        OnCallEnded();
        break;
    // The slider shows the bitrate that was set, the label the one actually in use.
    case ID_VOICE_BITRATE_CHANGED:
        if (auto* slider = wxDynamicCast(FindWindow(ID_VOICE_BITRATE), wxSlider))
            slider->SetValue(m_Session->GetBitrate());
        if (wxWindow* actual = FindWindow(ID_VOICE_ACTUAL_BITRATE))
            actual->SetLabel(wxString::Format("%d", m_Session->GetActualBitrate()));
        break;
    case ID_VOICE_CALLING:
        SetStatus(_("Calling"));
        break;
    // The status is left alone here; the next packet notice replaces it with the duration of the
    // call.
    case ID_VOICE_TALKING:
        EnableCallControls(true);
        if (CClientCore* account = FindAccount())
            account->PostEventLogEntry(m_Contact.get(), _("Voice chat begun"));
        break;
    case ID_VOICE_NO_DIRECT_CONNECTION:
        OnCallEndedWith("No Direct Connection");
        break;
    case ID_VOICE_VERSION_MISMATCH:
        // The call is closed down before the message appears, so the window behind it already
        // shows the end.
        OnCallEndedWith("Version Incompatibility");
        ShowErrorMessage(this, _("Error: Talvera Version Incompatibility"),
                         _("The voice chat cannot proceed because of different Talvera client versions. Please ensure "
                           "that you and your contact are using the most recent version of Talvera."));
        break;
    case ID_VOICE_STARTED:
        RefreshCallControls();
        SetStatus(_("Confirming UDP"));
        break;
    default:
        break;
    }
}

void CVoiceChatDlg::RefreshStatistics()
{
    const CVoiceChatSession& session = *m_Session;
    // After the end the status says why; the figures still follow the last packets.
    if (!m_Ended) {
        // A call without a start time, or a clock that was set back, counts as 0 seconds. A start
        // of 1000 and a present time of 1065 give 65 seconds; a present time of 990 gives 0.
        const std::time_t start = session.GetCallStartTime();
        const std::time_t now = std::time(nullptr);
        SetStatus(wxString::FromUTF8(FormatDuration(start > 0 && now > start ? static_cast<int>(now - start) : 0)));
    }
    const CVoiceChatSession::CStatistics figures = session.GetStatistics();
    const auto text = [this](int id, const wxString& value) {
        if (wxWindow* control = FindWindow(id))
            control->SetLabel(value);
    };
    text(ID_VOICE_PACKETS_SENT, wxString::Format("%d", figures.m_PacketsSent));
    text(ID_VOICE_DATA_SENT, wxString::FromUTF8(FormatByteSize(static_cast<std::uint32_t>(figures.m_BytesSent))));
    text(ID_VOICE_PACKETS_RECEIVED, wxString::Format("%d", figures.m_PacketsReceived));
    text(ID_VOICE_DATA_RECEIVED, wxString::FromUTF8(FormatByteSize(static_cast<std::uint32_t>(figures.m_BytesReceived))));
    ShowLevel(wxDynamicCast(FindWindow(ID_VOICE_MY_LEVEL), wxGauge), LevelToMeter(session.GetMyLevel()));
    ShowLevel(wxDynamicCast(FindWindow(ID_VOICE_INCOMING_LEVEL), wxGauge), LevelToMeter(session.GetIncomingLevel()));
}

// The given status is set last, so it replaces whatever OnCallEnded decided. It is set even when
// the end had been handled before.
void CVoiceChatDlg::OnCallEndedWith(const std::string& status)
{
    OnCallEnded();
    SetStatus(wxGetTranslation(wxString::FromUTF8(status)));
}

// Stores the slider settings, locks the controls, works out the final status and may offer help
// with UDP. The flag is set before any of this, so a second report of the end, such as the notice
// that follows a hang-up, does not log or store anything again.
void CVoiceChatDlg::OnCallEnded()
{
    if (m_Ended)
        return;
    m_Ended = true;
    CClientCore* account = FindAccount();
    if (account) {
        account->PostEventLogEntry(m_Contact.get(), _("Voice chat ended"));
        CVoicePreferences& voice = account->GetPreferences().m_Voice;
        // A missing slider keeps the stored preference. Bitrate, variable bitrate, Force and the
        // mutes are not written back.
        const auto value = [this](int id, int fallback) {
            const auto* slider = wxDynamicCast(FindWindow(id), wxSlider);
            return slider ? slider->GetValue() : fallback;
        };
        voice.m_Complexity = value(ID_VOICE_COMPLEXITY, voice.m_Complexity);
        voice.m_FramesPerPacket = value(ID_VOICE_FRAMES, voice.m_FramesPerPacket);
        voice.m_MyVolume = value(ID_VOICE_MY_VOLUME, voice.m_MyVolume);
        voice.m_IncomingVolume = value(ID_VOICE_INCOMING_VOLUME, voice.m_IncomingVolume);
    }
    EnableCallControls(false);
    if (wxWindow* hangUp = FindWindow(ID_VOICE_HANG_UP))
        hangUp->Disable();
    if (wxWindow* callBack = FindWindow(ID_VOICE_CALL_BACK))
        callBack->Enable();
    // The label follows OnHide, which closes the window for good once the session has ended.
    if (wxWindow* hide = FindWindow(ID_VOICE_HIDE))
        hide->SetLabel(_("&Close"));

    const CVoiceChatSession& session = *m_Session;
    CCallEndFacts facts;
    facts.m_RemoteAudioError = session.HasRemoteAudioError();
    facts.m_LocalAudioError = session.HasLocalAudioError();
    facts.m_PathConfirmed = session.IsPathConfirmed();
    facts.m_HeardPeer = session.HasHeardPeer();
    facts.m_CallStartTime = session.GetCallStartTime();
    // Must be read before SetStatus below overwrites the label.
    facts.m_CurrentStatus = GetStatus().utf8_string();
    const CCallEndStatus end = DecideCallEndStatus(facts);
    // An empty result means that the status already shown should stay.
    if (!end.m_Status.empty())
        SetStatus(wxGetTranslation(wxString::FromUTF8(end.m_Status)));
    if (!end.m_NoUdpReception || !account)
        return;
    // Help is offered unless the user's setting turns it off; a missing entry, or no user
    // configuration at all, counts as yes.
    bool offer = true;
    if (wxConfigBase* config = account->GetUserConfig()) {
        config->Read(kUdpInfoSetting, &offer, true);
        config->SetPath("/");
    }
    if (offer) {
        // The main window is the parent, because a frame that belonged to this window would be
        // destroyed along with it. The frame is not kept here; it frees itself when it is closed.
        auto* frame = new CUdpInfoFrame(MainWindow(), *account, m_Contact);
        frame->Show();
        frame->Raise();
    }
}

// Updates the window at once instead of waiting for the session's notice; if that notice comes
// later, it stops at m_Ended.
void CVoiceChatDlg::OnHangUp(wxCommandEvent& /*event*/)
{
    m_Session->HangUp();
    OnCallEnded();
}

void CVoiceChatDlg::OnHide(wxCommandEvent& /*event*/)
{
    // The forced close cannot be vetoed, so OnClose goes on to destroy the window.
    if (m_Session->GetState() == CVoiceChatSession::STATE_ENDED)
        Close(true);
    else
        Hide();
}

// A close by the user during a call only hides the window and the call goes on. A close that
// cannot be vetoed destroys it in any state.
void CVoiceChatDlg::OnClose(wxCloseEvent& event)
{
    if (m_Session->GetState() != CVoiceChatSession::STATE_ENDED && event.CanVeto()) {
        event.Veto();
        Hide();
        return;
    }
    Destroy();
}

void CVoiceChatDlg::OnCallBack(wxCommandEvent& /*event*/)
{
    CClientCore* account = FindAccount();
    if (!account)
        return;
    // Checked before this window is closed, so a refusal leaves it open. StartVoiceChat would
    // refuse too, but without a message.
    if (GetVoiceCallHolder(*account).IsActive()) {
        ShowErrorMessage(this, _("Voice Already Active"),
                         _("You currently are on another voice chat, and cannot start another."));
        return;
    }
    // Messages of the new call belong over the main window: this one is about to go.
    wxWindow* mainWindow = MainWindow();
    const ContactPtr contact = m_Contact;
    // Destruction is normally delayed until the event loop is idle, so the new call is usually
    // current before the destructor runs. The release then finds another session in the holder and
    // leaves the new call alone. Only locals are used after this line, so an earlier destruction
    // would do no harm either.
    Close(true);
    StartVoiceChat(*account, contact, mainWindow);
}

// The arguments stand for variable bitrate, Force, complexity, bitrate and frames per packet, in
// that order, and -1 marks a setting that is not meant to change. Moving the complexity to 5
// passes -1, -1, 5, -1, -1.
void CVoiceChatDlg::OnSettingsScroll(wxScrollEvent& event)
{
    const int value = event.GetPosition();
    switch (event.GetId()) {
    case ID_VOICE_BITRATE:
        m_Session->SetCallSettings(-1, -1, -1, value, -1);
        break;
    case ID_VOICE_COMPLEXITY:
        m_Session->SetCallSettings(-1, -1, value, -1, -1);
        break;
    case ID_VOICE_FRAMES:
        m_Session->SetCallSettings(-1, -1, -1, -1, value);
        break;
    default:
        break;
    }
}

// The session gets the volume at once; the preferences get it only when the call ends.
void CVoiceChatDlg::OnVolume(wxCommandEvent& event)
{
    if (event.GetId() == ID_VOICE_MY_VOLUME)
        m_Session->SetMyVolume(event.GetInt());
    else
        m_Session->SetIncomingVolume(event.GetInt());
}

// Force depends on the variable bitrate, so clearing this box clears Force as well. Clearing a box
// from code does not trigger OnForce, hence the 0 passed for it here. Ticking passes 1 and -1,
// which leaves Force as it is.
void CVoiceChatDlg::OnVbr(wxCommandEvent& event)
{
    const bool checked = event.IsChecked();
    if (auto* force = wxDynamicCast(FindWindow(ID_VOICE_FORCE_ABR), wxCheckBox)) {
        force->Enable(checked);
        if (!checked)
            force->SetValue(false);
    }
    m_Session->SetCallSettings(checked ? 1 : 0, checked ? -1 : 0, -1, -1, -1);
}

void CVoiceChatDlg::OnForce(wxCommandEvent& event)
{
    m_Session->SetCallSettings(-1, event.IsChecked() ? 1 : 0, -1, -1, -1);
}

// One handler serves both boxes, so any ID other than the microphone's counts as the incoming
// sound.
void CVoiceChatDlg::OnMute(wxCommandEvent& event)
{
    if (event.GetId() == ID_VOICE_MUTE_MICROPHONE)
        m_Session->SetMicrophoneMuted(event.IsChecked());
    else
        m_Session->SetIncomingMuted(event.IsChecked());
}

void CVoiceChatDlg::OnVoiceHelp(wxCommandEvent& /*event*/)
{
    CVoiceSettingsHelpDlg help(this, FindAccount());
    ShowChatModal(help);
}

void InstallVoiceCallWindow(CVoiceServices& services)
{
    // The pointer returned does not own the window: the window lives until OnClose destroys it,
    // and its destructor then has the session let go of it. Without an account no window is made,
    // and null is an answer that MakeSession accepts.
    services.m_CreateCallWindow = [](const std::shared_ptr<CVoiceChatSession>& session,
                                     wxWindow* parent) -> CVoiceCallWindow* {
        CClientCore* account = session->GetAccount();
        return account ? new CVoiceChatDlg(parent, *account, session) : nullptr;
    };
}
