#pragma once
// The URL history of one account: its CURLList and the file in the log folder, named by the
// account's username followed by "URLs.xml". Every account gets one when its account data is made
// (InstallURLHistory); the account data loads it with the preferences and saves it after each
// message that brought a URL. Main thread only after the account data is made.

#include "conversations/URLList.h"
#include "session/ClientCore.h"

#include <string>

class CURLHistory : public CAccountUrlHistory
{
public:
    explicit CURLHistory(CClientCore& account);

    // LoadFile; the configuration is not needed.
    void Load(wxConfigBase& config) override;
    int AddUrls(const std::string& text, const std::string& sender) override;
    void Save() override { SaveFile(); }

    // Merges the file's records into the list (URLs already held stay as they are). False when
    // the log folder does not exist; true otherwise, also when there is no file yet.
    bool LoadFile();
    // Writes the list unless the "URLHistory" logging preference is off or the log folder does not
    // exist; then URLs live in memory until log-off. False only when writing failed.
    bool SaveFile();
    // Empty when no log folder is set or the username sanitises to nothing.
    std::string GetFilePath() const;

    CURLList& GetList() { return m_List; }

private:
    bool HasLogFolder() const;

    CClientCore& m_Account;
    CURLList m_List;
};

// The account's history (null when it has none), for the windows that show and edit it.
CURLHistory* GetAccountURLHistory(CClientCore& account);

// Gives every account made from now on its URL history. Main thread, at start-up.
void InstallURLHistory();
