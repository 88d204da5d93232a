#pragma once
// The URL history of one account: its CURLList and the file in the log folder, named by the
// account's username followed by "URLs.xml". Every account gets one when its account data is made
// (InstallURLHistory); the account data loads it with the preferences and, after each message
// that brought a URL, appends the new records (Save). A write that fails is told once in the
// account's event log, until one works again. Main thread only after the account data is made.

#include "conversations/URLList.h"
#include "session/ClientCore.h"

#include <string>

class CURLHistory : public CAccountUrlHistory
{
public:
    explicit CURLHistory(CClientCore& account);

    // LoadFile; the configuration is not needed.
    void Load(wxConfigBase& config) override;
    // Adds, then trims the list (URLList.h).
    int AddUrls(const std::string& text, const std::string& sender) override;
    // Appends the records added since the file was last written; writes the whole file instead
    // when records were trimmed or the file is not as this history left it.
    void Save() override;

    // Merges the file's records into the list (URLs already held stay as they are). False when
    // the log folder does not exist; true otherwise, also when there is no file yet.
    bool LoadFile();
    // Writes the whole list unless the "URLHistory" logging preference is off or the log folder
    // does not exist; then URLs live in memory until log-off. False only when writing failed.
    bool SaveFile();
    // Empty when no log folder is set or the username sanitises to nothing.
    std::string GetFilePath() const;

    CURLList& GetList() { return m_List; }

private:
    bool HasLogFolder() const;
    // The path to write to, or empty when the history stays in memory.
    std::string WritablePath() const;
    // Tells the event log of the first failure after a write that worked; true when it worked.
    bool NoteWrite(int error, const std::string& path);

    CClientCore& m_Account;
    CURLList m_List;
    // The file holds exactly the list's records but the unsaved ones, and ends in its closing tag.
    bool m_FileInStep = false;
    bool m_WriteFailed = false;
};

// The account's history (null when it has none), for the windows that show and edit it.
CURLHistory* GetAccountURLHistory(CClientCore& account);

// Gives every account made from now on its URL history. Main thread, at start-up.
void InstallURLHistory();
