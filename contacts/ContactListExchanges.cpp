// The contact list's exchanges with the login server: the login-time fetch decision, group and
// contact download and upload, the presence of online contacts, removals and visibility. Each
// reply waits until its whole record has arrived; a lost connection, a time-out and a refused
// request end the exchange the same way.
#include "contacts/ContactListController.h"

#include "contacts/ContactListExchange.h"
#include "contacts/ContactListRecords.h"
#include "contacts/ContactTreeView.h"
#include "session/ClientCore.h"
#include "session/RequestCodes.h"
#include "session/RequestHeader.h"
#include "session/ServerRequest.h"
#include "session/SessionEvents.h"

#include <wx/config.h>
#include <wx/intl.h>

#include <algorithm>
#include <array>
#include <optional>

namespace {

// Nothing is put between text and number, so the caller's text must bring its own ending: "Getting
// contact list..." with 12 gives "Getting contact list...12".
wxString CountingText(const wxString& text, std::int32_t count)
{
    return wxString::Format("%s%d", text, static_cast<int>(count));
}

void WriteByte(CServerRequest& request, std::uint8_t byte)
{
    request.Write(&byte, 1);
}

// Status replies are read only once all four bytes are in (the reader takes fewer as a failure).
bool HasStatus(const CServerRequest& request)
{
    return request.GetAvailable() >= 4;
}

// A count or timestamp the server sends as one four-byte record; none until it is all in.
std::optional<std::int32_t> ReadInt32Record(CServerRequest& request)
{
    const auto bytes = request.ReadRecord(4);
    if (!bytes)
        return std::nullopt;
    // The low byte comes first: 2C 01 00 00 reads as 300.
    return GetLittleInt32(bytes->data());
}

} // namespace

// ---- requests ----

CContactListController::ExchangePtr CContactListController::StartExchange(std::int32_t code, std::int32_t argument,
                                                                          bool locksTree)
{
    // A null request means nothing was sent: no exchange is registered and the tree is not locked,
    // so the caller only has to handle the null result.
    CServerRequest* request = m_Account.SendRequest(this, code, argument, 0);
    if (!request)
        return nullptr;
    auto exchange = std::make_shared<CExchange>();
    exchange->m_Code = code;
    exchange->m_LocksTree = locksTree;
    // The request's context and m_Exchanges share this record. OnServerReply finds it again
    // through the context, and the code stored in it picks the reply handler.
    request->GetContext().m_Attachment = exchange;
    m_Exchanges.push_back(exchange);
    if (locksTree)
        LockTree();
    return exchange;
}

// Ends an exchange once, however often it is called. The request is closed every time, but the
// lock and the drawing hold are given back only on the first call, so their counts stay balanced.
// The caller must hold its own reference, as OnServerReply does, because the erase below may
// otherwise drop the last one while the exchange is still used.
void CContactListController::EndExchange(CServerRequest& request, CExchange& exchange, bool focus)
{
    request.Close();
    if (exchange.m_Ended)
        return;
    exchange.m_Ended = true;
    m_Exchanges.erase(std::remove_if(m_Exchanges.begin(), m_Exchanges.end(),
                                     [&exchange](const ExchangePtr& open) { return open.get() == &exchange; }),
                      m_Exchanges.end());
    if (exchange.m_LocksTree)
        UnlockTree(focus);
    if (exchange.m_HoldsDrawing) {
        // FinishContactDownload clears this flag beforehand when it wants to release the drawing
        // itself.
        exchange.m_HoldsDrawing = false;
        ReleaseDrawing();
    }
}

// Entry point of the socket events of all these requests. It takes the exchange from the request
// and hands the event to the handler for its code. A handler runs once per event, possibly with
// only part of a record there, so progress has to be kept in the exchange.
void CContactListController::OnServerReply(wxSocketEvent& event)
{
    CServerRequest* request = RequestOf(event);
    if (!request)
        return;
    // Held here: ending the exchange drops the controller's own reference.
    const ExchangePtr exchange = std::static_pointer_cast<CExchange>(request->GetContext().m_Attachment);
    // An event that was still queued when its exchange ended arrives here and must not reach a
    // handler again.
    if (!exchange || exchange->m_Ended) {
        request->Close();
        return;
    }
    using Handler = void (CContactListController::*)(CServerRequest&, CExchange&, wxSocketNotify);
    static const std::pair<std::int32_t, Handler> kHandlers[] = {
        {REQ_CONTACT_GROUPS_GET, &CContactListController::OnGroupsReply},
        {REQ_CONTACT_LIST_GET, &CContactListController::OnContactListReply},
        {REQ_CONTACT_GROUPS_PUT, &CContactListController::OnGroupsUploadReply},
        {REQ_CONTACT_LIST_PUT, &CContactListController::OnContactListUploadReply},
        {REQ_ONLINE_CONTACTS_GET, &CContactListController::OnOnlineContactsReply},
        {REQ_CONTACT_REMOVE, &CContactListController::OnContactRemoveReply},
        {REQ_GROUP_REMOVE, &CContactListController::OnGroupRemoveReply},
        {REQ_CONTACT_VISIBILITY_BY_ID, &CContactListController::OnVisibilityByIdReply},
        {REQ_CONTACT_VISIBILITY_BY_NAME, &CContactListController::OnVisibilityByNameReply},
    };
    for (const auto& [code, handler] : kHandlers) {
        if (code == exchange->m_Code) {
            (this->*handler)(*request, *exchange, event.GetSocketEvent());
            return;
        }
    }
    // A code without an entry in the table has nobody to read its reply, so the exchange is ended
    // instead of staying open.
    EndExchange(*request, *exchange);
}

// ---- fetch at login ----

bool CContactListController::FetchContactList()
{
    // Makes the interval test in RequestOnlineContacts measure from zero, so a request made before
    // this login does not hold back the presence download that follows.
    m_LastOnlineRequest = 0;
    long storedList = 0;
    long storedGroups = 0;
    WithUserConfig([&](wxConfigBase& config) {
        // A missing entry reads as 0. That is below 2, so an attached account without a stored
        // copy goes to the download.
        storedList = config.ReadLong("ContactListTimestamp", 0);
        storedGroups = config.ReadLong("ContactGroupsTimestamp", 0);
        return true;
    });
    const CContactList& list = m_Account.GetContactList();
    const bool attached = !m_Account.IsDetached();
    const long serverList = list.GetServerTimestamp();
    const long serverGroups = list.GetServerGroupsTimestamp();
    // Either half being older is enough to fetch both, as is any stamp below 2, which does not
    // count as a real timestamp. Stored 500 and 500 against server 500 and 600 downloads, because
    // the groups are behind (500 < 600).
    if (attached && (storedList < serverList || storedGroups < serverGroups || storedList < 2 || storedGroups < 2 ||
                     serverList < 2 || serverGroups < 2)) {
        WithUserConfig([this](wxConfigBase& config) {
            ReadListStyle(config);
            return true;
        });
        return RequestGroups();
    }
    // Detached, the list in memory is all there is: with none, the stored copy must serve.
    const bool nothingHeld = !attached && m_Order.GetGroupNames().empty();
    // The stored copy replaces the list in memory only when one of its stamps is newer; otherwise
    // what is in memory stays.
    if (storedList > list.GetListTimestamp() || storedGroups > list.GetGroupsTimestamp() || nothingHeld) {
        const bool loaded = WithUserConfig([this](wxConfigBase& config) {
            ReadListStyle(config);
            return LoadStoredList(config, false);
        });
        // An attached account can still download when the stored copy does not load. A detached
        // one has no other source, so its fetch fails.
        if (!loaded) {
            if (!attached) {
                FailFetch();
                return false;
            }
            return RequestGroups();
        }
    }
    // Without changes UploadContactList posts EVT_CONTACT_LIST_UPLOADED straight away, so the
    // parent hears the same event whether the account is attached or detached.
    if (attached)
        UploadContactList(m_Parent.get(), false, false);
    else
        PostToParent(EVT_CONTACT_LIST_UPLOADED);
    return true;
}

// True means only that the request went out; the list comes later through OnGroupsReply. On false
// the failure has already been posted, so callers just pass the result on.
bool CContactListController::RequestGroups()
{
    PostStatus(m_Parent.get(), _("Getting contact groups"));
    if (StartExchange(REQ_CONTACT_GROUPS_GET, 0, false))
        return true;
    FailFetch();
    return false;
}

void CContactListController::FailFetch()
{
    // What a broken-off download left in memory must never be saved over the stored copy or be
    // taken for the server's list: the next login fetches everything again.
    m_Account.GetContactList().ResetTimestamps();
    PostToParent(EVT_CONTACT_LIST_FETCH_FAILED);
}

void CContactListController::StartFromEmpty()
{
    // The same contact objects come back as the download adds them again, so a list already in
    // memory (reattaching after another login changed it) cannot refuse its own contacts.
    CContactList& list = m_Account.GetContactList();
    if (m_View)
        m_View->ClearItems();
    list.ClearGroups();
    list.ClearTemporaryGroup();
    // The mark of an earlier download would keep UploadContactList from sending the new list.
    // FinishContactDownload sets it afresh.
    list.SetCutShort(false);
    m_Order.Reset();
}

void CContactListController::OnGroupsReply(CServerRequest& request, CExchange& exchange, wxSocketNotify kind)
{
    if (m_Account.IsDetached()) {
        EndExchange(request, exchange);
        return;
    }
    if (kind == wxSOCKET_LOST) {
        EndExchange(request, exchange);
        FailFetch();
        return;
    }
    // The server speaks first in this exchange, so a connection event needs no answer.
    if (kind != wxSOCKET_INPUT)
        return;
    const auto bytes = request.ReadRecord(ContactGroupRecord::Size);
    if (!bytes)
        return;
    EndExchange(request, exchange);
    const ContactGroupRecord record = *ContactGroupRecord::Parse(bytes->data(), bytes->size());
    // Emptying the list loses the selection, so the record is remembered first. A record already
    // waiting to be reselected is kept. RestoreSelection runs after the presence download, and by
    // then FinishContactDownload has moved the selection to the first group.
    if (m_View && !m_ReselectRecord)
        m_ReselectRecord = m_View->GetSelectedRecord();
    // From the emptied list on, the tree is drawn once the list is whole (the contact download
    // holds on to it).
    HoldDrawing();
    StartFromEmpty();
    int added = 0;
    for (const std::string& name : record.GetGroupNames())
        added += AddGroup(name) ? 1 : 0;
    // At least one group has to exist, because the contact download puts contacts with an unusable
    // group index into the first one.
    if (added == 0)
        AddGroup(_("Contacts").utf8_string());
    PostStatus(m_Parent.get(), _("Getting contact list"));
    // The contact exchange takes its own hold before the one above is released, so the half-filled
    // tree is not drawn in between. If the request fails, the release at the end lets the empty
    // tree be drawn again.
    if (const ExchangePtr contacts = StartExchange(REQ_CONTACT_LIST_GET, 0, false))
        HoldDrawing(*contacts);
    else
        FailFetch();
    ReleaseDrawing();
}

// Reads the number of items that opens a paged download and answers with its low byte: a count of
// 300 (0x12C) is answered with 0x2C. False means the four bytes are not all in yet, and the
// handler tries again at the next event.
bool CContactListController::ReadPageCount(CServerRequest& request, CExchange& exchange)
{
    const auto count = ReadInt32Record(request);
    if (!count)
        return false;
    exchange.m_CountRead = true;
    exchange.m_Announced = *count;
    exchange.m_Outstanding = *count;
    WriteByte(request, static_cast<std::uint8_t>(*count & 0xFF));
    return true;
}

// Reads the count, then pages of fixed size, answering each page with one byte. Contacts are added
// as the pages come in; the timestamps are accepted and the list saved only in
// FinishContactDownload. An exchange that breaks off therefore goes through FailFetch with nothing
// saved.
void CContactListController::OnContactListReply(CServerRequest& request, CExchange& exchange, wxSocketNotify kind)
{
    if (m_Account.IsDetached() || kind == wxSOCKET_LOST) {
        EndExchange(request, exchange);
        FailFetch();
        return;
    }
    if (kind != wxSOCKET_INPUT)
        return;
    if (!exchange.m_CountRead) {
        if (!ReadPageCount(request, exchange))
            return;
        // With no contacts no page follows, so waiting for one would leave the exchange open.
        if (exchange.m_Outstanding <= 0) {
            FinishContactDownload(request, exchange);
            return;
        }
    }
    const wxString progress = _("Getting contact list...");
    // One event may bring several pages or part of one. Whole pages are used up here; at a partial
    // page the handler returns, and m_Outstanding lets the next event go on from the same place.
    while (exchange.m_Outstanding > 0) {
        const auto bytes = request.ReadRecord(ContactPage::Size);
        if (!bytes)
            return;
        const ContactPage page = *ContactPage::Parse(bytes->data(), bytes->size());
        const std::vector<std::string> groups = m_Order.GetGroupNames();
        for (const ContactPageEntry& entry : page.m_Entries) {
            // Empty entries do not count against the announced number, so they must not lower
            // m_Outstanding.
            if (entry.m_UserId <= 0)
                continue;
            if (entry.m_Position == ContactPageEntry::NoPosition)
                exchange.m_SawNoPosition = true;
            // With three groups, index 2 is the last valid one; index 5 or -1 puts the contact
            // into the first group rather than losing it.
            const bool inRange = entry.m_GroupIndex >= 0 && static_cast<std::size_t>(entry.m_GroupIndex) < groups.size();
            const std::string group = groups.empty() ? std::string() : groups[inRange ? entry.m_GroupIndex : 0];
            const EContactAddResult result = AddContact(entry.m_Username, entry.m_UserId, group, entry.m_Alias,
                                                        entry.m_Visibility, 0, false, 'D', 'D', -1, 0);
            // A single refused contact gives up the whole download, so that an incomplete list is
            // not dated as the server's.
            if (result == EContactAddResult::Refused) {
                EndExchange(request, exchange);
                FailFetch();
                return;
            }
            // Past the list's limit the rest is read and answered but not kept.
            exchange.m_CutShort = exchange.m_CutShort || result == EContactAddResult::ListFull;
            // Contacts that no longer fit are counted too; otherwise the loop would wait for pages
            // that do not come.
            --exchange.m_Outstanding;
            PostStatus(m_Parent.get(), CountingText(progress, exchange.m_Outstanding));
        }
        WriteByte(request, ContactPage::Answer);
    }
    FinishContactDownload(request, exchange);
}

// Turns the downloaded records into the accepted list: takes over the server's timestamps, reads
// the stored settings, saves, and goes on to the presence of the contacts. It also runs for an
// empty list.
void CContactListController::FinishContactDownload(CServerRequest& request, CExchange& exchange)
{
    // Held on until the presence download, which holds on by itself, has started.
    const bool held = exchange.m_HoldsDrawing;
    // Clearing the flag keeps EndExchange from releasing the drawing; this method now owes that
    // release and makes it at its end.
    exchange.m_HoldsDrawing = false;
    EndExchange(request, exchange);
    PostStatus(m_Parent.get(), CountingText(_("Getting contact list..."), 0));
    CContactList& list = m_Account.GetContactList();
    list.AcceptServerTimestamp();
    list.AcceptGroupsTimestamp();
    list.SetCutShort(exchange.m_CutShort);
    // Has to come before the save below, which writes to the same configuration.
    WithUserConfig([this](wxConfigBase& config) {
        LoadStoredList(config, true);
        return true;
    });
    WithUserConfig([this](wxConfigBase& config) { return SaveContactList(config); });
    EnsureSystemContacts();
    // Adding the contacts is not a change by the user, so the mark is cleared after all additions.
    // Contacts that came without a position set it again, which makes the next UploadContactList
    // send the list with positions filled in.
    list.ClearModified();
    if (exchange.m_SawNoPosition)
        list.SetModified();
    if (exchange.m_CutShort) {
        const wxString text = wxString::Format(
            _("Only %d of the %d contacts on the server could be loaded; the list will not be sent back to the server"),
            CContactList::MaxContacts, static_cast<int>(exchange.m_Announced));
        PostStatus(m_Parent.get(), text);
        m_Account.PostEventLogEntry(nullptr, _("Contact list cut short"), text);
    }
    const std::vector<ContactPtr> groups = m_Order.GetGroupRecords();
    if (m_View && !groups.empty())
        m_View->SelectRecord(groups.front());
    RequestOnlineContacts(false);
    if (held)
        ReleaseDrawing();
}

// ---- upload ----

bool CContactListController::IsServerListCurrent() const
{
    const CContactList& list = m_Account.GetContactList();
    // The server's list counts as out of date only when both its stamps are behind. Server 100 and
    // 100 against local 200 and 100 is still current, and then only the modified mark or `force`
    // starts an upload.
    return !(list.GetServerTimestamp() < list.GetListTimestamp() &&
             list.GetServerGroupsTimestamp() < list.GetGroupsTimestamp());
}

// Sends the list in two exchanges, groups first and then contacts, since the contact pages name
// their group by its index. Whatever happens, the sink gets one closing event, uploaded or failed;
// it also gets the former when there was nothing to send.
void CContactListController::UploadContactList(wxEvtHandler* sink, bool force, bool saveLocally)
{
    const CContactList& list = m_Account.GetContactList();
    // A list cut short would erase from the server every contact it could not hold.
    if (list.IsCutShort() || (!list.IsModified() && IsServerListCurrent() && !force)) {
        PostSessionEvent(sink, EVT_CONTACT_LIST_UPLOADED);
        return;
    }
    // Without a server the changes are only dated, and saved if asked. The stamps are then ahead
    // of the server's, so the list goes up once the account is attached again.
    if (m_Account.IsDetached()) {
        StampLocalChanges(saveLocally);
        PostSessionEvent(sink, EVT_CONTACT_LIST_UPLOADED);
        return;
    }
    PostStatus(sink, _("Uploading contact list"));
    SendUpload(REQ_CONTACT_GROUPS_PUT, sink);
}

void CContactListController::SendUpload(std::int32_t code, wxEvtHandler* sink)
{
    ExchangePtr exchange = StartExchange(code, 0, false);
    // A request that cannot start ends like one that fails later: the sink is told and the changes
    // are dated and saved for a later attempt.
    if (!exchange) {
        PostSessionEvent(sink, EVT_CONTACT_LIST_UPLOAD_FAILED);
        StampLocalChanges(true);
        return;
    }
    exchange->m_Sink = sink;
}

void CContactListController::FailUpload(CServerRequest& request, CExchange& exchange)
{
    wxEvtHandler* sink = exchange.m_Sink.get();
    EndExchange(request, exchange);
    PostSessionEvent(sink, EVT_CONTACT_LIST_UPLOAD_FAILED);
    StampLocalChanges(true);
}

// Writes the group record on connection and reads back the new groups timestamp. The contact
// upload starts from here, for the same sink.
void CContactListController::OnGroupsUploadReply(CServerRequest& request, CExchange& exchange, wxSocketNotify kind)
{
    if (m_Account.IsDetached() || kind == wxSOCKET_LOST) {
        FailUpload(request, exchange);
        return;
    }
    if (kind == wxSOCKET_CONNECTION) {
        request.Write(ContactGroupRecord::FromGroupNames(m_Order.GetGroupNames()).Write());
        return;
    }
    const auto timestamp = ReadInt32Record(request);
    if (!timestamp)
        return;
    CContactList& list = m_Account.GetContactList();
    // Values of 0 and 1 are not taken as timestamps, matching the test in FetchContactList. The
    // contacts are sent all the same.
    if (*timestamp > 1) {
        list.SetServerGroupsTimestamp(*timestamp);
        list.AcceptGroupsTimestamp();
    }
    wxEvtHandler* sink = exchange.m_Sink.get();
    EndExchange(request, exchange);
    SendUpload(REQ_CONTACT_LIST_PUT, sink);
}

// The first page goes out on connection. Each further page waits for a four-byte word from the
// server, and after the last page the next four bytes are the new timestamp. m_LastPageSent tells
// these two uses of four bytes apart.
void CContactListController::OnContactListUploadReply(CServerRequest& request, CExchange& exchange,
                                                      wxSocketNotify kind)
{
    if (m_Account.IsDetached() || kind == wxSOCKET_LOST) {
        FailUpload(request, exchange);
        return;
    }
    // The copy holds pointers: contacts added, removed or moved later do not disturb the pages,
    // while an alias changed meanwhile goes out in its new form.
    if (kind == wxSOCKET_CONNECTION) {
        // What was listed when the upload began: the list may change while the pages go out.
        exchange.m_Upload.assign(m_Order.GetRecords().begin(), m_Order.GetRecords().end());
        WriteUploadPage(request, exchange);
        return;
    }
    while (!exchange.m_LastPageSent) {
        if (!request.ReadRecord(4)) // the server's word before each further page is not used
            return;
        WriteUploadPage(request, exchange);
    }
    const auto timestamp = ReadInt32Record(request);
    if (!timestamp)
        return;
    CContactList& list = m_Account.GetContactList();
    // Without a usable timestamp nothing is saved and the modified mark stays, so a later upload
    // sends the list again. Otherwise the stamp is accepted before the save and the mark cleared
    // after it.
    if (*timestamp > 1) {
        list.SetServerTimestamp(*timestamp);
        list.AcceptServerTimestamp();
        WithUserConfig([this](wxConfigBase& config) { return SaveContactList(config); });
        list.ClearModified();
    }
    wxEvtHandler* sink = exchange.m_Sink.get();
    EndExchange(request, exchange);
    PostSessionEvent(sink, EVT_CONTACT_LIST_UPLOADED);
}

// Fills the next page from the copied records, where a group record stands before its contacts.
// For group, a, b, group, c the entries are a (group 0, position 0), b (0, 1) and c (1, 0). The
// group index starts at -1, so the first group record makes it 0.
void CContactListController::WriteUploadPage(CServerRequest& request, CExchange& exchange)
{
    ContactPage page;
    const int contactCount = m_Account.GetContactList().CountContacts();
    const wxString progress = _("Uploading contact list...");
    for (std::size_t k = 0; k < ContactPage::EntryCount; ++k) {
        ContactPtr record;
        while (exchange.m_UploadNext < exchange.m_Upload.size()) {
            record = exchange.m_Upload[exchange.m_UploadNext++];
            if (!CContactOrderList::IsGroupRecord(*record))
                break;
            ++exchange.m_GroupIndex;
            exchange.m_Position = 0;
            // Without the reset, a group record at the very end would be taken for a contact after
            // the loop.
            record.reset();
        }
        // Only running out of records marks the last page. When the contacts exactly fill a page,
        // one more page follows with every entry unused.
        if (!record) {
            for (std::size_t rest = k; rest < ContactPage::EntryCount; ++rest)
                page.m_Entries[rest].m_Position = ContactPageEntry::UnusedPosition;
            exchange.m_LastPageSent = true;
            break;
        }
        // Such a record uses up its slot in the page, which stays as constructed, but takes no
        // position in the group.
        if (record->GetUserId() <= 0)
            continue;
        ContactPageEntry& entry = page.m_Entries[k];
        entry.m_Position = exchange.m_Position++;
        entry.m_GroupIndex = exchange.m_GroupIndex;
        entry.m_UserId = record->GetUserId();
        entry.m_Username = record->GetUsername();
        entry.m_Alias = record->GetAlias();
        entry.m_Visibility = record->GetVisibility();
        ++exchange.m_Written;
        PostStatus(exchange.m_Sink.get(), CountingText(progress, contactCount - exchange.m_Written));
    }
    request.Write(page.Write());
}

// Dates unsent changes so that they win over the server's older copy at the next fetch: with both
// stamps ahead, IsServerListCurrent is false and the list is uploaded. The modified mark is
// cleared only when the list was also saved.
void CContactListController::StampLocalChanges(bool save)
{
    CContactList& list = m_Account.GetContactList();
    if (!list.IsModified())
        return;
    // Stamps are compared with the server's, so they are in its time: a local clock of 1000 with
    // an offset of 30 gives 970.
    const std::int32_t serverNow = m_Clock.NowUtc() - m_Account.GetServerTimeOffset();
    list.SetListTimestamp(serverNow);
    list.SetGroupsTimestamp(serverNow);
    if (!save)
        return;
    WithUserConfig([this](wxConfigBase& config) { return SaveContactList(config); });
    list.ClearModified();
}

// ---- presence of online contacts ----

void CContactListController::RequestOnlineContacts(bool force)
{
    const std::int32_t now = m_Clock.NowUtc();
    // A request skipped for coming too soon still posts its closing event, so that a parent
    // waiting for it can go on.
    if (!force && now - m_LastOnlineRequest < OnlineRequestInterval) {
        PostToParent(EVT_ONLINE_CONTACTS_DONE);
        return;
    }
    PostStatus(m_Parent.get(), _("Getting online contacts"));
    // Noted before the request is tried, so a failed attempt also holds back the next one that is
    // not forced.
    m_LastOnlineRequest = now;
    if (const ExchangePtr exchange = StartExchange(REQ_ONLINE_CONTACTS_GET, 0, false)) {
        HoldDrawing(*exchange);
    } else {
        m_Account.SetForcedOnlineRefresh(false);
        PostToParent(EVT_ONLINE_CONTACTS_APPLIED);
    }
}

// Common ending of the presence download. The selection is restored only after EndExchange has
// given back the drawing hold.
void CContactListController::FinishOnlineContacts(CServerRequest& request, CExchange& exchange)
{
    m_Account.SetForcedOnlineRefresh(false);
    EndExchange(request, exchange);
    RestoreSelection();
}

void CContactListController::OnOnlineContactsReply(CServerRequest& request, CExchange& exchange, wxSocketNotify kind)
{
    if (m_Account.IsDetached()) {
        FinishOnlineContacts(request, exchange);
        return;
    }
    // The lists are prepared on connection, before any presence record is read; done later, the
    // clearing would drop hidden contacts that this download had just brought.
    if (kind == wxSOCKET_CONNECTION) {
        if (m_View && !m_ReselectRecord)
            m_ReselectRecord = m_View->GetSelectedRecord();
        // Clearing the hidden group also drops the own and system contacts.
        m_Account.GetContactList().ClearTemporaryGroup();
        EnsureSystemContacts();
        Refresh(REFRESH_FULL);
        return;
    }
    if (kind == wxSOCKET_LOST) {
        PostToParent(EVT_ONLINE_CONTACTS_APPLIED);
        FinishOnlineContacts(request, exchange);
        return;
    }
    if (!exchange.m_CountRead && !ReadPageCount(request, exchange))
        return;
    CContactList& list = m_Account.GetContactList();
    while (exchange.m_Outstanding > 0) {
        const auto bytes = request.ReadRecord(PresencePage::Size);
        if (!bytes)
            return;
        PresencePage page = *PresencePage::Parse(bytes->data(), bytes->size());
        for (ServerNotice& record : page.m_Records) {
            record.ApplyClockOffset(m_Account.GetServerTimeOffset());
            if (record.m_ContactId <= 0)
                continue;
            // A refresh (after the push channel came back) repeats the presence of contacts
            // that never left: only a change is worth a line in their conversations.
            const auto shown = [](const ContactPtr& contact) {
                return contact ? std::array<bool, 3>{contact->IsOnline(), contact->IsAway(), contact->IsDetached()}
                               : std::array<bool, 3>{};
            };
            // ApplyPresence may change the contact in place, so its state is copied first. An
            // unlisted contact counts as three times false; if it then appears online, {false,
            // false, false} against {true, false, false} is a change.
            const std::array<bool, 3> before = shown(list.FindContact(record.m_ContactId));
            list.ApplyPresence(record);
            const ContactPtr contact = list.FindContact(record.m_ContactId);
            if (!contact)
                continue;
            if (m_Hooks.m_PresenceChanged)
                m_Hooks.m_PresenceChanged(m_Account, contact, shown(contact) != before);
            RefreshContact(contact, false);
        }
        // Presence is counted in whole pages, unlike the contact download. If a page held 4
        // records, a count of 5 would go to 1 and then -3, so two pages are read. The answer to
        // each is the page's own first byte.
        exchange.m_Outstanding -= static_cast<std::int32_t>(PresencePage::RecordCount);
        WriteByte(request, bytes->front());
    }
    PostToParent(EVT_ONLINE_CONTACTS_DONE);
    FinishOnlineContacts(request, exchange);
}

// ---- removal ----

std::vector<std::uint8_t> CContactListController::GroupUserIds(const std::string& group) const
{
    UserIdList ids;
    for (const ContactPtr& contact : m_Account.GetContactList().GetGroupContacts(group))
        ids.m_UserIds.push_back(contact->GetUserId());
    return ids.Write();
}

// The contact leaves the list only after the server has confirmed it. A refusal is reported, a
// lost connection ends quietly, and both leave the list as it was.
void CContactListController::OnContactRemoveReply(CServerRequest& request, CExchange& exchange, wxSocketNotify kind)
{
    if (kind == wxSOCKET_CONNECTION || (kind == wxSOCKET_INPUT && !HasStatus(request)))
        return;
    if (kind == wxSOCKET_INPUT) {
        const std::int32_t status = request.ReadStatus(false, false, 0);
        if (status == REQUEST_STATUS_DONE) {
            // Only the connection is closed here. The exchange, with its target and any tree lock,
            // lasts until EndExchange below.
            request.Close();
            if (!RemoveContactRecord(exchange.m_Target))
                ShowRemovalError();
        } else {
            ReportRefusedStatus(m_Hooks, m_Account, status, true);
        }
    }
    EndExchange(request, exchange, true);
}

// Sends the user ids of the group's contacts on connection and waits for one status. Only when
// that is done does the group go, from the screen order and the account's list alike; the empty
// target means its contacts are not moved elsewhere.
void CContactListController::OnGroupRemoveReply(CServerRequest& request, CExchange& exchange, wxSocketNotify kind)
{
    if (kind == wxSOCKET_CONNECTION) {
        request.Write(GroupUserIds(exchange.m_GroupName));
        return;
    }
    if (kind == wxSOCKET_LOST) {
        PostStatus(m_Parent.get(), _("Group removal failed"));
        EndExchange(request, exchange);
        return;
    }
    if (!HasStatus(request))
        return;
    const std::int32_t status = request.ReadStatus(false, false, 0);
    if (status == REQUEST_STATUS_DONE) {
        request.Close();
        m_Order.RemoveGroup(exchange.m_GroupName, std::string());
        m_Account.GetContactList().RemoveGroup(exchange.m_GroupName, std::string());
        Refresh(REFRESH_FULL);
    } else {
        ReportRefusedStatus(m_Hooks, m_Account, status, true);
    }
    EndExchange(request, exchange);
}

// ---- visibility ----

void CContactListController::ApplyVisibility(const ContactPtr& contact, char visibility)
{
    // Needed at the end, where leaving 'B' calls for a refresh. From 'I' to 'B' an online contact
    // is refreshed with force and its connection dropped; from 'B' to 'I' the connection is
    // dropped and the refresh is an ordinary one.
    const char old = contact->GetVisibility();
    contact->SetVisibility(visibility);
    if (m_View)
        m_View->UpdateItem(contact);
    if (visibility == 'B' && contact->IsOnline())
        RefreshContact(contact, true);
    if ((visibility == 'B' || visibility == 'I') && m_Hooks.m_DropConnection)
        m_Hooks.m_DropConnection(m_Account, contact);
    if (old == 'B' && contact->IsOnline())
        RefreshContact(contact, false);
}

// True means the server agreed and the exchange is still open. False means either that the status
// is not all in yet or that it was refused and the exchange has ended; callers return in both
// cases without asking which.
bool CContactListController::TakeVisibilityStatus(CServerRequest& request, CExchange& exchange)
{
    if (!HasStatus(request))
        return false;
    const std::int32_t status = request.ReadStatus(false, false, 0);
    if (status == REQUEST_STATUS_DONE)
        return true;
    ReportRefusedStatus(m_Hooks, m_Account, status, false);
    // A disabled feature has its own report through the hooks, so the general error is not shown
    // on top of it.
    if (status != REQUEST_STATUS_FEATURE_DISABLED)
        ShowVisibilityError();
    EndExchange(request, exchange);
    return false;
}

void CContactListController::LoseVisibility(CServerRequest& request, CExchange& exchange)
{
    EndExchange(request, exchange);
    PostStatus(m_Parent.get(), _("Contact visibility change failed"));
    if (m_Hooks.m_ServerFailure)
        m_Hooks.m_ServerFailure(m_Account, false);
}

// Sends the new letter on connection and changes the contact only after the server's status.
void CContactListController::OnVisibilityByIdReply(CServerRequest& request, CExchange& exchange, wxSocketNotify kind)
{
    if (kind == wxSOCKET_CONNECTION) {
        WriteByte(request, static_cast<std::uint8_t>(exchange.m_Letter));
        return;
    }
    if (kind == wxSOCKET_LOST) {
        LoseVisibility(request, exchange);
        return;
    }
    if (!TakeVisibilityStatus(request, exchange))
        return;
    request.Close();
    ApplyVisibility(exchange.m_Target, exchange.m_Letter);
    EndExchange(request, exchange);
}

// Takes two statuses: after the first the group's user ids are sent, after the second the letter.
// No reply to the letter is awaited; the group is changed locally at once.
void CContactListController::OnVisibilityByNameReply(CServerRequest& request, CExchange& exchange,
                                                     wxSocketNotify kind)
{
    if (kind == wxSOCKET_CONNECTION)
        return;
    if (kind == wxSOCKET_LOST) {
        LoseVisibility(request, exchange);
        return;
    }
    if (!exchange.m_FirstStatusTaken) {
        if (!TakeVisibilityStatus(request, exchange))
            return;
        // Remembered because the second status may come with a later event, and the user ids must
        // not be written twice. If both statuses are already in, this same call goes on to the
        // second.
        exchange.m_FirstStatusTaken = true;
        request.Write(GroupUserIds(exchange.m_GroupName));
    }
    if (!TakeVisibilityStatus(request, exchange))
        return;
    WriteByte(request, static_cast<std::uint8_t>(exchange.m_Letter));
    request.Close();
    m_Account.GetContactList().SetGroupVisibility(exchange.m_GroupName, exchange.m_Letter);
    Refresh(REFRESH_FULL);
    EndExchange(request, exchange);
}
