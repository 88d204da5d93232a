/*
 * Gives the log tests a disposable folder, an account that logs into it and a clock they can pin.
 * CLogAccount owns the scratch folder and the configuration, hands the configuration to the
 * account it builds and then points the account's log folder at the scratch path, so files under
 * Folder() are the ones the logger wrote. CFixedLogClock replaces a log clock that belongs to no
 * single account and puts the former one back when its scope ends. The free helpers look at the
 * disk directly, without going through the code under test.
 */
#pragma once
// Shared by the log tests: a scratch folder, an account whose log folder lies in it, and file
// helpers that read and write exact bytes.
#include "conversations/ConversationLog.h"
#include "conversations/URLHistory.h"
#include "session/ClientCore.h"
#include "session/Contact.h"

#include <wx/filename.h>
#include <wx/memconf.h>

#include <dirent.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstdio>
#include <memory>
#include <set>
#include <string>

namespace LogTest {

// A fresh folder, removed with everything in it.
class CScratchFolder
{
public:
    // mkdtemp overwrites the six X characters in place, so it needs a writable string. If it
    // fails, m_Path stays empty and the destructor has nothing to remove.
    CScratchFolder()
    {
        std::string pattern = (wxFileName::GetTempDir() + "/talvera-logs-XXXXXX").utf8_string();
        if (mkdtemp(pattern.data()))
            m_Path = pattern;
    }
    ~CScratchFolder()
    {
        if (!m_Path.empty())
            wxFileName::Rmdir(wxString::FromUTF8(m_Path), wxPATH_RMDIR_RECURSIVE);
    }
    // A copy would remove the folder while the other object still used it.
    CScratchFolder(const CScratchFolder&) = delete;
    CScratchFolder& operator=(const CScratchFolder&) = delete;

    const std::string& Path() const { return m_Path; }
    std::string operator/(const std::string& relative) const { return m_Path + "/" + relative; }
    // Missing parent folders are made as well. The path comes back whether or not the folder could
    // be made.
    std::string MakeFolder(const std::string& relative) const
    {
        const std::string path = *this / relative;
        wxFileName::Mkdir(wxString::FromUTF8(path), wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
        return path;
    }

private:
    std::string m_Path;
};

// A file that cannot be opened gives an empty string, just as an empty file does; Exists tells the
// two apart.
inline std::string ReadBytes(const std::string& path)
{
    std::string bytes;
    if (std::FILE* file = std::fopen(path.c_str(), "rb")) {
        char buffer[4096];
        std::size_t got;
        // The last read is usually short, so just the bytes that were read are appended, zero
        // bytes included.
        while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
            bytes.append(buffer, got);
        std::fclose(file);
    }
    return bytes;
}

// Replaces an existing file. Parent folders are not made: if one is missing, nothing is written
// and the caller is not told.
inline void WriteBytes(const std::string& path, const std::string& bytes)
{
    if (std::FILE* file = std::fopen(path.c_str(), "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
    }
}

// lstat does not follow links, so a link whose target is gone still counts as existing.
inline bool Exists(const std::string& path)
{
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

// Every file below the folder, as paths relative to it.
inline std::set<std::string> ListFiles(const std::string& folder, const std::string& relative = std::string())
{
    std::set<std::string> files;
    // With folder "/t" and relative "a", this reads "/t/a", and an entry "b.txt" in it is listed
    // as "a/b.txt".
    const std::string here = relative.empty() ? folder : folder + "/" + relative;
    if (DIR* dir = ::opendir(here.c_str())) {
        while (const dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            // Following these two entries would make the recursion go round in the same folders.
            if (name == "." || name == "..")
                continue;
            const std::string child = relative.empty() ? name : relative + "/" + name;
            // Zeroed first, so that an entry whose stat fails is listed as a file instead of being
            // judged by leftover bytes.
            struct stat info {};
            ::stat((folder + "/" + child).c_str(), &info);
            if (S_ISDIR(info.st_mode)) {
                // The top folder is passed on unchanged, so the inner names are already relative
                // to it. A folder without files leaves no entry.
                for (const std::string& inner : ListFiles(folder, child))
                    files.insert(inner);
            } else {
                files.insert(child);
            }
        }
        ::closedir(dir);
    }
    return files;
}

// A fixed local moment for the daily file names.
inline wxDateTime Moment(int year, int month, int day, int hour = 15, int minute = 15, int second = 42)
{
    // wxDateTime counts months from 0, so October comes in as 10 and is passed on as 9.
    return wxDateTime(static_cast<wxDateTime::wxDateTime_t>(day), static_cast<wxDateTime::Month>(month - 1), year,
                      static_cast<wxDateTime::wxDateTime_t>(hour), static_cast<wxDateTime::wxDateTime_t>(minute),
                      static_cast<wxDateTime::wxDateTime_t>(second));
}

// Makes the daily logs take their date from a fixed moment for the scope's lifetime.
class CFixedLogClock
{
public:
    // The lambda keeps its own copy of the moment, so the caller's variable may go away first.
    explicit CFixedLogClock(const wxDateTime& now) : m_Previous(SetConversationLogClock([now] { return now; })) {}
    ~CFixedLogClock() { SetConversationLogClock(m_Previous); }

private:
    // Scopes can be nested as long as they end in reverse order, because each one restores the
    // clock it found.
    CLogClock m_Previous;
};

// Account data made with this environment has its URL history.
inline CClientCoreEnvironment UrlHistoryEnvironment()
{
    CClientCoreEnvironment environment;
    environment.m_MakeUrlHistory = [](CClientCore& account) {
        return std::unique_ptr<CAccountUrlHistory>(std::make_unique<CURLHistory>(account));
    };
    return environment;
}

// An account whose log folder is the scratch folder, with conversation logging on.
class CLogAccount
{
public:
    explicit CLogAccount(const std::string& username = "alice",
                         const CClientCoreEnvironment& base = CClientCoreEnvironment())
    {
        // The caller's environment is copied, so its other settings, such as a URL history
        // factory, survive the two replacements below.
        CClientCoreEnvironment environment = base;
        environment.m_Config = &m_Config;
        // Any host name resolves to the local machine, so "login.test" needs no name server.
        environment.m_Resolve = [](const std::string&, wxIPV4address& address) {
            return address.Hostname("127.0.0.1");
        };
        m_Account = std::make_unique<CClientCore>(username, "secret", true, false, "login.test", 0, false, 10, 120,
                                                  environment);
        CLoggingPreferences& logging = Logging();
        logging.m_ChatLocation = wxString::FromUTF8(m_Folder.Path());
        logging.m_ChatLogging = true;
        logging.m_RoomLogging = true;
        logging.m_URLHistory = true;
        logging.m_ChatTimestamp = "[%N/%D/%y, %h:%M:%S %A]";
    }

    CClientCore& Account() { return *m_Account; }
    CLoggingPreferences& Logging() { return m_Account->GetPreferences().m_Logging; }
    const CScratchFolder& Folder() const { return m_Folder; }

    ContactPtr AddContact(const std::string& username, std::int32_t userId, const std::string& alias)
    {
        return m_Account->GetContactList().AddContact(username, userId, "Friends", alias, false, 'D', 0, false, 'D', 'D',
                                                      -1, 0);
    }

private:
    // Members are destroyed in reverse order: the account goes first, while the configuration it
    // points to and its log folder still exist.
    CScratchFolder m_Folder;
    wxMemoryConfig m_Config;
    std::unique_ptr<CClientCore> m_Account;
};

} // namespace LogTest
