// What a login leaves for the server to see after it: the push channel's registrations before the
// offline-message fetch, which waits for them only so long; and the two greetings that stop a
// login open the New Version dialog with their update type, as the account's dialog.
#include "core/AccountServices.h"
#include "core/HyperLink.h"
#include "core/NewVersionDialog.h"
#include "layouts/CoreLayouts.h"
#include "session/AccountServicesBinding.h"
#include "session/LoginFrame.h"
#include "session/PushChannel.h"
#include "session/RequestCodes.h"
#include "SessionFixture.h"
#include "support/FakeLauncher.h"
#include "support/LoopbackListener.h"
#include "support/TestServerPush.h"

#include <wx/stattext.h>
#include <wx/timer.h>

#include <unistd.h>

#include <functional>

using TestSupport::CTestPushServer;
using TestSupport::PumpFor;
using TestSupport::PumpUntil;

namespace {

// A port that takes connections (the system's backlog) but never says a word.
class CSilentListener
{
public:
    CSilentListener() { m_Fd = TestSupport::OpenLoopbackListener(0, m_Port); }
    ~CSilentListener()
    {
        if (m_Fd >= 0)
            ::close(m_Fd);
    }
    std::uint16_t GetPort() const { return m_Port; }

private:
    int m_Fd = -1;
    std::uint16_t m_Port = 0;
};

// Closes every New Version dialog of a login while its loop runs, as a person does; `look` sees
// the dialog first.
class CNewVersionCloser
{
public:
    explicit CNewVersionCloser(std::function<void(CNewVersionDlg&)> look)
    {
        m_Timer.Bind(wxEVT_TIMER, [look = std::move(look)](wxTimerEvent&) {
            for (wxWindow* window : wxTopLevelWindows) {
                auto* dialog = dynamic_cast<CNewVersionDlg*>(window);
                if (!dialog || !dialog->IsModal())
                    continue;
                look(*dialog);
                wxCommandEvent close(wxEVT_BUTTON, wxID_CLOSE);
                close.SetEventObject(dialog->FindWindow(wxID_CLOSE));
                dialog->GetEventHandler()->ProcessEvent(close);
            }
        });
        m_Timer.Start(30);
    }
    void Stop() { m_Timer.Stop(); }

private:
    wxTimer m_Timer;
};

class LoginOrderTest : public SessionFixture
{
protected:
    void SetUp() override
    {
        SessionFixture::SetUp();
        m_Server.SetRequestScript(REQ_OFFLINE_MESSAGES_GET,
                                  TestSupport::RequestScript::Replying(std::vector<std::uint8_t>(8, 0)));
    }

    // Logs in with the push service at the port and the session's timers at the scale, restarts
    // the channel as the main window does at the end of a login, and asks for the offline
    // messages.
    CServerSession* LogInAndFetch(std::uint16_t pushPort, double timeScale)
    {
        TestSupport::LoginReplyFields fields;
        fields.PushPort = pushPort;
        m_Server.SetLoginReply(fields);
        CServerSession* session = MakeSession("Alice", "wonderland", m_Status);
        session->SetTimeScale(timeScale);
        if (!Login(session, m_Status) || !m_Status.Count(EVT_LOGGED_IN))
            return nullptr;
        EXPECT_TRUE(session->GetClientCore()->IsListenerRestart()) << "a login asks for the push channel";
        session->AddPendingEvent(wxCommandEvent(EVT_LISTENER_RESTART));
        session->AddPendingEvent(wxCommandEvent(EVT_GET_OFFLINE_MESSAGES));
        return session;
    }

    CStatusRecorder m_Status;
};

} // namespace

TEST_F(LoginOrderTest, TheOfflineFetchWaitsForThePushRegistration)
{
    CTestPushServer push;
    ASSERT_TRUE(push.Start());
    push.AllowSession(101, TestSupport::LoginReplyFields().SessionValue);
    std::atomic<int> registrations{0};
    std::atomic<int> fetchesBeforeRegistration{-1};
    push.SetRegistrationObserver([&](const TestSupport::PushRegistration&) {
        fetchesBeforeRegistration = m_Server.CountHeaders(REQ_OFFLINE_MESSAGES_GET);
        ++registrations;
    });
    // The hold only bounds a registration that does come (3: 30 s), so that a slow one on a busy
    // machine still comes first.
    ASSERT_NE(LogInAndFetch(push.GetPort(), 3.0), nullptr);
    ASSERT_TRUE(PumpUntil([&] { return m_Server.CountHeaders(REQ_OFFLINE_MESSAGES_GET) == 1; }));
    EXPECT_EQ(registrations, 1);
    EXPECT_EQ(fetchesBeforeRegistration, 0);
    push.SetRegistrationObserver(nullptr);
}

TEST_F(LoginOrderTest, ASilentPushServiceHoldsTheFetchOnlySoLong)
{
    CSilentListener silent;
    CServerSession* session = LogInAndFetch(silent.GetPort(), 0.01);
    ASSERT_NE(session, nullptr);
    // Held: another request for the offline messages meanwhile starts no second fetch. It is
    // queued behind the first, so that it comes while the hold stands, however slow the machine.
    session->AddPendingEvent(wxCommandEvent(EVT_GET_OFFLINE_MESSAGES));
    // The hold is CServerSession::OfflineHoldMs at the session's time scale (0.01: 100 ms).
    ASSERT_TRUE(PumpUntil([&] { return m_Server.CountHeaders(REQ_OFFLINE_MESSAGES_GET) == 1; }));
    PumpFor(std::chrono::milliseconds(150));
    EXPECT_EQ(m_Server.CountHeaders(REQ_OFFLINE_MESSAGES_GET), 1);
}

TEST_F(LoginOrderTest, GreetingsThatStopALoginShowTheNewVersionDialog)
{
    struct Case
    {
        const char* greeting;
        const char* type;
    };
    const Case kCases[] = {{"!!", "Unknown"}, {",L", "Major Update"}};
    // The program's own prompts, not the fixture's recorder.
    SetSessionPrompts(nullptr);
    for (const Case& c : kCases) {
        m_Server.SetGreeting(c.greeting);
        std::vector<std::string> seen;
        CNewVersionCloser closer([&](CNewVersionDlg& dialog) {
            auto* type = wxDynamicCast(dialog.FindWindow(ID_NEW_VERSION_TYPE), wxStaticText);
            seen.push_back(type ? type->GetLabel().utf8_string() : std::string());
        });
        CStatusRecorder status;
        CServerSession* session = MakeSession("Alice", "wonderland", status);
        ASSERT_TRUE(Login(session, status));
        closer.Stop();
        EXPECT_EQ(seen, std::vector<std::string>{c.type}) << c.greeting;
        EXPECT_EQ(status.Count(EVT_CONNECT_FAILED), 1);
        Forget(session);
        delete session;
    }
}

// The dialog of a stopped login belongs to the account, whether it logs in for the first time in
// this run (not registered yet, its preferences not loaded) or reconnects from detached mode:
// closing it resets the account's "MajorRemind", and its links open with the account's browser.
TEST_F(LoginOrderTest, TheNewVersionDialogOfALoginBelongsToTheAccount)
{
    struct Case
    {
        const char* name;
        bool detached;
    };
    const Case kCases[] = {{"first login", false}, {"reconnecting while detached", true}};
    SetSessionPrompts(nullptr);
    m_Server.SetGreeting(",L");
    // The windows find accounts as in the program.
    const CAccountServices savedServices = GetAccountServices();
    const CLoginFrameServices savedLoginServices = GetLoginFrameServices();
    InstallAccountServices();
    CFakeLauncher launcher;
    CFakeLauncher::CScope launcherScope(launcher);
    const wxString node = "/" + AccountNodeName("Alice");
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        m_Config.DeleteGroup(node);
        m_Config.Write(node + "/UserID", 101L);
        m_Config.Write(node + "/MajorRemind", static_cast<long>(CNewVersionDlg::NoMoreReminders));
        m_Config.Write(node + "/Preferences/Helpers Preferences/WebBrowser_GTK", "/bin/true");
        m_Config.Write(node + "/Preferences/Helpers Preferences/WebBrowserDefault", false);
        m_Config.SetPath("/");
        launcher.m_StartedPrograms.clear();
        launcher.m_OpenedUrls.clear();

        CStatusRecorder status;
        CServerSession* session = MakeSession("Alice", "wonderland", status);
        CClientCore* account = session->GetClientCore();
        ASSERT_EQ(account->GetUserId(), 101);
        if (c.detached) {
            RegisterSession(account, session);
            account->LoadPreferences();
            account->SetDetached(true);
        }
        std::vector<std::int32_t> linkAccounts;
        wxString platformUrl;
        bool closed = false;
        CNewVersionCloser closer([&](CNewVersionDlg& dialog) {
            for (int id : {ID_NEW_VERSION_PAGE_LINK, ID_NEW_VERSION_PLATFORM_LINK})
                if (auto* link = wxDynamicCast(dialog.FindWindow(id), wxHyperLink))
                    linkAccounts.push_back(link->GetClient());
            // A click on the platform link, as a person makes it.
            if (auto* link = wxDynamicCast(dialog.FindWindow(ID_NEW_VERSION_PLATFORM_LINK), wxHyperLink)) {
                platformUrl = link->GetURL();
                for (wxEventType type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP}) {
                    wxMouseEvent click(type);
                    click.SetEventObject(link);
                    link->GetEventHandler()->ProcessEvent(click);
                }
            }
            closed = true;
        });
        session->AddPendingEvent(wxCommandEvent(EVT_SESSION_CONNECT));
        ASSERT_TRUE(PumpUntil([&] { return closed; }));
        closer.Stop();
        PumpFor(std::chrono::milliseconds(20));

        EXPECT_EQ(linkAccounts, (std::vector<std::int32_t>{101, 101}));
        ASSERT_EQ(launcher.m_StartedPrograms.size(), 1u) << "opened in the desktop's browser instead";
        EXPECT_EQ(launcher.m_StartedPrograms[0], (CArgumentVector{"/bin/true", platformUrl}));
        EXPECT_TRUE(launcher.m_OpenedUrls.empty());
        EXPECT_EQ(m_Config.ReadLong(node + "/MajorRemind", -1), CNewVersionDlg::RemindAgain);
        EXPECT_EQ(FindClientCore(101) != nullptr, c.detached) << "the login's lookup ends with its box";

        if (FindSession(account) == session)
            UnregisterSession(account);
        else
            delete session;
        Forget(session);
    }
    GetAccountServices() = savedServices;
    GetLoginFrameServices() = savedLoginServices;
}
