/*
 * Runs a sending and a receiving transfer loop against each other over a loopback socket pair, and
 * gives tests the means to disturb them and look at the outcome. Offer fills the sender's record,
 * which Run hands to the sending loop on one thread while the receiving loop works on another.
 * Faults come from outside the loops: wrapped transports cut the connection or replace the header,
 * and a process-wide file-size limit imitates a full disk. The observers collect reports behind a
 * mutex, since a test may read them while the loops still run.
 */
#include "FileTransferTestSupport.h"

#include "FramingTestSupport.h"
#include "peer/BlockCodec.h"
#include "peer/FileTransferReceiver.h"
#include "peer/FileTransferSender.h"
#include "peer/RecordFraming.h"

#include <cryptopp/hex.h>
#include <cryptopp/sha.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <future>
#include <random>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include <wx/filename.h>

namespace FileTransferTest {

void CRecordingObserver::OnTransferEvent(EFileTransferEvent event, CFileTransfer& transfer)
{
    {
        // Only the lists are guarded. The callbacks below run after the lock is released, so one
        // of them may call Events or Has, which take the same non-recursive mutex, without a
        // deadlock.
        std::lock_guard<std::mutex> lock(m_Lock);
        m_Events.push_back(event);
        if (event == EFileTransferEvent::Queued)
            m_RemotelyQueued.push_back(transfer.m_RemotelyQueued);
    }
    // The manager's parts: the dialog for an asked offer, the started mark for an automatic one.
    if (event == EFileTransferEvent::State && OnState)
        OnState(transfer);
    if (event == EFileTransferEvent::Starting) {
        if (OnStarting)
            OnStarting(transfer);
        // Set only after OnStarting has returned, so its work on the transfer is finished before
        // the mark shows. OnEvent then finds the mark already set.
        transfer.m_Started = true;
    }
    if (OnEvent)
        OnEvent(event, transfer);
}

void CRecordingObserver::OnFileNotice(const std::string& kind, const std::string& text)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    m_Notices.push_back({kind, text});
}

void CRecordingObserver::OnConnectionLog(const std::string& event)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    m_Logs.push_back(event);
}

std::vector<EFileTransferEvent> CRecordingObserver::Events()
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_Events;
}

std::vector<CNotice> CRecordingObserver::Notices()
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_Notices;
}

std::vector<std::string> CRecordingObserver::Logs()
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_Logs;
}

bool CRecordingObserver::Has(EFileTransferEvent event)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return std::find(m_Events.begin(), m_Events.end(), event) != m_Events.end();
}

std::vector<bool> CRecordingObserver::RemotelyQueuedAtQueued()
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_RemotelyQueued;
}

bool CDroppingTransport::WriteAll(const void* data, std::size_t size)
{
    // With a limit of 100 and 90 bytes written, a write of 20 sends 10, shuts the connection and
    // fails. Exactly reaching the limit still succeeds; the drop comes with the next byte.
    // m_Written never passes m_Limit, so the subtraction cannot wrap.
    if (m_Written + size > m_Limit) {
        const std::size_t part = m_Limit - m_Written;
        m_Inner.WriteAll(data, part);
        m_Written = m_Limit;
        m_Inner.Shutdown();
        return false;
    }
    m_Written += size;
    return m_Inner.WriteAll(data, size);
}

CRawNameTransport::CRawNameTransport(CByteTransport& inner, const CCryptoKeys& keys,
                                     const CFileTransferHeader& header, const std::string& nameBytes)
    : CPassingTransport(inner), m_Keys(keys), m_Header(header.Write())
{
    std::uint8_t* field = &m_Header[CFileTransferHeader::FileNameOffset];
    // The whole field is cleared first so that nothing of the header's own name is left behind a
    // shorter one. The copy stops one byte before the end of the field, which keeps a closing
    // zero.
    std::fill_n(field, CFileTransferHeader::FileNameSize, 0);
    std::copy_n(nameBytes.begin(), std::min(nameBytes.size(), CFileTransferHeader::FileNameSize - 1), field);
}

// The first call's data is dropped and the prepared header goes out in its place; later calls pass
// through. This counts on the sender handing over its header record in one call, as a second piece
// would follow the replacement onto the wire.
bool CRawNameTransport::WriteAll(const void* data, std::size_t size)
{
    if (m_HeaderWritten)
        return m_Inner.WriteAll(data, size);
    m_HeaderWritten = true;
    // Each record is enciphered from the start, so a codec of its own writes it as the sender's would.
    CBlockCodec codec(m_Keys, true);
    return WritePeerRecord(m_Inner, codec, m_Header.data(), m_Header.size());
}

CTempFolder::CTempFolder()
{
    // mkdtemp writes the chosen name into this array, so it must be writable. On failure m_Path
    // stays empty, and the destructor then removes nothing.
    char pattern[] = "/tmp/talvera-transfer-XXXXXX";
    if (const char* made = ::mkdtemp(pattern))
        m_Path = made;
}

CTempFolder::~CTempFolder()
{
    if (!m_Path.empty())
        wxFileName::Rmdir(m_Path, wxPATH_RMDIR_RECURSIVE);
}

std::string CTempFolder::MakeFolder(const std::string& name) const
{
    const std::string path = m_Path + "/" + name;
    ::mkdir(path.c_str(), 0755);
    return path;
}

CFileTransferSettings QuickSettings()
{
    CFileTransferSettings settings;
    settings.m_Speed = 0;
    settings.m_PassSleep = std::chrono::milliseconds(0);
    settings.m_PollInterval = std::chrono::milliseconds(5);
    settings.m_StartedPoll = std::chrono::milliseconds(5);
    settings.m_StartedTimeout = std::chrono::milliseconds(5000);
    settings.m_DeclineLinger = std::chrono::milliseconds(5);
    settings.m_ContactAlias = "Bob";
    settings.m_ContactId = 42;
    return settings;
}

CFullDisk::CFullDisk(std::uint64_t bytes)
{
    struct rlimit limit{};
    // The soft limit cannot be raised above the hard one, so a hard limit below `bytes` leaves
    // everything as it was and IsSet false.
    if (::getrlimit(RLIMIT_FSIZE, &limit) != 0 || (limit.rlim_max != RLIM_INFINITY && limit.rlim_max < bytes))
        return;
    // A write past the limit fails with EFBIG instead of ending the process.
    m_Signal = std::signal(SIGXFSZ, SIG_IGN);
    m_Before = limit.rlim_cur;
    limit.rlim_cur = bytes;
    m_Set = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
    if (!m_Set)
        std::signal(SIGXFSZ, m_Signal);
}

CFullDisk::~CFullDisk()
{
    Free();
}

// May be called more than once: m_Set turns false at the end, so the destructor does nothing after
// an early call. The limit is raised before the signal handler goes back, otherwise a write in
// between could end the process.
void CFullDisk::Free()
{
    if (!m_Set)
        return;
    struct rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = m_Before;
    ::setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, m_Signal);
    m_Set = false;
}

bool WriteTestFile(const std::string& path, std::uint64_t size, unsigned seed)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    std::mt19937 random(seed);
    std::string chunk;
    const char words[] = "the quick brown fox jumps over the lazy dog 0123456789 ";
    bool ok = true;
    for (std::uint64_t done = 0; ok && done < size;) {
        chunk.clear();
        // A chunk overshoots 65536 by up to 63 bytes and is written whole unless the file ends
        // first, so with the same seed a shorter file is the start of a longer one.
        while (chunk.size() < 65536) {
            if (random() % 3 == 0) {
                for (int i = 0; i < 64; ++i)
                    chunk += static_cast<char>(random());
            } else {
                // The text has 55 characters and the highest start is 19, so a run ends at 49 at
                // the latest and stays inside.
                chunk.append(words + random() % 20, 30);
            }
        }
        const std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(chunk.size(), size - done));
        ok = ::write(fd, chunk.data(), take) == static_cast<ssize_t>(take);
        done += take;
    }
    return ::close(fd) == 0 && ok;
}

bool WriteBytes(const std::string& path, const std::string& bytes)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const bool ok = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    return ::close(fd) == 0 && ok;
}

std::string ReadBytes(const std::string& path)
{
    std::string bytes;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return bytes;
    char buffer[65536];
    ssize_t got;
    while ((got = ::read(fd, buffer, sizeof buffer)) > 0)
        bytes.append(buffer, static_cast<std::size_t>(got));
    ::close(fd);
    return bytes;
}

std::string FileSha256(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::string();
    CryptoPP::SHA256 hash;
    std::vector<CryptoPP::byte> buffer(1 << 20);
    ssize_t got;
    while ((got = ::read(fd, buffer.data(), buffer.size())) > 0)
        hash.Update(buffer.data(), static_cast<std::size_t>(got));
    ::close(fd);
    CryptoPP::byte digest[CryptoPP::SHA256::DIGESTSIZE];
    hash.Final(digest);
    std::string text;
    // The encoder owns the sink and deletes it, while `text` is only referred to. MessageEnd
    // pushes out what is still buffered, so `text` is complete only after it.
    CryptoPP::HexEncoder encoder(new CryptoPP::StringSink(text));
    encoder.Put(digest, sizeof digest);
    encoder.MessageEnd();
    return text;
}

long long FileSize(const std::string& path)
{
    struct stat info{};
    return ::stat(path.c_str(), &info) == 0 ? static_cast<long long>(info.st_size) : -1;
}

CTransferRun::CTransferRun()
    : SenderKeys(FramingTest::MakeKeys()), ReceiverKeys(FramingTest::MakeKeys()), SenderSettings(QuickSettings()),
      ReceiverSettings(QuickSettings())
{
    SenderSettings.m_ContactAlias = "Bob";
    ReceiverSettings.m_ContactAlias = "Alice";
}

// The size is taken as given and not compared with the file, so a test can offer a different one.
// The sending loop's chunk size is kept equal to the one its header announces.
void CTransferRun::Offer(const std::string& path, const std::string& name, std::uint32_t size, std::int32_t chunkSize)
{
    Sent.SetPath(path);
    Sent.m_Header.m_Version = 0;
    Sent.m_Header.m_ChunkSize = chunkSize;
    Sent.m_Header.m_FileSize = size;
    Sent.m_Header.m_FileName = name;
    Sent.m_Header.m_SenderName = "alice";
    Sent.m_Header.m_Description = "test file";
    SenderSettings.m_ChunkSize = chunkSize;
}

bool CTransferRun::Run(std::chrono::seconds bound)
{
    const auto sockets = FramingTest::LoopbackPair();
    if (sockets.first < 0)
        return false;
    CSocketTransport senderSocket(sockets.first, true, std::chrono::milliseconds(10000));
    CSocketTransport receiverSocket(sockets.second, true, std::chrono::milliseconds(10000));
    // The raw-name transport goes around the dropping one, so the replaced header counts towards
    // the drop limit. Both are declared before the loops that use them and so outlive them.
    std::unique_ptr<CDroppingTransport> dropping;
    CByteTransport* senderTransport = &senderSocket;
    if (SenderDropAfter > 0) {
        dropping = std::make_unique<CDroppingTransport>(senderSocket, SenderDropAfter);
        senderTransport = dropping.get();
    }
    std::unique_ptr<CRawNameTransport> rawName;
    if (!SentNameBytes.empty()) {
        rawName = std::make_unique<CRawNameTransport>(*senderTransport, *SenderKeys, Sent.m_Header, SentNameBytes);
        senderTransport = rawName.get();
    }
    CFileTransferSender sender(*senderTransport, *SenderKeys, Sent, SenderObserver, SenderSettings);
    CFileTransferReceiver receiver(receiverSocket, *ReceiverKeys, Received, ReceiverObserver, ReceiverSettings);
    const auto started = std::chrono::steady_clock::now();
    auto sending = std::async(std::launch::async, [&] {
        sender.Run();
        SenderDuration =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
    });
    auto receiving = std::async(std::launch::async, [&] { receiver.Run(); });
    const auto deadline = started + bound;
    // Both waits share one deadline, so together they last no longer than `bound`.
    bool ended = sending.wait_until(deadline) == std::future_status::ready
        && receiving.wait_until(deadline) == std::future_status::ready;
    // The get() calls below wait without a limit, so both loops are told to stop and both sockets
    // are shut first.
    if (!ended) {
        sender.RequestStop();
        receiver.RequestStop();
        senderSocket.Shutdown();
        receiverSocket.Shutdown();
    }
    // Both threads are finished before the transports and loops on this stack go away.
    // SenderDuration, written on the sending thread, can be read by the caller from then on.
    sending.get();
    receiving.get();
    return ended;
}

} // namespace FileTransferTest
