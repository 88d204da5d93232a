/*
 * Holds the machinery that both directions of a file transfer share. Run repeats the derived
 * class's Pass until it returns false, a stop is asked for or the transport closes, and then calls
 * End once. Passes use the helpers here to exchange handshake records, throttle themselves and
 * report to the observer. RequestStop works from another thread through an atomic flag, a
 * condition variable and a wake of the transport.
 */
#include "peer/FileTransferLoop.h"

#include "peer/ByteTransport.h"
#include "peer/FileTransfer.h"
#include "peer/RecordFraming.h"

#include <wx/intl.h>
#include <wx/string.h>

#include <algorithm>
#include <thread>

std::string FormatFileNotice(const char* format, const std::string& first, const std::string& second,
                             const std::string& third)
{
    // The names are put in by hand: a name holding "%" must never act as a format.
    const std::string text = wxGetTranslation(wxString::FromUTF8(format)).utf8_string();
    // Values go in by position, so a translation must keep the names in the original order. A
    // fourth "%s" would be dropped, and a "%" not followed by "s" is copied as it is.
    const std::string* values[] = {&first, &second, &third};
    std::string result;
    std::size_t next = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 1 < text.size() && text[i + 1] == 's') {
            if (next < 3)
                result += *values[next++];
            ++i;
        } else {
            result += text[i];
        }
    }
    return result;
}

CFileTransferLoop::CFileTransferLoop(CByteTransport& transport, const CCryptoKeys& keys, CFileTransfer& transfer,
                                     CFileTransferObserver& observer, const CFileTransferSettings& settings,
                                     std::mutex* sessionLock)
    : m_Transport(transport)
    , m_Transfer(transfer)
    , m_Observer(observer)
    , m_Settings(settings)
    , m_RecordCodec(keys, true)
    , m_DataCodec(keys, settings.m_Compression)
    , m_SessionLock(sessionLock)
{
    // Corrects the loop's own copy of the settings: a block size of 0 becomes 1, and one above
    // 1048576 becomes 1048576.
    m_Settings.m_ChunkSize = std::clamp(m_Settings.m_ChunkSize, 1, MaxBlockSize);
    m_Settings.m_Speed = std::max(0, m_Settings.m_Speed);
}

CFileTransferLoop::~CFileTransferLoop() = default;

void CFileTransferLoop::Run()
{
    while (!ShouldStop() && IsConnected()) {
        // Sleeps before taking the session lock, so that other threads get a chance to take it
        // between passes.
        if (m_Settings.m_PassSleep.count() > 0)
            std::this_thread::sleep_for(m_Settings.m_PassSleep);
        bool more;
        if (m_SessionLock) {
            std::lock_guard<std::mutex> lock(*m_SessionLock);
            more = Pass();
        } else {
            more = Pass();
        }
        if (!more)
            break;
    }
    // Runs after the session lock was released, unlike Pass.
    End();
}

void CFileTransferLoop::RequestStop()
{
    m_Stop.store(true);
    {
        // The empty locked block prevents a lost wake-up. A sleeper that has just read the flag as
        // false holds this lock until it really waits, so the notification below cannot fall in
        // between.
        std::lock_guard<std::mutex> lock(m_SleepLock);
    }
    m_SleepWake.notify_all();
    m_Transport.Wake();
}

bool CFileTransferLoop::IsConnected() const
{
    return m_Transport.IsOpen();
}

bool CFileTransferLoop::WaitForPeer()
{
    const int speed = CurrentSpeed();
    // The square makes the pause grow quickly: speed 3 waits 9 ms, speed 40 waits 1600 ms. Speed 0
    // still waits 1 ms.
    const auto wait = std::chrono::milliseconds(std::max(1, speed * speed));
    return m_Transport.WaitForInput(wait);
}

bool CFileTransferLoop::Sleep(std::chrono::milliseconds wait)
{
    std::unique_lock<std::mutex> lock(m_SleepLock);
    // The flag is tested before waiting too, so a stop asked for earlier returns at once.
    m_SleepWake.wait_for(lock, wait, [this] { return m_Stop.load(); });
    return !m_Stop.load();
}

void CFileTransferLoop::PauseAfterBlock()
{
    const int speed = CurrentSpeed();
    if (speed > 0)
        Sleep(std::chrono::milliseconds(speed * speed));
}

int CFileTransferLoop::CurrentSpeed() const
{
    if (!m_Settings.m_LiveSpeed)
        return m_Settings.m_Speed;
    // Relaxed order is enough because the number stands alone and announces no other data.
    // Clamping at each read keeps the square within 1600.
    return std::clamp(m_Settings.m_LiveSpeed->load(std::memory_order_relaxed), 0, MaxSpeed);
}

bool CFileTransferLoop::Close()
{
    m_Transport.Shutdown();
    // Always false, so a pass can close and end the loop with a single return statement.
    return false;
}

bool CFileTransferLoop::WriteRecordByte(std::uint8_t value)
{
    return WritePeerRecord(m_Transport, m_RecordCodec, &value, 1);
}

bool CFileTransferLoop::WriteRecordInt32(std::int32_t value)
{
    std::uint8_t bytes[4];
    PeerFraming::PutInt32(bytes, static_cast<std::uint32_t>(value));
    return WritePeerRecord(m_Transport, m_RecordCodec, bytes, sizeof bytes);
}

bool CFileTransferLoop::ReadRecordByte(std::uint8_t& value)
{
    // On failure the caller's value stays unchanged, so the result must be tested before the value
    // is used.
    auto record = ReadPeerRecord(m_Transport, m_RecordCodec, 1);
    if (!record)
        return false;
    value = (*record)[0];
    return true;
}

bool CFileTransferLoop::ReadRecordInt32(std::int32_t& value)
{
    auto record = ReadPeerRecord(m_Transport, m_RecordCodec, 4);
    if (!record)
        return false;
    value = static_cast<std::int32_t>(PeerFraming::GetInt32(record->data()));
    return true;
}

void CFileTransferLoop::Post(EFileTransferEvent event)
{
    m_Observer.OnTransferEvent(event, m_Transfer);
}

void CFileTransferLoop::Notice(const char* kind, const std::string& text)
{
    m_Observer.OnFileNotice(kind, text);
}

void CFileTransferLoop::Log(const char* event)
{
    if (m_Settings.m_LogConnectionEvents)
        m_Observer.OnConnectionLog(event);
}

std::time_t CFileTransferLoop::NowTime() const
{
    return m_Settings.m_Clock ? m_Settings.m_Clock() : std::time(nullptr);
}

std::int32_t CFileTransferLoop::Now() const
{
    return static_cast<std::int32_t>(NowTime());
}
