// Leaving the server: the contact-list upload that ends in REQ_CONTACT_LIST_DONE and a detach
// without retries, the same event logging in again while detached, and a log-off that waits for
// shared-file lists only within its countdown.
#include "session/RequestCodes.h"
#include "session/SharedFiles.h"
#include "SessionFixture.h"

using TestSupport::PumpFor;
using TestSupport::PumpUntil;
using TestSupport::RequestScript;

namespace {

// Takes a logged-in session through its two ways off the server and checks what the server and the
// status recorder get. EVT_CONTACT_LIST_UPLOAD leads through the upload hook in the session
// services to REQ_CONTACT_LIST_DONE and EVT_DETACHED, while on a detached session the same event
// logs in again. EVT_SESSION_LOG_OFF counts down while a shared-file list is held and then sends
// REQ_LOG_OFF. Held lists live outside the session, so the class stops them before the fixture is
// taken down.
class LeavingServerTest : public SessionFixture
{
protected:
    void TearDown() override
    {
        StopSharedFileLists(0);
        SessionFixture::TearDown();
    }
};

} // namespace

TEST_F(LeavingServerTest, UploadThenContactListDoneThenDetachWithoutRetrying)
{
    enum class EUpload
    {
        None,     // no contact tree to upload from
        Uploaded, // the tree answers that the list is up
        Failed,   // the tree answers that the upload failed
        Refused   // the upload does not start
    };
    struct Case
    {
        const char* Name;
        EUpload Upload;
        bool OtherLogin;
    };
    // Each row must end in the same request and detach, so a missing, failed or refused upload
    // does not keep the session from leaving. The row with OtherLogin set must also carry that
    // through to EVT_DETACHED as the value 1.
    const Case kCases[] = {
        {"nothing to upload", EUpload::None, false},
        {"uploaded, logged in elsewhere", EUpload::Uploaded, true},
        {"upload failed", EUpload::Failed, false},
        {"upload refused", EUpload::Refused, false},
    };
    m_Server.SetRequestScript(REQ_CONTACT_LIST_DONE, RequestScript::Replying({0, 0, 0, 0}));
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.Name);
        int uploads = 0;
        // The hook of the row before captured that row's locals by reference, so it is cleared
        // before anything can call it again. Left empty, it is the case with nothing to upload
        // from.
        GetSessionServices().m_UploadContactList = nullptr;
        if (c.Upload != EUpload::None)
            GetSessionServices().m_UploadContactList = [&](CClientCore&, CServerSession& session) {
                ++uploads;
                // After false no answering event follows, so the session has to go on to the
                // request by itself.
                if (c.Upload == EUpload::Refused)
                    return false;
                // The answer is posted to the session and not given inside the hook, so it is
                // handled from the event loop after the hook has returned true.
                PostSessionEvent(&session, c.Upload == EUpload::Uploaded ? EVT_CONTACT_LIST_UPLOADED
                                                                         : EVT_CONTACT_LIST_UPLOAD_FAILED);
                return true;
            };
        CStatusRecorder status;
        CServerSession* session = MakeSession("Alice", "wonderland", status);
        ASSERT_TRUE(Login(session, status));
        // The server keeps counting over all rows, so each row compares with its own starting
        // count.
        const int before = m_Server.CountHeaders(REQ_CONTACT_LIST_DONE);
        session->SetDetachedForOtherLogin(c.OtherLogin);
        session->AddPendingEvent(wxCommandEvent(EVT_CONTACT_LIST_UPLOAD));
        ASSERT_TRUE(PumpUntil([&] { return status.Count(EVT_DETACHED) == 1; }));
        // Runs the loop a little past the detach, so that a second event or a started reconnect
        // timer would show in the checks below.
        PumpFor(std::chrono::milliseconds(20));
        EXPECT_TRUE(status.HasText("Uploading contact list"));
        EXPECT_EQ(uploads, c.Upload == EUpload::None ? 0 : 1);
        EXPECT_TRUE(PumpUntil([&] { return m_Server.CountHeaders(REQ_CONTACT_LIST_DONE) == before + 1; }));
        EXPECT_EQ(status.Last(EVT_DETACHED)->Value, c.OtherLogin ? 1 : 0);
        EXPECT_TRUE(session->GetClientCore()->IsDetached());
        EXPECT_FALSE(session->IsReconnectTimerRunning());
        UnregisterSession(session->GetClientCore());
        Forget(session);
    }
}

TEST_F(LeavingServerTest, UploadWhileDetachedLogsInAgain)
{
    CStatusRecorder status;
    CServerSession* session = MakeSession("Alice", "wonderland", status);
    ASSERT_TRUE(Login(session, status));
    session->Detach();
    session->AddPendingEvent(wxCommandEvent(EVT_CONTACT_LIST_UPLOAD));
    // The first EVT_LOGGED_IN came from Login above, so a count of 2 means the session has logged
    // in anew.
    ASSERT_TRUE(PumpUntil([&] { return status.Count(EVT_LOGGED_IN) == 2; }));
    EXPECT_FALSE(session->GetClientCore()->IsDetached());
    EXPECT_EQ(m_Server.CountHeaders(REQ_CONTACT_LIST_DONE), 0);
    EXPECT_FALSE(status.HasText("Uploading contact list"));
}

TEST_F(LeavingServerTest, LogOffWaitsForFileListsOnlyWithinTheCountdown)
{
    CStatusRecorder status;
    CServerSession* session = MakeSession("Alice", "wonderland", status);
    ASSERT_TRUE(Login(session, status));
    m_Server.SetRequestScript(REQ_LOG_OFF, RequestScript::Replying({0, 0, 0, 0}));
    // Shrinks the session's waits to a thousandth, so that the whole countdown passes quickly.
    session->SetTimeScale(0.001);
    // A list whose sending never ends.
    HoldSharedFileList(101, 202);
    session->AddPendingEvent(wxCommandEvent(EVT_SESSION_LOG_OFF));
    ASSERT_TRUE(PumpUntil([&] { return status.Count(EVT_SESSION_LOGGED_OFF) == 1; }));
    int waits = 0;
    for (const std::string& text : status.Texts())
        waits += text == "Waiting for file lists";
    // One waiting text for each tick of the countdown. A held list can delay the log-off by that
    // much and no more, after which it is dropped.
    EXPECT_EQ(waits, CServerSession::LogOffCountdown);
    EXPECT_EQ(CountSharedFileLists(101), 0);
    // The client may close before the server has read the header.
    EXPECT_TRUE(PumpUntil([&] { return m_Server.CountHeaders(REQ_LOG_OFF) == 1; }));
    // Waiting has used up the whole countdown, so nothing is left for the connections and their
    // text begins at 0.
    EXPECT_TRUE(status.HasText("Closing connections...0"));
    EXPECT_EQ(session->GetClientCore()->GetPresenceState(), CClientCore::PRESENCE_LOGGED_OFF);
}

TEST_F(LeavingServerTest, LogOffGoesOnOnceTheFileListEnds)
{
    CStatusRecorder status;
    CServerSession* session = MakeSession("Alice", "wonderland", status);
    ASSERT_TRUE(Login(session, status));
    m_Server.SetRequestScript(REQ_LOG_OFF, RequestScript::Replying({0, 0, 0, 0}));
    session->SetTimeScale(0.001);
    HoldSharedFileList(101, 202);
    session->AddPendingEvent(wxCommandEvent(EVT_SESSION_LOG_OFF));
    ASSERT_TRUE(PumpUntil([&] { return status.HasText("Waiting for file lists"); }));
    // Stopped only after a waiting text was seen, so at least one tick has been spent. With two
    // such texts the closing text must start at LogOffCountdown - 2.
    StopSharedFileLists(101);
    ASSERT_TRUE(PumpUntil([&] { return status.Count(EVT_SESSION_LOGGED_OFF) == 1; }));
    // The ticks spent waiting count against the countdown the connections would get.
    int waits = 0;
    for (const std::string& text : status.Texts())
        waits += text == "Waiting for file lists";
    EXPECT_TRUE(status.HasText("Closing connections..." + std::to_string(CServerSession::LogOffCountdown - waits)));
    EXPECT_TRUE(PumpUntil([&] { return m_Server.CountHeaders(REQ_LOG_OFF) == 1; }));
}
