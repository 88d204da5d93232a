#pragma once
// CRequestedFiles: the files the user asked contacts for from their shares, and which download
// answers which request. A request ("FileReq" with the path on the owner's side) comes from the
// shared-files browser, for no download yet, or from a download's Resume, for that download and
// its file size. Each waits as an entry of its own until the owner's offer or refusal answers it.
// An offer carries only the file's name and size, not the owner's path: it takes a Resume's entry
// when its size is that download's, otherwise the oldest browser entry of its contact and name.
// A download that answered a request keeps the path it answered, and its Resume asks for that
// path again. Downloads are named by their transfer ids. Main thread only.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

class CRequestedFiles
{
public:
    // What an offer on request answers.
    struct CAnswer
    {
        enum class EKind
        {
            Nothing, // no waiting request of that contact, name and size
            Browsed, // a request from the browser
            Resumed  // a download's Resume
        };
        EKind m_Kind = EKind::Nothing;
        int m_Download = 0;      // Resumed: the download whose Resume asked
        std::string m_OwnerPath; // what was asked for
    };

    // The browser asked the contact for the file that arrives under `name`.
    void Request(std::int32_t contactId, const std::string& name, const std::string& ownerPath);
    // The download answered a request of `ownerPath`: its Resume asks for that path.
    void Keep(int download, std::int32_t contactId, const std::string& name, std::uint32_t size,
              const std::string& ownerPath);
    // The download's Resume asks its owner again: a request for it waits from now on. Its owner
    // path; null when it answered no request (and nothing waits).
    const std::string* RequestAgain(int download);
    // The owner path the download answered (null: none).
    const std::string* FindOwnerPath(int download) const;
    // An offer on request: the waiting request it answers, which no longer waits.
    CAnswer TakeAnswer(std::int32_t contactId, const std::string& name, std::uint32_t size);
    // The owner refused a request of `ownerPath`: the oldest such request no longer waits. The
    // download it was made for; 0 for the browser's, or when none waits.
    int TakeRefusal(std::int32_t contactId, const std::string& ownerPath);
    // Whether a Resume's request of the download still waits for its answer.
    bool IsAwaited(int download) const;
    // The download's row now shows the transfer `to` (a new run of the same file).
    void Move(int from, int to);
    // The download's row is gone: its owner path and the requests made for it go too.
    void Forget(int download);

    // The owner paths of the requests of that contact and name that wait, oldest first.
    std::vector<std::string> GetWaiting(std::int32_t contactId, const std::string& name) const;

private:
    struct CDownload
    {
        std::int32_t m_ContactId = 0;
        std::string m_Name;
        std::uint32_t m_Size = 0;
        std::string m_OwnerPath;
    };
    struct CRequest
    {
        std::int32_t m_ContactId = 0;
        std::string m_Name;
        std::string m_OwnerPath;
        int m_Download = 0;       // 0: the browser's
        std::uint32_t m_Size = 0; // a Resume's: its download's file size
    };

    std::map<int, CDownload> m_Downloads;
    std::vector<CRequest> m_Waiting; // oldest first
};
