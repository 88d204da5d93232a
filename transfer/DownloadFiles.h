#pragma once
// CDownloadFiles: which transfer holds which file on the disk, for every account of the program.
// The rule it keeps:
//
//   A file belongs to at most one download row, and a row that holds a part keeps it until the
//   user removes the row (Remove, Clean Up).
//
// Files, not paths: two paths name one file when they lead to one (CFileKey: a linked folder,
// "./", a hard link), and a part is a download's only while the file at its path is the very file
// its bytes stopped in (CFileIdentity: the same file, unchanged since, one link). A file put in a
// part's place, even one of the part's length, is nobody's.
//
// What a row holds (its CFile):
// - a download waiting in the local queue, starting or arriving holds its file's name: no other
//   download is given that file, by automatic receipt or the incoming-file dialog; once its run
//   opened the file, or when it goes on with a part, the bytes there are its own, and so is that
//   file under any name the user moves it to while it arrives;
// - once cut or stopped, a file that holds its bytes is its part: only its own file goes on with it
//   (which offers may be that is CRequestedFiles's to say), and no other offer takes the row over;
//   one whose bytes never began (or are no longer there) holds only its name, which no new file is
//   given while the row shows it, but what is there is nobody's;
// - once complete its file is whole: a new file is found for a new offer of its name;
// - an upload holds the file it reads while it runs: no download writes into it.
// The rows are the accounts' managers': each model joins (CAccount) and hands its rows over at
// every question, so nothing is kept per event. What outlives the rows is each account's record of
// parts: every part a download may go on with (its bytes begun, arriving or cut, not stopped by the
// user) with its contact, offered name, size, path, identity and the path its request named, kept
// in the account's settings. After a restart those parts are held as the rows' were; an entry whose
// file is no longer that part is dropped. An offer on request goes on only with the part of the
// path it answers; any other offer only with the one part that may be its file.
//
// The incoming-file dialog asks here which name to propose and what a chosen file is to the offer
// (Propose, Check), and an accepted file ends the account's ended rows of that file
// (RowsAnAcceptEnds). Main thread only.
#include "core/FileIdentity.h"
#include "transfer/TransferRules.h"

#include <cstdint>
#include <ctime>
#include <map>
#include <optional>
#include <string>
#include <vector>

class CDownloadFiles
{
public:
    struct CFile
    {
        enum class EState
        {
            Writing,  // a download queued, starting or arriving
            Part,     // a download cut: it waits to go on
            Stopped,  // a download stopped by the user: it waits for the user's Resume
            Complete,
            Sending,  // an upload that runs
            Sent      // an upload that ended
        };
        int m_Download = 0; // the row's transfer id; 0: a part of the record from an earlier run
        EState m_State = EState::Part;
        std::int32_t m_ContactId = 0;
        std::string m_Alias; // the contact's, as the row shows it
        std::string m_Name;  // as offered
        std::uint32_t m_Size = 0;
        std::string m_Path;
        // The bytes at the path are this download's: the file its run opened (or the part it goes on
        // with). Unknown: what is there is not its own.
        CFileIdentity m_Identity;
        // Its run's end was reported: the identity is the file as its bytes stopped.
        bool m_Settled = false;
        // The path on the contact's side its request named; empty: not known.
        std::string m_OwnerPath;
    };
    using CFiles = std::vector<CFile>;

    // One account's rows, as its File Transfer Manager shows them.
    class CAccount
    {
    public:
        virtual CFiles GetRowFiles() const = 0;

    protected:
        ~CAccount() = default;
    };

    // A file another transfer holds.
    struct CHolder
    {
        CFile m_File;
        bool m_SameAccount = false;
        bool m_NameOnly = false; // an ended download without its bytes there: it shows the name
    };

    // What a file the user chose in the incoming-file dialog is to the offer.
    struct CSaveCheck
    {
        enum class EKind
        {
            Free,       // the offer may take it: m_Existing says what is there (the questions)
            Receiving,  // another download writes it (or will, once its turn comes)
            OthersPart, // another download's part, of another file as far as the client knows
            Sending     // an upload reads it
        };
        EKind m_Kind = EKind::Free;
        EExistingFile m_Existing = EExistingFile::None;
        std::uint32_t m_Length = 0; // of the file there
        // What is there (unknown: nothing): the only file a resume goes on with, or that is written
        // anew; where nothing is, the download makes its file itself.
        CFileIdentity m_Identity;
        // Not Free: that transfer's offered name and contact (the alias when known).
        std::string m_HolderName;
        std::int32_t m_HolderContactId = 0;
        std::string m_HolderAlias;
        bool m_HolderSameAccount = false;
    };

    // An account's File Transfer Manager starts with the record its settings kept; only entries
    // whose file is still their part stay.
    void Join(const CAccount& account, const CFiles& record);
    void Leave(const CAccount& account);
    // The account's record after a change of its rows: their parts that may go on (arriving, or
    // cut with their bytes there), then its earlier parts no row holds and that are still theirs.
    CFiles Update(const CAccount& account);
    const CFiles& GetEarlierParts(const CAccount& account) const;

    // Whether what the row's file holds is its own: the very file its bytes stopped in (or still
    // the file it writes).
    static bool HoldsBytes(const CFile& file);
    // The length an offer of `size` goes on from in the file's part: its own bytes, fewer than
    // `size`, in a file it may append to. 0: none.
    static std::uint32_t PartLength(const CFile& file, std::uint32_t size);

    // Who holds the file at `path`, the download `except` of `asking` aside. None: nobody.
    std::optional<CHolder> FindHolder(const std::string& path, const CAccount* asking = nullptr,
                                      int except = 0) const;
    // The earlier part of the account that the offer (`offer`: its contact, name, size, and the
    // path it answers when known) goes on with: the part of that path, or else the only part that
    // may be its file. None: none.
    std::optional<CFile> FindEarlierPart(const CAccount& account, const CFile& offer) const;
    // A file for a new download of `name` in `folder` that nothing is at and nobody holds: the name
    // itself when it is free, else a time-stamped one (FreshReceivePath's form).
    std::string NewFile(const std::string& folder, const std::string& name, const std::tm& localTime) const;

    // The incoming-file dialog for the offer (`offer.m_Download` its id in `asking`). The name it
    // proposes in `folder`: the offered name's safe form, unless another transfer holds that file
    // (a part that may be the offer's own aside); then a new name that nobody holds.
    std::string Propose(const CAccount& asking, const CFile& offer, const std::string& folder,
                        const std::tm& localTime) const;
    CSaveCheck Check(const CAccount& asking, const CFile& offer, const std::string& path) const;
    // The download rows of the account whose run ended and whose file is `path`, the accepted
    // download `id` aside: the file is that download's now.
    std::vector<int> RowsAnAcceptEnds(const CAccount& account, int id, const std::string& path) const;

private:
    struct CHeld
    {
        CFile m_File;
        const CAccount* m_Account = nullptr;
        CFileKey m_Key;
        bool m_NameOnly = false;
    };
    // Every file a transfer holds now, strongest hold first.
    std::vector<CHeld> Held() const;
    // Whether the holder's part may be the offer's own: a part of the same account, contact, name
    // and size, not answering another path.
    static bool MayBeFileOf(const CFile& offer, const CHolder& holder);

    std::map<const CAccount*, CFiles> m_Accounts; // each with its earlier parts
};

// The program's one list, which every account's File Transfer Manager joins.
CDownloadFiles& ProgramDownloadFiles();
