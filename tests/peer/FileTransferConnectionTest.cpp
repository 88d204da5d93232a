// Files between two clients through their real direct connections: Alice (101) offers, bob (202)
// receives, each with the transfer registry of its account.
#include "peer/FileTransferEvents.h"
#include "peer/FileTransferRegistry.h"
#include "support/TestServerPeer.h"
#include "tests/peer/DirectConnectionFixture.h"
#include "tests/peer/FileTransferTestSupport.h"

#include <sys/stat.h>
#include <thread>

using namespace FileTransferTest;
using TestSupport::PumpUntil;
using TestSupport::RequestScript;
using namespace std::chrono_literals;

namespace {

// One child element of a FileMsg document, flattened by the handler that SetUp installs. AccountId
// is the account whose session received it; BuddyId is the other side's id as text, which is why
// tests compare it with std::to_string of a contact id.
struct CNoticeSeen
{
    std::int32_t AccountId = 0;
    std::string BuddyId;
    std::string Kind;
    // Content of the element's first child node; stays empty when the element has no children.
    std::string Text;
};

// One registry event as it looked when the callback ran. RemotelyQueued is a copy, because the
// flag in the transfer changes later and a test could not tell two Queued events apart afterwards.
struct CEventSeen
{
    std::int32_t AccountId = 0;
    int Id = 0;
    EFileTransferEvent Event;
    bool RemotelyQueued = false;
};

// Gives each account its own transfer registry over the connections of the base fixture. Callbacks
// and posted events run on the test's main thread, so tests must pump to make progress, and the
// recorded lists show what happened in the meantime.
class FileTransferConnectionTest : public DirectConnectionFixture
{
protected:
    void SetUp() override
    {
        DirectConnectionFixture::SetUp();
        // Takes the place of the session's XML dispatch, so file notices end in m_Notices. The
        // payload is moved out of the event and freed when the handler returns. Documents without
        // a root, or with a root other than FileMsg, are dropped.
        GetSessionServices().m_DispatchXmlMessage = [this](CServerSession& session, CSessionEvent& event) {
            std::unique_ptr<CXmlDocument> document = event.TakePayload<CXmlDocument>();
            if (!document || !document->GetRoot() || document->GetRoot()->GetName() != "FileMsg")
                return;
            const CXmlNode& root = *document->GetRoot();
            // Only element children count, so text between them is skipped; a document with two
            // elements gives two entries, both with the root's BuddyID.
            for (const CXmlNode* child = root.GetChildren(); child; child = child->GetNext())
                if (child->GetKind() == CXmlNode::Element)
                    m_Notices.push_back({session.GetClientCore()->GetUserId(), root.GetPropVal("BuddyID", ""),
                                         child->GetName(),
                                         child->GetChildren() ? child->GetChildren()->GetContent() : std::string()});
        };
        m_Inbox = m_Folder.MakeFolder("inbox");
        m_Outbox = m_Folder.MakeFolder("outbox");
    }

    void TearDown() override
    {
        // The registries stop their connections' workers before the accounts go.
        m_TransfersA.reset();
        m_TransfersB.reset();
        // Events that are already queued get handled here, while the sessions and the recorder's
        // lists still exist.
        TestSupport::PumpFor(20ms);
        DirectConnectionFixture::TearDown();
    }

    // With bobTakesFiles false, m_TransfersB stays null: BobsTransfer then gives 0 and
    // WaitBothEnded cannot succeed, so such tests wait for Alice's side alone with HasEnded.
    // AnswerOffers must not be called in that mode, as it dereferences the null registry.
    void Start(const char* bobAddressForAlice = "127.0.0.3", bool bobTakesFiles = true)
    {
        LogInBoth(bobAddressForAlice);
        m_TransfersA = MakeRegistry(Alice());
        if (bobTakesFiles)
            m_TransfersB = MakeRegistry(Bob());
    }

    std::unique_ptr<CFileTransferRegistry> MakeRegistry(CClientCore& account)
    {
        auto registry = std::make_unique<CFileTransferRegistry>(account);
        CFileTransferRegistry::CTimings& timings = registry->GetTimings();
        // No wait before the first connection, so tests start at once; the test about that delay
        // sets its own 300 ms after Start.
        timings.m_ConnectDelay = 0ms;
        timings.m_PollInterval = 20ms;
        // The started mark comes from the main thread: the program's own bound stays.
        timings.m_StartedTimeout = 60s;
        timings.m_DecisionTimeout = 20s;
        timings.m_DeclineLinger = 50ms;
        timings.m_Speed = 0;
        // Copied by value into the callback, so recording an event needs no access to the account
        // object.
        const std::int32_t accountId = account.GetUserId();
        // The event is recorded before m_React runs, so a reaction already finds it in m_Events.
        // The reaction runs inside the callback and may change the transfer there and then.
        registry->m_OnEvent = [this, accountId](int id, EFileTransferEvent event, CFileTransfer& transfer) {
            m_Events.push_back({accountId, id, event, transfer.m_RemotelyQueued.load()});
            if (m_React)
                m_React(accountId, id, event, transfer);
        };
        return registry;
    }

    // Lets Bob take offers without a question, so tests using this install no AnswerOffers. The
    // file is stored in the inbox under the offered name unless that name is already taken.
    void AutoReceive()
    {
        CFileTransferPreferences& preferences = Bob().GetPreferences().m_FileTransfer;
        preferences.m_AutoReceive = true;
        preferences.SetDefaultReceivePath(wxString::FromUTF8(m_Inbox));
    }

    // Bob's incoming-file dialog: the file goes to the inbox under `name`.
    void AnswerOffers(const std::string& name, std::int32_t decision, bool queued = false)
    {
        // The values are captured by copy because the callback outlives this call. m_Decision is
        // written last, so path, offset and queue flag are in place before the decision can be
        // seen.
        m_TransfersB->m_AskIncoming = [this, name, decision, queued](int, CFileTransfer& transfer) {
            transfer.SetPath(m_Inbox + "/" + name);
            transfer.m_ResumeOffset = 0;
            transfer.m_QueuedHere = queued;
            transfer.m_Decision = decision;
        };
    }

    // A failed write is reported with EXPECT and the path is still returned, since gtest's ASSERT
    // macros work only in functions that return void. A size of 0 makes an empty file.
    std::string MakeFile(const std::string& name, std::uint64_t size)
    {
        const std::string path = m_Outbox + "/" + name;
        EXPECT_TRUE(WriteTestFile(path, size));
        return path;
    }

    // Returns the id in Alice's registry. Bob's registry numbers its transfers itself, so his side
    // has to be looked up through BobsTransfer and not with this id.
    int Offer(const std::string& path, const std::string& name)
    {
        const int id = m_TransfersA->OfferFile(Alice().GetContactList().FindContact(kBobId), path, name, "for you");
        EXPECT_NE(id, 0);
        return id;
    }

    // An ended status is not enough: the connection's worker must be gone too, or a test could
    // look at a file or log the worker is still busy with. An unknown id counts as not ended, an
    // entry without a connection as having no worker.
    static bool HasEnded(const CFileTransferRegistry& registry, int id)
    {
        const CFileTransferRegistry::CEntry* entry = registry.FindTransfer(id);
        return entry && CFileTransferRegistry::IsEnded(entry->m_Status) &&
               (entry->m_Connection == nullptr || !entry->m_Connection->HasWorker());
    }

    // Bob's newest transfer (0 while none).
    int BobsTransfer() const
    {
        const std::vector<int> ids = m_TransfersB ? m_TransfersB->GetTransferIds() : std::vector<int>();
        return ids.empty() ? 0 : ids.back();
    }

    // Bob's id is looked up again on each pass, because his transfer appears only once the offer
    // reaches him; 0 stops the condition before HasEnded. After a retry his earlier, ended
    // transfer can satisfy this, so the caller must first wait until BobsTransfer changes.
    bool WaitBothEnded(int sent, std::chrono::milliseconds bound = 20s)
    {
        return PumpUntil([&] { return HasEnded(*m_TransfersA, sent) && BobsTransfer() && HasEnded(*m_TransfersB, BobsTransfer()); },
                         bound);
    }

    // The id must be known to the registry: unlike HasEnded, this dereferences the entry without a
    // check.
    CFileTransferRegistry::EStatus StatusOf(const CFileTransferRegistry& registry, int id) const
    {
        return registry.FindTransfer(id)->m_Status;
    }

    // Searches the whole history of the test, so it shows that an event happened, but not when or
    // how often.
    bool HasEvent(std::int32_t accountId, EFileTransferEvent event) const
    {
        for (const CEventSeen& seen : m_Events)
            if (seen.AccountId == accountId && seen.Event == event)
                return true;
        return false;
    }

    // Keeps the order of arrival, so comparing the result with a full list also catches extra,
    // repeated or swapped notices.
    std::vector<std::string> NoticeKinds(std::int32_t accountId) const
    {
        std::vector<std::string> kinds;
        for (const CNoticeSeen& notice : m_Notices)
            if (notice.AccountId == accountId)
                kinds.push_back(notice.Kind);
        return kinds;
    }

    CTempFolder m_Folder;
    std::string m_Inbox;
    std::string m_Outbox;
    std::unique_ptr<CFileTransferRegistry> m_TransfersA;
    std::unique_ptr<CFileTransferRegistry> m_TransfersB;
    std::vector<CNoticeSeen> m_Notices;
    std::vector<CEventSeen> m_Events;
    // Optional hook a test sets to act in the middle of a transfer; while it is empty, events are
    // only recorded.
    std::function<void(std::int32_t accountId, int id, EFileTransferEvent event, CFileTransfer& transfer)> m_React;
};

using Status = CFileTransferRegistry::EStatus;

TEST_F(FileTransferConnectionTest, AcceptedOfferArrivesOnAConnectionOfItsOwn)
{
    Start();
    AnswerOffers("picked.bin", CFileTransfer::DecisionAccepted);
    const std::string source = MakeFile("report.bin", 50000);
    const int sent = Offer(source, "report.bin");
    ASSERT_TRUE(WaitBothEnded(sent));

    EXPECT_EQ(StatusOf(*m_TransfersA, sent), CFileTransferRegistry::StatusComplete);
    EXPECT_EQ(StatusOf(*m_TransfersB, BobsTransfer()), CFileTransferRegistry::StatusComplete);
    // Stored name and offered name differ on purpose: the path comes from Bob's answer, while the
    // header checked below still carries the name Alice offered.
    EXPECT_EQ(FileSha256(m_Inbox + "/picked.bin"), FileSha256(source));
    const CFileTransfer& received = *m_TransfersB->FindTransfer(BobsTransfer())->m_Transfer;
    EXPECT_EQ(received.m_Header.m_FileName, "report.bin");
    EXPECT_EQ(received.m_Header.m_Description, "for you");
    EXPECT_EQ(received.m_Header.m_SenderName, "Alice");
    EXPECT_EQ(received.m_ContactId, kAliceId);
    EXPECT_TRUE(HasEvent(kAliceId, EFileTransferEvent::Connected));
    EXPECT_TRUE(HasEvent(kBobId, EFileTransferEvent::State));

    // Notices reach the conversations, each about the other side.
    ASSERT_TRUE(PumpUntil([&] { return NoticeKinds(kAliceId).size() >= 1 && NoticeKinds(kBobId).size() >= 2; }));
    // The wait above is needed because the notices travel through session events and may come
    // after both transfers have ended.
    EXPECT_EQ(NoticeKinds(kAliceId), std::vector<std::string>({"SendFinished"}));
    EXPECT_EQ(NoticeKinds(kBobId), std::vector<std::string>({"SendNotification", "RecvFinished"}));
    for (const CNoticeSeen& notice : m_Notices)
        EXPECT_EQ(notice.BuddyId, std::to_string(notice.AccountId == kAliceId ? kBobId : kAliceId));

    // A file connection is neither side's conversation link, and it logs as one for files.
    EXPECT_EQ(ConnectionOf(Alice(), kBobId), nullptr);
    EXPECT_EQ(ConnectionOf(Bob(), kAliceId), nullptr);
    EXPECT_TRUE(HasLog(kAliceId, "Connection success (File Transfer)"));
    EXPECT_TRUE(HasLog(kAliceId, "Closed/Finished (File Transfer)"));
    EXPECT_TRUE(HasLog(kBobId, "Closed/Finished (File Transfer)"));
    // An ordinary end has to be logged as finished; the same connection logged as dropped would
    // mean that the close after the last byte was taken for a failure.
    EXPECT_FALSE(HasLog(kAliceId, "Disconnected/dropped (File Transfer)"));
    EXPECT_EQ(m_TransfersA->CountActiveTransfers(), 0);
}

TEST_F(FileTransferConnectionTest, DeclinedOfferIsRejectedAndNotResumed)
{
    Start();
    AnswerOffers("never.bin", CFileTransfer::DecisionDeclined);
    const int sent = Offer(MakeFile("unwanted.bin", 4000), "unwanted.bin");
    ASSERT_TRUE(WaitBothEnded(sent));

    EXPECT_EQ(StatusOf(*m_TransfersA, sent), CFileTransferRegistry::StatusDeclined);
    EXPECT_EQ(StatusOf(*m_TransfersB, BobsTransfer()), CFileTransferRegistry::StatusDeclined);
    EXPECT_TRUE(HasEvent(kAliceId, EFileTransferEvent::Declined));
    EXPECT_FALSE(m_TransfersA->FindTransfer(sent)->m_Transfer->m_Resumable.load());
    // -1 stands for no file at all, whereas an empty file has size 0. Bob's answer did set this
    // path, so the check shows that declining creates nothing there.
    EXPECT_EQ(FileSize(m_Inbox + "/never.bin"), -1);
    ASSERT_TRUE(PumpUntil([&] { return !NoticeKinds(kAliceId).empty(); }));
    EXPECT_EQ(NoticeKinds(kAliceId), std::vector<std::string>({"Rejected"}));
    // Bob's own notice is in the same list and may come before or after Alice's, so the text is
    // taken from whichever end holds hers.
    EXPECT_EQ(m_Notices.front().AccountId == kAliceId ? m_Notices.front().Text : m_Notices.back().Text,
              "bob has declined the file unwanted.bin.");
    // A declined transfer is not one to retry.
    EXPECT_FALSE(m_TransfersA->RetryTransfer(sent));
}

TEST_F(FileTransferConnectionTest, QueuedAtTheReceiverShowsAsRemotelyQueuedUntilDataFlows)
{
    Start();
    AnswerOffers("later.bin", CFileTransfer::DecisionAccepted, true);
    const std::string source = MakeFile("later.bin", 30000);
    const int sent = Offer(source, "later.bin");
    // Bob accepts but keeps the transfer in his queue, so Alice must reach the queued status
    // without any data having been sent.
    ASSERT_TRUE(PumpUntil([&] { return StatusOf(*m_TransfersA, sent) == CFileTransferRegistry::StatusQueued; }));
    EXPECT_TRUE(m_TransfersA->FindTransfer(sent)->m_Transfer->m_RemotelyQueued.load());
    EXPECT_EQ(FileSize(m_Inbox + "/later.bin"), -1);

    // The receiver's queue lets it go.
    m_TransfersB->FindTransfer(BobsTransfer())->m_Transfer->m_QueuedHere = false;
    ASSERT_TRUE(WaitBothEnded(sent));
    EXPECT_EQ(StatusOf(*m_TransfersA, sent), CFileTransferRegistry::StatusComplete);
    EXPECT_FALSE(m_TransfersA->FindTransfer(sent)->m_Transfer->m_RemotelyQueued.load());
    EXPECT_EQ(FileSha256(m_Inbox + "/later.bin"), FileSha256(source));
    // Two Queued events are expected at the sender: one with the flag set when Bob queues the
    // file, and one with it cleared when he lets it go. The flags come from the copies made in the
    // callback; the transfer itself now holds only the last value.
    std::vector<bool> queuedAtSender;
    for (const CEventSeen& seen : m_Events)
        if (seen.AccountId == kAliceId && seen.Event == EFileTransferEvent::Queued)
            queuedAtSender.push_back(seen.RemotelyQueued);
    EXPECT_EQ(queuedAtSender, std::vector<bool>({true, false}));
}

// Received without asking, a file of the offered name that is already there is left alone: the
// offer gets a new name with the time in it. (Whether an offer goes on with a part is the File
// Transfer Manager's word.)
TEST_F(FileTransferConnectionTest, AFileAlreadyThereIsLeftAlone)
{
    Start();
    AutoReceive();
    const std::string source = MakeFile("strange.txt", 10000);
    const std::string full = ReadBytes(source);
    const std::string target = m_Inbox + "/strange.txt";
    // The first 3072 of 10000 bytes look just like the part left by a broken transfer. Start
    // offset 0 and the unchanged 3072 bytes at the end show that it was neither continued nor
    // overwritten.
    ASSERT_TRUE(WriteBytes(target, full.substr(0, 3072)));
    const int sent = Offer(source, "strange.txt");
    ASSERT_TRUE(WaitBothEnded(sent));
    EXPECT_EQ(StatusOf(*m_TransfersA, sent), CFileTransferRegistry::StatusComplete);
    EXPECT_EQ(m_TransfersA->FindTransfer(sent)->m_Transfer->m_StartOffset.load(), 0u);
    const std::string stored = m_TransfersB->FindTransfer(BobsTransfer())->m_Transfer->GetPath();
    EXPECT_EQ(FileSha256(stored), FileSha256(source));
    EXPECT_NE(stored, target);
    // rfind with position 0 can match only at the very start, so this tests that the path begins
    // with the inbox and the original stem.
    EXPECT_EQ(stored.rfind(m_Inbox + "/strange", 0), 0u);
    EXPECT_EQ(ReadBytes(target), full.substr(0, 3072));
}

// No data block marks the end here, so both sides must complete on the size alone, and the
// receiver must still create the file: size 0, not the -1 of a missing one.
TEST_F(FileTransferConnectionTest, ZeroLengthFileCompletesAtBothEnds)
{
    Start();
    AutoReceive();
    const std::string source = MakeFile("empty.txt", 0);
    const int sent = Offer(source, "empty.txt");
    ASSERT_TRUE(WaitBothEnded(sent));
    EXPECT_EQ(StatusOf(*m_TransfersA, sent), CFileTransferRegistry::StatusComplete);
    EXPECT_EQ(StatusOf(*m_TransfersB, BobsTransfer()), CFileTransferRegistry::StatusComplete);
    EXPECT_EQ(FileSize(m_Inbox + "/empty.txt"), 0);
}

TEST_F(FileTransferConnectionTest, ConnectionDroppedMidFileResumesWhereItStopped)
{
    Start();
    AutoReceive();
    Bob().GetPreferences().m_FileTransfer.m_ChunkSize = 2048;
    m_TransfersA->GetTimings().m_Speed = 2; // slow enough to be caught in the middle
    // 1 << 20 is 1048576 bytes, so the reaction below cuts the connection once Bob's position is
    // past 262144.
    const std::uint64_t size = 1u << 20;
    const std::string source = MakeFile("big.bin", size);
    // Bob's manager takes each offer in; once a part is there, the same file goes on with it.
    wxEvtHandler managerB;
    m_TransfersB->SetManagerWindow(&managerB);
    bool dropped = false;
    long long partial = 0;
    // Runs for both attempts. In the first, partial is 0 and Starting only sets the started mark;
    // in the second, partial holds the size left on disk, so path, file identity and resume offset
    // are filled in before the mark.
    m_React = [&](std::int32_t accountId, int id, EFileTransferEvent event, CFileTransfer& transfer) {
        if (accountId == kBobId && event == EFileTransferEvent::Starting) {
            if (partial > 0) {
                transfer.SetPath(m_Inbox + "/big.bin");
                transfer.SetAgreedFile(ReadFileIdentity(m_Inbox + "/big.bin").value_or(CFileIdentity()));
                transfer.m_ResumeOffset = static_cast<std::uint32_t>(partial);
            }
            transfer.m_Started = true;
        }
        // The dropped flag keeps this to one cut: the resumed transfer may report positions beyond
        // a quarter as well and would otherwise be closed again.
        if (!dropped && accountId == kBobId && event == EFileTransferEvent::Progress && transfer.m_Position > size / 4) {
            dropped = true;
            m_TransfersB->CloseTransfer(id);
        }
    };
    const int sent = Offer(source, "big.bin");
    ASSERT_TRUE(WaitBothEnded(sent, 60s));
    ASSERT_TRUE(dropped);
    EXPECT_EQ(StatusOf(*m_TransfersA, sent), CFileTransferRegistry::StatusDisconnected);
    EXPECT_EQ(StatusOf(*m_TransfersB, BobsTransfer()), CFileTransferRegistry::StatusDisconnected);
    // Read only after both workers have ended, when the size no longer changes. The reaction holds
    // this variable by reference, so setting it is also what turns the next Starting event into a
    // resume.
    partial = FileSize(m_Inbox + "/big.bin");
    EXPECT_GT(partial, 0);
    EXPECT_LT(partial, static_cast<long long>(size));
    ASSERT_TRUE(PumpUntil([&] {
        for (const CNoticeSeen& notice : m_Notices)
            if (notice.AccountId == kAliceId && notice.Kind == "Disconnected")
                return true;
        return false;
    }));

    const int first = BobsTransfer();
    ASSERT_TRUE(m_TransfersA->RetryTransfer(sent));
    // Without this wait, WaitBothEnded could be satisfied by Bob's first transfer, which has
    // already ended.
    ASSERT_TRUE(PumpUntil([&] { return BobsTransfer() != first; }));
    ASSERT_TRUE(WaitBothEnded(sent, 60s));
    EXPECT_EQ(StatusOf(*m_TransfersA, sent), CFileTransferRegistry::StatusComplete);
    // The hash alone would also match after sending everything again; the start offset proves that
    // the retry went on from the part.
    EXPECT_EQ(m_TransfersA->FindTransfer(sent)->m_Transfer->m_StartOffset.load(), static_cast<std::uint32_t>(partial));
    EXPECT_EQ(FileSha256(m_Inbox + "/big.bin"), FileSha256(source));
}

TEST_F(FileTransferConnectionTest, HostileOfferedNamesStayInTheReceiveFolder)
{
    struct Case
    {
        const char* Offered;
        const char* Stored;
    };
    // Only the last path component may survive, so "a/../../y" is stored as "y". The cases share
    // one inbox, so the stored names must differ: a repeated one would be given a new name and
    // fail the exact comparison below.
    const Case kCases[] = {{"../x", "x"}, {"/etc/passwd", "passwd"}, {"a/../../y", "y"}};
    Start();
    AutoReceive();
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.Offered);
        const std::string source = MakeFile("plain.bin", 3000);
        const int sent = Offer(source, "plain.bin");
        // What a hostile sender would put in its header.
        m_TransfersA->FindTransfer(sent)->m_Transfer->m_Header.m_FileName = c.Offered;
        ASSERT_TRUE(WaitBothEnded(sent));
        const std::string stored = m_TransfersB->FindTransfer(BobsTransfer())->m_Transfer->GetPath();
        EXPECT_EQ(stored, m_Inbox + "/" + c.Stored);
        EXPECT_EQ(FileSha256(stored), FileSha256(source));
    }
}

TEST_F(FileTransferConnectionTest, FileConnectionIsRefusedWhenNoTransferTakesIt)
{
    Start("127.0.0.3", false);
    const int sent = Offer(MakeFile("nobody.bin", 1000), "nobody.bin");
    ASSERT_TRUE(PumpUntil([&] { return HasEnded(*m_TransfersA, sent); }));
    // Refusal by an account without transfers must look like a failed connection to the sender,
    // not like a decision by the contact.
    EXPECT_EQ(StatusOf(*m_TransfersA, sent), CFileTransferRegistry::StatusCantConnect);
    EXPECT_TRUE(HasTrace("Incoming file transfer Connection denied, no transfer can take it"));
    EXPECT_FALSE(HasLog(kBobId, "Incoming connection success (File Transfer)"));
    EXPECT_EQ(ConnectionOf(Bob(), kAliceId), nullptr);
}

TEST_F(FileTransferConnectionTest, OnlyTheFirstConnectionOfANewTransferWaits)
{
    Start("127.0.0.3", false);
    m_TransfersA->GetTimings().m_ConnectDelay = 300ms;
    // Taken before the offer, so the time measured below includes the whole delay.
    const auto offered = std::chrono::steady_clock::now();
    const int sent = Offer(MakeFile("slow.bin", 100), "slow.bin");
    // Nothing has been pumped since the offer: the connection object exists already but must still
    // be holding back.
    EXPECT_FALSE(m_TransfersA->FindTransfer(sent)->m_Connection->IsConnecting());
    ASSERT_TRUE(PumpUntil([&] { return HasEnded(*m_TransfersA, sent); }));
    EXPECT_GE(std::chrono::steady_clock::now() - offered, 300ms);
    EXPECT_FALSE(m_TransfersA->FindTransfer(sent)->m_ConnectDelay);

    // Bob could not take it; the retry goes at once.
    ASSERT_TRUE(m_TransfersA->RetryTransfer(sent));
    // Checked without pumping, so the retry must have started connecting within the call itself;
    // the delay was used up by the first attempt.
    EXPECT_TRUE(m_TransfersA->FindTransfer(sent)->m_Connection->IsConnecting());
    ASSERT_TRUE(PumpUntil([&] { return HasEnded(*m_TransfersA, sent); }));
    EXPECT_EQ(StatusOf(*m_TransfersA, sent), CFileTransferRegistry::StatusCantConnect);
}

TEST_F(FileTransferConnectionTest, ReverseFileConnectionNobodyAskedForIsJudgedAsAnOffer)
{
    Start();
    // What bob does on a reverse file notice that Alice never caused.
    ConnectBackToContact(Bob(), kAliceId, true);
    ASSERT_TRUE(PumpUntil([&] { return !m_TransfersA->GetTransferIds().empty(); }));
    // Alice's new record is a receiving one: the unasked connection does not make her send
    // anything.
    EXPECT_FALSE(m_TransfersA->FindTransfer(m_TransfersA->GetTransferIds()[0])->m_Sending);
    ASSERT_TRUE(PumpUntil([&] { return HasLog(kAliceId, "Incoming connection success (File Transfer)"); }));
    EXPECT_FALSE(HasLog(kAliceId, "Incoming reverse connection success (File Transfer)"));
    // Nothing in this test answers the offer, so both sides are closed by hand instead of waiting
    // for the decision timeout.
    m_TransfersA->CloseTransferConnections();
    m_TransfersB->CloseTransferConnections();
    ASSERT_TRUE(PumpUntil([&] { return m_TransfersA->CountActiveTransfers() == 0; }));
}

TEST_F(FileTransferConnectionTest, ReverseFileRequestWithoutTransfersIsTracedAndMakesNoConnection)
{
    Start("127.0.0.3", false);
    ConnectBackToContact(Bob(), kAliceId, true);
    // Checked right after the call, without pumping: the request is turned down before any
    // connection is made.
    EXPECT_TRUE(HasTrace("Ignoring a reverse file connection request from 101: no file transfers for this account"));
    EXPECT_EQ(ConnectionOf(Bob(), kAliceId), nullptr);
}

TEST_F(FileTransferConnectionTest, ReverseFileConnectionNobodyAskedForFromABlockedContactIsRefused)
{
    Start();
    // Judged as an offer, the rules of offers apply: a real reverse connection would be let in.
    Alice().GetContactList().FindContact(kBobId)->SetVisibility('B');
    ConnectBackToContact(Bob(), kAliceId, true);
    ASSERT_TRUE(PumpUntil([&] { return HasTrace("Incoming DC Connection denied, blocking buddy or invisible"); }));
    // Gives a wrongly made record time to show up; checked at once, the empty list would prove
    // little.
    TestSupport::PumpFor(100ms);
    EXPECT_TRUE(m_TransfersA->GetTransferIds().empty());
    // Bob's side gives its record up with the failed connection.
    ASSERT_TRUE(PumpUntil([&] { return m_TransfersB->GetTransferIds().empty(); }));
}

TEST_F(FileTransferConnectionTest, UnreachableContactSendsBackThroughAReverseFileConnection)
{
    // Nothing listens where Alice thinks bob is: she asks him, through the server, to connect.
    Start("127.0.0.9");
    AutoReceive();
    // The script only answers Alice's request. No notice is pushed to Bob here, so the test makes
    // his connection back itself further down.
    m_Server.SetRequestScript(REQ_REVERSE_CONNECT_FILE, RequestScript::Replying(TestSupport::ContactRecord(
                                                            258, kAliceId, kBobId, Address("127.0.0.3"), 0)));
    const std::string source = MakeFile("around.bin", 20000);
    const int sent = Offer(source, "around.bin");
    // Bob may connect back only once Alice is waiting for him; earlier, his connection would be
    // judged as an unasked offer, as in the test above.
    ASSERT_TRUE(PumpUntil([&] { return m_TransfersA->AwaitsReverse(kBobId); }));
    EXPECT_TRUE(PumpUntil([&] { return m_Server.CountHeaders(REQ_REVERSE_CONNECT_FILE) == 1; }));
    // Kept only to compare addresses later: the waiting connection is replaced and may no longer
    // exist by then, so it must not be dereferenced.
    const CDirectConnection* waiting = m_TransfersA->FindTransfer(sent)->m_Connection.get();

    // What bob's notice handler does with the server's reverse file notice.
    ConnectBackToContact(Bob(), kAliceId, true);
    ASSERT_TRUE(WaitBothEnded(sent));
    EXPECT_EQ(StatusOf(*m_TransfersA, sent), CFileTransferRegistry::StatusComplete);
    EXPECT_NE(m_TransfersA->FindTransfer(sent)->m_Connection.get(), waiting);
    EXPECT_EQ(FileSha256(m_Inbox + "/around.bin"), FileSha256(source));
    EXPECT_TRUE(HasLog(kAliceId, "Incoming reverse connection success (File Transfer)"));
    EXPECT_TRUE(HasLog(kBobId, "Reverse connection success (File Transfer)"));
    // The waiting attempt was superseded, not failed.
    EXPECT_TRUE(m_InfoShown.empty());
    EXPECT_FALSE(HasEvent(kAliceId, EFileTransferEvent::Disconnected));
}


// The manager window's view: every EVT_FT_* with what it carries.
class CManagerRecorder : public wxEvtHandler
{
public:
    struct CSeen
    {
        wxEventType Type;
        int Id;
        // Recorded as a bare pointer and only compared with null; a queued event that carried an
        // object here could outlive it.
        void* ClientData;
    };

    CManagerRecorder()
    {
        // The types are known only at run time, so each is wrapped in wxEventTypeTag to tell Bind
        // that the handler takes a wxCommandEvent. A type missing from this list would go
        // unrecorded.
        for (wxEventType type : {EVT_FT_CONNECTED, EVT_FT_STATE, EVT_FT_STARTING, EVT_FT_QUEUED, EVT_FT_PROGRESS,
                                 EVT_FT_COMPLETE, EVT_FT_DISCONNECTED, EVT_FT_CLIENT_VERSION, EVT_FT_DECLINED,
                                 EVT_FT_CANT_CONNECT})
            Bind(wxEventTypeTag<wxCommandEvent>(type), [this](wxCommandEvent& event) {
                m_Seen.push_back({event.GetEventType(), event.GetInt(), event.GetClientData()});
            });
    }

    std::vector<CSeen> m_Seen;
};

TEST_F(FileTransferConnectionTest, ManagerEventsNameTheTransferByIdOnly)
{
    Start();
    AnswerOffers("listed.bin", CFileTransfer::DecisionAccepted);
    CManagerRecorder managerA;
    CManagerRecorder managerB;
    // Both windows are set before the offer, so that the first events are not missed.
    m_TransfersA->SetManagerWindow(&managerA);
    m_TransfersB->SetManagerWindow(&managerB);
    const int sent = Offer(MakeFile("listed.bin", 20000), "listed.bin");
    ASSERT_TRUE(WaitBothEnded(sent));
    // The connections are gone by now; events still queued must not point at them.
    m_TransfersA->CloseTransferConnections();
    TestSupport::PumpFor(50ms);
    struct Case
    {
        const char* Name;
        // A reference, because wxEvtHandler objects cannot be copied.
        const CManagerRecorder& Manager;
        int Id;
        wxEventType Last;
    };
    const Case kCases[] = {{"sender", managerA, sent, EVT_FT_COMPLETE}, {"receiver", managerB, BobsTransfer(), EVT_FT_COMPLETE}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.Name);
        ASSERT_FALSE(c.Manager.m_Seen.empty());
        bool complete = false;
        for (const CManagerRecorder::CSeen& seen : c.Manager.m_Seen) {
            EXPECT_EQ(seen.Id, c.Id);
            EXPECT_EQ(seen.ClientData, nullptr);
            // Despite the field's name, the event need not be the final one; it is enough that it
            // occurs somewhere in the list.
            complete = complete || seen.Type == c.Last;
        }
        EXPECT_TRUE(complete);
    }
}

TEST(FileTransferEventPosterTest, PostsTheTransferIdAndNoClientData)
{
    CManagerRecorder manager;
    CFileTransferEventPoster poster(&manager, 17, nullptr, 202);
    CFileTransfer transfer;
    poster.OnTransferEvent(EFileTransferEvent::Progress, transfer);
    // The poster was built with a null third argument, so this call has to cope with having nobody
    // to tell, and must not add an event before the one checked below.
    poster.OnFileNotice("SendFinished", "nobody listens");
    ASSERT_TRUE(TestSupport::PumpUntil([&] { return !manager.m_Seen.empty(); }));
    EXPECT_EQ(manager.m_Seen[0].Type, EVT_FT_PROGRESS);
    EXPECT_EQ(manager.m_Seen[0].Id, 17);
    EXPECT_EQ(manager.m_Seen[0].ClientData, nullptr);
}

TEST_F(FileTransferConnectionTest, LateAnswerAboutTheTransferChangesNothingAndTheOfferCanBeRetried)
{
    Start();
    AnswerOffers("late.bin", CFileTransfer::DecisionAccepted);
    // Bob's main thread is busy when his file connection asks for its transfer, until that
    // connection has given up waiting for the answer and ended (bounded, should it never). Alice's
    // main thread is the same one: her connection may give up on its question too. The bound also
    // covers the connection's earlier questions, which a busy machine must still answer in time.
    GetPeerNetworkSettings().MainThreadAnswer = 2s;
    // These two traces mark the steps the stall waits for: Bob's worker gives up on the answer,
    // then its thread closes down. The second text ends in Alice's id, 101.
    const std::string givenUp = "No answer about the file connection's transfer in time, closing";
    const std::string bobsEnded = "*Closing down thread for user, no longer connected! " + std::to_string(kAliceId);
    bool stalled = false;
    // Replaces the log hook but still fills m_Log, so HasLog keeps working. Blocking inside it
    // holds up the main thread, which is the one that would answer the worker's question.
    GetDirectConnectionServices().m_EventLog = [&](CClientCore* account, CContact*, const wxString& text,
                                                   const wxString& detail) {
        m_Log.push_back({account ? account->GetUserId() : 0, text.utf8_string(), detail.utf8_string()});
        // Set on the first match only, so the incoming connection of the later retry is not held
        // up.
        if (!stalled && account && account->GetUserId() == kBobId &&
            text.utf8_string() == "Incoming connection success (File Transfer)") {
            stalled = true;
            const auto bound = std::chrono::steady_clock::now() + 30s;
            // Sleeps and does not pump, because pumping would let the main thread answer in time.
            // With an answer bound of 2 s, the worker should give up well within the 30 s limit.
            while (!(HasTrace(givenUp) && HasTrace(bobsEnded)) && std::chrono::steady_clock::now() < bound)
                std::this_thread::sleep_for(5ms);
        }
    };
    const std::string source = MakeFile("late.bin", 20000);
    const int sent = Offer(source, "late.bin");
    // Waits for Alice only: Bob is expected to have no transfer at all, so WaitBothEnded would run
    // into its bound.
    ASSERT_TRUE(PumpUntil([&] { return stalled && HasEnded(*m_TransfersA, sent); }));
    // Lets the question that was left in the queue reach the main thread, so the empty list below
    // also covers the late answer.
    TestSupport::PumpFor(100ms);
    EXPECT_TRUE(HasTrace(givenUp));
    // Bob's side took nothing on after its worker gave up: no record of a transfer that never ran.
    EXPECT_TRUE(m_TransfersB->GetTransferIds().empty());
    // Alice's offer ended as one to try again, and the retry gets through.
    EXPECT_EQ(StatusOf(*m_TransfersA, sent), CFileTransferRegistry::StatusDisconnected);
    // The short bound was only for the stall; the retry gets the long one back so that a slow
    // machine cannot fail it.
    GetPeerNetworkSettings().MainThreadAnswer = kGenerousBound;
    ASSERT_TRUE(m_TransfersA->RetryTransfer(sent));
    ASSERT_TRUE(PumpUntil([&] { return StatusOf(*m_TransfersA, sent) == CFileTransferRegistry::StatusComplete; }, 20s));
    EXPECT_EQ(FileSha256(m_Inbox + "/late.bin"), FileSha256(source));
}

} // namespace
