#include "transfer/TransferRules.h"

#include <algorithm>
#include <cctype>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool IsEndedStatus(const std::string& status)
{
    return IsReplaceableStatus(status) || status == TransferStatus::Resuming;
}

bool IsReplaceableStatus(const std::string& status)
{
    using namespace TransferStatus;
    for (const char* word : {Disconnected, ClientVersion, Declined, CantConnect, Canceled, Complete})
        if (status == word)
            return true;
    return false;
}

CTransferButtons ComputeTransferButtons(const CTransferButtonFacts& facts)
{
    CTransferButtons buttons;
    buttons.m_CleanUp = facts.m_AnyEnded;
    if (!facts.m_Selected) {
        buttons.m_PauseLabel = nullptr;
        buttons.m_CancelLabel = nullptr;
        buttons.m_OpenFolder = facts.m_ReceiveFolderExists;
        return buttons;
    }
    buttons.m_Description = true;
    buttons.m_Forward = facts.m_Complete || facts.m_Outgoing;
    struct CCase
    {
        const char* m_Pause;
        const char* m_Cancel;
        bool m_PauseOn, m_CancelOn, m_FolderOn, m_OpenOn;
    };
    CCase chosen;
    if (facts.m_Failed) {
        chosen = {"R&esume", "&Remove", true, true, true, false};
    } else if (facts.m_Complete) {
        chosen = {"&Pause", "&Remove", false, true, true, true};
    } else if (facts.m_Paused && facts.m_Queued) {
        chosen = {"&Start", "S&top", true, true, true, false};
    } else if (facts.m_Paused) {
        chosen = {"R&esume", "S&top", true, true, true, false};
    } else if (!facts.m_HasConnection || (!facts.m_Connected && facts.m_Decision != 0) || facts.m_Decision == 2) {
        // An upload starts again; a download only when its owner can be asked for it again.
        const bool resume = facts.m_Outgoing || (facts.m_Requested && !facts.m_ResumePending);
        chosen = {"R&esume", "&Remove", resume, true, facts.m_Decision == 1, false};
    } else if (facts.m_Decision == 0) {
        chosen = {"&Pause", "S&top", false, true, false, false};
    } else {
        chosen = {"&Pause", "S&top", true, true, true, false};
    }
    buttons.m_PauseLabel = chosen.m_Pause;
    buttons.m_CancelLabel = chosen.m_Cancel;
    buttons.m_Pause = chosen.m_PauseOn;
    buttons.m_Cancel = chosen.m_CancelOn;
    buttons.m_OpenFolder = chosen.m_FolderOn;
    buttons.m_Open = chosen.m_OpenOn;
    if (facts.m_Outgoing) {
        // The file is this user's own.
        buttons.m_Open = true;
        buttons.m_OpenFolder = true;
    }
    return buttons;
}

std::int64_t ComputeTransferRate(std::uint32_t transferred, std::uint32_t startOffset, std::int64_t startTime,
                                 std::int64_t now)
{
    const std::int64_t elapsed = now - startTime;
    if (elapsed <= 0 || transferred <= startOffset)
        return 0;
    return static_cast<std::int64_t>(transferred - startOffset) / elapsed;
}

int ComputeRemainingSeconds(std::uint32_t fileSize, std::uint32_t transferred, std::int64_t rate)
{
    if (rate <= 0)
        return 0;
    const std::int64_t left = fileSize > transferred ? static_cast<std::int64_t>(fileSize - transferred) : 0;
    return static_cast<int>(std::min<std::int64_t>(left / rate + 1, 0x7fffffff));
}

EExistingFile ClassifyExistingFile(const std::string& path, std::uint32_t offeredSize, std::uint32_t& length)
{
    length = 0;
    struct stat info{};
    if (::stat(path.c_str(), &info) != 0)
        return EExistingFile::None;
    if (!S_ISREG(info.st_mode) || ::access(path.c_str(), W_OK) != 0)
        return EExistingFile::Unwritable;
    // Opened for appending only to see that it can be: nothing is cut here.
    const int probe = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (probe < 0)
        return EExistingFile::Unwritable;
    ::close(probe);
    if (info.st_size == 0)
        return EExistingFile::Empty;
    length = static_cast<std::uint32_t>(std::min<long long>(info.st_size, 0xFFFFFFFFll));
    if (static_cast<unsigned long long>(info.st_size) < offeredSize && info.st_size % 1024 == 0)
        return EExistingFile::AskResume;
    return EExistingFile::AskOverwrite;
}

std::uint32_t ResumableLength(const std::string& path, std::uint32_t offeredSize)
{
    // Only a full path the user chose: a bare offered name would be looked up anywhere.
    struct stat info{};
    if (path.empty() || path[0] != '/' || ::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return 0;
    if (info.st_size <= 0 || static_cast<unsigned long long>(info.st_size) >= offeredSize)
        return 0;
    const int probe = ::open(path.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC);
    if (probe < 0)
        return 0;
    ::close(probe);
    return static_cast<std::uint32_t>(info.st_size);
}

std::string FileSuffix(const std::string& fileName)
{
    const std::size_t dot = fileName.rfind('.');
    if (dot == std::string::npos || dot + 1 >= fileName.size())
        return std::string();
    return fileName.substr(dot + 1);
}

std::string IncomingFileFilter(const std::string& fileName)
{
    const std::string all = "All Files (*.*)|*.*";
    const std::string suffix = FileSuffix(fileName);
    if (suffix.empty())
        return all;
    return "*." + suffix + "|*." + suffix + "|" + all;
}

bool IsRunnableFile(const std::string& path)
{
    struct stat info{};
    if (::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && (info.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)))
        return true;
    const std::size_t slash = path.find_last_of('/');
    std::string suffix = FileSuffix(slash == std::string::npos ? path : path.substr(slash + 1));
    std::transform(suffix.begin(), suffix.end(), suffix.begin(), [](unsigned char c) { return std::tolower(c); });
    for (const char* runnable : {"desktop", "exe", "com", "bat", "cmd", "msi", "scr", "pif", "jar", "appimage", "run",
                                 "sh", "bash", "csh", "ksh", "command", "vbs", "lnk"})
        if (suffix == runnable)
            return true;
    return false;
}

bool ReadFileLength(const std::string& path, std::uint64_t& length)
{
    length = 0;
    if (path.empty())
        return false;
    const int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (file < 0)
        return false;
    struct stat info{};
    const bool regular = ::fstat(file, &info) == 0 && S_ISREG(info.st_mode);
    ::close(file);
    if (!regular)
        return false;
    length = static_cast<std::uint64_t>(info.st_size);
    return true;
}
