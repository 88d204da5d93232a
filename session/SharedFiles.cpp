/*
 * Answers contacts' requests for shared files and for the list of them, and handles the replies to
 * this account's own requests. A request passes the permission test first, then its names are
 * resolved to paths, and each found file is either offered or held back for the user's approval.
 * List requests start a worker thread that posts its texts back to the main thread, where a serial
 * number decides whether they still count. Two main-thread maps keyed by account and contact hold
 * the running lists and the requests still waiting for an answer.
 */
#include "session/SharedFiles.h"

#include "core/XmlDocument.h"
#include "core/XmlMessage.h"
#include "session/ClientCore.h"
#include "session/DispatchHandlers.h"
#include "session/ServerSession.h"
#include "session/SessionPrompts.h"
#include "session/SharedFilesListThread.h"

#include <wx/event.h>
#include <wx/intl.h>
#include <wx/log.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <map>
#include <utility>

namespace {

// The running lists, keyed by (account, contact). Main thread only. Never destroyed, so that a
// thread still running at program end posts into a live queue; StopSharedFileLists joins them.
struct CRunningList
{
    // Tells this list's posted work from that of an earlier, stopped list to the same contact.
    std::uint64_t m_Serial = 0;
    // Null for a list entered by HoldSharedFileList. Destroying a thread object stops and joins
    // it, so erasing or overwriting an entry waits for the walk to end.
    std::unique_ptr<CSharedFilesListThread> m_Thread;
};

struct CFileListRegistry
{
    wxEvtHandler m_Sink;
    std::map<std::pair<std::int32_t, std::int32_t>, CRunningList> m_Running;
    std::uint64_t m_LastSerial = 0;

    // False for work queued by a list that was stopped. If list 5 is stopped and list 6 to the
    // same contact starts, a late text of 5 finds serial 6 and is dropped.
    bool IsCurrent(std::int32_t accountId, std::int32_t contactId, std::uint64_t serial) const
    {
        auto found = m_Running.find({accountId, contactId});
        return found != m_Running.end() && found->second.m_Serial == serial;
    }
};

CFileListRegistry& Registry()
{
    static auto* registry = new CFileListRegistry;
    return *registry;
}

// The requests for files sent to each (account, contact), oldest first; each is the names it
// asked for. Main thread only.
using CSentFileRequests = std::map<std::pair<std::int32_t, std::int32_t>, std::deque<std::vector<std::string>>>;

CSentFileRequests& SentFileRequests()
{
    static CSentFileRequests requests;
    return requests;
}

// Takes the request the answer belongs to: the oldest one to that contact that asked for the
// file. False when there is none.
bool TakeAnsweredRequest(std::int32_t accountId, std::int32_t contactId, const std::string& fileName)
{
    auto found = SentFileRequests().find({accountId, contactId});
    if (found == SentFileRequests().end())
        return false;
    auto& pending = found->second;
    // A refusal names just one file, so the request is found by any of its names. With requests
    // {a, b} and {b, c} waiting, an answer for b takes the first and leaves the second.
    const auto request = std::find_if(pending.begin(), pending.end(), [&fileName](const auto& names) {
        return std::find(names.begin(), names.end(), fileName) != names.end();
    });
    if (request == pending.end())
        return false;
    pending.erase(request);
    // No empty queues are kept; pending refers into the map entry and must not be used after this.
    if (pending.empty())
        SentFileRequests().erase(found);
    return true;
}

std::string Translated(const char* text)
{
    return wxGetTranslation(text).utf8_string();
}

// An empty text leaves the element bare, which stands for a refusal or for nothing shared.
std::unique_ptr<CXmlMessage> MakeFileList(const std::string& text)
{
    auto message = std::make_unique<CXmlMessage>("FileList");
    if (!text.empty())
        message->SetText(text);
    return message;
}

// Main thread, posted by a list thread. Texts of a stopped list are dropped.
void DeliverListText(std::uint64_t serial, std::int32_t accountId, std::int32_t contactId, const std::string& text)
{
    if (!Registry().IsCurrent(accountId, contactId, serial))
        return;
    CClientCore* account = FindClientCore(accountId);
    if (!account)
        return;
    if (ContactPtr contact = account->GetContactList().FindContact(contactId))
        SendToContact(account, contact, MakeFileList(text), false);
}

// The serial keeps a late end of a stopped list from erasing, and so joining, the list that
// replaced it.
void OnListFinished(std::uint64_t serial, std::int32_t accountId, std::int32_t contactId)
{
    // The thread posts nothing after this; erasing joins it.
    if (Registry().IsCurrent(accountId, contactId, serial))
        Registry().m_Running.erase({accountId, contactId});
}

void Answer(CClientCore& account, const ContactPtr& contact, std::unique_ptr<CXmlMessage> answer)
{
    SendToContact(&account, contact, std::move(answer), true);
}

// The local "FileMsg" notice, shown in the requester's conversation.
void PostRequestNotice(CServerSession& session, std::int32_t senderId, const wxString& text)
{
    const auto& route = GetDispatchHandlers().m_RouteConversation;
    if (!route)
        return;
    CXmlMessage notice("FileMsg", "BuddyID", std::to_string(senderId));
    notice.AddTextChild("RequestNotification", text.utf8_string());
    auto document = std::make_unique<CXmlDocument>();
    document->SetRoot(notice.ReleaseElement());
    route(*session.GetClientCore(), std::move(document), session.GetMainFrame());
}

// The contact's permission is tested second because that test may open the share folder on disk.
bool IsSharingAllowed(const CClientCore& account, const ContactPtr& contact)
{
    return account.IsFeatureEnabled(FEATURE_SHARED_FILE_LISTS) && MayShareFilesWith(account, contact.get());
}

bool WasOffered(CClientCore& account, std::int32_t senderId, const std::string& path)
{
    const auto& offered = GetDispatchHandlers().m_IsFileOfferedToPeer;
    return offered && offered(account, senderId, path);
}

// Passes on the resolved path together with a name taken from the peer's own request, since a link
// may resolve to a file of another name.
void Offer(CClientCore& account, const ContactPtr& contact, const std::string& requestedName,
           const std::string& path)
{
    if (const auto& offer = GetDispatchHandlers().m_OfferSharedFile)
        offer(account, contact, path, SharedFileOfferName(requestedName, path));
}

void AskApproval(CServerSession& session, const ContactPtr& contact, const std::vector<std::string>& names,
                 const std::vector<std::string>& paths)
{
    // Without the approval window nothing is offered: the user has not agreed.
    if (const auto& open = GetDispatchHandlers().m_OpenSharedFileRequest)
        open(*session.GetClientCore(), contact, names, paths, session.GetMainFrame());
}

} // namespace

CSharingSettings ReadSharingSettings(const CClientCore& account)
{
    const CFileSharingPreferences& group = account.GetPreferences().m_FileSharing;
    CSharingSettings settings;
    settings.m_DisableFileSharing = group.IsDisableFileSharing();
    settings.m_EnableFileSharing = group.IsEnableFileSharing();
    settings.m_ShareSubfolders = group.IsShareSubfolders();
    settings.m_IMustApprove = group.IsIMustApprove();
    settings.m_AllowNonContacts = group.IsAllowNonContacts();
    settings.m_ShareFolder = group.GetShareFolder().utf8_string();
    return settings;
}

bool MayShareFilesWith(const CClientCore& account, const CContact* contact)
{
    return contact && MayShareFiles(ReadSharingSettings(account), contact->IsTemporary(), contact->GetFileSharing());
}

std::unique_ptr<CXmlMessage> BuildFileRequestAnswer(const std::string& fileName, const wxString& response)
{
    auto answer = std::make_unique<CXmlMessage>("FileReqResp");
    answer->AddTextChild("File", fileName);
    answer->AddTextChild("Response", response.utf8_string());
    return answer;
}

// Names only the first file even for many: TakeAnsweredRequest on the requester's side finds the
// whole request by any one of its names.
std::unique_ptr<CXmlMessage> BuildFileRequestDenial(const std::string& firstName, std::size_t count)
{
    return BuildFileRequestAnswer(firstName, wxGetTranslation(count > 1 ? SharedFileTexts::RequestDeniedMany
                                                                         : SharedFileTexts::RequestDenied));
}

std::unique_ptr<CXmlMessage> BuildFileRequestNotFound(const std::string& firstName, std::size_t count)
{
    return BuildFileRequestAnswer(firstName,
                                  wxGetTranslation(count > 1 ? SharedFileTexts::NotFoundMany : SharedFileTexts::NotFound));
}

// Starts a list, or answers a refused contact with an empty one. Settings and unit words are
// copied into the job before the thread starts, so the walk needs nothing from the account.
void HandleFileListRequest(CServerSession& session, const ContactPtr& sender, const std::string& text)
{
    CClientCore* account = session.GetClientCore();
    if (!account || !sender || text != "sendlist")
        return;
    if (!IsSharingAllowed(*account, sender)) {
        Answer(*account, sender, MakeFileList(std::string()));
        return;
    }
    const std::pair<std::int32_t, std::int32_t> key{account->GetUserId(), sender->GetUserId()};
    CFileListRegistry& registry = Registry();
    // One list at a time per contact: a peer cannot pile up walks of the folder.
    if (registry.m_Running.count(key))
        return;
    const CSharingSettings settings = ReadSharingSettings(*account);
    CFileListJob job;
    job.m_AccountId = key.first;
    job.m_ContactId = key.second;
    job.m_ShareFolder = settings.m_ShareFolder;
    job.m_ShareSubfolders = settings.m_ShareSubfolders;
    // Translated here: the catalogue is not read from the worker thread.
    job.m_Units = {Translated("bytes"), Translated("kB"), Translated("MB")};
    // The threads keep this pointer; it stays valid because the registry is never destroyed.
    wxEvtHandler* sink = &registry.m_Sink;
    const std::uint64_t serial = ++registry.m_LastSerial;
    auto thread = std::make_unique<CSharedFilesListThread>(
        std::move(job), [sink](std::function<void()> work) { sink->CallAfter(std::move(work)); },
        [serial](std::int32_t accountId, std::int32_t contactId, const std::string& text) {
            DeliverListText(serial, accountId, contactId, text);
        },
        [serial](std::int32_t accountId, std::int32_t contactId) { OnListFinished(serial, accountId, contactId); });
    // Nothing is entered on failure, so the contact is not blocked and may ask again.
    if (!thread->Start()) {
        wxLogDebug("The shared-file list thread could not be started");
        return;
    }
    // Entering the list after Start is early enough: its posted work runs on this same thread, and
    // so not before this handler has returned to the event loop.
    registry.m_Running[key] = {serial, std::move(thread)};
}

void HandleFileList(CServerSession& session, std::unique_ptr<CXmlDocument> message)
{
    const auto& deliver = GetDispatchHandlers().m_DeliverSharedFileList;
    if (deliver && session.GetClientCore())
        deliver(*session.GetClientCore(), std::move(message));
}

// Answers directly only to refuse or to say that nothing was found. For a found file the notice is
// posted first, then the file is offered or put to the user for approval.
void HandleFileRequest(CServerSession& session, std::int32_t senderId, const ContactPtr& sender,
                       const std::string& name)
{
    CClientCore* account = session.GetClientCore();
    if (!account || !sender || name.empty())
        return;
    if (!IsSharingAllowed(*account, sender)) {
        Answer(*account, sender, BuildFileRequestDenial(name, 1));
        return;
    }
    const CSharingSettings settings = ReadSharingSettings(*account);
    // Also empty for a name that leads out of the folder, so the peer gets the same answer for
    // that as for a file that does not exist.
    const std::optional<std::string> path = ResolveSharedFile(settings.m_ShareFolder, name, settings.m_ShareSubfolders);
    if (!path) {
        Answer(*account, sender, BuildFileRequestNotFound(name, 1));
        return;
    }
    PostRequestNotice(session, senderId,
                      wxString::Format(wxGetTranslation(SharedFileTexts::RequestedFile),
                                       wxString::FromUTF8(sender->GetAlias()), wxString::FromUTF8(name)));
    // The check for an earlier offer uses the resolved path, not the peer's spelling of the name.
    if (NeedsApproval(settings, WasOffered(*account, senderId, *path), sender->GetFileSharing()))
        AskApproval(session, sender, {name}, {*path});
    else
        Offer(*account, sender, name, *path);
}

// Like HandleFileRequest for several names at once, with one notice and at most one call for
// approval. Names that do not resolve are left out; a not-found answer goes out only when none
// resolves.
void HandleFileRequestMultiple(CServerSession& session, std::int32_t senderId, const ContactPtr& sender,
                               const std::vector<std::string>& names)
{
    CClientCore* account = session.GetClientCore();
    if (!account || !sender || names.empty())
        return;
    // The capped count also picks the wording of a refusal: 1 gives the single text, 2 or more the
    // plural one.
    const std::size_t count = std::min(names.size(), MaxRequestedFiles);
    if (!IsSharingAllowed(*account, sender)) {
        Answer(*account, sender, BuildFileRequestDenial(names.front(), count));
        return;
    }
    const CSharingSettings settings = ReadSharingSettings(*account);
    // Kept in step: foundPaths[i] belongs to foundNames[i], and approvalNames and approvalPaths
    // below pair up the same way.
    std::vector<std::string> foundNames, foundPaths;
    for (std::size_t i = 0; i < count; ++i)
        if (std::optional<std::string> path =
                ResolveSharedFile(settings.m_ShareFolder, names[i], settings.m_ShareSubfolders)) {
            foundNames.push_back(names[i]);
            foundPaths.push_back(std::move(*path));
        }
    if (foundNames.empty()) {
        Answer(*account, sender, BuildFileRequestNotFound(names.front(), count));
        return;
    }
    const wxString alias = wxString::FromUTF8(sender->GetAlias());
    // Counts found files, not requested ones: 5 names with 1 hit give the single-file text with
    // that name.
    PostRequestNotice(session, senderId,
                      foundNames.size() == 1
                          ? wxString::Format(wxGetTranslation(SharedFileTexts::RequestedFile), alias,
                                             wxString::FromUTF8(foundNames.front()))
                          : wxString::Format(wxGetTranslation(SharedFileTexts::RequestedFiles), alias,
                                             static_cast<int>(foundNames.size())));
    std::vector<std::string> approvalNames, approvalPaths;
    // Decided per file, so a request may split: if approval is required and 1 of 3 files was
    // offered before, that 1 is offered at once and the other 2 wait for the user.
    for (std::size_t i = 0; i < foundNames.size(); ++i) {
        if (NeedsApproval(settings, WasOffered(*account, senderId, foundPaths[i]), sender->GetFileSharing())) {
            approvalNames.push_back(foundNames[i]);
            approvalPaths.push_back(foundPaths[i]);
        } else {
            Offer(*account, sender, foundNames[i], foundPaths[i]);
        }
    }
    if (!approvalNames.empty())
        AskApproval(session, sender, approvalNames, approvalPaths);
}

// Shows a contact's refusal once. The order matters: the texts are taken out, the document is
// freed, the request is matched, the refusal is passed on, and the box comes last because it
// blocks.
void HandleFileRequestAnswer(CServerSession& session, std::int32_t senderId, std::unique_ptr<CXmlDocument> message)
{
    CClientCore* account = session.GetClientCore();
    if (!account || !message)
        return;
    CXmlMessage root(*message);
    const std::string file = root.TakeChildText("File");
    const std::string response = root.TakeChildText("Response");
    // Freed before the modal box: the session may be gone when it closes.
    message.reset();
    // An answer nobody asked for would let any peer put a box of its own text on the screen.
    if (!TakeAnsweredRequest(account->GetUserId(), senderId, file))
        return;
    // Before the box: the refused request may be sent again.
    if (const auto& refused = GetDispatchHandlers().m_FileRequestRefused)
        refused(*account, senderId, file);
    const auto& findBrowser = GetDispatchHandlers().m_FindSharedFilesBrowser;
    wxEvtHandler* parent = findBrowser ? findBrowser(*account, senderId) : nullptr;
    if (!parent)
        parent = session.GetMainFrame();
    // The response is the peer's text; FillFileRequestResponse limits its length and puts in the
    // name without using it as a printf format.
    GetSessionPrompts().ShowMessage(parent, SessionText(SharedFileTexts::DeniedTitle),
                                    wxString::FromUTF8(FillFileRequestResponse(response, file)),
                                    CSessionPrompts::EIcon::Information);
}

// An entry counts until OnListFinished or a stop removes it, so a list whose thread is done but
// whose end is still queued is included.
int CountSharedFileLists(std::int32_t accountId)
{
    int count = 0;
    for (const auto& entry : Registry().m_Running)
        count += entry.first.first == accountId;
    return count;
}

// Works in two passes: first the matching threads are told to stop, then erasing joins them one by
// one. Asking all of them before waiting lets them wind down side by side instead of in turn.
void StopSharedFileLists(std::int32_t accountId)
{
    auto& running = Registry().m_Running;
    for (auto& entry : running)
        if (accountId == 0 || entry.first.first == accountId)
            if (entry.second.m_Thread)
                entry.second.m_Thread->RequestStop();
    for (auto it = running.begin(); it != running.end();)
        it = accountId == 0 || it->first.first == accountId ? running.erase(it) : std::next(it);
}

// Overwrites an entry that is already there, which stops and joins its thread. The new serial
// makes work still queued by that thread stale.
void HoldSharedFileList(std::int32_t accountId, std::int32_t contactId)
{
    CFileListRegistry& registry = Registry();
    registry.m_Running[{accountId, contactId}] = {++registry.m_LastSerial, nullptr};
}

// The request is noted here and not at sending, so one that is built counts as waiting even if it
// is never sent.
std::unique_ptr<CXmlMessage> BuildFileRequest(const CClientCore& account, std::int32_t contactId,
                                              const std::vector<std::string>& names)
{
    if (names.empty())
        return nullptr;
    std::unique_ptr<CXmlMessage> request;
    if (names.size() == 1) {
        request = std::make_unique<CXmlMessage>("FileReq");
        request->SetText(names.front());
    } else {
        request = std::make_unique<CXmlMessage>("FileReqMultiple");
        for (const std::string& name : names)
            request->AddTextChild("FileReq", name);
    }
    auto& pending = SentFileRequests()[{account.GetUserId(), contactId}];
    pending.push_back(names);
    // The oldest goes first: a 21st request drops the 1st, and a late refusal of that one is
    // ignored unless a later request names the same file.
    while (pending.size() > MaxPendingFileRequests)
        pending.pop_front();
    return request;
}

// Without this, a refusal arriving after a new log-on could still match a request from before.
void ForgetFileRequests(std::int32_t accountId)
{
    auto& requests = SentFileRequests();
    for (auto it = requests.begin(); it != requests.end();)
        it = it->first.first == accountId ? requests.erase(it) : std::next(it);
}
