// Every order of events around two files of one name from one contact: bob shares
// /2019/report.pdf and /2020/report.pdf, of equal or of different sizes, and the user receives
// them with or without automatic receipt, with no limit or one download at a time (a third file,
// third.bin, then holds the place). A world holds the File Transfer Manager's rows (the real model
// over the fake engine), bob (who knows which file each of his offers is and answers only what was
// asked of him, also what was asked before a restart), a receive loop that chooses files as the
// real one does, waits in the local queue, writes only the file it was given and stops when
// another program writes it, the incoming-file dialog as the user works it (the proposed name, or
// the file of a part or of a download queued, arriving or cut, going on with it or writing it
// anew), the record of parts in the settings across a restart of the program (quit as usual, or
// ended without a word with the record as it stood while bytes came), and the files on the disk,
// each written with its source's own bytes. In the "two accounts" configurations the user's second
// account receives carol's report.pdf into the same folder, spelled through a link to it, both
// accounts' managers joining one list of held files and each numbering its transfers from 1 (the
// walk names the second's from 1001); the second account sends whole files and parts of the folder
// to carol; the user puts files of their own into the folder (a new report.pdf, one in place of a
// part, also while the program is closed or in the very inode the part had after it ended without
// a word), gives a part a second name or moves a file away while it arrives, and another program
// writes to a file as it arrives or saves one where a download waits in the queue to write. Every
// expectation comes from the walk's own account of which file holds what and which request asked
// for which file, never from the model's list. After every event it checks what the user would see
// go wrong:
// - every file in the folder is a file of the user's (or another program's) as they left it
//   (unless they chose it in the dialog), or a prefix of exactly one source: no file holds a mix,
//   but where nothing the client knows tells two files apart, or the user said what a part is;
// - a file's bytes go onto a part only when that part holds the same file, or when nothing the
//   client knows tells the two apart (files of one size, each of which the offer may answer), or
//   when the user chose to go on with a part nothing knows; never onto a file of the user's; the
//   manager sends a download only onto the very file it was given (the loop's own refusal counts
//   as the manager's fault);
// - a part that is the download's own goes on: the answer to its Resume, and an unasked offer
//   after a restart when one part of an earlier run alone may be its file (the dialog then offers
//   to go on with it), and never with one of several;
// - a download the user stopped or removed never goes on by itself;
// - a requested file's answer is refused unasked only while a live row may bring that very file;
// - each download's Resume asks for the file its part holds (again: as far as the client can know);
// - every part with bytes and one name keeps its row (or, after a restart, its place in the record)
//   until the user removes the row; no two rows hold one file, no download is given a file another
//   one may still write or an upload reads, whatever its spelling or account; a "Complete" row's
//   file is whole where the row says; nothing waits without a bound;
// - the dialog refuses only a file another download holds or an upload reads, and never a part
//   nothing knows or one that may be the same file sent again; it never lets an offer take such a
//   file, nor another account's, contact's or file's part;
// - an event of one account leaves the other's rows as they were, and an accept ends only its
//   account's ended downloads of that very file;
// - and the rules of a repeated offer still hold: the same file sent again unasked while its row
//   is cut goes on without asking, and an unasked offer of a name the user canceled is refused.
// One test walks every order up to a length, another a seeded random walk over longer ones.
#include "peer/FileTransferPaths.h"
#include "support/FakeTransferEngine.h"
#include "tests/conversations/ChatPlatformFakes.h"
#include "tests/peer/FileTransferTestSupport.h"
#include "transfer/FileTransferModel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// The sanitizers make every order several times slower: under them the random walk plays fewer
// orders, so that the suite keeps its bound on a busy machine.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

constexpr std::int32_t kBobId = 202;
constexpr std::int32_t kCarolId = 303;
constexpr std::uint32_t kChunk = 1024;
constexpr std::time_t kWhen = 1700000000;
// Files 0 and 1 are bob's two report.pdf; file 2 holds the place when one download goes at a time;
// file 3 is carol's report.pdf, which she sends to the user's second account.
constexpr int kThird = 2;
constexpr int kCarols = 3;
constexpr int kSources = 4;
const char* const kNames[kSources] = {"report.pdf", "report.pdf", "third.bin", "report.pdf"};
const char* const kOwnerPaths[2] = {"/2019/report.pdf", "/2020/report.pdf"};
const char* const kYears[kSources] = {"2019", "2020", "third", "carol's"};
constexpr std::uint32_t kThirdSize = 4096;
constexpr std::uint32_t kCarolsSize = 4096;
// The walk names a transfer by a key: its account's number times kKeys plus the id its account's
// manager knows it by. Each account numbers its own transfers from 1, as in the program, so that a
// manager that takes another account's id for its own meets one of its own rows.
constexpr int kKeys = 1000;

// The bytes of each source: each its own from the first byte on, so that a file is a prefix of at
// most one of them.
std::uint8_t SourceByte(int source, std::uint32_t at)
{
    return static_cast<std::uint8_t>(0x11 * (source + 1) + at * static_cast<std::uint32_t>(2 * source + 3) +
                                     (at >> 8) * 7);
}
// The user's own files: their first byte is no source's.
std::uint8_t UserByte(int file, std::uint32_t at)
{
    return static_cast<std::uint8_t>(at == 0 ? 0xE0 + file : at * 5 + static_cast<std::uint32_t>(file));
}

struct CConfig
{
    const char* Name;
    std::uint32_t Sizes[2];
    bool Automatic;
    bool OneAtATime; // "MaxDownloads" 1
    // The user's second account receives from carol into the same folder, through a link to it,
    // and sends files from it; the user puts files of their own there.
    bool Shared;
};
const CConfig kConfigs[] = {
    {"equal sizes, asked", {4096, 4096}, false, false, false},
    {"equal sizes, received without asking", {4096, 4096}, true, false, false},
    {"different sizes, asked", {4096, 6144}, false, false, false},
    {"different sizes, received without asking", {4096, 6144}, true, false, false},
    {"one at a time, equal sizes, asked", {4096, 4096}, false, true, false},
    {"one at a time, equal sizes, received without asking", {4096, 4096}, true, true, false},
    {"two accounts, equal sizes, asked", {4096, 4096}, false, false, true},
    {"two accounts, equal sizes, received without asking", {4096, 4096}, true, false, true},
    {"two accounts, one at a time, asked", {4096, 4096}, false, true, true},
    {"two accounts, one at a time, received without asking", {4096, 4096}, true, true, true},
};

std::string Join(const std::set<int>& files)
{
    std::string text;
    for (int file : files)
        text += std::string(text.empty() ? "" : "/") + kYears[file];
    return text.empty() ? "none" : text;
}

bool Meet(const std::set<int>& a, const std::set<int>& b)
{
    return std::any_of(a.begin(), a.end(), [&](int file) { return b.count(file) > 0; });
}

// What the client was told, in order: its requests (they name the path), bob's refusals (they
// name it too) and his offers on request. An offer may be a file when some way of pairing every
// answer so far with an earlier request of its own pairs it with a request of that file. An
// offer's size tells the client nothing of which path it answers (the shared-files list shows no
// exact size), and a refusal takes a request of its path or none: the client does not go back
// over which file an earlier answer was when a refusal finds no request of its path left. After a
// restart the client knows only what it asked since: a request still waiting from before is one
// of an unknown file (-1), which any answer may be.
class CKnowledge
{
public:
    void Asked(int file, int time) { m_Requests.push_back({file, time}); }
    void Forgotten(int time) { m_Requests.push_back({-1, time}); }
    void Refused(int file, int time) { m_Answers.push_back({time, file}); }
    void Answered(int time) { m_Answers.push_back({time, -1}); }

    // The files the last answer may be.
    std::set<int> LastCandidates() const
    {
        std::set<int> files;
        if (m_Answers.empty())
            return files;
        const std::size_t last = m_Answers.size() - 1;
        for (std::size_t request = 0; request < m_Requests.size(); ++request) {
            const int file = m_Requests[request].File;
            if ((file >= 0 && files.count(file) > 0) || !Fits(last, request))
                continue;
            std::vector<bool> used(m_Requests.size(), false);
            used[request] = true;
            if (!PairRest(0, last, used))
                continue;
            if (file >= 0)
                files.insert(file);
            else
                files.insert({0, 1});
        }
        return files;
    }

private:
    struct CRequest
    {
        int File;
        int Time;
    };
    struct CAnswer
    {
        int Time;
        int File; // a refusal's; -1: an offer
    };

    bool Fits(std::size_t answer, std::size_t request) const
    {
        const CAnswer& a = m_Answers[answer];
        const CRequest& r = m_Requests[request];
        return r.Time < a.Time && (a.File < 0 || r.File < 0 || r.File == a.File);
    }

    bool PairRest(std::size_t answer, std::size_t skip, std::vector<bool>& used) const
    {
        if (answer == skip)
            ++answer;
        if (answer >= m_Answers.size())
            return true;
        if (m_Answers[answer].File >= 0 && PairRest(answer + 1, skip, used))
            return true;
        for (std::size_t request = 0; request < m_Requests.size(); ++request) {
            if (used[request] || !Fits(answer, request))
                continue;
            used[request] = true;
            if (PairRest(answer + 1, skip, used))
                return true;
            used[request] = false;
        }
        return false;
    }

    std::vector<CRequest> m_Requests;
    std::vector<CAnswer> m_Answers;
};

class CWorld
{
public:
    struct CEvent
    {
        std::string Text;
        std::function<void()> Apply;
        // The accounts whose rows it may change (a bit each); the others' rows stay as they are.
        unsigned Accounts = 3;
        // The program starts again ('r'), or ends without a word first ('c'): the exhaustive walk
        // plays one such in an order after its start.
        char Restarts = 0;
    };

    // Plays the event: the rows of the accounts it does not concern are kept to be checked.
    void Apply(const CEvent& event)
    {
        m_Untouched.clear();
        for (std::size_t index = 0; index < m_Accounts.size(); ++index)
            if ((event.Accounts & (1u << index)) == 0)
                m_Untouched[index] = RowsOf(index);
        event.Apply();
    }

    // The folder is the world's alone; what an earlier world left there goes. The second account
    // receives into it through a link to it.
    CWorld(const CConfig& config, const std::string& folder) : m_Config(config), m_Folder(folder)
    {
        std::error_code ignored;
        if (!std::filesystem::is_directory(m_Folder, ignored))
            std::filesystem::create_directories(m_Folder, ignored);
        for (const auto& entry : std::filesystem::directory_iterator(m_Folder, ignored))
            ::unlink(entry.path().c_str());
        localtime_r(&kWhen, &m_Local);
        m_Accounts.resize(config.Shared ? 2 : 1);
        m_Accounts[0].Contact = std::make_shared<CContact>(kBobId, "bob", "bob", 'D', 0, false, 'D', 'D', -1, 0);
        m_Accounts[0].Folder = m_Folder;
        if (config.Shared) {
            if (::symlink(".", (m_Folder + "/link").c_str()) != 0)
                Fail("the test cannot link a folder", m_Folder);
            m_Accounts[1].Contact =
                std::make_shared<CContact>(kCarolId, "carol", "carol", 'D', 0, false, 'D', 'D', -1, 0);
            m_Accounts[1].Folder = m_Folder + "/link";
        }
        for (std::size_t account = 0; account < m_Accounts.size(); ++account) {
            m_Accounts[account].Contact->SetOnline(true, 0);
            m_Accounts[account].Engine = std::make_unique<CFakeTransferEngine>();
            m_Accounts[account].Engine->m_NextId = 1;
        }
        MakeModels();
    }
    ~CWorld()
    {
        // The managers leave the list before it goes.
        for (CAccountState& account : m_Accounts)
            account.Model.reset();
    }

    // The kind of the first fault (empty: none) and what it was.
    const std::string& GetFault() const { return m_Fault; }
    const std::string& GetDetail() const { return m_Detail; }

    // The rows as the user sees them: "#id status file".
    std::string Rows() const
    {
        std::string rows;
        for (std::size_t index = 0; index < m_Accounts.size(); ++index)
            for (const CTransferRow& row : m_Accounts[index].Model->GetRows())
                rows += "#" + std::to_string(KeyOf(index, row.m_Id)) + " " + row.GetStatus() + " " +
                        Short(row.m_Transfer->GetPath()) + "; ";
        return rows;
    }

    // What may happen next, in a fixed order.
    std::vector<CEvent> Events()
    {
        constexpr unsigned kFirstRows = 1;  // the first account's rows
        constexpr unsigned kSecondRows = 2; // the second's
        constexpr unsigned kNoRows = 0;     // what the user or another program does to the files
        std::vector<CEvent> events;
        for (int file : {0, 1}) {
            const std::string year = kYears[file];
            events.push_back({"the user asks for " + year, [this, file] { Ask(file); }, kFirstRows});
            if (Pending(file) >= 0) {
                events.push_back({"bob answers " + year, [this, file] { Answer(file); }, kFirstRows});
                events.push_back({"bob refuses " + year, [this, file] { Refuse(file); }, kFirstRows});
            }
            events.push_back({"bob sends " + year + " unasked", [this, file] { Offer(file, false); }, kFirstRows});
        }
        if (m_Config.OneAtATime && !m_ThirdSent)
            events.push_back({"bob sends third.bin", [this] { Offer(kThird, false); }, kFirstRows});
        if (m_Config.Shared)
            events.push_back({"carol sends report.pdf", [this] { Offer(kCarols, false); }, kSecondRows});
        if (AnswerTimerRunning())
            events.push_back({"the answer's minute passes", [this] { PassMinute(); }});
        const std::vector<std::string> picks = Picks();
        for (std::size_t index = 0; index < m_Accounts.size(); ++index) {
            CFileTransferModel& model = *m_Accounts[index].Model;
            const unsigned own = 1u << index;
            for (const CTransferRow& row : model.GetRows()) {
                const int id = KeyOf(index, row.m_Id);
                const std::string name = "#" + std::to_string(id);
                if (m_Accounts[index].Asked.count(row.m_Id) > 0) {
                    events.push_back({"the user accepts " + name + " as proposed",
                                      [this, id] { Accept(id, EChoice::Proposed, std::string()); }, own});
                    for (const std::string& pick : picks) {
                        const std::string path = Spell(index, pick);
                        events.push_back({"the user saves " + name + " into " + Short(path) + ", going on",
                                          [this, id, path] { Accept(id, EChoice::GoOn, path); }, own});
                        events.push_back({"the user saves " + name + " into " + Short(path) + ", anew",
                                          [this, id, path] { Accept(id, EChoice::Anew, path); }, own});
                    }
                    events.push_back({"the user declines " + name, [this, id] { Decline(id); }, own});
                }
                // Carol shares nothing: the second account's rows are only removed.
                model.Select(model.FindRowById(row.m_Id));
                const CTransferButtons buttons = model.GetButtons();
                if (index == 0 && buttons.m_Pause && std::string(buttons.m_PauseLabel) == "R&esume")
                    events.push_back({"Resume on " + name, [this, id] { Resume(id); }, own});
                if (index == 0 && buttons.m_Cancel && std::string(buttons.m_CancelLabel) == "S&top")
                    events.push_back({"Stop on " + name, [this, id] { Stop(id); }, own});
                if (buttons.m_Cancel && std::string(buttons.m_CancelLabel) == "&Remove")
                    events.push_back({"Remove on " + name, [this, id] { Remove(id); }, own});
            }
            model.Select(-1);
        }
        if (m_Accounts[0].Model->GetButtons().m_CleanUp)
            events.push_back({"Clean Up", [this] { CleanUp(); }, kFirstRows});
        for (const auto& [id, offer] : m_Offers) {
            const std::string name = "#" + std::to_string(id);
            const unsigned own = 1u << AccountOf(id);
            if (offer.Running) {
                events.push_back({"bytes of " + name + " come", [this, id = id] { Flow(id, kChunk); }, own});
                events.push_back({name + " completes", [this, id = id] { Flow(id, 0xFFFFFFFF); }, own});
            }
            if (!offer.Ended && Engine(id).IsConnected(Local(id)))
                events.push_back({name + " is cut", [this, id = id] { Cut(id); }, own});
            // Another program saves a file of its own where a download waits in the queue to write.
            if (m_Config.OneAtATime && offer.Accepted && !offer.Running && !offer.Ended &&
                offer.Transfer->m_QueuedHere && !offer.Transfer->GetPath().empty())
                events.push_back({"another program saves a file where " + name + " waits to write",
                                  [this, path = Canon(offer.Transfer->GetPath())] { PutUsersFile(path); }, kNoRows});
            const auto written = m_Parts.find(offer.Path);
            if (m_Config.Shared && offer.Running && written != m_Parts.end() && !written->second.Moved &&
                !written->second.Foreign) {
                events.push_back({"another program writes to the file " + name + " writes",
                                  [this, id = id] { WriteForeign(id); }, kNoRows});
                events.push_back({"the user moves the file " + name + " writes elsewhere",
                                  [this, id = id] { MoveAway(id); }, kNoRows});
            }
        }
        if (m_Config.Shared) {
            // The user's own files: a new report.pdf where nothing is and no download is about to
            // write, or one in place of a part whose download waits (now, or while the program is
            // closed), also in the very inode the part's file had after the program ended without a
            // word; or a second name for a part.
            const std::string report = m_Folder + "/report.pdf";
            if (FileLength(report) < 0 && !WrittenBy(report, 0))
                events.push_back(
                    {"the user puts a report.pdf of their own", [this, report] { PutUsersFile(report); }, kNoRows});
            for (const auto& [path, part] : m_Parts) {
                if (part.Complete || part.Length == 0 || part.Moved || m_Users.count(path) > 0)
                    continue;
                events.push_back({"the program ends without a word, and the user puts a file of their own in the "
                                  "freed inode of " + Short(path),
                                  [this, path = path] { Restart([this, path] { PutInFreedInode(path); }, true); },
                                  3, 'c'});
                if (WrittenBy(path, 0))
                    continue;
                events.push_back({"the user puts a file of their own in place of " + Short(path),
                                  [this, path = path] { PutUsersFile(path); }, kNoRows});
                events.push_back({"while the program is closed, the user puts a file of their own in place of " +
                                      Short(path),
                                  [this, path = path] { Restart([this, path] { PutUsersFile(path); }, false); }, 3,
                                  'r'});
                events.push_back({"the user gives " + Short(path) + " a second name",
                                  [this, path = path] { Link(path); }, kNoRows});
            }
            // The second account sends a whole file or a part to carol, and the upload ends.
            if (m_Uploads.empty())
                for (const std::string& path : Sendable())
                    events.push_back(
                        {"the user sends " + Short(path) + " to carol", [this, path] { Upload(path); }, kSecondRows});
            for (const auto& [id, path] : m_Uploads)
                events.push_back(
                    {"the upload of " + Short(path) + " ends", [this, id = id] { UploadEnds(id); }, kSecondRows});
        }
        events.push_back({"the program starts again", [this] { Restart(nullptr, false); }, 3, 'r'});
        events.push_back(
            {"the program ends without a word and starts again", [this] { Restart(nullptr, true); }, 3, 'c'});
        return events;
    }

    // After each event: what holds whatever happened.
    void Check()
    {
        // Only the receive loops and the user write into the folder: its bytes are read again
        // after each event that wrote there.
        if (m_Written)
            CheckBytes();
        m_Written = false;
        for (const auto& [path, part] : m_Parts) {
            // A file with a second name is nobody's part (the user gave one such to a download).
            if (part.Removed || part.Complete || part.Length == 0 || part.Moved || part.Foreign || Links(path) != 1)
                continue;
            // Before any restart its row shows it; after one, the row's or the record's hold does.
            const std::optional<CDownloadFiles::CHolder> holder = m_Files->FindHolder(path);
            const bool rowShows = m_Accounts[part.Account].Model->FindRowByPath(Spell(part.Account, path)) >= 0;
            if (!holder || holder->m_NameOnly || (!m_Restarted && !rowShows))
                Fail("a part loses its row", Short(path) + " (" + kYears[part.Origin] + ")");
        }
        // The downloads the walk let go to a file: no two of them at one file, whatever its
        // spelling or account.
        std::map<std::string, int> writers;
        for (const auto& [id, offer] : m_Offers) {
            if (!offer.Accepted || offer.Ended)
                continue;
            const std::string path = Canon(offer.Transfer->GetPath());
            if (const auto [other, fresh] = writers.emplace(path, id); !fresh)
                Fail("two downloads may write one file",
                     "#" + std::to_string(other->second) + " and #" + std::to_string(id) + ", " + Short(path));
        }
        // Nor two rows at one file that holds their bytes, or that one of them still writes.
        std::map<std::string, int> rows;
        for (std::size_t index = 0; index < m_Accounts.size(); ++index)
            for (const CTransferRow& row : m_Accounts[index].Model->GetRows()) {
                const int id = KeyOf(index, row.m_Id);
                const auto offer = m_Offers.find(id);
                if (row.m_Outgoing || offer == m_Offers.end() || !offer->second.Accepted)
                    continue;
                const std::string path = Canon(row.m_Transfer->GetPath());
                const auto part = m_Parts.find(path);
                if (offer->second.Ended && (part == m_Parts.end() || part->second.Removed ||
                                            part->second.Length == 0 || part->second.Holder != id))
                    continue;
                if (const auto [other, fresh] = rows.emplace(path, id); !fresh)
                    Fail("two rows hold one file", "#" + std::to_string(other->second) + " and #" +
                                                       std::to_string(id) + ", " + Short(path));
            }
        for (std::size_t index = 0; index < m_Accounts.size(); ++index)
            for (const CTransferRow& row : m_Accounts[index].Model->GetRows()) {
                const int id = KeyOf(index, row.m_Id);
                if (row.GetStatus() == TransferStatus::Resuming && !AnswerTimerRunning())
                    Fail("a row waits for an answer without a bound", "#" + std::to_string(id));
                if (row.m_Outgoing || row.GetStatus() != TransferStatus::Complete)
                    continue;
                // "Complete" only where the row says: its path names the whole file.
                const std::string path = Canon(row.m_Transfer->GetPath());
                const auto part = m_Parts.find(path);
                const bool written = std::any_of(m_Offers.begin(), m_Offers.end(), [&](const auto& entry) {
                    return entry.second.Running && entry.second.Path == path;
                });
                if (part == m_Parts.end() || !part->second.Complete || written ||
                    part->second.Length != SizeOf(part->second.Origin))
                    Fail("a complete file is written again", "#" + std::to_string(id) + " " + Short(path));
            }
        CheckRowsKept();
    }

private:
    static constexpr std::int64_t kAnswerBound = 60000;

    enum class EChoice
    {
        Proposed, // the name the dialog proposes; yes to every question
        GoOn,     // an existing part, going on with it
        Anew      // an existing part, written anew
    };

    struct CAccountState
    {
        std::unique_ptr<CFakeTransferEngine> Engine;
        std::unique_ptr<CFileTransferModel> Model;
        CDownloadFiles::CFiles Record; // the account's settings
        std::set<int> Asked;           // its offers whose dialog is open
        std::string Folder;            // its receive folder, as its settings spell it
        ContactPtr Contact;            // who sends to it
    };

    struct COfferInfo
    {
        int File = 0;
        std::set<int> Candidates; // the files the client may take it for
        std::shared_ptr<CFileTransfer> Transfer; // the receive loop's, also once its row went
        bool Accepted = false;    // answered: it waits in the queue or its bytes flow
        bool Running = false;     // its bytes flow
        bool Ended = false;       // its connection is gone
        bool Chosen = false;      // the user chose to go on with, or write anew, a file that is there
        bool UsersWord = false;   // and nothing knew that file then
        std::string Path;         // what it writes (the file's one spelling; elsewhere once moved)
        std::uint32_t Position = 0;
        bool Requested = false;
        bool Opened = false;      // its run opened the file
        // Unasked: the parts of an earlier run it may be, and the one it goes on with when that one
        // alone may be its file.
        std::set<std::string> Earlier;
        std::string AloneIn;
    };
    struct CPart
    {
        int Origin = 0;        // the file whose bytes it began with
        std::set<int> Known;   // what the client could take that file for
        int Account = 0;       // whose download wrote it
        int Holder = 0;        // the download whose bytes it holds now
        bool Stopped = false;  // the user stopped its download (and did not resume it)
        bool Removed = false;  // the user removed its row, or the program started again while it was stopped
        bool Complete = false;
        // Another file's bytes went on after its own, where nothing the client knew (or the
        // user's word) told them apart: the one mix allowed.
        bool Mixed = false;
        // The user moved the file while it arrived: its run writes it elsewhere than its row says.
        bool Moved = false;
        // Another program wrote it while it arrived: its bytes are to stay as they are now, unless the
        // program ends without a word before its run could tell (nothing tells then).
        bool Foreign = false;
        std::uint32_t Length = 0; // of its file
    };
    struct CRequest
    {
        int File = 0;
        bool Done = false;
        int Row = 0;  // the download whose Resume asked (0: the browser, or left by its download)
        int Era = 0;  // the run of the program it was asked in
    };

    // The first fault counts: what follows may come from it.
    void Fail(const std::string& kind, const std::string& detail)
    {
        if (m_Fault.empty()) {
            m_Fault = kind;
            m_Detail = detail;
        }
    }
    std::string Short(const std::string& path) const
    {
        return path.rfind(m_Folder, 0) == 0 ? path.substr(m_Folder.size() + 1) : path;
    }
    // A file's one spelling, the walk's key: the folder's own, not through its link.
    std::string Canon(const std::string& path) const
    {
        const std::string link = m_Folder + "/link/";
        return path.rfind(link, 0) == 0 ? m_Folder + "/" + path.substr(link.size()) : path;
    }
    // How the account spells a file of the folder: the second one through the link.
    std::string Spell(std::size_t account, const std::string& path) const
    {
        return account == 0 || path.rfind(m_Folder + "/", 0) != 0
                   ? path
                   : m_Accounts[account].Folder + "/" + path.substr(m_Folder.size() + 1);
    }
    static std::size_t AccountOf(int key) { return static_cast<std::size_t>(key / kKeys); }
    static int Local(int key) { return key % kKeys; }
    static int KeyOf(std::size_t account, int id) { return static_cast<int>(account) * kKeys + id; }
    bool AskedFor(int key) const { return m_Accounts[AccountOf(key)].Asked.count(Local(key)) > 0; }
    // The part is the row's: its download's bytes, or the bytes of one whose row it took over (or
    // of an earlier run), of its account.
    bool PartOfRow(const CPart& part, int id) const
    {
        return part.Account == static_cast<int>(AccountOf(id)) &&
               (part.Holder == id || m_Accounts[AccountOf(id)].Model->FindRowById(Local(part.Holder)) < 0);
    }
    CFileTransferModel& Model(int id) { return *m_Accounts[AccountOf(id)].Model; }
    CFakeTransferEngine& Engine(int id) { return *m_Accounts[AccountOf(id)].Engine; }
    std::uint32_t SizeOf(int file) const
    {
        return file == kThird ? kThirdSize : file == kCarols ? kCarolsSize : m_Config.Sizes[file];
    }
    long long FileLength(const std::string& path) const
    {
        struct stat info{};
        return ::stat(path.c_str(), &info) == 0 ? static_cast<long long>(info.st_size) : -1;
    }
    // A download the walk let go writes (or waits to write) the file, `except` aside.
    bool WrittenBy(const std::string& path, int except) const
    {
        return std::any_of(m_Offers.begin(), m_Offers.end(), [&](const auto& entry) {
            return entry.first != except && entry.second.Accepted && !entry.second.Ended &&
                   (Canon(entry.second.Transfer->GetPath()) == path ||
                    (entry.second.Running && entry.second.Path == path));
        });
    }
    // A download writes the file, by whichever of its names (`except` aside).
    bool WrittenByFile(const std::string& path, int except) const
    {
        if (!m_Linked)
            return false;
        const CFileKey key = FileKeyOf(path);
        return std::any_of(m_Offers.begin(), m_Offers.end(), [&](const auto& entry) {
            const COfferInfo& offer = entry.second;
            return entry.first != except && offer.Accepted && !offer.Ended &&
                   (FileKeyOf(offer.Transfer->GetPath()) == key || (offer.Running && FileKeyOf(offer.Path) == key));
        });
    }
    // An upload reads the file, by whichever of its names.
    bool Uploaded(const std::string& path) const
    {
        return std::any_of(m_Uploads.begin(), m_Uploads.end(), [&](const auto& entry) {
            return entry.second == path || (m_Linked && FileKeyOf(entry.second) == FileKeyOf(path));
        });
    }
    // The files the user may choose in the dialog: parts with bytes, and the files of downloads
    // queued, arriving or cut, whether on the disk yet or not, and of uploads.
    std::vector<std::string> Picks() const
    {
        std::set<std::string> picks;
        for (const auto& [path, part] : m_Parts)
            if (!part.Complete && part.Length > 0)
                picks.insert(path);
        for (const auto& [id, offer] : m_Offers) {
            if (!offer.Accepted)
                continue;
            const std::string path = Canon(offer.Transfer->GetPath());
            const auto part = m_Parts.find(path);
            if (part == m_Parts.end() || !part->second.Complete)
                picks.insert(path);
        }
        for (const auto& [id, path] : m_Uploads)
            picks.insert(path);
        picks.erase(std::string());
        return {picks.begin(), picks.end()};
    }
    // What the user may send from the folder: whole files (the complete downloads' and the user's
    // own) and parts no download writes.
    std::vector<std::string> Sendable() const
    {
        std::vector<std::string> files;
        for (const auto& [path, part] : m_Parts)
            if (!part.Removed && !part.Moved && part.Length > 0 && (part.Complete || !WrittenBy(path, 0)))
                files.push_back(path);
        for (const auto& [path, bytes] : m_Users)
            if (!bytes.empty())
                files.push_back(path);
        return files;
    }

    // An account's rows with their statuses.
    std::string RowsOf(std::size_t index) const
    {
        std::string rows;
        for (const CTransferRow& row : m_Accounts[index].Model->GetRows())
            rows += "#" + std::to_string(KeyOf(index, row.m_Id)) + " " + row.GetStatus() + "; ";
        return rows;
    }
    // An event of one account leaves the other's rows as they were.
    void CheckRowsKept()
    {
        for (const auto& [index, before] : m_Untouched)
            if (RowsOf(index) != before)
                Fail("an event of one account changes another account's rows",
                     "before: " + before + " after: " + RowsOf(index));
        m_Untouched.clear();
    }

    // Every regular file in the folder, on its bytes alone: a file of the user's as they left it,
    // or a prefix of exactly one source; a mix only where the walk allowed one.
    void CheckBytes()
    {
        std::error_code ignored;
        std::vector<std::uint8_t> bytes;
        for (const auto& entry : std::filesystem::directory_iterator(m_Folder, ignored)) {
            const std::string path = entry.path().string();
            struct stat info{};
            if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
                continue;
            bytes.assign(static_cast<std::size_t>(info.st_size), 0);
            const int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
            const ssize_t read = file >= 0 ? ::read(file, bytes.data(), bytes.size()) : -1;
            if (file >= 0)
                ::close(file);
            if (read != static_cast<ssize_t>(bytes.size())) {
                Fail("the test cannot read a file", Short(path));
                continue;
            }
            if (const auto user = m_Users.find(path); user != m_Users.end()) {
                if (bytes != user->second)
                    Fail("a file of the user's is not as they left it", Short(path));
                continue;
            }
            if (bytes.empty())
                continue;
            int source = -1;
            for (int candidate = 0; candidate < kSources; ++candidate)
                if (SourceByte(candidate, 0) == bytes[0])
                    source = candidate;
            bool prefix = source >= 0 && bytes.size() <= SizeOf(source);
            for (std::uint32_t at = 0; prefix && at < bytes.size(); ++at)
                prefix = bytes[at] == SourceByte(source, at);
            if (!prefix && !IsMixAllowed(path))
                Fail("a file holds a mix", Short(path) + " begins as " + (source >= 0 ? kYears[source] : "nobody's"));
        }
    }

    // A mix the walk allowed in the file, under whichever of its names.
    bool IsMixAllowed(const std::string& path) const
    {
        if (const auto part = m_Parts.find(path); part != m_Parts.end())
            return part->second.Mixed;
        const CFileKey key = FileKeyOf(path);
        return std::any_of(m_Parts.begin(), m_Parts.end(), [&](const auto& entry) {
            return entry.second.Mixed && FileKeyOf(entry.first) == key;
        });
    }
    static long long Links(const std::string& path)
    {
        struct stat info{};
        return ::lstat(path.c_str(), &info) == 0 ? static_cast<long long>(info.st_nlink) : 0;
    }

    // The user puts a file of their own at the path: a new file (renamed into place), as long as
    // bob's 2019.
    void PutUsersFile(const std::string& path)
    {
        m_Written = true;
        std::vector<std::uint8_t>& bytes = m_Users[path];
        bytes.resize(SizeOf(0));
        const long long length = FileLength(path);
        if (length > 0)
            bytes.resize(static_cast<std::size_t>(length));
        for (std::uint32_t at = 0; at < bytes.size(); ++at)
            bytes[at] = UserByte(m_UserFiles, at);
        ++m_UserFiles;
        // The file's other names keep what it holds now: the user replaces this name only.
        if (Links(path) > 1)
            KeepAsUsers(path, false);
        const std::string temporary = m_Folder + "/.users-file";
        const int file = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (file < 0 || ::write(file, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()) ||
            ::close(file) != 0 || ::rename(temporary.c_str(), path.c_str()) != 0)
            Fail("the test cannot put a file", Short(path));
        // What was there is gone: no part of anybody's.
        m_Parts.erase(path);
    }

    // The program ended without a word; the user deleted the file at the path and saved one of
    // their own there, which the file system gave the very inode the old one had (made so by hand
    // in the record: tmpfs hands out inodes anew).
    void PutInFreedInode(const std::string& path)
    {
        PutUsersFile(path);
        const std::optional<CFileIdentity> mine = ReadFileIdentity(path);
        for (std::size_t index = 0; index < m_Accounts.size(); ++index)
            for (CDownloadFiles::CFile& entry : m_Accounts[index].Record)
                if (mine && Canon(entry.m_Path) == path) {
                    entry.m_Identity.m_Device = mine->m_Device;
                    entry.m_Identity.m_Inode = mine->m_Inode;
                }
    }
    // Another program appends bytes of its own to the file a download writes: from now on the file
    // is nobody's part, and its bytes are to stay as they are.
    void WriteForeign(int id)
    {
        m_Written = true;
        const std::string& path = m_Offers[id].Path;
        const std::string foreign(kChunk, static_cast<char>(0xEE));
        const int file = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
        if (file < 0 || ::write(file, foreign.data(), foreign.size()) != static_cast<ssize_t>(foreign.size()))
            Fail("the test cannot write a file", Short(path));
        if (file >= 0)
            ::close(file);
        KeepAsUsers(path, false);
        m_Parts[path].Foreign = true;
    }
    // The user gave their file to a download: under each of its names, it is the download's now.
    void GiveUsersFile(const std::string& path)
    {
        const CFileKey key = FileKeyOf(path);
        for (auto user = m_Users.begin(); user != m_Users.end();)
            user = user->first == path || FileKeyOf(user->first) == key ? m_Users.erase(user) : std::next(user);
    }
    // The file's bytes now are to stay, under each of its names (`part`: no download's part any
    // more).
    void KeepAsUsers(const std::string& path, bool part = true)
    {
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(std::max(FileLength(path), 0LL)), 0);
        const int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (file < 0 || ::read(file, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
            Fail("the test cannot read a file", Short(path));
        if (file >= 0)
            ::close(file);
        const CFileKey key = FileKeyOf(path);
        std::error_code ignored;
        for (const auto& entry : std::filesystem::directory_iterator(m_Folder, ignored))
            if (entry.path().string() == path || FileKeyOf(entry.path().string()) == key)
                m_Users[entry.path().string()] = bytes;
        m_Users[path] = bytes;
        if (part)
            m_Parts.erase(path);
    }
    // The user moves the file a download writes to another name (as when its folder is moved): the
    // run goes on writing it there, where its row does not look.
    void MoveAway(int id)
    {
        COfferInfo& offer = m_Offers[id];
        const std::string moved = m_Folder + "/moved-" + std::to_string(++m_OtherFiles) + ".pdf";
        if (::rename(offer.Path.c_str(), moved.c_str()) != 0)
            Fail("the test cannot move a file", Short(offer.Path));
        CPart part = m_Parts[offer.Path];
        part.Moved = true;
        m_Parts.erase(offer.Path);
        m_Parts[moved] = part;
        offer.Path = moved;
    }
    // The user gives a part a second name: a file with two names is nobody's part, and both names
    // are to stay as they are.
    void Link(const std::string& path)
    {
        m_Written = true;
        const std::string second = m_Folder + "/second-" + std::to_string(++m_OtherFiles) + ".pdf";
        if (::link(path.c_str(), second.c_str()) != 0)
            Fail("the test cannot link a file", Short(path));
        m_Linked = true;
        KeepAsUsers(path);
    }

    void Upload(const std::string& path)
    {
        int id = 0;
        if (m_Accounts[1].Model->OfferFile(m_Accounts[1].Contact, Spell(1, path), "", false, &id) !=
            CFileTransferModel::EOfferResult::Offered)
            Fail("an upload is not made", Short(path));
        else
            m_Uploads[KeyOf(1, id)] = path;
    }
    void UploadEnds(int id)
    {
        m_Uploads.erase(id);
        CFakeTransferEngine& engine = Engine(id);
        if (!engine.TakeEnd(Local(id), CFakeTransferEngine::EEnd::Complete))
            return;
        engine.Delivered(Local(id));
        Model(id).OnComplete(Local(id));
    }

    void MakeModels()
    {
        m_Files = std::make_unique<CDownloadFiles>();
        for (std::size_t index = 0; index < m_Accounts.size(); ++index) {
            CAccountState& account = m_Accounts[index];
            CTransferModelEnvironment environment;
            environment.m_Now = [] { return std::int64_t{kWhen}; };
            environment.m_Milliseconds = [this] { return m_Milliseconds; };
            environment.m_MakeTimer = [this](std::function<void()> fire) {
                return std::make_unique<CFakeChatTimer>(m_Timers, std::move(fire));
            };
            environment.m_Settings = [this] {
                // No receive folder for Open Folder: the buttons, read at every step, then look at no disk.
                CTransferSettings settings;
                settings.m_MaxDownloads = m_Config.OneAtATime ? 1 : 0;
                return settings;
            };
            environment.m_ResumeAnswerMilliseconds = kAnswerBound;
            environment.m_ShowError = [this](const std::string& caption, const std::string& text) {
                Fail("an error box", caption + ": " + text);
            };
            environment.m_AskIncoming = [&account](int id) { account.Asked.insert(id); };
            environment.m_CloseIncoming = [&account](int id) { account.Asked.erase(id); };
            environment.m_RequestFile = [this, index](const ContactPtr&, const std::string& path) {
                if (index == 0)
                    m_Sent.push_back(path);
            };
            environment.m_LoadParts = [&account] { return account.Record; };
            environment.m_SaveParts = [&account](const CDownloadFiles::CFiles& record) { account.Record = record; };
            account.Model = std::make_unique<CFileTransferModel>(*account.Engine, std::move(environment), *m_Files);
        }
    }

    int Pending(int file) const
    {
        for (std::size_t i = 0; i < m_Requests.size(); ++i)
            if (m_Requests[i].File == file && !m_Requests[i].Done)
                return static_cast<int>(i);
        return -1;
    }
    bool AnswerTimerRunning() const
    {
        return std::any_of(m_Timers.m_Live.begin(), m_Timers.m_Live.end(),
                           [](CFakeChatTimer* timer) { return timer->IsRunning(); });
    }

    // The shared-files browser's Request.
    void Ask(int file)
    {
        m_Accounts[0].Model->RememberRequestedFile(kBobId, kNames[file], kOwnerPaths[file]);
        Asked(file);
    }
    // Bob has a request of the file (from the browser or a Resume).
    void Asked(int file, int row = 0)
    {
        ++m_Time;
        m_Requests.push_back({file, false, row, m_Era});
        m_Knowledge.Asked(file, m_Time);
    }
    // The download no longer takes the answers to its Resume's requests (stopped or removed).
    void LeaveRequests(int row)
    {
        for (CRequest& request : m_Requests)
            if (request.Row == row)
                request.Row = 0;
    }
    void Answer(int file)
    {
        const std::string resumed = ResumedPart(file);
        m_Requests[static_cast<std::size_t>(Pending(file))].Done = true;
        Offer(file, true, resumed);
    }

    // A part a download of the file may go on with: of the account, the file's name and size, with
    // bytes and not whole, unchanged since its run (not moved, stopped, removed, given up, nor
    // nobody's), nobody writes or sends it; `holder` the row whose part it is (0: a part of an earlier
    // run, whose row is gone).
    bool IsOwnPart(const std::string& path, std::size_t index, int holder, int file) const
    {
        const auto found = m_Parts.find(path);
        if (found == m_Parts.end())
            return false;
        const CPart& part = found->second;
        // A part of an earlier run: its download's row is gone and no download row shows its file.
        const std::vector<CTransferRow>& rows = m_Accounts[index].Model->GetRows();
        const bool rowGone = m_Accounts[index].Model->FindRowById(Local(part.Holder)) < 0 &&
                             std::none_of(rows.begin(), rows.end(), [&](const CTransferRow& row) {
                                 return !row.m_Outgoing && Canon(row.m_Transfer->GetPath()) == path;
                             });
        return part.Account == static_cast<int>(index) && !part.Removed && !part.Complete && !part.Moved &&
               !part.Stopped && part.Length > 0 && part.Length < SizeOf(file) &&
               kNames[part.Origin] == std::string(kNames[file]) && SizeOf(part.Origin) == SizeOf(file) &&
               (holder == 0 ? rowGone : part.Holder == holder) && !WrittenBy(path, 0) && !Uploaded(path) &&
               m_Users.count(path) == 0 && Links(path) == 1;
    }
    // The parts of an earlier run that an unasked offer of the file may be.
    std::vector<std::string> EarlierParts(std::size_t index, int file) const
    {
        std::vector<std::string> parts;
        for (const auto& [path, part] : m_Parts)
            if (IsOwnPart(path, index, 0, file))
                parts.push_back(path);
        return parts;
    }
    // The part the answer of the file goes on with as the answer to a Resume: the one request that
    // waits is a Resume's of this run, and that download's row is cut with its part as it left it.
    // Empty: none such.
    std::string ResumedPart(int file) const
    {
        std::size_t waiting = 0;
        int count = 0;
        for (std::size_t i = 0; i < m_Requests.size(); ++i)
            if (!m_Requests[i].Done) {
                ++count;
                waiting = i;
            }
        if (count != 1 || m_Requests[waiting].File != file || m_Requests[waiting].Row == 0 ||
            m_Requests[waiting].Era != m_Era)
            return std::string();
        const int row = m_Requests[waiting].Row;
        const auto offer = m_Offers.find(row);
        if (offer == m_Offers.end() || m_Accounts[0].Model->FindRowById(Local(row)) < 0 ||
            SizeOf(offer->second.File) != SizeOf(file))
            return std::string();
        const std::string path = Canon(offer->second.Transfer->GetPath());
        return IsOwnPart(path, 0, row, file) ? path : std::string();
    }
    void Refuse(int file)
    {
        ++m_Time;
        m_Requests[static_cast<std::size_t>(Pending(file))].Done = true;
        m_Knowledge.Refused(file, m_Time);
        m_Accounts[0].Model->OnFileRequestRefused(kBobId, kOwnerPaths[file]);
    }
    void PassMinute()
    {
        m_Milliseconds += kAnswerBound;
        const std::vector<CFakeChatTimer*> timers = m_Timers.m_Live;
        for (CFakeChatTimer* timer : timers)
            timer->Fire();
    }

    // What the rules of a repeated offer say of an unasked offer of the file before it comes:
    // it goes on with the part of a cut row of its own (the same file sent again), or it is refused
    // (a canceled name). Neither: nothing is said.
    enum class ERepeated
    {
        Free,
        GoesOn,
        Refused
    };
    ERepeated RepeatedRule(std::size_t account, int file) const
    {
        bool canceled = false;
        for (const CTransferRow& row : m_Accounts[account].Model->GetRows()) {
            if (row.m_Outgoing || row.m_Transfer->m_Header.m_FileName != kNames[file])
                continue;
            canceled = canceled || (row.GetStatus() == TransferStatus::Canceled && row.m_Stopped);
            const std::string& status = row.GetStatus();
            const bool cut = !row.m_Live && !row.m_Stopped &&
                             (status == TransferStatus::Disconnected || status == TransferStatus::Resuming ||
                              status == TransferStatus::Canceled);
            const std::string path = Canon(row.m_Transfer->GetPath());
            // Its bytes: a part the user gave up (wrote anew) or put a file of their own in place of
            // is no row's.
            const auto part = m_Parts.find(path);
            if (part == m_Parts.end() || part->second.Removed || !PartOfRow(part->second, KeyOf(account, row.m_Id)))
                continue;
            const long long length = part->second.Length;
            if (cut && row.m_Transfer->m_Header.m_FileSize == SizeOf(file) && length > 0 &&
                length < static_cast<long long>(SizeOf(file)) && !WrittenBy(path, KeyOf(account, row.m_Id)) &&
                !Uploaded(path) && !part->second.Moved && !part->second.Foreign && Links(path) == 1)
                return ERepeated::GoesOn;
        }
        return canceled ? ERepeated::Refused : ERepeated::Free;
    }

    // `resumed`: the part the answer of a Resume goes on with (ResumedPart).
    void Offer(int file, bool requested, const std::string& resumed = std::string())
    {
        ++m_Time;
        if (file == kThird)
            m_ThirdSent = true;
        const std::size_t index = file == kCarols ? 1 : 0;
        CAccountState& account = m_Accounts[index];
        const ERepeated rule = requested || file == kThird ? ERepeated::Free : RepeatedRule(index, file);
        const std::uint32_t size = SizeOf(file);
        const int local = account.Engine->Incoming(account.Contact, kNames[file], size);
        const int id = KeyOf(index, local);
        CFileTransfer& transfer = *account.Engine->GetTransfer(local);
        transfer.m_Requested = requested;
        COfferInfo& offer = m_Offers[id];
        offer.File = file;
        offer.Requested = requested;
        offer.Transfer = account.Engine->GetTransfer(local);
        // Unasked, where no row's rule says what it is: it goes on with a part of an earlier run
        // only when that part alone may be its file.
        if (!requested && file != kThird) {
            const std::vector<std::string> earlier = EarlierParts(index, file);
            offer.Earlier.insert(earlier.begin(), earlier.end());
            if (earlier.size() == 1 && rule == ERepeated::Free)
                offer.AloneIn = earlier.front();
        }
        if (file == kThird || file == kCarols) {
            offer.Candidates = {file};
        } else if (requested) {
            m_Knowledge.Answered(m_Time);
            offer.Candidates = m_Knowledge.LastCandidates();
        } else {
            // Unasked, it may be either: the client knows no file's size before it arrives.
            offer.Candidates = {0, 1};
        }
        const std::string name = "#" + std::to_string(id);
        if (m_Config.Automatic) {
            // The receive loop chooses the file, tells the manager and waits for its mark.
            transfer.SetPath(ChooseAutomaticReceipt(account.Folder, kNames[file], m_Local));
            transfer.m_ResumeOffset = 0;
            transfer.m_Decision = CFileTransfer::DecisionAccepted;
            account.Model->OnStarting(local);
            if (!transfer.m_Started) {
                Fail("a receive loop waits for a mark that never comes", name);
                return;
            }
        } else {
            account.Model->OnIncoming(local);
            if (account.Asked.count(local) == 0 && transfer.m_Decision == CFileTransfer::DecisionUndecided) {
                Fail("an offer waits for an answer nobody is asked for", name);
                return;
            }
        }
        const bool declined = transfer.m_Decision == CFileTransfer::DecisionDeclined;
        const bool goesOn = transfer.m_Decision == CFileTransfer::DecisionAccepted && account.Asked.count(local) == 0 &&
                            transfer.m_ResumeOffset > 0;
        if (rule == ERepeated::GoesOn && !goesOn)
            Fail("the same file sent again while its row is cut does not go on", name + " (" + kYears[file] + ")");
        if (rule == ERepeated::Refused && !declined)
            Fail("an unasked offer of a name the user canceled is not refused", name + " (" + kYears[file] + ")");
        const auto goesOnIn = [&](const std::string& path) {
            return goesOn && Canon(transfer.GetPath()) == path && transfer.m_ResumeOffset == m_Parts.at(path).Length;
        };
        if (!resumed.empty() && !goesOnIn(resumed))
            Fail("a Resume's answer does not go on with its part", name + " (" + kYears[file] + "), " + Short(resumed));
        if (!offer.AloneIn.empty() && m_Config.Automatic && !goesOnIn(offer.AloneIn))
            Fail("an unasked offer does not go on with the one part of an earlier run that may be its file",
                 name + " (" + kYears[file] + "), " + Short(offer.AloneIn));
        if (!offer.AloneIn.empty() && !m_Config.Automatic && account.Asked.count(local) > 0 &&
            Short(offer.AloneIn) == kNames[file] && m_Parts.at(offer.AloneIn).Length % 1024 == 0) {
            // The dialog proposes the part and asks whether to go on with it.
            const CFileTransferModel::CSaveCheck check =
                account.Model->CheckSaveFile(local, Spell(index, offer.AloneIn));
            if (account.Model->ProposeSaveName(local, account.Folder) != kNames[file] ||
                check.m_Kind != CFileTransferModel::CSaveCheck::EKind::Free ||
                check.m_Existing != EExistingFile::AskResume)
                Fail("the dialog does not offer to go on with the one part of an earlier run that may be the "
                     "offer's own",
                     name + " (" + kYears[file] + "), " + Short(offer.AloneIn));
        }
        if (account.Asked.count(local) > 0)
            return;
        if (declined) {
            if (requested)
                CheckRefusal(id);
            End(id, CFakeTransferEngine::EEnd::Disconnected);
            return;
        }
        CheckGiven(id);
        offer.Accepted = true;
    }

    // A file given to a download: nobody else's to write or read.
    void CheckGiven(int id)
    {
        const std::string path = Canon(m_Offers[id].Transfer->GetPath());
        const std::string name = "#" + std::to_string(id) + " (" + kYears[m_Offers[id].File] + ")";
        if (WrittenBy(path, id))
            Fail("a download is given a file another download holds", name + ": " + Short(path));
        if (Uploaded(path))
            Fail("a download is given a file an upload reads", name + ": " + Short(path));
    }

    // A requested file refused without a word: only while a live row may bring that very file, or
    // a complete one has it.
    void CheckRefusal(int id)
    {
        const COfferInfo& offer = m_Offers[id];
        for (const CTransferRow& row : Model(id).GetRows()) {
            const auto other = m_Offers.find(KeyOf(AccountOf(id), row.m_Id));
            if (other != m_Offers.end() && other->first != id &&
                (row.m_Live || row.GetStatus() == TransferStatus::Complete) &&
                SizeOf(other->second.File) == SizeOf(offer.File) &&
                (other->second.File == offer.File || Meet(other->second.Candidates, offer.Candidates)))
                return;
        }
        Fail("a requested file's answer is refused unasked",
             "#" + std::to_string(id) + " (" + kYears[offer.File] + "), though no row brings it");
    }

    // The receive loops whose turn has come begin to write (once accepted, each waits while the
    // local queue holds it).
    void Pump()
    {
        std::vector<int> ready;
        for (auto& [id, offer] : m_Offers) {
            if (!offer.Accepted || offer.Running || offer.Ended || offer.Transfer->m_QueuedHere)
                continue;
            // Asked about again as its turn came: it waits for the user's new answer.
            if (offer.Transfer->m_Decision != CFileTransfer::DecisionAccepted) {
                if (!AskedFor(id))
                    Fail("a download waits for an answer nobody is asked for", "#" + std::to_string(id));
                offer.Accepted = false;
                continue;
            }
            ready.push_back(id);
        }
        for (int id : ready)
            StartData(id);
    }

    // Whether the file at `spelled` is what the download was given, as the receive loop opens it:
    // the very part it goes on with; where it writes anew, the very file the user agreed to, or
    // nothing at all for a file it makes (always, for a file the manager chose).
    bool IsGivenFile(const CFileTransfer& transfer, const std::string& spelled) const
    {
        const CFileIdentity agreed = transfer.GetAgreedFile();
        if (transfer.m_ResumeOffset > 0) {
            if (m_Config.Automatic)
                return IsUnchangedPart(spelled, agreed);
            const std::optional<CFileIdentity> now = ReadFileIdentity(spelled);
            return now && agreed.IsUnchanged(*now);
        }
        struct stat info{};
        if (m_Config.Automatic || !agreed.IsKnown())
            return ::lstat(spelled.c_str(), &info) != 0;
        const std::optional<CFileIdentity> now = ReadFileIdentity(spelled);
        return now && agreed.IsSameFile(*now);
    }

    // The receive loop begins to write where the record says, only in the file it was given (the
    // receiver's own check, after which its run fails). The manager sends it nowhere else: every
    // change the walk makes on the disk happens between events, where the manager looks.
    void StartData(int id)
    {
        COfferInfo& offer = m_Offers[id];
        CFileTransfer& transfer = *offer.Transfer;
        const std::string spelled = transfer.GetPath();
        const std::string path = Canon(spelled);
        const std::uint32_t offset = transfer.m_ResumeOffset;
        const std::string name = "#" + std::to_string(id) + " (" + kYears[offer.File] + ")";
        if (path.empty() || path[0] != '/') {
            Fail("an accepted offer has no file to write", name + ": '" + path + "'");
            return;
        }
        m_Written = true;
        if (!IsGivenFile(transfer, spelled)) {
            Fail("the manager sends a download onto a file that is not the one it was given",
                 name + (offset > 0 ? " at " + std::to_string(offset) : std::string(" anew")) + " in " + Short(path));
            End(id, CFakeTransferEngine::EEnd::Disconnected);
            return;
        }
        for (const auto& [other, info] : m_Offers)
            if (other != id && info.Running && info.Path == path)
                Fail("two downloads write one file", name + " and #" + std::to_string(other) + ", " + Short(path));
        const long long length = FileLength(path);
        if (offset == 0) {
            // The receive loop creates a file of its own choice anew; the user may write anew what
            // the dialog asked about, and an empty file.
            if (m_Config.Automatic ? length >= 0 : length > 0 && !offer.Chosen)
                Fail("a new file is written over another", name + " over " + Short(path));
            if (m_Users.count(path) > 0 && !offer.Chosen)
                Fail("a download writes over a file of the user's", name + " over " + Short(path));
            CPart& part = m_Parts[path];
            part = CPart();
            part.Origin = offer.File;
            part.Known = offer.Candidates;
            part.Account = static_cast<int>(AccountOf(id));
            part.Holder = id;
            GiveUsersFile(path);
            FileTransferTest::WriteTestFile(path, 0);
        } else {
            if (m_Users.count(path) > 0 && !offer.UsersWord)
                Fail("a download goes on with a file of the user's", name + " in " + Short(path));
            const auto found = m_Parts.find(path);
            if (length < 0 || found == m_Parts.end() || static_cast<std::uint64_t>(length) < offset) {
                Fail("a download goes on with a part that is not there",
                     name + " at " + std::to_string(offset) + " in " + Short(path));
                return;
            }
            CPart& part = found->second;
            // A part nothing knew that the user chose to go on with is the user's word.
            const bool usersWord = offer.UsersWord;
            if (part.Complete && !usersWord)
                Fail("a complete file is written again", name + " onto " + Short(path));
            if (!offer.Chosen && offer.Earlier.count(path) > 0 && path != offer.AloneIn)
                Fail("an unasked offer goes on with one of several parts of an earlier run",
                     name + " in " + Short(path) + " of " + std::to_string(offer.Earlier.size()));
            if (usersWord)
                ; // the dialog asked, and the part became this file
            else if (SizeOf(part.Origin) != SizeOf(offer.File) || kNames[part.Origin] != std::string(kNames[offer.File]))
                Fail("another file's bytes go onto a part", std::string(kYears[offer.File]) + "'s onto " +
                                                                kYears[part.Origin] + "'s " + Short(path) +
                                                                " of another size");
            else if (part.Origin != offer.File && !Meet(part.Known, offer.Candidates))
                Fail("another file's bytes go onto a part",
                     std::string(kYears[offer.File]) + "'s onto " + kYears[part.Origin] + "'s " + Short(path) +
                         " (the client knew " + Join(offer.Candidates) + " from " + Join(part.Known) + ")");
            else if (part.Origin != offer.File)
                part.Mixed = true; // nothing tells the two apart
            if ((part.Stopped || part.Removed) && !offer.Chosen)
                Fail("a download the user stopped or removed goes on by itself", name + " with " + Short(path));
            part.Stopped = false;
            part.Removed = false;
            part.Complete = false;
            part.Holder = id;
            if (::truncate(path.c_str(), static_cast<off_t>(offset)) != 0)
                Fail("the test cannot cut a file", Short(path));
            part.Length = offset;
        }
        offer.Running = true;
        offer.Opened = true;
        offer.Path = path;
        offer.Position = offset;
        transfer.m_StartOffset = offset;
        transfer.m_Position = offset;
        transfer.m_StartTime = static_cast<std::int32_t>(kWhen);
        Engine(id).Opened(Local(id));
        Model(id).OnQueued(Local(id));
    }

    // The offer's own bytes come after what its file holds.
    void Flow(int id, std::uint32_t bytes)
    {
        COfferInfo& offer = m_Offers[id];
        // As the receive loop: another program wrote the file, and the run stops.
        if (FileLength(offer.Path) != static_cast<long long>(offer.Position)) {
            End(id, CFakeTransferEngine::EEnd::Disconnected);
            return;
        }
        const std::uint32_t size = SizeOf(offer.File);
        const std::uint32_t end = offer.Position + std::min(bytes, size - offer.Position);
        m_Written = true;
        std::vector<std::uint8_t> block(end - offer.Position);
        for (std::uint32_t at = offer.Position; at < end; ++at)
            block[at - offer.Position] = SourceByte(offer.File, at);
        const int file = ::open(offer.Path.c_str(), O_WRONLY | O_CLOEXEC);
        if (file < 0 ||
            ::pwrite(file, block.data(), block.size(), offer.Position) != static_cast<ssize_t>(block.size()))
            Fail("the test cannot write a file", Short(offer.Path));
        if (file >= 0)
            ::close(file);
        m_Parts[offer.Path].Length = end;
        offer.Position = end;
        offer.Transfer->m_Position = end;
        Model(id).OnProgress(Local(id));
        if (end == size) {
            // Complete only where its row says: the file was not moved away meanwhile.
            const bool there = Canon(offer.Transfer->GetPath()) == offer.Path;
            if (there)
                m_Parts[offer.Path].Complete = true;
            End(id, there ? CFakeTransferEngine::EEnd::Complete : CFakeTransferEngine::EEnd::Disconnected);
        }
    }

    void Cut(int id) { End(id, CFakeTransferEngine::EEnd::Disconnected); }

    // The run's bytes stopped (the program quits): it tells where, as the receive loop does. A file
    // another program wrote is no part of its own.
    void SettleRun(int id)
    {
        const COfferInfo& offer = m_Offers[id];
        CFileTransfer& transfer = *offer.Transfer;
        const CFileIdentity written = transfer.GetFileIdentity();
        if (!written.IsKnown())
            return;
        if (FileLength(offer.Path) != static_cast<long long>(offer.Position)) {
            transfer.SetFileIdentity(CFileIdentity(), true);
            return;
        }
        const std::optional<CFileIdentity> now = ReadFileIdentity(transfer.GetPath());
        transfer.SetFileIdentity(now && now->IsSameFile(written) ? *now : written, true);
    }

    // The engine reports the run's end.
    void End(int id, CFakeTransferEngine::EEnd end)
    {
        COfferInfo& offer = m_Offers[id];
        const bool ran = offer.Opened && !offer.Ended;
        offer.Ended = true;
        offer.Running = false;
        CFakeTransferEngine& engine = Engine(id);
        if (CFakeTransferEngine::CEntry* entry = engine.Find(Local(id)))
            entry->m_Connected = false;
        const bool taken = engine.TakeEnd(Local(id), end);
        if (ran) {
            if (FileLength(offer.Path) != static_cast<long long>(offer.Position))
                offer.Transfer->SetFileIdentity(CFileIdentity(), true);
            // A file moved away while it arrived is the user's wherever it went; one another program
            // wrote is that program's.
            const auto part = m_Parts.find(offer.Path);
            if (part != m_Parts.end() && part->second.Moved)
                KeepAsUsers(offer.Path);
            else if (part != m_Parts.end() && part->second.Foreign)
                m_Parts.erase(part);
        }
        if (!taken)
            return;
        engine.Delivered(Local(id));
        if (end == CFakeTransferEngine::EEnd::Complete)
            Model(id).OnComplete(Local(id));
        else
            Model(id).OnDisconnected(Local(id));
    }

    // The user accepts the offer in its dialog: the proposed name in the folder, or an existing part.
    void Accept(int id, EChoice choice, const std::string& chosenPath)
    {
        COfferInfo& offer = m_Offers[id];
        const std::size_t index = AccountOf(id);
        CAccountState& account = m_Accounts[index];
        const std::string spelled =
            choice == EChoice::Proposed
                ? JoinReceivePath(account.Folder, account.Model->ProposeSaveName(Local(id), account.Folder))
                : chosenPath;
        const std::string path = Canon(spelled);
        const CFileTransferModel::CSaveCheck check = account.Model->CheckSaveFile(Local(id), spelled);
        const std::string name = "#" + std::to_string(id) + " (" + kYears[offer.File] + ")";
        using EKind = CFileTransferModel::CSaveCheck::EKind;
        if (check.m_Kind != EKind::Free) {
            if (choice == EChoice::Proposed)
                Fail("the dialog proposes a file another download holds", name + ": " + Short(path));
            CheckDialogRefusal(id, path, check.m_Kind);
            return; // the user is told and chooses again: the dialog stays
        }
        CheckDialogFree(id, path);
        std::uint32_t offset = 0;
        offer.Chosen = check.m_Existing == EExistingFile::AskResume || check.m_Existing == EExistingFile::AskOverwrite;
        if (check.m_Existing == EExistingFile::AskResume && choice != EChoice::Anew)
            offset = check.m_Length;
        if (check.m_Existing == EExistingFile::Unwritable) {
            Fail("the test's file cannot be written", Short(path));
            return;
        }
        if (offer.Chosen && m_Users.count(path) > 0) {
            // The user gives their own file to the download: written anew once its run begins, or
            // the user's word that it begins this file.
            if (offset > 0) {
                GiveUsersFile(path);
                CPart& taken = m_Parts[path];
                taken = CPart();
                taken.Origin = offer.File;
                taken.Known = offer.Candidates;
                taken.Account = static_cast<int>(index);
                taken.Length = offset;
                taken.Mixed = true;
                offer.UsersWord = true;
            }
        } else if (const auto chosen = m_Parts.find(path); offer.Chosen && chosen != m_Parts.end()) {
            CPart& taken = chosen->second;
            if (offset > 0) {
                // The part is this download's from now on; one nothing knew is the file the user
                // says it is.
                offer.UsersWord = taken.Removed || Links(path) != 1;
                if (offer.UsersWord) {
                    taken.Mixed = taken.Mixed || taken.Origin != offer.File;
                    taken.Origin = offer.File;
                    taken.Known = offer.Candidates;
                    taken.Account = static_cast<int>(index);
                }
                taken.Stopped = false;
                taken.Removed = false;
            } else {
                // Its bytes are to go: the user gave them up.
                taken.Removed = true;
            }
        }
        CFileTransfer& transfer = *offer.Transfer;
        transfer.SetPath(spelled);
        // As the dialog: the file there is the only one written (gone on with, or anew).
        transfer.SetAgreedFile(check.m_Identity);
        transfer.m_ResumeOffset = offset;
        transfer.m_Decision = CFileTransfer::DecisionAccepted;
        // An accept ends only its own account's ended rows of that very file.
        std::set<int> before;
        std::set<int> mayEnd;
        for (const CTransferRow& row : account.Model->GetRows()) {
            before.insert(row.m_Id);
            if (row.m_Id != Local(id) && !row.m_Outgoing && IsEndedStatus(row.GetStatus()) &&
                Canon(row.m_Transfer->GetPath()) == path)
                mayEnd.insert(row.m_Id);
        }
        account.Asked.erase(Local(id));
        account.Model->OnAccepted(Local(id));
        for (const CTransferRow& row : account.Model->GetRows())
            before.erase(row.m_Id);
        for (const int ended : before)
            if (mayEnd.count(ended) == 0)
                Fail("an accept ends a row it must not", name + " ended #" + std::to_string(KeyOf(index, ended)));
        CheckGiven(id);
        offer.Accepted = true;
    }

    // The dialog lets the offer take a file: none another download may still write, nor one an
    // upload reads, nor a part of another account's, contact's or file's download.
    void CheckDialogFree(int id, const std::string& path)
    {
        const COfferInfo& offer = m_Offers[id];
        const std::string name = "#" + std::to_string(id) + " (" + kYears[offer.File] + ")";
        if (WrittenBy(path, id))
            Fail("the dialog gives away a file another download holds", name + ": " + Short(path));
        if (Uploaded(path))
            Fail("the dialog gives away a file an upload reads", name + ": " + Short(path));
        const auto part = m_Parts.find(path);
        if (part == m_Parts.end() || part->second.Removed || part->second.Complete || part->second.Length == 0 ||
            Links(path) != 1)
            return;
        const CPart& held = part->second;
        if (held.Account != static_cast<int>(AccountOf(id)) || SizeOf(held.Origin) != SizeOf(offer.File) ||
            kNames[held.Origin] != std::string(kNames[offer.File]) ||
            (held.Origin == kCarols) != (offer.File == kCarols))
            Fail("the dialog gives away another download's part",
                 name + ": " + Short(path) + " (" + kYears[held.Origin] + ")");
    }

    // The dialog refuses a file: only one that another download may still write, an upload reads,
    // or that holds another download's part; never a part nothing knows, nor one the same file
    // sent again may go on with.
    void CheckDialogRefusal(int id, const std::string& path, CFileTransferModel::CSaveCheck::EKind kind)
    {
        const COfferInfo& offer = m_Offers[id];
        const std::string name = "#" + std::to_string(id) + " (" + kYears[offer.File] + ")";
        const bool written = WrittenBy(path, id) || WrittenByFile(path, id);
        if (kind == CFileTransferModel::CSaveCheck::EKind::Receiving) {
            if (!written)
                Fail("the dialog refuses a file as written by another download", name + ": " + Short(path));
            return;
        }
        if (kind == CFileTransferModel::CSaveCheck::EKind::Sending) {
            if (!Uploaded(path))
                Fail("the dialog refuses a file as read by an upload", name + ": " + Short(path));
            return;
        }
        const auto part = m_Parts.find(path);
        if (written || Uploaded(path) || part == m_Parts.end())
            return;
        const bool sentAgain = !offer.Transfer->m_Requested && SizeOf(part->second.Origin) == SizeOf(offer.File) &&
                               kNames[part->second.Origin] == std::string(kNames[offer.File]) &&
                               part->second.Account == static_cast<int>(AccountOf(id)) &&
                               (part->second.Origin == kCarols) == (offer.File == kCarols);
        if (part->second.Removed || sentAgain)
            Fail("the dialog refuses a part that may be the offer's own", name + ": " + Short(path));
    }

    void Decline(int id)
    {
        CFileTransfer& transfer = *m_Offers[id].Transfer;
        transfer.m_Decision = CFileTransfer::DecisionDeclined;
        transfer.m_Resumable = false;
        m_Accounts[AccountOf(id)].Asked.erase(Local(id));
        Model(id).OnRefused(Local(id));
        End(id, CFakeTransferEngine::EEnd::Disconnected);
    }

    // The user's commands: the row selected, its button pressed.
    void Resume(int id)
    {
        CFileTransferModel& model = Model(id);
        model.Select(model.FindRowById(Local(id)));
        const std::string path = Canon(model.GetSelectedRow()->m_Transfer->GetPath());
        m_Sent.clear();
        model.PauseOrResume();
        auto part = m_Parts.find(path);
        if (part != m_Parts.end() && !PartOfRow(part->second, id))
            part = m_Parts.end();
        if (part != m_Parts.end())
            part->second.Stopped = false;
        // An empty file holds nobody's bytes, and bytes the user gave up are nobody's: the row's
        // own offer says what it is.
        if (part != m_Parts.end() && (part->second.Length == 0 || part->second.Removed))
            part = m_Parts.end();
        const std::set<int>* known = part != m_Parts.end() ? &part->second.Known : nullptr;
        const int origin = part != m_Parts.end() ? part->second.Origin : m_Offers[id].File;
        if (!known)
            known = &m_Offers[id].Candidates;
        for (const std::string& sent : m_Sent) {
            const int file = sent == kOwnerPaths[0] ? 0 : 1;
            if (file != origin && known->count(file) == 0)
                Fail("Resume asks for another file than its part holds",
                     "#" + std::to_string(id) + " asks for " + kYears[file] + ", its part holding " + kYears[origin]);
            Asked(file, id);
        }
    }
    void Stop(int id)
    {
        CFileTransferModel& model = Model(id);
        model.Select(model.FindRowById(Local(id)));
        if (CPart* part = PartOfSelected(model); part && PartOfRow(*part, id))
            part->Stopped = true;
        COfferInfo& offer = m_Offers[id];
        offer.Running = false;
        LeaveRequests(id);
        model.StopSelected();
        // The closed connection's end, when one is still to come.
        if (CFakeTransferEngine::CEntry* entry = Engine(id).Find(Local(id)); entry && !entry->m_EndTaken)
            End(id, CFakeTransferEngine::EEnd::Disconnected);
        offer.Ended = true;
    }
    void Remove(int id)
    {
        CFileTransferModel& model = Model(id);
        model.Select(model.FindRowById(Local(id)));
        const CTransferRow& row = *model.GetSelectedRow();
        const auto part = m_Parts.find(Canon(row.m_Transfer->GetPath()));
        if (part != m_Parts.end() && !row.m_Outgoing && PartOfRow(part->second, id))
            part->second.Removed = true;
        LeaveRequests(id);
        model.RemoveSelected();
    }
    void CleanUp()
    {
        CFileTransferModel& model = *m_Accounts[0].Model;
        for (const CTransferRow& row : model.GetRows()) {
            if (!IsEndedStatus(row.GetStatus()))
                continue;
            const auto part = m_Parts.find(Canon(row.m_Transfer->GetPath()));
            if (part != m_Parts.end() && !row.m_Outgoing && PartOfRow(part->second, row.m_Id))
                part->second.Removed = true;
            LeaveRequests(row.m_Id);
        }
        model.CleanUp();
    }
    // The selected row's part, if any and not whole.
    CPart* PartOfSelected(CFileTransferModel& model)
    {
        const auto part = m_Parts.find(Canon(model.GetSelectedRow()->m_Transfer->GetPath()));
        return part != m_Parts.end() && !part->second.Complete ? &part->second : nullptr;
    }

    // The program ends and starts again: every connection goes with it (no end is reported to the
    // new managers), the rows, dialogs and the list of held files go, the settings and the files
    // stay; `whileClosed` is what the user does meanwhile. Quit as usual, each run tells where its
    // bytes stopped and the manager keeps its record so; ended without a word (`crash`), the record
    // is as it stood while bytes came. What the client knew of requests and answers is gone; bob
    // still answers what he was asked, and the client knows only that some request of its own waits.
    void Restart(const std::function<void()>& whileClosed, bool crash)
    {
        for (auto& [id, offer] : m_Offers) {
            if (offer.Running && !crash)
                SettleRun(id);
            const auto part = m_Parts.find(offer.Path);
            if (offer.Running && part != m_Parts.end() && part->second.Moved) {
                KeepAsUsers(offer.Path);
            } else if (offer.Running && part != m_Parts.end() && part->second.Foreign) {
                if (crash) {
                    // Ended before its run saw the other program's bytes: the file is as the run
                    // opened it, longer; nothing tells that they are not its own.
                    m_Users.erase(offer.Path);
                    part->second.Foreign = false;
                    part->second.Mixed = true;
                    part->second.Length = static_cast<std::uint32_t>(FileLength(offer.Path));
                    // As long as its file or longer, it is no part (nobody's).
                    part->second.Removed = part->second.Length >= SizeOf(part->second.Origin);
                } else {
                    m_Parts.erase(part);
                }
            }
            offer.Running = false;
            offer.Ended = true;
        }
        if (!crash)
            for (CAccountState& account : m_Accounts)
                account.Model->OnTransfersStopped();
        m_Uploads.clear();
        for (auto& [path, part] : m_Parts) {
            // Nothing keeps a stopped part (it waited for the user's Resume on a row that is gone),
            // nor a whole file. The record names the request's path: what the client knew of the
            // part's file stays.
            if (part.Stopped || part.Complete)
                part.Removed = true;
            part.Stopped = false;
        }
        m_Knowledge = CKnowledge();
        for (const CRequest& request : m_Requests)
            if (!request.Done)
                m_Knowledge.Forgotten(m_Time);
        for (CAccountState& account : m_Accounts) {
            account.Asked.clear();
            account.Model.reset();
            const int next = account.Engine->m_NextId;
            account.Engine = std::make_unique<CFakeTransferEngine>();
            account.Engine->m_NextId = next;
        }
        m_Files.reset();
        if (whileClosed)
            whileClosed();
        m_Restarted = true;
        ++m_Era;
        MakeModels();
    }

public:
    // Every event ends with the receive loops whose turn came beginning to write.
    void Settle() { Pump(); }

private:
    const CConfig& m_Config;
    std::string m_Folder;
    std::tm m_Local{};
    CChatTimers m_Timers;
    std::int64_t m_Milliseconds = 20000;
    // The program's one list of held files, which both accounts' managers join; made anew at a
    // restart. Declared before the accounts: their managers leave it when they go.
    std::unique_ptr<CDownloadFiles> m_Files;
    std::vector<CAccountState> m_Accounts;
    CKnowledge m_Knowledge;
    int m_Time = 0;
    bool m_ThirdSent = false;
    bool m_Restarted = false;
    std::vector<CRequest> m_Requests; // bob's, in the order they came
    std::map<int, COfferInfo> m_Offers;
    std::map<std::string, CPart> m_Parts;              // by the file's one spelling
    std::map<std::string, std::vector<std::uint8_t>> m_Users; // the user's own files as they left them
    int m_UserFiles = 0;
    bool m_Written = true; // since the last check
    std::map<int, std::string> m_Uploads;              // the second account's, running: their files
    std::vector<std::string> m_Sent;
    int m_Era = 0;        // how often the program started again
    int m_OtherFiles = 0; // names made for files of the user's and of other programs
    bool m_Linked = false; // some file has two names: files are compared by more than their names
    // The rows of the accounts the last event does not concern, as they were before it.
    std::map<std::size_t, std::string> m_Untouched;
    std::string m_Fault;
    std::string m_Detail;
};

// What a walk found: the first order of each kind of fault, by kind.
using CFaults = std::map<std::string, std::string>;

std::string Describe(const CFaults& faults)
{
    std::string text;
    for (const auto& [kind, order] : faults)
        text += "\n" + kind + ":\n" + order;
    return text;
}

// Plays the start (events by their texts), then the steps (indexes into each moment's events),
// checking after each. The events' texts, the fault if one was found (the steps stop there), and
// how many events the last state offers.
struct CPlay
{
    std::string Trace;
    std::string Fault;
    std::string Detail;
    // What the last state offers next: whether each event is a disk's (it concerns no rows) or a
    // restart's (CEvent::Restarts).
    std::vector<char> Next;
};

CPlay Play(const CConfig& config, const std::string& folder, const std::vector<std::string>& start,
           const std::vector<std::size_t>& steps)
{
    CWorld world(config, folder);
    CPlay play;
    const auto apply = [&](CWorld::CEvent& event) {
        play.Trace += "  " + event.Text + "\n";
        world.Apply(event);
        world.Settle();
        world.Check();
        play.Fault = world.GetFault();
        play.Detail = world.GetDetail() + "; rows: " + world.Rows();
        return play.Fault.empty();
    };
    for (const std::string& text : start) {
        std::vector<CWorld::CEvent> events = world.Events();
        const auto found = std::find_if(events.begin(), events.end(),
                                        [&](const CWorld::CEvent& event) { return event.Text == text; });
        if (found == events.end()) {
            play.Fault = "a start that cannot be played";
            play.Detail = text;
            return play;
        }
        if (!apply(*found))
            return play;
    }
    for (std::size_t step : steps) {
        std::vector<CWorld::CEvent> events = world.Events();
        if (!apply(events.at(step)))
            return play;
    }
    for (const CWorld::CEvent& event : world.Events())
        play.Next.push_back(event.Restarts != 0 ? event.Restarts : event.Accounts == 0 ? 'd' : ' ');
    return play;
}

// Where the exhaustive walks start, so that short orders reach the states the faults lie in: from
// nothing, and from 2019 asked for and cut, then resumed, asked for again, stopped, removed or
// complete, with 2020 asked for or cut beside it, or the program started again; one at a time,
// from third.bin holding the place while the two reports wait behind it. The user accepts each
// asked offer under the name the dialog proposes.
struct CStart
{
    const char* Name;
    std::vector<std::string> Events;
};
std::vector<CStart> Starts(const CConfig& config)
{
    const auto accept = [&](int id) {
        return config.Automatic ? std::vector<std::string>()
                                : std::vector<std::string>{"the user accepts #" + std::to_string(id) + " as proposed"};
    };
    const auto join = [](std::vector<std::vector<std::string>> parts) {
        std::vector<std::string> events;
        for (const std::vector<std::string>& part : parts)
            events.insert(events.end(), part.begin(), part.end());
        return events;
    };
    const int carols = kKeys + 1;
    if (config.OneAtATime) {
        const std::vector<std::string> third = join({{"bob sends third.bin"}, accept(1), {"bytes of #1 come"}});
        const std::vector<std::string> both =
            join({third, {"the user asks for 2019", "the user asks for 2020", "bob answers 2019", "bob answers 2020"}});
        if (config.Shared)
            return {
                {"third.bin arriving", third},
                {"third.bin arriving, 2019 waiting",
                 join({third, {"the user asks for 2019", "bob answers 2019"}, accept(2)})},
                {"third.bin arriving, 2019 waiting, carol's offered",
                 join({third, {"the user asks for 2019", "bob answers 2019"}, accept(2), {"carol sends report.pdf"}})},
                {"third.bin and carol's arriving",
                 join({third, {"carol sends report.pdf"}, accept(carols),
                       {"bytes of #" + std::to_string(carols) + " come"}})},
            };
        return {
            {"third.bin arriving", third},
            {"third.bin arriving, 2019 asked for and answered",
             join({third, {"the user asks for 2019", "bob answers 2019"}, accept(2)})},
            {"third.bin arriving, 2019 and 2020 answered", both},
            {"third.bin arriving, 2019 and 2020 waiting", join({both, accept(2), accept(3)})},
            {"third.bin arriving, 2019 and 2020 waiting, the program started again",
             join({both, accept(2), accept(3), {"the program starts again"}})},
        };
    }
    const std::vector<std::string> arriving =
        join({{"the user asks for 2019", "bob answers 2019"}, accept(1), {"bytes of #1 come"}});
    const std::vector<std::string> cut = join({arriving, {"#1 is cut"}});
    const std::vector<std::string> resumed = join({cut, {"Resume on #1"}});
    const std::vector<std::string> twice = join({resumed, {"the answer's minute passes", "Resume on #1"}});
    const std::vector<std::string> bothCut =
        join({cut, {"the user asks for 2020", "bob answers 2020"}, accept(2), {"bytes of #2 come", "#2 is cut"}});
    if (config.Shared) {
        const std::string carol = "#" + std::to_string(carols);
        const std::vector<std::string> whole = join({arriving, {"#1 completes", "the user sends report.pdf to carol"}});
        return {
            {"nothing", {}},
            {"2019 arriving", arriving},
            {"2019 cut", cut},
            {"2019 cut, 2020 asked for", join({cut, {"the user asks for 2020"}})},
            {"2019 cut, the program started again", join({cut, {"the program starts again"}})},
            {"2019 and 2020 cut, the program started again", join({bothCut, {"the program starts again"}})},
            {"2019 cut, a file of the user's in its place",
             join({cut, {"the user puts a file of their own in place of report.pdf"}})},
            {"a report.pdf of the user's", {"the user puts a report.pdf of their own"}},
            {"carol's arriving", join({{"carol sends report.pdf"}, accept(carols), {"bytes of " + carol + " come"}})},
            {"carol's cut",
             join({{"carol sends report.pdf"}, accept(carols), {"bytes of " + carol + " come", carol + " is cut"}})},
            {"2019 cut, carol's offered", join({cut, {"carol sends report.pdf"}})},
            {"2019 whole, sent to carol", whole},
            {"2019 whole, sent to carol, 2020 offered", join({whole, {"bob sends 2020 unasked"}})},
        };
    }
    return {
        {"nothing", {}},
        {"2019 arriving", arriving},
        {"2019 cut", cut},
        {"2019 cut and resumed", resumed},
        {"2019 cut, 2020 asked for", join({cut, {"the user asks for 2020"}})},
        {"2019 cut and resumed, 2020 asked for", join({resumed, {"the user asks for 2020"}})},
        {"2019 resumed twice", twice},
        {"2019 resumed twice, one answer arriving", join({twice, {"bob answers 2019", "bytes of #2 come"}})},
        {"2019 resumed twice, one answer complete", join({twice, {"bob answers 2019", "#2 completes"}})},
        {"2019 resumed and removed", join({resumed, {"Remove on #1"}})},
        {"2019 stopped", join({arriving, {"Stop on #1"}})},
        {"2019 resumed, then stopped after more bytes", join({resumed, {"bob answers 2019", "bytes of #2 come", "Stop on #2"}})},
        {"2019 resumed, then stopped before a byte", join({resumed, {"bob answers 2019", "Stop on #2"}})},
        {"2019 and 2020 cut", bothCut},
        {"2019 and 2020 asked for and answered",
         {"the user asks for 2019", "the user asks for 2020", "bob answers 2019", "bob answers 2020"}},
        {"2019 sent unasked and cut", join({{"bob sends 2019 unasked"}, accept(1), {"bytes of #1 come", "#1 is cut"}})},
        {"2019 cut, the program started again", join({cut, {"the program starts again"}})},
        {"2019 and 2020 cut, the program started again", join({bothCut, {"the program starts again"}})},
    };
}

// One order played again, with the rows after each event: "<configuration>|<event>|<event>|..."
// (the texts as a failure prints them).
void PlayNamedOrder(const std::string& folder, const std::string& named)
{
    std::vector<std::string> parts;
    std::string text = named;
    for (std::size_t bar; (bar = text.find('|')) != std::string::npos; text.erase(0, bar + 1))
        parts.push_back(text.substr(0, bar));
    parts.push_back(text);
    const auto config = std::find_if(std::begin(kConfigs), std::end(kConfigs),
                                     [&](const CConfig& candidate) { return parts[0] == candidate.Name; });
    ASSERT_NE(config, std::end(kConfigs)) << parts[0];
    CWorld world(*config, folder);
    for (std::size_t i = 1; i < parts.size() && world.GetFault().empty(); ++i) {
        std::vector<CWorld::CEvent> events = world.Events();
        const auto found = std::find_if(events.begin(), events.end(),
                                        [&](const CWorld::CEvent& event) { return event.Text == parts[i]; });
        ASSERT_NE(found, events.end()) << "not possible now: " << parts[i];
        world.Apply(*found);
        world.Settle();
        world.Check();
        std::printf("%s\n    %s\n", parts[i].c_str(), world.Rows().c_str());
    }
    EXPECT_EQ(world.GetFault(), "") << world.GetDetail();
}

class SameNameOrdersTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Hundreds of thousands of small files come and go: in memory when the machine has a
        // place for that.
        char pattern[] = "/dev/shm/talvera-orders-XXXXXX";
        if (const char* made = ::mkdtemp(pattern))
            m_Folder = made;
        else
            m_Folder = m_Temp.MakeFolder("files");
    }
    void TearDown() override
    {
        std::error_code ignored;
        if (m_Folder.rfind("/dev/shm/", 0) == 0)
            std::filesystem::remove_all(m_Folder, ignored);
    }
    const std::string& Folder() const { return m_Folder; }

    FileTransferTest::CTempFolder m_Temp;
    std::string m_Folder;
};

// Walks each configuration (SAME_NAME_CONFIG: only the one it names), several at once, each in a
// process and a folder of its own: a manager is its main thread's alone. `walk` says what it found
// (empty: nothing), which comes back here for the test to tell.
void ForEachConfig(const std::string& folder,
                   const std::function<std::string(const CConfig&, const std::string&)>& walk)
{
    const char* only = std::getenv("SAME_NAME_CONFIG");
    std::vector<std::size_t> chosen;
    for (std::size_t index = 0; index < std::size(kConfigs); ++index)
        if (!only || kConfigs[index].Name == std::string(only))
            chosen.push_back(index);
    struct CChild
    {
        std::size_t Config = 0;
        pid_t Pid = -1;
        int Pipe = -1;
    };
    // The oldest child is read to its end and reaped: the others go on meanwhile.
    const auto reap = [](const CChild& child) {
        std::string text;
        char buffer[4096];
        for (ssize_t got; (got = ::read(child.Pipe, buffer, sizeof buffer)) != 0;) {
            if (got > 0)
                text.append(buffer, static_cast<std::size_t>(got));
            else if (errno != EINTR)
                break;
        }
        ::close(child.Pipe);
        int status = 0;
        while (::waitpid(child.Pid, &status, 0) < 0 && errno == EINTR) {
        }
        // The last byte says the walk ended: a child that died says nothing.
        const bool ended = WIFEXITED(status) && WEXITSTATUS(status) == 0 && !text.empty() && text.back() == '.';
        EXPECT_TRUE(ended) << kConfigs[child.Config].Name << ": the walk ended with status " << status;
        if (ended)
            text.pop_back();
        EXPECT_TRUE(text.empty()) << kConfigs[child.Config].Name << ":\n" << text;
    };
    const std::size_t width = std::max<std::size_t>(1, std::thread::hardware_concurrency());
    std::vector<CChild> running;
    std::fflush(nullptr);
    for (std::size_t at = 0; at < chosen.size() || !running.empty();) {
        if (at == chosen.size() || running.size() >= width) {
            reap(running.front());
            running.erase(running.begin());
            continue;
        }
        const std::size_t config = chosen[at++];
        const std::string own = folder + "/" + std::to_string(config);
        std::error_code ignored;
        std::filesystem::create_directories(own, ignored);
        int ends[2];
        ASSERT_EQ(::pipe(ends), 0);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(ends[0]);
            const std::string text = walk(kConfigs[config], own) + ".";
            std::fflush(nullptr);
            for (std::size_t written = 0; written < text.size();) {
                const ssize_t put = ::write(ends[1], text.data() + written, text.size() - written);
                if (put < 0 && errno != EINTR)
                    ::_exit(1);
                written += put > 0 ? static_cast<std::size_t>(put) : 0;
            }
            ::_exit(0);
        }
        ::close(ends[1]);
        running.push_back({config, pid, ends[0]});
    }
}

// Every order of up to three events after each start (SAME_NAME_DEPTH=<n> walks deeper, by hand:
// four takes minutes). SAME_NAME_ORDER plays only the order it names (PlayNamedOrder),
// SAME_NAME_CONFIG only the configuration it names.
TEST_F(SameNameOrdersTest, EveryShortOrderKeepsEachFileWhole)
{
    if (const char* named = std::getenv("SAME_NAME_ORDER")) {
        PlayNamedOrder(Folder(), named);
        return;
    }
    const char* depth = std::getenv("SAME_NAME_DEPTH");
    const std::size_t kLength = depth ? static_cast<std::size_t>(std::strtoul(depth, nullptr, 10)) : 3;
    ForEachConfig(Folder(), [&](const CConfig& config, const std::string& folder) {
        const auto began = std::chrono::steady_clock::now();
        std::size_t orders = 0;
        CFaults faults;
        const std::vector<CStart> starts = Starts(config);
        for (std::size_t startIndex = 0; startIndex < starts.size(); ++startIndex) {
            const CStart& start = starts[startIndex];
            // The restarts after a start: as the user quits, or without a word, from start to start.
            const char restart = startIndex % 2 == 0 ? 'r' : 'c';
            // Depth first, each order played afresh; an order that found a fault goes no further.
            // With each order its steps' kinds: a restart, or a change on the disk.
            std::vector<std::pair<std::vector<std::size_t>, std::string>> stack = {{}};
            while (!stack.empty()) {
                const auto [steps, kinds] = std::move(stack.back());
                stack.pop_back();
                const CPlay play = Play(config, folder, start.Events, steps);
                ++orders;
                if (!play.Fault.empty()) {
                    faults.emplace(play.Fault, std::string("from ") + start.Name + ":\n" + play.Trace + "=> " +
                                                   play.Detail);
                    continue;
                }
                if (steps.size() >= kLength)
                    continue;
                // At most one restart, of the start's kind, and one change on the disk after the
                // start: two in a row meet the same state again, and the long random orders play
                // every kind in every run.
                for (std::size_t next = play.Next.size(); next-- > 0;) {
                    const char kind = play.Next[next];
                    const bool restarts = kind == 'r' || kind == 'c';
                    if ((restarts && (kind != restart || kinds.find_first_of("rc") != std::string::npos)) ||
                        (kind == 'd' && kinds.find(kind) != std::string::npos))
                        continue;
                    std::vector<std::size_t> longer = steps;
                    longer.push_back(next);
                    stack.push_back({std::move(longer), kinds + kind});
                }
            }
        }
        std::printf("%s: %zu orders, %.1f s\n", config.Name, orders,
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count());
        return faults.empty() ? std::string() : std::to_string(orders) + " orders played" + Describe(faults);
    });
}

// Longer orders at random, from seeds that a failure names; SAME_NAME_SEED=<seed> plays only that
// one, SAME_NAME_SEEDS=<count> that many from it (or from 1), by hand. As many seeds as keep both
// walks within the time they took before the exhaustive one grew.
TEST_F(SameNameOrdersTest, LongRandomOrdersKeepEachFileWhole)
{
    constexpr int kLength = 50;
    const char* fixed = std::getenv("SAME_NAME_SEED");
    const char* many = std::getenv("SAME_NAME_SEEDS");
    const unsigned first = fixed ? static_cast<unsigned>(std::strtoul(fixed, nullptr, 10)) : 1;
    const unsigned count = many    ? static_cast<unsigned>(std::strtoul(many, nullptr, 10))
                           : fixed ? 1
                           : kSanitized ? 800
                                        : 3300;
    ForEachConfig(Folder(), [&](const CConfig& config, const std::string& folder) {
        CFaults faults;
        for (unsigned seed = first; seed < first + count; ++seed) {
            std::mt19937 random(seed);
            CWorld world(config, folder);
            std::string trace;
            for (int step = 0; step < kLength && world.GetFault().empty(); ++step) {
                std::vector<CWorld::CEvent> events = world.Events();
                CWorld::CEvent& event = events[std::uniform_int_distribution<std::size_t>(0, events.size() - 1)(random)];
                trace += "  " + event.Text + "\n";
                world.Apply(event);
                world.Settle();
                world.Check();
            }
            if (!world.GetFault().empty())
                faults.emplace(world.GetFault(), "seed " + std::to_string(seed) + ":\n" + trace + "=> " +
                                                     world.GetDetail() + "; rows: " + world.Rows());
        }
        return Describe(faults);
    });
}


} // namespace
