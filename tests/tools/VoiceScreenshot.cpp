// Opens one of the voice windows with a call that the program would show there, and saves a
// picture of it. Run under Xvfb by scripts/screenshot-voice.sh:
// voice-screenshot talking|ended|invitation|udp|help <out.png>
#include "tests/tools/ScreenshotAccount.h"
#include "voice/UdpInfoFrame.h"
#include "voice/VoiceChatDlg.h"
#include "voice/VoiceChatSession.h"
#include "voice/VoiceEvents.h"
#include "voice/VoiceInvitationDlg.h"
#include "voice/VoiceServices.h"
#include "voice/VoiceSettingsHelpDlg.h"

#include <arpa/inet.h>

#include <ctime>

namespace {

// Each window is built on the account made in OpenWindow() and on one contact, bob. Only the call
// windows also need a session, which is kept here so that it can be dropped before the account.
class CScreenshotApp : public CAccountPictureApp
{
protected:
    const char* GetUsage() const override { return "voice-screenshot talking|ended|invitation|udp|help"; }

    wxTopLevelWindow* OpenWindow(const wxString& kind) override
    {
        m_Account = MakeScreenshotAccount("alice", "secret", 7);
        m_Bob = std::make_shared<CContact>(8, "bob", "Bobby", 'D', 0, false, 'D', 'D', -1, 0);
        m_Bob->SetOnline(true, 0);
        // inet_addr() gives the address in network byte order, which is the form passed on here.
        m_Bob->SetAddress(::inet_addr("127.0.0.1"), false);
        // No sound library and no fixed port for a picture.
        GetVoiceServices().m_QueryAudioDevices = [] { return CAudioDeviceInfo{1, 0, 0, {{"Headset", 1, 2}}}; };
        GetVoiceNetworkSettings().VoicePort = 0;
        if (kind == "talking" || kind == "ended")
            return OpenCall(kind == "ended");
        if (kind == "invitation") {
            auto* window = new CVoiceInvitationDlg(nullptr, *m_Account, m_Bob, "bobalice1700000000", 1);
            window->Show();
            return window;
        }
        if (kind == "udp") {
            auto* window = new CUdpInfoFrame(nullptr, *m_Account, m_Bob);
            window->Show();
            return window;
        }
        if (kind == "help") {
            auto* window = new CVoiceSettingsHelpDlg(nullptr, m_Account.get());
            window->Show();
            return window;
        }
        return nullptr;
    }

    void Release() override
    {
        // The session was built on a reference to the account, so it is let go before the base
        // class does its own release.
        m_Session.reset();
        CAccountPictureApp::Release();
    }

private:
    // A call of a minute and a half in wideband, the peer louder than the user.
    wxTopLevelWindow* OpenCall(bool ended)
    {
        m_Session = std::make_shared<CVoiceChatSession>(*m_Account, m_Bob, "bobalice1700000000", 1, nullptr);
        auto* window = new CVoiceChatDlg(nullptr, *m_Account, m_Session);
        // The window is attached before Start(), so it is already in place for whatever the
        // session reports from then on.
        m_Session->AttachWindow(window);
        m_Session->Start("0123456789abcdef", -1);
        m_Session->SetPeerStunPort(0);
        m_Session->SetTalking();
        // 93 seconds fit the packet loop below: 465 packets in 93 seconds are 5 a second, and 5
        // packets of 420 bytes are 16800 bits a second, the bitrate set next. Change these numbers
        // together.
        m_Session->SetCallStartTime(std::time(nullptr) - 93);
        m_Session->SetActualBitrate(16800);
        for (int packet = 0; packet < 465; ++packet) {
            m_Session->AddSent(116 + 420);
            // Every 31st packet, starting with the first, is left out: 15 of 465, so 450 are
            // received. That makes 249240 bytes sent and 250200 received.
            if (packet % 31 != 0)
                m_Session->AddReceived(116 + 440);
        }
        m_Session->SetMyLevel(1700000);
        m_Session->SetIncomingLevel(2900000);
        // Posted once, after the counters and levels are set, rather than for each packet.
        m_Session->PostNotice(ID_VOICE_PACKET_SENT);
        // Hanging up comes after all the figures, so both kinds share one setup and the ended call
        // has the same totals behind it.
        if (ended)
            m_Session->HangUp();
        window->Show();
        return window;
    }

    ContactPtr m_Bob;
    std::shared_ptr<CVoiceChatSession> m_Session;
};

} // namespace

wxIMPLEMENT_APP_NO_MAIN(CScreenshotApp);

int main(int argc, char** argv)
{
    return wxEntry(argc, argv);
}
