#pragma once
// COfflineMessageFetch: one account's fetch of its offline messages (REQ_OFFLINE_MESSAGES_GET).
//
// Reply, little-endian, each value acknowledged by its low byte: int32 status (5 or 6: the
// server no longer knows the session, which detaches it), int32 count, then `count` records of
// 2056 bytes enciphered with the session cipher, each acknowledged by the byte 1, until the
// server closes. Each accepted record goes to the session as EVT_XML_MESSAGE carrying a
// "ConvMsg" document (OfflineMessages.h). A sender missing from the contact list is looked up
// first (CServerSession::LookupUser) so that the message comes from a temporary contact; the
// records behind it wait. A lookup that fails, or cannot start, never holds up the fetch: the
// message goes on under the sender's bare user id. While a record waits, the server waits for
// its acknowledgement and sends nothing, so the fetch request's own time-out is off; the
// lookup's time-out bounds the wait. Status texts go to the session's status window unless the
// fetch is quiet (started by the server's notice).
//
// What the fetch keeps of the reply is bounded: bytes beyond the records the count announced
// belong to no record and are dropped, and while a record waits for its lookup at most
// MaxWaitingRecords records may pile up behind it. A server that sends more than that ignores
// the acknowledgements: the fetch ends there, and whatever was not acknowledged stays with the
// server for the next fetch.
// Main thread only; at most one fetch at a time.
#include "session/OfflineMessages.h"

#include <wx/event.h>
#include <wx/socket.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

class CServerRequest;
class CServerSession;

class COfflineMessageFetch : public wxEvtHandler
{
public:
    explicit COfflineMessageFetch(CServerSession& session);
    ~COfflineMessageFetch() override;
    COfflineMessageFetch(const COfflineMessageFetch&) = delete;
    COfflineMessageFetch& operator=(const COfflineMessageFetch&) = delete;

    // Starts a fetch unless one is pending; false when none was started.
    bool Start();
    // The request is open, or a record still waits for its sender's lookup.
    bool IsPending() const { return m_Request != nullptr || m_WaitingForLookup; }
    bool IsWaitingForLookup() const { return m_WaitingForLookup; }
    // Closes a pending fetch and forgets it (log-off, close).
    void Cancel();
    int GetReceived() const { return m_Received; }
    // Reply bytes kept and not yet read.
    std::size_t GetBufferedBytes() const { return m_Buffer.size(); }

    static constexpr std::size_t MaxWaitingRecords = 1024;

private:
    void OnSocket(wxSocketEvent& event);
    // Moves what the request received into the fetch's own buffer, which outlives the socket.
    void TakeInput();
    void Process();
    // Drops what no announced record can hold; false when more records wait than the bound.
    bool BoundBuffer();
    // One record when all its bytes are there; false when it must wait (more bytes, a lookup).
    bool ReadRecord();
    void Deliver(const COfflineRecord& record);
    // `serial` names the wait the lookup was started for; a lookup of an earlier wait (one
    // cancelled since) is ignored.
    void OnLookupDone(std::uint32_t serial);
    // Switches the request's time-out off while a record waits, and back on (from now).
    void HoldTimeout(bool held);
    void Acknowledge(std::uint8_t value);
    void FinishLost();
    void End();
    void PostText(const wxString& text);

    CServerSession& m_Session;
    CServerRequest* m_Request = nullptr;
    std::vector<std::uint8_t> m_Buffer;
    int m_Stage = 0;
    std::uint32_t m_Announced = 0;
    // Records taken out of the buffer (delivered, dropped or waiting for a lookup).
    std::uint32_t m_Taken = 0;
    int m_Received = 0;
    bool m_WaitingForLookup = false;
    std::uint32_t m_WaitSerial = 0;
    // The request's time-out as it was made, restored when a wait ends.
    std::chrono::milliseconds m_RequestTimeout{0};
    // The server closed while a lookup ran; the fetch ends when the buffer is read.
    bool m_SocketGone = false;
    std::optional<COfflineRecord> m_HeldRecord;
};
