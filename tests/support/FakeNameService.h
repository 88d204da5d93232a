#pragma once
// A name service the test drives, for an account's resolver: every name is found (127.0.0.1), not
// found, or held. A held lookup waits on its worker thread until the test releases it (or the
// mode changes, or its own bound passes, so that no worker outlives a failed test by long); a
// release answers only the lookups asked so far, and later ones hold again.
#include <wx/socket.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace TestSupport {

class CFakeNameService
{
public:
    enum class EMode
    {
        NotFound,
        Found,
        Holding
    };

    std::function<bool(const std::string&, wxIPV4address&)> Resolver() const;
    void Set(EMode mode);
    // The held lookups asked so far answer (`found`: with the address).
    void Release(bool found);
    int Asked() const;
    int Answered() const { return m_State->Answered.load(); }

private:
    struct CState
    {
        mutable std::mutex Mutex;
        std::condition_variable Changed;
        EMode Mode = EMode::NotFound;
        int Asked = 0;
        int ReleasedThrough = 0; // lookups up to this number may answer while holding
        bool ReleasedFound = false;
        std::atomic<int> Answered{0};
    };
    std::shared_ptr<CState> m_State = std::make_shared<CState>();
};

} // namespace TestSupport
