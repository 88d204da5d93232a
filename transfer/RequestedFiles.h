#pragma once
// CRequestedFiles: the files the user asked contacts for from their shares, which download
// answers which request, and so where a download's offer goes (Place). Main thread only.
//
// Requests. A request ("FileReq" with the path on the owner's side) comes from the shared-files
// browser, for no download yet, or from a download's Resume, for that download and its file
// size. Each waits as an entry of its own until the owner's offer or refusal answers it. An offer
// carries only the file's name and size, not the owner's path: it takes the oldest entry of its
// contact and name that asked with its size, otherwise the oldest browser entry, otherwise the
// oldest entry of all (a Resume of another size, whose download took another file for that path:
// the answer is a new file that knows the path). A download that answered a request keeps the
// path it answered, and its Resume asks for that path again.
// Downloads are named by their transfer ids.
//
// Stop and Remove. A download the user stopped (Detach) or removed (Forget) no longer takes the
// answers to its Resume's requests: they still wait, each with its path and size, and the answer
// that takes one is a new file that knows that path (Left). A stopped download keeps its own
// path, so that Resume may ask again; a removed one keeps nothing. Nor is a stopped download a cut
// one that an offer goes on with, until its Resume (the rows Place is given say so).
//
// Where an offer goes. Place looks at the download rows of the offer's contact and name:
// - The answer to a download's own Resume: declined without a row while that download is live
//   (it already brings the file) or once it is complete (it has the file), otherwise it goes on
//   with that download's part.
// - Another offer goes on with a cut download of its size: an answer to the browser or to a left
//   request only when that download answered the same path; an offer that answers no waiting
//   request (the same file sent again) with the first cut download of its size that has a part
//   (else it is asked about in the first such download's row). An answer that
//   takes no request while a live download of its size brings a file that answered one is that
//   file once more: declined without a row.
// - Otherwise an unasked offer of a name the user canceled (a row reads "Canceled" and was not
//   resumed since) is refused; any other offer is asked about (or received, when it was accepted
//   automatically). Either takes over the first row it may, or gets a row of its own.
// Going on needs a part to go on with; without one the offer is asked about in that download's
// row (an unasked offer of a canceled name is refused instead), unless bytes of that download are
// in its file. A row that keeps its own file (cut, or waiting for its Resume's answer), whose file
// holds bytes of its download, or that is complete is never taken over (CDownloadFiles). Which
// file an offer received without asking is written to, when it goes on with no part, is
// CDownloadFiles's to say.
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
            Resumed, // a download's Resume
            Left     // the Resume of a download the user stopped or removed
        };
        EKind m_Kind = EKind::Nothing;
        int m_Download = 0;      // Resumed: the download whose Resume asked
        std::string m_OwnerPath; // what was asked for
    };

    // A row of the offer's contact, direction and file name, as Place sees it.
    struct CRowFacts
    {
        int m_Id = 0;
        bool m_Live = false;     // its connection is still the manager's
        bool m_Decided = false;  // accepted or declined once
        bool m_Cut = false;      // a download cut off, not by the user: it waits to go on with its part
        bool m_Canceled = false; // it reads "Canceled"
        bool m_Complete = false; // it reads "Complete"
        bool m_HoldsBytes = false; // ended, with bytes of its download in its file (a part)
        std::uint32_t m_Size = 0;
        std::string m_Path;      // its file
        // Of the offer's size, what its file holds that the offer may go on with (0: nothing).
        std::uint32_t m_PartLength = 0;
    };

    // A download's offer.
    struct COffer
    {
        int m_Id = 0;
        std::int32_t m_ContactId = 0;
        std::string m_Name;
        std::uint32_t m_Size = 0;
        bool m_Requested = false; // it answers a request
    };

    struct CPlace
    {
        enum class EAction
        {
            Decline, // without a row: the file already arrives
            GoOn,    // with the part of the row at m_Row
            Refuse,  // in the row at m_Row: the user canceled that file
            Ask      // in the row at m_Row, or in a row of its own (-1)
        };
        EAction m_Action = EAction::Ask;
        int m_Row = -1; // an index of the rows Place was given; Refuse, Ask: -1 is a row of its own
        CAnswer m_Answer;
        // GoOn: the part and its length.
        std::string m_Path;
        std::uint32_t m_Offset = 0;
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
    // download it was made for; 0 for the browser's or a left one, or when none waits.
    int TakeRefusal(std::int32_t contactId, const std::string& ownerPath);
    // Whether a Resume's request of the download still waits for its answer.
    bool IsAwaited(int download) const;
    // The download's row now shows the transfer `to` (a new run of the same file).
    void Move(int from, int to);
    // The user stopped the download: its Resume's requests are left (see the top).
    void Detach(int download);
    // The download's row is gone: its owner path goes, its Resume's requests are left.
    void Forget(int download);

    // Where the offer goes among `rows` (the rows of its contact, direction and name), with the
    // request it answers taken and the paths kept for the row it ends up in (see the top).
    CPlace Place(const COffer& offer, const std::vector<CRowFacts>& rows);
    // The first row that a new row of that name may take over: ended, decided, not keeping a file
    // of its own and without a part. -1: none.
    int FindReusable(const std::vector<CRowFacts>& rows) const;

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
        int m_Download = 0;       // 0: the browser's, or left
        bool m_Left = false;
        std::uint32_t m_Size = 0; // a Resume's (also once left): its download's file size
    };

    std::map<int, CDownload> m_Downloads;
    std::vector<CRequest> m_Waiting; // oldest first
};
