// The main window in the life of a real session against the test server: a login from the login
// window opens it in the login window's place with the server's list, in the order of requests
// the server must see; log-off and exit; a failed fetch; a server that goes away and comes back.
#include "SessionWindowFixture.h"

#include "core/AccountServices.h"
#include "session/AccountServicesBinding.h"
#include "session/DetachedMode.h"
#include "session/RequestCodes.h"

namespace {

class MainWindowSessionTest : public SessionWindowFixture
{
protected:
    // Logs off with a changed list whose upload the server answers only once the test calls
    // ReleaseTheUpload: the log-off is under way, waiting for it, when this returns, and stays so
    // however slow the machine. The request waits longer than any test holds it.
    void StartLogOffWithTheUploadHeld(CBuddyListDlg& window)
    {
        Account()->GetContactList().SetModified();
        CServerRequest::SetDefaultTimeout(std::chrono::seconds(60));
        ExchangeFault held;
        held.Held = m_UploadHeld;
        m_Service.SetFault(REQ_CONTACT_GROUPS_PUT, held);
        window.RunCommand(ID_MAIN_LOG_OFF);
        ASSERT_TRUE(PumpUntil([&] { return m_Server.CountHeaders(REQ_CONTACT_GROUPS_PUT) == 1; }));
    }
    void ReleaseTheUpload() { *m_UploadHeld = false; }

    std::shared_ptr<std::atomic<bool>> m_UploadHeld = std::make_shared<std::atomic<bool>>(true);
};

std::size_t PositionOf(const std::vector<std::string>& timeline, const std::string& what)
{
    return static_cast<std::size_t>(std::find(timeline.begin(), timeline.end(), what) - timeline.begin());
}

} // namespace

TEST_F(MainWindowSessionTest, ALoginOpensTheMainWindowInTheLoginWindowsPlaceInTheServersOrder)
{
    CBuddyListDlg* window = LogIn();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(GetLoginFrame(), nullptr) << "the main window took the login window's place";
    EXPECT_FALSE(window->IsShown()) << "\"DisplayOnLogin\" off and a tray: it waits there";
    ASSERT_NE(window->GetTrayIcon(), nullptr);
    EXPECT_EQ(Labels(window), (std::vector<std::string>{"Friends", "Bob", "Work", "Carol"}));
    EXPECT_EQ(window->GetTitle(), "alice");

    // The offline fetch comes after both push registrations (notice and listener mode).
    ASSERT_TRUE(PumpUntil([&] { return PositionOf(Timeline(), "1555") < Timeline().size(); }));
    const std::vector<std::string> timeline = Timeline();
    const std::size_t groups = PositionOf(timeline, "1057");
    const std::size_t contacts = PositionOf(timeline, "1056");
    const std::size_t online = PositionOf(timeline, "1072");
    const std::size_t notices = PositionOf(timeline, "push101");
    const std::size_t listener = PositionOf(timeline, "push0");
    const std::size_t offline = PositionOf(timeline, "1555");
    ASSERT_LT(listener, timeline.size()) << "the listener-mode registration is made at login";
    EXPECT_LT(groups, contacts);
    EXPECT_LT(contacts, online);
    EXPECT_LT(online, notices);
    EXPECT_LT(online, listener);
    EXPECT_LT(notices, offline);
    EXPECT_LT(listener, offline);
    std::vector<PushRegistration> registrations;
    const auto punchRecord = [&registrations] {
        return std::find_if(registrations.begin(), registrations.end(),
                            [](const PushRegistration& r) { return r.UserId == 0 && r.PunchRecord; });
    };
    ASSERT_TRUE(PumpUntil([&] {
        registrations = m_Push.GetRegistrations();
        return punchRecord() != registrations.end();
    }));
    const auto punch = punchRecord();
    EXPECT_EQ(CTestServer::GetInt32(punch->PunchRecord->data() + 8), kPunchPort);
}

TEST_F(MainWindowSessionTest, LogOffUploadsTheChangesAndBringsTheLoginWindowBack)
{
    CBuddyListDlg* window = LogIn();
    ASSERT_NE(window, nullptr);
    const ContactPtr bob = Account()->GetContactList().FindContact(202);
    ASSERT_TRUE(window->GetBuddyListCtrl()->GetController()->RenameRecord(bob, "Bobby"));
    Account()->GetContactList().SetModified();
    window->RunCommand(ID_MAIN_LOG_OFF);
    ASSERT_TRUE(PumpUntil([&] { return Account() == nullptr && GetLoginFrame() != nullptr; }));
    EXPECT_EQ(m_Server.CountHeaders(REQ_CONTACT_GROUPS_PUT), 1);
    EXPECT_EQ(m_Server.CountHeaders(REQ_CONTACT_LIST_PUT), 1);
    // The server notes the request on its own thread, maybe after the client is done with it.
    EXPECT_TRUE(PumpUntil([&] { return m_Server.CountHeaders(REQ_LOG_OFF) == 1; }));
    const auto contacts = m_Service.GetContacts(kAlice);
    const auto stored = std::find_if(contacts.begin(), contacts.end(), [](const auto& c) { return c.UserId == 202; });
    ASSERT_NE(stored, contacts.end());
    EXPECT_EQ(stored->Alias, "Bobby");
    EXPECT_TRUE(GetLoginFrame()->IsShown());
}

TEST_F(MainWindowSessionTest, ANetworkThatGoesAndComesBackDuringALogOffLetsItEnd)
{
    CBuddyListDlg* window = LogIn();
    ASSERT_NE(window, nullptr);
    wxWeakRef<CBuddyListDlg> alive(window);
    // The upload of the changed list is still running when the network goes and comes back.
    ASSERT_NO_FATAL_FAILURE(StartLogOffWithTheUploadHeld(*window));
    HandleNetworkState(false);
    HandleNetworkState(true);
    PumpFor(std::chrono::milliseconds(100));
    ASSERT_TRUE(alive) << "the log-off ended before the network came back";
    EXPECT_FALSE(alive->IsContactListEnabled()) << "the window stays locked while logging off";
    ReleaseTheUpload();

    ASSERT_TRUE(PumpUntil([&] { return Account() == nullptr && GetLoginFrame() != nullptr; }));
    EXPECT_EQ(m_Server.GetLogins().size(), 1u) << "no second login";
    EXPECT_TRUE(GetLoginFrame()->IsShown());
}

TEST_F(MainWindowSessionTest, TheReconnectTimerOfAServerLostDuringALogOffLetsItEnd)
{
    CBuddyListDlg* window = LogIn();
    ASSERT_NE(window, nullptr);
    wxWeakRef<CServerSession> session(FindSession(Account()));
    // A reconnect interval (120 s) far shorter than the log-off: 0.24 s.
    session->SetTimeScale(0.002);
    session->GetHeartbeat().ComputeInterval();
    // The upload of the changed list is still running when the server is lost and the reconnect
    // timer ticks.
    ASSERT_NO_FATAL_FAILURE(StartLogOffWithTheUploadHeld(*window));
    // Two heartbeats that go unanswered: the server is lost.
    HeartbeatStep lost;
    lost.Drop = true;
    m_Server.QueueHeartbeat(lost);
    m_Server.QueueHeartbeat(lost);
    ASSERT_TRUE(PumpUntil([&] { return !session || session->GetReconnectAttempts() >= 1; }));
    ASSERT_TRUE(session) << "the log-off ended before the reconnect timer ticked";
    EXPECT_FALSE(window->IsContactListEnabled()) << "the window stays locked while logging off";
    ReleaseTheUpload();

    ASSERT_TRUE(PumpUntil([&] { return Account() == nullptr && GetLoginFrame() != nullptr; }));
    EXPECT_EQ(m_Server.GetLogins().size(), 1u) << "no second login";
    EXPECT_TRUE(GetLoginFrame()->IsShown());
}

TEST_F(MainWindowSessionTest, ExitLogsOffWithoutTheLoginWindow)
{
    CBuddyListDlg* window = LogIn();
    ASSERT_NE(window, nullptr);
    window->RunCommand(ID_MAIN_EXIT);
    ASSERT_TRUE(PumpUntil([&] { return Account() == nullptr; }));
    // The server notes the request on its own thread, maybe after the client is done with it.
    EXPECT_TRUE(PumpUntil([&] { return m_Server.CountHeaders(REQ_LOG_OFF) == 1; }));
    PumpFor(std::chrono::milliseconds(50));
    EXPECT_EQ(GetLoginFrame(), nullptr);
}

TEST_F(MainWindowSessionTest, AFailedFetchLogsOffAndTheLoginWindowSaysSo)
{
    ExchangeFault fault;
    fault.CloseAfterReplies = 0;
    m_Service.SetFault(REQ_CONTACT_GROUPS_GET, fault);
    StartLogin();
    ASSERT_TRUE(PumpUntil([&] { return !m_Errors.empty(); }));
    EXPECT_EQ(m_Errors, std::vector<std::string>{"Error: Could Not Retrieve Contact List"});
    EXPECT_EQ(Account(), nullptr);
    ASSERT_NE(GetLoginFrame(), nullptr);
    // The server notes the request on its own thread, maybe after the client is done with it.
    EXPECT_TRUE(PumpUntil([&] { return m_Server.CountHeaders(REQ_LOG_OFF) == 1; }));
}

TEST_F(MainWindowSessionTest, AnAccountDetachedByALostServerLogsInAgainWhenItComesBack)
{
    CBuddyListDlg* window = LogIn();
    ASSERT_NE(window, nullptr);
    CServerSession* session = FindSession(Account());
    session->SetTimeScale(0.01);
    session->GetHeartbeat().ComputeInterval();
    const std::uint16_t port = m_Server.GetPort();

    m_Server.Stop();
    ASSERT_TRUE(PumpUntil([&] { return Account()->IsDetached(); }));
    EXPECT_TRUE(window->IsContactListEnabled()) << "detached, the window stays usable";
    // The reconnect timer's ticks reach the window, which asks the session to connect.
    ASSERT_TRUE(PumpUntil([&] {
        return window->GetStatusBar()->GetStatusText() == "Detached: Trying to reconnect";
    }));

    ASSERT_TRUE(m_Server.Start(port));
    ASSERT_TRUE(PumpUntil([&] {
        return !Account()->IsDetached() && window->IsContactListEnabled() && m_Server.GetLogins().size() == 2;
    }, std::chrono::seconds(20)));
    EXPECT_EQ(Window(), window) << "the same window goes on";
    EXPECT_EQ(Labels(window), (std::vector<std::string>{"Friends", "Bob", "Work", "Carol"}));
}

TEST_F(MainWindowSessionTest, TheDesktopSessionsEndClosesTheAccountWithoutARoundTrip)
{
    // Windows find their account (for their positions) as in the program.
    InstallAccountServices();
    CBuddyListDlg* window = LogIn();
    ASSERT_NE(window, nullptr);
    wxWeakRef<CBuddyListDlg> alive(window);
    const ContactPtr bob = Account()->GetContactList().FindContact(202);
    ASSERT_TRUE(window->GetBuddyListCtrl()->GetController()->RenameRecord(bob, "Bobby"));
    Account()->GetContactList().SetModified();
    window->SetPosition(wxPoint(40, 50));
    const int uploadsBefore = m_Server.CountHeaders(REQ_CONTACT_LIST_PUT);

    // Everything runs directly: the event loop may never turn again.
    LogOffEverySession(true);
    EXPECT_TRUE(window->IsShuttingDown());
    EXPECT_TRUE(Account()->IsDetached());
    EXPECT_EQ(m_Server.CountHeaders(REQ_CONTACT_LIST_PUT), uploadsBefore) << "detached: nothing is uploaded";
    EXPECT_EQ(m_Config->Read("/alice/Contact List/10/100/Alias", wxString()), "Bobby") << "the list is written";
    EXPECT_TRUE(m_Config->HasEntry("/alice/WindowPositions/_ContactList/x")) << "the position is saved";

    ASSERT_TRUE(PumpUntil([&] { return !alive && Account() == nullptr; }));
    PumpFor(std::chrono::milliseconds(30));
    EXPECT_EQ(GetLoginFrame(), nullptr) << "no login window at the end of the desktop session";
}
