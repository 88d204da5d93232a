// What the manager asks of an account's transfer registry beyond offering: uploads made in the
// local queue and released, restarts of any ended upload with the file's size read again, a stop
// of a connection that is not connected yet, a completion that arrives while a restart waits for
// the last worker, forgetting a removed transfer, and the throttle read at every block.
#include "peer/FileTransferEvents.h"
#include "peer/FileTransferRegistry.h"
#include "tests/peer/DirectConnectionFixture.h"
#include "tests/peer/FileTransferTestSupport.h"

#include <atomic>
#include <optional>
#include <thread>
#include <unistd.h>

using namespace FileTransferTest;
using TestSupport::PumpUntil;
using namespace std::chrono_literals;

namespace {

class TransferRegistryTest : public DirectConnectionFixture
{
protected:
    void SetUp() override
    {
        DirectConnectionFixture::SetUp();
        m_Inbox = m_Folder.MakeFolder("inbox");
        m_Outbox = m_Folder.MakeFolder("outbox");
        LogInBoth();
        m_TransfersA = MakeRegistry(Alice());
    }

    void TearDown() override
    {
        m_TransfersA.reset();
        m_TransfersB.reset();
        TestSupport::PumpFor(20ms);
        DirectConnectionFixture::TearDown();
    }

    static std::unique_ptr<CFileTransferRegistry> MakeRegistry(CClientCore& account)
    {
        auto registry = std::make_unique<CFileTransferRegistry>(account);
        CFileTransferRegistry::CTimings& timings = registry->GetTimings();
        timings.m_ConnectDelay = 0ms;
        timings.m_PollInterval = 20ms;
        timings.m_DeclineLinger = 50ms;
        timings.m_Speed = 0;
        return registry;
    }

    // Bob takes every file into the inbox under its offered name, writing anew what is there (as
    // his incoming-file window's Overwrite would).
    void BobTakesFiles()
    {
        m_TransfersB = MakeRegistry(Bob());
        m_TransfersB->m_AskIncoming = [this](int, CFileTransfer& transfer) {
            const std::string path = m_Inbox + "/" + transfer.m_Header.m_FileName;
            transfer.SetPath(path);
            transfer.SetAgreedFile(ReadFileIdentity(path).value_or(CFileIdentity()));
            transfer.m_Decision = CFileTransfer::DecisionAccepted;
        };
    }

    CFileTransferRegistry::COffer Offer(const std::string& name, std::uint64_t size, bool queued)
    {
        CFileTransferRegistry::COffer offer;
        offer.m_Contact = Alice().GetContactList().FindContact(kBobId);
        offer.m_Path = m_Outbox + "/" + name;
        EXPECT_TRUE(WriteTestFile(offer.m_Path, size));
        offer.m_OfferedName = name;
        offer.m_Queued = queued;
        return offer;
    }

    CFileTransferRegistry::EStatus StatusOf(int id) const { return m_TransfersA->FindTransfer(id)->m_Status; }
    bool Ended(int id) const
    {
        const CFileTransferRegistry::CEntry* entry = m_TransfersA->FindTransfer(id);
        return entry && (!entry->m_Connection || !entry->m_Connection->HasWorker()) &&
               (entry->m_Status == CFileTransferRegistry::StatusComplete ||
                entry->m_Status == CFileTransferRegistry::StatusCantConnect ||
                entry->m_Status == CFileTransferRegistry::StatusDisconnected ||
                entry->m_Status == CFileTransferRegistry::StatusDeclined);
    }

    CTempFolder m_Folder;
    std::string m_Inbox;
    std::string m_Outbox;
    std::unique_ptr<CFileTransferRegistry> m_TransfersA;
    std::unique_ptr<CFileTransferRegistry> m_TransfersB;
};

TEST_F(TransferRegistryTest, QueuedUploadWaitsUnconnectedUntilReleased)
{
    BobTakesFiles();
    const CFileTransferRegistry::COffer offer = Offer("held.bin", 30000, true);
    const int id = m_TransfersA->OfferFile(offer);
    ASSERT_NE(id, 0);
    const CFileTransferRegistry::CEntry* entry = m_TransfersA->FindTransfer(id);
    EXPECT_EQ(entry->m_Transfer->m_Header.m_Queued, 1);
    EXPECT_EQ(StatusOf(id), CFileTransferRegistry::StatusQueued);
    TestSupport::PumpFor(100ms);
    EXPECT_FALSE(entry->m_Connection->HasWorker());
    EXPECT_EQ(m_TransfersA->CountActiveTransfers(), 0);

    ASSERT_TRUE(m_TransfersA->ReleaseQueued(id));
    // What the receiver reads says it is no longer queued.
    EXPECT_EQ(entry->m_Transfer->m_Header.m_Queued, 0);
    EXPECT_FALSE(m_TransfersA->ReleaseQueued(id));
    ASSERT_TRUE(PumpUntil([&] { return Ended(id); }, 20s));
    EXPECT_EQ(StatusOf(id), CFileTransferRegistry::StatusComplete);
    EXPECT_EQ(FileSha256(m_Inbox + "/held.bin"), FileSha256(offer.m_Path));
    EXPECT_FALSE(m_TransfersB->FindTransfer(m_TransfersB->GetTransferIds().back())->m_Transfer->m_RemotelyQueued.load());
}

TEST_F(TransferRegistryTest, StoppingATransferThatIsNotConnectedEndsIt)
{
    const int held = m_TransfersA->OfferFile(Offer("held.bin", 100, true));
    EXPECT_FALSE(m_TransfersA->StopTransfer(held));
    EXPECT_EQ(StatusOf(held), CFileTransferRegistry::StatusDisconnected);
    EXPECT_EQ(m_TransfersA->FindTransfer(held)->m_Connection.get(), nullptr);
    EXPECT_FALSE(m_TransfersA->ReleaseQueued(held));

    // One that waits for its delay never connects either.
    m_TransfersA->GetTimings().m_ConnectDelay = 200ms;
    const int delayed = m_TransfersA->OfferFile(Offer("delayed.bin", 100, false));
    EXPECT_FALSE(m_TransfersA->StopTransfer(delayed));
    TestSupport::PumpFor(400ms);
    EXPECT_EQ(StatusOf(delayed), CFileTransferRegistry::StatusDisconnected);
    EXPECT_EQ(m_TransfersA->CountActiveTransfers(), 0);
}

TEST_F(TransferRegistryTest, RestartReadsTheFileAgainWhateverTheEnd)
{
    // Bob refuses file connections until he has a registry.
    const CFileTransferRegistry::COffer offer = Offer("grows.bin", 1000, false);
    const int id = m_TransfersA->OfferFile(offer);
    ASSERT_TRUE(PumpUntil([&] { return Ended(id); }));
    ASSERT_EQ(StatusOf(id), CFileTransferRegistry::StatusCantConnect);

    ASSERT_TRUE(WriteTestFile(offer.m_Path, 0));
    EXPECT_EQ(m_TransfersA->RestartTransfer(id, false), ETransferRestart::FileEmpty); // nothing to send
    ASSERT_EQ(::unlink(offer.m_Path.c_str()), 0);
    EXPECT_EQ(m_TransfersA->RestartTransfer(id, false), ETransferRestart::FileMissing);
    ASSERT_TRUE(WriteTestFile(offer.m_Path, 25000));
    EXPECT_EQ(m_TransfersA->RestartTransfer(id, true), ETransferRestart::Restarted);
    EXPECT_EQ(m_TransfersA->FindTransfer(id)->m_Transfer->m_Header.m_FileSize, 25000u);
    EXPECT_EQ(m_TransfersA->FindTransfer(id)->m_Transfer->m_Header.m_Queued, 1);
    EXPECT_EQ(StatusOf(id), CFileTransferRegistry::StatusQueued);

    BobTakesFiles();
    m_TransfersB->m_AskIncoming = [](int, CFileTransfer& transfer) { transfer.m_Decision = CFileTransfer::DecisionDeclined; };
    ASSERT_TRUE(m_TransfersA->ReleaseQueued(id));
    ASSERT_TRUE(PumpUntil([&] { return Ended(id); }));
    ASSERT_EQ(StatusOf(id), CFileTransferRegistry::StatusDeclined);
    // The timer does not retry a declined file; the user may.
    EXPECT_FALSE(m_TransfersA->RetryTransfer(id));
    BobTakesFiles();
    m_TransfersA->GetTimings().m_ConnectDelay = 200ms;
    // Asked again as its run reports that it connected (a quick run may end within a single
    // turn of the loop, so this is not left to a poll).
    std::optional<ETransferRestart> whileRunning;
    int activeWhileRunning = 0;
    m_TransfersA->m_OnEvent = [&](int from, EFileTransferEvent event, CFileTransfer&) {
        if (from != id || event != EFileTransferEvent::Connected || whileRunning)
            return;
        activeWhileRunning = m_TransfersA->CountActiveTransfers();
        whileRunning = m_TransfersA->RestartTransfer(id, false);
    };
    ASSERT_EQ(m_TransfersA->RestartTransfer(id, false, true), ETransferRestart::Restarted);
    EXPECT_FALSE(m_TransfersA->FindTransfer(id)->m_Connection->IsConnecting()); // waits first
    EXPECT_EQ(m_TransfersA->RestartTransfer(id + 100, false), ETransferRestart::NoTransfer);
    const bool ended = PumpUntil([&] { return whileRunning && Ended(id); });
    m_TransfersA->m_OnEvent = nullptr;
    ASSERT_TRUE(ended);
    EXPECT_EQ(activeWhileRunning, 1);
    EXPECT_EQ(whileRunning, std::optional<ETransferRestart>(ETransferRestart::StillRunning));
    EXPECT_EQ(StatusOf(id), CFileTransferRegistry::StatusComplete);
    EXPECT_EQ(FileSha256(m_Inbox + "/grows.bin"), FileSha256(offer.m_Path));
}

TEST_F(TransferRegistryTest, ARestartWhileTheLastWorkerEndsRunsOnceItIsGone)
{
    BobTakesFiles();
    struct Case
    {
        const char* Label;
        bool BobCloses; // else Alice stops it and resumes at once
    };
    const Case kCases[] = {{"bob closed it: resumed at the end's report", true},
                           {"stopped here: resumed right away", false}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.Label);
        m_TransfersA->GetTimings().m_Speed = 40; // still running when it ends
        const CFileTransferRegistry::COffer offer = Offer(std::string(c.BobCloses ? "closed" : "stopped") + ".bin",
                                                          100000, false);
        const int id = m_TransfersA->OfferFile(offer);
        ASSERT_TRUE(PumpUntil([&] { return StatusOf(id) == CFileTransferRegistry::StatusTransferring; }));
        std::optional<ETransferRestart> asked;
        int endsAfterRestart = 0;
        m_TransfersA->m_OnEvent = [&](int from, EFileTransferEvent event, CFileTransfer&) {
            if (from != id || event != EFileTransferEvent::Disconnected)
                return;
            // The end is reported before the worker is joined.
            if (asked)
                ++endsAfterRestart;
            else if (c.BobCloses)
                asked = m_TransfersA->RestartTransfer(id);
        };
        m_TransfersA->GetTimings().m_Speed = 0; // the next run goes at once
        if (c.BobCloses) {
            ASSERT_TRUE(m_TransfersB->CloseTransfer(m_TransfersB->GetTransferIds().back()));
        } else {
            ASSERT_TRUE(m_TransfersA->StopTransfer(id));
            asked = m_TransfersA->RestartTransfer(id);
        }
        ASSERT_TRUE(PumpUntil([&] { return asked.has_value(); }));
        EXPECT_EQ(*asked, ETransferRestart::Deferred);
        ASSERT_TRUE(PumpUntil([&] { return Ended(id) && StatusOf(id) == CFileTransferRegistry::StatusComplete; }, 20s))
            << "status " << StatusOf(id);
        EXPECT_EQ(FileSha256(m_Inbox + "/" + offer.m_OfferedName), FileSha256(offer.m_Path));
        // The old connection's end, once a restart waits for it, is no news: a manager told of
        // it would take the restarted row for ended.
        EXPECT_EQ(endsAfterRestart, 0);
        m_TransfersA->m_OnEvent = nullptr;
    }
}

TEST_F(TransferRegistryTest, WhatAStopOrAReleaseFindsWhileARestartWaitsForTheLastWorker)
{
    // Bob closes the running upload; as its end is reported (its worker not yet joined) Alice
    // resumes it, and then stops it again or lets it out of the local queue.
    BobTakesFiles();
    struct Case
    {
        const char* Label;
        bool Queued;        // resumed into the local queue
        bool StopAfter;     // else released from the queue
        bool StopAnswer;    // whether the Stop says an end is still to be reported
        bool ReleaseAnswer;
        CFileTransferRegistry::EStatus Status; // once the old worker is gone
    };
    const Case kCases[] = {
        {"stopped again: the end came already", false, true, false, false, CFileTransferRegistry::StatusDisconnected},
        {"resumed into the queue and released: it goes", true, false, false, true, CFileTransferRegistry::StatusComplete},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.Label);
        m_TransfersA->GetTimings().m_Speed = 40; // still running when bob closes it
        const CFileTransferRegistry::COffer offer = Offer(std::string(c.StopAfter ? "stopped" : "released") + ".bin",
                                                          100000, false);
        const int id = m_TransfersA->OfferFile(offer);
        ASSERT_TRUE(PumpUntil([&] { return StatusOf(id) == CFileTransferRegistry::StatusTransferring; }));
        std::optional<ETransferRestart> asked;
        std::optional<bool> answer;
        wxWeakRef<CDirectConnection> old;
        int endsAfter = 0;
        m_TransfersA->m_OnEvent = [&](int from, EFileTransferEvent event, CFileTransfer&) {
            if (from != id || (event != EFileTransferEvent::Disconnected && event != EFileTransferEvent::Complete))
                return;
            if (asked) {
                ++endsAfter;
                return;
            }
            // The end is reported before the worker is joined.
            old = m_TransfersA->FindTransfer(id)->m_Connection;
            asked = m_TransfersA->RestartTransfer(id, c.Queued);
            answer = c.StopAfter ? m_TransfersA->StopTransfer(id) : m_TransfersA->ReleaseQueued(id);
        };
        m_TransfersA->GetTimings().m_Speed = 0;
        ASSERT_TRUE(m_TransfersB->CloseTransfer(m_TransfersB->GetTransferIds().back()));
        ASSERT_TRUE(PumpUntil([&] { return asked && (!old || !old->HasWorker()); }, 20s));
        EXPECT_EQ(*asked, ETransferRestart::Deferred);
        EXPECT_EQ(*answer, c.StopAfter ? c.StopAnswer : c.ReleaseAnswer);
        if (c.Status == CFileTransferRegistry::StatusComplete) {
            ASSERT_TRUE(PumpUntil([&] { return Ended(id) && StatusOf(id) == CFileTransferRegistry::StatusComplete; },
                                  20s))
                << "status " << StatusOf(id);
            EXPECT_EQ(FileSha256(m_Inbox + "/" + offer.m_OfferedName), FileSha256(offer.m_Path));
        } else {
            TestSupport::PumpFor(200ms);
            EXPECT_EQ(StatusOf(id), c.Status);
            EXPECT_EQ(m_TransfersA->CountActiveTransfers(), 0);
        }
        EXPECT_EQ(endsAfter, c.Status == CFileTransferRegistry::StatusComplete ? 1 : 0);
        m_TransfersA->m_OnEvent = nullptr;
    }
}

TEST_F(TransferRegistryTest, ACompletionWhileARestartWaitsEndsTheTransferAndNothingIsSentAgain)
{
    BobTakesFiles();
    std::vector<int> forwardedCompletions;
    wxEvtHandler manager;
    manager.Bind(EVT_FT_COMPLETE, [&](wxCommandEvent& event) { forwardedCompletions.push_back(event.GetInt()); });
    m_TransfersA->SetManagerWindow(&manager);
    struct Case
    {
        const char* Label;
        bool Stopped; // by the user's Stop, else closed (as the account's transfers are closed)
        bool Queued;
        bool Delayed;
    };
    const Case kCases[] = {{"stopped-restart-at-once", true, false, false},
                           {"stopped-restart-in-the-local-queue", true, true, false},
                           {"stopped-restart-after-the-connect-delay", true, false, true},
                           {"closed-restart-at-once", false, false, false},
                           {"closed-restart-in-the-local-queue", false, true, false},
                           {"closed-restart-after-the-connect-delay", false, false, true}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.Label);
        forwardedCompletions.clear();
        const std::size_t bobsBefore = m_TransfersB->GetTransferIds().size();
        const CFileTransferRegistry::COffer offer = Offer(std::string(c.Label) + ".bin", 20000, false);
        const int id = m_TransfersA->OfferFile(offer);
        std::optional<ETransferRestart> asked;
        wxWeakRef<CDirectConnection> old;
        int completions = 0;
        m_TransfersA->m_OnEvent = [&](int from, EFileTransferEvent event, CFileTransfer&) {
            if (from != id)
                return;
            completions += event == EFileTransferEvent::Complete;
            if (event != EFileTransferEvent::Progress || asked)
                return;
            // The main thread is held here while the run ends by itself: its last block
            // acknowledged, its socket shut, its completion posted but not yet taken in.
            old = m_TransfersA->FindTransfer(id)->m_Connection;
            const auto bound = std::chrono::steady_clock::now() + 20s;
            while (old->IsConnected() && std::chrono::steady_clock::now() < bound)
                std::this_thread::sleep_for(1ms);
            ASSERT_FALSE(old->IsConnected());
            // Stopped or closed here a moment too late, and resumed at once: both wait for the
            // run's report, and the restart waits for the worker.
            if (c.Stopped)
                EXPECT_TRUE(m_TransfersA->StopTransfer(id)) << "the end is still to be reported";
            else
                m_TransfersA->CloseTransfer(id);
            asked = m_TransfersA->RestartTransfer(id, c.Queued, c.Delayed);
        };
        m_TransfersA->GetTimings().m_ConnectDelay = c.Delayed ? 200ms : 0ms; // read when a restart runs
        ASSERT_TRUE(PumpUntil([&] { return asked.has_value() && (!old || !old->HasWorker()); }, 20s));
        m_TransfersA->m_OnEvent = nullptr;
        m_TransfersA->GetTimings().m_ConnectDelay = 0ms;
        EXPECT_EQ(*asked, ETransferRestart::Deferred);
        const CFileTransferRegistry::CEntry* entry = m_TransfersA->FindTransfer(id);
        // The completion called the restart off: the worker's end started nothing.
        EXPECT_EQ(entry->m_Connection.get(), old.get());
        EXPECT_EQ(StatusOf(id), CFileTransferRegistry::StatusComplete);
        EXPECT_FALSE(entry->m_Held);
        EXPECT_EQ(completions, 1);
        EXPECT_EQ(m_TransfersA->CountActiveTransfers(), 0);
        TestSupport::PumpFor(100ms);
        EXPECT_EQ(forwardedCompletions, std::vector<int>{id});
        EXPECT_EQ(m_TransfersB->GetTransferIds().size(), bobsBefore + 1) << "the file was offered again";
        EXPECT_EQ(FileSha256(m_Inbox + "/" + offer.m_OfferedName), FileSha256(offer.m_Path));
    }
    m_TransfersA->SetManagerWindow(nullptr);
}

TEST_F(TransferRegistryTest, ForgottenTransferGoesWithItsConnection)
{
    BobTakesFiles();
    m_TransfersA->GetTimings().m_Speed = 40; // long pauses: still running when forgotten
    const int id = m_TransfersA->OfferFile(Offer("slow.bin", 100000, false));
    ASSERT_TRUE(PumpUntil([&] { return m_TransfersA->CountActiveTransfers() == 1 && StatusOf(id) == CFileTransferRegistry::StatusTransferring; }));
    m_TransfersA->ForgetTransfer(id);
    EXPECT_EQ(m_TransfersA->FindTransfer(id), nullptr);
    EXPECT_TRUE(m_TransfersA->GetTransferIds().empty());
    // Bob sees the connection end.
    ASSERT_TRUE(PumpUntil([&] {
        const std::vector<int> ids = m_TransfersB->GetTransferIds();
        return !ids.empty() && m_TransfersB->FindTransfer(ids.back())->m_Status == CFileTransferRegistry::StatusDisconnected;
    }));
    m_TransfersA->ForgetTransfer(id); // twice is nothing
}

TEST(TransferThrottleTest, SpeedIsReadAtEveryBlock)
{
    CTempFolder folder;
    const std::string path = folder.Path() + "/paced.bin";
    ASSERT_TRUE(WriteTestFile(path, 40 * 2048));
    CTransferRun run;
    run.Offer(path, "paced.bin", 40 * 2048, 2048);
    // 1.6 s after every block at the slider's bottom: 64 s for the file unless the slider moves.
    auto speed = std::make_shared<std::atomic<int>>(40);
    run.SenderSettings.m_LiveSpeed = speed;
    run.ReceiverObserver.OnState = [&](CFileTransfer& transfer) {
        transfer.SetPath(folder.Path() + "/got.bin");
        transfer.m_Decision = CFileTransfer::DecisionAccepted;
    };
    std::atomic<bool> done{false};
    std::thread mover([&] {
        while (!done && !run.SenderObserver.Has(EFileTransferEvent::Progress))
            std::this_thread::sleep_for(1ms);
        speed->store(0);
    });
    const bool ended = run.Run(std::chrono::seconds(20));
    done = true;
    mover.join();
    ASSERT_TRUE(ended);
    EXPECT_TRUE(run.SenderObserver.Has(EFileTransferEvent::Complete));
    EXPECT_EQ(FileSha256(folder.Path() + "/got.bin"), FileSha256(path));
}

} // namespace
