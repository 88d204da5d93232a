// Both ends of a file transfer against a peer that sends anything. The first byte picks the side
// and the decisions; the rest is what the peer sent, over an in-memory transport.
//   Receiving (bit 0 clear): the 864-byte transfer header record, then the block stream. Bits 1-2:
//   accept into a chosen file, decline, accept while queued here, or accept automatically into
//   the receive folder; bit 3 resumes from 1024 bytes; bit 4, with the automatic accept, has the
//   manager refuse the offer as it marks it taken in (its file already arrives on another row).
//   Sending (bit 0 set): the receiver's version, block size, answer and acknowledgements, while
//   a 40000-byte file goes out; bit 3 switches compression on.
// The header record is also read on its own: written back and read again, its numbers stay and
// its texts keep their beginnings (a text is cut to its field's width). The receiver never
// writes more than the offer's size, and only into the receive folder, under a plain name.
#include "peer/FileTransfer.h"
#include "peer/FileTransferHeader.h"
#include "peer/FileTransferObserver.h"
#include "peer/FileTransferReceiver.h"
#include "peer/FileTransferSender.h"
#include "peer/MemoryTransport.h"
#include "tests/fuzz/FuzzSessionKey.h"

#include <wx/init.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

struct CFolders
{
    std::string m_Receive;
    std::string m_SendFile;
};

const CFolders& Folders()
{
    static const CFolders folders = [] {
        static wxInitializer initializer;
        std::string pattern = (fs::temp_directory_path() / "talvera-transfer-fuzz-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            std::abort();
        CFolders made;
        made.m_Receive = pattern + "/receive";
        made.m_SendFile = pattern + "/send.bin";
        fs::create_directories(made.m_Receive);
        std::ofstream file(made.m_SendFile, std::ios::binary);
        for (int i = 0; i < 40000; ++i)
            file.put(static_cast<char>((i * 7) % 251));
        return made;
    }();
    return folders;
}

class CDeciding : public CFileTransferObserver
{
public:
    CDeciding(int choice, bool resume, bool refuseAtStart = false)
        : m_Choice(choice), m_Resume(resume), m_RefuseAtStart(refuseAtStart)
    {
    }
    void OnTransferEvent(EFileTransferEvent event, CFileTransfer& transfer) override
    {
        if (event == EFileTransferEvent::Starting) {
            if (m_RefuseAtStart) {
                transfer.m_Resumable = false;
                transfer.m_Decision = CFileTransfer::DecisionDeclined;
            }
            transfer.m_Started = true;
        }
        if (event != EFileTransferEvent::State)
            return;
        if (m_Choice == 1) {
            transfer.m_Decision = CFileTransfer::DecisionDeclined;
            return;
        }
        const std::string chosen = Folders().m_Receive + "/chosen";
        transfer.SetPath(chosen);
        // A resume goes on in a part the manager knows: 1024 bytes of one, shorter than its file
        // (the manager knows no part as long as the offer).
        const bool resume = m_Resume && transfer.m_Header.m_FileSize > 1024;
        if (resume) {
            if (fs::file_size(chosen, m_Error) < 1024 || m_Error) {
                std::ofstream part(chosen, std::ios::binary | std::ios::trunc);
                part << std::string(1024, 'p');
            }
        }
        // As the dialog: what is there is the file agreed to (gone on with, or written anew).
        transfer.SetAgreedFile(ReadFileIdentity(chosen).value_or(CFileIdentity()));
        transfer.m_ResumeOffset = resume ? 1024 : 0;
        transfer.m_QueuedHere = m_Choice == 2;
        transfer.m_Decision = CFileTransfer::DecisionAccepted;
    }
    void OnFileNotice(const std::string&, const std::string&) override {}
    void OnConnectionLog(const std::string&) override {}

private:
    int m_Choice;
    bool m_Resume;
    bool m_RefuseAtStart;
    std::error_code m_Error;
};

CFileTransferSettings Settings()
{
    CFileTransferSettings settings;
    settings.m_Speed = 0;
    settings.m_PassSleep = std::chrono::milliseconds(0);
    settings.m_PollInterval = std::chrono::milliseconds(0);
    settings.m_StartedPoll = std::chrono::milliseconds(0);
    settings.m_StartedTimeout = std::chrono::milliseconds(0);
    settings.m_DecisionTimeout = std::chrono::milliseconds(0);
    settings.m_DeclineLinger = std::chrono::milliseconds(0);
    settings.m_ContactId = 202;
    settings.m_ContactAlias = "Bobby";
    settings.m_Clock = [] { return std::time_t(1'700'000'000); };
    return settings;
}

bool StartsWith(const std::string& text, const std::string& start)
{
    return text.compare(0, start.size(), start) == 0;
}

void CheckHeader(const std::uint8_t* data, std::size_t size)
{
    const std::optional<CFileTransferHeader> header = CFileTransferHeader::Parse(data, size);
    if (!header)
        return;
    const auto written = header->Write();
    const std::optional<CFileTransferHeader> again = CFileTransferHeader::Parse(written.data(), written.size());
    if (!again || again->m_Version != header->m_Version || again->m_ChunkSize != header->m_ChunkSize ||
        again->m_FileSize != header->m_FileSize || again->m_Requested != header->m_Requested ||
        again->m_Queued != header->m_Queued || !StartsWith(header->m_SenderName, again->m_SenderName) ||
        !StartsWith(header->m_FileName, again->m_FileName) || !StartsWith(header->m_Description, again->m_Description))
        __builtin_trap();
}

void Receive(const std::uint8_t* data, std::size_t size, std::uint8_t choice)
{
    const int decision = (choice >> 1) & 3;
    CFileTransferSettings settings = Settings();
    if (decision == 3) {
        settings.m_ContactVisibility = 'D';
        settings.m_ContactAutoReceive = 'Y';
        settings.m_DefaultReceivePath = Folders().m_Receive;
    }
    CMemoryTransport transport(data, size);
    transport.SetOutputLimit(0);
    CFileTransfer transfer;
    const bool refuseAtStart = decision == 3 && (choice & 16);
    CDeciding observer(decision, choice & 8, refuseAtStart);
    {
        CFileTransferReceiver receiver(transport, FuzzSessionKeys(), transfer, observer, settings);
        receiver.Run();
    }
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(Folders().m_Receive, error)) {
        // Only plain files, directly in the folder, never longer than the offer; none for an offer
        // refused as it started.
        if (!entry.is_regular_file() || entry.is_symlink() || entry.file_size() > transfer.m_Header.m_FileSize ||
            refuseAtStart)
            __builtin_trap();
        fs::remove(entry.path(), error);
    }
    if (transfer.m_Position > transfer.m_Header.m_FileSize)
        __builtin_trap();
}

void Send(const std::uint8_t* data, std::size_t size, std::uint8_t choice)
{
    CFileTransferSettings settings = Settings();
    settings.m_Compression = choice & 8;
    CMemoryTransport transport(data, size);
    transport.SetOutputLimit(0);
    CFileTransfer transfer;
    transfer.m_Header.m_ChunkSize = 8192;
    transfer.m_Header.m_FileSize = 40000;
    transfer.m_Header.m_FileName = "send.bin";
    transfer.SetPath(Folders().m_SendFile);
    CDeciding observer(0, false);
    CFileTransferSender sender(transport, FuzzSessionKeys(), transfer, observer, settings);
    sender.Run();
    if (transfer.m_Position > 40000)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    Folders();
    CheckHeader(data + 1, size - 1);
    if (data[0] & 1)
        Send(data + 1, size - 1, data[0]);
    else
        Receive(data + 1, size - 1, data[0]);
    return 0;
}
