/*
 * Answers the two offline message requests of a test server from one State, which the store and
 * its exchanges share. A factory per request code makes an exchange for each request and looks up
 * the user's session key in the recorded logins at that moment, so the login has to come first. A
 * send deciphers one block and adds it to the kept messages; a fetch copies the addressee's
 * messages and removes each as it is acknowledged. Changes are made under Mutex and reported after
 * its release, so that an observer can call GetKept, which takes the same lock.
 */
#include "support/TestServerOffline.h"

#include "support/TestServerPeer.h"

#include <cryptopp/blowfish.h>
#include <cryptopp/modes.h>

#include <algorithm>
#include <cctype>
#include <ctime>
#include <deque>

namespace TestSupport {

// Held by shared_ptr in the store, the factories and the exchanges, so an exchange still under way
// when the store is destroyed keeps valid data.
struct CTestOfflineStore::State {
    mutable std::mutex Mutex;
    std::vector<KeptOfflineMessage> Kept;
    int32_t Time = 0;
    int Delivered = 0;

    // Guards Observer and is held while it runs; never taken with Mutex held.
    std::mutex ObserverMutex;
    std::function<void()> Observer;

    // Outside Mutex.
    void ReportChange()
    {
        // Holding this lock during the call is what makes SetObserver wait for a running observer.
        // An observer must therefore not call SetObserver itself: the mutex is not recursive.
        std::lock_guard<std::mutex> lock(ObserverMutex);
        if (Observer)
            Observer();
    }
};

namespace {

// Two 4-byte integers and the text field: 4 + 4 + 2048 = 2056.
constexpr size_t kRecordSize = 2056;
constexpr size_t kTextSize = 2048;
constexpr int32_t kStoredAsOffline = -1;

bool SameName(const std::string& a, const std::string& b)
{
    // The sizes are compared first because std::equal reads as many characters from b as a has.
    // The casts are needed since tolower is undefined for negative char values.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// The session key of the user's last login; empty when none is known.
std::string SessionKeyOf(const CTestServer& server, int32_t userId)
{
    // Logins are recorded by name and requests carry an id, so the id is first turned into a name;
    // an unknown id leaves it empty.
    std::string name;
    for (const TestUser& user : server.GetUsers())
        if (user.UserId == userId)
            name = user.Name;
    // Runs through all logins so that the latest one wins; a login without a session key leaves
    // the earlier key in force.
    std::string key;
    for (const ReceivedLogin& login : server.GetLogins())
        if (SameName(login.UserName, name) && login.SessionKey)
            key = *login.SessionKey;
    return key;
}

class COfflineSendExchange : public CTestExchange {
public:
    COfflineSendExchange(std::shared_ptr<CTestOfflineStore::State> state, const ReceivedHeader& header,
                         std::string key)
        : m_State(std::move(state)), m_Header(header), m_Key(std::move(key))
    {
    }
    void OnInput(std::vector<uint8_t>& input) override
    {
        // A partial block stays in the buffer until a later call finds all 2056 bytes. After one
        // block, further input is ignored.
        if (m_Done || input.size() < kRecordSize)
            return;
        std::vector<uint8_t> block(input.begin(), input.begin() + kRecordSize);
        input.erase(input.begin(), input.begin() + kRecordSize);
        m_Done = true;
        const std::optional<OfflineBlockSeen> seen = DecipherOfflineBlock(block, m_Key);
        if (seen) {
            std::lock_guard<std::mutex> lock(m_State->Mutex);
            const int32_t time = m_State->Time != 0 ? m_State->Time : static_cast<int32_t>(std::time(nullptr));
            // The sender is the header's user and the addressee its argument; the user id inside
            // the deciphered block is not used.
            m_State->Kept.push_back({m_Header.UserId, m_Header.Argument, time, seen->Text});
        }
        if (seen)
            m_State->ReportChange();
        // 0 tells the client that nothing was kept, as when no session key is known for the sender
        // and the block cannot be deciphered.
        Send(Int32Bytes(seen ? kStoredAsOffline : 0), 0);
        Close();
    }

private:
    std::shared_ptr<CTestOfflineStore::State> m_State;
    ReceivedHeader m_Header;
    std::string m_Key;
    bool m_Done = false;
};

// Works on the messages copied at construction, so the count it announces stays true; a message
// kept during the fetch waits for the next one. If the connection ends early, unacknowledged
// records are still in the store.
class COfflineFetchExchange : public CTestExchange {
public:
    COfflineFetchExchange(std::shared_ptr<CTestOfflineStore::State> state, int32_t userId, std::string key)
        : m_State(std::move(state)), m_UserId(userId), m_Key(std::move(key))
    {
        std::lock_guard<std::mutex> lock(m_State->Mutex);
        for (const KeptOfflineMessage& kept : m_State->Kept)
            if (kept.AddresseeId == m_UserId)
                m_Records.push_back(kept);
    }
    void OnInput(std::vector<uint8_t>& input) override
    {
        if (!m_Started) {
            // Status, then each further value once the one before is acknowledged.
            m_Started = true;
            m_Steps.push_back(Int32Bytes(0));
            m_Steps.push_back(Int32Bytes(static_cast<int32_t>(m_Records.size())));
            for (const KeptOfflineMessage& record : m_Records)
                m_Steps.push_back(EncipherOfflineRecord(record.SenderId, record.Time, record.Text, m_Key));
            SendNext();
            return;
        }
        // Each byte, whatever its value, acknowledges one step. After the last step SendNext
        // closes and leaves m_Waiting false, which ends the loop.
        while (!input.empty() && m_Waiting) {
            input.erase(input.begin());
            m_Waiting = false;
            // The acknowledgement of a record takes it out of the store.
            if (m_Sent > 2)
                Forget(m_Records[m_Sent - 3]);
            SendNext();
        }
        input.clear();
    }

private:
    void SendNext()
    {
        if (m_Steps.empty()) {
            Close();
            return;
        }
        Send(m_Steps.front(), 0);
        m_Steps.pop_front();
        ++m_Sent;
        m_Waiting = true;
    }
    // Searches by content because positions in Kept may have shifted since the copy was made. Of
    // identical messages one goes per acknowledgement; a message already gone is neither counted
    // nor reported.
    void Forget(const KeptOfflineMessage& record)
    {
        {
            std::lock_guard<std::mutex> lock(m_State->Mutex);
            auto& kept = m_State->Kept;
            const auto found = std::find_if(kept.begin(), kept.end(), [&](const KeptOfflineMessage& candidate) {
                return candidate.AddresseeId == record.AddresseeId && candidate.SenderId == record.SenderId &&
                       candidate.Time == record.Time && candidate.Text == record.Text;
            });
            if (found == kept.end())
                return;
            kept.erase(found);
            ++m_State->Delivered;
        }
        m_State->ReportChange();
    }

    std::shared_ptr<CTestOfflineStore::State> m_State;
    int32_t m_UserId;
    std::string m_Key;
    std::vector<KeptOfflineMessage> m_Records;
    std::deque<std::vector<uint8_t>> m_Steps;
    size_t m_Sent = 0;
    bool m_Started = false;
    bool m_Waiting = false;
};

} // namespace

std::vector<uint8_t> EncipherOfflineRecord(int32_t senderId, int32_t time, const std::string& text,
                                           const std::string& sessionKey)
{
    std::vector<uint8_t> plain(kRecordSize, 0);
    const std::vector<uint8_t> sender = Int32Bytes(senderId);
    const std::vector<uint8_t> stamp = Int32Bytes(time);
    std::copy(sender.begin(), sender.end(), plain.begin());
    std::copy(stamp.begin(), stamp.end(), plain.begin() + 4);
    // Copies at most 2047 characters into the zeroed field, so a terminating NUL remains: a text
    // of 3000 characters is cut to 2047.
    std::copy_n(text.begin(), std::min(text.size(), kTextSize - 1), plain.begin() + 8);
    // Blowfish takes keys of 4 to 56 bytes. For any other length, including no known key, the
    // record is returned unenciphered.
    if (sessionKey.size() < 4 || sessionKey.size() > 56)
        return plain;
    std::vector<uint8_t> out(plain.size());
    const uint8_t iv[CryptoPP::Blowfish::BLOCKSIZE] = {};
    CryptoPP::CFB_Mode<CryptoPP::Blowfish>::Encryption cipher(reinterpret_cast<const uint8_t*>(sessionKey.data()),
                                                              sessionKey.size(), iv);
    cipher.ProcessData(out.data(), plain.data(), plain.size());
    return out;
}

CTestOfflineStore::CTestOfflineStore(CTestServer& server) : m_Server(server), m_State(std::make_shared<State>())
{
    // The factories capture the server pointer and the shared state but not the store itself.
    CTestServer* serverPointer = &server;
    m_Server.SetCodeExchangeFactory(kTestRequestOfflineSend,
                                    [serverPointer, state = m_State](const ReceivedHeader& header) {
                                        return std::make_unique<COfflineSendExchange>(
                                            state, header, SessionKeyOf(*serverPointer, header.UserId));
                                    });
    m_Server.SetCodeExchangeFactory(kTestRequestOfflineFetch,
                                    [serverPointer, state = m_State](const ReceivedHeader& header) {
                                        return std::make_unique<COfflineFetchExchange>(
                                            state, header.UserId, SessionKeyOf(*serverPointer, header.UserId));
                                    });
}

CTestOfflineStore::~CTestOfflineStore()
{
    // Takes both factories out before the store goes; clearing the observer then waits for a call
    // still under way, so the observer's own data may be released afterwards.
    m_Server.SetCodeExchangeFactory(kTestRequestOfflineSend, nullptr);
    m_Server.SetCodeExchangeFactory(kTestRequestOfflineFetch, nullptr);
    SetObserver(nullptr);
}

void CTestOfflineStore::RestoreKept(const std::vector<KeptOfflineMessage>& kept)
{
    // Does not report a change, so restoring messages does not call the observer, and the
    // delivered count stays as it is.
    std::lock_guard<std::mutex> lock(m_State->Mutex);
    m_State->Kept = kept;
}

void CTestOfflineStore::SetObserver(std::function<void()> observer)
{
    std::lock_guard<std::mutex> lock(m_State->ObserverMutex);
    m_State->Observer = std::move(observer);
}

void CTestOfflineStore::SetTime(int32_t time)
{
    std::lock_guard<std::mutex> lock(m_State->Mutex);
    m_State->Time = time;
}

std::vector<KeptOfflineMessage> CTestOfflineStore::GetKept() const
{
    std::lock_guard<std::mutex> lock(m_State->Mutex);
    return m_State->Kept;
}

int CTestOfflineStore::CountDelivered() const
{
    std::lock_guard<std::mutex> lock(m_State->Mutex);
    return m_State->Delivered;
}

} // namespace TestSupport
