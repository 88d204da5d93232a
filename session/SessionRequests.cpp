// The session's own requests on the request channel: presence (available, away, invisible,
// chatty), the user lookup, the contact-list upload by which the session leaves the server, and
// the extended away message. Presence requests do nothing while the account is detached; a reply
// other than success is a lost server, except status 5 on the invisible and chatty toggles, which
// is the administrator's refusal.
#include "session/ServerSession.h"

#include "core/TextConversions.h"
#include "session/LoginRecords.h"
#include "session/RequestCodes.h"
#include "session/ServerNotice.h"
#include "session/ServerRequest.h"
#include "session/SessionEvents.h"
#include "session/SessionPrompts.h"
#include "session/SettingRecord.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace {

// What a lookup carries with its request.
struct CUserLookup
{
    std::int32_t m_UserId = 0;
    std::unique_ptr<ServerNotice> m_Notice;
    std::function<void(bool found)> m_Done;
    bool m_Ended = false;
};

constexpr std::int32_t kLookupStageUser = 0;
constexpr std::int32_t kLookupStageRecord = 1;
// The acknowledgement of the user record.
constexpr std::uint8_t kUserRecordAck = 64;

std::int32_t Int32At(const std::uint8_t* bytes)
{
    return static_cast<std::int32_t>(std::uint32_t(bytes[0]) | std::uint32_t(bytes[1]) << 8 |
                                     std::uint32_t(bytes[2]) << 16 | std::uint32_t(bytes[3]) << 24);
}

void PutInt32(std::vector<std::uint8_t>& out, std::size_t offset, std::int32_t value)
{
    for (int i = 0; i < 4; ++i)
        out[offset + i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(value) >> (8 * i));
}

// Status reader of the toggles: 6 unless a whole status arrived.
std::int32_t ReadToggleStatus(CServerRequest& request, wxSocketNotify kind)
{
    if (kind != wxSOCKET_INPUT)
        return REQUEST_STATUS_NO_REPLY;
    std::optional<std::vector<std::uint8_t>> bytes = request.ReadRecord(4);
    return bytes ? Int32At(bytes->data()) : REQUEST_STATUS_NO_REPLY;
}

} // namespace

// ---- presence ----

void CServerSession::OnSetAvailable(wxCommandEvent&)
{
    if (m_Account && !m_Account->IsDetached())
        m_Account->SendRequest(this, REQ_SET_AVAILABLE, 0, 0);
}

void CServerSession::OnSetAway(wxCommandEvent&)
{
    if (m_Account && !m_Account->IsDetached())
        m_Account->SendRequest(this, REQ_SET_AWAY, 0, 0);
}

void CServerSession::OnToggleInvisible(wxCommandEvent&)
{
    if (m_Account && !m_Account->IsDetached())
        m_Account->SendRequest(this, m_Account->IsInvisible() ? REQ_INVISIBLE_OFF : REQ_INVISIBLE_ON, 0, 0);
}

void CServerSession::OnInvisibleReply(CServerRequest& request, wxSocketNotify kind)
{
    if (kind == wxSOCKET_CONNECTION || (kind == wxSOCKET_INPUT && request.GetAvailable() < 4))
        return;
    // Without an answer the status stays 6: the server is gone.
    const std::int32_t status = ReadToggleStatus(request, kind);
    request.Close();
    if (!m_Account)
        return;
    PostToStatusWindow(EVT_INVISIBLE_CHANGED);
    if (status == REQUEST_STATUS_FEATURE_DISABLED) {
        QueueEvent(new wxCommandEvent(EVT_FEATURE_DISABLED));
        return;
    }
    m_Account->SetInvisible(!m_Account->IsInvisible());
    if (status != REQUEST_STATUS_DONE)
        OnConnectionLost(false);
}

void CServerSession::OnToggleChatty(wxCommandEvent&)
{
    if (m_Account && !m_Account->IsDetached())
        m_Account->SendRequest(this, REQ_SETTING_SET, 0, 0);
}

std::vector<std::uint8_t> CServerSession::BuildChattySetting(bool chattyNow)
{
    const auto record = CSettingRecord::Of(SETTING_CHATTY, !chattyNow).Write();
    return std::vector<std::uint8_t>(record.begin(), record.end());
}

void CServerSession::OnChattyReply(CServerRequest& request, wxSocketNotify kind)
{
    if (!m_Account) {
        request.Close();
        return;
    }
    if (kind == wxSOCKET_CONNECTION) {
        request.Write(BuildChattySetting(m_Account->IsChatty()));
        return;
    }
    if (kind == wxSOCKET_INPUT && request.GetAvailable() < 4)
        return;
    const std::int32_t status = ReadToggleStatus(request, kind);
    request.Close();
    if (status == REQUEST_STATUS_FEATURE_DISABLED) {
        QueueEvent(new wxCommandEvent(EVT_FEATURE_DISABLED));
    } else {
        m_Account->SetChatty(!m_Account->IsChatty());
        if (status != REQUEST_STATUS_DONE)
            OnConnectionLost(false);
    }
    PostToStatusWindow(EVT_CHATTY_CHANGED);
}

// ---- user lookup ----

bool CServerSession::LookupUser(std::int32_t userId, std::unique_ptr<ServerNotice> notice,
                                std::function<void(bool found)> done)
{
    if (!m_Account || userId < 1)
        return false;
    CServerRequest* request = m_Account->SendRequest(this, REQ_USER_LOOKUP, userId, 0);
    if (!request)
        return false;
    auto lookup = std::make_shared<CUserLookup>();
    lookup->m_UserId = userId;
    lookup->m_Notice = std::move(notice);
    lookup->m_Done = std::move(done);
    request->GetContext().m_State = kLookupStageUser;
    request->GetContext().m_Attachment = lookup;
    return true;
}

void CServerSession::OnLookupUser(wxCommandEvent& event)
{
    LookupUser(event.GetInt());
}

void CServerSession::OnUserLookupReply(CServerRequest& request, wxSocketNotify kind)
{
    auto lookup = std::static_pointer_cast<CUserLookup>(request.GetContext().m_Attachment);
    if (!lookup || lookup->m_Ended) {
        request.Close();
        return;
    }
    // Ends the lookup once: the request is closed first, since `done` may start new work. The
    // waiting notice goes back to the account that asked, never to one the record names, and
    // only when handling it again cannot start another lookup (the user is in the list).
    auto end = [&](bool found) {
        lookup->m_Ended = true;
        std::unique_ptr<ServerNotice> notice = std::move(lookup->m_Notice);
        request.Close();
        if (lookup->m_Done)
            lookup->m_Done(found);
        if (notice && found)
            PostPayloadEvent(static_cast<wxEvtHandler*>(this), EVT_SERVER_NOTIFY, std::move(notice));
    };
    if (kind == wxSOCKET_CONNECTION)
        return;
    CRequestContext& context = request.GetContext();
    if (kind != wxSOCKET_INPUT || !m_Account) {
        // Cut short after the user record: the user exists and is in the list by now.
        end(m_Account && context.m_State == kLookupStageRecord &&
            m_Account->GetContactList().FindContact(lookup->m_UserId) != nullptr);
        return;
    }
    if (context.m_State == kLookupStageUser) {
        std::optional<std::vector<std::uint8_t>> user = request.ReadRecord(UserRecordSize);
        if (!user)
            return;
        const std::int32_t userId = Int32At(user->data() + 8);
        // Only the user asked for: an answer about someone else would add a stranger to the list
        // and send a waiting notice round again.
        if (userId < 1 || userId != lookup->m_UserId) {
            end(false);
            return;
        }
        const char* name = reinterpret_cast<const char*>(user->data() + 12);
        const std::string username(name, ::strnlen(name, UserRecordSize - 12));
        const std::uint8_t ack = kUserRecordAck;
        request.Write(&ack, 1);
        context.m_State = kLookupStageRecord;
        CContactList& list = m_Account->GetContactList();
        if (!list.FindContact(userId))
            list.AddContact(username, userId, CContactList::HiddenGroupName, username, true, 0, 0, false, 'D', 'D',
                            -1, 0);
    }
    if (context.m_State != kLookupStageRecord)
        return;
    std::optional<std::vector<std::uint8_t>> bytes = request.ReadRecord(ServerNotice::Size);
    if (!bytes)
        return;
    std::optional<ServerNotice> parsed = ServerNotice::Parse(*bytes);
    if (parsed && parsed->m_ContactId == lookup->m_UserId) {
        auto record = std::make_unique<ServerNotice>(*parsed);
        record->ApplyClockOffset(m_Account->GetServerTimeOffset());
        m_Account->GetContactList().ApplyPresence(*record);
        PostPayloadEvent(m_StatusWindow.get(), EVT_SERVER_NOTIFY, std::move(record));
    }
    end(m_Account->GetContactList().FindContact(lookup->m_UserId) != nullptr);
}

// ---- contact-list upload: leaving the server ----

void CServerSession::OnContactListUpload(wxCommandEvent&)
{
    if (!m_Account)
        return;
    if (m_Account->IsDetached()) {
        QueueEvent(new wxCommandEvent(EVT_SESSION_CONNECT));
        return;
    }
    PostStatus("Uploading contact list");
    const auto& upload = GetSessionServices().m_UploadContactList;
    if (!upload)
        QueueEvent(new wxCommandEvent(EVT_CONTACT_LIST_UPLOADED));
    else if (!upload(*m_Account, *this))
        QueueEvent(new wxCommandEvent(EVT_CONTACT_LIST_UPLOAD_FAILED));
}

void CServerSession::OnContactListUploaded(wxCommandEvent&)
{
    // An upload that ends after the session closed has nothing left to leave.
    if (!m_Account || m_Closing || m_Account->IsDetached())
        return;
    // Leaving cannot be refused: without the request the session detaches at once.
    if (!m_Account->SendRequest(this, REQ_CONTACT_LIST_DONE, 0, 0))
        Detach();
}

void CServerSession::OnContactListDoneReply(CServerRequest& request)
{
    request.Close();
    if (m_Account && !m_Account->IsDetached())
        Detach();
}

// ---- extended away ----

std::vector<std::uint8_t> CServerSession::BuildExtendedAwayRecord(std::int32_t userId, const std::string& text)
{
    std::vector<std::uint8_t> record(ExtendedAwaySize, 0);
    PutInt32(record, 0, userId);
    const std::string kept = CutUtf8(text, text.size(), ExtendedAwaySize - 8 - 1);
    std::memcpy(record.data() + 8, kept.data(), kept.size());
    return record;
}

std::optional<CExtendedAwayRecord> CServerSession::ParseExtendedAwayRecord(const std::uint8_t* data, std::size_t size)
{
    if (!data || size < ExtendedAwaySize)
        return std::nullopt;
    CExtendedAwayRecord record;
    record.m_UserId = Int32At(data);
    record.m_Text = StrFromBytes(data + 8, static_cast<std::ptrdiff_t>(ExtendedAwaySize - 8), true);
    return record;
}

bool CServerSession::SendExtendedAway(const std::string& text)
{
    CServerRequest* request = m_Account ? m_Account->SendRequest(this, REQ_EXT_AWAY_SET, 0, 0) : nullptr;
    if (!request)
        return false;
    // The text set now, not whatever the account's away message is when the connection stands.
    request->GetContext().m_Attachment = std::make_shared<std::string>(text);
    return true;
}

void CServerSession::OnExtAwayReply(CServerRequest& request, wxSocketNotify kind)
{
    if (!m_Account) {
        request.Close();
        return;
    }
    if (kind == wxSOCKET_CONNECTION) {
        const auto& expand = GetSessionServices().m_ExpandAwayMessage;
        const auto* given = static_cast<const std::string*>(request.GetContext().m_Attachment.get());
        const std::string text = given ? *given : std::string();
        request.Write(BuildExtendedAwayRecord(m_Account->GetUserId(), expand ? expand(*m_Account, text) : text));
        return;
    }
    if (kind == wxSOCKET_INPUT) {
        std::optional<std::vector<std::uint8_t>> bytes = request.ReadRecord(4);
        if (!bytes)
            return;
        request.Close();
        PostStatus(Int32At(bytes->data()) == 0 ? "Extended Away Failed" : "Extended Away Success");
        return;
    }
    request.Close();
    PostStatus("Extended Away Failed");
}
