#pragma once
// Stand-ins for what the next layer builds on the voice seams: a call window that records what
// the session tells it, and worker threads that do what this folder covers (the STUN port, the
// "VoiceChatSTUN" message, the wait for the peer's) and end the call as the real ones do once
// the socket closes. Plus the installation of fakes for the platform (no DNS, no sound library).
#include "support/EventPump.h"
#include "voice/UdpSocket.h"
#include "voice/VoiceChat.h"
#include "voice/VoiceChatSession.h"
#include "voice/VoiceEvents.h"
#include "voice/VoiceServices.h"
#include "voice/VoiceWorkerThread.h"

#include <gtest/gtest.h>
#include <wx/event.h>

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace VoiceTest {

using namespace std::chrono_literals;

// Long enough for a loaded machine; no test waits it out unless something is broken.
constexpr auto kStubBound = 20s;

class CStubCallWindow : public wxEvtHandler, public CVoiceCallWindow
{
public:
    explicit CStubCallWindow(std::shared_ptr<CVoiceChatSession> session) : m_Session(std::move(session))
    {
        Bind(EVT_VOICE_NOTICE, [this](wxCommandEvent& event) { m_Notices.push_back(event.GetId()); });
    }
    ~CStubCallWindow() override { LetGo(); }

    wxEvtHandler* GetNoticeHandler() override { return this; }
    void ShowAndRaise() override { ++m_Raised; }
    void OnCallEndedWith(const std::string& status) override { m_Ends.push_back(status); }

    // What the real window's destructor does.
    void LetGo()
    {
        if (!m_Session)
            return;
        m_Released = ReleaseVoiceChatSession(m_Session.get());
        m_Session.reset();
    }
    int Count(int notice) const
    {
        int count = 0;
        for (int seen : m_Notices)
            count += seen == notice;
        return count;
    }

    std::shared_ptr<CVoiceChatSession> m_Session;
    std::vector<int> m_Notices;
    std::vector<std::string> m_Ends;
    int m_Raised = 0;
    bool m_Released = false;
};

// What the stub threads saw, read by the test after they ended.
struct CStubThreadLog
{
    std::mutex m_Lock;
    std::vector<int> m_OwnStunPorts;
    std::atomic<int> m_NoticesPosted{0};
    // While set, connect threads keep their "VoiceChatSTUN" back (a call stays in state 2).
    std::atomic<bool> m_Hold{false};
};

class CStubConnectThread : public CVoiceWorkerThread
{
public:
    CStubConnectThread(std::shared_ptr<CVoiceChatSession> session, CStubThreadLog& log)
        : CVoiceWorkerThread(std::move(session)), m_Log(log)
    {
    }

protected:
    void Run() override
    {
        CVoiceChatSession& session = Session();
        const int port = session.FindOwnStunPort();
        {
            std::lock_guard<std::mutex> lock(m_Log.m_Lock);
            m_Log.m_OwnStunPorts.push_back(port);
        }
        CUdpSocket& socket = *session.GetSocket();
        session.WaitUntil([&] { return !m_Log.m_Hold || !socket.IsOpen(); }, kStubBound, 5ms);
        session.SendStunPort(port);
        session.WaitUntil([&] { return session.GetState() >= CVoiceChatSession::STATE_NEGOTIATING || !socket.IsOpen(); },
                          kStubBound);
        // The path negotiation and the audio are the next layer's: this one waits for the hang-up.
        session.WaitUntil([&] { return !socket.IsOpen(); }, kStubBound);
        session.End(false);
    }

private:
    CStubThreadLog& m_Log;
};

class CStubAudioThread : public CVoiceWorkerThread
{
public:
    // `busy`: posts a statistics notice every millisecond until the call ends, as audio would.
    CStubAudioThread(std::shared_ptr<CVoiceChatSession> session, CStubThreadLog& log, bool busy)
        : CVoiceWorkerThread(std::move(session)), m_Log(log), m_Busy(busy)
    {
    }

protected:
    void Run() override
    {
        CVoiceChatSession& session = Session();
        const auto deadline = std::chrono::steady_clock::now() + kStubBound;
        if (m_Busy) {
            while (session.IsActive() && std::chrono::steady_clock::now() < deadline) {
                session.AddSent(116);
                session.PostNotice(ID_VOICE_PACKET_SENT);
                ++m_Log.m_NoticesPosted;
                std::this_thread::sleep_for(1ms);
            }
        } else {
            // Audio would flow from state 4 until the end.
            session.WaitUntil([&] { return !session.IsActive(); }, kStubBound);
        }
        session.Finish();
    }

private:
    CStubThreadLog& m_Log;
    bool m_Busy;
};

// Installs the stand-ins; the windows made are kept here (in order) until Clear.
class CVoiceStandIns
{
public:
    void Install(bool busyAudio = false)
    {
        CVoiceServices& services = GetVoiceServices();
        services = CVoiceServices();
        services.m_ResolveHost = [this](const std::string& host) -> std::optional<std::uint32_t> {
            const auto found = m_Hosts.find(host);
            if (found == m_Hosts.end())
                return std::nullopt;
            return found->second;
        };
        services.m_QueryAudioDevices = [this] { return m_Devices; };
        services.m_Now = [this] { return m_Now; };
        services.m_CreateCallWindow = [this](const std::shared_ptr<CVoiceChatSession>& session, wxWindow*) {
            m_Windows.push_back(std::make_unique<CStubCallWindow>(session));
            return m_Windows.back().get();
        };
        services.m_MakeConnectThread = [this](const std::shared_ptr<CVoiceChatSession>& session) {
            return std::make_unique<CStubConnectThread>(session, m_ThreadLog);
        };
        services.m_MakeAudioThread = [this, busyAudio](const std::shared_ptr<CVoiceChatSession>& session) {
            return std::make_unique<CStubAudioThread>(session, m_ThreadLog, busyAudio);
        };
        m_SavedNetwork = GetVoiceNetworkSettings();
        GetVoiceNetworkSettings().VoicePort = 0;
        GetVoiceNetworkSettings().StunBound = 5s;
    }

    // Ends every call, waits for the threads, and lets the windows go.
    void Clear(std::initializer_list<CVoiceCallHolder*> holders)
    {
        for (CVoiceCallHolder* holder : holders)
            holder->HangUp();
        EXPECT_TRUE(TestSupport::PumpUntil([] { return CountVoiceThreads() == 0; }, 30s));
        m_Windows.clear();
        for (CVoiceCallHolder* holder : holders)
            holder->Release(holder->GetSession().get());
        TestSupport::PumpFor(5ms);
        GetVoiceServices() = CVoiceServices();
        GetVoiceNetworkSettings() = m_SavedNetwork;
    }

    CStubCallWindow* WindowOf(const std::shared_ptr<CVoiceChatSession>& session) const
    {
        for (const auto& window : m_Windows)
            if (window->m_Session == session)
                return window.get();
        return nullptr;
    }

    std::map<std::string, std::uint32_t> m_Hosts;
    std::optional<CAudioDeviceInfo> m_Devices;
    std::time_t m_Now = 1700000000;
    std::vector<std::unique_ptr<CStubCallWindow>> m_Windows;
    CStubThreadLog m_ThreadLog;
    CVoiceNetworkSettings m_SavedNetwork;
};

} // namespace VoiceTest
