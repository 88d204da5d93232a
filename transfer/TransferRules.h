#pragma once
// Rules of the File Transfer Manager and its dialogs, without windows: the status words a row
// shows, which buttons a selected transfer allows, the Rate and Remaining columns, what an
// existing file at a chosen save path means, the save dialog's filter, which received files are
// never opened, and the limits of a description. Plain C++.
#include <cstdint>
#include <string>

// The words of the Status column; the manager recognises a row's state by them.
namespace TransferStatus {
constexpr const char* Connecting = "Connecting";
constexpr const char* Queued = "Queued";
constexpr const char* Connected = "Connected";
constexpr const char* Confirming = "Confirming";
constexpr const char* Starting = "Starting";
constexpr const char* Started = "Started";
constexpr const char* RemotelyQueued = "Remotely Queued";
constexpr const char* Transferring = "Transferring";
constexpr const char* Paused = "Paused";
constexpr const char* Complete = "Complete";
constexpr const char* Disconnected = "Disconnected";
constexpr const char* CantConnect = "Can't Connect";
constexpr const char* Declined = "Declined";
constexpr const char* Canceled = "Canceled";
constexpr const char* ClientVersion = "Client Version";
constexpr const char* Resuming = "Resuming";
} // namespace TransferStatus

// Words of the Remaining column other than a time.
namespace TransferRemaining {
constexpr const char* TimedResume = "Timed Resume";
constexpr const char* CouldNotResume = "Couldn't Resume";
constexpr const char* Complete = "Complete";
} // namespace TransferRemaining

// A row that has ended: Clean Up removes it.
bool IsEndedStatus(const std::string& status);
// A row that ended without its file: Accepting a newer offer of the same path removes it.
bool IsReplaceableStatus(const std::string& status);

// What the buttons of the selected transfer depend on.
struct CTransferButtonFacts
{
    bool m_Selected = false;
    bool m_AnyEnded = false;          // some row may be cleaned up
    bool m_ReceiveFolderExists = false;
    bool m_Outgoing = false;
    bool m_Failed = false;
    bool m_Complete = false;          // transferred equals the file size
    bool m_Paused = false;
    bool m_Queued = false;
    bool m_HasConnection = false;     // the transfer's connection is still the manager's
    bool m_Connected = false;
    std::int32_t m_Decision = 0;
    bool m_Requested = false;         // a download the manager can ask for again
    bool m_ResumePending = false;     // that request is out
};

struct CTransferButtons
{
    const char* m_PauseLabel = "&Pause"; // "&Pause", "R&esume" or "&Start"
    const char* m_CancelLabel = "&Cancel"; // "&Cancel", "S&top" or "&Remove"
    bool m_Description = false;
    bool m_Pause = false;
    bool m_Cancel = false;
    bool m_OpenFolder = false;
    bool m_Open = false;
    bool m_Forward = false;
    bool m_CleanUp = false;
};

// The buttons' labels and states (the first matching case of the manager's table).
CTransferButtons ComputeTransferButtons(const CTransferButtonFacts& facts);

// Bytes per second since the run began; 0 while no time has passed (or the clock went back).
std::int64_t ComputeTransferRate(std::uint32_t transferred, std::uint32_t startOffset, std::int64_t startTime,
                                 std::int64_t now);
// Seconds left at that rate, one more than the whole seconds (nothing is ever "0 seconds").
int ComputeRemainingSeconds(std::uint32_t fileSize, std::uint32_t transferred, std::int64_t rate);

// What a file already at the chosen save path means for an offer of `offeredSize` bytes.
enum class EExistingFile
{
    None,          // nothing there: a new file
    Empty,         // an empty file: overwritten without asking
    Unwritable,    // cannot be written or appended to: choose again
    AskResume,     // a part of the offer, it seems: resume, overwrite or choose again
    AskOverwrite   // anything else: overwrite or choose again
};
// `length` receives the file's length. Nothing is created or truncated.
EExistingFile ClassifyExistingFile(const std::string& path, std::uint32_t offeredSize, std::uint32_t& length);

// The length of a partial download at `path` (a full path) that a repeated offer of
// `offeredSize` bytes may resume: only 0 < length < size and a file that opens for writing, not
// through a link; 0 otherwise.
std::uint32_t ResumableLength(const std::string& path, std::uint32_t offeredSize);

// The save dialog's filter for a shown file name.
std::string IncomingFileFilter(const std::string& fileName);
// The name's suffix without the dot; empty when there is none.
std::string FileSuffix(const std::string& fileName);

// A received file that the desktop would run rather than show (an executable file or a
// launcher type): it is never opened from the manager.
bool IsRunnableFile(const std::string& path);

// The longest description, in characters.
constexpr std::size_t MaxDescriptionCharacters = 500;

// The file's length when it is a regular file that opens for reading; none otherwise.
bool ReadFileLength(const std::string& path, std::uint64_t& length);
// Offers carry a 32-bit size.
constexpr std::uint64_t MaxOfferedFileSize = 0xFFFFFFFFull;
