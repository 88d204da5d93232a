// The login exchange against the test server over loopback.
#include "session/LoginRecords.h"
#include "session/RequestCodes.h"
#include "tests/session/RequestReceiver.h"
#include "tests/session/SessionFixture.h"

#include <ctime>

using TestSupport::GreetingMode;
using TestSupport::LoginReplyFields;
using TestSupport::PumpUntil;
using EIcon = CSessionPrompts::EIcon;

namespace {

using LoginExchange = SessionFixture;

// Runs CServerSession logins against the fixture's test server and checks both ends of the
// exchange. A test sets the server's greeting, users and reply, makes a session and starts it with
// Login or EVT_SESSION_CONNECT. It then reads the outcome from the status recorder's events and
// texts, the recorded prompts and the requests the server took in. Server settings and records
// outlast a single login, so tables set them anew or compare with counts taken before. A session
// that logged in ends through UnregisterSession.
TEST_F(LoginExchange, GreetingsDecideWhetherTheLoginGoesOn)
{
    struct Case
    {
        const char* Greeting;
        GreetingMode Mode;
        bool LoggedIn;
        bool NewerMinor;
        const char* Status;      // status text of a refused login
        const char* UpdateType;  // New Version notice of a refused login
        const char* NoticeStart;
    };
    // The first character decides. '+' with a later letter than L, or '*', logs in and notes a
    // newer minor version, while ',' and '!' end the login with a notice. The byte-by-byte rows
    // make sure that a greeting split over several reads is put together before it is judged.
    const Case kCases[] = {
        {"+L", GreetingMode::Whole, true, false, nullptr, nullptr, nullptr},
        {"+L", GreetingMode::ByteByByte, true, false, nullptr, nullptr, nullptr},
        {"+M", GreetingMode::ByteByByte, true, true, nullptr, nullptr, nullptr},
        {"*Z", GreetingMode::Whole, true, true, nullptr, nullptr, nullptr},
        {",x", GreetingMode::Whole, false, false, "Major Version Upgrade", "Major Update",
         "There is a major new release of Talvera that you must download in order to connect to Talvera.  Due to "
         "some significant changes in the program, your current version is no longer usable.  Look for some "
         "significant new features in the updated Talvera."},
        {"!!", GreetingMode::ByteByByte, false, false, "Server Being Upgraded", "Unknown",
         "The server is currently being updated.  Please check the website for any update announcements. It is "
         "possible that a new client will be required, and if so, it will be available for download once the "
         "updates are complete."},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.Greeting << (c.Mode == GreetingMode::ByteByByte ? " byte by byte" : ""));
        // Prompts from the row before would otherwise be found by FindPrompt below.
        m_Prompts.clear();
        m_Server.SetGreeting(c.Greeting, c.Mode, 30);
        const size_t loginsBefore = m_Server.GetLogins().size();
        CStatusRecorder status;
        CServerSession* session = MakeSession("alice", "wonderland", status);
        // Login returns true once the attempt has ended either way, so whether it succeeded is
        // read from the event counts that follow.
        ASSERT_TRUE(Login(session, status));
        EXPECT_EQ(status.Count(EVT_LOGGED_IN), c.LoggedIn ? 1 : 0);
        EXPECT_EQ(session->GetClientCore()->HasNewerMinorVersion(), c.NewerMinor);
        if (c.LoggedIn) {
            EXPECT_EQ(m_Server.GetLogins().size(), loginsBefore + 1);
            EXPECT_TRUE(status.HasText("Retrieving User Information"));
            // UnregisterSession hands back the account in a unique_ptr. It is dropped here, so the
            // account is gone after this statement and must not be used again.
            UnregisterSession(session->GetClientCore());
        } else {
            EXPECT_EQ(m_Server.GetLogins().size(), loginsBefore); // nothing was sent
            EXPECT_TRUE(status.HasText(c.Status));
            ASSERT_NE(status.Last(EVT_CONNECT_FAILED), nullptr);
            EXPECT_EQ(status.Last(EVT_CONNECT_FAILED)->Value, 0);
            const CPromptRecord* notice = FindPrompt("new version");
            ASSERT_NE(notice, nullptr);
            EXPECT_EQ(notice->Title, c.UpdateType);
            EXPECT_EQ(notice->Text, c.NoticeStart);
            // This login was refused, so there is no registered session to take out and the test
            // deletes the object itself.
            delete session;
        }
        Forget(session);
        // Gives requests that are finishing a moment in the event loop before they are counted.
        TestSupport::PumpFor(std::chrono::milliseconds(5));
        EXPECT_EQ(CountOpenRequests(), 0);
    }
}

// Each status the server answers with has its own prompt and status text, and a status without one
// of its own, such as 42, falls to the unknown error. A refused login shows exactly one prompt,
// leaves the session unregistered and keeps no request open.
TEST_F(LoginExchange, RefusedLoginsShowTheirOwnTexts)
{
    struct Case
    {
        int32_t Status;
        const char* Title;
        const char* Text;
        const char* StatusText;
    };
    const Case kCases[] = {
        {3, "Locked Account", "Your account has been locked. Please contact your system administrator.",
         "Account is locked"},
        {5, "Authentication Error",
         "You could not be authenticated with the specified name and password.  Please double-check each and try "
         "again.",
         "Invalid user or password"},
        {11, "Login Error", "You are already logged in elsewhere and have disabled session replacement.",
         "Already logged in"},
        {42, "Login Error",
         "Unknown login error; a timeout may have occurred while logging in.  Please wait 60-90 seconds and try "
         "again.",
         "Unknown login error"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.Status);
        m_Prompts.clear();
        // A user of its own for each row, so that the list of answers holds just this status.
        // Status 3 gives the user carol3 with the id 303.
        m_Server.AddUser({"carol" + std::to_string(c.Status), "pw", 300 + c.Status, {c.Status}});
        CStatusRecorder status;
        CServerSession* session = MakeSession("carol" + std::to_string(c.Status), "pw", status);
        ASSERT_TRUE(Login(session, status));
        EXPECT_EQ(status.Count(EVT_LOGGED_IN), 0);
        ASSERT_EQ(m_Prompts.size(), 1u);
        EXPECT_EQ(m_Prompts[0].Kind, "message");
        EXPECT_EQ(m_Prompts[0].Title, c.Title);
        EXPECT_EQ(m_Prompts[0].Text, c.Text);
        EXPECT_EQ(m_Prompts[0].Icon, EIcon::Error);
        EXPECT_TRUE(status.HasText(c.StatusText));
        // The value 0 sets a refusal apart from a time-out during the login, which is reported
        // with 1.
        EXPECT_EQ(status.Last(EVT_CONNECT_FAILED)->Value, 0);
        EXPECT_EQ(FindSession(session->GetClientCore()), nullptr);
        EXPECT_EQ(CountOpenRequests(), 0);
    }
}

// An account that starts out detached has a main window already, so a refusal must end in
// EVT_SESSION_LOGGED_OFF and not in EVT_CONNECT_FAILED. Status 5 also gets a different text here
// from the one a first login shows, because the password was good before.
TEST_F(LoginExchange, DetachedAccountThatIsRefusedLogsOff)
{
    struct Case
    {
        const char* Name;
        int32_t Status;      // -1: refused by the greeting
        const char* Title;
        const char* Text;
    };
    const Case kCases[] = {
        {"locked", 3, "Locked Account", "Your account has been locked. Please contact your system administrator."},
        {"password changed", 5, "Authentication Error",
         "Your password has been changed elsewhere since you first logged in at this session, and so you have been "
         "set offline.\nPlease enter your new password here to reconnect."},
        {"major upgrade", -1, "Major Update", nullptr},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.Name);
        m_Prompts.clear();
        m_Server.SetGreeting(c.Status < 0 ? ",a" : "+L");
        // Adding 1 keeps the minus sign out of the name: the statuses 3, 5 and -1 give erin4,
        // erin6 and erin0.
        const std::string name = std::string("erin") + std::to_string(c.Status + 1);
        // In the greeting row the answer is set to 0, so only the greeting can be what refuses the
        // login.
        m_Server.AddUser({name, "pw", 500, {c.Status < 0 ? 0 : c.Status}});
        CStatusRecorder status;
        CLoginParameters parameters;
        parameters.m_Username = name;
        parameters.m_Password = "pw";
        parameters.m_Detached = true;
        parameters.m_ServerHost = "login.test";
        // Built by hand because m_Detached has to be in the parameters when the session is
        // constructed.
        auto* session = new CServerSession(parameters, &status, m_Environment);
        m_Sessions.push_back(session);
        session->SetTimeScale(0.001);
        session->AddPendingEvent(wxCommandEvent(EVT_SESSION_CONNECT));
        // Waits for the logged-off event itself, as this is the end that a detached account must
        // come to.
        ASSERT_TRUE(PumpUntil([&] { return status.Count(EVT_SESSION_LOGGED_OFF) == 1; }));
        EXPECT_EQ(status.Count(EVT_CONNECT_FAILED), 0);
        ASSERT_FALSE(m_Prompts.empty());
        EXPECT_EQ(m_Prompts[0].Title, c.Title);
        // A null text means that only the title is checked. The wording of the upgrade notice is
        // covered by the greeting test.
        if (c.Text) {
            EXPECT_EQ(m_Prompts[0].Text, c.Text);
        }
        EXPECT_EQ(session->GetClientCore()->GetPresenceState(), CClientCore::PRESENCE_LOGGED_OFF);
    }
}

// The server does not learn of the away state from the login, so a session that was away sends
// REQ_SET_AWAY once it is attached again. It must be sent once, and the local state must still be
// away afterwards.
TEST_F(LoginExchange, ReattachingWhileAwayRestoresAwayOnTheServer)
{
    // Scripted before the login, since the request follows the login without further action by the
    // test.
    m_Server.SetRequestScript(REQ_SET_AWAY, TestSupport::RequestScript::Replying({0, 0, 0, 0}));
    CStatusRecorder status;
    CLoginParameters parameters;
    parameters.m_Username = "alice";
    parameters.m_Password = "wonderland";
    parameters.m_Detached = true;
    parameters.m_ServerHost = "login.test";
    auto* session = new CServerSession(parameters, &status, m_Environment);
    m_Sessions.push_back(session);
    // Set before connecting: the session has to carry this state through the login and not fall
    // back to being present.
    session->GetClientCore()->SetPresenceState(CClientCore::PRESENCE_AWAY);
    ASSERT_TRUE(Login(session, status));
    ASSERT_EQ(status.Count(EVT_LOGGED_IN), 1);
    EXPECT_FALSE(session->GetClientCore()->IsDetached());
    ASSERT_TRUE(PumpUntil([&] { return status.Count(EVT_AWAY_SET) == 1; }));
    EXPECT_EQ(m_Server.CountHeaders(REQ_SET_AWAY), 1);
    EXPECT_EQ(session->GetClientCore()->GetPresenceState(), CClientCore::PRESENCE_AWAY);
}

TEST_F(LoginExchange, LanAddressIsRefreshedUnlessPinned)
{
    struct Case
    {
        bool Manual;
        long Stored;
        int32_t Expected;
    };
    const Case kCases[] = {
        {false, 0, 0x0500000A},          // the machine's address, written back
        {false, 0x0700000A, 0x0500000A}, // the machine's address wins over the stored one
        {true, 0x0700000A, 0x0700000A},  // pinned: the stored address, even though the machine's changed
    };
    GetSessionServices().m_FindLanAddress = [] { return 0x0500000Au; };
    for (const Case& c : kCases) {
        // Keys are written relative to the current path, so the path is set to the root both here
        // and before reading back. Otherwise a path left elsewhere by the login would lead to
        // another InternalIP.
        m_Config.SetPath("/");
        m_Config.Write("InternalIP", c.Stored);
        m_Config.Write("ManualIP", c.Manual);
        CStatusRecorder status;
        CServerSession* session = MakeSession("alice", "wonderland", status);
        ASSERT_TRUE(Login(session, status));
        EXPECT_EQ(m_Server.GetLogins().back().LanAddress, c.Expected);
        EXPECT_EQ(session->GetClientCore()->GetLanAddress(), c.Expected);
        m_Config.SetPath("/");
        // The stored value must match what was sent in each row: written back when the machine's
        // address is used, untouched when it is pinned.
        EXPECT_EQ(m_Config.ReadLong("InternalIP", 0), static_cast<long>(c.Expected));
        UnregisterSession(session->GetClientCore());
        Forget(session);
    }
}

TEST_F(LoginExchange, WrongPasswordIsRefusedByTheServer)
{
    CStatusRecorder status;
    CServerSession* session = MakeSession("alice", "looking-glass", status);
    ASSERT_TRUE(Login(session, status));
    EXPECT_TRUE(status.HasText("Invalid user or password"));
    ASSERT_EQ(m_Server.GetLogins().size(), 1u);
    // The server reads back the password exactly as typed, which shows that the refusal comes from
    // its comparison and not from a damaged request.
    EXPECT_EQ(m_Server.GetLogins()[0].Password, std::optional<std::string>("looking-glass"));
}

// Checks the login request field by field as the server decodes it. The typed password does not
// match the user's, which does not matter here because only the recorded request is looked at.
TEST_F(LoginExchange, RequestCarriesTheAccountAsTheServerReadsIt)
{
    m_Server.AddUser({"averyveryverylongname", "pw", 77, {}});
    CStatusRecorder status;
    CServerSession* session = MakeSession("averyveryverylongname", "a-password-longer-than-twenty", status, true, 7);
    // Replaced after the session is made but before it connects, so the expected address below
    // also shows that the lookup happens during the login.
    GetSessionServices().m_FindLanAddress = [] { return 0x0100A8C0u; }; // 192.168.0.1
    ASSERT_TRUE(Login(session, status));
    ASSERT_EQ(m_Server.GetLogins().size(), 1u);
    const auto login = m_Server.GetLogins()[0];
    EXPECT_EQ(login.Header.Code, REQ_LOGIN);
    EXPECT_EQ(login.Header.UserId, 0); // never logged in here
    EXPECT_EQ(login.Header.Network, 7);
    EXPECT_EQ(login.UserName, "averyveryverylo"); // 15 characters
    // Cut to 20 characters, as the name above is cut to 15. Both typed values are longer than that
    // on purpose.
    EXPECT_EQ(login.Password, std::optional<std::string>("a-password-longer-th"));
    EXPECT_EQ(login.SessionKey, session->GetClientCore()->GetCryptoKeys().GetSessionKey());
    EXPECT_EQ(login.Network, 7);
    EXPECT_EQ(login.Flags, 2 | 1); // push channel, invisible
    EXPECT_EQ(login.Zero, 0);
    EXPECT_EQ(login.LanAddress, 0x0100A8C0);
    EXPECT_EQ(login.Marker, "+L1");
    EXPECT_EQ(login.OsLetter, 'L');
    // Compared with the function's result for the present moment, so the test holds in whatever
    // time zone the machine is set to.
    EXPECT_EQ(login.TimeZoneMinutes, LocalTimeZoneMinutes(std::time(nullptr)));
}

// The key levels in the reply are limited upward and ignored at 0 or below. The other values must
// arrive in the account as they were sent, and the session must be found under its account
// afterwards.
TEST_F(LoginExchange, ReplyValuesAreTakenWithTheirCaps)
{
    struct Case
    {
        int8_t RsaLevel, SessionKeyLevel;
        int32_t ExpectedRsa, ExpectedSessionKey;
        std::array<uint8_t, 4> Marks;
        std::array<char, 4> ExpectedMarks;
    };
    // In the first row 9 and 9 are cut to 4 and 7. In the second 0 and -3 leave the levels at 1
    // and 2, and the zero mark becomes '*' while its neighbours are kept. The third row lies
    // within the limits and is taken unchanged.
    const Case kCases[] = {
        {9, 9, 4, 7, {0, 0, 0, 0}, {'*', '*', '*', '*'}},
        {0, -3, 1, 2, {'A', 0, 'X', 'C'}, {'A', '*', 'X', 'C'}}, // 0 and below keep what was there
        {3, 5, 3, 5, {'B', 'B', 'B', 'B'}, {'B', 'B', 'B', 'B'}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(static_cast<int>(c.RsaLevel));
        LoginReplyFields fields;
        fields.RsaKeyLevel = c.RsaLevel;
        fields.SessionKeyLevel = c.SessionKeyLevel;
        fields.Marks = c.Marks;
        fields.Whitelist = 1;
        fields.PushAddress = 0x0A0B0C0D;
        fields.PushPort = 4040;
        fields.ServerClock = std::time(nullptr) - 1000;
        fields.FeatureMask = {};
        // Features are numbered by bit from the lowest bit of byte 0. Byte 4 with 0x10, which is
        // bit 4, gives 4 * 8 + 4 = 36, and feature 3 stays off because byte 0 is zero.
        fields.FeatureMask[4] = 0x10;
        m_Server.SetLoginReply(fields);
        CStatusRecorder status;
        CServerSession* session = MakeSession("alice", "wonderland", status);
        ASSERT_TRUE(Login(session, status));
        ASSERT_EQ(status.Count(EVT_LOGGED_IN), 1);
        CClientCore* account = session->GetClientCore();
        EXPECT_EQ(account->GetUserId(), 101);
        EXPECT_EQ(account->GetUsername(), "Alice"); // the server's form of the name
        EXPECT_EQ(account->GetRsaKeyLevel(), c.ExpectedRsa);
        EXPECT_EQ(account->GetSessionKeyLevel(), c.ExpectedSessionKey);
        for (size_t i = 0; i < 4; ++i)
            EXPECT_EQ(account->GetScopeMark(static_cast<CClientCore::EScopeMark>(i)), c.ExpectedMarks[i]);
        EXPECT_TRUE(account->IsWhitelist());
        EXPECT_TRUE(account->IsFeatureEnabled(36));
        EXPECT_FALSE(account->IsFeatureEnabled(3));
        EXPECT_EQ(account->GetPushServerAddress(), 0x0A0B0C0Du);
        EXPECT_EQ(account->GetPushServerPort(), 4040);
        // The offset is positive when the server's clock is behind. The range from 996 to 1000
        // leaves room for seconds that pass between setting the reply and handling it.
        EXPECT_NEAR(account->GetServerTimeOffset(), 998, 2);
        EXPECT_EQ(account->GetSessionValue(), 4242);
        EXPECT_EQ(FindSession(account), session);
        EXPECT_EQ(account->GetLoginReplacementCount(), 0);
        // Ends the account as well, so the pointer held in account must not be used after this
        // line.
        UnregisterSession(account);
        Forget(session);
    }
}

TEST_F(LoginExchange, InvisibleLoginNeedsFeatureBitThree)
{
    struct Case
    {
        uint8_t MaskByte0;
        bool Invisible;
    };
    // Only byte 0 of the mask is varied. With 0x00 the account ends up visible although it asked
    // to be invisible, while bit 3 (0x08) or bit 0 (0x01) lets the wish stand.
    const Case kCases[] = {{0x00, false}, {0x08, true}, {0x01, true}};
    for (const Case& c : kCases) {
        LoginReplyFields fields;
        fields.FeatureMask = {};
        fields.FeatureMask[0] = c.MaskByte0;
        m_Server.SetLoginReply(fields);
        CStatusRecorder status;
        CServerSession* session = MakeSession("alice", "wonderland", status, true);
        ASSERT_TRUE(Login(session, status));
        EXPECT_EQ(session->GetClientCore()->IsInvisible(), c.Invisible) << static_cast<int>(c.MaskByte0);
        // The wish is sent in every row, since the request goes out before the reply brings the
        // mask. It is therefore the account's own state that changes after the reply.
        EXPECT_EQ(m_Server.GetLogins().back().Flags & 1, 1);
        UnregisterSession(session->GetClientCore());
        Forget(session);
    }
}

TEST_F(LoginExchange, ReplacementIsAskedOnceAndLogsInAgain)
{
    // The list gives the server's answers in the order of the logins: 12 offers to replace the
    // other session, and the 0 after it accepts.
    m_Server.AddUser({"dave", "pw", 404, {12, 0}});
    CStatusRecorder status;
    CServerSession* session = MakeSession("dave", "pw", status);
    session->AddPendingEvent(wxCommandEvent(EVT_SESSION_CONNECT));
    ASSERT_TRUE(PumpUntil([&] { return status.Count(EVT_LOGGED_IN) == 1; }));
    // A single 1 is the yes to the offer, sent back to the server before the second login.
    EXPECT_EQ(m_Server.GetReplacementAnswers(), (std::vector<int32_t>{1}));
    EXPECT_EQ(CountPrompts("question"), 1);
    const CPromptRecord* question = FindPrompt("question");
    EXPECT_EQ(question->Title, "Login Replacement Confirmation");
    EXPECT_EQ(question->Text, "You are already logged in elsewhere, and have the option of replacing your original "
                              "session with this session.\nWould you like to log on here and detach your original "
                              "connection?");
    const CPromptRecord* wait = FindPrompt("timed");
    ASSERT_NE(wait, nullptr);
    EXPECT_EQ(wait->Title, "");
    EXPECT_EQ(wait->Text, "Please wait while we attempt to log you off at your original location.  This takes about "
                          "10 seconds. /10");
    // The refused login and the one made after the wait. No failure is reported between them, so
    // the login window sees one attempt that succeeded.
    EXPECT_EQ(m_Server.GetLogins().size(), 2u);
    EXPECT_EQ(status.Count(EVT_CONNECT_FAILED), 0);
    // Back to zero after the success, so that a later login may ask about a replacement again.
    EXPECT_EQ(session->GetClientCore()->GetLoginReplacementCount(), 0);
}

TEST_F(LoginExchange, SecondReplacementInOneLoginIsRefusedWithoutAsking)
{
    // Two offers in a row: the second arrives in the login that follows the replacement, when the
    // count shows that it has been tried already.
    m_Server.AddUser({"dave", "pw", 404, {12, 12}});
    CStatusRecorder status;
    CServerSession* session = MakeSession("dave", "pw", status);
    ASSERT_TRUE(Login(session, status));
    EXPECT_EQ(CountPrompts("question"), 1);
    // The question and the timed wait were recorded earlier, so the refusal is the last prompt.
    const CPromptRecord& refusal = m_Prompts.back();
    EXPECT_EQ(refusal.Title, "Login Replacement Error");
    EXPECT_EQ(refusal.Text,
              "The other client has not properly logged off, and thus you cannot be logged in at this location.");
    EXPECT_TRUE(status.HasText("Login replacement failed"));
    // Still one answer: the second offer is refused on this side and no further yes goes to the
    // server.
    EXPECT_EQ(m_Server.GetReplacementAnswers(), (std::vector<int32_t>{1}));
}

// A replacement that did not take (the other client had not gone in time) is refused within its
// login; the account's next attempt asks again.
TEST_F(LoginExchange, ANewAttemptAsksAgainAfterAReplacementThatDidNotTake)
{
    // Used up in order: 0 for the first login, 12 and 12 for the attempt that fails, then 12 and 0
    // for the one that succeeds.
    m_Server.AddUser({"dave", "pw", 404, {0, 12, 12, 12, 0}});
    CStatusRecorder status;
    CServerSession* session = MakeSession("dave", "pw", status);
    ASSERT_TRUE(Login(session, status));
    ASSERT_EQ(status.Count(EVT_LOGGED_IN), 1);
    // Ends the connection from the client's side of things, so that the same session object can be
    // told to connect again.
    session->OnConnectionLost(false);

    // Asked, replaced, and still refused within the same login.
    session->AddPendingEvent(wxCommandEvent(EVT_SESSION_CONNECT));
    ASSERT_TRUE(PumpUntil([&] { return status.Count(EVT_CONNECT_FAILED) == 1; }));
    EXPECT_EQ(CountPrompts("question"), 1);
    EXPECT_TRUE(status.HasText("Login replacement failed"));

    // The next attempt asks again; this time the other client has gone.
    session->AddPendingEvent(wxCommandEvent(EVT_SESSION_CONNECT));
    // One login and one failure are counted already, so a sum of 3 marks the end of this attempt
    // whichever way it goes. The next checks then tell which it was.
    ASSERT_TRUE(PumpUntil([&] { return status.Count(EVT_LOGGED_IN) + status.Count(EVT_CONNECT_FAILED) == 3; }));
    EXPECT_EQ(CountPrompts("question"), 2);
    EXPECT_EQ(status.Count(EVT_LOGGED_IN), 2);
    // One yes for each attempt that asked. The offer that was refused in between added nothing.
    EXPECT_EQ(m_Server.GetReplacementAnswers(), (std::vector<int32_t>{1, 1}));
}

TEST_F(LoginExchange, DecliningReplacementKeepsTheOtherSession)
{
    // The answer the recording prompts give to a yes-or-no question, here a no.
    m_Answer = false;
    m_Server.AddUser({"dave", "pw", 404, {12}});
    CStatusRecorder status;
    CServerSession* session = MakeSession("dave", "pw", status);
    ASSERT_TRUE(Login(session, status));
    // The session can report its failure before the server has read the answer, so the answer is
    // awaited on its own.
    ASSERT_TRUE(PumpUntil([&] { return !m_Server.GetReplacementAnswers().empty(); }));
    EXPECT_EQ(m_Server.GetReplacementAnswers(), (std::vector<int32_t>{0}));
    const CPromptRecord& notice = m_Prompts.back();
    EXPECT_EQ(notice.Title, "Replacement Canceled");
    EXPECT_EQ(notice.Text, "You have been left fully conected at your old location.");
    EXPECT_EQ(notice.Icon, EIcon::Information);
    EXPECT_TRUE(status.HasText("Login replacement canceled"));
    // Declining ends the attempt as one ordinary failure, although the prompt for it is only
    // information and not an error.
    EXPECT_EQ(status.Count(EVT_CONNECT_FAILED), 1);
}

TEST_F(LoginExchange, AutomaticAnswerLeavesNoRequestBehindTheDeletedSession)
{
    LoginReplyFields fields;
    // The same address that the account holds as its own external address below. The session then
    // takes the other login for its own earlier one and answers without asking.
    fields.OtherSessionAddress = 0x05060708;
    fields.ExternalAddress = 0x01020304;
    m_Server.SetLoginReply(fields);
    m_Server.AddUser({"dave", "pw", 404, {12}});
    CStatusRecorder status;
    CServerSession* session = MakeSession("dave", "pw", status);
    session->GetClientCore()->SetExternalAddress(0x05060708); // this client's own address before it changed
    ASSERT_TRUE(Login(session, status));
    EXPECT_EQ(CountPrompts("question"), 0);
    EXPECT_EQ(status.Count(EVT_CONNECT_FAILED), 1);
    // The login window deletes the failed session at once; nothing may still point at it.
    EXPECT_EQ(CountOpenRequests(session), 0);
    delete session;
    Forget(session);
    // The no still reaches the server after the session is gone, so sending it must not depend on
    // the session object.
    ASSERT_TRUE(PumpUntil([&] { return !m_Server.GetReplacementAnswers().empty(); }));
    // The automatic answer is 0, the same that a user's no would send.
    EXPECT_EQ(m_Server.GetReplacementAnswers(), (std::vector<int32_t>{0}));
}

TEST_F(LoginExchange, SessionDeletedDuringTheQuestionIsLeftAlone)
{
    m_Server.AddUser({"dave", "pw", 404, {12}});
    CStatusRecorder status;
    CServerSession* session = MakeSession("dave", "pw", status);
    struct Deleting : CRecordingPrompts
    {
        using CRecordingPrompts::CRecordingPrompts;
        // Points at the test's own pointer, so that clearing it tells the waiting test that the
        // deletion has taken place.
        CServerSession** Victim = nullptr;
        bool AskYesNo(wxEvtHandler* owner, const wxString& title, const wxString& text) override
        {
            delete *Victim; // the user closed the login window while the question was open
            *Victim = nullptr;
            // Returning the usual answer takes control back into the login code whose session no
            // longer exists. That code has to notice this before it touches the session.
            return CRecordingPrompts::AskYesNo(owner, title, text);
        }
    };
    auto prompts = std::make_unique<Deleting>(&m_Prompts, &m_Answer);
    CServerSession* victim = session;
    prompts->Victim = &victim;
    SetSessionPrompts(std::move(prompts));
    // The prompt will delete the session, so the fixture has to let go of it before the login
    // begins.
    Forget(session);
    session->AddPendingEvent(wxCommandEvent(EVT_SESSION_CONNECT));
    ASSERT_TRUE(PumpUntil([&] { return victim == nullptr; }));
    // Keeps the loop running after the deletion, so that anything still meant for the old session
    // would come up before the checks.
    TestSupport::PumpFor(std::chrono::milliseconds(30));
    EXPECT_EQ(CountOpenRequests(), 0);
    // Neither a login nor a failure may be reported for a session that its owner has already
    // deleted.
    EXPECT_EQ(status.Count(EVT_CONNECT_FAILED), 0);
}

TEST_F(LoginExchange, ShortReplyIsAnUnknownLoginError)
{
    LoginReplyFields fields;
    // Makes the reply end early. The client must treat this as an unknown error and not read
    // fields that never came.
    fields.Length = 40;
    m_Server.SetLoginReply(fields);
    CStatusRecorder status;
    CServerSession* session = MakeSession("alice", "wonderland", status);
    ASSERT_TRUE(Login(session, status));
    EXPECT_TRUE(status.HasText("Unknown login error"));
    ASSERT_NE(FindPrompt("message"), nullptr);
    EXPECT_EQ(FindPrompt("message")->Title, "Login Error");
}

// Three ways of getting no login without any word from the server. They differ in how far the
// connection came, and only a time-out after the greeting reports its failure with the value 1.
TEST_F(LoginExchange, SilentServersAndRefusedPortsFailWithTheirTexts)
{
    struct Case
    {
        const char* Name;
        bool RefusedPort;
        GreetingMode Greeting;
        bool Answer;
        const char* StatusText;
        int FailedValue;
        // What has reached the server when the time-out runs out (none: it does not come into it).
        const char* Waited;
    };
    const Case kCases[] = {
        {"accepts and never greets", false, GreetingMode::Never, true, "Could not connect to server", 0, "header"},
        {"greets and never answers", false, GreetingMode::Whole, false, "Timed out while logging in", 1, "login"},
        {"refused port", true, GreetingMode::Whole, true, "Could not connect to server", 0, nullptr},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.Name);
        m_Server.SetGreeting("+L", c.Greeting);
        LoginReplyFields fields;
        fields.Answer = c.Answer;
        m_Server.SetLoginReply(fields);
        // The refused case uses a loopback port on which nothing listens, and the others are
        // pointed back at the test server.
        SetLoginServerPortOverride(c.RefusedPort ? UnusedLoopbackPort() : m_Server.GetPort());
        CStatusRecorder status;
        CServerSession* session = MakeSession("alice", "wonderland", status);
        // The server's records carry over from row to row, so the wait below looks for growth
        // beyond these counts.
        const std::size_t headers = m_Server.GetHeaders().size();
        const std::size_t logins = m_Server.GetLogins().size();
        session->AddPendingEvent(wxCommandEvent(EVT_SESSION_CONNECT));
        if (c.Waited) {
            // The time-out runs out once the server has what it gets, however slow the machine.
            const bool login = std::string(c.Waited) == "login";
            ASSERT_TRUE(PumpUntil([&] {
                return login ? m_Server.GetLogins().size() > logins : m_Server.GetHeaders().size() > headers;
            }));
            const std::vector<CServerRequest*> open = ListOpenRequests();
            // There must be exactly one open request, because that is the one whose time-out is
            // brought on by hand.
            ASSERT_EQ(open.size(), 1u);
            open[0]->ExpireTimeout();
        }
        ASSERT_TRUE(PumpUntil([&] { return status.Ended(); }));
        EXPECT_TRUE(status.HasText(c.StatusText));
        EXPECT_EQ(status.Last(EVT_CONNECT_FAILED)->Value, c.FailedValue);
        // These failures are told through the status text and the event only, without a message
        // box.
        EXPECT_TRUE(m_Prompts.empty());
        EXPECT_EQ(CountOpenRequests(), 0);
    }
}

TEST_F(LoginExchange, MissingServerKeyNeverSendsThePassword)
{
    // Changed before the session is made, as the session is given the environment when it is
    // constructed.
    m_Environment.m_LoginServerKey = "00";
    CStatusRecorder status;
    CServerSession* session = MakeSession("alice", "wonderland", status);
    ASSERT_TRUE(Login(session, status));
    // One error, the key's: no "Server Unreachable" after it for a server that was reached.
    EXPECT_EQ(status.Last(EVT_CONNECT_FAILED)->Value, 0);
    ASSERT_EQ(m_Prompts.size(), 1u);
    EXPECT_EQ(FindPrompt("message")->Title, "Error: Login Server Key");
    // The login stops before its request is sent: without a usable key the password could not be
    // encrypted for the server.
    EXPECT_TRUE(m_Server.GetLogins().empty());
}

TEST_F(LoginExchange, CompletedLoginStartsTheHeartbeat)
{
    CStatusRecorder status;
    CServerSession* session = MakeSession("alice", "wonderland", status);
    session->SetTimeScale(0.002); // 52 s → 104 ms
    ASSERT_TRUE(Login(session, status));
    ASSERT_EQ(status.Count(EVT_LOGGED_IN), 1);
    EXPECT_TRUE(session->GetHeartbeat().IsRunning());
    // The interval stays in unscaled milliseconds, as the time scale shortens the actual wait and
    // not the value kept here.
    EXPECT_EQ(session->GetHeartbeat().GetInterval(), 52000);
    // Two beats are awaited because one would not show that the timer repeats.
    ASSERT_TRUE(PumpUntil([&] { return m_Server.CountHeaders(REQ_HEARTBEAT) >= 2; }));
    for (const auto& header : m_Server.GetHeaders()) {
        if (header.Code == REQ_HEARTBEAT) {
            // The login request went out with the user id 0, so 101 here shows that later requests
            // use the id from the reply.
            EXPECT_EQ(header.UserId, 101);
        }
    }
}

// Two sessions live in one program and share the register and the peer listener. The listener
// starts with the first login and stops when the last account is taken out, while each lookup has
// to keep the two accounts apart.
TEST_F(LoginExchange, TwoAccountsSideBySide)
{
    int listenerStarts = 0;
    int listenerStops = 0;
    GetSessionServices().m_StartPeerListener = [&](CClientCore&) { ++listenerStarts; };
    GetSessionServices().m_StopPeerListener = [&] { ++listenerStops; };
    CStatusRecorder aliceStatus;
    CStatusRecorder bobStatus;
    CServerSession* alice = MakeSession("alice", "wonderland", aliceStatus);
    CServerSession* bob = MakeSession("bob", "builder", bobStatus);
    // Both events are posted before the loop runs, so the two logins are under way together and
    // could mix up their replies.
    alice->AddPendingEvent(wxCommandEvent(EVT_SESSION_CONNECT));
    bob->AddPendingEvent(wxCommandEvent(EVT_SESSION_CONNECT));
    ASSERT_TRUE(PumpUntil([&] { return aliceStatus.Ended() && bobStatus.Ended(); }));
    ASSERT_EQ(aliceStatus.Count(EVT_LOGGED_IN), 1);
    ASSERT_EQ(bobStatus.Count(EVT_LOGGED_IN), 1);
    CClientCore* aliceAccount = alice->GetClientCore();
    CClientCore* bobAccount = bob->GetClientCore();
    EXPECT_EQ(CountSessions(), 2);
    EXPECT_EQ(FindSession(aliceAccount), alice);
    EXPECT_EQ(FindSession(bobAccount), bob);
    EXPECT_EQ(FindClientCore(202), bobAccount);
    // The name is matched without regard to case, but the network has to match too: with 3 in
    // place of 0 the same name finds nothing.
    EXPECT_EQ(FindLoggedInAccount("ALICE", 0), aliceAccount);
    EXPECT_EQ(FindLoggedInAccount("alice", 3), nullptr);
    EXPECT_EQ(listenerStarts, 1);

    // Kept in a variable this time, so the account outlives the call and its address can be
    // compared.
    std::unique_ptr<CClientCore> kept = UnregisterSession(aliceAccount);
    Forget(alice);
    EXPECT_EQ(kept.get(), aliceAccount); // the main window deletes it after the session
    // Bob is still logged in and needs the listener, so taking out Alice must not stop it.
    EXPECT_EQ(listenerStops, 0);
    EXPECT_EQ(FindSession(bobAccount), bob);
    UnregisterSession(bobAccount);
    Forget(bob);
    EXPECT_EQ(listenerStops, 1);
}

} // namespace
