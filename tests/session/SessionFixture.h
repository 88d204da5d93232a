#pragma once
// Shared pieces of the session tests: recording prompts, a recording status window, and a fixture
// that logs accounts in against the test server over loopback.
#include "session/ClientCore.h"
#include "session/Heartbeat.h"
#include "session/ServerRequest.h"
#include "session/ServerSession.h"
#include "session/SessionEvents.h"
#include "session/SessionPrompts.h"
#include "support/EventPump.h"
#include "support/TestServer.h"

#include <gtest/gtest.h>
#include <wx/memconf.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

struct CPromptRecord
{
    std::string Kind; // "message", "question", "new version", "timed"
    std::string Title;
    std::string Text;
    CSessionPrompts::EIcon Icon = CSessionPrompts::EIcon::Error;
    wxEvtHandler* Owner = nullptr;
};

class CRecordingPrompts : public CSessionPrompts
{
public:
    explicit CRecordingPrompts(std::vector<CPromptRecord>* records, const bool* answer)
        : m_Records(records), m_Answer(answer)
    {
    }
    void ShowMessage(wxEvtHandler* owner, const wxString& title, const wxString& text, EIcon icon) override
    {
        m_Records->push_back({"message", title.utf8_string(), text.utf8_string(), icon, owner});
    }
    bool AskYesNo(wxEvtHandler*, const wxString& title, const wxString& text) override
    {
        m_Records->push_back({"question", title.utf8_string(), text.utf8_string(), EIcon::Information});
        return *m_Answer;
    }
    void ShowNewVersion(wxEvtHandler*, const CClientCore&, const wxString& updateType, const wxString& text) override
    {
        m_Records->push_back({"new version", updateType.utf8_string(), text.utf8_string(), EIcon::Information});
    }
    void ShowTimedMessage(wxEvtHandler*, const wxString& text, const wxString& title, int seconds) override
    {
        m_Records->push_back({"timed", title.utf8_string(), text.utf8_string() + " /" + std::to_string(seconds),
                              EIcon::Information});
    }

private:
    std::vector<CPromptRecord>* m_Records;
    const bool* m_Answer;
};

// The status window of a session: records what the session tells it.
class CStatusRecorder : public wxEvtHandler
{
public:
    struct Seen
    {
        wxEventType Type;
        int Value;
        std::string Text;
    };

    CStatusRecorder()
    {
        for (wxEventType type : {(wxEventType)EVT_STATUS_TEXT, (wxEventType)EVT_CONNECT_FAILED,
                                 (wxEventType)EVT_LOGGED_IN, (wxEventType)EVT_CONNECT_GAVE_UP,
                                 (wxEventType)EVT_DETACHED, (wxEventType)EVT_SESSION_LOGGED_OFF,
                                 (wxEventType)EVT_AWAY_SET, (wxEventType)wxEVT_MENU})
            Bind(wxEventTypeTag<wxCommandEvent>(type), [this](wxCommandEvent& event) {
                m_Seen.push_back({event.GetEventType(), event.GetInt(), event.GetString().utf8_string()});
            });
    }

    int Count(wxEventType type) const
    {
        int count = 0;
        for (const Seen& seen : m_Seen)
            count += seen.Type == type;
        return count;
    }
    const Seen* Last(wxEventType type) const
    {
        for (auto it = m_Seen.rbegin(); it != m_Seen.rend(); ++it)
            if (it->Type == type)
                return &*it;
        return nullptr;
    }
    std::vector<std::string> Texts() const
    {
        std::vector<std::string> texts;
        for (const Seen& seen : m_Seen)
            if (seen.Type == EVT_STATUS_TEXT)
                texts.push_back(seen.Text);
        return texts;
    }
    bool HasText(const std::string& text) const
    {
        for (const std::string& seen : Texts())
            if (seen == text)
                return true;
        return false;
    }
    // The login ended one way or the other.
    bool Ended() const { return Count(EVT_LOGGED_IN) + Count(EVT_CONNECT_FAILED) + Count(EVT_CONNECT_GAVE_UP) > 0; }

    std::vector<Seen> m_Seen;
};

// A status window that stands in for an account's main window, which knows its session and asks
// it for things (SessionFixture::MakeSession tells it the session).
class CSessionWindow : public CStatusRecorder
{
public:
    CServerSession* m_Session = nullptr;
};

// A reply that is only a 32-bit status, as the server writes it.
inline std::vector<std::uint8_t> StatusReply(std::int32_t status)
{
    std::vector<std::uint8_t> bytes(4, 0);
    TestSupport::CTestServer::PutInt32(bytes, 0, status);
    return bytes;
}

class SessionFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_Server.Start());
        SetLoginServerPortOverride(m_Server.GetPort());
        SetSessionPrompts(std::make_unique<CRecordingPrompts>(&m_Prompts, &m_Answer));
        m_Environment.m_Config = &m_Config;
        m_Environment.m_LoginServerKey = m_Server.GetPublicKeyHex();
        m_Environment.m_Resolve = [](const std::string&, wxIPV4address& address) {
            return address.Hostname("127.0.0.1");
        };
        m_Server.AddUser({"Alice", "wonderland", 101, {}});
        m_Server.AddUser({"bob", "builder", 202, {}});
    }

    void TearDown() override
    {
        for (CServerSession* session : m_Sessions) {
            CClientCore* account = session->GetClientCore();
            if (FindSession(account) == session)
                UnregisterSession(account);
            else
                delete session;
        }
        m_Sessions.clear();
        TestSupport::PumpFor(std::chrono::milliseconds(10));
        EXPECT_EQ(CountOpenRequests(), 0);
        EXPECT_EQ(CountSessions(), 0);
        CServerRequest::SetDefaultTimeout(CServerRequest::DefaultTimeout);
        SetLoginServerPortOverride(0);
        SetSessionPrompts(nullptr);
        GetSessionServices() = CSessionServices();
    }

    CServerSession* MakeSession(const std::string& user, const std::string& password, CStatusRecorder& status,
                                bool invisible = false, std::int32_t network = 0)
    {
        CLoginParameters parameters;
        parameters.m_Username = user;
        parameters.m_Password = password;
        parameters.m_Invisible = invisible;
        parameters.m_ServerHost = "login.test";
        parameters.m_Network = network;
        auto* session = new CServerSession(parameters, &status, m_Environment);
        // Heartbeats and the idle check stay far away unless a test brings them closer.
        session->SetTimeScale(1.0);
        m_Sessions.push_back(session);
        return session;
    }

    // Alice, logged in detached ("login.test", at most `maxAttempts` attempts to reconnect) with the
    // given name service, registered as the login window registers a detached login (user id 101).
    CServerSession* MakeDetachedSession(CStatusRecorder& status, const CClientCoreEnvironment& environment,
                                        std::int32_t maxAttempts = 10)
    {
        CLoginParameters parameters;
        parameters.m_Username = "Alice";
        parameters.m_Password = "wonderland";
        parameters.m_Detached = true;
        parameters.m_ServerHost = "login.test";
        parameters.m_MaxAttempts = maxAttempts;
        auto* session = new CServerSession(parameters, &status, environment);
        m_Sessions.push_back(session);
        session->GetClientCore()->SetUserId(101);
        RegisterSession(session->GetClientCore(), session);
        return session;
    }

    // A session reporting to a window that knows it.
    CServerSession* MakeSession(const std::string& user, const std::string& password, CSessionWindow& window)
    {
        window.m_Session = MakeSession(user, password, static_cast<CStatusRecorder&>(window));
        return window.m_Session;
    }

    // Starts the login and runs the event loop until it ended.
    bool Login(CServerSession* session, CStatusRecorder& status)
    {
        session->AddPendingEvent(wxCommandEvent(EVT_SESSION_CONNECT));
        return TestSupport::PumpUntil([&] { return status.Ended(); });
    }

    // Removes a session the test already deleted (or handed over).
    void Forget(CServerSession* session)
    {
        m_Sessions.erase(std::remove(m_Sessions.begin(), m_Sessions.end(), session), m_Sessions.end());
    }

    const CPromptRecord* FindPrompt(const std::string& kind) const
    {
        for (const CPromptRecord& record : m_Prompts)
            if (record.Kind == kind)
                return &record;
        return nullptr;
    }
    int CountPrompts(const std::string& kind) const
    {
        int count = 0;
        for (const CPromptRecord& record : m_Prompts)
            count += record.Kind == kind;
        return count;
    }

    TestSupport::CTestServer m_Server;
    wxMemoryConfig m_Config;
    CClientCoreEnvironment m_Environment;
    std::vector<CPromptRecord> m_Prompts;
    bool m_Answer = true;
    std::vector<CServerSession*> m_Sessions;
};
