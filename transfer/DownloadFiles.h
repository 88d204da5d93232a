#pragma once
// CDownloadFiles: which download holds which file on the disk. The rule it keeps:
//
//   A file belongs to at most one download row, and a row that holds a part keeps it until the
//   user removes the row (Remove, Clean Up).
//
// A download row holds the file chosen for it (the user's save choice, automatic receipt, or a
// part it goes on with) from that choice until the row goes or its offer is declined:
// - while it may still write (waiting in the local queue, starting, arriving) no other download is
//   given that file, neither by automatic receipt nor by the incoming-file dialog;
// - once cut or stopped, a file that holds bytes is its part: only this download's own file goes
//   on with it (which offers may be that is CRequestedFiles's to say), and no other offer takes
//   the row over;
// - once complete the file is whole, and a new file is found for a new offer of its name;
// - before its bytes begin it holds the name only: what is there is not its part.
// The rows are the manager's: it hands their files to every question here, so nothing is kept
// per event. What outlives the rows is the record of parts: every part a download may go on with
// (its bytes begun, arriving or cut, not stopped by the user) with its contact, offered name, size
// and path, kept in the account's settings. After a restart the parts of the record are held as
// the rows' were, and automatic receipt goes on with one when an offer of the same contact, name
// and size comes; an entry whose file is gone, or no longer of a part's length, is dropped. Main
// thread only.
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

class CDownloadFiles
{
public:
    struct CFile
    {
        enum class EState
        {
            Writing,  // queued, starting or arriving
            Part,     // cut: it waits to go on
            Stopped,  // stopped by the user: it waits for the user's Resume
            Complete
        };
        int m_Download = 0; // the row's transfer id; 0: a part of the record from an earlier run
        EState m_State = EState::Part;
        std::int32_t m_ContactId = 0;
        std::string m_Name; // as offered
        std::uint32_t m_Size = 0;
        std::string m_Path;
        // What is at the path is this download's: its run opened the file, or it goes on with a
        // part. One whose bytes have not begun holds the name, not what is there.
        bool m_Own = true;
    };
    using CFiles = std::vector<CFile>;

    // The record as the settings kept it: only parts that are still parts of their size stay.
    void Load(const CFiles& record);
    // The record after a change of the rows: their parts that may go on (writing or cut), then
    // the earlier parts no row holds now (an earlier part a row took is that row's from then on).
    CFiles Update(const CFiles& rows);

    // Who holds the file at `path`, the download `except` aside: a row, else an earlier part.
    // Null: nobody.
    const CFile* FindHolder(const CFiles& rows, const std::string& path, int except = 0) const;
    // An earlier part that an offer of that contact, name and size may go on with (no row holds
    // it). Null: none.
    const CFile* FindEarlierPart(const CFiles& rows, std::int32_t contactId, const std::string& name,
                                 std::uint32_t size) const;
    // A file for a new download of `name` in `folder` that nothing is on the disk at and nobody
    // holds: the name itself when it is free, else a time-stamped one (FreshReceivePath's form).
    std::string NewFile(const CFiles& rows, const std::string& folder, const std::string& name,
                        const std::tm& localTime) const;

    const CFiles& GetEarlierParts() const { return m_Earlier; }

private:
    bool IsHeld(const CFiles& rows, const std::string& path) const;

    CFiles m_Earlier;
};
