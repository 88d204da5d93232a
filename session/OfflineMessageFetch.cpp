#include "session/OfflineMessageFetch.h"

#include "core/XmlDocument.h"
#include "session/ClientCore.h"
#include "session/OfflineMessages.h"
#include "session/RequestCodes.h"
#include "session/ServerRequest.h"
#include "session/ServerSession.h"
#include "session/SessionEvents.h"

#include <wx/intl.h>

namespace {

std::int32_t ToInt32(const std::vector<std::uint8_t>& bytes)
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
    if (m_Request || !account)
        return false;
    m_Stage = 0;
    m_Announced = 0;
    m_Received = 0;
    m_Request = account->SendRequest(this, REQ_OFFLINE_MESSAGES_GET, 0, 0);
    if (!m_Request)
        m_Session.SetQuietOfflineFetch(false);
    return m_Request != nullptr;
}

void COfflineMessageFetch::Cancel()
{
    if (!m_Request)
        return;
    m_Request->Close();
    m_Request = nullptr;
}

void COfflineMessageFetch::End()
{
    m_Session.SetQuietOfflineFetch(false);
    Cancel();
}

void COfflineMessageFetch::PostText(const wxString& text)
{
    if (!m_Session.IsQuietOfflineFetch())
        PostSessionEvent(m_Session.GetMainFrame(), EVT_STATUS_TEXT, 0, text);
}

void COfflineMessageFetch::OnSocket(wxSocketEvent& event)
{
    CServerRequest* request = RequestOf(event);
    if (!request || request != m_Request)
        return;
    if (event.GetSocketEvent() == wxSOCKET_INPUT) {
        OnInput();
    } else if (event.GetSocketEvent() == wxSOCKET_LOST) {
        // Whatever came before the close is still read.
        OnInput();
        if (!m_Request)
            return;
        PostText(m_Stage > 1 ? wxString::Format(_("%d message(s) retrieved"), m_Received)
                             : _("Couldn't get offline messages"));
        End();
    }
}

void COfflineMessageFetch::OnInput()
{
    if (m_Stage == 0) {
        if (!m_Request || m_Request->GetAvailable() < 4)
            return;
        const std::int32_t status = ToInt32(*m_Request->ReadRecord(4));
        if (status == 5 || status == 6) {
            // The server ended the session; the next fetch after reattaching stays quiet.
            Cancel();
            m_Session.SetQuietOfflineFetch(true);
            m_Session.OnConnectionLost(false);
            return;
        }
        const std::uint8_t acknowledgement = static_cast<std::uint8_t>(status & 0xFF);
        m_Request->Write(&acknowledgement, 1);
        m_Stage = 1;
    }
    if (m_Stage == 1) {
        if (!m_Request || m_Request->GetAvailable() < 4)
            return;
        const std::int32_t count = ToInt32(*m_Request->ReadRecord(4));
        const std::uint8_t acknowledgement = static_cast<std::uint8_t>(count & 0xFF);
        m_Request->Write(&acknowledgement, 1);
        if (count == 0) {
            PostText(_("No offline messages"));
            End();
            return;
        }
        m_Announced = static_cast<std::uint32_t>(count);
        m_Received = 0;
        m_Stage = 2;
    }
    if (m_Stage == 2 && m_Request) {
        const std::uint32_t expected = m_Announced - static_cast<std::uint32_t>(m_Received);
        if (m_Request->GetAvailable() > 0)
            PostText(_("Retrieving offline messages...") + wxString::Format("%u", expected));
        while (m_Request && ReadRecord()) {
        }
    }
}

bool COfflineMessageFetch::ReadRecord()
{
    if (m_Request->GetAvailable() < COfflineRecord::Size)
        return false;
    std::optional<std::vector<std::uint8_t>> bytes = m_Request->ReadRecord(COfflineRecord::Size);
    if (!bytes)
        return false;
    const std::uint8_t done = 1;
    CClientCore* account = m_Session.GetClientCore();
    if (!account || !account->GetCryptoKeys().DecryptInPlace(bytes->data(), bytes->size())) {
        m_Request->Write(&done, 1);
        return true;
    }
    std::optional<COfflineRecord> record = COfflineRecord::Parse(bytes->data(), bytes->size());
    if (!record) {
        m_Request->Write(&done, 1);
        return true;
    }
    ContactPtr sender = account->GetContactList().FindContact(record->m_SenderId);
    if (IsOfflineRecordDropped(record->m_SenderId, sender != nullptr, sender ? sender->GetVisibility() : 0,
                               account->IsWhitelist())) {
        m_Request->Write(&done, 1);
        return true;
    }
    // The stored time moves to the local clock whatever its value: it is always a real time.
    const std::int32_t corrected = record->m_Time + account->GetServerTimeOffset();
    std::unique_ptr<CXmlDocument> document = BuildOfflineMessage(*record, corrected, TranslateText);
    if (document) {
        PostPayloadEvent(static_cast<wxEvtHandler*>(&m_Session), EVT_XML_MESSAGE, std::move(document));
        ++m_Received;
    }
    m_Request->Write(&done, 1);
    return true;
}
