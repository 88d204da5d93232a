// Every order of events around two files of one name from one contact: bob shares
// /2019/report.pdf and /2020/report.pdf, of equal or of different sizes, and the user receives
// them with or without automatic receipt. A world holds the File Transfer Manager's rows (the
// real model over the fake engine), bob (who knows which file each of his offers is and answers
// only what was asked of him), a receive loop that chooses files as the real one does, and the
// files on the disk. After every event it checks what the user would see go wrong:
// - a file's bytes go onto a part only when that part holds the same file, or when nothing the
//   client knows tells the two apart (files of one size, each of which the offer may answer);
// - a download the user stopped or removed never goes on by itself;
// - a requested file's answer is refused unasked only while a live row may bring that very file;
// - each download's Resume asks for the file its part holds (again: as far as the client can know);
// - a cut part keeps its row until the user removes it; nothing waits without a bound.
// One test walks every order up to a length, another a seeded random walk over longer ones.
#include "peer/FileTransferPartials.h"
#include "peer/FileTransferPaths.h"
#include "support/FakeTransferEngine.h"
#include "tests/conversations/ChatPlatformFakes.h"
#include "tests/peer/FileTransferTestSupport.h"
#include "transfer/FileTransferModel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The sanitizers make every order several times slower: under them the walks are shorter and
// fewer, so that the suite keeps its bound on a busy machine.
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
constexpr std::uint32_t kChunk = 1024;
const char* const kName = "report.pdf";
const char* const kOwnerPaths[2] = {"/2019/report.pdf", "/2020/report.pdf"};
const char* const kYears[2] = {"2019", "2020"};

struct CConfig
{
    const char* Name;
    std::uint32_t Sizes[2];
    bool Automatic;
};
const CConfig kConfigs[] = {
    {"equal sizes, asked", {4096, 4096}, false},
    {"equal sizes, received without asking", {4096, 4096}, true},
    {"different sizes, asked", {4096, 6144}, false},
    {"different sizes, received without asking", {4096, 6144}, true},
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
// over which file an earlier answer was when a refusal finds no request of its path left.
class CKnowledge
{
public:
    void Asked(int file, int time) { m_Requests.push_back({file, time}); }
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
            if (files.count(m_Requests[request].File) > 0 || !Fits(last, request))
                continue;
            std::vector<bool> used(m_Requests.size(), false);
            used[request] = true;
            if (PairRest(0, last, used))
                files.insert(m_Requests[request].File);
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
        return r.Time < a.Time && (a.File < 0 || r.File == a.File);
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
    };

    // The folder is the world's alone; what an earlier world left there goes.
    CWorld(const CConfig& config, const std::string& folder) : m_Config(config), m_Folder(folder)
    {
        std::error_code ignored;
        if (!std::filesystem::is_directory(m_Folder, ignored))
            std::filesystem::create_directories(m_Folder, ignored);
        for (const auto& entry : std::filesystem::directory_iterator(m_Folder, ignored))
            ::unlink(entry.path().c_str());
        m_Bob = std::make_shared<CContact>(kBobId, "bob", "bob", 'D', 0, false, 'D', 'D', -1, 0);
        m_Bob->SetOnline(true, 0);
        CTransferModelEnvironment environment;
        environment.m_Now = [] { return std::int64_t{1700000000}; };
        environment.m_Milliseconds = [this] { return m_Milliseconds; };
        environment.m_MakeTimer = [this](std::function<void()> fire) {
            return std::make_unique<CFakeChatTimer>(m_Timers, std::move(fire));
        };
        environment.m_Settings = [] {
            // No receive folder for Open Folder: the buttons, read at every step, then look at no disk.
            CTransferSettings settings;
            settings.m_MaxDownloads = 0;
            return settings;
        };
        environment.m_ResumeAnswerMilliseconds = kAnswerBound;
        environment.m_ShowError = [this](const std::string& caption, const std::string& text) {
            Fail("an error box", caption + ": " + text);
        };
        environment.m_AskIncoming = [this](int id) { m_Asked.insert(id); };
        environment.m_CloseIncoming = [this](int id) { m_Asked.erase(id); };
        environment.m_RequestFile = [this](const ContactPtr&, const std::string& path) { m_Sent.push_back(path); };
        m_Model = std::make_unique<CFileTransferModel>(m_Engine, std::move(environment));
    }

    // The kind of the first fault (empty: none) and what it was.
    const std::string& GetFault() const { return m_Fault; }
    const std::string& GetDetail() const { return m_Detail; }

    // The rows as the user sees them: "#id status file".
    std::string Rows() const
    {
        std::string rows;
        for (const CTransferRow& row : m_Model->GetRows()) {
            const std::string path = row.m_Transfer->GetPath();
            rows += "#" + std::to_string(row.m_Id) + " " + row.GetStatus() + " " +
                    (path.rfind(m_Folder, 0) == 0 ? Short(path) : path) + "; ";
        }
        return rows;
    }

    // What may happen next, in a fixed order.
    std::vector<CEvent> Events()
    {
        std::vector<CEvent> events;
        for (int file : {0, 1}) {
            const std::string year = kYears[file];
            events.push_back({"the user asks for " + year, [this, file] { Ask(file); }});
            if (Pending(file) >= 0) {
                events.push_back({"bob answers " + year, [this, file] { Answer(file); }});
                events.push_back({"bob refuses " + year, [this, file] { Refuse(file); }});
            }
            events.push_back({"bob sends " + year + " unasked", [this, file] { Offer(file, false); }});
        }
        if (AnswerTimerRunning())
            events.push_back({"the answer's minute passes", [this] { PassMinute(); }});
        for (const CTransferRow& row : m_Model->GetRows()) {
            const int id = row.m_Id;
            const std::string name = "#" + std::to_string(id);
            if (m_Asked.count(id) > 0) {
                events.push_back({"the user accepts " + name, [this, id] { Accept(id); }});
                events.push_back({"the user declines " + name, [this, id] { Decline(id); }});
            }
            m_Model->Select(m_Model->FindRowById(id));
            const CTransferButtons buttons = m_Model->GetButtons();
            if (buttons.m_Pause && std::string(buttons.m_PauseLabel) == "R&esume")
                events.push_back({"Resume on " + name, [this, id] { Resume(id); }});
            if (buttons.m_Cancel && std::string(buttons.m_CancelLabel) == "S&top")
                events.push_back({"Stop on " + name, [this, id] { Stop(id); }});
            if (buttons.m_Cancel && std::string(buttons.m_CancelLabel) == "&Remove")
                events.push_back({"Remove on " + name, [this, id] { Remove(id); }});
        }
        m_Model->Select(-1);
        for (const auto& [id, offer] : m_Offers) {
            const std::string name = "#" + std::to_string(id);
            if (offer.Running) {
                events.push_back({"bytes of " + name + " come", [this, id = id] { Flow(id, kChunk); }});
                events.push_back({name + " completes", [this, id = id] { Flow(id, 0xFFFFFFFF); }});
            }
            if (m_Engine.IsConnected(id))
                events.push_back({name + " is cut", [this, id = id] { Cut(id); }});
        }
        return events;
    }

    // After each event: what holds whatever happened.
    void Check()
    {
        for (const auto& [path, part] : m_Parts)
            if (part.Cut && !part.Abandoned && m_Model->FindRowByPath(path) < 0)
                Fail("a cut part loses its row", Short(path) + " (" + kYears[part.Origin] + ")");
        for (const CTransferRow& row : m_Model->GetRows())
            if (row.GetStatus() == TransferStatus::Resuming && !AnswerTimerRunning())
                Fail("a row waits for an answer without a bound", "#" + std::to_string(row.m_Id));
    }

private:
    static constexpr std::int64_t kAnswerBound = 60000;

    struct COfferInfo
    {
        int File = 0;
        std::set<int> Candidates; // the files the client may take it for
        bool Running = false;     // its bytes flow
        std::string Path;
        std::uint32_t Position = 0;
    };
    struct CPart
    {
        int Origin = 0;        // the file whose bytes it began with
        std::set<int> Known;   // what the client could take that file for
        bool Cut = false;      // its last run was cut off
        bool Abandoned = false; // the user stopped or removed its download (and did not resume it)
        bool Complete = false;
    };
    struct CRequest
    {
        int File = 0;
        bool Done = false;
    };

    // The first fault counts: what follows may come from it.
    void Fail(const std::string& kind, const std::string& detail)
    {
        if (m_Fault.empty()) {
            m_Fault = kind;
            m_Detail = detail;
        }
    }
    std::string Short(const std::string& path) const { return path.substr(m_Folder.size() + 1); }
    CFileTransfer& Record(int id) { return *m_Engine.GetTransfer(id); }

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
        m_Model->RememberRequestedFile(kBobId, kName, kOwnerPaths[file]);
        Asked(file);
    }
    // Bob has a request of the file (from the browser or a Resume).
    void Asked(int file)
    {
        ++m_Time;
        m_Requests.push_back({file, false});
        m_Knowledge.Asked(file, m_Time);
    }
    void Answer(int file)
    {
        m_Requests[static_cast<std::size_t>(Pending(file))].Done = true;
        Offer(file, true);
    }
    void Refuse(int file)
    {
        ++m_Time;
        m_Requests[static_cast<std::size_t>(Pending(file))].Done = true;
        m_Knowledge.Refused(file, m_Time);
        m_Model->OnFileRequestRefused(kBobId, kOwnerPaths[file]);
    }
    void PassMinute()
    {
        m_Milliseconds += kAnswerBound;
        const std::vector<CFakeChatTimer*> timers = m_Timers.m_Live;
        for (CFakeChatTimer* timer : timers)
            timer->Fire();
    }

    void Offer(int file, bool requested)
    {
        ++m_Time;
        const std::uint32_t size = m_Config.Sizes[file];
        const int id = m_Engine.Incoming(m_Bob, kName, size);
        CFileTransfer& transfer = Record(id);
        transfer.m_Requested = requested;
        COfferInfo& offer = m_Offers[id];
        offer.File = file;
        if (requested) {
            m_Knowledge.Answered(m_Time);
            offer.Candidates = m_Knowledge.LastCandidates();
        } else {
            // Unasked, it may be either: the client knows no file's size before it arrives.
            offer.Candidates = {0, 1};
        }
        const std::string name = "#" + std::to_string(id);
        if (m_Config.Automatic) {
            // The receive loop chooses the file, tells the manager and waits for its mark.
            const std::time_t now = 1700000000;
            std::tm local{};
            localtime_r(&now, &local);
            const CAutomaticReceipt receipt = ChooseAutomaticReceipt(m_Folder, kName, kBobId, size, &m_Partials, local);
            transfer.SetPath(receipt.m_Path);
            transfer.m_ResumeOffset = receipt.m_Offset;
            transfer.m_Decision = CFileTransfer::DecisionAccepted;
            m_Model->OnStarting(id);
            if (!transfer.m_Started) {
                Fail("a receive loop waits for a mark that never comes", name);
                return;
            }
        } else {
            m_Model->OnIncoming(id);
            if (m_Asked.count(id) == 0 && transfer.m_Decision == CFileTransfer::DecisionUndecided) {
                Fail("an offer waits for an answer nobody is asked for", name);
                return;
            }
            if (m_Asked.count(id) > 0)
                return;
        }
        if (transfer.m_Decision == CFileTransfer::DecisionDeclined) {
            if (requested)
                CheckRefusal(id);
            End(id, CFakeTransferEngine::EEnd::Disconnected);
            return;
        }
        StartData(id);
    }

    // A requested file refused without a word: only while a live row may bring that very file.
    void CheckRefusal(int id)
    {
        const COfferInfo& offer = m_Offers[id];
        for (const CTransferRow& row : m_Model->GetRows()) {
            const auto other = m_Offers.find(row.m_Id);
            if (row.m_Id != id && row.m_Live && other != m_Offers.end() &&
                m_Config.Sizes[other->second.File] == m_Config.Sizes[offer.File] &&
                (other->second.File == offer.File || Meet(other->second.Candidates, offer.Candidates)))
                return;
        }
        Fail("a requested file's answer is refused unasked",
             "#" + std::to_string(id) + " (" + kYears[offer.File] + "), though no row brings it");
    }

    // The receive loop begins to write where the record says.
    void StartData(int id)
    {
        CFileTransfer& transfer = Record(id);
        COfferInfo& offer = m_Offers[id];
        const std::string path = transfer.GetPath();
        const std::uint32_t offset = transfer.m_ResumeOffset;
        const std::string name = "#" + std::to_string(id) + " (" + kYears[offer.File] + ")";
        if (path.empty() || path[0] != '/') {
            Fail("an accepted offer has no file to write", name + ": '" + path + "'");
            return;
        }
        for (const auto& [other, info] : m_Offers)
            if (other != id && info.Running && info.Path == path)
                Fail("two downloads write one file", name + " and #" + std::to_string(other) + ", " + Short(path));
        struct stat status{};
        const bool exists = ::stat(path.c_str(), &status) == 0;
        if (offset == 0) {
            if (exists)
                Fail("a new file is written over another", name + " over " + Short(path));
            CPart& part = m_Parts[path];
            part = CPart();
            part.Origin = offer.File;
            part.Known = offer.Candidates;
            FileTransferTest::WriteTestFile(path, 0);
        } else {
            const auto found = m_Parts.find(path);
            if (!exists || found == m_Parts.end() || static_cast<std::uint64_t>(status.st_size) < offset) {
                Fail("a download goes on with a part that is not there", name + " at " + std::to_string(offset) + " in " + Short(path));
                return;
            }
            CPart& part = found->second;
            if (m_Config.Sizes[part.Origin] != m_Config.Sizes[offer.File])
                Fail("another file's bytes go onto a part", std::string(kYears[offer.File]) + "'s onto " +
                                                                kYears[part.Origin] + "'s " + Short(path) +
                                                                " of another size");
            else if (part.Origin != offer.File && !Meet(part.Known, offer.Candidates))
                Fail("another file's bytes go onto a part",
                     std::string(kYears[offer.File]) + "'s onto " + kYears[part.Origin] + "'s " + Short(path) +
                         " (the client knew " + Join(offer.Candidates) + " from " + Join(part.Known) + ")");
            if (part.Abandoned)
                Fail("a download the user stopped or removed goes on by itself", name + " with " + Short(path));
            part.Cut = false;
            if (::truncate(path.c_str(), static_cast<off_t>(offset)) != 0)
                Fail("the test cannot cut a file", Short(path));
        }
        m_Partials.Record(path, kBobId, m_Config.Sizes[offer.File]);
        offer.Running = true;
        offer.Path = path;
        offer.Position = offset;
        transfer.m_StartOffset = offset;
        transfer.m_Position = offset;
        transfer.m_StartTime = 1700000000;
        m_Model->OnQueued(id);
    }

    void Flow(int id, std::uint32_t bytes)
    {
        COfferInfo& offer = m_Offers[id];
        const std::uint32_t size = m_Config.Sizes[offer.File];
        const std::uint32_t end = offer.Position + std::min(bytes, size - offer.Position);
        const int file = ::open(offer.Path.c_str(), O_WRONLY);
        if (file < 0 || ::ftruncate(file, static_cast<off_t>(end)) != 0)
            Fail("the test cannot write a file", Short(offer.Path));
        if (file >= 0)
            ::close(file);
        offer.Position = end;
        Record(id).m_Position = end;
        m_Model->OnProgress(id);
        if (end == size) {
            offer.Running = false;
            m_Partials.Forget(offer.Path);
            m_Parts[offer.Path].Complete = true;
            End(id, CFakeTransferEngine::EEnd::Complete);
        }
    }

    void Cut(int id)
    {
        COfferInfo& offer = m_Offers[id];
        if (offer.Running && offer.Position > 0)
            m_Parts[offer.Path].Cut = true;
        offer.Running = false;
        End(id, CFakeTransferEngine::EEnd::Disconnected);
    }

    // The engine reports the run's end.
    void End(int id, CFakeTransferEngine::EEnd end)
    {
        if (CFakeTransferEngine::CEntry* entry = m_Engine.Find(id))
            entry->m_Connected = false;
        if (!m_Engine.TakeEnd(id, end))
            return;
        m_Engine.Delivered(id);
        if (end == CFakeTransferEngine::EEnd::Complete)
            m_Model->OnComplete(id);
        else
            m_Model->OnDisconnected(id);
    }

    void Accept(int id)
    {
        // The user saves it as a new file of the folder.
        const std::string path = m_Folder + "/saved-" + std::to_string(++m_Saved) + ".pdf";
        CFileTransfer& transfer = Record(id);
        transfer.SetPath(path);
        transfer.m_ResumeOffset = 0;
        transfer.m_Decision = CFileTransfer::DecisionAccepted;
        m_Asked.erase(id);
        m_Model->OnAccepted(id);
        StartData(id);
    }
    void Decline(int id)
    {
        CFileTransfer& transfer = Record(id);
        transfer.m_Decision = CFileTransfer::DecisionDeclined;
        transfer.m_Resumable = false;
        m_Asked.erase(id);
        m_Model->OnRefused(id);
        End(id, CFakeTransferEngine::EEnd::Disconnected);
    }

    // The user's commands: the row selected, its button pressed.
    void Resume(int id)
    {
        m_Model->Select(m_Model->FindRowById(id));
        const std::string path = m_Model->GetSelectedRow()->m_Transfer->GetPath();
        m_Sent.clear();
        m_Model->PauseOrResume();
        const auto part = m_Parts.find(path);
        if (part != m_Parts.end())
            part->second.Abandoned = false;
        const std::set<int>* known = part != m_Parts.end() ? &part->second.Known : nullptr;
        const int origin = part != m_Parts.end() ? part->second.Origin : m_Offers[id].File;
        if (!known)
            known = &m_Offers[id].Candidates;
        for (const std::string& sent : m_Sent) {
            const int file = sent == kOwnerPaths[0] ? 0 : 1;
            if (file != origin && known->count(file) == 0)
                Fail("Resume asks for another file than its part holds",
                     "#" + std::to_string(id) + " asks for " + kYears[file] + ", its part holding " + kYears[origin]);
            Asked(file);
        }
    }
    void Stop(int id)
    {
        m_Model->Select(m_Model->FindRowById(id));
        Abandon();
        m_Offers[id].Running = false;
        m_Model->StopSelected();
        // The closed connection's end, when one is still to come.
        if (CFakeTransferEngine::CEntry* entry = m_Engine.Find(id); entry && !entry->m_EndTaken)
            End(id, CFakeTransferEngine::EEnd::Disconnected);
    }
    void Remove(int id)
    {
        m_Model->Select(m_Model->FindRowById(id));
        Abandon();
        m_Model->RemoveSelected();
    }
    // The selected row's part, if any, is the user's to resume now.
    void Abandon()
    {
        const auto part = m_Parts.find(m_Model->GetSelectedRow()->m_Transfer->GetPath());
        if (part != m_Parts.end() && !part->second.Complete)
            part->second.Abandoned = true;
    }

    const CConfig& m_Config;
    std::string m_Folder;
    ContactPtr m_Bob;
    CFakeTransferEngine m_Engine;
    CChatTimers m_Timers;
    std::int64_t m_Milliseconds = 20000;
    std::unique_ptr<CFileTransferModel> m_Model;
    CFileTransferPartials m_Partials;
    CKnowledge m_Knowledge;
    int m_Time = 0;
    int m_Saved = 0;
    std::vector<CRequest> m_Requests; // bob's, in the order they came
    std::map<int, COfferInfo> m_Offers;
    std::map<std::string, CPart> m_Parts;
    std::set<int> m_Asked;
    std::vector<std::string> m_Sent;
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
    std::size_t Next = 0;
};

CPlay Play(const CConfig& config, const std::string& folder, const std::vector<std::string>& start,
           const std::vector<std::size_t>& steps)
{
    CWorld world(config, folder);
    CPlay play;
    const auto apply = [&](CWorld::CEvent& event) {
        play.Trace += "  " + event.Text + "\n";
        event.Apply();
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
    play.Next = world.Events().size();
    return play;
}

// Where the exhaustive walks start, so that short orders reach the states the faults lie in: from
// nothing, and from 2019 asked for and cut, then resumed, asked for again, stopped or removed, with
// 2020 asked for or cut beside it. The user accepts each asked offer into a file of its own.
struct CStart
{
    const char* Name;
    std::vector<std::string> Events;
};
std::vector<CStart> Starts(bool automatic)
{
    const auto accept = [&](int id) {
        return automatic ? std::vector<std::string>() : std::vector<std::string>{"the user accepts #" + std::to_string(id)};
    };
    const auto join = [](std::vector<std::vector<std::string>> parts) {
        std::vector<std::string> events;
        for (const std::vector<std::string>& part : parts)
            events.insert(events.end(), part.begin(), part.end());
        return events;
    };
    const std::vector<std::string> arriving =
        join({{"the user asks for 2019", "bob answers 2019"}, accept(1), {"bytes of #1 come"}});
    const std::vector<std::string> cut = join({arriving, {"#1 is cut"}});
    const std::vector<std::string> resumed = join({cut, {"Resume on #1"}});
    const std::vector<std::string> twice = join({resumed, {"the answer's minute passes", "Resume on #1"}});
    return {
        {"nothing", {}},
        {"2019 arriving", arriving},
        {"2019 cut", cut},
        {"2019 cut and resumed", resumed},
        {"2019 cut, 2020 asked for", join({cut, {"the user asks for 2020"}})},
        {"2019 cut and resumed, 2020 asked for", join({resumed, {"the user asks for 2020"}})},
        {"2019 resumed twice", twice},
        {"2019 resumed twice, one answer arriving", join({twice, {"bob answers 2019", "bytes of #2 come"}})},
        {"2019 resumed and removed", join({resumed, {"Remove on #1"}})},
        {"2019 stopped", join({arriving, {"Stop on #1"}})},
        {"2019 and 2020 cut",
         join({cut, {"the user asks for 2020", "bob answers 2020"}, accept(2), {"bytes of #2 come", "#2 is cut"}})},
        {"2019 sent unasked and cut", join({{"bob sends 2019 unasked"}, accept(1), {"bytes of #1 come", "#1 is cut"}})},
    };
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

// Every order of up to four events after each start (three under the sanitizers).
TEST_F(SameNameOrdersTest, EveryShortOrderKeepsEachFileWhole)
{
    constexpr std::size_t kLength = kSanitized ? 3 : 4;
    for (const CConfig& config : kConfigs) {
        SCOPED_TRACE(config.Name);
        std::size_t orders = 0;
        CFaults faults;
        for (const CStart& start : Starts(config.Automatic)) {
            // Depth first, each order played afresh; an order that found a fault goes no further.
            std::vector<std::vector<std::size_t>> stack = {{}};
            while (!stack.empty()) {
                const std::vector<std::size_t> steps = std::move(stack.back());
                stack.pop_back();
                const CPlay play = Play(config, Folder(), start.Events, steps);
                ++orders;
                if (!play.Fault.empty()) {
                    faults.emplace(play.Fault, std::string("from ") + start.Name + ":\n" + play.Trace + "=> " +
                                                   play.Detail);
                    continue;
                }
                if (steps.size() < kLength)
                    for (std::size_t next = play.Next; next-- > 0;) {
                        std::vector<std::size_t> longer = steps;
                        longer.push_back(next);
                        stack.push_back(std::move(longer));
                    }
            }
        }
        EXPECT_TRUE(faults.empty()) << orders << " orders played" << Describe(faults);
        std::printf("%s: %zu orders\n", config.Name, orders);
    }
}

// Longer orders at random, from seeds that a failure names; SAME_NAME_SEED=<seed> plays only that
// one.
TEST_F(SameNameOrdersTest, LongRandomOrdersKeepEachFileWhole)
{
    constexpr int kLength = 50;
    const char* fixed = std::getenv("SAME_NAME_SEED");
    const unsigned first = fixed ? static_cast<unsigned>(std::strtoul(fixed, nullptr, 10)) : 1;
    const unsigned count = fixed ? 1 : kSanitized ? 1000 : 4000;
    for (const CConfig& config : kConfigs) {
        SCOPED_TRACE(config.Name);
        CFaults faults;
        for (unsigned seed = first; seed < first + count; ++seed) {
            std::mt19937 random(seed);
            CWorld world(config, Folder());
            std::string trace;
            for (int step = 0; step < kLength && world.GetFault().empty(); ++step) {
                std::vector<CWorld::CEvent> events = world.Events();
                CWorld::CEvent& event = events[std::uniform_int_distribution<std::size_t>(0, events.size() - 1)(random)];
                trace += "  " + event.Text + "\n";
                event.Apply();
                world.Check();
            }
            if (!world.GetFault().empty())
                faults.emplace(world.GetFault(), "seed " + std::to_string(seed) + ":\n" + trace + "=> " +
                                                     world.GetDetail() + "; rows: " + world.Rows());
        }
        EXPECT_TRUE(faults.empty()) << Describe(faults);
    }
}

} // namespace
