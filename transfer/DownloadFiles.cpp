#include "transfer/DownloadFiles.h"

#include "peer/FileTransferPaths.h"

#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using CFile = CDownloadFiles::CFile;
using EState = CFile::EState;

bool IsEnded(EState state)
{
    return state != EState::Writing && state != EState::Sending;
}

CFileKey KeyOf(const CFileIdentity& identity)
{
    CFileKey key;
    key.m_Device = identity.m_Device;
    key.m_Inode = identity.m_Inode;
    return key;
}

// The order in which holders answer for one file: who may still write it first.
int Strength(const CFile& file)
{
    switch (file.m_State) {
    case EState::Writing:
        return 0;
    case EState::Sending:
        return 1;
    case EState::Part:
    case EState::Stopped:
        return file.m_Download != 0 ? 2 : 3;
    case EState::Complete:
    case EState::Sent:
        break;
    }
    return 4;
}

// An entry of the record read back: still its part, with bytes and shorter than its file. One
// written while its bytes still came (the program ended without a word) knows the file as its run
// opened it but not where its bytes stopped: it is the part only while the file there is provably
// the one the run opened (the same inode and birth, one link, no shorter than it was then), and
// from now on as it is. A file made in the freed inode of a deleted part is another file; where
// nothing tells the two apart, the entry goes (the offer then gets a file of its own).
std::optional<CFile> StillAPart(CFile entry)
{
    if (entry.m_Path.empty() || entry.m_Path[0] != '/' || !entry.m_Identity.IsKnown())
        return std::nullopt;
    if (!entry.m_Settled) {
        const std::optional<CFileIdentity> now = ReadWholeFileIdentity(entry.m_Path);
        if (!now || now->m_Links != 1 || !entry.m_Identity.IsProvablySameFile(*now) ||
            now->m_Length < entry.m_Identity.m_Length)
            return std::nullopt;
        entry.m_Identity = *now;
        entry.m_Settled = true;
    }
    if (!IsUnchangedPart(entry.m_Path, entry.m_Identity) || entry.m_Identity.m_Length == 0 ||
        entry.m_Identity.m_Length >= entry.m_Size)
        return std::nullopt;
    entry.m_Download = 0;
    entry.m_State = EState::Part;
    return entry;
}

} // namespace

bool CDownloadFiles::HoldsBytes(const CFile& file)
{
    if (file.m_State == EState::Sending || file.m_State == EState::Sent || !file.m_Identity.IsKnown() ||
        file.m_Path.empty())
        return false;
    if (file.m_Settled)
        return IsUnchangedPart(file.m_Path, file.m_Identity);
    // Still written: the file at the path is the one its run writes.
    struct stat info{};
    return ::lstat(file.m_Path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           static_cast<std::uint64_t>(info.st_dev) == file.m_Identity.m_Device &&
           static_cast<std::uint64_t>(info.st_ino) == file.m_Identity.m_Inode;
}

std::uint32_t CDownloadFiles::PartLength(const CFile& file, std::uint32_t size)
{
    // Only a full path: a bare offered name would be looked up anywhere.
    if (!file.m_Settled || file.m_Path.empty() || file.m_Path[0] != '/' || !HoldsBytes(file))
        return 0;
    const std::uint64_t length = file.m_Identity.m_Length;
    if (length == 0 || length >= size)
        return 0;
    const int probe = ::open(file.m_Path.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC);
    if (probe < 0)
        return 0;
    ::close(probe);
    return static_cast<std::uint32_t>(length);
}

void CDownloadFiles::Join(const CAccount& account, const CFiles& record)
{
    CFiles& earlier = m_Accounts[&account];
    earlier.clear();
    for (const CFile& entry : record) {
        std::optional<CFile> part = StillAPart(entry);
        if (!part || std::any_of(earlier.begin(), earlier.end(), [&](const CFile& kept) {
                return kept.m_Identity.IsSameFile(part->m_Identity);
            }))
            continue;
        earlier.push_back(std::move(*part));
    }
}

void CDownloadFiles::Leave(const CAccount& account)
{
    m_Accounts.erase(&account);
}

const CDownloadFiles::CFiles& CDownloadFiles::GetEarlierParts(const CAccount& account) const
{
    static const CFiles kNone;
    const auto found = m_Accounts.find(&account);
    return found == m_Accounts.end() ? kNone : found->second;
}

CDownloadFiles::CFiles CDownloadFiles::Update(const CAccount& account)
{
    const CFiles rows = account.GetRowFiles();
    CFiles& earlier = m_Accounts[&account];
    // An earlier part a row took is that row's from now on; one that is no longer its file is gone.
    earlier.erase(std::remove_if(earlier.begin(), earlier.end(),
                                 [&](const CFile& kept) {
                                     if (!IsUnchangedPart(kept.m_Path, kept.m_Identity))
                                         return true;
                                     const CFileKey key = KeyOf(kept.m_Identity);
                                     // An upload only reads it: the part stays for its download.
                                     return std::any_of(rows.begin(), rows.end(), [&](const CFile& row) {
                                         return !row.m_Path.empty() && row.m_State != EState::Sent &&
                                                row.m_State != EState::Sending &&
                                                (row.m_Identity.IsSameFile(kept.m_Identity) ||
                                                 FileKeyOf(row.m_Path) == key);
                                     });
                                 }),
                  earlier.end());
    CFiles record;
    for (const CFile& row : rows) {
        const bool mayGoOn = (row.m_State == EState::Writing && row.m_Identity.IsKnown()) ||
                             (row.m_State == EState::Part && HoldsBytes(row));
        if (!mayGoOn)
            continue;
        CFile entry = row;
        entry.m_Download = 0;
        entry.m_State = EState::Part;
        record.push_back(std::move(entry));
    }
    record.insert(record.end(), earlier.begin(), earlier.end());
    return record;
}

std::vector<CDownloadFiles::CHeld> CDownloadFiles::Held() const
{
    std::vector<CHeld> held;
    for (const auto& [account, earlier] : m_Accounts) {
        for (const CFile& file : account->GetRowFiles()) {
            if (file.m_Path.empty() || file.m_State == EState::Sent)
                continue;
            if (file.m_State == EState::Writing || file.m_State == EState::Sending) {
                held.push_back({file, account, FileKeyOf(file.m_Path), false});
                // The file a run writes stays its own wherever the user moved it meanwhile.
                if (file.m_State == EState::Writing && file.m_Identity.IsKnown() &&
                    KeyOf(file.m_Identity) != held.back().m_Key)
                    held.push_back({file, account, KeyOf(file.m_Identity), false});
            }
            else if (HoldsBytes(file))
                held.push_back({file, account, KeyOf(file.m_Identity), false});
            else
                held.push_back({file, account, FileKeyOf(file.m_Path), true});
        }
        for (const CFile& part : earlier)
            if (IsUnchangedPart(part.m_Path, part.m_Identity))
                held.push_back({part, account, KeyOf(part.m_Identity), false});
    }
    std::stable_sort(held.begin(), held.end(), [](const CHeld& a, const CHeld& b) {
        return std::make_pair(a.m_NameOnly, Strength(a.m_File)) < std::make_pair(b.m_NameOnly, Strength(b.m_File));
    });
    return held;
}

std::optional<CDownloadFiles::CHolder> CDownloadFiles::FindHolder(const std::string& path, const CAccount* asking,
                                                                  int except) const
{
    if (path.empty())
        return std::nullopt;
    const CFileKey key = FileKeyOf(path);
    for (const CHeld& held : Held()) {
        if (except != 0 && held.m_Account == asking && held.m_File.m_Download == except)
            continue;
        if (held.m_Key == key)
            return CHolder{held.m_File, held.m_Account == asking, held.m_NameOnly};
    }
    return std::nullopt;
}

std::optional<CDownloadFiles::CFile> CDownloadFiles::FindEarlierPart(const CAccount& account, const CFile& offer) const
{
    const auto found = m_Accounts.find(&account);
    if (found == m_Accounts.end())
        return std::nullopt;
    const std::vector<CHeld> held = Held();
    std::vector<const CFile*> candidates;
    for (const CFile& part : found->second) {
        if (part.m_ContactId != offer.m_ContactId || part.m_Name != offer.m_Name || part.m_Size != offer.m_Size ||
            !IsUnchangedPart(part.m_Path, part.m_Identity))
            continue;
        const CFileKey key = KeyOf(part.m_Identity);
        const bool taken = std::any_of(held.begin(), held.end(), [&](const CHeld& other) {
            return other.m_File.m_Download != 0 && !other.m_NameOnly && other.m_Key == key;
        });
        if (!taken)
            candidates.push_back(&part);
    }
    // An answer goes on only with the part of the path it answers; any other offer only when one
    // part alone may be its file.
    if (!offer.m_OwnerPath.empty()) {
        for (const CFile* part : candidates)
            if (part->m_OwnerPath == offer.m_OwnerPath)
                return *part;
        return std::nullopt;
    }
    if (candidates.size() == 1)
        return *candidates.front();
    return std::nullopt;
}

std::string CDownloadFiles::NewFile(const std::string& folder, const std::string& name,
                                    const std::tm& localTime) const
{
    const std::vector<CHeld> held = Held();
    const auto isHeld = [&](const std::string& path) {
        const CFileKey key = FileKeyOf(path);
        return std::any_of(held.begin(), held.end(), [&](const CHeld& other) { return other.m_Key == key; });
    };
    const std::string path = JoinReceivePath(folder, name);
    if (!PathExists(path) && !isHeld(path))
        return path;
    return FreshReceivePath(folder, name, localTime, isHeld);
}

bool CDownloadFiles::MayBeFileOf(const CFile& offer, const CHolder& holder)
{
    const CFile& file = holder.m_File;
    if (!holder.m_SameAccount || file.m_ContactId != offer.m_ContactId || file.m_Name != offer.m_Name ||
        file.m_Size != offer.m_Size)
        return false;
    // Two paths on the owner's side that the files answered are two files.
    return file.m_OwnerPath.empty() || offer.m_OwnerPath.empty() || file.m_OwnerPath == offer.m_OwnerPath;
}

std::string CDownloadFiles::Propose(const CAccount& asking, const CFile& offer, const std::string& folder,
                                    const std::tm& localTime) const
{
    const std::string name = SafeReceivedFileName(offer.m_Name);
    if (folder.empty())
        return name;
    const std::optional<CHolder> holder = FindHolder(JoinReceivePath(folder, name), &asking, offer.m_Download);
    // A part that may be this offer's own is proposed: the dialog then asks whether to go on with it.
    if (!holder || (!holder->m_NameOnly &&
                    (holder->m_File.m_State == EState::Part || holder->m_File.m_State == EState::Stopped) &&
                    MayBeFileOf(offer, *holder)))
        return name;
    const std::string path = NewFile(folder, name, localTime);
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

CDownloadFiles::CSaveCheck CDownloadFiles::Check(const CAccount& asking, const CFile& offer,
                                                 const std::string& path) const
{
    CSaveCheck check;
    std::optional<CHolder> holder = FindHolder(path, &asking, offer.m_Download);
    // What is at a name whose download holds no bytes there is nobody's.
    if (holder && holder->m_NameOnly)
        holder.reset();
    const EState state = holder ? holder->m_File.m_State : EState::Sent;
    if (holder && state != EState::Complete) {
        check.m_HolderName = holder->m_File.m_Name;
        check.m_HolderContactId = holder->m_File.m_ContactId;
        check.m_HolderAlias = holder->m_File.m_Alias;
        check.m_HolderSameAccount = holder->m_SameAccount;
        if (state == EState::Writing) {
            check.m_Kind = CSaveCheck::EKind::Receiving;
            return check;
        }
        if (state == EState::Sending) {
            check.m_Kind = CSaveCheck::EKind::Sending;
            return check;
        }
        if (!MayBeFileOf(offer, *holder)) {
            check.m_Kind = CSaveCheck::EKind::OthersPart;
            return check;
        }
    }
    // A whole file, a part of this offer's own or a file no download knows: the usual questions;
    // a file a download completed is whole, and only written anew.
    check.m_Existing = ClassifyExistingFile(path, offer.m_Size, check.m_Length);
    if (holder && state == EState::Complete && check.m_Existing == EExistingFile::AskResume)
        check.m_Existing = EExistingFile::AskOverwrite;
    if (check.m_Existing != EExistingFile::None)
        if (const std::optional<CFileIdentity> there = ReadFileIdentity(path))
            check.m_Identity = *there;
    return check;
}

std::vector<int> CDownloadFiles::RowsAnAcceptEnds(const CAccount& account, int id, const std::string& path) const
{
    std::vector<int> ended;
    const CFileKey key = FileKeyOf(path);
    // Downloads only: an upload that ended claimed no file.
    for (const CFile& row : account.GetRowFiles())
        if (row.m_Download != id && row.m_Download != 0 && IsEnded(row.m_State) && row.m_State != EState::Sent &&
            !row.m_Path.empty() && FileKeyOf(row.m_Path) == key)
            ended.push_back(row.m_Download);
    return ended;
}

CDownloadFiles& ProgramDownloadFiles()
{
    // Never destroyed: a manager that ends after static destruction began still leaves it.
    static CDownloadFiles* const files = new CDownloadFiles;
    return *files;
}
