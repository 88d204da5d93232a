// The File Transfer Manager's rows, headless: the local queue, repeated offers, progress, the
// timed resume and the restart on log-in, and the commands on the selected row.
#include "TransferModelFixture.h"

#include <fcntl.h>
#include <map>
#include <optional>
#include <unistd.h>

using namespace FileTransferTest;

namespace {

using Status = std::string;

class TransferQueueTest : public TransferModelFixture
{
};

TEST_F(TransferQueueTest, OneUploadAtATimeReleasesTheLowestIdFirst)
{
    m_Settings.m_MaxUploads = 1;
    const int first = Upload("a.bin");
    const int second = Upload("b.bin");
    const int third = Upload("c.bin");
    EXPECT_EQ(StatusOf(first), "Connecting");
    for (int id : {second, third}) {
        EXPECT_EQ(StatusOf(id), "Queued");
        EXPECT_TRUE(Record(id).m_Paused.load());
        EXPECT_EQ(Record(id).m_Header.m_Queued, 1);
        EXPECT_EQ(m_Engine.Find(id)->m_Releases, 0); // made, not connecting
    }
    EXPECT_EQ(Record(first).m_Header.m_Queued, 0);

    Connect(first);
    Flow(first, 5000);
    m_Model->OnComplete(first);
    EXPECT_EQ(StatusOf(first), "Complete");
    EXPECT_EQ(StatusOf(second), "Connecting");
    EXPECT_EQ(m_Engine.Find(second)->m_Releases, 1);
    EXPECT_FALSE(Record(second).m_Paused.load());
    EXPECT_EQ(StatusOf(third), "Queued");

    // A failed connection also lets the next one go.
    CannotConnect(second);
    EXPECT_EQ(StatusOf(third), "Connecting");
}

TEST_F(TransferQueueTest, LimitsAndTheirDirections)
{
    struct Case
    {
        const char* Name;
        int MaxUploads;
        int MaxDownloads;
        int Uploads;   // before the one looked at
        int Downloads;
        bool Outgoing; // the one looked at
        bool Queued;
    };
    const Case kCases[] = {
        {"no limit", 0, 0, 5, 5, true, false},
        {"negative is no limit", -1, -1, 5, 5, false, false},
        {"under the limit", 2, 2, 1, 1, true, false},
        {"at the upload limit", 2, 9, 2, 0, true, true},
        {"downloads do not count for uploads", 1, 9, 0, 3, true, false},
        {"at the download limit", 9, 1, 0, 1, false, true},
    };
    int n = 0;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.Name);
        Reset();
        m_Settings.m_MaxUploads = c.MaxUploads;
        m_Settings.m_MaxDownloads = c.MaxDownloads;
        for (int i = 0; i < c.Uploads; ++i)
            Upload("u" + std::to_string(n++));
        for (int i = 0; i < c.Downloads; ++i)
            m_Model->OnIncoming(m_Engine.Incoming(m_Bob, "d" + std::to_string(n++), 1000));
        int id = 0;
        if (c.Outgoing) {
            id = Upload("last" + std::to_string(n++));
        } else {
            id = m_Engine.Incoming(m_Bob, "last" + std::to_string(n++), 1000);
            m_Model->OnIncoming(id);
        }
        EXPECT_EQ(Record(id).m_QueuedHere.load(), c.Queued);
        EXPECT_EQ(Record(id).m_Paused.load(), c.Queued);
    }
}

TEST_F(TransferQueueTest, StoppingAQueuedUploadLetsTheNextOneGo)
{
    m_Settings.m_MaxUploads = 1;
    const int first = Upload("a.bin");
    const int second = Upload("b.bin");
    const int third = Upload("c.bin");
    Connect(first);
    // Stopping the one that is not connected: nothing will report its end, the queue moves now.
    Select(first);
    m_Model->StopSelected();
    EXPECT_EQ(StatusOf(first), "Canceled");
    EXPECT_EQ(StatusOf(second), "Queued"); // the connected one reports its end first
    m_Model->OnDisconnected(first);
    EXPECT_EQ(StatusOf(first), "Canceled");
    EXPECT_EQ(StatusOf(second), "Connecting");
    Select(third);
    m_Model->StopSelected();
    EXPECT_TRUE(m_Engine.Find(third)->m_Stopped);
    EXPECT_EQ(StatusOf(third), "Canceled");
    EXPECT_FALSE(m_Model->IsRetryTimerRunning());
}

TEST_F(TransferQueueTest, AStopAfterTheRunEndedLetsTheNextUploadGoOnlyWhenItsEndIsReported)
{
    // One upload at a time, three made: the running one's run ends by itself (its socket shut,
    // its end not yet reported) and then the user stops it. That end is still reported, and it
    // is what lets the next upload go.
    struct Case
    {
        const char* Name;
        bool Completed;          // the run's report: its completion, else its disconnection
        std::uint32_t Sent;
        const char* StatusAfter; // the stopped row once its end is reported
    };
    const Case kCases[] = {{"its last block was acknowledged", true, 5000, "Complete"},
                           {"it was cut off", false, 3000, "Canceled"}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.Name);
        Reset();
        m_Settings.m_MaxUploads = 1;
        const int first = Upload("a.bin");
        const int second = Upload("b.bin");
        const int third = Upload("c.bin");
        Connect(first);
        Flow(first, c.Sent);
        CFakeTransferEngine::CEntry& ended = *m_Engine.Find(first);
        ended.m_Running = true;
        ended.m_Connected = false;
        bool endReported = false;
        // Uploads under way: the stopped one until its end is reported, and each released one
        // whose row still has its connection.
        auto underWay = [&] {
            int count = endReported ? 0 : 1;
            for (int id : {second, third})
                count += m_Engine.Find(id)->m_Releases > 0 && RowOf(id).m_Live;
            return count;
        };

        Select(first);
        m_Model->StopSelected();
        EXPECT_TRUE(ended.m_Stopped);
        EXPECT_EQ(StatusOf(first), "Canceled");
        EXPECT_EQ(StatusOf(second), "Queued");
        EXPECT_EQ(m_Engine.Find(second)->m_Releases, 0);
        EXPECT_EQ(underWay(), 1);

        endReported = true;
        if (c.Completed)
            m_Model->OnComplete(first);
        else
            m_Model->OnDisconnected(first);
        EXPECT_EQ(StatusOf(first), c.StatusAfter);
        EXPECT_EQ(StatusOf(second), "Connecting");
        EXPECT_EQ(StatusOf(third), "Queued");
        EXPECT_EQ(m_Engine.Find(second)->m_Releases, 1);
        EXPECT_EQ(m_Engine.Find(third)->m_Releases, 0);
        EXPECT_EQ(underWay(), 1);

        // The next end lets the last one go, once.
        Connect(second);
        Flow(second, 5000);
        m_Model->OnComplete(second);
        EXPECT_EQ(StatusOf(third), "Connecting");
        EXPECT_EQ(m_Engine.Find(third)->m_Releases, 1);
        EXPECT_EQ(underWay(), 1);
    }
}

// Orders of events a user makes with the mouse while the queue is full, each checked after every
// step: no more transfers hold a place than the limit allows, and none waits while a place is
// free. A transfer holds a place from the moment it is let go until its end has been taken in or
// its row went (as the engine sees it: an upload not held in the local queue, a download whose
// record is not queued here).
class TransferQueueOrderTest : public TransferModelFixture
{
protected:
    enum class Act
    {
        Upload,     // a new upload to bob (rows are named A, B, C... in the order they are made)
        Download,   // a new offer from bob, accepted into the inbox
        Offer,      // a new offer from bob; its incoming-file dialog stays open
        Decline,    // that dialog's Decline: the record's decision is set, its event is on its way
        Refused,    // that event reaches the manager
        Send,       // the row's connection is up and data flows
        Stop,       // the Stop button on the row
        Remove,     // the Remove button on the row
        Delete,     // the Delete key on the row
        CleanUp,
        Resume,     // the Resume button; the engine restarts it at once
        ResumeLate, // the Resume button; the engine waits for the old worker (Deferred)
        WorkerGone, // that old worker is gone: a waiting restart runs
        End,        // the run's end, as the engine reports it
        InFlight,   // the engine takes the run's end in; its report is on its way
        Deliver,    // that report reaches the manager
        // The Preferences window closes with a limit raised by one ("MaxUploads", "MaxDownloads"),
        // or with both at 0 (no limit).
        MoreUploads,
        MoreDownloads,
        NoLimits,
    };
    using EEnd = CFakeTransferEngine::EEnd;
    struct Step
    {
        Act What;
        char Row = 0;
        EEnd How = EEnd::Disconnected;
    };
    struct Case
    {
        const char* Name;
        std::vector<Step> Steps;
        int MaxUploads = 1;
        int MaxDownloads = 1;
        const char* Shown = nullptr; // the rows' statuses at the end, when the case says
    };

    // Empty when the queue is as it should be, else what is wrong.
    std::string CheckPlaces()
    {
        std::string wrong;
        for (const bool outgoing : {true, false}) {
            const int limit = outgoing ? m_Settings.m_MaxUploads : m_Settings.m_MaxDownloads;
            int holding = 0;
            std::string waiting;
            for (const CTransferRow& row : m_Model->GetRows()) {
                if (row.m_Outgoing != outgoing)
                    continue;
                holding += m_Engine.HoldsPlace(row.m_Id);
                if (m_Engine.IsWaiting(row.m_Id))
                    waiting += Name(row.m_Id);
            }
            const char* kind = outgoing ? "uploads" : "downloads";
            if (limit > 0 && holding > limit)
                wrong += std::to_string(holding) + " " + kind + " hold a place, limit " + std::to_string(limit) + "; ";
            if (!waiting.empty() && (limit <= 0 || holding < limit))
                wrong += std::string(kind) + " " + waiting + " wait while " + std::to_string(holding) + " of " +
                         std::to_string(limit) + " places are held; ";
        }
        return wrong;
    }

    std::string Name(int id) const
    {
        for (const auto& [name, made] : m_Names)
            if (made == id)
                return std::string(1, name);
        return "?";
    }

    void Do(const Step& step)
    {
        const int id = step.Row ? m_Names[step.Row] : 0;
        switch (step.What) {
        case Act::Upload:
            m_Names[static_cast<char>('A' + m_Names.size())] = Upload("up" + std::to_string(m_Names.size()));
            break;
        case Act::Download: {
            const int made = m_Engine.Incoming(m_Bob, "down" + std::to_string(m_Names.size()), 10000);
            m_Names[static_cast<char>('A' + m_Names.size())] = made;
            m_Model->OnIncoming(made);
            // A file of its own: nothing is there yet (an earlier case's file goes).
            ::unlink((m_Folder + "/got" + std::to_string(made)).c_str());
            Record(made).SetPath(m_Folder + "/got" + std::to_string(made));
            Record(made).m_Decision = CFileTransfer::DecisionAccepted;
            m_Model->OnAccepted(made);
            break;
        }
        case Act::Offer: {
            const int made = m_Engine.Incoming(m_Bob, "offer" + std::to_string(m_Names.size()), 10000);
            m_Names[static_cast<char>('A' + m_Names.size())] = made;
            m_Model->OnIncoming(made);
            break;
        }
        case Act::Decline:
            // A declined offer that waited never held a place.
            if (m_Engine.IsWaiting(id))
                m_Engine.Find(id)->m_EndTaken = true;
            Record(id).m_Decision = CFileTransfer::DecisionDeclined;
            Record(id).m_Resumable = false; // as the receive loop marks it once it sees the decision
            break;
        case Act::Refused:
            m_Model->OnRefused(id);
            break;
        case Act::MoreUploads:
        case Act::MoreDownloads:
        case Act::NoLimits:
            if (step.What == Act::NoLimits)
                m_Settings.m_MaxUploads = m_Settings.m_MaxDownloads = 0;
            else
                ++(step.What == Act::MoreUploads ? m_Settings.m_MaxUploads : m_Settings.m_MaxDownloads);
            m_Model->OnSettingsChanged();
            break;
        case Act::Send:
            if (RowOf(id).m_Outgoing)
                Connect(id);
            Flow(id, 3000);
            break;
        case Act::Stop:
        case Act::Delete: {
            // A transfer stopped while it waited never held a place, whatever the engine reports.
            const bool waited = m_Engine.IsWaiting(id);
            Select(id);
            if (step.What == Act::Stop)
                m_Model->StopSelected();
            else
                m_Model->DeleteSelected();
            if (CFakeTransferEngine::CEntry* entry = m_Engine.Find(id); entry && waited)
                entry->m_EndTaken = true;
            break;
        }
        case Act::Remove:
            Select(id);
            m_Model->RemoveSelected();
            break;
        case Act::CleanUp:
            m_Model->CleanUp();
            break;
        case Act::Resume:
        case Act::ResumeLate:
            m_Engine.m_RestartAnswer =
                step.What == Act::ResumeLate ? std::optional(ETransferRestart::Deferred) : std::nullopt;
            Select(id);
            m_Model->PauseOrResume();
            m_Engine.m_RestartAnswer.reset();
            break;
        case Act::WorkerGone:
            m_Engine.WorkerGone(id);
            break;
        case Act::End:
            End(id, step.How);
            break;
        case Act::InFlight:
            m_Engine.TakeEnd(id, step.How);
            break;
        case Act::Deliver:
            Deliver(id, step.How);
            break;
        }
    }

    std::map<char, int> m_Names;
};

TEST_F(TransferQueueOrderTest, NoMoreThanTheLimitHoldAPlaceAndNoneWaitsWhileOneIsFree)
{
    using A = Act;
    const EEnd kComplete = EEnd::Complete;
    const EEnd kDisconnected = EEnd::Disconnected;
    const EEnd kCantConnect = EEnd::CantConnect;
    const Case kCases[] = {
        {"stop a queued upload while another sends",
         {{A::Upload}, {A::Upload}, {A::Upload}, {A::Send, 'A'}, {A::Stop, 'B'}, {A::End, 'A', kComplete}}},
        {"stop the sending upload, its end reported",
         {{A::Upload}, {A::Upload}, {A::Send, 'A'}, {A::Stop, 'A'}, {A::End, 'A', kDisconnected}}},
        {"stop the sending upload, Remove it before its report, the report comes after",
         {{A::Upload}, {A::Upload}, {A::Send, 'A'}, {A::Stop, 'A'}, {A::Remove, 'A'}, {A::End, 'A', kDisconnected}}},
        {"stop the sending upload, Delete it before its report",
         {{A::Upload}, {A::Upload}, {A::Send, 'A'}, {A::Stop, 'A'}, {A::Delete, 'A'}, {A::End, 'A', kDisconnected}}},
        {"stop the sending upload, Clean Up before its report",
         {{A::Upload}, {A::Upload}, {A::Send, 'A'}, {A::Stop, 'A'}, {A::CleanUp}, {A::End, 'A', kComplete}}},
        {"stop the sending upload, Remove it after its report",
         {{A::Upload}, {A::Upload}, {A::Upload}, {A::Send, 'A'}, {A::Stop, 'A'}, {A::End, 'A', kDisconnected},
          {A::Remove, 'A'}}},
        {"stop the sending upload, Resume it before its report, which the waiting restart swallows",
         {{A::Upload}, {A::Upload}, {A::Send, 'A'}, {A::Stop, 'A'}, {A::ResumeLate, 'A'}, {A::End, 'A', kDisconnected},
          {A::WorkerGone, 'A'}, {A::Send, 'A'}, {A::End, 'A', kComplete}}},
        {"stop the sending upload, Resume it before its report, which is its completion",
         {{A::Upload}, {A::Upload}, {A::Send, 'A'}, {A::Stop, 'A'}, {A::ResumeLate, 'A'}, {A::End, 'A', kComplete}}},
        {"stop the sending upload, Resume it after its report",
         {{A::Upload}, {A::Upload}, {A::Send, 'A'}, {A::Stop, 'A'}, {A::End, 'A', kDisconnected}, {A::Resume, 'A'},
          {A::Send, 'B'}, {A::End, 'B', kComplete}}},
        {"stop a queued upload and Resume it while another sends",
         {{A::Upload}, {A::Upload}, {A::Send, 'A'}, {A::Stop, 'B'}, {A::Resume, 'B'}, {A::End, 'A', kComplete}}},
        {"stop the sending upload, its report comes twice",
         {{A::Upload}, {A::Upload}, {A::Upload}, {A::Send, 'A'}, {A::Stop, 'A'}, {A::End, 'A', kDisconnected},
          {A::Deliver, 'A', kDisconnected}}},
        {"stop the sending upload, Resume it while its report is on the way, which comes late",
         {{A::Upload}, {A::Upload}, {A::Send, 'A'}, {A::Stop, 'A'}, {A::InFlight, 'A', kDisconnected},
          {A::Resume, 'A'}, {A::Deliver, 'A', kDisconnected}, {A::Send, 'A'}, {A::End, 'A', kComplete}}},
        {"stop the sending upload, its report never comes, Remove it",
         {{A::Upload}, {A::Upload}, {A::Send, 'A'}, {A::Stop, 'A'}, {A::Remove, 'A'}}},
        {"the stopped upload's report is its completion",
         {{A::Upload}, {A::Upload}, {A::Upload}, {A::Send, 'A'}, {A::Stop, 'A'}, {A::End, 'A', kComplete}}},
        {"a completion on its way when the upload is stopped",
         {{A::Upload}, {A::Upload}, {A::Upload}, {A::Send, 'A'}, {A::InFlight, 'A', kComplete}, {A::Stop, 'A'},
          {A::Deliver, 'A', kComplete}}},
        {"a disconnection on its way when the upload is stopped",
         {{A::Upload}, {A::Upload}, {A::Upload}, {A::Send, 'A'}, {A::InFlight, 'A', kDisconnected}, {A::Stop, 'A'},
          {A::Deliver, 'A', kDisconnected}}},
        {"a failed connection on its way when the upload is stopped",
         {{A::Upload}, {A::Upload}, {A::Upload}, {A::InFlight, 'A', kCantConnect}, {A::Stop, 'A'},
          {A::Deliver, 'A', kCantConnect}}},
        {"two at a time: stop a queued upload, then a sending one before its report is removed",
         {{A::Upload}, {A::Upload}, {A::Upload}, {A::Upload}, {A::Send, 'A'}, {A::Send, 'B'}, {A::Stop, 'C'},
          {A::Stop, 'A'}, {A::Remove, 'A'}, {A::End, 'A', kDisconnected}},
         2},
        {"stop a queued download while another arrives",
         {{A::Download}, {A::Download}, {A::Download}, {A::Send, 'A'}, {A::Stop, 'B'}, {A::End, 'B', kDisconnected},
          {A::End, 'A', kComplete}}},
        {"stop the arriving download, Remove it before its report",
         {{A::Download}, {A::Download}, {A::Send, 'A'}, {A::Stop, 'A'}, {A::Remove, 'A'},
          {A::End, 'A', kDisconnected}}},
        {"uploads and downloads keep their own places",
         {{A::Upload}, {A::Upload}, {A::Download}, {A::Download}, {A::Send, 'A'}, {A::Send, 'C'},
          {A::End, 'A', kComplete}, {A::End, 'C', kComplete}}},
        {"a queued offer is declined while another download arrives",
         {{A::Download}, {A::Offer}, {A::Download}, {A::Send, 'A'}, {A::Decline, 'B'}, {A::Refused, 'B'},
          {A::End, 'A', kComplete}, {A::End, 'B', kDisconnected}, {A::Send, 'C'}, {A::End, 'C', kComplete}},
         1,
         1,
         "A Complete, B Declined, C Complete"},
        {"a queued offer is declined, the download before it ends before the answer is taken in",
         {{A::Download}, {A::Offer}, {A::Download}, {A::Send, 'A'}, {A::Decline, 'B'}, {A::End, 'A', kComplete},
          {A::Refused, 'B'}, {A::End, 'B', kDisconnected}},
         1,
         1,
         "A Complete, B Declined, C Transferring"},
        {"one more upload allowed while one sends and two wait",
         {{A::Upload}, {A::Upload}, {A::Upload}, {A::Send, 'A'}, {A::MoreUploads}, {A::End, 'A', kComplete},
          {A::Send, 'B'}, {A::End, 'B', kComplete}},
         1,
         1,
         "A Complete, B Complete, C Connecting"},
        {"one more download allowed while one arrives and two wait",
         {{A::Download}, {A::Download}, {A::Download}, {A::Send, 'A'}, {A::MoreDownloads}, {A::Send, 'B'},
          {A::End, 'B', kComplete}},
         1,
         1,
         "A Transferring, B Complete, C Transferring"},
        {"no limits any more while uploads and downloads wait",
         {{A::Upload}, {A::Upload}, {A::Upload}, {A::Download}, {A::Download}, {A::NoLimits}},
         1,
         1,
         "A Connecting, B Connecting, C Connecting, D Started, E Transferring"},
    };
    std::vector<std::string> report;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.Name);
        Reset();
        m_Names.clear();
        m_Settings.m_MaxUploads = c.MaxUploads;
        m_Settings.m_MaxDownloads = c.MaxDownloads;
        for (std::size_t i = 0; i < c.Steps.size(); ++i) {
            Do(c.Steps[i]);
            const std::string wrong = CheckPlaces();
            EXPECT_EQ(wrong, "") << "after step " << i + 1;
            if (!wrong.empty())
                break;
        }
        if (c.Shown) {
            std::string shown;
            for (const CTransferRow& row : m_Model->GetRows())
                shown += (shown.empty() ? "" : ", ") + Name(row.m_Id) + " " + row.GetStatus();
            EXPECT_EQ(shown, c.Shown);
        }
        EXPECT_TRUE(m_Errors.empty());
    }
}

class RepeatedOfferTest : public TransferModelFixture
{
protected:
    // A download from `from` that was accepted into `path` and ended with `status`, its run having
    // left `partLength` bytes there (-1: the file went since).
    int EarlierDownload(const ContactPtr& from, const std::string& name, const std::string& path,
                        const std::string& status, long long partLength)
    {
        // One that Resume asks for again answered a request.
        if (status == "Resuming")
            m_Model->RememberRequestedFile(from->GetUserId(), name, "/shared/" + name);
        const int id = m_Engine.Incoming(from, name, 10000);
        Record(id).m_Requested = status == "Resuming";
        m_Model->OnIncoming(id);
        Record(id).SetPath(path);
        Record(id).m_Decision = CFileTransfer::DecisionAccepted;
        m_Model->OnAccepted(id);
        EXPECT_TRUE(WriteTestFile(path, static_cast<std::uint64_t>(std::max(partLength, 0LL))));
        Flow(id, 3072);
        if (status == "Canceled") {
            Select(id);
            m_Model->StopSelected();
            Drop(id);
        } else {
            Drop(id);
        }
        if (partLength < 0)
            ::unlink(path.c_str());
        if (status == "Resuming") {
            Select(id);
            m_Model->PauseOrResume();
        }
        EXPECT_EQ(StatusOf(id), status);
        m_Asked.clear();
        return id;
    }
};

TEST_F(RepeatedOfferTest, TheSameFileFromTheSameContactAgain)
{
    struct Case
    {
        const char* Name;
        const char* Earlier;   // the earlier row's status
        long long PartLength;  // of the earlier file, -1: none
        bool SameContact;
        const char* Status;    // of the new offer
        std::uint32_t Offset;
        bool Asked;
        bool Reused;           // the new offer shows in the earlier row
    };
    // A row whose file holds bytes of its download keeps it: an offer it cannot go on with gets a
    // row of its own, and so does the refusal of a file the user canceled.
    const Case kCases[] = {
        {"disconnected part", "Disconnected", 3072, true, "Started", 3072, false, true},
        {"part of odd length", "Disconnected", 3000, true, "Started", 3000, false, true},
        {"resume request out", "Resuming", 3072, true, "Started", 3072, false, true},
        {"part as long as the offer", "Disconnected", 10000, true, "Confirming", 0, true, false},
        {"part longer than the offer", "Disconnected", 12000, true, "Confirming", 0, true, false},
        {"part gone", "Disconnected", -1, true, "Confirming", 0, true, true},
        {"empty part", "Disconnected", 0, true, "Confirming", 0, true, true},
        {"canceled before", "Canceled", 3072, true, "Declined", 0, false, false},
        {"another contact's file", "Disconnected", 3072, false, "Confirming", 0, true, false},
    };
    int n = 0;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.Name);
        Reset();
        const std::string path = m_Folder + "/chosen" + std::to_string(n++) + ".bin";
        const int earlier = EarlierDownload(m_Bob, "report.bin", path, c.Earlier, c.PartLength);
        const int again = m_Engine.Incoming(c.SameContact ? m_Bob : m_Carol, "report.bin", 10000);
        m_Engine.Find(again)->m_Connected = true;
        m_Model->OnIncoming(again);
        EXPECT_EQ(StatusOf(again), c.Status);
        EXPECT_EQ(m_Asked.size(), c.Asked ? 1u : 0u);
        EXPECT_EQ(Record(again).m_ResumeOffset.load(), c.Offset);
        if (c.Offset > 0) {
            EXPECT_EQ(Record(again).GetPath(), path);
            EXPECT_EQ(Record(again).m_Decision.load(), CFileTransfer::DecisionAccepted);
        }
        if (std::string(c.Status) == "Declined") {
            EXPECT_EQ(Record(again).m_Decision.load(), CFileTransfer::DecisionDeclined);
            EXPECT_FALSE(Record(again).m_Resumable.load());
        }
        // The row of the earlier offer shows the new one, or stays beside it.
        const bool reused = c.Reused;
        EXPECT_EQ(m_Model->FindRowById(earlier) < 0, reused);
        EXPECT_EQ(m_Engine.m_Forgotten.count(earlier), reused ? 1u : 0u);
        EXPECT_EQ(m_Model->GetRows().size(), reused ? 1u : 2u);
        // The part already here is untouched by the decision.
        EXPECT_EQ(FileSize(path), c.PartLength);
    }
}

TEST_F(RepeatedOfferTest, OfferedNameIsShownOnlyInItsSafeForm)
{
    const char* kNames[] = {"../../x", "a\\b", "..", "tab\there", "/etc/passwd"};
    const char* kShown[] = {"x", "b", "Received File", "tabhere", "passwd"};
    for (std::size_t i = 0; i < std::size(kNames); ++i) {
        const int id = m_Engine.Incoming(m_Bob, kNames[i], 100);
        m_Model->OnIncoming(id);
        EXPECT_EQ(RowOf(id).m_Cells[ColumnFileName], kShown[i]);
        EXPECT_EQ(Record(id).GetPath(), kShown[i]);
        Select(id);
        m_Model->StopSelected();
        m_Model->OnRefused(id);
        EXPECT_EQ(Record(id).GetPath(), kShown[i]);
    }
}

class TransferProgressTest : public TransferModelFixture
{
};

TEST_F(TransferProgressTest, RateWaitsForTheFirstSecondAndChangesOncePerSecond)
{
    const int id = Upload("big.bin", 100000);
    Connect(id);
    Flow(id, 8192); // within the first second: no elapsed time
    EXPECT_EQ(RowOf(id).m_Cells[ColumnTransferred], "8.00 kB");
    EXPECT_EQ(RowOf(id).m_Cells[ColumnRate], "");
    EXPECT_EQ(RemainingOf(id), "");
    EXPECT_EQ(RowOf(id).m_Rate, 0);

    m_Now += 2;
    m_Milliseconds += 2000;
    Record(id).m_Position = 20000;
    m_Model->OnProgress(id);
    EXPECT_EQ(RowOf(id).m_Rate, 10000);
    EXPECT_EQ(RowOf(id).m_Cells[ColumnRate], "9.77 kB/sec");
    EXPECT_EQ(RemainingOf(id), "9 seconds");

    // Within the same second only the count moves, at the display's pace.
    Record(id).m_Position = 30000;
    m_Milliseconds += 50;
    m_Model->OnProgress(id);
    EXPECT_EQ(RowOf(id).m_Cells[ColumnTransferred], "19.53 kB");
    m_Milliseconds += 50;
    m_Model->OnProgress(id);
    EXPECT_EQ(RowOf(id).m_Cells[ColumnTransferred], "29.30 kB");
    EXPECT_EQ(RemainingOf(id), "9 seconds");
    m_Now += 1;
    m_Model->OnProgress(id);
    EXPECT_EQ(RemainingOf(id), "8 seconds");

    // The end shows the last count, however soon it comes.
    Record(id).m_Position = 100000;
    m_Model->OnProgress(id);
    EXPECT_EQ(RowOf(id).m_Cells[ColumnTransferred], "29.30 kB");
    m_Model->OnComplete(id);
    EXPECT_EQ(RowOf(id).m_Cells[ColumnTransferred], "97.66 kB");
}

class TimedResumeTest : public TransferModelFixture
{
public:
    void SetUp() override
    {
        TransferModelFixture::SetUp();
        m_Settings.m_RetryTimes = 3;
        m_Settings.m_RetryInterval = 60;
    }
};

TEST_F(TimedResumeTest, DroppedUploadRetriesThreeTimesThenGivesUp)
{
    const int id = Upload("a.bin");
    Connect(id);
    Flow(id, 1000);
    Drop(id);
    EXPECT_EQ(StatusOf(id), "Disconnected");
    EXPECT_EQ(RemainingOf(id), "Timed Resume");
    ASSERT_NE(RetryTimer(), nullptr);
    EXPECT_TRUE(RetryTimer()->IsRunning());
    EXPECT_EQ(RetryTimer()->m_Milliseconds, 60000);
    EXPECT_TRUE(RetryTimer()->m_OneShot);

    std::vector<std::string> remaining;
    for (int attempt = 0; attempt < 3; ++attempt) {
        RetryTimer()->Fire();
        EXPECT_EQ(StatusOf(id), "Connecting");
        EXPECT_EQ(m_Engine.Find(id)->m_Restarts, attempt + 1);
        EXPECT_FALSE(m_Engine.Find(id)->m_Delayed);
        CannotConnect(id);
        EXPECT_EQ(StatusOf(id), "Can't Connect");
        remaining.push_back(RemainingOf(id));
    }
    EXPECT_EQ(remaining, std::vector<std::string>({"Timed Resume", "Timed Resume", "Couldn't Resume"}));
    EXPECT_FALSE(RetryTimer()->IsRunning());
    RetryTimer()->Fire();
    EXPECT_EQ(m_Engine.Find(id)->m_Restarts, 3);
}

TEST_F(TimedResumeTest, ARestartThatConnectsCountsAgainFromZero)
{
    const int id = Upload("a.bin");
    Connect(id);
    Drop(id);
    RetryTimer()->Fire();
    CannotConnect(id);
    EXPECT_EQ(RowOf(id).m_RetryCount, 2);
    RetryTimer()->Fire();
    Connect(id);
    EXPECT_EQ(RowOf(id).m_RetryCount, 0);
    Drop(id);
    EXPECT_EQ(RemainingOf(id), "Timed Resume");
    EXPECT_EQ(RowOf(id).m_RetryCount, 1);
}

TEST_F(TimedResumeTest, WhatIsNeverRetriedByTheTimer)
{
    struct Case
    {
        const char* Name;
        std::function<int(TimedResumeTest&)> Make;
        const char* Remaining;
    };
    const Case kCases[] = {
        {"fresh upload that cannot connect",
         [](TimedResumeTest& t) {
             const int id = t.Upload("a.bin");
             t.CannotConnect(id);
             return id;
         },
         ""},
        {"contact offline",
         [](TimedResumeTest& t) {
             const int id = t.Upload("a.bin");
             t.Connect(id);
             t.m_Bob->SetOnline(false, 0);
             t.Drop(id);
             return id;
         },
         ""},
        {"download",
         [](TimedResumeTest& t) {
             const int id = t.m_Engine.Incoming(t.m_Bob, "d.bin", 1000);
             t.m_Model->OnIncoming(id);
             t.Record(id).m_Decision = CFileTransfer::DecisionAccepted;
             t.Drop(id);
             return id;
         },
         ""},
        {"declined upload",
         [](TimedResumeTest& t) {
             const int id = t.Upload("a.bin");
             t.Connect(id);
             t.m_Model->OnDeclined(id);
             t.Record(id).m_Resumable = false;
             t.Drop(id);
             return id;
         },
         ""},
        {"no retries wanted",
         [](TimedResumeTest& t) {
             t.m_Settings.m_RetryTimes = 0;
             const int id = t.Upload("a.bin");
             t.Connect(id);
             t.Drop(id);
             return id;
         },
         ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.Name);
        Reset();
        const int id = c.Make(*this);
        EXPECT_EQ(RemainingOf(id), c.Remaining);
        EXPECT_FALSE(m_Model->IsRetryTimerRunning());
        if (CFakeTransferEngine::CEntry* entry = m_Engine.Find(id)) {
            EXPECT_EQ(entry->m_Restarts, 0);
        }
    }
}

TEST_F(TimedResumeTest, ContactLoggingInRestartsFailedUploadsOnce)
{
    const int dropped = Upload("a.bin");
    Connect(dropped);
    m_Bob->SetOnline(false, 0);
    Drop(dropped);
    const int failed = Upload("b.bin");
    CannotConnect(failed);
    const int other = Upload("c.bin", 5000, m_Carol);
    CannotConnect(other);
    const int download = m_Engine.Incoming(m_Bob, "d.bin", 1000);
    m_Model->OnIncoming(download);
    Drop(download);

    m_Bob->SetOnline(true, 0);
    m_Model->RetryFailedTransfers(m_Bob->GetUserId());
    m_Model->RetryFailedTransfers(m_Bob->GetUserId()); // the same log-in told twice
    EXPECT_EQ(m_Engine.Find(dropped)->m_Restarts, 1);
    EXPECT_EQ(m_Engine.Find(failed)->m_Restarts, 1);
    // The contact's client may not take connections yet when the server tells of its log-in.
    EXPECT_TRUE(m_Engine.Find(failed)->m_Delayed);
    EXPECT_EQ(m_Engine.Find(other)->m_Restarts, 0);
    EXPECT_EQ(StatusOf(download), "Disconnected");

    // Failing again, they wait for the next log-in after a connection, or the user.
    CannotConnect(dropped);
    m_Model->RetryFailedTransfers(m_Bob->GetUserId());
    EXPECT_EQ(m_Engine.Find(dropped)->m_Restarts, 1);
    Select(dropped);
    m_Model->PauseOrResume(); // Resume by hand clears the mark
    CannotConnect(dropped);
    m_Model->RetryFailedTransfers(m_Bob->GetUserId());
    EXPECT_EQ(m_Engine.Find(dropped)->m_Restarts, 3);
    Connect(failed);
    Drop(failed);
    m_Bob->SetOnline(false, 0);
    m_Model->RetryFailedTransfers(m_Bob->GetUserId());
    EXPECT_EQ(m_Engine.Find(failed)->m_Restarts, 2);
}

TEST_F(TimedResumeTest, RestartReadsTheFileAgain)
{
    const int id = Upload("grows.bin", 4000);
    Connect(id);
    Drop(id);
    ASSERT_TRUE(WriteTestFile(m_Folder + "/grows.bin", 9000));
    RetryTimer()->Fire();
    EXPECT_EQ(Record(id).m_Header.m_FileSize, 9000u);
    EXPECT_EQ(RowOf(id).m_Cells[ColumnSize], "8.79 kB");
    CannotConnect(id);
    ASSERT_TRUE(WriteTestFile(m_Folder + "/grows.bin", 0));
    RetryTimer()->Fire();
    ASSERT_EQ(m_Errors.size(), 1u);
    EXPECT_EQ(m_Errors[0].rfind("Error: File Is Empty: ", 0), 0u);
    EXPECT_EQ(StatusOf(id), "Can't Connect");
    // A file that went is not called empty.
    ::unlink((m_Folder + "/grows.bin").c_str());
    CannotConnect(id);
    m_Errors.clear();
    RetryTimer()->Fire();
    EXPECT_EQ(m_Errors, std::vector<std::string>{"Error: File Does Not Exist: The file that you have tried to resume "
                                                 "no longer exists, and thus cannot be resumed."});
}

TEST_F(TimedResumeTest, EachRefusedResumeSaysWhyAndAClosingOneGoesAhead)
{
    struct Case
    {
        ETransferRestart Answer;
        std::vector<std::string> Errors;
        const char* Status;
    };
    const Case kCases[] = {
        {ETransferRestart::Deferred, {}, "Connecting"},
        {ETransferRestart::NoContact,
         {"Error: No Contact: This transfer has no contact to send the file to, and thus cannot be resumed. Please "
          "send the file again from the contact's menu."},
         "Disconnected"},
        {ETransferRestart::StillRunning,
         {"Error: Transfer Still Running: The last connection of this transfer has not closed yet. Please try again "
          "in a moment."},
         "Disconnected"},
        {ETransferRestart::NoTransfer,
         {"Error: Transfer Not Found: This transfer is no longer known, and thus cannot be resumed. Please send the "
          "file again from the contact's menu."},
         "Disconnected"},
        {ETransferRestart::FileEmpty,
         {"Error: File Is Empty: The file that you have tried to resume has no content, and thus cannot be "
          "forwarded."},
         "Disconnected"},
        {ETransferRestart::FileTooLarge,
         {"Error: File Is Too Large: The file that you have tried to resume is 4 GB or larger, and thus cannot be "
          "resumed."},
         "Disconnected"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.Status + std::string(" ") + std::to_string(static_cast<int>(c.Answer)));
        Reset();
        const int id = Upload("a.bin");
        Connect(id);
        Drop(id);
        m_Engine.m_RestartAnswer = c.Answer;
        Select(id);
        m_Model->PauseOrResume();
        EXPECT_EQ(m_Errors, c.Errors);
        EXPECT_EQ(StatusOf(id), c.Status);
        EXPECT_EQ(RowOf(id).m_Live, c.Errors.empty());
    }
}

class TransferCommandTest : public TransferModelFixture
{
};

TEST_F(TransferCommandTest, StopSaysCanceledOnceBytesMovedOrForUploads)
{
    struct Case
    {
        const char* Name;
        bool Outgoing;
        std::uint32_t Moved;
        const char* Status;
    };
    const Case kCases[] = {{"upload before data", true, 0, "Canceled"},
                           {"upload with data", true, 4000, "Canceled"},
                           {"download before data", false, 0, "Disconnected"},
                           {"download with data", false, 4000, "Canceled"}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.Name);
        Reset();
        int id = 0;
        if (c.Outgoing) {
            id = Upload("a.bin");
            Connect(id);
        } else {
            id = m_Engine.Incoming(m_Bob, "d.bin", 10000);
            m_Model->OnIncoming(id);
            Record(id).m_Decision = CFileTransfer::DecisionAccepted;
        }
        Flow(id, 0);
        Record(id).m_Position = c.Moved;
        Record(id).m_Paused = true;
        Select(id);
        EXPECT_STREQ(m_Model->GetButtons().m_CancelLabel, "S&top");
        m_Model->StopSelected();
        EXPECT_EQ(StatusOf(id), c.Status);
        EXPECT_TRUE(m_Engine.Find(id)->m_Stopped);
        EXPECT_FALSE(Record(id).m_Resumable.load());
        EXPECT_FALSE(Record(id).m_Paused.load());
        // The loop's own report of the end changes nothing more and schedules no retry.
        m_Model->OnDisconnected(id);
        EXPECT_EQ(StatusOf(id), c.Status);
        EXPECT_FALSE(m_Model->IsRetryTimerRunning());
        EXPECT_STREQ(m_Model->GetButtons().m_CancelLabel, "&Remove");
    }
}

TEST_F(TransferCommandTest, DeleteStopsAConnectedTransferAndRemovesAnEndedOne)
{
    const int first = Upload("a.bin");
    const int second = Upload("b.bin");
    const int third = Upload("c.bin");
    Connect(first);
    Select(first);
    m_Model->DeleteSelected();
    EXPECT_EQ(StatusOf(first), "Canceled");
    EXPECT_EQ(m_Model->GetRows().size(), 3u);
    m_Model->DeleteSelected();
    EXPECT_EQ(m_Model->FindRowById(first), -1);
    EXPECT_EQ(m_Engine.m_Forgotten.count(first), 1u);
    // The row that moved into its place is selected.
    ASSERT_NE(m_Model->GetSelectedRow(), nullptr);
    EXPECT_EQ(m_Model->GetSelectedRow()->m_Id, second);
    Select(third);
    m_Model->OnComplete(third);
    m_Model->DeleteSelected();
    EXPECT_EQ(m_Model->GetSelectedRow(), nullptr);
    EXPECT_EQ(m_Model->GetRows().size(), 1u);
}

TEST_F(TransferCommandTest, RemovingARowWithItsDialogOpenClosesTheDialog)
{
    const int id = m_Engine.Incoming(m_Bob, "d.bin", 1000);
    m_Model->OnIncoming(id);
    ASSERT_EQ(m_Asked, std::vector<int>({id}));
    Select(id);
    m_Model->StopSelected();
    EXPECT_EQ(m_ClosedDialogs, std::vector<int>({id}));
    m_Model->OnDisconnected(id);
    EXPECT_EQ(m_ClosedDialogs.size(), 1u);
}

TEST_F(TransferCommandTest, CleanUpKeepsOnlyRunningRows)
{
    const int running = Upload("a.bin");
    Connect(running);
    Flow(running, 100);
    const int complete = Upload("b.bin");
    m_Model->OnComplete(complete);
    m_Model->RememberRequestedFile(m_Bob->GetUserId(), "c.bin", "/share/c.bin");
    const int resuming = CutOffer(m_Bob, "c.bin", true);
    m_Model->PauseOrResume();
    ASSERT_EQ(StatusOf(resuming), "Resuming");
    EXPECT_TRUE(m_Model->GetButtons().m_CleanUp);

    m_Model->CleanUp();
    ASSERT_EQ(m_Model->GetRows().size(), 1u);
    EXPECT_EQ(m_Model->GetRows()[0].m_Id, running);
    EXPECT_FALSE(m_Model->GetButtons().m_CleanUp);
    // The removed download is no longer one to ask for again; its request still waits for the
    // owner's answer, which no download takes.
    EXPECT_EQ(m_Model->GetRequestedFiles().FindOwnerPath(resuming), nullptr);
    EXPECT_FALSE(m_Model->GetRequestedFiles().IsAwaited(resuming));
    EXPECT_EQ(m_Model->GetRequestedFiles().GetWaiting(m_Bob->GetUserId(), "c.bin"),
              std::vector<std::string>{"/share/c.bin"});
}

TEST_F(TransferCommandTest, PauseResumeAndStart)
{
    m_Settings.m_MaxUploads = 1;
    const int id = Upload("a.bin");
    const int queued = Upload("b.bin");
    Connect(id);
    Flow(id, 100);
    Select(id);
    m_Model->PauseOrResume();
    EXPECT_EQ(StatusOf(id), "Paused");
    EXPECT_TRUE(Record(id).m_Paused.load());
    EXPECT_STREQ(m_Model->GetButtons().m_PauseLabel, "R&esume");
    m_Model->PauseOrResume();
    EXPECT_EQ(StatusOf(id), "Transferring");
    EXPECT_FALSE(Record(id).m_Paused.load());

    Select(queued);
    EXPECT_STREQ(m_Model->GetButtons().m_PauseLabel, "&Start");
    m_Model->PauseOrResume();
    EXPECT_EQ(StatusOf(queued), "Connecting");
    EXPECT_EQ(m_Engine.Find(queued)->m_Releases, 1);
    EXPECT_EQ(Record(queued).m_Header.m_Queued, 0);
}

TEST_F(TransferCommandTest, ResumingAnEndedTransfer)
{
    // An upload starts again; a download that answered a request is asked for again.
    const int upload = Upload("a.bin");
    Connect(upload);
    Record(upload).m_Decision = CFileTransfer::DecisionDeclined;
    Record(upload).m_Resumable = false;
    m_Model->OnDeclined(upload);
    Drop(upload);
    EXPECT_EQ(StatusOf(upload), "Declined");
    Select(upload);
    m_Model->PauseOrResume();
    EXPECT_EQ(m_Engine.Find(upload)->m_Restarts, 1);
    EXPECT_EQ(StatusOf(upload), "Connecting");

    m_Model->RememberRequestedFile(m_Carol->GetUserId(), "shared.bin", "/music/shared.bin");
    const int fromBob = CutOffer(m_Bob, "shared.bin", true);
    EXPECT_FALSE(m_Model->GetButtons().m_Pause); // bob was never asked for it
    // Asked for after it came, it still answered nothing; the next offer answers the request.
    m_Model->RememberRequestedFile(m_Bob->GetUserId(), "shared.bin", "/docs/shared.bin");
    Select(fromBob);
    EXPECT_FALSE(m_Model->GetButtons().m_Pause);
    const int answer = CutOffer(m_Bob, "shared.bin", true);
    EXPECT_TRUE(m_Model->GetButtons().m_Pause);
    m_Model->PauseOrResume();
    EXPECT_EQ(m_Requests, std::vector<std::string>({"202 /docs/shared.bin"}));
    EXPECT_EQ(StatusOf(answer), "Resuming");
    EXPECT_FALSE(m_Model->GetButtons().m_Pause);

    const int gone = Upload("gone.bin");
    m_Model->OnCantConnect(gone);
    ::unlink((m_Folder + "/gone.bin").c_str());
    Select(gone);
    m_Model->PauseOrResume();
    ASSERT_EQ(m_Errors.size(), 1u);
    EXPECT_EQ(m_Errors[0], "Error: File Does Not Exist: The file that you have tried to resume no longer exists, "
                           "and thus cannot be resumed.");
}

class ResumeRequestTest : public TransferModelFixture
{
protected:
    // A download of a file requested from `from`'s shares, cut off; Resume has asked for it again.
    int AskAgain(const ContactPtr& from, const std::string& name, const std::string& ownerPath)
    {
        m_Model->RememberRequestedFile(from->GetUserId(), name, ownerPath);
        const int id = m_Engine.Incoming(from, name, 1000);
        Record(id).m_Requested = true;
        m_Model->OnIncoming(id);
        Record(id).m_Decision = CFileTransfer::DecisionAccepted;
        Flow(id, 300);
        Drop(id);
        Select(id);
        m_Model->PauseOrResume();
        EXPECT_EQ(StatusOf(id), "Resuming");
        return id;
    }
    // Whether Resume may ask for the row's file again.
    bool MayAskAgain(int id)
    {
        Select(id);
        const CTransferButtons buttons = m_Model->GetButtons();
        return buttons.m_Pause && std::string(buttons.m_PauseLabel) == "R&esume";
    }
    CFakeChatTimer* AnswerTimer()
    {
        for (CFakeChatTimer* timer : m_Timers.m_Live)
            if (timer->IsRunning())
                return timer;
        return nullptr;
    }
    // The owner's offer of "shared.bin" (`answer`: it answers a request).
    int OwnersOffer(bool answer = true)
    {
        const int id = m_Engine.Incoming(m_Bob, "shared.bin", 1000);
        Record(id).m_Requested = answer;
        return id;
    }
    // A download of the requested "shared.bin" that ended with `status` ("Disconnected": cut off,
    // "Canceled": stopped after some bytes, "Declined": refused in its dialog), 300 bytes of it in
    // the folder unless declined; Resume has asked bob for it again.
    int AskAgainAfter(const std::string& status)
    {
        m_Model->RememberRequestedFile(m_Bob->GetUserId(), "shared.bin", "/docs/shared.bin");
        const int id = OwnersOffer();
        m_Model->OnIncoming(id);
        Select(id);
        if (status == "Declined") {
            Record(id).m_Decision = CFileTransfer::DecisionDeclined;
            Record(id).m_Resumable = false;
            m_Model->OnRefused(id);
            Drop(id);
        } else {
            const std::string part = m_Folder + "/shared.bin";
            EXPECT_TRUE(WriteTestFile(part, 300));
            Record(id).SetPath(part);
            Record(id).m_Decision = CFileTransfer::DecisionAccepted;
            m_Model->OnAccepted(id);
            Flow(id, 300);
            if (status == "Canceled") {
                m_Model->StopSelected();
                Drop(id);
            } else {
                Drop(id);
            }
        }
        EXPECT_EQ(StatusOf(id), status);
        m_Model->PauseOrResume();
        EXPECT_EQ(StatusOf(id), "Resuming");
        m_Asked.clear();
        return id;
    }
    // The cut download's Resume went unanswered for its bound, so Resume asked once more.
    int AskTwice()
    {
        const int id = AskAgainAfter("Disconnected");
        m_Milliseconds += m_ResumeAnswerMilliseconds;
        AnswerTimer()->Fire();
        Select(id);
        m_Model->PauseOrResume();
        return id;
    }
};

TEST_F(ResumeRequestTest, AnUnansweredRequestMayBeSentAgainOnceItsBoundHasPassed)
{
    const int id = AskAgain(m_Bob, "shared.bin", "/docs/shared.bin");
    EXPECT_FALSE(MayAskAgain(id));
    CFakeChatTimer* timer = AnswerTimer();
    ASSERT_NE(timer, nullptr) << "nothing waits for the answer";
    EXPECT_EQ(timer->m_Milliseconds, m_ResumeAnswerMilliseconds);
    EXPECT_TRUE(timer->m_OneShot);

    // A second request, asked later, has its own bound.
    m_Milliseconds += m_ResumeAnswerMilliseconds / 2;
    const int later = AskAgain(m_Carol, "notes.bin", "/notes.bin");
    m_Milliseconds += m_ResumeAnswerMilliseconds / 2;
    timer->Fire();
    EXPECT_TRUE(MayAskAgain(id));
    EXPECT_FALSE(MayAskAgain(later));
    ASSERT_TRUE(timer->IsRunning());
    EXPECT_EQ(timer->m_Milliseconds, m_ResumeAnswerMilliseconds / 2);
    m_Milliseconds += m_ResumeAnswerMilliseconds / 2;
    timer->Fire();
    EXPECT_TRUE(MayAskAgain(later));
    EXPECT_FALSE(timer->IsRunning());

    Select(id);
    m_Model->PauseOrResume();
    EXPECT_EQ(m_Requests, std::vector<std::string>({"202 /docs/shared.bin", "303 /notes.bin", "202 /docs/shared.bin"}));
    EXPECT_FALSE(MayAskAgain(id));
    EXPECT_TRUE(AnswerTimer() != nullptr);
}

TEST_F(ResumeRequestTest, ARefusalLetsOnlyTheRequestItAnswersBeSentAgain)
{
    struct Case
    {
        const char* Name;
        bool FromOwner;     // else another contact refused
        const char* Path;   // what the refusal names
        bool MayAskAgain;
    };
    const Case kCases[] = {{"the owner refused that file", true, "/docs/shared.bin", true},
                           {"the owner refused another file", true, "/docs/other.bin", false},
                           {"another contact refused that path", false, "/docs/shared.bin", false}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.Name);
        Reset();
        const int id = AskAgain(m_Bob, "shared.bin", "/docs/shared.bin");
        m_Model->OnFileRequestRefused((c.FromOwner ? m_Bob : m_Carol)->GetUserId(), c.Path);
        EXPECT_EQ(MayAskAgain(id), c.MayAskAgain);
        // Refused, the row no longer says it asks; a refusal of something else leaves it asking.
        EXPECT_EQ(StatusOf(id), c.MayAskAgain ? "Disconnected" : "Resuming");
        // The owner's offer of the file still resumes the row without asking.
        LeavePart(id, m_Folder + "/part.bin", 300);
        m_Asked.clear();
        const int offer = m_Engine.Incoming(m_Bob, "shared.bin", 1000);
        m_Model->OnIncoming(offer);
        EXPECT_EQ(StatusOf(offer), "Started");
        EXPECT_EQ(Record(offer).m_ResumeOffset.load(), 300u);
        EXPECT_TRUE(m_Asked.empty());
    }
}

TEST_F(ResumeRequestTest, ARefusalOrNoAnswerGivesTheRowBackItsStatusAndALateAnswerStillResumesIt)
{
    struct Case
    {
        const char* Ended;      // the row's status before Resume asked
        bool Refused;           // else the bound passes without an answer
        const char* LateAnswer; // the row once the owner's answer comes after all
    };
    const Case kCases[] = {
        {"Disconnected", true, "Started"}, {"Disconnected", false, "Started"}, {"Canceled", true, "Started"},
        {"Canceled", false, "Started"},    {"Declined", true, "Confirming"},   {"Declined", false, "Confirming"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.Ended) + (c.Refused ? ", refused" : ", no answer"));
        Reset();
        const int id = AskAgainAfter(c.Ended);
        if (c.Refused) {
            m_Model->OnFileRequestRefused(m_Bob->GetUserId(), "/docs/shared.bin");
        } else {
            m_Milliseconds += m_ResumeAnswerMilliseconds;
            ASSERT_NE(AnswerTimer(), nullptr);
            AnswerTimer()->Fire();
        }
        EXPECT_EQ(StatusOf(id), c.Ended);
        EXPECT_TRUE(MayAskAgain(id));

        // The request was the user's: its answer is no unasked offer, however late it comes.
        const int late = OwnersOffer();
        m_Model->OnIncoming(late);
        EXPECT_EQ(StatusOf(late), c.LateAnswer);
        EXPECT_EQ(m_Model->GetRows().size(), 1u);
        const bool resumed = std::string(c.LateAnswer) == "Started";
        EXPECT_EQ(m_Asked.size(), resumed ? 0u : 1u);
        EXPECT_EQ(Record(late).m_ResumeOffset.load(), resumed ? 300u : 0u);
    }
}

TEST_F(ResumeRequestTest, AnAnswerToARequestAskedAgainIsTakenOnceAndTheOtherDeclinedUnasked)
{
    // No answer within the bound, so Resume asked again; then both answers come.
    struct Case
    {
        const char* Name;
        bool Part;          // the part is still there to resume
        bool Automatic;     // both are received without asking (the receive loop accepted them)
        bool SecondAnswers; // the second offer answers a request
        const char* First;  // the row once the first offer is taken
        bool Declined;      // the second offer is declined unasked
    };
    const Case kCases[] = {
        {"the first resumes the part", true, false, true, "Started", true},
        {"no part: the first is asked about", false, false, true, "Confirming", true},
        {"both received without asking", true, true, true, "Starting", true},
        {"an offer of the same name that answers no request is asked about", true, false, false, "Started", false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.Name);
        Reset();
        AskTwice();
        ASSERT_EQ(m_Requests.size(), 2u);
        if (!c.Part)
            ::unlink((m_Folder + "/shared.bin").c_str());

        int offers[2] = {OwnersOffer(), OwnersOffer(c.SecondAnswers)};
        for (int offer : offers) {
            if (c.Automatic) {
                Record(offer).SetPath(m_Folder + "/shared.bin");
                Record(offer).m_Decision = CFileTransfer::DecisionAccepted;
                m_Model->OnStarting(offer);
            } else {
                m_Model->OnIncoming(offer);
            }
        }
        EXPECT_EQ(StatusOf(offers[0]), c.First);
        EXPECT_EQ(m_Asked.size(), (c.Part ? 0u : 1u) + (c.Declined ? 0u : 1u));
        EXPECT_EQ(m_Model->GetRows().size(), c.Declined ? 1u : 2u);
        if (!c.Declined)
            continue;
        EXPECT_EQ(m_Model->FindRowById(offers[1]), -1);
        const CFileTransfer& second = Record(offers[1]);
        EXPECT_EQ(second.m_Decision.load(), CFileTransfer::DecisionDeclined);
        EXPECT_FALSE(second.m_Resumable.load());
        // A loop that accepted by itself gives its answer once it is marked taken in.
        EXPECT_EQ(second.m_Started.load(), c.Automatic);
        // Its end lets the record go; the row that took the file is untouched.
        Drop(offers[1]);
        EXPECT_EQ(m_Engine.m_Forgotten.count(offers[1]), 1u);
        EXPECT_EQ(StatusOf(offers[0]), c.First);
        EXPECT_EQ(m_Model->GetRows().size(), 1u);
    }
}

// A requested file arrives; another offer of its name on request comes meanwhile. Only the very
// file asked for again is declined without a word; one that may be another file is asked about.
TEST_F(ResumeRequestTest, AnAnswerThatMayBeAnotherFileOfTheSameNameIsAskedAbout)
{
    struct Case
    {
        const char* Name;
        std::vector<const char*> AskedFirst; // asked for before the first offer comes
        const char* AskedMeanwhile;          // asked for while it arrives (null: nothing)
        bool MeanwhileRefused;               // the owner refused that request
        std::uint32_t SecondSize;
        bool Declined;
    };
    const Case kCases[] = {
        {"another folder's file of that name asked for meanwhile", {"/2019/report.pdf"}, "/2020/report.pdf", false,
         1000, false},
        {"both asked for before either comes", {"/2019/report.pdf", "/2020/report.pdf"}, nullptr, false, 1000, false},
        {"an offer of that name and another size", {"/2019/report.pdf"}, nullptr, false, 1200, false},
        {"the same file's answer once more", {"/2019/report.pdf"}, nullptr, false, 1000, true},
        {"the same once more after the other request was refused", {"/2019/report.pdf"}, "/2020/report.pdf", true,
         1000, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.Name);
        Reset();
        for (const char* path : c.AskedFirst)
            m_Model->RememberRequestedFile(m_Bob->GetUserId(), "report.pdf", path);
        const int first = m_Engine.Incoming(m_Bob, "report.pdf", 1000);
        Record(first).m_Requested = true;
        m_Model->OnIncoming(first);
        Record(first).SetPath(m_Folder + "/report.pdf");
        Record(first).m_Decision = CFileTransfer::DecisionAccepted;
        m_Model->OnAccepted(first);
        Flow(first, 300);
        ASSERT_EQ(StatusOf(first), "Transferring");
        if (c.AskedMeanwhile) {
            m_Model->RememberRequestedFile(m_Bob->GetUserId(), "report.pdf", c.AskedMeanwhile);
            if (c.MeanwhileRefused)
                m_Model->OnFileRequestRefused(m_Bob->GetUserId(), c.AskedMeanwhile);
        }
        m_Asked.clear();

        const int second = m_Engine.Incoming(m_Bob, "report.pdf", c.SecondSize);
        Record(second).m_Requested = true;
        m_Model->OnIncoming(second);
        EXPECT_EQ(m_Model->FindRowById(second) >= 0, !c.Declined);
        EXPECT_EQ(m_Asked, c.Declined ? std::vector<int>() : std::vector<int>{second});
        EXPECT_EQ(Record(second).m_Decision.load(),
                  c.Declined ? CFileTransfer::DecisionDeclined : CFileTransfer::DecisionUndecided);
        EXPECT_EQ(StatusOf(first), "Transferring");
        EXPECT_EQ(m_Model->GetRows().size(), c.Declined ? 1u : 2u);
    }
}

// Each offer is reported twice. The first download's row ends between the reports of an offer
// declined without a row: the second report still finds no row and takes none.
TEST_F(ResumeRequestTest, AnOfferDeclinedWithoutARowStaysWithoutOneWhateverReportsFollow)
{
    struct Case
    {
        const char* Name;
        bool Automatic;
        CFakeTransferEngine::EEnd FirstEnds;
        const char* FirstStatus;
    };
    const Case kCases[] = {
        {"the first completes", false, CFakeTransferEngine::EEnd::Complete, "Complete"},
        {"the first is cut", false, CFakeTransferEngine::EEnd::Disconnected, "Disconnected"},
        {"received without asking, the first completes", true, CFakeTransferEngine::EEnd::Complete, "Complete"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.Name);
        Reset();
        AskTwice();
        const auto report = [&](int offer) {
            if (c.Automatic)
                m_Model->OnStarting(offer);
            else
                m_Model->OnIncoming(offer);
        };
        const int offers[2] = {OwnersOffer(), OwnersOffer()};
        for (int offer : offers) {
            if (c.Automatic) {
                Record(offer).SetPath(m_Folder + "/shared.bin");
                Record(offer).m_Decision = CFileTransfer::DecisionAccepted;
            }
            report(offer);
        }
        ASSERT_EQ(m_Model->FindRowById(offers[1]), -1);

        Flow(offers[0], c.FirstEnds == CFakeTransferEngine::EEnd::Complete ? 1000 : 600);
        End(offers[0], c.FirstEnds);
        ASSERT_EQ(StatusOf(offers[0]), c.FirstStatus);
        report(offers[1]);
        EXPECT_EQ(m_Model->FindRowById(offers[1]), -1);
        EXPECT_EQ(StatusOf(offers[0]), c.FirstStatus);
        EXPECT_EQ(m_Model->GetRows().size(), 1u);
        EXPECT_TRUE(m_Asked.empty());
        EXPECT_TRUE(m_ClosedDialogs.empty());
        EXPECT_EQ(Record(offers[1]).m_Decision.load(), CFileTransfer::DecisionDeclined);
        // Its end lets the record go, as before.
        Drop(offers[1]);
        EXPECT_EQ(m_Engine.m_Forgotten.count(offers[1]), 1u);
        EXPECT_EQ(m_Engine.m_Forgotten.count(offers[0]), 0u) << "the declined offer took the first one's row";
    }
}

// Two files of one name from bob's two shared folders, 2019/report.pdf (1000 bytes) and
// 2020/report.pdf; the offers carry only the name and the size.
class SameNameTest : public ResumeRequestTest
{
protected:
    // bob's offer of a report.pdf (`answer`: it answers a request).
    int Report(std::uint32_t size, bool answer = true)
    {
        const int id = m_Engine.Incoming(m_Bob, "report.pdf", size);
        Record(id).m_Requested = answer;
        return id;
    }
    // The user accepts the offer into a new `file` of the folder.
    void Accept(int id, const std::string& file)
    {
        const std::string path = m_Folder + "/" + file;
        EXPECT_TRUE(WriteTestFile(path, 0));
        Record(id).SetPath(path);
        Record(id).m_Decision = CFileTransfer::DecisionAccepted;
        m_Model->OnAccepted(id);
    }
    // The download of a report.pdf offer into `file` is cut after 300 bytes.
    void Cut(int id, const std::string& file)
    {
        Accept(id, file);
        Flow(id, 300);
        ASSERT_TRUE(WriteTestFile(m_Folder + "/" + file, 300));
        Drop(id);
        ASSERT_EQ(StatusOf(id), "Disconnected");
    }
    // The user asks for /2019/report.pdf from the browser; it comes and is cut after 300 bytes
    // (`beforeItComes`: the user asks for that path as well before the answer comes).
    int CutReport(const char* beforeItComes = nullptr)
    {
        m_Model->RememberRequestedFile(m_Bob->GetUserId(), "report.pdf", "/2019/report.pdf");
        if (beforeItComes)
            m_Model->RememberRequestedFile(m_Bob->GetUserId(), "report.pdf", beforeItComes);
        const int id = Report(1000);
        m_Model->OnIncoming(id);
        Cut(id, "report.pdf");
        m_Asked.clear();
        return id;
    }
    void AskFor2020() { m_Model->RememberRequestedFile(m_Bob->GetUserId(), "report.pdf", "/2020/report.pdf"); }
    void Resume(int id)
    {
        Select(id);
        m_Model->PauseOrResume();
        EXPECT_EQ(StatusOf(id), "Resuming");
    }
    std::string RowsShown()
    {
        std::string shown;
        for (const CTransferRow& row : m_Model->GetRows())
            shown += std::to_string(row.m_Id) + " " + row.GetStatus() + "; ";
        return shown;
    }
};

TEST_F(SameNameTest, ResumeAsksForTheFileItsRowAnswered)
{
    struct Case
    {
        const char* Name;
        bool AskedBeforeItCame; // 2020 was asked for before 2019's answer came, else after the cut
        bool OtherCut;          // 2020 came (1200 bytes) into a row of its own and was cut too
    };
    const Case kCases[] = {
        {"2020 asked for after the cut", false, false},
        {"2020 asked for before 2019 came", true, false},
        {"both cut", false, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.Name);
        Reset();
        const int first = CutReport(c.AskedBeforeItCame ? "/2020/report.pdf" : nullptr);
        if (!c.AskedBeforeItCame)
            AskFor2020();
        std::vector<std::string> expected = {"202 /2019/report.pdf"};
        int other = 0;
        if (c.OtherCut) {
            other = Report(1200);
            m_Model->OnIncoming(other);
            ASSERT_EQ(m_Asked, std::vector<int>{other}) << RowsShown();
            Cut(other, "report-2020.pdf");
            expected.insert(expected.begin(), "202 /2020/report.pdf");
            Resume(other);
        }
        Resume(first);
        EXPECT_EQ(m_Requests, expected);
    }
}

// Only an offer of the cut row's own size goes on with its part; any other is a new file, asked
// about (or received without asking) in a row of its own, and the cut row stays resumable.
TEST_F(SameNameTest, ACutRowResumesOnlyWithAnOfferOfItsOwnSize)
{
    enum class EAsked
    {
        No,
        AfterResume,
        BeforeResume
    };
    // How the offer comes: asked about, or received without asking into the file the receive loop
    // chose (a new name, or the part when it is of the offer's size).
    enum class EReceipt
    {
        Asked,
        NewName,
        Part
    };
    struct Case
    {
        const char* Name;
        bool Resumed;     // Resume was pressed on the cut row
        EAsked Other;     // the user asked for /2020/report.pdf, and the offer answers it
        EReceipt Receipt;
        std::uint32_t Size;
        bool GoesOn;      // the cut row goes on with the offer
    };
    const Case kCases[] = {
        {"bob simply sends another report.pdf", false, EAsked::No, EReceipt::Asked, 1200, false},
        {"bob sends another while the row asks for its own", true, EAsked::No, EReceipt::Asked, 1200, false},
        {"2020's answer", false, EAsked::AfterResume, EReceipt::Asked, 1200, false},
        {"2020's answer, asked for after Resume", true, EAsked::AfterResume, EReceipt::Asked, 1200, false},
        {"2020's answer, asked for before Resume", true, EAsked::BeforeResume, EReceipt::Asked, 1200, false},
        {"another report.pdf received without asking", false, EAsked::No, EReceipt::NewName, 1200, false},
        // The part may have been saved under another name: the manager, not the loop, finds it.
        {"the same file received without asking, the loop having chosen a new name", false, EAsked::No,
         EReceipt::NewName, 1000, true},
        {"the same file received without asking into the part", false, EAsked::No, EReceipt::Part, 1000, true},
        {"the same file sent again", false, EAsked::No, EReceipt::Asked, 1000, true},
        {"the same file sent again while the row asks", true, EAsked::No, EReceipt::Asked, 1000, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.Name);
        Reset();
        const int cut = CutReport();
        if (c.Other == EAsked::BeforeResume)
            AskFor2020();
        if (c.Resumed)
            Resume(cut);
        if (c.Other == EAsked::AfterResume)
            AskFor2020();
        const std::string cutStatus = StatusOf(cut);

        const int offer = Report(c.Size, c.Other != EAsked::No);
        const std::string part = m_Folder + "/report.pdf";
        const bool automatic = c.Receipt != EReceipt::Asked;
        if (automatic) {
            const bool intoPart = c.Receipt == EReceipt::Part;
            Record(offer).SetPath(intoPart ? part : m_Folder + "/report100000.pdf");
            Record(offer).m_ResumeOffset = intoPart ? 300 : 0;
            Record(offer).m_Decision = CFileTransfer::DecisionAccepted;
            m_Model->OnStarting(offer);
            EXPECT_TRUE(Record(offer).m_Started.load());
        } else {
            m_Model->OnIncoming(offer);
        }
        // Where its bytes go: onto the part from where it was cut, or anywhere else from byte 0.
        EXPECT_EQ(Record(offer).GetPath() == part, c.GoesOn) << Record(offer).GetPath();
        EXPECT_EQ(RowOf(c.GoesOn ? offer : cut).m_Transfer->GetPath(), part);
        if (c.GoesOn) {
            EXPECT_EQ(StatusOf(offer), automatic ? "Starting" : "Started");
            EXPECT_EQ(Record(offer).m_ResumeOffset.load(), 300u);
            EXPECT_EQ(m_Model->GetRows().size(), 1u);
            EXPECT_TRUE(m_Asked.empty());
            continue;
        }
        // A row of its own; the cut row, its record and its part are as they were.
        EXPECT_EQ(m_Model->GetRows().size(), 2u) << RowsShown();
        EXPECT_EQ(StatusOf(offer), automatic ? "Starting" : "Confirming");
        EXPECT_EQ(m_Asked, automatic ? std::vector<int>() : std::vector<int>{offer});
        EXPECT_EQ(Record(offer).m_ResumeOffset.load(), 0u);
        EXPECT_EQ(StatusOf(cut), cutStatus);
        EXPECT_EQ(m_Engine.m_Forgotten.count(cut), 0u);
        // Still resumable: Resume asks once the row no longer waits for an answer.
        if (!c.Resumed) {
            EXPECT_TRUE(MayAskAgain(cut));
        }
        // The cut row's own file then goes on with the part.
        const int own = Report(1000, c.Resumed);
        m_Model->OnIncoming(own);
        EXPECT_EQ(StatusOf(own), "Started");
        EXPECT_EQ(Record(own).m_ResumeOffset.load(), 300u);
        EXPECT_GE(m_Model->FindRowById(offer), 0);
    }
}

// Every request, the browser's or a row's Resume, waits for its own answer: 2019 is cut and its
// Resume asks for it again, and the user asks for 2020 meanwhile.
TEST_F(SameNameTest, AnAnswerTakesOnlyItsOwnRequestsPlace)
{
    struct Case
    {
        const char* Name;
        bool AskedBeforeResume;
        std::uint32_t OtherSize; // 2020's
        bool OtherFirst;         // 2020's answer comes before the Resume's
    };
    const Case kCases[] = {
        {"Resume, then 2020 of the same size asked for", false, 1000, false},
        {"2020 of the same size asked for, then Resume", true, 1000, false},
        {"2020 of another size answers first", false, 1200, true},
        {"2020 of another size, asked for first, answers first", true, 1200, true},
        {"2020 of another size answers last", true, 1200, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.Name);
        Reset();
        const int cut = CutReport();
        if (c.AskedBeforeResume)
            AskFor2020();
        Resume(cut);
        if (!c.AskedBeforeResume)
            AskFor2020();

        const int own = Report(1000);
        const int other = Report(c.OtherSize);
        for (int offer : c.OtherFirst ? std::vector<int>{other, own} : std::vector<int>{own, other})
            m_Model->OnIncoming(offer);
        // The Resume's answer goes on with the part in the cut row ...
        EXPECT_EQ(StatusOf(own), "Started") << RowsShown();
        EXPECT_EQ(Record(own).m_ResumeOffset.load(), 300u);
        EXPECT_EQ(m_Model->FindRowById(cut), -1);
        // ... and 2020's is asked about in a row of its own.
        EXPECT_GE(m_Model->FindRowById(other), 0) << RowsShown();
        EXPECT_EQ(m_Asked, std::vector<int>{other});
        EXPECT_EQ(Record(other).m_Decision.load(), CFileTransfer::DecisionUndecided);
        EXPECT_EQ(Record(other).m_ResumeOffset.load(), 0u);
        EXPECT_EQ(Record(own).GetPath(), m_Folder + "/report.pdf");
        EXPECT_EQ(m_Model->GetRows().size(), 2u);
    }
}

// With automatic receipt the receive loop chooses a new file before the manager hears of the offer.
// The manager has the last word: an offer goes on only with its own part, wherever that lies, and
// any other part stays as it is while the offer keeps a file of its own.
TEST_F(SameNameTest, AutomaticReceiptGoesOnOnlyWithTheOffersOwnPart)
{
    enum class EOffer
    {
        Asked2020,   // the user asked for 2020 from the browser
        Resumed2020, // 2020 came into report-2020.pdf, was cut, and its Resume asked again
        Resumed2019, // 2019's Resume asked again
        Unasked2019  // bob sends 2019 again unasked
    };
    struct Case
    {
        const char* Name;
        const char* Part;     // where 2019's part lies
        EOffer Offer;
        const char* GoesOnIn; // the part the offer goes on with (null: the loop's new file)
    };
    const Case kCases[] = {
        {"2020's answer", "report.pdf", EOffer::Asked2020, nullptr},
        {"2020's Resume", "report.pdf", EOffer::Resumed2020, "report-2020.pdf"},
        {"2019's Resume, its part under a time-stamped name", "report101010.pdf", EOffer::Resumed2019,
         "report101010.pdf"},
        {"2019 sent again, its part under a time-stamped name", "report101010.pdf", EOffer::Unasked2019,
         "report101010.pdf"},
        {"2019's Resume, its part at the default name", "report.pdf", EOffer::Resumed2019, "report.pdf"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.Name);
        Reset();
        for (const char* file : {"report.pdf", "report101010.pdf", "report-2020.pdf", "report120000.pdf"})
            ::unlink((m_Folder + "/" + file).c_str());
        // The receive loop took the offer into `file` from `offset`; it waits for the manager's mark.
        const auto receive = [&](int id, const std::string& file, std::uint32_t offset) {
            Record(id).SetPath(m_Folder + "/" + file);
            Record(id).m_ResumeOffset = offset;
            Record(id).m_Decision = CFileTransfer::DecisionAccepted;
            m_Model->OnStarting(id);
            EXPECT_TRUE(Record(id).m_Started.load());
        };
        // A requested report.pdf of 1000 bytes received into `file` and cut after 300.
        const auto cutReport = [&](const char* ownerPath, const std::string& file) {
            m_Model->RememberRequestedFile(m_Bob->GetUserId(), "report.pdf", ownerPath);
            const int id = Report(1000);
            receive(id, file, 0);
            EXPECT_TRUE(WriteTestFile(m_Folder + "/" + file, 300));
            Flow(id, 300);
            Drop(id);
            EXPECT_EQ(StatusOf(id), "Disconnected");
            return id;
        };
        const int first = cutReport("/2019/report.pdf", c.Part);
        const int second = c.Offer == EOffer::Resumed2020 ? cutReport("/2020/report.pdf", "report-2020.pdf") : 0;
        if (c.Offer == EOffer::Asked2020)
            AskFor2020();
        if (c.Offer == EOffer::Resumed2020)
            Resume(second);
        if (c.Offer == EOffer::Resumed2019)
            Resume(first);
        const std::size_t rows = m_Model->GetRows().size();

        const int offer = Report(1000, c.Offer != EOffer::Unasked2019);
        receive(offer, "report120000.pdf", 0);
        const std::string path = Record(offer).GetPath();
        if (c.GoesOnIn) {
            EXPECT_EQ(path, m_Folder + "/" + c.GoesOnIn);
            EXPECT_EQ(Record(offer).m_ResumeOffset.load(), 300u);
            EXPECT_EQ(m_Model->GetRows().size(), rows) << RowsShown();
            EXPECT_EQ(m_Model->FindRowById(c.Offer == EOffer::Resumed2020 ? second : first), -1);
        } else {
            EXPECT_EQ(path, m_Folder + "/report120000.pdf");
            EXPECT_EQ(Record(offer).m_ResumeOffset.load(), 0u);
            EXPECT_EQ(m_Model->GetRows().size(), rows + 1) << RowsShown();
        }
        // Every other part keeps its row, as it was.
        for (const int cut : {first, second}) {
            if (cut == 0 || m_Model->FindRowById(cut) < 0)
                continue;
            EXPECT_EQ(StatusOf(cut), "Disconnected");
            EXPECT_NE(RowOf(cut).m_Transfer->GetPath(), path);
        }
    }
}

// 2019 is cut, its Resume asks bob again, and the user removes the row before the answer comes;
// then he asks for 2020. The late answer still takes the Resume's request: a new file that knows it
// is 2019, asked about. 2020's answer takes 2020's request. Each one's Resume asks for its own file.
TEST_F(SameNameTest, ARemovedRowsResumeStillWaitsForItsAnswer)
{
    struct Case
    {
        const char* Name;
        std::uint32_t OtherSize; // 2020's
        bool OtherFirst;         // 2020's answer comes before the late one
    };
    const Case kCases[] = {
        {"2020 of 2019's size answers last", 1000, false},
        {"2020 of another size answers last", 1200, false},
        {"2020 of another size answers first", 1200, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.Name);
        Reset();
        const int cut = CutReport();
        Resume(cut);
        m_Model->RemoveSelected();
        ASSERT_EQ(m_Model->FindRowById(cut), -1);
        AskFor2020();

        const int late = Report(1000);
        const int other = Report(c.OtherSize);
        const std::vector<int> order = c.OtherFirst ? std::vector<int>{other, late} : std::vector<int>{late, other};
        for (int offer : order)
            m_Model->OnIncoming(offer);
        EXPECT_EQ(m_Asked, order) << RowsShown();
        for (int offer : order)
            EXPECT_EQ(Record(offer).m_Decision.load(), CFileTransfer::DecisionUndecided);

        m_Requests.clear();
        Cut(late, "late.pdf");
        Resume(late);
        Cut(other, "other.pdf");
        Resume(other);
        EXPECT_EQ(m_Requests, std::vector<std::string>({"202 /2019/report.pdf", "202 /2020/report.pdf"}));
    }
}

// Resume asked bob for 2019 twice (the first answer's minute had passed); the first answer goes on
// with the part and the user stops it. Stop holds: neither the second answer nor the same file
// sent again goes on with the part by itself. Resume on the stopped row is the user's word again.
TEST_F(SameNameTest, StopHolds)
{
    enum class ENext
    {
        SecondAnswer,
        SentAgain,
        ResumedAgain // Resume on the stopped row, then the second answer
    };
    struct Case
    {
        const char* Name;
        bool Automatic;      // received without asking
        bool BytesBeforeStop; // else stopped before a byte of its run came ("Disconnected")
        ENext Next;
        const char* Status;  // the next offer's row
        bool GoesOn;
    };
    const Case kCases[] = {
        {"the second answer is asked about", false, true, ENext::SecondAnswer, "Confirming", false},
        {"the second answer received without asking gets a file of its own", true, true, ENext::SecondAnswer,
         "Starting", false},
        {"the same file sent again is refused", false, true, ENext::SentAgain, "Declined", false},
        {"the same file sent again is refused, received without asking", true, true, ENext::SentAgain, "Declined",
         false},
        {"stopped before a byte came, the same file sent again is asked about", false, false, ENext::SentAgain,
         "Confirming", false},
        {"stopped before a byte came, the second answer gets a file of its own", true, false, ENext::SecondAnswer,
         "Starting", false},
        {"Resume on the stopped row: the answer goes on", false, true, ENext::ResumedAgain, "Started", true},
        {"Resume on the stopped row: the answer goes on, received without asking", true, true, ENext::ResumedAgain,
         "Starting", true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.Name);
        Reset();
        const std::string part = m_Folder + "/report.pdf";
        const auto deliver = [&](int id) {
            if (!c.Automatic) {
                m_Model->OnIncoming(id);
                return;
            }
            // The loop resumes the part it recorded as its own.
            Record(id).SetPath(part);
            Record(id).m_ResumeOffset = static_cast<std::uint32_t>(FileSize(part));
            Record(id).m_Decision = CFileTransfer::DecisionAccepted;
            m_Model->OnStarting(id);
            EXPECT_TRUE(Record(id).m_Started.load());
        };
        const int cut = CutReport();
        Resume(cut);
        m_Milliseconds += m_ResumeAnswerMilliseconds;
        AnswerTimer()->Fire();
        Resume(cut);
        ASSERT_EQ(m_Requests.size(), 2u);

        const int first = Report(1000);
        deliver(first);
        ASSERT_EQ(Record(first).GetPath(), part) << RowsShown();
        Record(first).m_StartOffset = 300;
        Record(first).m_Position = c.BytesBeforeStop ? 500 : 300;
        if (c.BytesBeforeStop) {
            m_Engine.Opened(first);
            ASSERT_TRUE(WriteTestFile(part, 500));
        }
        Select(first);
        m_Model->StopSelected();
        End(first, CFakeTransferEngine::EEnd::Disconnected);
        ASSERT_EQ(StatusOf(first), c.BytesBeforeStop ? "Canceled" : "Disconnected");
        if (c.Next == ENext::ResumedAgain) {
            Resume(first);
            EXPECT_EQ(m_Requests.size(), 3u);
        }
        m_Asked.clear();

        const int next = Report(1000, c.Next != ENext::SentAgain);
        deliver(next);
        EXPECT_EQ(StatusOf(next), c.Status) << RowsShown();
        EXPECT_EQ(Record(next).GetPath() == part, c.GoesOn) << Record(next).GetPath();
        if (std::string(c.Status) == "Declined") {
            EXPECT_EQ(Record(next).m_Decision.load(), CFileTransfer::DecisionDeclined);
        } else {
            EXPECT_EQ(Record(next).m_ResumeOffset.load(), c.GoesOn ? static_cast<std::uint32_t>(FileSize(part)) : 0u);
        }
        EXPECT_EQ(m_Asked.size(), std::string(c.Status) == "Confirming" ? 1u : 0u);
        if (c.Automatic && !c.GoesOn && std::string(c.Status) != "Declined") {
            EXPECT_EQ(FileSize(Record(next).GetPath()), -1) << "a file of its own";
        }
    }
}

TEST_F(TransferCommandTest, ACompletionWhileAResumeWaitsEndsTheRowAsAnyCompletedUpload)
{
    // Stopped before its last block showed and resumed at once, the upload waits for its old
    // worker (the engine defers the restart); that run's last block was acknowledged after all,
    // and its completion arrives.
    struct Case
    {
        const char* Name;
        bool LimitFull;             // another upload holds the only place when Resume is pressed
        std::uint64_t SizeAtResume; // the file as Resume finds it
        const char* StatusAtResume;
    };
    const Case kCases[] = {{"resumed to connect", false, 5000, "Connecting"},
                           {"resumed into the local queue", true, 5000, "Queued"},
                           {"resumed after the file grew", false, 9000, "Connecting"}};
    // Data flows for two seconds up to 4000 of the 5000 bytes.
    auto sendMost = [this](int id) {
        Connect(id);
        Flow(id, 0);
        m_Now += 2;
        m_Milliseconds += 2000;
        Record(id).m_Position = 4000;
        m_Model->OnProgress(id);
    };
    // What the list and the buttons show of a row once it is selected.
    auto look = [this](int id) {
        Select(id);
        const CTransferRow& row = RowOf(id);
        std::string text;
        for (int column = ColumnStatus; column < TransferColumnCount; ++column)
            text += row.m_Cells[static_cast<std::size_t>(column)] + " | ";
        const CTransferButtons buttons = m_Model->GetButtons();
        for (const auto& [label, enabled] : {std::pair{buttons.m_PauseLabel, buttons.m_Pause},
                                             std::pair{buttons.m_CancelLabel, buttons.m_Cancel}})
            text += std::string(label) + (enabled ? " on | " : " off | ");
        text += buttons.m_Open && buttons.m_OpenFolder && buttons.m_Forward ? "open, folder, forward"
                                                                             : "not all of open, folder, forward";
        text += row.m_Live ? ", live" : "";
        text += Record(id).m_Paused || Record(id).m_QueuedHere ? ", waiting" : "";
        return text;
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.Name);
        Reset();
        // The last block within the same second: the rate stays the one shown.
        const int plain = Upload("plain.bin");
        sendMost(plain);
        Record(plain).m_Position = 5000;
        m_Model->OnProgress(plain);
        m_Model->OnComplete(plain);

        const int raced = Upload("raced.bin");
        sendMost(raced);
        if (c.LimitFull) {
            Connect(Upload("other.bin"));
            m_Settings.m_MaxUploads = 1;
        }
        Select(raced);
        m_Model->StopSelected();
        MakeFile("raced.bin", c.SizeAtResume);
        m_Engine.m_RestartAnswer = ETransferRestart::Deferred;
        m_Model->PauseOrResume();
        ASSERT_EQ(StatusOf(raced), c.StatusAtResume);
        ASSERT_TRUE(RowOf(raced).m_Live);

        // Once a restart waits, the engine reports nothing of the old run but its completion.
        Record(raced).m_Position = 5000;
        End(raced, CFakeTransferEngine::EEnd::Complete);
        EXPECT_EQ(look(raced), look(plain));
        EXPECT_EQ(StatusOf(raced), "Complete");
        EXPECT_EQ(RowOf(raced).m_Cells[ColumnSize], "4.88 kB"); // what was sent
        EXPECT_TRUE(m_Errors.empty());
    }
}

TEST_F(TransferCommandTest, ForwardCarriesTheEarlierOffer)
{
    const std::string path = m_Folder + "/got.bin";
    ASSERT_TRUE(WriteTestFile(path, 700));
    const int download = m_Engine.Incoming(m_Bob, "their name.bin", 700, "holiday pictures");
    m_Model->OnIncoming(download);
    Record(download).SetPath(path);
    Record(download).m_Decision = CFileTransfer::DecisionAccepted;
    m_Model->OnAccepted(download);
    Flow(download, 700);
    m_Model->OnComplete(download);
    ASSERT_TRUE(WriteTestFile(path, 900)); // grew since
    Select(download);
    EXPECT_TRUE(m_Model->GetButtons().m_Forward);
    ASSERT_TRUE(m_Model->CanForwardSelected());
    m_Model->ForwardSelected(m_Carol);

    const CTransferRow& forwarded = m_Model->GetRows().back();
    ASSERT_TRUE(forwarded.m_Outgoing);
    const CFileTransferHeader& header = forwarded.m_Transfer->m_Header;
    EXPECT_EQ(header.m_FileName, "their name.bin");
    EXPECT_EQ(header.m_SenderName, "bob");
    EXPECT_EQ(header.m_Description, "holiday pictures");
    EXPECT_EQ(header.m_FileSize, 900u);
    EXPECT_EQ(forwarded.m_Contact, m_Carol);
    EXPECT_EQ(forwarded.m_Transfer->GetPath(), path);

    struct Case
    {
        long long Length; // -1: gone
        const char* Error;
    };
    const Case kCases[] = {{0, "Error: File Is Empty: The file that you have tried to forward has no content, and "
                               "therefore cannot be forwarded."},
                           {-1, "Error: File Does Not Exist: The file that you have tried to forward no longer "
                                "exists, and therefore cannot be forwarded."}};
    for (const Case& c : kCases) {
        m_Errors.clear();
        ::unlink(path.c_str());
        if (c.Length >= 0) {
            ASSERT_TRUE(WriteTestFile(path, 0));
        }
        Select(download);
        const std::size_t rows = m_Model->GetRows().size();
        m_Model->ForwardSelected(m_Carol);
        EXPECT_EQ(m_Model->GetRows().size(), rows);
        EXPECT_EQ(m_Errors, std::vector<std::string>({c.Error}));
    }
    m_Errors.clear();
    EXPECT_FALSE(m_Model->CanForwardSelected());
    EXPECT_EQ(m_Errors,
              std::vector<std::string>({"Error: File Does Not Exist: The file no longer exists and cannot be forwarded."}));
}

TEST_F(TransferCommandTest, OffersTheManagerRefuses)
{
    struct Case
    {
        const char* Name;
        std::function<std::string(TransferCommandTest&)> Make;
        CFileTransferModel::EOfferResult Result;
    };
    const Case kCases[] = {
        {"missing", [](TransferCommandTest& t) { return t.m_Folder + "/none"; },
         CFileTransferModel::EOfferResult::Unreadable},
        {"folder", [](TransferCommandTest& t) { return t.m_Folder; }, CFileTransferModel::EOfferResult::Unreadable},
        {"empty", [](TransferCommandTest& t) { return t.MakeFile("empty", 0); }, CFileTransferModel::EOfferResult::Empty},
        {"4 GiB",
         [](TransferCommandTest& t) {
             const std::string path = t.m_Folder + "/huge";
             const int file = ::open(path.c_str(), O_WRONLY | O_CREAT, 0644);
             EXPECT_EQ(::ftruncate(file, 0x100000000ll), 0);
             ::close(file);
             return path;
         },
         CFileTransferModel::EOfferResult::TooLarge},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(m_Model->OfferFile(m_Bob, c.Make(*this), "", false), c.Result);
    }
    EXPECT_TRUE(m_Model->GetRows().empty());
    EXPECT_TRUE(m_Engine.m_Entries.empty());
}

TEST_F(TransferCommandTest, ReceivedFilesOpenOnlyWhenTheyAreNotRun)
{
    const std::string path = m_Folder + "/tool.sh";
    ASSERT_TRUE(WriteTestFile(path, 100));
    const int download = m_Engine.Incoming(m_Bob, "tool.sh", 100);
    m_Model->OnIncoming(download);
    Record(download).SetPath(path);
    Select(download);
    m_Model->OpenSelected();
    EXPECT_TRUE(m_Opened.empty());
    ASSERT_EQ(m_Errors.size(), 1u);
    EXPECT_EQ(m_Errors[0].rfind("Error: Cannot Open/Run: ", 0), 0u);

    // The user's own file goes to the desktop's handler.
    const int upload = Upload("mine.sh");
    Select(upload);
    m_Model->OpenSelected();
    EXPECT_EQ(m_Opened, std::vector<std::string>({m_Folder + "/mine.sh"}));
    m_OpenResult = false;
    m_Model->OpenSelected();
    EXPECT_EQ(m_Errors.size(), 2u);
}

TEST_F(TransferCommandTest, ApprovedFilesAreKeptPerContact)
{
    m_Model->RememberOfferedFile(202, "/share/a.bin");
    m_Model->RememberOfferedFile(202, "/share/a.bin");
    EXPECT_TRUE(m_Model->IsFileOfferedToPeer(202, "/share/a.bin"));
    EXPECT_FALSE(m_Model->IsFileOfferedToPeer(303, "/share/a.bin"));
    EXPECT_FALSE(m_Model->IsFileOfferedToPeer(202, "/share/A.bin"));
}

} // namespace
