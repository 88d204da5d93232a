// Two clients in one program, Alice and Bob, each on the other's list, logged in through the
// test server, which pushes every presence change to whoever lists the user. Alice asks to be
// alerted about Bob (online, returns, a window that is updated, a sound); Bob logs in, goes away,
// returns and logs off, and Alice's tree, status line, pop-ups, alert window and sounds follow;
// while she is away with "SuppressWhenAway" nothing new opens or plays. Bob sees Alice alike.
#include "SessionWindowFixture.h"

#include "contacts/ContactAlertDlg.h"
#include "contacts/ContactAlertSetDlg.h"
#include "contacts/ContactDisplayRules.h"
#include "core/NotifyPopup.h"
#include "core/SoundPlayer.h"
#include "layouts/ContactAlertLayouts.h"
#include "session/AccountServicesBinding.h"
#include "support/FakeSoundPlayer.h"

#include <wx/checkbox.h>
#include <wx/ffile.h>
#include <wx/radiobut.h>

namespace {

class PresenceEndToEndTest : public SessionWindowFixture
{
protected:
    void SetUp() override
    {
        SessionWindowFixture::SetUp();
        m_Push.AllowSession(kBob, 4242);
        m_Service.SetGroups(kBob, {"Friends"});
        m_Service.SetContacts(kBob, {{kAlice, "alice", "Alice", 'D', 0, 0}});
        m_Service.SetPushService(&m_Push);
        InstallAccountServices();
        InstallContactAlerts();
        auto player = std::make_unique<CFakeSoundPlayer>();
        m_Player = player.get();
        m_PreviousPlayer = SetSoundPlayer(std::move(player));
        // The pop-ups stay while the test looks at them.
        m_PopupEnvironment = CNotifyPopup::Environment();
        CNotifyPopup::Environment().m_SecondMilliseconds = 60000;

        m_Sound = wxFileName::CreateTempFileName("talvera-bob") + ".wav";
        const std::uint8_t wave[] = {'R', 'I', 'F', 'F', 40, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16,
                                     0, 0, 0, 1, 0, 1, 0, 0x40, 0x1F, 0, 0, 0x40, 0x1F, 0, 0, 1, 0, 8, 0, 'd',
                                     'a', 't', 'a', 4, 0, 0, 0, 0x80, 0x80, 0x80, 0x80};
        wxFFile file(m_Sound, "wb");
        file.Write(wave, sizeof wave);
        file.Close();
        ContactAlertEnvironment().m_ChooseFile = [this](wxWindow*, const wxString&, const wxString&,
                                                        const wxString&) { return m_Sound; };
    }

    void TearDown() override
    {
        SessionWindowFixture::TearDown();
        ContactAlertEnvironment() = CContactAlertEnvironment();
        CContactWindowServices& services = GetContactWindowServices();
        services.m_DispatchContactAlert = nullptr;
        services.m_ShowContactAlertSettings = nullptr;
        CNotifyPopup::Environment() = m_PopupEnvironment;
        SetSoundPlayer(std::move(m_PreviousPlayer));
        wxRemoveFile(m_Sound);
    }

    // Logs the user in and waits until the server can push to the user.
    CBuddyListDlg* LogInAndListen(const char* user, std::int32_t userId)
    {
        const int open = m_Push.CountOpen(userId);
        CBuddyListDlg* window = LogIn(user, userId);
        if (!window)
            return nullptr;
        EXPECT_TRUE(PumpUntil([&] { return m_Push.CountOpen(userId) > open; })) << user;
        window->GetBuddyListCtrl()->GetController()->SetListStyle(LIST_STYLE_ONLINE | LIST_STYLE_AWAY |
                                                                  LIST_STYLE_OFFLINE);
        return window;
    }

    void LogOff(std::int32_t userId)
    {
        Window(userId)->RunCommand(ID_MAIN_LOG_OFF);
        ASSERT_TRUE(PumpUntil([&] { return Account(userId) == nullptr; }));
    }

    void GoAway(std::int32_t userId)
    {
        Account(userId)->SetAwayMessage("Out for a walk");
        Window(userId)->RunCommand(ID_MAIN_PREVIOUS_AWAY);
        ASSERT_TRUE(PumpUntil([&] { return Account(userId)->GetPresenceState() == CClientCore::PRESENCE_AWAY; }));
    }

    void Return(std::int32_t userId)
    {
        Window(userId)->RunCommand(ID_MAIN_AVAILABLE);
        ASSERT_TRUE(
            PumpUntil([&] { return Account(userId)->GetPresenceState() == CClientCore::PRESENCE_AVAILABLE; }));
    }

    // What the viewer's window shows of a contact: its tree image and the status line.
    int ImageOf(std::int32_t viewer, const std::string& alias)
    {
        CBuddyListCtrl* tree = Window(viewer)->GetBuddyListCtrl();
        for (const wxTreeItemId& item : tree->GetItemsInOrder())
            if (tree->GetItemText(item).utf8_string() == alias)
                return tree->GetItemImage(item);
        return -1;
    }
    std::string StatusOf(std::int32_t viewer) { return Window(viewer)->GetStatusBar()->GetStatusText().utf8_string(); }

    // Waits until the viewer's window shows the contact with that image and status line.
    bool Shows(std::int32_t viewer, const std::string& alias, int image, const std::string& status)
    {
        return PumpUntil([&] { return ImageOf(viewer, alias) == image && StatusOf(viewer) == status; });
    }

    CContactAlertDlg* AliceAlert() { return FindContactAlertDlg(kAlice, kBob); }
    std::string AliceAlertText()
    {
        CContactAlertDlg* alert = AliceAlert();
        return alert ? alert->GetAlertText().utf8_string() : std::string("(no window)");
    }
    void CloseAliceAlert()
    {
        wxWeakRef<CContactAlertDlg> alert(AliceAlert());
        ASSERT_TRUE(alert);
        alert->Close();
        ASSERT_TRUE(PumpUntil([&] { return !alert; }));
    }

    int BobSounds() const
    {
        return static_cast<int>(std::count(m_Player->m_Played.begin(), m_Player->m_Played.end(), m_Sound));
    }
    static int Popups()
    {
        int count = 0;
        for (int corner = 0; corner < 4; ++corner)
            count += CNotifyPopup::CountLiveNotices(corner);
        return count;
    }

    // Alice's alert settings for Bob, made in the settings window.
    void SetAliceAlertsForBob()
    {
        const ContactPtr bob = Account(kAlice)->GetContactList().FindContact(kBob);
        ShowContactAlertSetDlg(Window(kAlice), *Account(kAlice), bob, std::string());
        CContactAlertSetDlg* settings = FindContactAlertSetDlg(kAlice, kBob);
        ASSERT_NE(settings, nullptr);
        const auto click = [&](int id) {
            wxWindow* control = settings->FindWindow(id);
            if (auto* box = dynamic_cast<wxCheckBox*>(control)) {
                box->SetValue(true);
                wxCommandEvent event(wxEVT_CHECKBOX, id);
                event.SetInt(1);
                event.SetEventObject(box);
                box->GetEventHandler()->ProcessEvent(event);
            } else if (auto* radio = dynamic_cast<wxRadioButton*>(control)) {
                radio->SetValue(true);
            } else {
                wxCommandEvent event(wxEVT_BUTTON, id);
                event.SetEventObject(control);
                control->GetEventHandler()->ProcessEvent(event);
            }
        };
        for (int id : {ID_ALERT_SET_ONLINE, ID_ALERT_SET_RETURNS, ID_ALERT_SET_WINDOW, ID_ALERT_SET_UPDATE,
                       ID_ALERT_SET_SOUND, ID_ALERT_SET_BROWSE, ID_ALERT_SET_SAVE})
            click(id);
        const CContactAlertSettings& saved = bob->GetAlertSettings();
        ASSERT_TRUE(saved.m_AlertOnline && saved.m_AlertReturns && saved.m_AlertWindow && saved.m_AlertUpdate);
        ASSERT_EQ(saved.m_AlertSound, m_Sound.utf8_string());
    }

    CFakeSoundPlayer* m_Player = nullptr;
    std::unique_ptr<CSoundPlayer> m_PreviousPlayer;
    CNotifyPopup::CEnvironment m_PopupEnvironment;
    wxString m_Sound;
};

} // namespace

TEST_F(PresenceEndToEndTest, AliceFollowsBobAndBobFollowsAlice)
{
    ASSERT_NE(LogInAndListen("alice", kAlice), nullptr);
    Account(kAlice)->GetPreferences().m_Alerts.SetSuppressWhenAway(true);
    SetAliceAlertsForBob();
    EXPECT_EQ(ImageOf(kAlice, "Bob"), IMAGE_OFFLINE);

    // Bob logs in: Alice's tree, status line, a pop-up, the alert window and Bob's sound.
    int popups = Popups();
    ASSERT_NE(LogInAndListen("bob", kBob), nullptr);
    ASSERT_TRUE(Shows(kAlice, "Bob", IMAGE_ONLINE, "Bob Logged In"));
    ASSERT_TRUE(PumpUntil([&] { return AliceAlert() != nullptr; }));
    EXPECT_EQ(AliceAlertText(), "Bob is available.");
    EXPECT_GT(Popups(), popups);
    EXPECT_EQ(BobSounds(), 1);
    EXPECT_EQ(ImageOf(kBob, "Alice"), IMAGE_ONLINE) << "Bob's list knows Alice is there";

    // Away, back and off: the one alert window follows; a window that is open plays nothing.
    GoAway(kBob);
    ASSERT_TRUE(Shows(kAlice, "Bob", IMAGE_AWAY, "Bob Went Away"));
    EXPECT_EQ(AliceAlertText(), "Bob went away.");
    popups = Popups();
    Return(kBob);
    ASSERT_TRUE(Shows(kAlice, "Bob", IMAGE_ONLINE, "Bob Returned"));
    EXPECT_EQ(AliceAlertText(), "Bob is available.");
    EXPECT_GT(Popups(), popups);
    LogOff(kBob);
    ASSERT_TRUE(Shows(kAlice, "Bob", IMAGE_OFFLINE, "Bob Logged Off"));
    EXPECT_EQ(AliceAlertText(), "Bob logged off.");
    EXPECT_EQ(BobSounds(), 1);

    // With the window closed, a log-in and a return each open one and play the sound; going
    // away does neither.
    CloseAliceAlert();
    ASSERT_NE(LogInAndListen("bob", kBob), nullptr);
    ASSERT_TRUE(Shows(kAlice, "Bob", IMAGE_ONLINE, "Bob Logged In"));
    EXPECT_EQ(AliceAlertText(), "Bob is available.");
    EXPECT_EQ(BobSounds(), 2);
    CloseAliceAlert();
    GoAway(kBob);
    ASSERT_TRUE(Shows(kAlice, "Bob", IMAGE_AWAY, "Bob Went Away"));
    EXPECT_EQ(AliceAlert(), nullptr);
    Return(kBob);
    ASSERT_TRUE(Shows(kAlice, "Bob", IMAGE_ONLINE, "Bob Returned"));
    EXPECT_EQ(AliceAlertText(), "Bob is available.");
    EXPECT_EQ(BobSounds(), 3);
    CloseAliceAlert();

    // Alice goes away: Bob sees it; with "SuppressWhenAway" Bob's changes open nothing for her,
    // play nothing and pop nothing up, but her tree and status line still follow.
    GoAway(kAlice);
    ASSERT_TRUE(Shows(kBob, "Alice", IMAGE_AWAY, "Alice Went Away"));
    popups = Popups();
    GoAway(kBob);
    ASSERT_TRUE(Shows(kAlice, "Bob", IMAGE_AWAY, "Bob Went Away"));
    Return(kBob);
    ASSERT_TRUE(Shows(kAlice, "Bob", IMAGE_ONLINE, "Bob Returned"));
    PumpFor(std::chrono::milliseconds(50));
    EXPECT_EQ(AliceAlert(), nullptr);
    EXPECT_EQ(BobSounds(), 3);
    EXPECT_EQ(Popups(), popups);

    // Alice returns and logs off: Bob's window follows her.
    Return(kAlice);
    ASSERT_TRUE(Shows(kBob, "Alice", IMAGE_ONLINE, "Alice Returned"));
    LogOff(kAlice);
    ASSERT_TRUE(Shows(kBob, "Alice", IMAGE_OFFLINE, "Alice Logged Off"));
}
