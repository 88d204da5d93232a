// A main window whose account wants the server keeps trying until it is there: after the
// network's loss as after any lost connection, one login at a time, with a count of attempts that
// starts afresh with each loss and each login, and a dial-up that the window waits for.
#include "SessionWindowFixture.h"

#include "session/DialUpDlg.h"
#include "session/DialUpService.h"
#include "session/NetworkWatch.h"
#include "support/FakeNameService.h"
#include "support/FakeNetworkStateSource.h"
#include "support/LoopbackListener.h"

#include <wx/checkbox.h>
#include <wx/dialup.h>

#include <atomic>
#include <thread>

namespace {

constexpr std::chrono::milliseconds kSettle{20};
// The reconnect timer's 120 s become 120 ms, the hour after the last attempt 3.6 s.
constexpr double kTimeScale = 0.001;

class MainWindowReconnectTest : public SessionWindowFixture
{
protected:
    void TearDown() override
    {
        StopNetworkWatch();
        SetNetworkStateChangeHandler({});
        SessionWindowFixture::TearDown();
    }

    CServerSession* Session() { return FindSession(Account()); }

    // The program's network watch on a fake source that reads "up", then the login; the source
    // stays the watch's, and m_Network reaches it.
    CBuddyListDlg* WatchTheNetworkAndLogIn()
    {
        InstallNetworkStateHandler();
        auto source = std::make_unique<CFakeNetworkStateSource>();
        m_Network = source.get();
        if (!StartNetworkWatch(std::move(source), kSettle))
            return nullptr;
        m_Network->Report(true);
        return LogIn();
    }
    CFakeNetworkStateSource* m_Network = nullptr;

    std::string StatusText(CBuddyListDlg* window) { return window->GetStatusBar()->GetStatusText().utf8_string(); }

    // The open login request of the account's session, if any.
    CServerRequest* OpenLogin()
    {
        for (CServerRequest* request : ListOpenRequests())
            if (request->GetReceiver() == Session() && request->GetContext().m_Code == REQ_LOGIN)
                return request;
        return nullptr;
    }

    // The login reply the fixture gives, with changes.
    LoginReplyFields Reply()
    {
        LoginReplyFields reply;
        reply.PushPort = m_Push.GetPort();
        return reply;
    }

    // Answers the replacement question only after the event loop has run for a while, as a person
    // does: the account's timers go on meanwhile. A question asked while one is open is answered
    // at once.
    class CSlowQuestion : public TestSupport::CQuietSessionPrompts
    {
    public:
        bool AskYesNo(wxEvtHandler*, const wxString&, const wxString&) override
        {
            ++m_Asked;
            if (m_Open)
                return true;
            m_Open = true;
            PumpFor(m_OpenFor);
            if (m_OnAnswer)
                m_OnAnswer();
            m_Open = false;
            return true;
        }
        std::function<void()> m_OnAnswer;
        int m_Asked = 0;
        bool m_Open = false;
        std::chrono::milliseconds m_OpenFor{0};
    };
};

// The server's port while the server is not ready: each connection is taken and closed at once,
// before any greeting.
class CClosingPort
{
public:
    ~CClosingPort() { Stop(); }
    bool Start(std::uint16_t port) { return m_Listener.Start(port, [this] { Run(); }); }
    void Stop()
    {
        m_Listener.Join();
        m_Listener.CloseListener();
    }
    int Count() const { return m_Count.load(); }

private:
    void Run()
    {
        while (!m_Listener.IsStopping()) {
            const int fd = ::accept(m_Listener.GetFd(), nullptr, nullptr);
            if (fd >= 0) {
                ::close(fd);
                ++m_Count;
                continue;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    TestSupport::CLoopbackServerThread m_Listener;
    std::atomic<int> m_Count{0};
};

// A computer that reaches the network only once it has dialled.
class CDialUpLine : public CDialUpService
{
public:
    bool IsAlwaysOnline() override { return false; }
    bool IsOnline() override { return m_Online; }
    bool Dial() override { return ++m_Dials > 0; }
    bool IsDialing() override { return false; }
    bool CancelDialing() override { return true; }
    bool HangUp() override { return true; }
    bool m_Online = true;
    int m_Dials = 0;
};

} // namespace

// The network goes while the server is away too; when it comes back the one attempt it makes
// fails, and the account goes on trying on the reconnect timer until the server is there.
TEST_F(MainWindowReconnectTest, AnAccountDetachedByTheNetworksLossTriesUntilTheServerIsBack)
{
    CBuddyListDlg* window = WatchTheNetworkAndLogIn();
    ASSERT_NE(window, nullptr);
    CFakeNetworkStateSource& network = *m_Network;
    Session()->SetTimeScale(kTimeScale);
    const std::uint16_t port = m_Server.GetPort();

    m_Server.Stop();
    network.Report(false);
    ASSERT_TRUE(PumpUntil([&] { return Account()->IsDetached(); }));
    network.Report(true);
    // The return has been taken in, and the reconnect timer has ticked since: each holds until a
    // login, which the stopped server cannot give.
    ASSERT_TRUE(PumpUntil([&] { return !Account()->IsDetachedByNetworkLoss(); }));
    ASSERT_TRUE(PumpUntil([&] { return Session()->GetReconnectAttempts() >= 1; })) << StatusText(window);

    ASSERT_TRUE(m_Server.Start(port));
    EXPECT_TRUE(PumpUntil([&] {
        return !Account()->IsDetached() && window->IsContactListEnabled() && m_Server.GetLogins().size() == 2;
    }, std::chrono::seconds(20))) << "logins: " << m_Server.GetLogins().size() << ", status: " << StatusText(window);
}

// An outage longer than "MaxAttempts" intervals: the attempts while the network was away have
// given up, and the one made on its return finds the server not ready yet. The return starts the
// attempts afresh, so the usual ones follow and the account is back soon after the server, not at
// the hourly retry.
TEST_F(MainWindowReconnectTest, AfterALongOutageTheNetworksReturnStartsTheAttemptsAfresh)
{
    m_Config->Write("/MaxAttempts", "2");
    m_Config->Write("/AttemptInterval", "30");
    CBuddyListDlg* window = WatchTheNetworkAndLogIn();
    ASSERT_NE(window, nullptr);
    CFakeNetworkStateSource& network = *m_Network;
    // 300 ms between attempts; the hour 36 s, beyond every bound below.
    Session()->SetTimeScale(0.01);
    const std::uint16_t port = m_Server.GetPort();

    m_Server.Stop();
    network.Report(false);
    ASSERT_TRUE(PumpUntil([&] { return StatusText(window) == "Detached: Unable to connect"; })) << StatusText(window);

    CClosingPort notReady;
    ASSERT_TRUE(notReady.Start(port));
    network.Report(true);
    ASSERT_TRUE(PumpUntil([&] { return notReady.Count() >= 1; })) << "no attempt on the network's return";
    notReady.Stop();
    ASSERT_TRUE(m_Server.Start(port));
    EXPECT_TRUE(PumpUntil([&] {
        return !Account()->IsDetached() && window->IsContactListEnabled() && m_Server.GetLogins().size() == 2;
    }, std::chrono::seconds(20))) << "logins: " << m_Server.GetLogins().size() << ", status: " << StatusText(window)
                                  << ", attempts: " << Session()->GetReconnectAttempts();
}

// The attempts a lost server took are forgotten once the account is back: a later attempt of the
// user's that fails once is one failure, not the last of many.
TEST_F(MainWindowReconnectTest, ALoginAfterFailedAttemptsStartsTheCountAfresh)
{
    m_Config->Write("/MaxAttempts", "1");
    CBuddyListDlg* window = LogIn();
    ASSERT_NE(window, nullptr);
    Session()->SetTimeScale(kTimeScale);
    const std::uint16_t port = m_Server.GetPort();

    m_Server.Stop();
    ReportServerFailure(Account(), false);
    ASSERT_TRUE(PumpUntil([&] { return StatusText(window) == "Detached: Unable to connect"; })) << StatusText(window);
    ASSERT_TRUE(m_Server.Start(port));
    ASSERT_TRUE(PumpUntil([&] { return !Account()->IsDetached() && window->IsContactListEnabled(); },
                          std::chrono::seconds(20)));
    EXPECT_EQ(Session()->GetReconnectAttempts(), 0);

    // The user leaves the server and comes back while it is away.
    window->RunCommand(ID_MAIN_DETACHED);
    ASSERT_TRUE(PumpUntil([&] { return Account()->IsDetached() && window->IsContactListEnabled(); }));
    m_Server.Stop();
    window->RunCommand(ID_MAIN_AVAILABLE);
    ASSERT_TRUE(PumpUntil([&] {
        const std::string text = StatusText(window);
        return text == "Detached: Trying to reconnect" || text == "Detached: Unable to connect";
    }));
    EXPECT_EQ(StatusText(window), "Detached: Trying to reconnect");
    EXPECT_FALSE(Session()->IsReconnectTimerRunning()) << "the user detached: nothing is retried";
}

// While a login waits for the server (here: the server has answered and not yet closed), the
// reconnect timer's ticks start no other; once the login is complete they never take the
// account off the server again.
TEST_F(MainWindowReconnectTest, TicksWhileALoginIsUnderWayStartNoneAndNeverDetach)
{
    CBuddyListDlg* window = LogIn();
    ASSERT_NE(window, nullptr);
    Session()->SetTimeScale(kTimeScale);
    LoginReplyFields held = Reply();
    held.CloseAfterLogin = false;
    m_Server.SetLoginReply(held);

    ReportServerFailure(Account(), false);
    ASSERT_TRUE(PumpUntil([&] { return m_Server.GetLogins().size() == 2 && OpenLogin(); }));
    // Ten ticks' time.
    PumpFor(std::chrono::milliseconds(1200));
    EXPECT_EQ(m_Server.GetLogins().size(), 2u) << "one login at a time";

    CServerRequest* login = OpenLogin();
    ASSERT_NE(login, nullptr);
    login->ExpireTimeout();
    ASSERT_TRUE(PumpUntil([&] { return !Account()->IsDetached() && window->IsContactListEnabled(); }));
    PumpFor(std::chrono::milliseconds(600));
    EXPECT_FALSE(Account()->IsDetached());
    EXPECT_EQ(m_Server.CountHeaders(REQ_CONTACT_LIST_DONE), 0) << "nothing took the account off the server";
    EXPECT_EQ(m_Server.GetLogins().size(), 2u);
}

// The replacement question is open while the timer ticks on: it is asked once, and the login
// that it answers goes on.
TEST_F(MainWindowReconnectTest, TicksWhileTheReplacementQuestionIsOpenAskNothingMore)
{
    CBuddyListDlg* window = LogIn();
    ASSERT_NE(window, nullptr);
    Session()->SetTimeScale(kTimeScale);
    auto prompts = std::make_unique<CSlowQuestion>();
    CSlowQuestion& question = *prompts;
    question.m_OpenFor = std::chrono::milliseconds(1200);
    std::size_t loginsWhenAnswered = 0;
    question.m_OnAnswer = [&] { loginsWhenAnswered = m_Server.GetLogins().size(); };
    SetSessionPrompts(std::move(prompts));
    // The next login meets the account's other session; the one after the replacement gets in.
    m_Server.AddUser({"alice", "pw", kAlice, {12, 0}});

    ReportServerFailure(Account(), false);
    ASSERT_TRUE(PumpUntil([&] { return question.m_Asked > 0; }));
    ASSERT_TRUE(PumpUntil([&] { return !question.m_Open; }));
    EXPECT_EQ(question.m_Asked, 1);
    EXPECT_EQ(loginsWhenAnswered, 2u) << "no other login while the question was open";
    ASSERT_TRUE(PumpUntil([&] { return !Account()->IsDetached() && window->IsContactListEnabled(); }));
    EXPECT_EQ(m_Server.GetReplacementAnswers(), std::vector<int32_t>{1});
    EXPECT_EQ(m_Server.GetLogins().size(), 3u);
}

// A detached login whose server name was not found, then a name service that answers only after
// the request time-out: "Available" fails at that bound, another "Available" while the lookup
// still hangs asks the name service nothing more, and once the late answer is in, the next
// "Available" logs in at once.
TEST_F(MainWindowReconnectTest, AfterASlowNameServiceHasAnsweredTheNextAvailableLogsInAtOnce)
{
    TestSupport::CFakeNameService names;
    struct CReleased
    {
        TestSupport::CFakeNameService& m_Names;
        ~CReleased() { m_Names.Set(TestSupport::CFakeNameService::EMode::NotFound); }
    } released{names};
    names.Set(TestSupport::CFakeNameService::EMode::Found);
    // A list the server dates, so that the account keeps it for a detached login.
    m_Service.SetTimestamps(kAlice, 1000, 1000);
    m_Config->Write("/TalveraServer", "login.test");
    m_Config->Write("/ShowDetachedLogin", true);
    GetLoginFrameServices().m_Environment.m_Resolve = names.Resolver();
    GetLoginFrameServices().m_AskVerifyPassword = [](wxWindow*) { return wxString("pw"); };
    const auto logInFromTheWindow = [this](bool detached) {
        CLoginFrame* frame = ShowLoginFrame(false, true);
        frame->GetUsernameBox()->SetValue("alice");
        frame->GetPasswordField()->SetValue("pw");
        frame->GetRememberBox()->SetValue(true);
        ASSERT_NE(frame->GetDetachedBox(), nullptr);
        frame->GetDetachedBox()->SetValue(detached);
        frame->StartLogin();
        ASSERT_TRUE(PumpUntil([this] { return Window() && Window()->IsContactListEnabled(); }))
            << "login window: " << (GetLoginFrame() ? GetLoginFrame()->GetStatusBar()->GetStatusText().utf8_string() : "")
            << ", errors: " << m_Errors.size() << (m_Errors.empty() ? "" : m_Errors.back());
    };
    // Once on the server, so that the account may log in detached.
    ASSERT_NO_FATAL_FAILURE(logInFromTheWindow(false));
    Window()->RunCommand(ID_MAIN_LOG_OFF);
    ASSERT_TRUE(PumpUntil([] { return FindClientCore(kAlice) == nullptr && GetLoginFrame() != nullptr; }));
    names.Set(TestSupport::CFakeNameService::EMode::NotFound);
    ASSERT_NO_FATAL_FAILURE(logInFromTheWindow(true));
    CBuddyListDlg* window = Window();
    ASSERT_TRUE(Account()->IsDetached());
    ASSERT_FALSE(Account()->IsServerResolved());
    CServerRequest::SetDefaultTimeout(std::chrono::seconds(1));
    names.Set(TestSupport::CFakeNameService::EMode::Holding);
    const int asked = names.Asked();

    // Each "Available" waits for the name until the bound has passed.
    auto failures = std::make_shared<int>(0);
    window->Bind(EVT_CONNECT_FAILED, [failures](wxCommandEvent& event) {
        ++*failures;
        event.Skip();
    });
    for (int attempt = 1; attempt <= 2; ++attempt) {
        SCOPED_TRACE(attempt);
        window->RunCommand(ID_MAIN_AVAILABLE);
        ASSERT_TRUE(PumpUntil([&] { return *failures == attempt; }, std::chrono::seconds(10)));
        EXPECT_FALSE(Session()->IsLoginUnderWay());
        EXPECT_TRUE(Account()->IsDetached());
        EXPECT_EQ(names.Asked(), asked + 1) << "a lookup beside the one under way";
    }

    names.Release(true);
    ASSERT_TRUE(PumpUntil([&] { return names.Answered() == names.Asked(); }));
    PumpFor(std::chrono::milliseconds(50));
    EXPECT_EQ(m_Server.GetLogins().size(), 1u) << "the late answer started a login";
    window->RunCommand(ID_MAIN_AVAILABLE);
    EXPECT_TRUE(PumpUntil([&] {
        return !Account()->IsDetached() && window->IsContactListEnabled() && m_Server.GetLogins().size() == 2;
    }, std::chrono::seconds(10))) << "status: " << StatusText(window) << ", lookups: " << names.Asked() - asked;
    EXPECT_EQ(names.Asked(), asked + 1);
}

// "Available" while detached on a computer that must dial first: the attempt waits for the line
// and goes on once the dial-up reports it connected; a dial that failed or that the user
// cancelled ends it, and a line that comes later does not bring it back.
TEST_F(MainWindowReconnectTest, AnAttemptThatDialsGoesOnOnceTheLineIsUp)
{
    enum class EEnd
    {
        Connected,
        Failed,
        Cancelled
    };
    struct Case
    {
        const char* Name;
        EEnd End;
        bool LogsIn;
    };
    const Case kCases[] = {
        {"the dial fails", EEnd::Failed, false},
        {"the user cancels the dial", EEnd::Cancelled, false},
        {"the line comes up", EEnd::Connected, true},
    };
    InstallNetworkStateHandler();
    InstallDialUpWindow();
    auto service = std::make_unique<CDialUpLine>();
    CDialUpLine& line = *service;
    struct CServiceKept
    {
        std::unique_ptr<CDialUpService> m_Previous;
        ~CServiceKept()
        {
            SetDialUpService(std::move(m_Previous));
            SetCloseDialUpWindowHandler({});
        }
    } kept{SetDialUpService(std::move(service))};
    m_Config->Write("/TRManageISP", true);
    CBuddyListDlg* window = LogIn();
    ASSERT_NE(window, nullptr);
    window->RunCommand(ID_MAIN_DETACHED);
    ASSERT_TRUE(PumpUntil([&] { return Account()->IsDetached() && window->IsContactListEnabled(); }));

    // The application hands each dial-up event on in this order.
    const auto deliver = [](bool connected, bool own) {
        wxDialUpEvent event(connected, own);
        LoginFrameDialUpEvent(event);
        OnNetworkStateChange(event);
        CloseDialUpWindow();
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.Name);
        line.m_Online = false;
        const int dials = line.m_Dials;
        window->RunCommand(ID_MAIN_AVAILABLE);
        EXPECT_EQ(line.m_Dials, dials + 1);
        ASSERT_NE(GetDialUpWindow(), nullptr);
        PumpFor(std::chrono::milliseconds(50));
        EXPECT_EQ(m_Server.GetLogins().size(), 1u) << "nothing before the line is up";

        switch (c.End) {
        case EEnd::Connected:
            line.m_Online = true;
            deliver(true, true);
            break;
        case EEnd::Failed:
            deliver(false, true);
            break;
        case EEnd::Cancelled: {
            wxWindow* cancel = GetDialUpWindow()->FindWindow(ID_DIAL_UP_CANCEL);
            ASSERT_NE(cancel, nullptr);
            wxCommandEvent press(wxEVT_BUTTON, cancel->GetId());
            press.SetEventObject(cancel);
            cancel->GetEventHandler()->ProcessEvent(press);
            break;
        }
        }
        EXPECT_EQ(GetDialUpWindow(), nullptr);
        if (!c.LogsIn) {
            // A line that comes later, from elsewhere.
            line.m_Online = true;
            deliver(true, false);
            PumpFor(std::chrono::milliseconds(100));
            EXPECT_TRUE(Account()->IsDetached());
            EXPECT_EQ(m_Server.GetLogins().size(), 1u);
            continue;
        }
        EXPECT_TRUE(PumpUntil([&] { return !Account()->IsDetached() && m_Server.GetLogins().size() == 2; }))
            << "logins: " << m_Server.GetLogins().size() << ", status: " << StatusText(window);
        EXPECT_EQ(line.m_Dials, dials + 1);
    }
}
