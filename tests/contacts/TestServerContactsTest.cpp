// The test server's contact-list service on the exchanges the other windows of the contact list
// use (presence, extended away, directory, user lists), spoken by a plain blocking client, and
// its lists and stamps across logins.
#include "ContactListFixture.h"

#include "contacts/ContactListRecords.h"
#include "session/SessionFixture.h"
#include "support/TestServerPush.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

using TestSupport::CTestContactService;
using TestSupport::CTestServer;
using TestSupport::ServerDirectory;
using TestSupport::ServerPresence;

namespace {

// A connection to one of the test server's ports, written and read with plain blocking calls.
class CRawConnection
{
public:
    explicit CRawConnection(std::uint16_t port)
    {
        m_Fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in where{};
        where.sin_family = AF_INET;
        where.sin_port = htons(port);
        ::inet_pton(AF_INET, "127.0.0.1", &where.sin_addr);
        // EXPECT only records a refused connection, as a constructor cannot use the ASSERT macros;
        // the calls that follow then fail visibly.
        EXPECT_EQ(::connect(m_Fd, reinterpret_cast<sockaddr*>(&where), sizeof where), 0);
    }
    ~CRawConnection() { ::close(m_Fd); }
    // The object owns its descriptor, and a copy would close it a second time.
    CRawConnection(const CRawConnection&) = delete;
    CRawConnection& operator=(const CRawConnection&) = delete;

    // A short count is reported as a failure, not continued.
    void Write(const std::vector<std::uint8_t>& bytes) { EXPECT_EQ(::send(m_Fd, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size())); }
    // Up to `count` bytes; fewer when the server closes or is silent for three seconds.
    std::vector<std::uint8_t> Read(std::size_t count)
    {
        std::vector<std::uint8_t> bytes;
        // TCP may deliver a record in pieces, so reading goes on until the count is reached. The
        // wait starts anew with each piece.
        while (bytes.size() < count) {
            pollfd polled{m_Fd, POLLIN, 0};
            if (::poll(&polled, 1, 3000) <= 0)
                break;
            std::uint8_t buffer[4096];
            // Never takes more than was asked for, so bytes of a following record stay in the
            // socket for the next call.
            const ssize_t got = ::recv(m_Fd, buffer, std::min(sizeof buffer, count - bytes.size()), 0);
            // Zero is an orderly close and a negative value an error. Both end the reading, and
            // the caller gets what had arrived, which is why callers check the size.
            if (got <= 0)
                break;
            bytes.insert(bytes.end(), buffer, buffer + got);
        }
        return bytes;
    }
    // The server closed the connection.
    bool Closed() { return Read(1).empty(); }

private:
    int m_Fd = -1;
};

// One request on its own connection.
class CRawRequest : public CRawConnection
{
public:
    CRawRequest(std::uint16_t port, std::int32_t code, std::int32_t userId, std::int32_t argument)
        : CRawConnection(port)
    {
        // A request starts with 20 bytes: the code at 0, the sending user at 4, the argument at 8
        // and zeros after that. Requests about another user carry that user's id as the argument.
        std::vector<std::uint8_t> header(20, 0);
        CTestServer::PutInt32(header, 0, code);
        CTestServer::PutInt32(header, 4, userId);
        CTestServer::PutInt32(header, 8, argument);
        Write(header);
    }
};

std::vector<std::uint8_t> Int32Bytes(std::int32_t value)
{
    std::vector<std::uint8_t> bytes(4, 0);
    CTestServer::PutInt32(bytes, 0, value);
    return bytes;
}

// Runs a real server with three users and speaks to it over sockets, while the service object lets
// a test set up and inspect what the server holds. The service is declared after the server it
// refers to and so is destroyed before it.
class ServiceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_Server.Start());
        m_Server.AddUser({"alice", "pw", 101, {}});
        m_Server.AddUser({"bob", "pw", 202, {}});
        m_Server.AddUser({"carol", "pw", 303, {}});
    }
    // Makes one complete exchange: header, optional body, four bytes of status. The connection
    // closes on return, so this suits only requests whose status is all the test needs. A reply
    // that is too short gives -999, which differs from the statuses expected here.
    std::int32_t Status(std::int32_t code, std::int32_t userId, const std::vector<std::uint8_t>& body = {})
    {
        CRawRequest request(m_Server.GetPort(), code, userId, 0);
        if (!body.empty())
            request.Write(body);
        const std::vector<std::uint8_t> reply = request.Read(4);
        return reply.size() == 4 ? CTestServer::GetInt32(reply.data()) : -999;
    }

    CTestServer m_Server;
    CTestContactService m_Service{m_Server};
};

} // namespace

TEST_F(ServiceTest, PresenceFollowsTheUsersRequests)
{
    ServerPresence online;
    online.Online = true;
    online.OnlineSince = 5000;
    m_Service.SetPresence(202, online);
    EXPECT_EQ(Status(1540, 202), 0);
    EXPECT_TRUE(m_Service.GetPresence(202).Away);
    EXPECT_EQ(Status(1541, 202), 0);
    EXPECT_FALSE(m_Service.GetPresence(202).Away);
    // The value 515 sits at offset 4 and the answer 'Y' at offset 8; this record marks the user as
    // chatty.
    std::vector<std::uint8_t> chatty(12, 0);
    CTestServer::PutInt32(chatty, 4, 515);
    chatty[8] = 'Y';
    EXPECT_EQ(Status(1620, 202, chatty), 0);
    EXPECT_TRUE(m_Service.GetPresence(202).Chatty);

    // The last-online record: online since while online, last online after the log-off.
    {
        CRawRequest request(m_Server.GetPort(), 1105, 101, 202);
        // Of the 72 bytes the test needs the user at 8 and the time at 16. While the user is
        // online that time is the start of the session, here 5000.
        const std::vector<std::uint8_t> record = request.Read(72);
        ASSERT_EQ(record.size(), 72u);
        EXPECT_EQ(CTestServer::GetInt32(&record[8]), 202);
        EXPECT_EQ(CTestServer::GetInt32(&record[16]), 5000);
    }
    {
        // A log-off is answered by closing the connection, not by a status, so Status cannot be
        // used for it.
        CRawRequest logOff(m_Server.GetPort(), 1552, 202, 0);
        EXPECT_TRUE(logOff.Closed());
    }
    EXPECT_FALSE(m_Service.GetPresence(202).Online);
    // The log-off stamps the time itself; it was not set by the test, so only its presence can be
    // checked.
    EXPECT_GT(m_Service.GetPresence(202).LastOnline, 0);

    // A status on demand, and the change it would have made is not made.
    m_Service.SetFault(1540, {5, 0, -1, false, std::nullopt, 0});
    EXPECT_EQ(Status(1540, 202), 5);
    EXPECT_FALSE(m_Service.GetPresence(202).Away);
}

TEST_F(ServiceTest, ExtendedAwayTextsAreKeptPerUser)
{
    std::vector<std::uint8_t> record = CServerSession::BuildExtendedAwayRecord(202, "Back at five");
    // This request does not yield a zero status, so the stored text on the next line is the proof
    // that the record was taken.
    EXPECT_NE(Status(1542, 202, record), 0);
    EXPECT_EQ(m_Service.GetExtendedAway(202).value_or(""), "Back at five");
    const struct Case
    {
        std::int32_t User;
        // The id inside the reply: the user's own when there is a text, -1 when there is none.
        std::int32_t First;
        std::string Text;
    } kCases[] = {{202, 202, "Back at five"}, {303, -1, ""}};
    for (const Case& c : kCases) {
        CRawRequest request(m_Server.GetPort(), 1111, 101, c.User);
        // The reply has its full size of 2056 bytes even for a user without a text, so the parser
        // accepts both cases.
        const std::vector<std::uint8_t> reply = request.Read(2056);
        const auto parsed = CServerSession::ParseExtendedAwayRecord(reply.data(), reply.size());
        ASSERT_TRUE(parsed) << c.User;
        EXPECT_EQ(parsed->m_UserId, c.First);
        EXPECT_EQ(parsed->m_Text, c.Text);
    }
}

TEST_F(ServiceTest, DirectoryRecordsAreStoredAndServed)
{
    DirectoryInfoRecord mine;
    mine.m_Fields[DirectoryInfoRecord::Name] = "Bob Fennick";
    mine.m_Fields[DirectoryInfoRecord::City] = "Springfield";
    mine.m_Fields[DirectoryInfoRecord::Interests] = "chess cycling";
    // The record is stored for the user in the header. The city and the interests set here are
    // what the download and the search below rely on.
    EXPECT_EQ(Status(1624, 202, mine.Write()), 0);
    EXPECT_EQ(m_Service.GetDirectory(202)[0], "Bob Fennick");

    {
        CRawRequest request(m_Server.GetPort(), 1112, 101, 202);
        // The exchange takes three steps: the server sends a zero status, the client answers with
        // 1, and then the record follows. If the status were left unread, the record would begin
        // four bytes too early.
        EXPECT_EQ(request.Read(4), Int32Bytes(0));
        request.Write(Int32Bytes(1));
        const std::vector<std::uint8_t> reply = request.Read(1824);
        const auto record = DirectoryInfoRecord::Parse(reply.data(), reply.size());
        ASSERT_TRUE(record);
        EXPECT_EQ(record->m_Fields[DirectoryInfoRecord::City], "Springfield");
    }
    m_Service.SetFault(1112, {5, 0, -1, false, std::nullopt, 0});
    EXPECT_EQ(Status(1112, 101), 5);

    // A search by interest finds Bob; the user list ends when the server closes.
    UserDirectoryRecord criteria;
    // Written in capitals and naming one of two stored words, "chess cycling", so the match has to
    // ignore case and find a part of the field.
    criteria.m_Fields[UserDirectoryRecord::Interests] = "CHESS";
    CRawRequest search(m_Server.GetPort(), 1074, 101, 0);
    search.Write(criteria.Write());
    const std::vector<std::uint8_t> found = search.Read(788);
    const auto user = UserDirectoryRecord::Parse(found.data(), found.size());
    ASSERT_TRUE(user);
    EXPECT_EQ(user->m_UserId, 202);
    EXPECT_EQ(user->m_Fields[UserDirectoryRecord::Username], "bob");
    // The client acknowledges a user record by returning its first byte. With no further match the
    // server then closes, which is how the end of the list is told.
    search.Write({found[0]});
    EXPECT_TRUE(search.Closed());
}

TEST_F(ServiceTest, ChattyUsersAreListedWhileOnline)
{
    ServerPresence chatty;
    chatty.Online = true;
    chatty.Chatty = true;
    m_Service.SetPresence(303, chatty);
    // Uses the same 788-byte records and acknowledgement as the search. User 303 qualifies by
    // being both online and chatty.
    CRawRequest request(m_Server.GetPort(), 1073, 101, 0);
    const std::vector<std::uint8_t> found = request.Read(788);
    ASSERT_EQ(found.size(), 788u);
    EXPECT_EQ(CTestServer::GetInt32(found.data()), 303);
    request.Write({found[0]});
    EXPECT_TRUE(request.Closed());
}

namespace {

// A push channel of a user, registered with the session value 4242.
class CRawPushClient : public CRawConnection
{
public:
    // Follows the order of the push protocol: one byte of greeting from the server, then eight
    // bytes with the session value and the user id, then a 1 as confirmation. A client that skips
    // a read would take these bytes for the start of its first notice.
    CRawPushClient(std::uint16_t port, std::int32_t userId) : CRawConnection(port)
    {
        EXPECT_EQ(Read(1).size(), 1u) << "the server's hello";
        std::vector<std::uint8_t> registration(8, 0);
        CTestServer::PutInt32(registration, 0, 4242);
        CTestServer::PutInt32(registration, 4, userId);
        Write(registration);
        EXPECT_EQ(Read(1), std::vector<std::uint8_t>{1}) << "registered";
    }

    // The next record as "kind account contact"; empty when none came within three seconds.
    std::string NextNotice()
    {
        // Notices are 72 bytes long, with kind, account and contact in the first twelve. A partial
        // record counts as none.
        const std::vector<std::uint8_t> record = Read(72);
        if (record.size() != 72)
            return std::string();
        return std::to_string(CTestServer::GetInt32(record.data())) + " " +
               std::to_string(CTestServer::GetInt32(&record[4])) + " " +
               std::to_string(CTestServer::GetInt32(&record[8]));
    }
};

} // namespace

TEST_F(ServiceTest, PresenceChangesArePushedToWhoeverListsTheUser)
{
    TestSupport::CTestPushServer push;
    ASSERT_TRUE(push.Start());
    // The sessions are allowed before the clients connect, since registration is checked against
    // the value 4242.
    for (std::int32_t id : {101, 202, 303})
        push.AllowSession(id, 4242);
    m_Service.SetPushService(&push);
    // Alice and Carol list Bob; Bob blocks Carol.
    m_Service.SetContacts(101, {{202, "bob", "Bob", 'D', 0, 0}});
    m_Service.SetContacts(303, {{202, "bob", "Bob", 'D', 0, 0}});
    m_Service.SetContacts(202, {{303, "carol", "Carol", 'B', 0, 0}});
    ServerPresence online;
    online.Online = true;
    m_Service.SetPresence(202, online);
    CRawPushClient alice(push.GetPort(), 101);
    CRawPushClient carol(push.GetPort(), 303);
    // Changes are pushed only to open channels, so the first one must wait until the server has
    // counted both clients.
    ASSERT_TRUE(TestSupport::PumpUntil([&] { return push.CountOpen(101) == 1 && push.CountOpen(303) == 1; }));

    EXPECT_EQ(Status(1540, 202), 0);
    // Kind 3 is going away; the account is Alice's, who receives it, and the contact is Bob.
    // Below, 4 is the return and 2 the log-off.
    EXPECT_EQ(alice.NextNotice(), "3 101 202");
    // Away again is no change; the next notice is the return.
    EXPECT_EQ(Status(1540, 202), 0);
    EXPECT_EQ(Status(1541, 202), 0);
    // Had the repeated away been pushed, another "3 101 202" would be read here.
    EXPECT_EQ(alice.NextNotice(), "4 101 202");
    // Invisible changes are told to nobody.
    ServerPresence invisible = m_Service.GetPresence(202);
    invisible.Invisible = true;
    m_Service.SetPresence(202, invisible);
    EXPECT_EQ(Status(1540, 202), 0);
    // Read again instead of reusing the copy, because the request has changed the away state
    // meanwhile and an old copy would undo it.
    invisible = m_Service.GetPresence(202);
    invisible.Invisible = false;
    m_Service.SetPresence(202, invisible);
    {
        CRawRequest logOff(m_Server.GetPort(), 1552, 202, 0);
        EXPECT_TRUE(logOff.Closed());
    }
    // The log-off is the very next notice, which also proves that the away change made while
    // invisible was not sent.
    EXPECT_EQ(alice.NextNotice(), "2 101 202");
    // Alice's own changes reach nobody: nobody lists her. Carol, blocked, heard nothing at all.
    EXPECT_EQ(Status(1540, 101), 0);
    // The push server is a local and ends with this test, while the service lives on in the
    // fixture; it must let go of the pointer first.
    m_Service.SetPushService(nullptr);
    push.DropAll();
    // Carol's channel is read only now. Anything pushed to her earlier would still be waiting in
    // the socket, so the empty result covers the whole test.
    EXPECT_EQ(carol.NextNotice(), "");
}

// ---- across logins ----

using ServiceLoginTest = SessionFixture;

TEST_F(ServiceLoginTest, LoginsCarryTheUsersStampsAndSetThemOnline)
{
    CTestContactService service(m_Server);
    // Two different values, so that swapping the list stamp and the groups stamp would be noticed.
    service.SetTimestamps(101, 7000, 8000);
    CStatusRecorder status;
    CServerSession* session = MakeSession("Alice", "wonderland", status);
    ASSERT_TRUE(Login(session, status));
    ASSERT_EQ(status.Count(EVT_LOGGED_IN), 1);
    const CContactList& list = session->GetClientCore()->GetContactList();
    EXPECT_EQ(list.GetServerTimestamp(), 7000);
    EXPECT_EQ(list.GetServerGroupsTimestamp(), 8000);
    // The login alone sets the presence; no status request was sent, and the other user stays
    // offline.
    EXPECT_TRUE(service.GetPresence(101).Online);
    EXPECT_FALSE(service.GetPresence(202).Online);
}

using RoundTripTest = ContactListFixture;

TEST_F(RoundTripTest, AnUploadedListComesBackOnTheNextDownload)
{
    Populate({{"Friends", {"ann", "abe"}}, {"Work", {"wes"}}});
    // The alias now differs from the account name, so its return shows that aliases survive the
    // trip.
    ASSERT_TRUE(m_Controller->RenameRecord(List().FindContact(1000), "Annie"));
    CEventRecorder sink;
    m_Controller->UploadContactList(&sink, true, false);
    ASSERT_TRUE(TestSupport::PumpUntil([&] { return sink.Count(EVT_CONTACT_LIST_UPLOADED) > 0; }));
    // Taken after the upload has finished, as these are the stamps a later login would carry.
    const auto [listStamp, groupsStamp] = m_Service.GetTimestamps(kAlice);

    // Removes the locally kept list before the new account is made, so the labels below can come
    // only from the server.
    m_Config->DeleteAll();
    MakeAccount(false);
    SetServerStamps(listStamp, groupsStamp);
    ASSERT_TRUE(m_Controller->FetchContactList());
    ASSERT_TRUE(WaitFor(EVT_ONLINE_CONTACTS_DONE));
    EXPECT_EQ(m_View.Labels(), (std::vector<std::string>{"G:Friends", "Annie", "abe", "G:Work", "wes"}));
    EXPECT_EQ(List().GetListTimestamp(), listStamp);
}

// ---- lists given on the command line ----

TEST_F(ServiceTest, GivenContactsBecomeTheUsersList)
{
    struct Case
    {
        const char* List;
        std::vector<std::string> Groups;
        std::vector<std::string> Contacts; // "group index/name/position"
        const char* Error;                 // a part of the error, or null
    };
    // An item is "group/name", or a bare name that goes to "Contacts". Groups are numbered as they
    // first appear and positions count within a group. In "Work/carol,bob,,Work/Talvera" Work gets
    // index 0 and carol position 0, bob creates Contacts at index 1, the empty item is skipped,
    // and the last name returns to Work at position 1.
    const Case kCases[] = {
        {"bob,carol", {"Contacts"}, {"0/bob/0", "0/carol/1"}, nullptr},
        {"Work/carol,bob,,Work/Talvera", {"Work", "Contacts"}, {"0/carol/0", "1/bob/0", "0/Talvera/1"}, nullptr},
        {"", {}, {}, nullptr},
        {"bob,dave", {}, {}, "\"dave\" is not another user"},
        {"alice", {}, {}, "\"alice\" is not another user"},
        {"bob,Friends/bob", {}, {}, "listed twice"},
        {"/bob", {}, {}, "empty or longer than 31 bytes"},
        {"a-group-name-of-thirty-two-bytes/bob", {}, {}, "empty or longer than 31 bytes"},
        {"G1/u1,G2/u2,G3/u3,G4/u4,G5/u5,G6/u6,G7/u7,G8/u8,G9/u9,G10/u10,G11/u11,G12/u12,G13/u13,G14/u14,G15/u15,"
         "G16/u16",
         {}, {}, "more than 15 groups"},
    };
    // All sixteen must exist, so that the last row fails on its number of groups and not on an
    // unknown user.
    for (int i = 1; i <= 16; ++i)
        m_Server.AddUser({"u" + std::to_string(i), "pw", 1000 + i, {}});
    m_Server.AddUser({"Talvera", "pw", 5, {}});
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.List);
        // A previous group shows both outcomes: success replaces it, even with an empty list,
        // while an error leaves it in place.
        m_Service.SetGroups(101, {"Old"});
        m_Service.SetContacts(101, {});
        // The result is the error text; no value means success.
        const std::optional<std::string> error = m_Service.GiveContacts(101, c.List, m_Server.GetUsers());
        if (c.Error) {
            ASSERT_TRUE(error.has_value());
            EXPECT_NE(error->find(c.Error), std::string::npos) << *error;
            EXPECT_EQ(m_Service.GetGroups(101).size(), 1u) << "nothing given";
            continue;
        }
        ASSERT_FALSE(error.has_value()) << *error;
        std::vector<std::string> groups;
        for (const auto& group : m_Service.GetGroups(101))
            groups.push_back(group.Name);
        EXPECT_EQ(groups, c.Groups);
        std::vector<std::string> contacts;
        for (const auto& contact : m_Service.GetContacts(101))
            contacts.push_back(std::to_string(contact.GroupIndex) + "/" + contact.Alias + "/" +
                               std::to_string(contact.Position));
        EXPECT_EQ(contacts, c.Contacts);
        EXPECT_GE(m_Service.GetTimestamps(101).first, 2) << "a client can keep the list";
    }
}

TEST_F(RoundTripTest, AGivenListIsDownloadedOnceAndKept)
{
    ASSERT_FALSE(m_Service.GiveContacts(kAlice, "Bob,Work/carol", m_Server.GetUsers()).has_value());
    const auto [list, groups] = m_Service.GetTimestamps(kAlice);
    SetServerStamps(list, groups);
    ASSERT_TRUE(m_Controller->FetchContactList());
    ASSERT_TRUE(WaitFor(EVT_ONLINE_CONTACTS_DONE));
    EXPECT_EQ(m_View.Labels(), (std::vector<std::string>{"G:Contacts", "Bob", "G:Work", "carol"}));

    // Unlike the upload test, the kept configuration is not deleted, so the second account finds
    // the stored list. With unchanged stamps it has no reason to fetch it again.
    MakeAccount(false);
    SetServerStamps(list, groups);
    ASSERT_TRUE(m_Controller->FetchContactList());
    // The second fetch ends with a different event from the first, because no list is downloaded.
    ASSERT_TRUE(WaitFor(EVT_CONTACT_LIST_UPLOADED));
    EXPECT_EQ(m_View.Labels(), (std::vector<std::string>{"G:Contacts", "Bob", "G:Work", "carol"}));
    // Counts both fetches together, so the one request is the first account's.
    EXPECT_EQ(m_Server.CountHeaders(TestSupport::kTestRequestContactListGet), 1) << "kept, not downloaded again";
}
