#pragma once
// Where an automatically accepted file goes. The offered name comes from the peer: only its last
// component is used, after the file-name rules, so the file always lands inside the receive
// folder. A name that is left empty becomes "Received File".
#include <cstdint>
#include <ctime>
#include <string>

class CFileTransferPartials;

// The last component of an offered name ("/" and "\" both separate), cleaned by SanitizeFileName.
std::string SafeReceivedFileName(const std::string& offeredName);

// folder + "/" + name (no second "/" when the folder ends in one).
std::string JoinReceivePath(const std::string& folder, const std::string& name);

// The name with the time as HHMMSS inserted before its last "." ("report.txt" at 14:05:09 gives
// "report140509.txt"), or appended when it has none. Only the file name is touched, never a
// folder of the path.
std::string TimestampedFileName(const std::string& name, const std::tm& localTime);

// A new file for the name in the folder that nothing holds yet: the time-stamped name, numbered
// as well when that is taken too ("report140509-2.txt"). Nothing is created.
std::string FreshReceivePath(const std::string& folder, const std::string& name, const std::tm& localTime);

// Where an automatically accepted offer goes: the safe form of the offered name in the folder.
// A file already there is resumed (offset = its length) only when `partials` records it as this
// client's partial download from the same contact of the same size, its length is a whole
// number of KiB above 0 and below the size, and it opens for writing without following a link;
// any other file there makes it a fresh one (FreshReceivePath).
struct CAutomaticReceipt
{
    std::string m_Path;
    std::uint32_t m_Offset = 0;
};
CAutomaticReceipt ChooseAutomaticReceipt(const std::string& folder, const std::string& offeredName,
                                         std::int32_t contactId, std::uint32_t fileSize,
                                         const CFileTransferPartials* partials, const std::tm& localTime);
