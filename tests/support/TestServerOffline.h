#pragma once
// The test server's offline messages: a message that a client relays because it cannot reach the
// addressee (request 1136) is kept for the addressee, and handed out at that user's next fetch
// (request 1555). Attach one to a CTestServer; a script for either code still takes precedence.
//
// 1136: the 2056-byte block is deciphered with the sender's login session key; the server keeps
// (sender, time, text) for the user the header's argument names and answers int32 -1 (stored as
// an offline message). 1555: int32 status 0 and int32 count, each acknowledged by one byte, then
// every kept record of the asking user - int32 sender, int32 time (server clock), the text in a
// NUL-terminated 2048-byte field - enciphered with that user's session key, each acknowledged by
// one byte; then the server closes. A record leaves the store once acknowledged.
//
// Written independently of the client's codecs. The exchanges run on the server thread; the store
// is shared with the test thread under one lock.
#include "support/TestServer.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace TestSupport {

constexpr int32_t kTestRequestOfflineSend = 1136;
constexpr int32_t kTestRequestOfflineFetch = 1555;

struct KeptOfflineMessage {
    int32_t SenderId = 0;
    int32_t AddresseeId = 0;
    int32_t Time = 0;
    std::string Text;
};

class CTestOfflineStore {
public:
    explicit CTestOfflineStore(CTestServer& server);
    ~CTestOfflineStore();
    CTestOfflineStore(const CTestOfflineStore&) = delete;
    CTestOfflineStore& operator=(const CTestOfflineStore&) = delete;

    // The time kept with the next messages (server clock); 0: the server's own clock.
    void SetTime(int32_t time);
    std::vector<KeptOfflineMessage> GetKept() const;
    // Replaces the kept messages (those of an earlier run).
    void RestoreKept(const std::vector<KeptOfflineMessage>& kept);
    // Called on the server thread after a message was kept or handed out (nothing: no observer),
    // not while the store's lock is held. Returns once no call of the previous one is under way.
    void SetObserver(std::function<void()> observer);
    // Records handed out and acknowledged so far.
    int CountDelivered() const;

    struct State;

private:
    CTestServer& m_Server;
    std::shared_ptr<State> m_State;
};

// One 2056-byte record enciphered as the fetch sends it.
std::vector<uint8_t> EncipherOfflineRecord(int32_t senderId, int32_t time, const std::string& text,
                                           const std::string& sessionKey);

} // namespace TestSupport
