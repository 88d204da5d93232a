// Adding a contact by name (1090) and fetching a stranger's presence (1120) against the test
// server, step by step, with the server's statuses, unknown and system users and a loss at each
// step.
#include "ContactListFixture.h"

#include "contacts/AddContactExchange.h"
#include "contacts/ContactInfoExchange.h"
#include "session/RequestCodes.h"

using TestSupport::ExchangeFault;
using TestSupport::RequestScript;
using TestSupport::ServerPresence;

namespace {

std::vector<std::uint8_t> Int32Bytes(std::int32_t value)
{
    // PutInt32 writes into bytes that are already there, so the vector gets its four bytes first.
    std::vector<std::uint8_t> bytes(4, 0);
    TestSupport::CTestServer::PutInt32(bytes, 0, value);
    return bytes;
}

std::vector<std::uint8_t> Concat(std::initializer_list<std::vector<std::uint8_t>> parts)
{
    std::vector<std::uint8_t> all;
    for (const auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

} // namespace

// Ann gets user id 1000 in Friends, and Work stays empty. The tests rely on both: the member count
// sent for Work must be 0, and one test asks for Ann by her id.
class ContactRequestsTest : public ContactListFixture
{
protected:
    void SetUp() override
    {
        ContactListFixture::SetUp();
        Populate({{"Friends", {"ann"}}, {"Work", {}}});
        ServerPresence online;
        online.Online = true;
        online.OnlineSince = 700000;
        m_Service.SetPresence(kBob, online);
        m_Service.SetPresence(kCarol, online);
    }

    void TakeBobOff()
    {
        const ContactPtr bob = List().FindContact(kBob);
        // A temporary contact can be found by its id without being on the displayed list, so only
        // a real one is removed. In rows where Bob was never added this does nothing.
        if (bob && !bob->IsTemporary()) {
            ASSERT_TRUE(m_Controller->RemoveContact(bob->GetAlias()));
        }
    }

    CAddContactExchange::CResult Add(const std::string& name, const std::string& group, std::int32_t index)
    {
        // The callback writes into this variable, so it is declared before the exchange and
        // outlives it.
        std::optional<CAddContactExchange::CResult> result;
        CAddContactExchange exchange(*m_Account, m_Controller.get(),
                                     [&](const CAddContactExchange::CResult& r) { result = r; },
                                     RecordingHooks(m_Hooks));
        EXPECT_TRUE(exchange.Start(name, group, index));
        EXPECT_FALSE(exchange.Start(name, group, index)); // one at a time
        // The outcome comes through the callback while events are processed, so the exchange has
        // to stay alive until then. By that time it must also have stopped running.
        EXPECT_TRUE(TestSupport::PumpUntil([&] { return result.has_value(); }));
        EXPECT_FALSE(exchange.IsRunning());
        // If no outcome came in time, the test gets a default result and reports a failure,
        // instead of reading an empty optional.
        return result.value_or(CAddContactExchange::CResult());
    }

    CContactInfoExchange::CResult Info(const std::string& name)
    {
        std::optional<CContactInfoExchange::CResult> result;
        CContactInfoExchange exchange(*m_Account, [&](const CContactInfoExchange::CResult& r) { result = r; });
        EXPECT_TRUE(exchange.Start(name));
        EXPECT_TRUE(TestSupport::PumpUntil([&] { return result.has_value(); }));
        return result.value_or(CContactInfoExchange::CResult());
    }
};

TEST_F(ContactRequestsTest, AddingAContactStepByStep)
{
    using EOutcome = CAddContactExchange::EOutcome;
    const struct Case
    {
        const char* Name;
        std::string User;
        // The first value is the status that the server sends. The third is the number of replies
        // after which it closes the connection, with -1 for never, and a true in the fourth splits
        // the replies.
        ExchangeFault Fault;
        EOutcome Outcome;
        bool OnList;          // Bob ends on the list
        // The client writes 28 bytes of request and, once the user is known, one more byte. A
        // refusing status gets a 4-byte answer in place of the request, and a connection lost
        // before the status gets nothing. When only the last record is lost the count is 29 and
        // Bob is on the list, as he is added before that record arrives.
        std::size_t Written;  // bytes the client wrote after the header
    } kCases[] = {
        {"added", "bob", {}, EOutcome::Added, true, 28 + 1},
        {"status 5", "bob", {5, 0, -1, false, std::nullopt, 0}, EOutcome::FeatureDisabled, false, 4},
        {"other status", "bob", {8, 0, -1, false, std::nullopt, 0}, EOutcome::ServerFailed, false, 4},
        {"no such user", "nobody", {}, EOutcome::NoSuchUser, false, 28},
        {"the system contact", "talvera", {}, EOutcome::SystemContact, false, 28},
        {"lost before the status", "bob", {0, 0, 0, false, std::nullopt, 0}, EOutcome::ConnectionLost, false, 0},
        {"lost before the user", "bob", {0, 0, 1, false, std::nullopt, 0}, EOutcome::ConnectionLost, false, 28},
        {"lost before the record", "bob", {0, 0, 2, false, std::nullopt, 0}, EOutcome::AddedRecordLost, true, 29},
        {"split replies", "bob", {0, 0, -1, true, std::nullopt, 0}, EOutcome::Added, true, 29},
    };
    for (std::size_t i = 0; i < std::size(kCases); ++i) {
        const Case& c = kCases[i];
        SCOPED_TRACE(c.Name);
        // Bob has to go before each row: he would otherwise be refused as already listed, and Work
        // would no longer have the member count 0 expected below.
        TakeBobOff();
        // The hooks are reset after the removal, so that nothing it reported is counted for this
        // row.
        m_Hooks = CHookRecord();
        m_Service.ClearFaults();
        m_Service.SetFault(REQ_CONTACT_ADD, c.Fault);

        const CAddContactExchange::CResult result = Add(c.User, "Work", 1);
        EXPECT_EQ(result.m_Outcome, c.Outcome);
        const ContactPtr bob = List().FindContact(kBob);
        EXPECT_EQ(bob && !bob->IsTemporary(), c.OnList);
        // The client can be done before the server has noted the bytes, so the test waits for
        // them. The server keeps the writes of all rows, hence i + 1 and the last element.
        ASSERT_TRUE(WaitForWrites(REQ_CONTACT_ADD, i + 1));
        const std::vector<std::uint8_t> written = m_Service.GetWrites(REQ_CONTACT_ADD).back();
        EXPECT_EQ(written.size(), c.Written);
        EXPECT_EQ(m_Hooks.FeatureDisabled, c.Outcome == EOutcome::FeatureDisabled ? 1 : 0);
        EXPECT_EQ(m_Hooks.ServerFailures, c.Outcome == EOutcome::ServerFailed ? std::vector<bool>{true}
                                                                               : std::vector<bool>{});
        if (c.Written == 4) { // a refusal is answered with the int32 1
            EXPECT_EQ(written, Int32Bytes(1));
        }
        if (c.Written >= 28) {
            // The payload: the name, the group's member count, the index in the choice, 'D'.
            EXPECT_EQ(TestSupport::CTestContactService::GetText(written.data(), 16), c.User);
            // The count is taken before Bob joins the group, so it is 0 even in the rows where he
            // ends up in Work.
            EXPECT_EQ(TestSupport::CTestServer::GetInt32(&written[16]), 0);
            EXPECT_EQ(TestSupport::CTestServer::GetInt32(&written[20]), 1);
            EXPECT_EQ(written[24], 'D');
        }
        if (c.Written == 29) {
            EXPECT_EQ(written[28], 0x40);
        }
        if (c.OnList) {
            EXPECT_EQ(result.m_Contact, bob);
            EXPECT_EQ(bob->GetVisibility(), 'D');
            EXPECT_EQ(List().GetGroupNameOfAlias("Bob", false), "Work");
            // The request asked for "bob", but the contact carries the spelling from the server's
            // reply.
            EXPECT_EQ(result.m_Username, "Bob");
        }
        // The record goes, quietly, to this account's session only when it came.
        EXPECT_EQ(m_Hooks.AddedNotices.size(), c.Outcome == EOutcome::Added ? 1u : 0u);
        if (c.Outcome == EOutcome::Added) {
            EXPECT_EQ(m_Hooks.AddedNotices[0].m_ContactId, kBob);
            EXPECT_EQ(m_Hooks.AddedNotices[0].m_AccountId, kAlice);
        }
        EXPECT_TRUE(m_View.InLine());
    }
}

TEST_F(ContactRequestsTest, AContactAlreadyListedOrAFullListIsRefused)
{
    ASSERT_EQ(Add("bob", "Friends", 0).m_Outcome, CAddContactExchange::EOutcome::Added);
    // The other spelling names the same user. Start still returns true, as Add checks, and the
    // refusal arrives as the outcome; the contact stays in its first group.
    EXPECT_EQ(Add("BOB", "Work", 1).m_Outcome, CAddContactExchange::EOutcome::Refused);
    EXPECT_EQ(List().GetGroupNameOfAlias("Bob", false), "Friends");

    // The ids begin at 5000 to stay clear of those already in use. The ASSERT also ends the loop:
    // if an add failed, the list would never become full.
    for (std::int32_t id = 5000; !List().IsFull(); ++id)
        ASSERT_EQ(m_Controller->AddContact("u" + std::to_string(id), id, "Work", "", 'D', 0, false, 'D', 'D', -1, 0),
                  EContactAddResult::Added);
    EXPECT_EQ(Add("carol", "Work", 1).m_Outcome, CAddContactExchange::EOutcome::ListFull);
    EXPECT_EQ(List().FindContact(kCarol), nullptr);
}

// The closing record is passed on only if both of its ids fit, the asking account and the contact
// just added. A wrong record does not undo the add: the outcome is Added in all three rows.
TEST_F(ContactRequestsTest, TheEndingRecordOnlyEverReachesTheAskingAccount)
{
    const struct Case
    {
        const char* Name;
        std::int32_t AccountId;
        std::int32_t ContactId;
        bool Posted;
    } kCases[] = {
        {"for this account", kAlice, kBob, true},
        {"for another account", 999, kBob, false},
        {"about someone else", kAlice, kCarol, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.Name);
        TakeBobOff();
        m_Hooks = CHookRecord();
        ServerPresence online;
        online.Online = true;
        // The script sends the status 0, the user and the presence record in one piece, so the
        // client must cut the replies apart by their sizes. It also allows ids in the record that
        // differ from the user looked up.
        m_Server.SetRequestScript(
            REQ_CONTACT_ADD,
            RequestScript::Collecting(Concat({Int32Bytes(0), TestSupport::CTestContactService::EncodeUserLookup(kBob, "Bob"),
                                              TestSupport::CTestContactService::EncodePresence(c.AccountId, c.ContactId,
                                                                                               online)}),
                                      false));
        EXPECT_EQ(Add("bob", "Friends", 0).m_Outcome, CAddContactExchange::EOutcome::Added);
        EXPECT_EQ(m_Hooks.AddedNotices.size(), c.Posted ? 1u : 0u);
    }
}

TEST_F(ContactRequestsTest, NothingStartsWhileDetached)
{
    MakeAccount(true);
    // Neither exchange has a callback, so the false from Start is the only sign that nothing was
    // begun.
    CAddContactExchange add(*m_Account, m_Controller.get(), nullptr);
    EXPECT_FALSE(add.Start("bob", "Friends", 0));
    CContactInfoExchange info(*m_Account, nullptr);
    EXPECT_FALSE(info.Start("bob"));
}

TEST_F(ContactRequestsTest, ContactInformationOfAStranger)
{
    using EOutcome = CContactInfoExchange::EOutcome;
    const struct Case
    {
        const char* Name;
        std::string User;
        int Replies; // the server closes after this many replies (-1: never)
        EOutcome Outcome;
        // 16 bytes carry the name as it was typed. The seventeenth is the byte 0x40, sent only
        // after the server has named a user the client accepts.
        std::size_t Written;
    } kCases[] = {
        {"known user", "Carol", -1, EOutcome::Retrieved, 17},
        {"no such user", "nobody", -1, EOutcome::NoSuchUser, 16},
        {"the system contact", "talvera", -1, EOutcome::NoSuchUser, 16},
        {"lost before the user", "carol", 0, EOutcome::ConnectionLost, 16},
        {"lost before the record", "carol", 1, EOutcome::RecordLost, 17},
    };
    for (std::size_t i = 0; i < std::size(kCases); ++i) {
        const Case& c = kCases[i];
        SCOPED_TRACE(c.Name);
        // Carol from an earlier row would still be found by her id, and the rows that expect no
        // contact would fail.
        List().ClearTemporaryGroup();
        m_Service.ClearFaults();
        m_Service.SetFault(REQ_CONTACT_INFO, ExchangeFault{0, 0, c.Replies, false, std::nullopt, 0});
        const CContactInfoExchange::CResult result = Info(c.User);
        EXPECT_EQ(result.m_Outcome, c.Outcome);
        ASSERT_TRUE(WaitForWrites(REQ_CONTACT_INFO, i + 1));
        const std::vector<std::uint8_t> written = m_Service.GetWrites(REQ_CONTACT_INFO).back();
        ASSERT_EQ(written.size(), c.Written);
        EXPECT_EQ(TestSupport::CTestContactService::GetText(written.data(), 16), c.User);
        if (c.Written == 17) {
            EXPECT_EQ(written[16], 0x40);
        }
        if (c.Outcome == EOutcome::Retrieved) {
            ASSERT_TRUE(result.m_Contact);
            EXPECT_TRUE(result.m_Contact->IsTemporary());
            EXPECT_EQ(result.m_Contact->GetUserId(), kCarol);
            EXPECT_TRUE(result.m_Contact->IsOnline());
            // The stranger can be found by id but has no place in the order on the screen, so
            // looking her up does not change what the user sees.
            EXPECT_EQ(List().FindContact(kCarol), result.m_Contact);
            EXPECT_FALSE(m_Controller->GetOrder().Contains(result.m_Contact));
        } else {
            EXPECT_EQ(List().FindContact(kCarol), nullptr);
        }
    }
}

TEST_F(ContactRequestsTest, ContactInformationOfAContactGivesTheContact)
{
    const ContactPtr ann = List().FindContact(1000);
    // The server has to know Ann under the id she has on the list, because the lookup reply is
    // what leads to the existing contact. No presence was set for her, and the request still
    // succeeds.
    m_Server.AddUser({"ann", "pw", 1000, {}});
    const CContactInfoExchange::CResult result = Info("ann");
    EXPECT_EQ(result.m_Outcome, CContactInfoExchange::EOutcome::Retrieved);
    EXPECT_EQ(result.m_Contact, ann);
    EXPECT_FALSE(ann->IsTemporary());
}

TEST_F(ContactRequestsTest, ARecordAboutAnotherUserIsRefused)
{
    ServerPresence online;
    online.Online = true;
    // The lookup names Carol, but the presence record is about Bob. Taking it would give one
    // user's state to another, so the exchange ends as refused and neither of them is kept, not
    // even as a temporary contact.
    m_Server.SetRequestScript(
        REQ_CONTACT_INFO,
        RequestScript::Collecting(Concat({TestSupport::CTestContactService::EncodeUserLookup(kCarol, "carol"),
                                          TestSupport::CTestContactService::EncodePresence(kAlice, kBob, online)}),
                                  false));
    const CContactInfoExchange::CResult result = Info("carol");
    EXPECT_EQ(result.m_Outcome, CContactInfoExchange::EOutcome::Refused);
    EXPECT_EQ(List().FindContact(kBob), nullptr);
    EXPECT_EQ(List().FindContact(kCarol), nullptr);
}
