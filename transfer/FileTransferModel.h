#pragma once
// CFileTransferModel: the rows of the File Transfer Manager without its window. Each row shows
// one transfer of the account's CTransferEngine, named by the engine's id, and keeps only what
// the manager adds to the engine's record: the texts of its columns, whether its connection is
// still the manager's (live), the retry bookkeeping, the shown progress. Around the rows: the
// local queue (MaxUploads, MaxDownloads), the timed resume and the restart when a contact logs
// in, the commands on the selected row, repeated offers (where each goes, and what Stop and Remove
// do to the requests that wait, is CRequestedFiles's to say), which transfer holds which file
// (the program's CDownloadFiles, which every account's model joins, with the record of parts it
// keeps in the account's settings), and the files requested from and approved for contacts.
//
// The engine's events come in by id (On...); an id without a row changes nothing here (an offer
// declined without one is only forgotten at its end). The window hears of changes through the
// environment's view functions and shows the texts; messages, questions and the incoming-file
// dialog go through the environment as well, so the model runs headless in tests. Texts handed
// out are the program's English ones (the window translates them). Main thread only.
#include "conversations/ChatWindowPlatform.h"
#include "session/Contact.h"
#include "transfer/DownloadFiles.h"
#include "transfer/RequestedFiles.h"
#include "transfer/TransferEngine.h"
#include "transfer/TransferRules.h"

#include <array>
#include <cstdint>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

enum ETransferColumn : int
{
    ColumnFileName = 0,
    ColumnStatus,
    ColumnTransferred,
    ColumnSize,
    ColumnRate,
    ColumnRemaining,
    ColumnPeer,
    TransferColumnCount
};

// Images of the list's image list.
enum ETransferImage : int
{
    ImageSortDown = 0,
    ImageSortUp = 1,
    ImageUpload = 2,
    ImageDownload = 3
};

struct CTransferRow
{
    int m_Id = 0;
    std::shared_ptr<CFileTransfer> m_Transfer;
    ContactPtr m_Contact;
    bool m_Outgoing = false;
    std::array<std::string, TransferColumnCount> m_Cells;
    int m_Image = ImageDownload;
    bool m_Live = false;             // its connection is still the manager's
    // Counts against MaxUploads / MaxDownloads: let go (made outside the local queue, or released
    // from it) and its end not yet taken in.
    bool m_HoldsPlace = false;
    bool m_Failed = false;           // the last connection could not be made
    int m_RetryCount = 0;            // timed resumes since the last connection
    bool m_RetriedOnLogIn = false;   // restarted when the contact logged in
    std::int64_t m_ShownTransferred = 0; // -1: a resume request went to the owner
    std::int64_t m_ShownBeforeRequest = 0; // what it was before that request
    std::string m_StatusBeforeRequest;     // the status it showed then
    // Steady milliseconds of that request; -1: none within its bound (a later answer still counts).
    std::int64_t m_RequestedAt = -1;
    std::int64_t m_TransferredShownAt = -1; // steady milliseconds of the last Transferred text
    std::int64_t m_Rate = 0;
    std::int64_t m_RateTime = 0;
    bool m_Asking = false;           // the incoming-file dialog is open
    // The user stopped it and has not resumed it since: a download's part waits for Resume.
    bool m_Stopped = false;
    // A download's file answered a request of the user's, so the path it answered is known (one
    // that only came again, or took over a row, has a path that is a guess).
    bool m_Answered = false;
    // Received without asking: the manager, not the user, chose its file.
    bool m_Automatic = false;

    const std::string& GetStatus() const { return m_Cells[ColumnStatus]; }
};

struct CTransferSettings
{
    int m_MaxUploads = 4;   // 0 or less: no limit
    int m_MaxDownloads = 4;
    int m_RetryTimes = 3;
    int m_RetryInterval = 60; // seconds
    bool m_ShowManager = true;
    std::string m_DefaultReceivePath;
};

struct CTransferModelEnvironment
{
    // Seconds since 1970; empty: the system clock.
    std::function<std::int64_t()> m_Now;
    // A steady clock in milliseconds (the pace of the Transferred column); empty: the system's.
    std::function<std::int64_t()> m_Milliseconds;
    // The retry timer and the bound of a resume request; empty: wx timers.
    std::function<std::unique_ptr<CConversationTimer>(std::function<void()> fire)> m_MakeTimer;
    // How long a resume request to the owner of a shared file waits for the file before Resume
    // may ask again (the owner may have to approve it first).
    std::int64_t m_ResumeAnswerMilliseconds = 60000;
    std::function<CTransferSettings()> m_Settings;

    // The view.
    std::function<void(std::size_t index)> m_RowInserted;
    std::function<void(std::size_t index)> m_RowRemoved;
    std::function<void(std::size_t index)> m_RowChanged; // every cell and the image
    std::function<void(std::size_t index, int column)> m_CellChanged;
    std::function<void()> m_ButtonsChanged;
    // The model moved the selection (-1: none); the list follows.
    std::function<void(int index)> m_SelectRow;

    // The user.
    std::function<void(const std::string& caption, const std::string& text)> m_ShowError;
    std::function<void(const std::string& caption, const std::string& text)> m_ShowInformation;
    // Shows the manager when it is hidden; `unlessAway`: not while the user is away with alerts
    // suppressed (a file received without asking).
    std::function<void(bool unlessAway)> m_ShowManager;
    std::function<void()> m_PlayIncomingSound;
    std::function<void(int id)> m_AskIncoming;   // opens the incoming-file dialog
    std::function<void(int id)> m_CloseIncoming; // its owner closes it
    // Asks the owner of a shared file for it again ("FileReq" with the owner's path).
    std::function<void(const ContactPtr& contact, const std::string& ownerPath)> m_RequestFile;
    // Opens a file with the desktop's handler or the registered command; false when neither.
    std::function<bool(const std::string& path)> m_OpenFile;

    // The record of parts in the account's settings (CDownloadFiles): read when the model is made,
    // written after every change of it. The manager keeps it in the account's settings.
    std::function<CDownloadFiles::CFiles()> m_LoadParts;
    std::function<void(const CDownloadFiles::CFiles& record)> m_SaveParts;
};

class CFileTransferModel final : private CDownloadFiles::CAccount
{
public:
    // The Transferred column changes at most this often while data flows (a block comes every
    // few microseconds on a fast link); the last count always shows.
    static constexpr std::int64_t TransferredPaceMilliseconds = 100;

    enum class EOfferResult
    {
        Offered,
        Unreadable, // missing, not a file, or does not open for reading
        Empty,
        TooLarge,   // 4 GiB or more
        Failed      // the engine took nothing
    };

    // `files`: the list of held files that every account's model shares.
    CFileTransferModel(CTransferEngine& engine, CTransferModelEnvironment environment,
                       CDownloadFiles& files = ProgramDownloadFiles());
    ~CFileTransferModel();
    CFileTransferModel(const CFileTransferModel&) = delete;
    CFileTransferModel& operator=(const CFileTransferModel&) = delete;

    // A new upload of the file at `path` under its own name; shows the manager when the
    // settings say so.
    EOfferResult OfferFile(const ContactPtr& contact, const std::string& path, const std::string& description,
                           bool shared, int* id = nullptr);
    // A shared file the contact asked for, offered under the name the contact's list showed
    // (a link in the share is not offered under its target's name).
    EOfferResult OfferSharedFile(const ContactPtr& contact, const std::string& path, const std::string& offeredName,
                                 int* id = nullptr);

    // The engine's events.
    void OnIncoming(int id); // an offer waits for the user
    void OnStarting(int id); // an offer is received without asking
    void OnConnected(int id);
    void OnQueued(int id);
    void OnProgress(int id);
    void OnComplete(int id);
    void OnDisconnected(int id);
    void OnCantConnect(int id);
    void OnClientVersion(int id);
    void OnDeclined(int id);
    // The incoming-file dialog's answers.
    void OnAccepted(int id);
    void OnRefused(int id);

    // The incoming-file dialog's questions about the offer `id`. The name it proposes in `folder`
    // (empty: the chooser's own folder): the offered name's safe form, unless another download
    // holds that file; then a new name that nobody holds.
    std::string ProposeSaveName(int id, const std::string& folder) const;
    // What the file the user chose is to the offer (its identity goes with a resume from it).
    using CSaveCheck = CDownloadFiles::CSaveCheck;
    CSaveCheck CheckSaveFile(int id, const std::string& path) const;
    // The contact logged in: its failed uploads start again, once per log-in.
    void RetryFailedTransfers(std::int32_t contactId);
    // The owner of a shared file refused a request for it ("FileReqResp"; `ownerPath` as asked):
    // the oldest such request no longer waits, and a download whose requests all got their answer
    // may ask again.
    void OnFileRequestRefused(std::int32_t contactId, const std::string& ownerPath);
    // The account's transfer connections were closed (log-off): a transfer whose connection went
    // without an end to report is over.
    void OnConnectionsClosed();
    // The program ends and its transfers' connections are gone (each run told where its bytes
    // stopped): the record keeps every part as it is now.
    void OnTransfersStopped();
    // The settings may have changed (the Preferences window closed): a raised limit lets waiting
    // rows go.
    void OnSettingsChanged();
    // Tests: how long a resume request waits for the owner's answer from the next request on.
    void SetResumeAnswerMilliseconds(std::int64_t milliseconds)
    {
        m_Environment.m_ResumeAnswerMilliseconds = milliseconds;
    }

    // Selection and commands.
    void Select(int index); // -1: none
    int GetSelectedIndex() const;
    const CTransferRow* GetSelectedRow() const;
    CTransferButtons GetButtons() const;
    void PauseOrResume();
    void StopSelected();
    void RemoveSelected();
    // Delete key: stops a transfer that still has its connection, else removes it.
    void DeleteSelected();
    void CleanUp();
    void ShowDescription();
    void OpenSelected();
    // The folder Open Folder shows: the selected file's, else the default receive folder when it
    // exists; empty: none.
    std::string GetFolderToOpen() const;
    // False (with a message) when the selected file is gone.
    bool CanForwardSelected();
    void ForwardSelected(const ContactPtr& contact);

    // Shared files. A request from the browser for the file its offer will name `name`.
    void RememberRequestedFile(std::int32_t contactId, const std::string& name, const std::string& ownerPath);
    const CRequestedFiles& GetRequestedFiles() const { return m_Requests; }
    void RememberOfferedFile(std::int32_t contactId, const std::string& path);
    bool IsFileOfferedToPeer(std::int32_t contactId, const std::string& path) const;

    const std::vector<CTransferRow>& GetRows() const { return m_Rows; }
    // Every row's file as CDownloadFiles sees it.
    CDownloadFiles::CFiles GetRowFiles() const override;
    const CDownloadFiles& GetDownloadFiles() const { return m_Files; }
    // The parts of this account kept from an earlier run that no row holds.
    const CDownloadFiles::CFiles& GetEarlierParts() const { return m_Files.GetEarlierParts(*this); }
    int FindRowById(int id) const;
    int FindRowByPath(const std::string& path) const;
    bool IsRetryTimerRunning() const;
    // The retry timer fired.
    void OnRetryTimer();

private:
    CTransferSettings Settings() const;
    std::int64_t Now() const;
    std::int64_t Milliseconds() const;
    // The Transferred column from the record; `always`: also within the display's pace.
    void ShowTransferred(CTransferRow& row, bool always);
    CTransferRow* Row(int id);
    CTransferRow MakeRow(int id, const std::string& status) const;
    // The rows of the same contact, direction and file name as `row`, as CRequestedFiles sees them
    // (the part lengths for `row`'s size); `indexes` receives their places in m_Rows.
    std::vector<CRequestedFiles::CRowFacts> RowsOfName(const CTransferRow& row,
                                                      std::vector<std::size_t>& indexes) const;
    // Where a new download's offer goes (CRequestedFiles::Place); its row index is one of m_Rows.
    CRequestedFiles::CPlace PlaceOffer(CTransferRow& row);
    // The row's file as CDownloadFiles sees it; an offer's before it holds one.
    CDownloadFiles::CFile FileOf(const CTransferRow& row) const;
    // The offer goes on from `offset` in the part at `path`, which holds `identity`.
    static void GoOnWith(CFileTransfer& transfer, const std::string& path, std::uint32_t offset,
                         const CFileIdentity& identity);
    // The record of parts after a change, written when it differs from the last one written.
    void KeepRecord();
    std::tm LocalTime() const;
    // Takes the place of the row at `replace` (-1: a row of its own).
    void AddRow(CTransferRow row, int replace);
    void ReplaceRow(std::size_t index, CTransferRow row);
    void RemoveRow(std::size_t index);
    void SetStatus(CTransferRow& row, const std::string& status);
    void SetCell(CTransferRow& row, int column, const std::string& text);
    void UpdateButtons();
    // Every command and event that may free a place or add a waiting row holds one of these; when
    // the outermost ends, the queue moves (MoveQueue).
    class CChange
    {
    public:
        explicit CChange(CFileTransferModel& model) : m_Model(model) { ++m_Model.m_Changing; }
        ~CChange();
        CChange(const CChange&) = delete;
        CChange& operator=(const CChange&) = delete;

    private:
        CFileTransferModel& m_Model;
    };
    static bool IsWaiting(const CTransferRow& row);
    // Whether a transfer of that direction and id would be let go now: fewer places are held
    // (not counting `id`'s own) than the limit, counting the waiting rows before it as going
    // first.
    bool MayGo(bool outgoing, int id) const;
    void ApplyQueueLimit(CTransferRow& row);
    // The queue's one rule: while fewer rows of a direction than its limit hold a place, the
    // waiting row with the lowest id is let go.
    void MoveQueue();
    // An upload whose connection went ends instead. A download goes only to the file it was given
    // (GoesToGivenFile).
    void LetGo(CTransferRow& row);
    // An accepted download about to leave the queue: when what it was given changed while it waited
    // (GivenFileIsThere), one received without asking is given a new file, and the user is asked
    // again about any other (false: it waits for that answer).
    bool GoesToGivenFile(CTransferRow& row);
    // What the download was given is still there: the very part it goes on with, the very file the
    // user agreed to write anew, or nothing where it is to make its file.
    static bool GivenFileIsThere(const CTransferRow& row);
    // Opens the incoming-file dialog again for an accepted download; it writes nothing meanwhile.
    void AskAgain(CTransferRow& row);
    // The run's end is taken in: the row holds no place; false for a report a restart overtook.
    bool TakeEnd(CTransferRow& row);
    // Refuses the new offer of `row` (a file the user canceled) in the row at `index`, which it
    // takes over with its texts, or in a row of its own (-1).
    void RefuseInRow(CTransferRow row, int index);
    // Declines an offer of a file that already arrives (PlaceOffer) without a row; the engine
    // forgets it once its end is reported.
    void DeclineUnshown(int id, CFileTransfer& transfer);
    // An end report of an offer declined without a row (any other id: nothing).
    void ForgetUnshown(int id);
    void StartResumeAnswerTimer(std::int64_t milliseconds);
    void OnResumeAnswerTimer();
    void EndResumeRequest(CTransferRow& row);
    bool ScheduleTimedResume(CTransferRow& row);
    bool RestartTransfer(CTransferRow& row, bool delayed = false);
    void ReleaseConnection(CTransferRow& row);
    // Paused, queued here and remotely queued: over.
    static void ClearWaiting(CFileTransfer& transfer);
    void CloseDialog(CTransferRow& row);
    EOfferResult Offer(const ContactPtr& contact, const std::string& path, const std::string& offeredName,
                       const std::string& description, bool shared, int* id);
    EOfferResult StartTransfer(CTransferOffer offer, int* id);
    std::size_t IndexOf(const CTransferRow& row) const;

    CTransferEngine& m_Engine;
    CTransferModelEnvironment m_Environment;
    std::vector<CTransferRow> m_Rows;
    int m_SelectedId = 0;
    std::unique_ptr<CConversationTimer> m_RetryTimer;
    std::unique_ptr<CConversationTimer> m_ResumeAnswerTimer;
    int m_Changing = 0;
    CRequestedFiles m_Requests;
    CDownloadFiles& m_Files;
    CDownloadFiles::CFiles m_KeptRecord; // as last written
    std::map<std::int32_t, std::vector<std::string>> m_OfferedFiles;
    std::set<int> m_Unshown; // offers declined without a row, until their end is reported
};

// The last component of a path ("/" separates).
std::string LastPathComponent(const std::string& path);
