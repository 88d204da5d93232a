#pragma once
// What the session fuzz targets share: the wx run-time, prompts that answer at once, an
// account with its session whose server requests are replayed (CServerRequest::SetReplayMode:
// nothing touches the network), and a player that feeds a script to the open requests.
//
// Script: chunks of [control byte][length byte][length bytes]; a length of 0 takes the rest of
// the script. Control bits 0-1: 0 or 1 the bytes arrive, 2 the connection stands, 3 the request
// is lost (the server closed, or the time-out); bits 2-7 pick the open request, oldest first,
// modulo their number. Queued events run after every chunk.
#include "session/ClientCore.h"
#include "session/ServerRequest.h"
#include "session/ServerSession.h"
#include "session/SessionEvents.h"
#include "session/SessionPrompts.h"
#include "session/SessionServices.h"
#include "tests/fuzz/FuzzGui.h"
#include "tests/fuzz/FuzzSessionKey.h"

#include <cryptopp/hex.h>
#include <cryptopp/osrng.h>
#include <cryptopp/rsa.h>

#include <wx/app.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/memconf.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

namespace SessionReplay {

constexpr std::int32_t kOwnId = 100;
constexpr std::int32_t kCarol = 3;
constexpr std::int32_t kBob = 202;
constexpr std::int32_t kTom = 303; // temporary contact

class CAnsweringPrompts : public CSessionPrompts
{
public:
    explicit CAnsweringPrompts(bool yes) : m_Yes(yes) {}
    void ShowMessage(wxEvtHandler*, const wxString&, const wxString&, EIcon) override {}
    bool AskYesNo(wxEvtHandler*, const wxString&, const wxString&) override { return m_Yes; }
    void ShowNewVersion(wxEvtHandler*, const CClientCore&, const wxString&, const wxString&) override {}
    void ShowTimedMessage(wxEvtHandler*, const wxString&, const wxString&, int) override {}

private:
    bool m_Yes;
};

// A 512-bit login server key, hex of its DER form, made once: the client only enciphers with it.
inline const std::string& LoginServerKey()
{
    static const std::string key = [] {
        CryptoPP::AutoSeededRandomPool random;
        CryptoPP::RSA::PrivateKey secret;
        secret.GenerateRandomWithKeySize(random, 512);
        std::string hex;
        CryptoPP::HexEncoder encoder(new CryptoPP::StringSink(hex));
        CryptoPP::RSA::PublicKey(secret).DEREncode(encoder);
        encoder.MessageEnd();
        return hex;
    }();
    return key;
}

// The account data reads the desktop's fonts, so the run-time is the GUI one: under Xvfb.
inline void Initialise()
{
    StartFuzzGui();
    CServerRequest::SetReplayMode(true);
}

// Queued events, and the deletion of closed requests.
inline void RunQueued()
{
    wxTheApp->ProcessPendingEvents();
    wxTheApp->ProcessIdle();
}

// Hands each chunk of a script (its control byte and its bytes) to `take` until the script ends
// or `take` returns false.
inline void ForEachChunk(const std::uint8_t* data, std::size_t size,
                         const std::function<bool(std::uint8_t control, const std::uint8_t* bytes, std::size_t length)>& take)
{
    std::size_t at = 0;
    while (at + 2 <= size) {
        const std::uint8_t control = data[at];
        std::size_t length = data[at + 1];
        at += 2;
        if (length == 0 || length > size - at)
            length = size - at;
        if (!take(control, data + at, length))
            return;
        at += length;
    }
}

class CSessionBench
{
public:
    // Logged in: user id 100 with a few contacts and the fixed session key, the session
    // registered. Otherwise an account that has not logged in yet.
    CSessionBench(bool loggedIn, bool answerYes)
    {
        Initialise();
        SetSessionPrompts(std::make_unique<CAnsweringPrompts>(answerYes));
        m_Environment.m_Config = &m_Config;
        m_Environment.m_Resolve = [](const std::string&, wxIPV4address& address) {
            return address.Hostname("127.0.0.1");
        };
        m_Environment.m_LoginServerKey = LoginServerKey();
        auto account = std::make_unique<CClientCore>("alice", "secret", false, false, "login.test", 0, true, 10, 120,
                                                     m_Environment);
        m_Account = account.get();
        m_Session = new CServerSession(std::move(account), &m_Status);
        if (!loggedIn)
            return;
        m_Account->SetUserId(kOwnId);
        m_Account->GetCryptoKeys().SetSessionKey(std::string(kFuzzSessionKey));
        CContactList& list = m_Account->GetContactList();
        list.AddContact("carol", kCarol, "Friends", "Carol", false, 'D', 0, false, 'D', 'D', -1, 0);
        list.AddContact("bob", kBob, "Friends", "Bobby", false, 'B', 0, false, 'D', 'D', -1, 0);
        list.AddContact("tom", kTom, "", "Tom", true, 0, 0, false, 'D', 'D', -1, 0);
        RegisterSession(m_Account, m_Session);
    }

    ~CSessionBench()
    {
        // Every request still open ends as if the server had gone; what that starts ends too.
        for (int round = 0; round < 50 && !ListOpenRequests().empty(); ++round) {
            for (CServerRequest* request : ListOpenRequests())
                request->ReplayLost();
            RunQueued();
        }
        if (FindSession(m_Account) == m_Session)
            UnregisterSession(m_Account);
        else
            delete m_Session;
        RunQueued();
        SetSessionPrompts(nullptr);
        GetSessionServices() = CSessionServices();
    }

    CSessionBench(const CSessionBench&) = delete;
    CSessionBench& operator=(const CSessionBench&) = delete;

    CServerSession& Session() { return *m_Session; }
    CClientCore& Account() { return *m_Account; }

    void Send(wxEventType type, int value = 0)
    {
        wxCommandEvent event(type);
        event.SetInt(value);
        m_Session->ProcessEvent(event);
        RunQueued();
    }

    // `check` runs after every chunk.
    void Play(const std::uint8_t* data, std::size_t size, const std::function<void()>& check = nullptr)
    {
        ForEachChunk(data, size, [&](std::uint8_t control, const std::uint8_t* bytes, std::size_t length) {
            const std::vector<CServerRequest*> open = ListOpenRequests();
            if (open.empty())
                return false;
            CServerRequest* request = open[(control >> 2) % open.size()];
            switch (control & 3) {
            case 2:
                request->ReplayConnection();
                break;
            case 3:
                request->ReplayLost();
                break;
            default:
                request->ReplayInput(bytes, length);
                break;
            }
            RunQueued();
            if (check)
                check();
            return true;
        });
    }

private:
    wxMemoryConfig m_Config;
    CClientCoreEnvironment m_Environment;
    wxEvtHandler m_Status;
    CClientCore* m_Account = nullptr;
    CServerSession* m_Session = nullptr;
};

} // namespace SessionReplay
