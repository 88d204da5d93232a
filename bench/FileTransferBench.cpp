// File transfer throughput over loopback TCP, beside baselines measured in the same run on the
// same bytes:
//  - plain copy: the file through a bare loopback socket into a file (read, send, receive, write);
//  - floor: the block work no transfer can avoid, on one core: Blowfish-CFB both ways, with zlib
//    level 9 deflate and inflate (compression on) or zlib's stored form (compression off), on the
//    same 8192-byte blocks, reading the file and writing the result.
// Transfer: the send and receive loops of one file between two endpoints, 8192-byte blocks, no
// pacing, each block acknowledged before the next.
// Managers: the same loops reporting to two File Transfer Managers (the sender's and the
// receiver's windows, shown), every event queued to the main thread and handled there as in the
// program, the file received without asking; timed until both rows read "Complete". Needs a
// display: without one that run is left out.
//
// Usage: file_transfer_bench [scale]   (1 = 1 GiB; e.g. 0.05 for a smoke run)
//        xvfb-run -a build/bench/file_transfer_bench
#include "bench/BenchWindows.h"
#include "bench/BenchSupport.h"
#include "core/CryptoKeys.h"
#include "peer/BlockCodec.h"
#include "peer/FileTransfer.h"
#include "peer/FileTransferReceiver.h"
#include "peer/FileTransferSender.h"
#include "peer/FileTransferEvents.h"
#include "peer/SocketTransport.h"
#include "session/ClientCore.h"
#include "support/FakeTransferEngine.h"
#include "transfer/FileTransferManager.h"

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/memconf.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
// PlainCopy, Floor and both kinds of transfer work in this unit, so their figures pay for the same
// number of blocks: 1 GiB makes 131072 of them.
constexpr std::uint32_t kBlock = 8192;

double Seconds(Clock::duration duration)
{
    return std::chrono::duration<double>(duration).count();
}

// Processor time of the whole program (all threads) so far.
double CpuSeconds()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    // The clock runs for every thread at once, so the difference of two readings can exceed the
    // elapsed time when sender and receiver work in parallel.
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Text-like runs with stretches of noise: compresses to roughly half, like documents with images.
void WriteSource(const std::string& path, std::uint64_t size)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    // The fixed seed gives the same bytes in every run, so figures from different runs are for the
    // same input.
    std::mt19937 random(11);
    const char words[] = "lorem ipsum dolor sit amet, consectetur adipiscing elit 0123456789 ";
    std::string chunk;
    for (std::uint64_t done = 0; done < size;) {
        chunk.clear();
        // A chunk grows by 256 or 40 bytes at a time and may pass 1 MiB by up to 255 bytes. The
        // loop below therefore counts what it really wrote.
        while (chunk.size() < (1 << 20)) {
            if (random() % 3 == 0) {
                for (int i = 0; i < 256; ++i)
                    chunk += static_cast<char>(random());
            } else {
                // The offset is at most 23, so the 40 bytes end by position 63 of the 67
                // characters and stay inside the array.
                chunk.append(words + random() % 24, 40);
            }
        }
        // Cuts the last chunk so that the file is exactly `size` bytes long, which the later loops
        // count on.
        const std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(chunk.size(), size - done));
        // A short write counts as a failure too. A file that could not be opened also ends here,
        // because writing to descriptor -1 fails.
        if (::write(fd, chunk.data(), take) != static_cast<ssize_t>(take)) {
            std::perror("write");
            std::exit(1);
        }
        done += take;
    }
    ::close(fd);
}

// A second thread reads the file and sends it while this one receives and writes. The sender's
// shutdown of its writing side makes the last recv return 0, which ends the receiving loop. The
// time includes opening both files and starting the thread.
double PlainCopy(const std::string& source, const std::string& target, std::uint64_t size)
{
    const auto sockets = LoopbackPair();
    const auto started = Clock::now();
    std::thread sender([&] {
        const int fd = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
        std::vector<char> buffer(kBlock);
        for (std::uint64_t done = 0; done < size;) {
            const ssize_t got = ::pread(fd, buffer.data(), buffer.size(), static_cast<off_t>(done));
            if (got <= 0)
                break;
            // send may take fewer bytes than it was offered, so the rest of the block is offered
            // again before the next read.
            for (ssize_t sent = 0; sent < got;) {
                // MSG_NOSIGNAL makes a closed peer show as a failed call instead of a SIGPIPE that
                // would end the program.
                const ssize_t put = ::send(sockets.first, buffer.data() + sent, got - sent, MSG_NOSIGNAL);
                if (put <= 0)
                    return;
                sent += put;
            }
            done += static_cast<std::uint64_t>(got);
        }
        ::close(fd);
        ::shutdown(sockets.first, SHUT_WR);
    });
    const int out = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    // TCP keeps no block boundaries: one recv can bring up to eight of the sender's 8192-byte
    // blocks.
    std::vector<char> buffer(65536);
    ssize_t got;
    while ((got = ::recv(sockets.second, buffer.data(), buffer.size(), 0)) > 0)
        if (::write(out, buffer.data(), static_cast<std::size_t>(got)) != got)
            break;
    ::close(out);
    sender.join();
    const double seconds = Seconds(Clock::now() - started);
    ::close(sockets.first);
    ::close(sockets.second);
    return seconds;
}

// Runs each block through read, Encode, Decode and write before taking the next, all on the
// calling thread, so nothing overlaps and no socket or acknowledgement adds to the time.
double Floor(const std::string& source, const std::string& target, std::uint64_t size, bool compress)
{
    auto keys = std::make_unique<CCryptoKeys>();
    keys->SetSessionKey("0123456789abcdefghijklmnopqrstuv");
    // Both codecs are built from the same keys and the same compression flag, and see the blocks
    // in the same order, so Decode can undo what Encode did.
    CBlockCodec encoder(*keys, compress);
    CBlockCodec decoder(*keys, compress);
    const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    const int out = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    // Data that does not compress can come out of the encoder longer than it went in, so `stored`
    // gets the bound for a block and not just kBlock.
    std::vector<std::uint8_t> plain(kBlock), stored(PeerFraming::StoredBound(kBlock)), back(kBlock);
    const auto started = Clock::now();
    for (std::uint64_t done = 0; done < size;) {
        // The last block is whatever remains: a file of 10000 bytes is read as 8192 and then 1808.
        const ssize_t got = ::pread(in, plain.data(), kBlock, static_cast<off_t>(done));
        if (got <= 0)
            break;
        const auto n = static_cast<std::size_t>(got);
        // Encode returns the stored length, with 0 taken as failure. Decode is given that length
        // and also `n`, the plain length it has to produce.
        const std::size_t m = encoder.Encode(plain.data(), n, stored.data());
        if (m == 0 || !decoder.Decode(stored.data(), m, back.data(), n)) {
            std::fprintf(stderr, "codec failed\n");
            std::exit(1);
        }
        if (::pwrite(out, back.data(), n, static_cast<off_t>(done)) != got)
            break;
        done += n;
    }
    const double seconds = Seconds(Clock::now() - started);
    ::close(in);
    ::close(out);
    return seconds;
}

// Stands in for the user and the window at either end: it accepts the file when the State event
// comes and remembers that Complete was reported.
class CQuietObserver : public CFileTransferObserver
{
public:
    // Has to be set before the receiver runs, since the State handler copies it into the transfer.
    std::string Target;
    // Transfer reads this only after both loops have returned and the receiving thread is joined,
    // so it needs no lock.
    bool Complete = false;
    void OnTransferEvent(EFileTransferEvent event, CFileTransfer& transfer) override
    {
        if (event == EFileTransferEvent::State) {
            // The path goes in before the decision, so that whoever sees the acceptance also finds
            // where to write.
            transfer.SetPath(Target);
            transfer.m_Decision = CFileTransfer::DecisionAccepted;
        }
        if (event == EFileTransferEvent::Complete)
            Complete = true;
    }
    void OnFileNotice(const std::string&, const std::string&) override {}
    void OnConnectionLog(const std::string&) override {}
};

// The receiver's loop has its own thread and the sender's runs on the calling one, since each Run
// blocks until its end is finished. Keys, records and sockets are made before the clock starts.
double Transfer(const std::string& source, const std::string& target, std::uint32_t size, bool compress)
{
    auto senderKeys = std::make_unique<CCryptoKeys>();
    auto receiverKeys = std::make_unique<CCryptoKeys>();
    senderKeys->SetSessionKey("0123456789abcdefghijklmnopqrstuv");
    receiverKeys->SetSessionKey("0123456789abcdefghijklmnopqrstuv");
    ::unlink(target.c_str());
    CFileTransferSettings settings;
    // No speed limit and no sleep between passes, so that the figure shows the cost of the loops
    // and not of waiting.
    settings.m_Speed = 0;
    settings.m_PassSleep = std::chrono::milliseconds(0);
    settings.m_PollInterval = std::chrono::milliseconds(1);
    settings.m_ChunkSize = static_cast<std::int32_t>(kBlock);
    settings.m_Compression = compress;
    settings.m_LogConnectionEvents = false;
    CFileTransfer sent;
    CFileTransfer received;
    sent.SetPath(source);
    // The header is filled in by hand because no manager offers the file in this run. The block
    // size must agree with the one in the settings.
    sent.m_Header.m_ChunkSize = static_cast<std::int32_t>(kBlock);
    sent.m_Header.m_FileSize = size;
    sent.m_Header.m_FileName = "bench.bin";
    CQuietObserver senderObserver;
    CQuietObserver receiverObserver;
    receiverObserver.Target = target;

    const auto sockets = LoopbackPair();
    CSocketTransport senderSocket(sockets.first);
    CSocketTransport receiverSocket(sockets.second);
    CFileTransferSender sender(senderSocket, *senderKeys, sent, senderObserver, settings);
    CFileTransferReceiver receiver(receiverSocket, *receiverKeys, received, receiverObserver, settings);
    const auto started = Clock::now();
    std::thread receiving([&] { receiver.Run(); });
    sender.Run();
    // The time runs until the slower end has finished, not just until the sender has sent its last
    // block.
    receiving.join();
    const double seconds = Seconds(Clock::now() - started);
    // An aborted transfer would give a short time that looks like a good one, so the program stops
    // instead of printing it.
    if (!senderObserver.Complete || !receiverObserver.Complete) {
        std::fprintf(stderr, "transfer did not complete\n");
        std::exit(1);
    }
    return seconds;
}

// Two accounts, each with its File Transfer Manager over an engine that only holds the records.
struct CManagers
{
    CManagers()
    {
        CClientCoreEnvironment environment;
        environment.m_Config = &m_Config;
        // No host name resolves, so neither account can reach a login server.
        environment.m_Resolve = [](const std::string&, wxIPV4address&) { return false; };
        m_Alice = std::make_unique<CClientCore>("alice", "pw", true, false, "login.invalid", 0, true, 10, 120, environment);
        // The ids 101 and 202 come back in the contacts below, in the receiver's settings and in
        // the event posters of ManagedTransfer. Change them together.
        m_Alice->SetUserId(101);
        m_Bob = std::make_unique<CClientCore>("bob", "pw", true, false, "login.invalid", 0, true, 10, 120, environment);
        m_Bob->SetUserId(202);
        m_ToBob = std::make_shared<CContact>(202, "bob", "bob", 'D', 0, false, 'Y', 'D', -1, 0);
        m_FromAlice = std::make_shared<CContact>(101, "alice", "alice", 'D', 0, false, 'Y', 'D', -1, 0);
        auto sending = std::make_unique<CFakeTransferEngine>();
        // The plain pointer is taken before the engine is moved into the manager, which owns it
        // from then on; afterwards `sending` is empty.
        m_SendingEngine = sending.get();
        m_Sender = new CFileTransferManager(*m_Alice, std::move(sending));
        auto receiving = std::make_unique<CFakeTransferEngine>();
        m_ReceivingEngine = receiving.get();
        m_Receiver = new CFileTransferManager(*m_Bob, std::move(receiving));
    }
    ~CManagers()
    {
        // Destroy only schedules the deletion of a top-level window. The ProcessIdle call below
        // carries it out while the accounts, which the managers were given by reference, still
        // exist.
        m_Sender->Destroy();
        m_Receiver->Destroy();
        wxTheApp->ProcessIdle();
    }

    // Declared before the accounts, whose environment points to it, so it is destroyed after them.
    wxMemoryConfig m_Config;
    std::unique_ptr<CClientCore> m_Alice;
    std::unique_ptr<CClientCore> m_Bob;
    ContactPtr m_ToBob;
    ContactPtr m_FromAlice;
    CFakeTransferEngine* m_SendingEngine = nullptr;
    CFakeTransferEngine* m_ReceivingEngine = nullptr;
    CFileTransferManager* m_Sender = nullptr;
    CFileTransferManager* m_Receiver = nullptr;
};

// Gives an empty string while the model has no row for the id, so the waiting loop in
// ManagedTransfer simply goes on waiting.
std::string StatusOf(CFileTransferManager& manager, int id)
{
    const int index = manager.GetModel()->FindRowById(id);
    return index < 0 ? std::string() : manager.GetModel()->GetRows()[static_cast<std::size_t>(index)].GetStatus();
}

// Both transfer loops run on their own threads and report through event posters, while this thread
// keeps handling the windows' events until the two rows are done. Call it on the main thread.
double ManagedTransfer(CManagers& managers, const std::string& source, const std::string& folder, bool compress)
{
    auto senderKeys = std::make_unique<CCryptoKeys>();
    auto receiverKeys = std::make_unique<CCryptoKeys>();
    senderKeys->SetSessionKey("0123456789abcdefghijklmnopqrstuv");
    receiverKeys->SetSessionKey("0123456789abcdefghijklmnopqrstuv");
    ::unlink((folder + "/source.bin").c_str());
    CFileTransferSettings settings;
    settings.m_Speed = 0;
    settings.m_PassSleep = std::chrono::milliseconds(0);
    settings.m_PollInterval = std::chrono::milliseconds(1);
    settings.m_StartedPoll = std::chrono::milliseconds(1);
    settings.m_ChunkSize = static_cast<std::int32_t>(kBlock);
    settings.m_Compression = compress;
    settings.m_LogConnectionEvents = false;
    // A copy, so that the fields for receiving without asking do not reach the sender's settings.
    CFileTransferSettings receiving = settings;
    // Received without asking into the folder, as a contact whose files are always taken.
    receiving.m_ContactId = 101;
    receiving.m_ContactVisibility = 'D';
    receiving.m_ContactAutoReceive = 'Y';
    receiving.m_DefaultReceivePath = folder;

    // Starts before the offer, so the managers' work of adding the rows is part of the time,
    // unlike the setup in Transfer.
    const auto started = Clock::now();
    int sent = 0;
    // OfferFile puts the new record's id in `sent`; the engine's record, the event poster and the
    // status lookup all go by it.
    managers.m_Sender->GetModel()->OfferFile(managers.m_ToBob, source, std::string(), false, &sent);
    std::shared_ptr<CFileTransfer> outgoing = managers.m_SendingEngine->GetTransfer(sent);
    outgoing->m_Header.m_ChunkSize = static_cast<std::int32_t>(kBlock);
    const int received = managers.m_ReceivingEngine->Incoming(managers.m_FromAlice, "source.bin", 0);
    std::shared_ptr<CFileTransfer> incoming = managers.m_ReceivingEngine->GetTransfer(received);
    CFileTransferEventPoster senderReports(managers.m_Sender, sent, nullptr, 202);
    CFileTransferEventPoster receiverReports(managers.m_Receiver, received, nullptr, 101);

    const auto sockets = LoopbackPair();
    CSocketTransport senderSocket(sockets.first);
    CSocketTransport receiverSocket(sockets.second);
    CFileTransferSender sender(senderSocket, *senderKeys, *outgoing, senderReports, settings);
    CFileTransferReceiver receiver(receiverSocket, *receiverKeys, *incoming, receiverReports, receiving);
    std::thread receivingThread([&] { receiver.Run(); });
    std::thread sendingThread([&] { sender.Run(); });
    // The program never enters wx's main loop, so one is made here and activated as the current
    // loop for as long as `active` lives.
    wxGUIEventLoop loop;
    wxEventLoopActivator active(&loop);
    while (StatusOf(*managers.m_Sender, sent) != "Complete" || StatusOf(*managers.m_Receiver, received) != "Complete") {
        // Waits at most 1 ms for a window event, so the rows and the time limit are checked even
        // when none arrives.
        loop.DispatchTimeout(1);
        while (loop.Pending())
            loop.Dispatch();
        // Events queued by other threads wait in wx's own list, apart from the native ones, and
        // this hand-driven loop has to have them handled explicitly.
        wxTheApp->ProcessPendingEvents();
        // A failed transfer may never show "Complete", so the wait ends after an hour.
        if (Seconds(Clock::now() - started) > 3600) {
            std::fprintf(stderr, "managed transfer did not complete\n");
            std::exit(1);
        }
    }
    // Read before the joins: the run ends when both windows show the result. The threads must
    // still be joined before return, as they use locals of this function.
    const double seconds = Seconds(Clock::now() - started);
    sendingThread.join();
    receivingThread.join();
    return seconds;
}

// Reads both files in step, 1 MiB at a time. A difference in length shows as unequal read counts;
// when both reads return 0 together the files are equal. A file that cannot be opened counts as
// different.
bool SameFiles(const std::string& a, const std::string& b)
{
    const int fa = ::open(a.c_str(), O_RDONLY | O_CLOEXEC);
    const int fb = ::open(b.c_str(), O_RDONLY | O_CLOEXEC);
    std::vector<char> ba(1 << 20), bb(1 << 20);
    bool same = fa >= 0 && fb >= 0;
    while (same) {
        const ssize_t ga = ::read(fa, ba.data(), ba.size());
        const ssize_t gb = ::read(fb, bb.data(), bb.size());
        // The test for a negative count must precede memcmp, where -1 would turn into a huge size.
        same = ga == gb && ga >= 0 && std::memcmp(ba.data(), bb.data(), static_cast<std::size_t>(ga)) == 0;
        if (ga <= 0)
            break;
    }
    ::close(fa);
    ::close(fb);
    return same;
}

} // namespace

int main(int argc, char** argv)
{
    const double scale = argc > 1 ? std::atof(argv[1]) : 1.0;
    // The managers' windows need a display; the other runs do not.
    const bool display = StartWindowToolkit(argv[0]);
    if (display)
        wxInitAllImageHandlers();
    // Text that is not a number gives scale 0 and so a file of one byte; 0.05 gives 53687091
    // bytes. The scale must stay below 4, because 4 GiB no longer fits 32 bits.
    const auto size = static_cast<std::uint32_t>(std::max(1.0, scale * 1073741824.0));
    const char* folderEnv = std::getenv("TMPDIR");
    std::string folder = std::string(folderEnv && *folderEnv ? folderEnv : "/tmp") + "/talvera-ft-bench-XXXXXX";
    // mkdtemp replaces the six X in place, so `folder` holds the real name from here on.
    if (!::mkdtemp(&folder[0])) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::string source = folder + "/source.bin";
    const std::string target = folder + "/target.bin";
    WriteSource(source, size);
    const double mib = size / 1048576.0;

    PlainCopy(source, target, size); // warms the page cache of both files
    const double plain = PlainCopy(source, target, size);
    const double floorOn = Floor(source, target, size, true);
    const double floorOff = Floor(source, target, size, false);
    double cpu = CpuSeconds();
    const double transferOn = Transfer(source, target, size, true);
    // Taken before SameFiles, so that the comparison is not counted as the transfer's processor
    // time.
    const double cpuOn = CpuSeconds() - cpu;
    // Has to come before the next Transfer, which deletes and rewrites the target.
    const bool sameOn = SameFiles(source, target);
    cpu = CpuSeconds();
    const double transferOff = Transfer(source, target, size, false);
    const double cpuOff = CpuSeconds() - cpu;
    const bool sameOff = SameFiles(source, target);

    std::printf("file transfer, %.0f MiB, %u-byte blocks\n", mib, kBlock);
    std::printf("  plain loopback copy           %8.2f s  %8.1f MiB/s\n", plain, mib / plain);
    std::printf("  floor, zlib 9 + cipher        %8.2f s  %8.1f MiB/s\n", floorOn, mib / floorOn);
    std::printf("  floor, stored + cipher        %8.2f s  %8.1f MiB/s\n", floorOff, mib / floorOff);
    // The floor does both directions on one core while a transfer has two threads, so a ratio
    // below 1 is possible.
    std::printf("  transfer, compression on      %8.2f s  %8.1f MiB/s  %.2fx the floor  (cpu %.2f s)  %s\n",
                transferOn, mib / transferOn, transferOn / floorOn, cpuOn, sameOn ? "same bytes" : "DIFFERENT BYTES");
    std::printf("  transfer, compression off     %8.2f s  %8.1f MiB/s  %.2fx the floor  (cpu %.2f s)  %s\n",
                transferOff, mib / transferOff, transferOff / floorOff, cpuOff,
                sameOff ? "same bytes" : "DIFFERENT BYTES");
    // Starts true so that a run without a display is not reported as a failure.
    bool sameManaged = true;
    if (display) {
        // The received file keeps the name source.bin, and ManagedTransfer deletes that name in
        // its folder first. With `folder` itself that would be the source, hence a directory of
        // its own.
        const std::string inbox = folder + "/inbox";
        ::mkdir(inbox.c_str(), 0700);
        // One pair of managers serves both runs. It is destroyed at the end of this block, before
        // wxEntryCleanup shuts the toolkit down.
        CManagers managers;
        struct CRun
        {
            const char* m_Name;
            bool m_Compress;
            // Seconds of the plain Transfer with the same compression, so the printed ratio shows
            // what the managers add.
            double m_Engine;
            double m_Floor;
        };
        for (const CRun& run : {CRun{"on ", true, transferOn, floorOn}, CRun{"off", false, transferOff, floorOff}}) {
            cpu = CpuSeconds();
            const double managed = ManagedTransfer(managers, source, inbox, run.m_Compress);
            const double managedCpu = CpuSeconds() - cpu;
            const bool same = SameFiles(source, inbox + "/source.bin");
            sameManaged = sameManaged && same;
            std::printf("  managers, compression %s     %8.2f s  %8.1f MiB/s  %.2fx the transfer  %.2fx the floor  "
                        "(cpu %.2f s)  %s\n",
                        run.m_Name, managed, mib / managed, managed / run.m_Engine, managed / run.m_Floor, managedCpu,
                        same ? "same bytes" : "DIFFERENT BYTES");
            ::unlink((inbox + "/source.bin").c_str());
        }
        ::rmdir(inbox.c_str());
    } else {
        std::printf("  managers                      left out: no display (run under xvfb-run -a)\n");
    }
    ::unlink(source.c_str());
    ::unlink(target.c_str());
    ::rmdir(folder.c_str());
    if (display)
        wxEntryCleanup();
    // Only the byte comparisons decide the exit status; a slow run still returns 0.
    return sameOn && sameOff && sameManaged ? 0 : 1;
}
