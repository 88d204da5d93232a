#pragma once
// What the stand-alone test server keeps from one run to the next: its users' contact lists
// (groups, contacts, visibility letters and the two timestamps), the next timestamp it hands out,
// and the relayed offline messages that wait for their addressee. Presence, directory entries and
// away texts start afresh.
//
// One text file, one record a line, fields separated by blanks; a text field has its bytes up to
// the blank, '%' and DEL written as "%XX":
//
//   talvera-test-server-state 1
//   next-stamp 100004
//   list <user id> <has stamps 0|1> <list stamp> <groups stamp>
//   group <user id> <group id> <name>
//   contact <user id> <contact id> <group index> <position> <visibility letter> <username> <alias>
//   offline <addressee id> <sender id> <time> <text>
//
// The file is written after each change (a temporary file beside it, then a rename, so a stop at
// any moment leaves the old file or the new one) and read at start. A file that cannot be read is
// moved aside and reported; it is never replaced in silence by an empty state.
#include "support/TestServerContacts.h"
#include "support/TestServerOffline.h"

#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace TestSupport {

struct KeptServerState {
    KeptContactLists Lists;
    std::vector<KeptOfflineMessage> Offline;
};

std::string FormatServerState(const KeptServerState& state);
// The state the text holds, or nullopt with the reason (and its line) in `error`.
std::optional<KeptServerState> ParseServerState(const std::string& text, std::string& error);

class CTestServerState {
public:
    CTestServerState(std::string path, CTestContactService& contacts, CTestOfflineStore& offline);
    // Stops saving on changes (it waits for a save under way).
    ~CTestServerState();
    CTestServerState(const CTestServerState&) = delete;
    CTestServerState& operator=(const CTestServerState&) = delete;

    enum class ELoad { Missing, Loaded, MovedAside, Failed };
    // Reads the file into the services. MovedAside: the file was damaged and now lies at
    // GetDamagedPath(); the services keep what they had. Failed: it could not be read nor moved
    // aside (the caller must not go on and overwrite it). `message` says what happened.
    ELoad Load(std::string& message);
    // From now on writes the file after every change the services report.
    void SaveOnChanges();
    // Writes the services' state when it differs from what was last written; false when the file
    // could not be written.
    bool Save();

    const std::string& GetPath() const { return m_Path; }
    const std::string& GetDamagedPath() const { return m_DamagedPath; }

private:
    std::string m_Path;
    std::string m_DamagedPath;
    CTestContactService& m_Contacts;
    CTestOfflineStore& m_Offline;
    std::mutex m_Mutex; // one save at a time; guards m_Written
    std::optional<std::string> m_Written;
};

} // namespace TestSupport
