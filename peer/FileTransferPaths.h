#pragma once
// Where an automatically accepted file goes. The offered name comes from the peer: only its last
// component is used, after the file-name rules, so the file always lands inside the receive
// folder. A name that is left empty becomes "Received File".
//
// Every name made here fits in one path component. One that would not loses the end of its stem,
// never half of a UTF-8 character (bytes that are not UTF-8 stay as they are); its extension,
// time stamp and number are kept whole. A name that fits is left as it is.
#include <cstddef>
#include <ctime>
#include <functional>
#include <string>

// NAME_MAX of Linux file systems: the bytes of one path component.
constexpr std::size_t kMaxFileNameBytes = 255;
// The longest extension (its dot included) that a cut name keeps; a longer part after the last
// "." is cut as part of the stem.
constexpr std::size_t kMaxExtensionBytes = 16;

// The last component of an offered name ("/" and "\" both separate), cleaned by SanitizeFileName
// and cut to fit.
std::string SafeReceivedFileName(const std::string& offeredName);

// folder + "/" + name (no second "/" when the folder ends in one).
std::string JoinReceivePath(const std::string& folder, const std::string& name);

// The name with the time as HHMMSS inserted before its last "." ("report.txt" at 14:05:09 gives
// "report140509.txt"), or appended when it has none. Only the file name is touched, never a
// folder of the path.
std::string TimestampedFileName(const std::string& name, const std::tm& localTime);

// Anything at the path, even a link that leads nowhere or a folder.
bool PathExists(const std::string& path);

// A new file for the name in the folder that nothing is at yet: the time-stamped name, numbered
// as well when that is taken too ("report140509-2.txt"). `taken` may refuse a path besides (a
// file another download holds but has not written yet). Nothing is created.
std::string FreshReceivePath(const std::string& folder, const std::string& name, const std::tm& localTime,
                             const std::function<bool(const std::string& path)>& taken = nullptr);

// Where an automatically accepted offer goes: the safe form of the offered name in the folder,
// or a fresh name (FreshReceivePath) when anything is there already. The loop never goes on with
// a file by itself: the File Transfer Manager, which knows the downloads' parts, may send the
// offer onto one before the loop reads its choice again.
std::string ChooseAutomaticReceipt(const std::string& folder, const std::string& offeredName,
                                   const std::tm& localTime);
