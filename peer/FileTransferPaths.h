#pragma once
// Where an automatically accepted file goes. The offered name comes from the peer: only its last
// component is used, after the file-name rules, so the file always lands inside the receive
// folder. A name that is left empty becomes "Received File".
#include <ctime>
#include <string>

// The last component of an offered name ("/" and "\" both separate), cleaned by SanitizeFileName.
std::string SafeReceivedFileName(const std::string& offeredName);

// folder + "/" + name (no second "/" when the folder ends in one).
std::string JoinReceivePath(const std::string& folder, const std::string& name);

// The name with the time as HHMMSS inserted before its last "." ("report.txt" at 14:05:09 gives
// "report140509.txt"), or appended when it has none. Only the file name is touched, never a
// folder of the path.
std::string TimestampedFileName(const std::string& name, const std::tm& localTime);
