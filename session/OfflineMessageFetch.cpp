/*
 * Reads the server's reply as a three-stage state machine over a byte buffer: status, count, then
 * records. Socket events append to the buffer through TakeInput and Process consumes whole values
 * from it, so a value may arrive split or together with others. A record is decrypted, parsed,
 * filtered and posted to the session, or parked while its sender is looked up; OnLookupDone then
 * delivers it and re-enters Process. Cancel drops the fetch's state, and End also clears the
 * session's quiet flag.
 */
#include "session/OfflineMessageFetch.h"

#include "core/ServerClock.h"
#include "core/XmlDocument.h"
#include "session/ClientCore.h"
#include "session/RequestCodes.h"
#include "session/ServerRequest.h"
#include "session/ServerSession.h"
#include "session/SessionEvents.h"

#include <wx/intl.h>
#include <wx/weakref.h>

namespace {

std::int32_t ToInt32(const std::uint8_t* bytes)
{
    return static_cast<std::int32_t>(std::uint32_t(bytes[0]) | std::uint32_t(bytes[1]) << 8 |
                                     std::uint32_t(bytes[2]) << 16 | std::uint32_t(bytes[3]) << 24);
}

std::string TranslateText(const std::string& text)
{
    return wxGetTranslation(wxString::FromUTF8(text)).utf8_string();
}

} // namespace

COfflineMessageFetch::COfflineMessageFetch(CServerSession& session) : m_Session(session)
{
    Bind(wxEVT_SOCKET, &COfflineMessageFetch::OnSocket, this, ID_SOCKET_REQUEST);
}

COfflineMessageFetch::~COfflineMessageFetch()
{
    CloseRequestsForReceiver(this);
}

bool COfflineMessageFetch::Start()
{
    CClientCore* account = m_Session.GetClientCore();
    // A record parked after the socket closed still counts as pending; a new start would reset the
    // counters and buffer that its lookup comes back to.
    if (IsPending() || !account)
        return false;
    m_Stage = 0;
    m_Announced = 0;
    m_Taken = 0;
    m_Received = 0;
    m_Buffer.clear();
    m_SocketGone = false;
    m_RequestTimeout = CServerRequest::GetDefaultTimeout();
    m_Request = account->SendRequest(this, REQ_OFFLINE_MESSAGES_GET, 0, 0);
    // Without a request no later step reaches End, so the quiet flag is cleared here.
    if (!m_Request)
        m_Session.SetQuietOfflineFetch(false);
    return m_Request != nullptr;
}

void COfflineMessageFetch::Cancel()
{
    // A new serial makes the callback of a lookup still running stale, so it cannot deliver into a
    // later fetch.
    ++m_WaitSerial;
    m_WaitingForLookup = false;
    m_HeldRecord.reset();
    m_SocketGone = false;
    m_Buffer.clear();
    if (!m_Request)
        return;
    m_Request->Close();
    m_Request = nullptr;
}

void COfflineMessageFetch::End()
{
    // Result texts have to be posted before this call: once the flag is cleared, PostText would
    // show the text of a quiet fetch.
    m_Session.SetQuietOfflineFetch(false);
    Cancel();
}

void COfflineMessageFetch::PostText(const wxString& text)
{
    if (!m_Session.IsQuietOfflineFetch())
        PostSessionEvent(m_Session.GetMainFrame(), EVT_STATUS_TEXT, 0, text);
}

void COfflineMessageFetch::Acknowledge(std::uint8_t value)
{
    if (m_Request)
        m_Request->Write(&value, 1);
}

void COfflineMessageFetch::TakeInput()
{
    if (!m_Request || m_Request->GetAvailable() == 0)
        return;
    if (std::optional<std::vector<std::uint8_t>> bytes = m_Request->ReadRecord(m_Request->GetAvailable()))
        m_Buffer.insert(m_Buffer.end(), bytes->begin(), bytes->end());
}

void COfflineMessageFetch::OnSocket(wxSocketEvent& event)
{
    CServerRequest* request = RequestOf(event);
    // An event from a request other than the current one is ignored, so its bytes do not enter
    // this buffer.
    if (!request || request != m_Request)
        return;
    if (event.GetSocketEvent() == wxSOCKET_INPUT) {
        TakeInput();
        Process();
    } else if (event.GetSocketEvent() == wxSOCKET_LOST) {
        // Whatever came before the close is still read.
        TakeInput();
        Process();
        // Process may have ended the fetch itself, for example on a count of zero; a second result
        // text must not follow.
        if (!m_Request)
            return;
        m_Request->Close();
        m_Request = nullptr;
        // The buffer may still hold whole records behind the parked one, so the end is left to
        // OnLookupDone.
        if (m_WaitingForLookup) {
            m_SocketGone = true;
            return;
        }
        FinishLost();
    }
}

void COfflineMessageFetch::FinishLost()
{
    // Stage 2 means a count above zero was read, so a connection lost midway still reports the
    // messages posted so far.
    PostText(m_Stage > 1 ? wxString::Format(_("%d message(s) retrieved"), m_Received)
                         : _("Couldn't get offline messages"));
    End();
}

void COfflineMessageFetch::Process()
{
    if (m_Stage == 0) {
        if (m_Buffer.size() < 4)
            return;
        const std::int32_t status = ToInt32(m_Buffer.data());
        m_Buffer.erase(m_Buffer.begin(), m_Buffer.begin() + 4);
        if (status == 5 || status == 6) {
            // The server ended the session; the next fetch after reattaching stays quiet.
            Cancel();
            // Set after Cancel and without going through End, which would clear the flag again.
            // This status is not acknowledged.
            m_Session.SetQuietOfflineFetch(true);
            m_Session.OnConnectionLost(false);
            return;
        }
        Acknowledge(static_cast<std::uint8_t>(status & 0xFF));
        m_Stage = 1;
    }
    if (m_Stage == 1) {
        if (m_Buffer.size() < 4)
            return;
        const std::int32_t count = ToInt32(m_Buffer.data());
        m_Buffer.erase(m_Buffer.begin(), m_Buffer.begin() + 4);
        // A count of 300 is 0x012C, so the byte sent back is 0x2C.
        Acknowledge(static_cast<std::uint8_t>(count & 0xFF));
        // A count below zero announces nothing either.
        if (count <= 0) {
            PostText(_("No offline messages"));
            End();
            return;
        }
        m_Announced = static_cast<std::uint32_t>(count);
        m_Taken = 0;
        m_Received = 0;
        m_Stage = 2;
    }
    if (m_Stage == 2 && !BoundBuffer()) {
        PostText(_("Couldn't get offline messages"));
        End();
        return;
    }
    // Records are read while the request is open or after the server closed during a lookup. After
    // a Cancel neither holds, and reading stops.
    if (m_Stage == 2 && !m_WaitingForLookup && (m_Request || m_SocketGone)) {
        // Counts down by posted messages, not by records taken: with 5 announced, 2 posted and 1
        // dropped, the text shows 3.
        const std::uint32_t expected = m_Announced - static_cast<std::uint32_t>(m_Received);
        if (!m_Buffer.empty() && !m_SocketGone)
            PostText(_("Retrieving offline messages...") + wxString::Format("%u", expected));
        while (ReadRecord()) {
        }
    }
}

bool COfflineMessageFetch::BoundBuffer()
{
    // ReadRecord keeps m_Taken at or below m_Announced, so the difference cannot wrap, and the
    // 64-bit product cannot overflow. With 10 announced and 8 taken, 2 * 2056 = 4112 bytes are
    // due; a buffer of 5000 is cut to 4112.
    const std::uint64_t due = std::uint64_t(m_Announced - m_Taken) * COfflineRecord::Size;
    if (m_Buffer.size() > due)
        m_Buffer.resize(static_cast<std::size_t>(due));
    return m_Buffer.size() <= MaxWaitingRecords * COfflineRecord::Size;
}

bool COfflineMessageFetch::ReadRecord()
{
    if (m_WaitingForLookup || m_Taken >= m_Announced || m_Buffer.size() < COfflineRecord::Size)
        return false;
    std::vector<std::uint8_t> bytes(m_Buffer.begin(), m_Buffer.begin() + COfflineRecord::Size);
    m_Buffer.erase(m_Buffer.begin(), m_Buffer.begin() + COfflineRecord::Size);
    ++m_Taken;
    CClientCore* account = m_Session.GetClientCore();
    // A record that cannot be deciphered is acknowledged and skipped like a dropped one. Returning
    // true lets the loop in Process go on to the next record.
    if (!account || !account->GetCryptoKeys().DecryptInPlace(bytes.data(), bytes.size())) {
        Acknowledge(1);
        return true;
    }
    std::optional<COfflineRecord> record = COfflineRecord::Parse(bytes.data(), bytes.size());
    if (!record) {
        Acknowledge(1);
        return true;
    }
    ContactPtr sender = account->GetContactList().FindContact(record->m_SenderId);
    if (IsOfflineRecordDropped(record->m_SenderId, sender != nullptr, sender ? sender->GetVisibility() : 0,
                               account->IsWhitelist())) {
        Acknowledge(1);
        return true;
    }
    if (!sender) {
        // The records behind this one wait in order until the lookup has ended either way.
        wxWeakRef<COfflineMessageFetch> alive(this);
        // The callback carries this serial and a weak reference, because the lookup can end after
        // the wait was cancelled or this object destroyed.
        const std::uint32_t serial = ++m_WaitSerial;
        m_HeldRecord = std::move(record);
        m_WaitingForLookup = true;
        if (m_Session.LookupUser(m_HeldRecord->m_SenderId, nullptr, [alive, serial](bool) {
                if (alive)
                    alive->OnLookupDone(serial);
            })) {
            HoldTimeout(true);
            // No acknowledgement is sent yet; Deliver sends it when the lookup ends. False stops
            // the read loop, which keeps the records in order.
            return false;
        }
        m_WaitingForLookup = false;
        record = std::move(m_HeldRecord);
        // Moving from an optional leaves it engaged, so it has to be reset explicitly before the
        // record is delivered below.
        m_HeldRecord.reset();
    }
    Deliver(*record);
    return true;
}

void COfflineMessageFetch::Deliver(const COfflineRecord& record)
{
    CClientCore* account = m_Session.GetClientCore();
    if (account) {
        // The stored time moves to the local clock whatever its value: it is always a real time.
        const std::int32_t corrected = AddSeconds(record.m_Time, account->GetServerTimeOffset());
        std::unique_ptr<CXmlDocument> document = BuildOfflineMessage(record, corrected, TranslateText);
        // A null document means the record's XML has another root than "ConvMsg". It is not
        // counted as received but is still acknowledged below, so the server can go on.
        if (document) {
            PostPayloadEvent(static_cast<wxEvtHandler*>(&m_Session), EVT_XML_MESSAGE, std::move(document));
            ++m_Received;
        }
    }
    Acknowledge(1);
}

void COfflineMessageFetch::HoldTimeout(bool held)
{
    if (!m_Request)
        return;
    m_Request->SetTimeout(held ? std::chrono::milliseconds(0) : m_RequestTimeout);
    // Suspending and resuming at once restarts the request's timer under the new time-out
    // (none: stopped); socket events keep coming.
    m_Request->Suspend();
    m_Request->Resume();
}

void COfflineMessageFetch::OnLookupDone(std::uint32_t serial)
{
    if (serial != m_WaitSerial || !m_WaitingForLookup || !m_HeldRecord)
        return;
    m_WaitingForLookup = false;
    HoldTimeout(false);
    // Taken out and reset before Deliver and Process, since Process may park the next record in
    // the same member.
    const COfflineRecord record = std::move(*m_HeldRecord);
    m_HeldRecord.reset();
    // Found or not, the message goes on: from a temporary contact, or under the bare user id.
    Deliver(record);
    Process();
    // Process may have parked another record, and the fetch then ends after that lookup. If
    // Process already ended the fetch, Cancel has cleared m_SocketGone and no second result text
    // is posted.
    if (m_SocketGone && !m_WaitingForLookup)
        FinishLost();
}
