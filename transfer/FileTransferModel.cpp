/*
 * Turns engine events, timer ticks and user commands into changes of a list of transfer rows, and
 * reports each change to the window through optional callbacks of the environment. An offer or
 * event finds its row by id, alters the row and the flags of its transfer, which the receive loop
 * also reads, and then has cells and buttons redrawn. Work that can free a place or change a file
 * runs under a CChange guard; when the outermost one ends, waiting transfers are let go and the
 * record of partial files is saved. Flags that release the receive loop are set last, after the
 * file and the queue marks. Row pointers and indexes hold only until a row is added or removed.
 */
#include "transfer/FileTransferModel.h"

#include "core/TextConversions.h"
#include "peer/FileTransferPaths.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <limits>
#include <sys/stat.h>

namespace {

namespace Texts {
// Captions and longer texts of the error boxes. They are paired by the code that shows them, so a
// new caption needs its text chosen there too.
constexpr const char* FileIsEmpty = "Error: File Is Empty";
constexpr const char* FileDoesNotExist = "Error: File Does Not Exist";
constexpr const char* CannotOpen = "Error: Cannot Open/Run";
constexpr const char* CannotOpenText =
    "We're sorry, that file could not be automatically opened.  Please open it manually.";
constexpr const char* ResumeEmpty =
    "The file that you have tried to resume has no content, and thus cannot be forwarded.";
constexpr const char* ResumeMissing =
    "The file that you have tried to resume no longer exists, and thus cannot be resumed.";
constexpr const char* ForwardGone = "The file no longer exists and cannot be forwarded.";
constexpr const char* ForwardEmpty =
    "The file that you have tried to forward has no content, and therefore cannot be forwarded.";
constexpr const char* ForwardMissing =
    "The file that you have tried to forward no longer exists, and therefore cannot be forwarded.";
constexpr const char* FileTooLarge = "Error: File Is Too Large";
constexpr const char* ResumeTooLarge =
    "The file that you have tried to resume is 4 GB or larger, and thus cannot be resumed.";
constexpr const char* ForwardTooLarge =
    "The file that you have tried to forward is 4 GB or larger, and therefore cannot be forwarded.";
constexpr const char* NoContact = "Error: No Contact";
constexpr const char* ResumeNoContact =
    "This transfer has no contact to send the file to, and thus cannot be resumed. Please send the file "
    "again from the contact's menu.";
constexpr const char* TransferNotFound = "Error: Transfer Not Found";
constexpr const char* ResumeNotFound =
    "This transfer is no longer known, and thus cannot be resumed. Please send the file again from the "
    "contact's menu.";
constexpr const char* StillRunning = "Error: Transfer Still Running";
constexpr const char* ResumeStillRunning =
    "The last connection of this transfer has not closed yet. Please try again in a moment.";
} // namespace Texts

// The box that tells why a restart was refused.
std::pair<const char*, const char*> RestartRefusalTexts(ETransferRestart result)
{
    // There is no default label, so a compiler that warns about unhandled enumerators can point
    // here when a new result is added. The results grouped at the end share the "not found" pair;
    // RestartTransfer asks only when no restart is under way.
    switch (result) {
    case ETransferRestart::FileMissing:
        return {Texts::FileDoesNotExist, Texts::ResumeMissing};
    case ETransferRestart::FileEmpty:
        return {Texts::FileIsEmpty, Texts::ResumeEmpty};
    case ETransferRestart::FileTooLarge:
        return {Texts::FileTooLarge, Texts::ResumeTooLarge};
    case ETransferRestart::NoContact:
        return {Texts::NoContact, Texts::ResumeNoContact};
    case ETransferRestart::StillRunning:
        return {Texts::StillRunning, Texts::ResumeStillRunning};
    case ETransferRestart::NoTransfer:
    case ETransferRestart::Restarted:
    case ETransferRestart::Deferred:
        break;
    }
    return {Texts::TransferNotFound, Texts::ResumeNotFound};
}

std::string FormatRate(std::int64_t rate)
{
    // The formatter takes 32 bits, so the rate is capped before the cast: 5,000,000,000 becomes
    // 4,294,967,295, where a bare cast would wrap to 705,032,704. Callers pass rates above zero
    // only.
    return FormatByteSize(static_cast<std::uint32_t>(std::min<std::int64_t>(rate, 0xFFFFFFFF)), true);
}

bool IsFolder(const std::string& path)
{
    struct stat info{};
    // stat follows links, so a link to a folder counts as a folder.
    return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return std::string();
    // "/home/a/x.txt" gives "/home/a", and "/x.txt" gives "/" instead of an empty string. A bare
    // name has no folder and gives an empty string, which GetFolderToOpen takes as a reason to
    // fall back.
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// Another row of the same contact, direction and offered file name.
bool IsRowOfName(const CTransferRow& other, const CTransferRow& row)
{
    // Contacts are compared by user id, so two contact objects of the same user match. A row
    // without a contact matches nothing.
    return other.m_Id != row.m_Id && other.m_Outgoing == row.m_Outgoing && other.m_Contact && row.m_Contact &&
           other.m_Contact->GetUserId() == row.m_Contact->GetUserId() &&
           other.m_Transfer->m_Header.m_FileName == row.m_Transfer->m_Header.m_FileName;
}

// A download that waits to go on with its part: cut off, or stopped and resumed since (a refusal
// or the answer's bound gives it back "Canceled"). One the user stopped waits for Resume.
bool IsCut(const CTransferRow& row)
{
    // The status is recognised by its text, so the TransferStatus strings are state as well as
    // display; a row given any other wording would drop out of these tests.
    const std::string& status = row.GetStatus();
    return !row.m_Outgoing && !row.m_Stopped &&
           (status == TransferStatus::Disconnected || status == TransferStatus::Resuming ||
            status == TransferStatus::Canceled);
}

} // namespace

// Without a slash the whole path is the name; a path that ends in a slash gives an empty name.
std::string LastPathComponent(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

CFileTransferModel::CFileTransferModel(CTransferEngine& engine, CTransferModelEnvironment environment,
                                       CDownloadFiles& files)
    : m_Engine(engine), m_Environment(std::move(environment)), m_Files(files)
{
    // The loaded record is also the one KeepRecord compares with, so it must be in place before
    // the first call below; otherwise an unchanged record would be written back at each start.
    if (m_Environment.m_LoadParts)
        m_KeptRecord = m_Environment.m_LoadParts();
    m_Files.Join(*this, m_KeptRecord);
    // What no longer holds a part goes from the settings as well.
    KeepRecord();
}

CFileTransferModel::~CFileTransferModel()
{
    // Ends the registration made by Join in the constructor. The files object is held by reference
    // and has to outlive the model.
    m_Files.Leave(*this);
}

CTransferSettings CFileTransferModel::Settings() const
{
    // Without a callback the default-made settings apply; the limits and folders are read anew at
    // each call, so a change in the preferences needs no copy refreshed here.
    return m_Environment.m_Settings ? m_Environment.m_Settings() : CTransferSettings();
}

std::int64_t CFileTransferModel::Now() const
{
    // Wall clock time in whole seconds, used for rates and for dates in file names. Pacing and
    // answer bounds use Milliseconds instead.
    return m_Environment.m_Now ? m_Environment.m_Now() : static_cast<std::int64_t>(std::time(nullptr));
}

std::tm CFileTransferModel::LocalTime() const
{
    const std::time_t now = static_cast<std::time_t>(Now());
    std::tm local{};
    // The reentrant form fills the caller's own structure, so a conversion on another thread
    // cannot overwrite the result.
    localtime_r(&now, &local);
    return local;
}

std::int64_t CFileTransferModel::Milliseconds() const
{
    if (m_Environment.m_Milliseconds)
        return m_Environment.m_Milliseconds();
    // The steady clock does not jump when the system time is set. Its value means nothing by
    // itself; only differences between two calls are used.
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// ---- rows ----

int CFileTransferModel::FindRowById(int id) const
{
    for (std::size_t i = 0; i < m_Rows.size(); ++i)
        if (m_Rows[i].m_Id == id)
            return static_cast<int>(i);
    // Callers rely on -1 for an unknown id, since an event may arrive after its row was removed.
    return -1;
}

int CFileTransferModel::FindRowByPath(const std::string& path) const
{
    // The first row in list order wins when several show the same path.
    for (std::size_t i = 0; i < m_Rows.size(); ++i)
        if (m_Rows[i].m_Transfer && m_Rows[i].m_Transfer->GetPath() == path)
            return static_cast<int>(i);
    return -1;
}

CTransferRow* CFileTransferModel::Row(int id)
{
    const int index = FindRowById(id);
    // Points into the vector of rows, so adding or removing a row makes it invalid. Callers that
    // add a row look it up again by id afterwards.
    return index < 0 ? nullptr : &m_Rows[static_cast<std::size_t>(index)];
}

std::size_t CFileTransferModel::IndexOf(const CTransferRow& row) const
{
    // Works by pointer distance, so the argument must be an element of m_Rows, not a copy. That is
    // why a row fresh from MakeRow has its cells written directly until AddRow has taken it in.
    return static_cast<std::size_t>(&row - m_Rows.data());
}

CTransferRow CFileTransferModel::MakeRow(int id, const std::string& status) const
{
    CTransferRow row;
    row.m_Id = id;
    // The engine must know the id, as the transfer is dereferenced below without a check. The
    // incoming handlers test this first, and StartTransfer passes an id just handed out.
    row.m_Transfer = m_Engine.GetTransfer(id);
    row.m_Contact = m_Engine.GetContact(id);
    row.m_Outgoing = m_Engine.IsSending(id);
    row.m_Live = true;
    row.m_Image = row.m_Outgoing ? ImageUpload : ImageDownload;
    const std::string path = row.m_Transfer->GetPath();
    // A path may still be empty for a new download; the name from the header is then shown in its
    // safe form, because the other side chose it.
    row.m_Cells[ColumnFileName] =
        path.empty() ? SafeReceivedFileName(row.m_Transfer->m_Header.m_FileName) : LastPathComponent(path);
    row.m_Cells[ColumnStatus] = status;
    row.m_Cells[ColumnTransferred] = "0";
    row.m_Cells[ColumnSize] = FormatByteSize(row.m_Transfer->m_Header.m_FileSize);
    row.m_Cells[ColumnPeer] = row.m_Contact ? row.m_Contact->GetAlias() : std::string();
    return row;
}

std::vector<CRequestedFiles::CRowFacts> CFileTransferModel::RowsOfName(const CTransferRow& row,
                                                                    std::vector<std::size_t>& indexes) const
{
    using EState = CDownloadFiles::CFile::EState;
    // Describes the other rows of the same contact, direction and name. The two vectors run in
    // parallel: rows[k] tells of m_Rows[indexes[k]], which holds only until the list changes.
    std::vector<CRequestedFiles::CRowFacts> rows;
    indexes.clear();
    const std::uint32_t size = row.m_Transfer->m_Header.m_FileSize;
    for (std::size_t i = 0; i < m_Rows.size(); ++i) {
        const CTransferRow& other = m_Rows[i];
        if (!IsRowOfName(other, row))
            continue;
        CRequestedFiles::CRowFacts facts;
        facts.m_Id = other.m_Id;
        facts.m_Live = other.m_Live;
        facts.m_Decided = other.m_Transfer->m_Decision != CFileTransfer::DecisionUndecided;
        facts.m_Cut = IsCut(other);
        facts.m_Canceled = other.GetStatus() == TransferStatus::Canceled;
        facts.m_Complete = other.GetStatus() == TransferStatus::Complete;
        facts.m_Size = other.m_Transfer->m_Header.m_FileSize;
        facts.m_Path = other.m_Transfer->GetPath();
        const CDownloadFiles::CFile file = FileOf(other);
        if (other.m_Transfer->m_Decision == CFileTransfer::DecisionAccepted &&
            (file.m_State == EState::Part || file.m_State == EState::Stopped) && CDownloadFiles::HoldsBytes(file)) {
            std::uint64_t length = 0;
            // The disk is asked, not just the row: a part that was deleted or emptied since counts
            // as holding no bytes.
            facts.m_HoldsBytes = ReadFileLength(facts.m_Path, length) && length > 0;
            // Its part, unless another download took it meanwhile (the user went on with it from
            // the dialog); one that only shows the name holds none of its bytes.
            const std::optional<CDownloadFiles::CHolder> holder = m_Files.FindHolder(facts.m_Path, this, other.m_Id);
            // Only a cut download of the same total size offers its part. With an offer of 1000
            // bytes, a row of 900 bytes under the same name gets no part length, since its bytes
            // belong to a different file.
            if (facts.m_Cut && file.m_State == EState::Part && facts.m_Size == size && (!holder || holder->m_NameOnly))
                facts.m_PartLength = CDownloadFiles::PartLength(file, size);
        }
        rows.push_back(std::move(facts));
        indexes.push_back(i);
    }
    return rows;
}

CRequestedFiles::CPlace CFileTransferModel::PlaceOffer(CTransferRow& row)
{
    // Must run before the row joins the list, while its place is still open. The result tells
    // whether to decline, refuse, ask or go on with an existing part, and which row, if any, the
    // offer takes over.
    std::vector<std::size_t> indexes;
    const std::vector<CRequestedFiles::CRowFacts> rows = RowsOfName(row, indexes);
    const CFileTransfer& transfer = *row.m_Transfer;
    CRequestedFiles::COffer offer;
    offer.m_Id = row.m_Id;
    offer.m_ContactId = row.m_Contact ? row.m_Contact->GetUserId() : 0;
    offer.m_Name = transfer.m_Header.m_FileName;
    offer.m_Size = transfer.m_Header.m_FileSize;
    // An offer from no known contact answers nothing of the user's.
    offer.m_Requested = row.m_Contact && transfer.m_Requested;
    CRequestedFiles::CPlace place = m_Requests.Place(offer, rows);
    // Place answers with an index into the filtered rows, which is turned into one of m_Rows. If
    // the rows of that name are 2 and 5, an answer of 1 becomes 5.
    if (place.m_Row >= 0)
        place.m_Row = static_cast<int>(indexes[static_cast<std::size_t>(place.m_Row)]);
    // The mark passes on along a chain of runs: an offer that goes on in a row which itself
    // answered a request counts as answered too. FileOf adds the owner's path only for such rows,
    // so losing the mark would drop the path from the record.
    row.m_Answered = place.m_Answer.m_Kind != CRequestedFiles::CAnswer::EKind::Nothing ||
                     (place.m_Action == CRequestedFiles::CPlace::EAction::GoOn &&
                      m_Rows[static_cast<std::size_t>(place.m_Row)].m_Answered);
    return place;
}

CDownloadFiles::CFile CFileTransferModel::FileOf(const CTransferRow& row) const
{
    using EState = CDownloadFiles::CFile::EState;
    const CFileTransfer& transfer = *row.m_Transfer;
    CDownloadFiles::CFile file;
    file.m_Download = row.m_Id;
    file.m_Path = transfer.GetPath();
    file.m_ContactId = row.m_Contact ? row.m_Contact->GetUserId() : 0;
    file.m_Alias = row.m_Contact ? row.m_Contact->GetAlias() : std::string();
    file.m_Name = transfer.m_Header.m_FileName;
    file.m_Size = transfer.m_Header.m_FileSize;
    // An upload needs only its liveness; identity and owner path matter for files being received.
    if (row.m_Outgoing) {
        file.m_State = row.m_Live ? EState::Sending : EState::Sent;
        return file;
    }
    // Order matters: a live row is being written whatever its text says, and a complete one stays
    // complete even when marked stopped. The rest falls to Part, declined offers included, so
    // callers check the decision before they treat the path as a file.
    file.m_State = row.m_Live                                   ? EState::Writing
                   : row.GetStatus() == TransferStatus::Complete ? EState::Complete
                   : row.m_Stopped                              ? EState::Stopped
                                                                : EState::Part;
    // Its bytes are there once its run opened the file, or from the start when it goes on with a
    // part; a run that settled without a file of its own (another program wrote it) holds none.
    file.m_Identity = transfer.GetFileIdentity(&file.m_Settled);
    // Covers the time before the run opens its file. With a resume offset of 4096, the identity
    // agreed on is taken, so that the part already counts as this row's.
    if (!file.m_Identity.IsKnown() && !file.m_Settled && transfer.m_ResumeOffset > 0) {
        file.m_Identity = transfer.GetAgreedFile();
        file.m_Settled = true;
    }
    if (const std::string* ownerPath = row.m_Answered ? m_Requests.FindOwnerPath(row.m_Id) : nullptr)
        file.m_OwnerPath = *ownerPath;
    return file;
}

CDownloadFiles::CFiles CFileTransferModel::GetRowFiles() const
{
    CDownloadFiles::CFiles files;
    for (const CTransferRow& row : m_Rows) {
        // A download holds a file once one was chosen for it; declined, it has none.
        if (!row.m_Outgoing && row.m_Transfer->m_Decision != CFileTransfer::DecisionAccepted)
            continue;
        CDownloadFiles::CFile file = FileOf(row);
        // Rows without a path are left out, as there is no file to compare or protect.
        if (!file.m_Path.empty())
            files.push_back(std::move(file));
    }
    return files;
}

void CFileTransferModel::GoOnWith(CFileTransfer& transfer, const std::string& path, std::uint32_t offset,
                                  const CFileIdentity& identity)
{
    // These three belong together: GivenFileIsThere reads an offset above zero as "continue this
    // very file" and checks it against the agreed identity. They must be set before the decision
    // or start mark lets the receive loop read them.
    transfer.SetPath(path);
    transfer.SetAgreedFile(identity);
    transfer.m_ResumeOffset = offset;
}

void CFileTransferModel::KeepRecord()
{
    // Asks the shared files object for this model's current record and saves it only when it
    // differs from the last one. This runs at the end of each outermost CChange, so without the
    // comparison the settings would be written on many events that change no part.
    const CDownloadFiles::CFiles record = m_Files.Update(*this);
    // Compares what is worth keeping between runs. The row id and the state are left out, so a
    // part that merely passes to a new row causes no save.
    const auto same = [](const CDownloadFiles::CFile& a, const CDownloadFiles::CFile& b) {
        return a.m_ContactId == b.m_ContactId && a.m_Alias == b.m_Alias && a.m_Name == b.m_Name &&
               a.m_Size == b.m_Size && a.m_Path == b.m_Path && a.m_Identity == b.m_Identity &&
               a.m_Settled == b.m_Settled && a.m_OwnerPath == b.m_OwnerPath;
    };
    // The form with both ends also compares the lengths; a record that grew or shrank is unequal
    // and no element past the shorter one is read.
    if (std::equal(record.begin(), record.end(), m_KeptRecord.begin(), m_KeptRecord.end(), same))
        return;
    m_KeptRecord = record;
    if (m_Environment.m_SaveParts)
        m_Environment.m_SaveParts(record);
}

void CFileTransferModel::OnTransfersStopped()
{
    // Calls KeepRecord directly instead of opening a CChange, whose end would also move the queue
    // and let waiting transfers go while the others stop.
    KeepRecord();
}

std::string CFileTransferModel::ProposeSaveName(int id, const std::string& folder) const
{
    const int index = FindRowById(id);
    if (index < 0)
        return std::string();
    // The whole row is described, not only its name, so that the proposal can take the contact,
    // the size and the files of other rows into account.
    return m_Files.Propose(*this, FileOf(m_Rows[static_cast<std::size_t>(index)]), folder, LocalTime());
}

CFileTransferModel::CSaveCheck CFileTransferModel::CheckSaveFile(int id, const std::string& path) const
{
    const int index = FindRowById(id);
    if (index < 0)
        return CSaveCheck();
    return m_Files.Check(*this, FileOf(m_Rows[static_cast<std::size_t>(index)]), path);
}

void CFileTransferModel::AddRow(CTransferRow row, int replace)
{
    // A negative index appends, any other overwrites that row. Either way the given row is moved
    // from, so callers note its id before or look the row up afterwards.
    if (replace >= 0) {
        ReplaceRow(static_cast<std::size_t>(replace), std::move(row));
        return;
    }
    m_Rows.push_back(std::move(row));
    if (m_Environment.m_RowInserted)
        m_Environment.m_RowInserted(m_Rows.size() - 1);
}

void CFileTransferModel::ReplaceRow(std::size_t index, CTransferRow row)
{
    CTransferRow& old = m_Rows[index];
    // The dialog is closed while the row still carries the old id, because that id tells the
    // window which dialog to close.
    CloseDialog(old);
    const int oldId = old.m_Id;
    // The selection is held by id and has to follow the row to its new transfer; otherwise the
    // line would stay highlighted while the model has nothing selected.
    if (m_SelectedId == oldId)
        m_SelectedId = row.m_Id;
    old = std::move(row);
    // The old record goes; the row now shows the new one (a run of the same file has moved the
    // old one's requests to it before).
    m_Requests.Forget(oldId);
    m_Engine.Forget(oldId);
    if (m_Environment.m_RowChanged)
        m_Environment.m_RowChanged(index);
}

void CFileTransferModel::RemoveRow(std::size_t index)
{
    CTransferRow& row = m_Rows[index];
    CloseDialog(row);
    // Copied before the erase: afterwards the reference names the next row, or lies past the end.
    const int id = row.m_Id;
    m_Requests.Forget(id);
    if (m_SelectedId == id)
        m_SelectedId = 0;
    m_Rows.erase(m_Rows.begin() + static_cast<std::ptrdiff_t>(index));
    m_Engine.Forget(id);
    // Told after the erase, with the index the row had, so a list that deletes that line matches
    // m_Rows again.
    if (m_Environment.m_RowRemoved)
        m_Environment.m_RowRemoved(index);
}

void CFileTransferModel::SetCell(CTransferRow& row, int column, const std::string& text)
{
    // Unchanged text causes no callback, which keeps the list from being redrawn on frequent
    // progress events.
    if (row.m_Cells[static_cast<std::size_t>(column)] == text)
        return;
    row.m_Cells[static_cast<std::size_t>(column)] = text;
    if (m_Environment.m_CellChanged)
        m_Environment.m_CellChanged(IndexOf(row), column);
}

void CFileTransferModel::SetStatus(CTransferRow& row, const std::string& status)
{
    // An empty status leaves the text alone. The buttons are refreshed in both cases, since
    // callers often change flags before they come here; such flags must therefore be set before
    // the call.
    if (!status.empty())
        SetCell(row, ColumnStatus, status);
    UpdateButtons();
}

void CFileTransferModel::UpdateButtons()
{
    if (m_Environment.m_ButtonsChanged)
        m_Environment.m_ButtonsChanged();
}

void CFileTransferModel::CloseDialog(CTransferRow& row)
{
    if (!row.m_Asking)
        return;
    // Cleared before the callback, so a second call, even one made while the dialog closes,
    // returns at once.
    row.m_Asking = false;
    if (m_Environment.m_CloseIncoming)
        m_Environment.m_CloseIncoming(row.m_Id);
}

void CFileTransferModel::ClearWaiting(CFileTransfer& transfer)
{
    // Clears the waiting marks only. The place in the queue is separate (m_HoldsPlace) and is
    // freed by the callers where that is due.
    transfer.m_Paused = false;
    transfer.m_QueuedHere = false;
    transfer.m_RemotelyQueued = false;
}

void CFileTransferModel::ReleaseConnection(CTransferRow& row)
{
    // Only marks the row as ended; the engine is not told. The place is left alone on purpose,
    // because a stopped run keeps it until the engine reports its end.
    row.m_Live = false;
}

// ---- the local queue ----

CFileTransferModel::CChange::~CChange()
{
    // Guards nest. DeleteSelected opens one and StopSelected another, so the count goes 2, 1, 0
    // and the queue moves once, after the whole change. The queue goes before the record, since
    // letting a download go may give it a new file that the record should show.
    if (--m_Model.m_Changing == 0) {
        m_Model.MoveQueue();
        m_Model.KeepRecord();
    }
}

bool CFileTransferModel::IsWaiting(const CTransferRow& row)
{
    // A declined offer waits for nothing, even before its dialog's answer is taken in.
    return row.m_Live && row.m_Transfer->m_QueuedHere &&
           row.m_Transfer->m_Decision != CFileTransfer::DecisionDeclined;
}

bool CFileTransferModel::MayGo(bool outgoing, int id) const
{
    const CTransferSettings settings = Settings();
    const int limit = outgoing ? settings.m_MaxUploads : settings.m_MaxDownloads;
    // Zero or less means no limit.
    if (limit <= 0)
        return true;
    int ahead = 0;
    // Counts what stands before this transfer: rows of its direction that hold a place, and those
    // that wait with a lower id. With a limit of 2, row 5 running and row 7 waiting, row 7 finds
    // one ahead and may go, while row 9 finds two and waits. The row itself is skipped, so a
    // restart is not blocked by its own old place.
    for (const CTransferRow& row : m_Rows)
        if (row.m_Outgoing == outgoing && row.m_Id != id && (row.m_HoldsPlace || (IsWaiting(row) && row.m_Id < id)))
            ++ahead;
    return ahead < limit;
}

void CFileTransferModel::ApplyQueueLimit(CTransferRow& row)
{
    row.m_HoldsPlace = MayGo(row.m_Outgoing, row.m_Id);
    if (row.m_HoldsPlace)
        return;
    // Both marks are set because waiting here counts as paused; m_QueuedHere tells this wait from
    // a pause by the user. Call this before the decision or start mark, so the receive loop finds
    // the queue marks already there.
    row.m_Transfer->m_Paused = true;
    row.m_Transfer->m_QueuedHere = true;
}

void CFileTransferModel::MoveQueue()
{
    // Lets waiting rows go in order of id, uploads and downloads separately. If two run, three
    // wait and the limit rises from 2 to 4, the first two go and the third stays.
    for (const bool outgoing : {true, false}) {
        for (;;) {
            CTransferRow* next = nullptr;
            for (CTransferRow& row : m_Rows)
                if (row.m_Outgoing == outgoing && IsWaiting(row) && (!next || row.m_Id < next->m_Id))
                    next = &row;
            // When the lowest id may not go, no later one may, since it would count this one as
            // ahead. The loop ends because LetGo clears m_QueuedHere on each of its ways out, so a
            // row is not picked twice.
            if (!next || !MayGo(outgoing, next->m_Id))
                break;
            LetGo(*next);
        }
    }
}

void CFileTransferModel::LetGo(CTransferRow& row)
{
    CFileTransfer& transfer = *row.m_Transfer;
    if (row.m_Outgoing) {
        transfer.m_Paused = false;
        transfer.m_QueuedHere = false;
        // A failed release takes no place, so MoveQueue goes on to the next waiting upload in the
        // same pass.
        if (!row.m_Live || !m_Engine.Release(row.m_Id)) {
            // Its waiting connection went (the account logged off): it starts again by hand.
            row.m_HoldsPlace = false;
            ReleaseConnection(row);
            SetStatus(row, TransferStatus::Disconnected);
            return;
        }
        row.m_HoldsPlace = true;
        SetStatus(row, TransferStatus::Connecting);
        return;
    }
    // The loop reads its file once it sees the queue let it go: what it is given is set before.
    if (transfer.m_Decision == CFileTransfer::DecisionAccepted)
        GoesToGivenFile(row);
    transfer.m_Paused = false;
    transfer.m_QueuedHere = false;
    row.m_HoldsPlace = true;
    // An offer still without an answer takes its place but keeps its "confirming" text; OnAccepted
    // sets the status once the user has chosen. This also covers a row that was just asked about
    // again.
    if (transfer.m_Decision != CFileTransfer::DecisionUndecided)
        SetStatus(row, transfer.m_RemotelyQueued ? TransferStatus::RemotelyQueued : TransferStatus::Transferring);
}

// Checks, before a queued download runs, that the file chosen earlier still fits, as the disk may
// have changed during the wait. An automatic download moves to a fresh name in the same folder and
// returns true; for one the user placed, the question is asked again and false tells the caller
// not to show it as running.
bool CFileTransferModel::GoesToGivenFile(CTransferRow& row)
{
    if (GivenFileIsThere(row))
        return true;
    CFileTransfer& transfer = *row.m_Transfer;
    if (!row.m_Automatic) {
        AskAgain(row);
        return false;
    }
    transfer.SetPath(m_Files.NewFile(FolderOf(transfer.GetPath()), SafeReceivedFileName(transfer.m_Header.m_FileName),
                                     LocalTime()));
    // A new file starts from nothing: with a leftover offset or identity the run would be treated
    // as the continuation of the old part.
    transfer.SetAgreedFile(CFileIdentity());
    transfer.m_ResumeOffset = 0;
    SetCell(row, ColumnFileName, LastPathComponent(transfer.GetPath()));
    return true;
}

// Three cases. With an offset, the file must be the agreed part, unchanged. Without one, a path
// that was free when chosen must still be free. A file the user agreed to overwrite must still be
// that same file, though its content may differ, since it is written from the start.
bool CFileTransferModel::GivenFileIsThere(const CTransferRow& row)
{
    const CFileTransfer& transfer = *row.m_Transfer;
    const std::string path = transfer.GetPath();
    const CFileIdentity agreed = transfer.GetAgreedFile();
    // As the receive loop opens it: a file of the manager's choice never through a link.
    if (transfer.m_ResumeOffset > 0) {
        if (row.m_Automatic)
            return IsUnchangedPart(path, agreed);
        const std::optional<CFileIdentity> now = ReadFileIdentity(path);
        return now && agreed.IsUnchanged(*now);
    }
    if (row.m_Automatic || !agreed.IsKnown())
        return !PathExists(path);
    const std::optional<CFileIdentity> now = ReadFileIdentity(path);
    return now && agreed.IsSameFile(*now);
}

void CFileTransferModel::AskAgain(CTransferRow& row)
{
    // Undecided before the queue lets it go: the loop waits for the new answer.
    row.m_Transfer->m_Decision = CFileTransfer::DecisionUndecided;
    // Set before the dialog is asked for, so that an answer which comes at once finds the row
    // asking and OnAccepted or OnRefused can clear the mark.
    row.m_Asking = true;
    SetStatus(row, TransferStatus::Confirming);
    if (m_Environment.m_AskIncoming)
        m_Environment.m_AskIncoming(row.m_Id);
}

// Frees the row's place when the reported end belongs to its current run. On false the callers
// leave the row untouched, so a late report cannot mark the restarted run as ended or give its
// place away.
bool CFileTransferModel::TakeEnd(CTransferRow& row)
{
    // A report of the run before a restart: the restarted run is what the row shows.
    if (!m_Engine.HasEnded(row.m_Id))
        return false;
    row.m_HoldsPlace = false;
    return true;
}

void CFileTransferModel::OnConnectionsClosed()
{
    CChange change(*this);
    for (CTransferRow& row : m_Rows) {
        // Only rows whose connection is gone are ended. No end report is awaited, so the place is
        // freed here directly, and no timed resume is planned, unlike in OnDisconnected.
        if (!row.m_Live || m_Engine.HasConnection(row.m_Id))
            continue;
        ClearWaiting(*row.m_Transfer);
        row.m_HoldsPlace = false;
        ReleaseConnection(row);
        SetStatus(row, TransferStatus::Disconnected);
    }
}

void CFileTransferModel::OnSettingsChanged()
{
    // The guard is the whole work: its end moves the queue under the new limits and checks the
    // record. It must not be removed as an unused variable.
    CChange change(*this);
}

// ---- uploads ----

CFileTransferModel::EOfferResult CFileTransferModel::OfferFile(const ContactPtr& contact, const std::string& path,
                                                               const std::string& description, bool shared, int* id)
{
    return Offer(contact, path, LastPathComponent(path), description, shared, id);
}

CFileTransferModel::EOfferResult CFileTransferModel::OfferSharedFile(const ContactPtr& contact, const std::string& path,
                                                                     const std::string& offeredName, int* id)
{
    // Without a name from the contact, the file goes out under the last part of its path.
    return Offer(contact, path, offeredName.empty() ? LastPathComponent(path) : offeredName, std::string(), true, id);
}

CFileTransferModel::EOfferResult CFileTransferModel::Offer(const ContactPtr& contact, const std::string& path,
                                                           const std::string& offeredName,
                                                           const std::string& description, bool shared, int* id)
{
    // The file is checked before a row or an engine transfer is made, so a refused file leaves no
    // trace in the list. A missing contact is reported as unreadable as well.
    std::uint64_t length = 0;
    if (!contact || !ReadFileLength(path, length))
        return EOfferResult::Unreadable;
    if (length == 0)
        return EOfferResult::Empty;
    if (length > MaxOfferedFileSize)
        return EOfferResult::TooLarge;
    CTransferOffer offer;
    offer.m_Contact = contact;
    offer.m_Path = path;
    offer.m_OfferedName = offeredName;
    offer.m_Description = description;
    offer.m_Shared = shared;
    return StartTransfer(std::move(offer), id);
}

CFileTransferModel::EOfferResult CFileTransferModel::StartTransfer(CTransferOffer offer, int* madeId)
{
    CChange change(*this);
    if (Settings().m_ShowManager && m_Environment.m_ShowManager)
        m_Environment.m_ShowManager(false);
    // A new upload's id is above every other's: it waits behind the rows that wait already.
    offer.m_Queued = !MayGo(true, std::numeric_limits<int>::max());
    const int id = m_Engine.Offer(offer);
    // Zero is the engine's sign of failure; nothing has been added to the list at this point.
    if (id == 0)
        return EOfferResult::Failed;
    if (madeId)
        *madeId = id;
    CTransferRow row = MakeRow(id, offer.m_Queued ? TransferStatus::Queued : TransferStatus::Connecting);
    row.m_Image = ImageUpload;
    // Set before the row joins the list, so the next MayGo counts it. Otherwise two uploads
    // offered in a row could both take the last place.
    row.m_HoldsPlace = !offer.m_Queued;
    // Waiting in the local queue counts as paused (the engine made it queued).
    if (offer.m_Queued)
        row.m_Transfer->m_Paused = true;
    // An ended upload of the same name to the same contact gives its line to the new one instead
    // of leaving two. The rows are examined before the new row is moved into AddRow.
    std::vector<std::size_t> indexes;
    const int ended = m_Requests.FindReusable(RowsOfName(row, indexes));
    AddRow(std::move(row), ended < 0 ? -1 : static_cast<int>(indexes[static_cast<std::size_t>(ended)]));
    UpdateButtons();
    return EOfferResult::Offered;
}

// Starts the upload in its existing row, reading the file again because it may have changed since.
// False means it was refused; the row's flags and cells are then as before and the user has been
// told why.
bool CFileTransferModel::RestartTransfer(CTransferRow& row, bool delayed)
{
    std::uint64_t length = 0;
    // A new run: the last one's place, if its end is still to come, is not waited for (a waiting
    // restart swallows that report, a later one is overtaken).
    const bool queued = !MayGo(true, row.m_Id);
    ETransferRestart result = ETransferRestart::FileMissing;
    // An empty file is refused without asking the engine; other lengths are left to it, and its
    // result is passed on.
    if (ReadFileLength(row.m_Transfer->GetPath(), length))
        result = length == 0 ? ETransferRestart::FileEmpty : m_Engine.Restart(row.m_Id, queued, delayed);
    if (!IsRestartUnderWay(result)) {
        const auto [caption, text] = RestartRefusalTexts(result);
        if (m_Environment.m_ShowError)
            m_Environment.m_ShowError(caption, text);
        return false;
    }
    CFileTransfer& transfer = *row.m_Transfer;
    transfer.m_Paused = queued;
    transfer.m_QueuedHere = queued;
    row.m_Failed = false;
    row.m_Live = true;
    row.m_HoldsPlace = !queued;
    // The header gets the size only when a deferred restart runs; it is the size read here.
    SetCell(row, ColumnSize, FormatByteSize(static_cast<std::uint32_t>(length)));
    SetCell(row, ColumnRate, std::string());
    SetCell(row, ColumnRemaining, std::string());
    SetStatus(row, queued ? TransferStatus::Queued : TransferStatus::Connecting);
    return true;
}

bool CFileTransferModel::ScheduleTimedResume(CTransferRow& row)
{
    if (!row.m_Outgoing)
        return false;
    const CTransferSettings settings = Settings();
    // With three retries allowed, counts 0, 1 and 2 each plan another try; at 3 the row says it
    // could not resume. OnConnected sets the count back, so the limit is for tries in succession.
    // An offline contact is not retried here; RetryFailedTransfers takes over at the log-in.
    if (row.m_Contact && row.m_Contact->IsOnline() && row.m_RetryCount < settings.m_RetryTimes) {
        if (!m_RetryTimer) {
            auto fire = [this] { OnRetryTimer(); };
            m_RetryTimer = m_Environment.m_MakeTimer ? m_Environment.m_MakeTimer(fire) : MakeChatTimer(fire);
        }
        // One timer serves all rows. A running one is not started again, so an upload that fails
        // later shares the earlier tick and does not push it back. An interval of 0 is raised to 1
        // second, or 1000 milliseconds.
        if (!m_RetryTimer->IsRunning())
            m_RetryTimer->Start(std::max(1, settings.m_RetryInterval) * 1000, true);
        SetCell(row, ColumnRemaining, TransferRemaining::TimedResume);
        ++row.m_RetryCount;
        return true;
    }
    // An upload that was not retried before says nothing about resuming; the text appears only
    // after at least one try.
    if (row.m_RetryCount > 0)
        SetCell(row, ColumnRemaining, TransferRemaining::CouldNotResume);
    return false;
}

bool CFileTransferModel::IsRetryTimerRunning() const
{
    return m_RetryTimer && m_RetryTimer->IsRunning();
}

void CFileTransferModel::OnRetryTimer()
{
    CChange change(*this);
    // The ids are gathered first and each row is looked up again, because a restart calls out to
    // the window and the list may change meanwhile. A first upload that could not connect (count
    // 0) is left to the user, while a disconnected one is taken whatever its count.
    std::vector<int> due;
    for (const CTransferRow& row : m_Rows)
        if (row.m_Outgoing && (row.GetStatus() == TransferStatus::Disconnected ||
                               (row.GetStatus() == TransferStatus::CantConnect && row.m_RetryCount > 0)))
            due.push_back(row.m_Id);
    for (int id : due)
        if (CTransferRow* row = Row(id))
            RestartTransfer(*row);
    UpdateButtons();
}

void CFileTransferModel::RetryFailedTransfers(std::int32_t contactId)
{
    CChange change(*this);
    // Takes first-time connection failures too, unlike the retry timer, because the log-in is news
    // that the contact can be reached. The mark m_RetriedOnLogIn keeps a row from being taken
    // twice; a connection or a Resume by hand clears it.
    std::vector<int> due;
    for (const CTransferRow& row : m_Rows)
        if (row.m_Outgoing && row.m_Contact && row.m_Contact->GetUserId() == contactId && !row.m_RetriedOnLogIn &&
            (row.GetStatus() == TransferStatus::Disconnected || row.GetStatus() == TransferStatus::CantConnect))
            due.push_back(row.m_Id);
    for (int id : due)
        if (CTransferRow* row = Row(id)) {
            // The server tells of the log-in before the contact's client takes connections.
            RestartTransfer(*row, true);
            // Set even when the restart was refused, so a file that is gone does not bring up the
            // same error box at the next log-in.
            row->m_RetriedOnLogIn = true;
        }
    UpdateButtons();
}

void CFileTransferModel::StartResumeAnswerTimer(std::int64_t milliseconds)
{
    if (!m_ResumeAnswerTimer) {
        auto fire = [this] { OnResumeAnswerTimer(); };
        m_ResumeAnswerTimer = m_Environment.m_MakeTimer ? m_Environment.m_MakeTimer(fire) : MakeChatTimer(fire);
    }
    // The timer takes an int of at least 1: a bound of 0 becomes 1, and 5,000,000,000 becomes
    // 2,147,483,647.
    m_ResumeAnswerTimer->Start(static_cast<int>(std::clamp<std::int64_t>(milliseconds, 1, 0x7fffffff)), true);
}

void CFileTransferModel::OnResumeAnswerTimer()
{
    // One timer watches the pending requests of all rows. With a bound of 30000 and rows asked at
    // 0 and 10000, the tick at 30000 ends the first (0 left) and starts the timer again for the
    // 10000 the second still has.
    const std::int64_t now = Milliseconds();
    const std::int64_t bound = m_Environment.m_ResumeAnswerMilliseconds;
    std::int64_t next = -1; // the soonest bound still to come
    for (CTransferRow& row : m_Rows) {
        // A negative time means the row awaits no answer.
        if (row.m_RequestedAt < 0)
            continue;
        const std::int64_t left = bound - (now - row.m_RequestedAt);
        if (left <= 0)
            EndResumeRequest(row);
        else if (next < 0 || left < next)
            next = left;
    }
    if (next > 0)
        StartResumeAnswerTimer(next);
    UpdateButtons();
}

void CFileTransferModel::OnFileRequestRefused(std::int32_t contactId, const std::string& ownerPath)
{
    const int download = m_Requests.TakeRefusal(contactId, ownerPath);
    // Zero means the refusal matched no download. While another request for the same download is
    // still awaited, the row goes on waiting for that one.
    if (CTransferRow* row = download != 0 && !m_Requests.IsAwaited(download) ? Row(download) : nullptr)
        EndResumeRequest(*row);
    UpdateButtons();
}

void CFileTransferModel::EndResumeRequest(CTransferRow& row)
{
    // Undoes what PauseOrResume set when it asked for the file. The shown amount and the status
    // are put back only if they still carry the pending marks, so a change that came in between is
    // kept.
    row.m_RequestedAt = -1;
    if (row.m_ShownTransferred == -1)
        row.m_ShownTransferred = row.m_ShownBeforeRequest;
    if (row.GetStatus() == TransferStatus::Resuming)
        SetCell(row, ColumnStatus, row.m_StatusBeforeRequest);
}

void CFileTransferModel::DeclineUnshown(int id, CFileTransfer& transfer)
{
    // The decision comes after m_Resumable because it is what the receive loop waits for. The id
    // is remembered so that the second report of the offer opens no dialog; ForgetUnshown drops it
    // when the transfer ends.
    transfer.m_Resumable = false;
    transfer.m_Decision = CFileTransfer::DecisionDeclined;
    m_Unshown.insert(id);
}

void CFileTransferModel::ForgetUnshown(int id)
{
    // Only an id declined without a row is forgotten in the engine here; for any other id without
    // a row this does nothing.
    if (m_Unshown.erase(id) > 0)
        m_Engine.Forget(id);
}

// ---- the engine's events ----

void CFileTransferModel::RefuseInRow(CTransferRow row, int index)
{
    // The id is copied because the row is moved away before OnRefused needs it.
    const int id = row.m_Id;
    CFileTransfer& transfer = *row.m_Transfer;
    transfer.m_Resumable = false;
    transfer.m_Decision = CFileTransfer::DecisionDeclined;
    // The refused offer takes over the cells of the row it replaces, so the line keeps showing
    // what was known of the file; OnRefused then changes its status.
    if (index >= 0)
        row.m_Cells = m_Rows[static_cast<std::size_t>(index)].m_Cells;
    AddRow(std::move(row), index);
    OnRefused(id);
}

void CFileTransferModel::OnIncoming(int id)
{
    using EAction = CRequestedFiles::CPlace::EAction;
    std::shared_ptr<CFileTransfer> transfer = m_Engine.GetTransfer(id);
    // Each offer is reported twice (at once and from its queued state); one declined without a
    // row stays without one.
    if (!transfer || Row(id) || m_Unshown.count(id) > 0)
        return;
    CChange change(*this);
    // Only the name's safe form is ever shown or proposed.
    transfer->SetPath(SafeReceivedFileName(transfer->m_Header.m_FileName));
    CTransferRow row = MakeRow(id, TransferStatus::Confirming);
    const CRequestedFiles::CPlace place = PlaceOffer(row);
    switch (place.m_Action) {
    // No sound and no row: the user does not notice this offer.
    case EAction::Decline:
        DeclineUnshown(id, *transfer);
        return;
    case EAction::GoOn: {
        // The row's own file again: the part already here is resumed in the file the user chose
        // for it.
        if (m_Environment.m_PlayIncomingSound)
            m_Environment.m_PlayIncomingSound();
        // The identity is read from the old row, so this must come before ReplaceRow overwrites
        // it.
        GoOnWith(*transfer, place.m_Path, place.m_Offset,
                 FileOf(m_Rows[static_cast<std::size_t>(place.m_Row)]).m_Identity);
        row.m_Cells = m_Rows[static_cast<std::size_t>(place.m_Row)].m_Cells;
        ReplaceRow(static_cast<std::size_t>(place.m_Row), std::move(row));
        // The queue marks go in before the decision on the next line. The other way round, the
        // receive loop could see the acceptance and start although no place is free.
        ApplyQueueLimit(*Row(id));
        transfer->m_Decision = CFileTransfer::DecisionAccepted;
        OnAccepted(id);
        return;
    }
    case EAction::Refuse:
        if (m_Environment.m_PlayIncomingSound)
            m_Environment.m_PlayIncomingSound();
        RefuseInRow(std::move(row), place.m_Row);
        return;
    case EAction::Ask:
        break;
    }
    AddRow(std::move(row), place.m_Row);
    // The local row was moved from and the list may have been reallocated, so the row is fetched
    // again by id.
    CTransferRow& added = *Row(id);
    ApplyQueueLimit(added);
    added.m_Asking = true;
    UpdateButtons();
    // Asked last, when the row, its queue marks and m_Asking are complete, so that an answer which
    // comes at once meets a finished row.
    if (m_Environment.m_AskIncoming)
        m_Environment.m_AskIncoming(id);
}

void CFileTransferModel::OnStarting(int id)
{
    using EAction = CRequestedFiles::CPlace::EAction;
    std::shared_ptr<CFileTransfer> transfer = m_Engine.GetTransfer(id);
    if (!transfer || Row(id) || m_Unshown.count(id) > 0)
        return;
    CChange change(*this);
    CTransferRow made = MakeRow(id, TransferStatus::Starting);
    // The receive loop chose a new file and waits for the mark below before it reads the choice
    // again: where the offer goes decides which file it writes.
    const CRequestedFiles::CPlace place = PlaceOffer(made);
    if (m_Environment.m_PlayIncomingSound && place.m_Action != EAction::Decline)
        m_Environment.m_PlayIncomingSound();
    switch (place.m_Action) {
    case EAction::Decline:
        // The decision must be in place before the start mark, because the loop acts on it as soon
        // as it sees the mark.
        DeclineUnshown(id, *transfer);
        // Marked taken in, the loop sends the refusal.
        transfer->m_Started = true;
        return;
    case EAction::Refuse:
        RefuseInRow(std::move(made), place.m_Row);
        transfer->m_Started = true;
        return;
    case EAction::GoOn:
        GoOnWith(*transfer, place.m_Path, place.m_Offset,
                 FileOf(m_Rows[static_cast<std::size_t>(place.m_Row)]).m_Identity);
        break;
    case EAction::Ask: {
        // No row's part: one kept from an earlier run that may be this file, else the loop's new
        // file, unless another transfer holds it (and has not written it yet) or something is there
        // by now.
        const std::uint32_t size = transfer->m_Header.m_FileSize;
        const std::optional<CDownloadFiles::CFile> earlier = m_Files.FindEarlierPart(*this, FileOf(made));
        // Zero stands both for no earlier part and for one of no usable length; either way the
        // download starts from the beginning.
        const std::uint32_t length = earlier ? CDownloadFiles::PartLength(*earlier, size) : 0;
        if (length > 0) {
            GoOnWith(*transfer, earlier->m_Path, length, earlier->m_Identity);
        } else {
            const std::string chosen = transfer->GetPath();
            if (m_Files.FindHolder(chosen) || PathExists(chosen))
                transfer->SetPath(m_Files.NewFile(FolderOf(chosen), SafeReceivedFileName(transfer->m_Header.m_FileName),
                                                  LocalTime()));
            transfer->SetAgreedFile(CFileIdentity());
            transfer->m_ResumeOffset = 0;
        }
        break;
    }
    }
    // Written directly and not through SetCell, since this row is not in the list yet and has no
    // index.
    made.m_Cells[ColumnFileName] = LastPathComponent(transfer->GetPath());
    // Tells GoesToGivenFile that nobody chose this file by hand: if it no longer fits after a wait
    // in the queue, a new name is taken without asking.
    made.m_Automatic = true;
    AddRow(std::move(made), place.m_Row);
    CTransferRow* row = Row(id);
    ApplyQueueLimit(*row);
    if (transfer->m_QueuedHere)
        SetCell(*row, ColumnStatus, TransferStatus::Queued);
    // The receive loop waits for this mark before it answers (queued or not).
    transfer->m_Started = true;
    UpdateButtons();
    if (Settings().m_ShowManager && m_Environment.m_ShowManager)
        m_Environment.m_ShowManager(true);
}

void CFileTransferModel::OnConnected(int id)
{
    CTransferRow* row = Row(id);
    if (!row)
        return;
    // A connection ends the series of failures, so later trouble gets the full number of retries
    // again.
    row->m_RetryCount = 0;
    row->m_RetriedOnLogIn = false;
    SetStatus(*row, TransferStatus::Connected);
}

void CFileTransferModel::OnQueued(int id)
{
    CTransferRow* row = Row(id);
    if (!row)
        return;
    // A receive loop reports this once its file is open: its bytes are there from now on (and in
    // the record of parts).
    CChange change(*this);
    const CFileTransfer& transfer = *row->m_Transfer;
    // The local queue is named first: a transfer waiting on both sides cannot go on until its turn
    // comes here.
    SetStatus(*row, transfer.m_QueuedHere       ? TransferStatus::Queued
                    : transfer.m_RemotelyQueued ? TransferStatus::RemotelyQueued
                                                : TransferStatus::Transferring);
}

void CFileTransferModel::OnProgress(int id)
{
    CTransferRow* row = Row(id);
    if (!row)
        return;
    const CFileTransfer& transfer = *row->m_Transfer;
    // Read once, so the rate and the remaining time rest on the same position even if the transfer
    // moves on meanwhile.
    const std::uint32_t transferred = transfer.m_Position;
    ShowTransferred(*row, false);
    const std::int64_t now = Now();
    row->m_Rate = ComputeTransferRate(transferred, transfer.m_StartOffset, transfer.m_StartTime, now);
    // Without a usable rate no remaining time can be given, so that cell is blanked.
    if (row->m_Rate <= 0) {
        SetCell(*row, ColumnRemaining, std::string());
        return;
    }
    // Now counts whole seconds, so rate and remaining time change at most once a second: of three
    // reports in second 100, the first is shown. The rate itself is still stored for each report,
    // and OnComplete may use it.
    if (row->m_RateTime >= now)
        return;
    row->m_RateTime = now;
    SetCell(*row, ColumnRate, FormatRate(row->m_Rate));
    SetCell(*row, ColumnRemaining,
            FormatDuration(ComputeRemainingSeconds(transfer.m_Header.m_FileSize, transferred, row->m_Rate)));
}

void CFileTransferModel::ShowTransferred(CTransferRow& row, bool always)
{
    const std::uint32_t transferred = row.m_Transfer->m_Position;
    // Compared in 64 signed bits because the shown value can be -1, the mark of a pending request,
    // which no 32-bit position may equal by wrapping.
    if (static_cast<std::int64_t>(transferred) == row.m_ShownTransferred)
        return;
    const std::int64_t now = Milliseconds();
    // Between two updates at least the pace must pass; a negative time means nothing was shown
    // yet, so the first value appears at once. Callers pass `always` at the end of a run, so the
    // final amount is not lost to the pacing.
    if (!always && row.m_TransferredShownAt >= 0 && now - row.m_TransferredShownAt < TransferredPaceMilliseconds)
        return;
    row.m_TransferredShownAt = now;
    row.m_ShownTransferred = transferred;
    SetCell(row, ColumnTransferred, FormatByteSize(transferred));
}

void CFileTransferModel::OnComplete(int id)
{
    CTransferRow* row = Row(id);
    if (!row) {
        ForgetUnshown(id);
        return;
    }
    CChange change(*this);
    if (!TakeEnd(*row))
        return;
    CFileTransfer& transfer = *row->m_Transfer;
    ClearWaiting(transfer);
    const bool outgoing = row->m_Outgoing;
    ShowTransferred(*row, true);
    if (outgoing) {
        // A Resume that waited for this run's end showed the file as it was then and blanked the
        // rate: the row shows the run that completed, as any completed upload.
        SetCell(*row, ColumnSize, FormatByteSize(transfer.m_Header.m_FileSize));
        if (row->m_Cells[ColumnRate].empty() && row->m_Rate > 0)
            SetCell(*row, ColumnRate, FormatRate(row->m_Rate));
    }
    SetCell(*row, ColumnRemaining, TransferRemaining::Complete);
    // Comes before SetStatus, which refreshes the buttons, and these depend on whether the row is
    // live.
    ReleaseConnection(*row);
    SetStatus(*row, TransferStatus::Complete);
}

void CFileTransferModel::OnDisconnected(int id)
{
    CTransferRow* row = Row(id);
    if (!row) {
        ForgetUnshown(id);
        return;
    }
    CChange change(*this);
    if (!TakeEnd(*row))
        return;
    CFileTransfer& transfer = *row->m_Transfer;
    ClearWaiting(transfer);
    ReleaseConnection(*row);
    // The amount is -1 while a requested file is awaited. Showing the position now would overwrite
    // that mark and make the row look as if nothing were pending.
    if (row->m_ShownTransferred >= 0)
        ShowTransferred(*row, true);
    // A transfer the user stopped or declined is not resumable; its status text stays as it was
    // set then and no retry is planned.
    if (transfer.m_Resumable) {
        ScheduleTimedResume(*row);
        SetStatus(*row, TransferStatus::Disconnected);
    } else {
        UpdateButtons();
    }
    // An offer whose connection ended before the user answered no longer needs its dialog.
    CloseDialog(*row);
}

void CFileTransferModel::OnCantConnect(int id)
{
    CTransferRow* row = Row(id);
    if (!row) {
        ForgetUnshown(id);
        return;
    }
    CChange change(*this);
    if (!TakeEnd(*row))
        return;
    // Read by GetButtons and cleared by the next restart.
    row->m_Failed = true;
    ReleaseConnection(*row);
    SetStatus(*row, TransferStatus::CantConnect);
    // A fresh upload that cannot reach the contact only says so; a retry tries again.
    if (row->m_RetryCount > 0)
        ScheduleTimedResume(*row);
}

void CFileTransferModel::OnClientVersion(int id)
{
    if (CTransferRow* row = Row(id))
        SetStatus(*row, TransferStatus::ClientVersion);
}

void CFileTransferModel::OnDeclined(int id)
{
    if (CTransferRow* row = Row(id))
        SetStatus(*row, TransferStatus::Declined);
}

void CFileTransferModel::OnAccepted(int id)
{
    CTransferRow* row = Row(id);
    if (!row)
        return;
    CChange change(*this);
    // The dialog has given its answer, so the mark is cleared first; a later CloseDialog then has
    // nothing to close.
    row->m_Asking = false;
    if (Settings().m_ShowManager && m_Environment.m_ShowManager)
        m_Environment.m_ShowManager(false);
    const std::string path = row->m_Transfer->GetPath();
    SetCell(*row, ColumnFileName, LastPathComponent(path));
    // The connection may have ended while the user was still choosing; the accepted row then shows
    // as disconnected.
    const bool connected = row->m_Live && m_Engine.IsConnected(id);
    SetStatus(*row, !connected                         ? TransferStatus::Disconnected
                    : row->m_Transfer->m_QueuedHere ? TransferStatus::Queued
                                                    : TransferStatus::Started);
    // An older row of the same file that ended makes way: the file is this row's now (the user
    // chose to go on with its part, or to write it anew).
    for (const int ended : m_Files.RowsAnAcceptEnds(*this, id, path))
        if (const int index = FindRowById(ended); index >= 0)
            RemoveRow(static_cast<std::size_t>(index));
}

void CFileTransferModel::OnRefused(int id)
{
    CTransferRow* row = Row(id);
    if (!row)
        return;
    CChange change(*this);
    row->m_Asking = false;
    // The path goes back to the bare safe name, so a declined row no longer points at a place on
    // disk. The decision itself is not set here; RefuseInRow, for one, sets it before this call.
    row->m_Transfer->SetPath(SafeReceivedFileName(row->m_Transfer->m_Header.m_FileName));
    // A declined offer leaves the queue: it holds a place only if it took one before.
    ClearWaiting(*row->m_Transfer);
    SetStatus(*row, TransferStatus::Declined);
}

// ---- commands ----

void CFileTransferModel::Select(int index)
{
    // Kept as an id, so the selection stays with its transfer when rows above it go. An index out
    // of range, such as -1, selects nothing.
    m_SelectedId = index >= 0 && static_cast<std::size_t>(index) < m_Rows.size()
                       ? m_Rows[static_cast<std::size_t>(index)].m_Id
                       : 0;
    UpdateButtons();
}

int CFileTransferModel::GetSelectedIndex() const
{
    return m_SelectedId == 0 ? -1 : FindRowById(m_SelectedId);
}

const CTransferRow* CFileTransferModel::GetSelectedRow() const
{
    const int index = GetSelectedIndex();
    return index < 0 ? nullptr : &m_Rows[static_cast<std::size_t>(index)];
}

CTransferButtons CFileTransferModel::GetButtons() const
{
    CTransferButtonFacts facts;
    // Clean Up depends on the whole list, so this is gathered even when no row is selected.
    for (const CTransferRow& row : m_Rows)
        facts.m_AnyEnded = facts.m_AnyEnded || IsEndedStatus(row.GetStatus());
    facts.m_ReceiveFolderExists = IsFolder(Settings().m_DefaultReceivePath);
    if (const CTransferRow* row = GetSelectedRow()) {
        const CFileTransfer& transfer = *row->m_Transfer;
        facts.m_Selected = true;
        facts.m_Outgoing = row->m_Outgoing;
        facts.m_Failed = row->m_Failed;
        // Judged by bytes, not by the status text: the position has reached the size in the
        // header.
        facts.m_Complete = transfer.m_Position == transfer.m_Header.m_FileSize;
        facts.m_Paused = transfer.m_Paused;
        facts.m_Queued = transfer.m_QueuedHere;
        facts.m_HasConnection = row->m_Live;
        facts.m_Connected = row->m_Live && m_Engine.IsConnected(row->m_Id);
        facts.m_Decision = transfer.m_Decision;
        facts.m_Requested = !row->m_Outgoing && m_Requests.FindOwnerPath(row->m_Id) != nullptr;
        // The mark set by PauseOrResume when it asks for a file again.
        facts.m_ResumePending = row->m_ShownTransferred == -1;
    }
    return ComputeTransferButtons(facts);
}

void CFileTransferModel::PauseOrResume()
{
    const int index = GetSelectedIndex();
    if (index < 0)
        return;
    CChange change(*this);
    CTransferRow& row = m_Rows[static_cast<std::size_t>(index)];
    CFileTransfer& transfer = *row.m_Transfer;
    // One button serves several actions. A row that can pause is paused, a paused one goes on or
    // leaves the queue, and an ended one starts again or is asked for again.
    const CTransferButtons buttons = GetButtons();
    // The label itself decides, so the action matches what the user sees. If the wording changes
    // in ComputeTransferButtons, it must change here as well, or Pause would fall through to the
    // resume branches.
    if (buttons.m_PauseLabel && std::string(buttons.m_PauseLabel) == "&Pause") {
        transfer.m_Paused = !transfer.m_Paused;
        SetStatus(row, TransferStatus::Paused);
        return;
    }
    if (transfer.m_Paused) {
        transfer.m_Paused = false;
        // A transfer held back by the other side cannot run yet, so only the local pause is
        // lifted.
        if (transfer.m_RemotelyQueued) {
            SetStatus(row, TransferStatus::RemotelyQueued);
        } else if (row.m_Outgoing && transfer.m_QueuedHere) {
            if (row.m_Live && m_Engine.Release(row.m_Id)) {
                // Started by hand, whatever the limit.
                transfer.m_QueuedHere = false;
                row.m_HoldsPlace = true;
                SetStatus(row, TransferStatus::Connecting);
            } else {
                transfer.m_QueuedHere = false;
                ReleaseConnection(row);
                SetStatus(row, TransferStatus::Canceled);
            }
        } else {
            // A download started by hand out of the queue goes only to the file it was given.
            const bool askedAgain = !row.m_Outgoing && transfer.m_QueuedHere &&
                                    transfer.m_Decision == CFileTransfer::DecisionAccepted && !GoesToGivenFile(row);
            // Reads m_QueuedHere before the next line clears it: leaving the queue takes a place,
            // even beyond the limit, while a plain pause kept the one it had. If the user was
            // asked again, the status set by AskAgain stays.
            row.m_HoldsPlace = row.m_HoldsPlace || transfer.m_QueuedHere;
            transfer.m_QueuedHere = false;
            if (!askedAgain)
                SetStatus(row, TransferStatus::Transferring);
        }
        return;
    }
    // The transfer ended: an upload starts again, a requested download is asked for again (its
    // own file: the path it answered).
    const std::string* requested = row.m_Outgoing || !row.m_Contact ? nullptr : m_Requests.RequestAgain(row.m_Id);
    if (requested) {
        if (m_Environment.m_RequestFile)
            m_Environment.m_RequestFile(row.m_Contact, *requested);
        // Guards a second press while the request is pending: -1 or "resuming" must not be stored
        // as the earlier state, or a refusal would restore the pending look for good.
        if (row.m_ShownTransferred != -1)
            row.m_ShownBeforeRequest = row.m_ShownTransferred;
        if (row.GetStatus() != TransferStatus::Resuming)
            row.m_StatusBeforeRequest = row.GetStatus();
        row.m_ShownTransferred = -1;
        // The user wants the file again, so an offer that arrives may go on with its part; while
        // the mark was set, IsCut excluded it.
        row.m_Stopped = false;
        // Refused or unanswered, it may be asked for again (OnFileRequestRefused, the timer).
        row.m_RequestedAt = Milliseconds();
        if (!m_ResumeAnswerTimer || !m_ResumeAnswerTimer->IsRunning())
            StartResumeAnswerTimer(m_Environment.m_ResumeAnswerMilliseconds);
        SetStatus(row, TransferStatus::Resuming);
        return;
    }
    std::uint64_t length = 0;
    // Reached by uploads and by downloads that cannot be asked for again. Only an upload with a
    // readable file restarts; RestartTransfer reports its own refusals.
    if (row.m_Outgoing && ReadFileLength(transfer.GetPath(), length)) {
        row.m_RetriedOnLogIn = false;
        RestartTransfer(row);
    } else if (m_Environment.m_ShowError) {
        m_Environment.m_ShowError(Texts::FileDoesNotExist, Texts::ResumeMissing);
    }
    UpdateButtons();
}

void CFileTransferModel::StopSelected()
{
    const int index = GetSelectedIndex();
    if (index < 0)
        return;
    CTransferRow& row = m_Rows[static_cast<std::size_t>(index)];
    // An ended row has nothing to stop, and its status must not be overwritten.
    if (!row.m_Live)
        return;
    CChange change(*this);
    CFileTransfer& transfer = *row.m_Transfer;
    ClearWaiting(transfer);
    // Keeps the end report that follows from planning a retry or replacing the status chosen
    // below.
    transfer.m_Resumable = false;
    // Looks at this run only: a download resumed at 5000 and still at 5000 received nothing and
    // shows as disconnected; at 6000 it shows as canceled. An upload shows as canceled either way.
    const bool moved = transfer.m_Position != transfer.m_StartOffset;
    SetCell(row, ColumnStatus, moved || row.m_Outgoing ? TransferStatus::Canceled : TransferStatus::Disconnected);
    // Stopped holds: no answer or repeated offer goes on with it until the user resumes it.
    row.m_Stopped = true;
    m_Requests.Detach(row.m_Id);
    ReleaseConnection(row);
    CloseDialog(row);
    // A row that held a place keeps it until the engine reports the end (also of a run that has
    // just ended by itself and is no longer connected); when no report will come, it frees it now.
    if (!m_Engine.Stop(row.m_Id))
        row.m_HoldsPlace = false;
    UpdateButtons();
}

void CFileTransferModel::RemoveSelected()
{
    const int index = GetSelectedIndex();
    if (index < 0)
        return;
    CChange change(*this);
    RemoveRow(static_cast<std::size_t>(index));
    // The row that moved into its place is the selected one now.
    const int next = static_cast<std::size_t>(index) < m_Rows.size() ? index : -1;
    Select(next);
    if (m_Environment.m_SelectRow)
        m_Environment.m_SelectRow(next);
}

void CFileTransferModel::DeleteSelected()
{
    const CTransferRow* row = GetSelectedRow();
    if (!row)
        return;
    CChange change(*this);
    // A running transfer is only stopped and its row stays; a second Delete finds it no longer
    // live and removes the row.
    if (row->m_Live)
        StopSelected();
    else
        RemoveSelected();
}

void CFileTransferModel::CleanUp()
{
    CChange change(*this);
    for (std::size_t i = 0; i < m_Rows.size();) {
        // The index moves on only when the row stays, since after a removal the next row has taken
        // its place.
        if (IsEndedStatus(m_Rows[i].GetStatus()))
            RemoveRow(i);
        else
            ++i;
    }
    UpdateButtons();
}

void CFileTransferModel::ShowDescription()
{
    const CTransferRow* row = GetSelectedRow();
    if (row && m_Environment.m_ShowInformation)
        m_Environment.m_ShowInformation(row->m_Transfer->GetPath(), row->m_Transfer->m_Header.m_Description);
}

void CFileTransferModel::OpenSelected()
{
    const CTransferRow* row = GetSelectedRow();
    if (!row)
        return;
    const std::string path = row->m_Transfer->GetPath();
    // A received file is shown, never run. The regular file at its path is the user's to open,
    // however they edited or saved it since; with nothing there (moved, removed) there is nothing
    // to show.
    const bool there = row->m_Outgoing || ReadFileIdentity(path).has_value();
    const bool opened = there && (row->m_Outgoing || !IsRunnableFile(path)) && m_Environment.m_OpenFile &&
                        m_Environment.m_OpenFile(path);
    // Also reached when there is no callback to open files with, so the user is told in that case
    // too.
    if (!opened && m_Environment.m_ShowError)
        m_Environment.m_ShowError(Texts::CannotOpen, Texts::CannotOpenText);
}

std::string CFileTransferModel::GetFolderToOpen() const
{
    // The folder of the selected row is returned without a check that it exists. A row that holds
    // only a bare name, such as a declined offer, has no folder and falls through to the default
    // receive folder, which must exist.
    if (const CTransferRow* row = GetSelectedRow()) {
        const std::string path = row->m_Transfer->GetPath();
        if (!path.empty()) {
            const std::string folder = FolderOf(path);
            if (!folder.empty())
                return folder;
        }
    }
    const std::string folder = Settings().m_DefaultReceivePath;
    return IsFolder(folder) ? folder : std::string();
}

bool CFileTransferModel::CanForwardSelected()
{
    const CTransferRow* row = GetSelectedRow();
    if (!row)
        return false;
    std::uint64_t length = 0;
    // Tests only that the file can be read, before a contact is chosen; ForwardSelected checks
    // again, with emptiness and size, because the file may change in between.
    if (ReadFileLength(row->m_Transfer->GetPath(), length))
        return true;
    if (m_Environment.m_ShowError)
        m_Environment.m_ShowError(Texts::FileDoesNotExist, Texts::ForwardGone);
    return false;
}

void CFileTransferModel::ForwardSelected(const ContactPtr& contact)
{
    const CTransferRow* row = GetSelectedRow();
    if (!row || !contact)
        return;
    const CFileTransfer& from = *row->m_Transfer;
    std::uint64_t length = 0;
    const char* problem = nullptr;
    const char* caption = nullptr;
    if (!ReadFileLength(from.GetPath(), length)) {
        caption = Texts::FileDoesNotExist;
        problem = Texts::ForwardMissing;
    } else if (length == 0) {
        caption = Texts::FileIsEmpty;
        problem = Texts::ForwardEmpty;
    } else if (length > MaxOfferedFileSize) {
        caption = Texts::FileTooLarge;
        problem = Texts::ForwardTooLarge;
    }
    if (problem) {
        if (m_Environment.m_ShowError)
            m_Environment.m_ShowError(caption, problem);
        return;
    }
    // The earlier offer's name, sender and description go with it.
    CTransferOffer offer;
    // The offer holds what is sent on its own, because StartTransfer may replace a row of the list
    // and the selected one could be affected.
    offer.m_Contact = contact;
    offer.m_Path = from.GetPath();
    offer.m_OfferedName = from.m_Header.m_FileName;
    offer.m_Description = from.m_Header.m_Description;
    offer.m_SenderName = from.m_Header.m_SenderName;
    StartTransfer(std::move(offer), nullptr);
}

// ---- shared files ----

void CFileTransferModel::RememberRequestedFile(std::int32_t contactId, const std::string& name,
                                               const std::string& ownerPath)
{
    m_Requests.Request(contactId, name, ownerPath);
}

void CFileTransferModel::RememberOfferedFile(std::int32_t contactId, const std::string& path)
{
    std::vector<std::string>& paths = m_OfferedFiles[contactId];
    // Each path is kept once per contact, however often it is approved.
    if (std::find(paths.begin(), paths.end(), path) == paths.end())
        paths.push_back(path);
}

bool CFileTransferModel::IsFileOfferedToPeer(std::int32_t contactId, const std::string& path) const
{
    const auto found = m_OfferedFiles.find(contactId);
    // The path must match the remembered one exactly; the same file under another spelling is not
    // found. A contact with no approvals gets no entry made by the question.
    return found != m_OfferedFiles.end() &&
           std::find(found->second.begin(), found->second.end(), path) != found->second.end();
}
