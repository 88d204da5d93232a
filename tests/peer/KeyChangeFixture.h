#pragma once
// Two clients with identity keys over real direct connections (the fixture of the peer tests), each
// with a key store of its own, the key windows installed, and counts of the key notices each
// account handled, so that a test knows when a connection's key exchange is over.
#include "KeyWindowFixture.h"

#include "core/KeyFiles.h"
#include "core/PersistentFrame.h"
#include "peer/IdentityKeyExchange.h"
#include "session/AccountServicesBinding.h"
#include "session/DispatchHandlers.h"
#include "tests/peer/DirectConnectionFixture.h"

#include <wx/toplevel.h>

#include <map>

struct CIdentityPair
{
    std::string Public;
    std::string Private;
};

inline CIdentityPair MakePair()
{
    CIdentityPair pair;
    EXPECT_TRUE(CCryptoKeys::GenerateIdentityKeyPair(1024, pair.Private, pair.Public));
    return pair;
}

inline const char* const kKeyWindowNames[] = {"_IncorrectKey", "_MissingKey", "_ReceivedKey"};

class KeyChangeFixture : public DirectConnectionFixture
{
protected:
    void SetUp() override
    {
        DirectConnectionFixture::SetUp();
        if (HasFatalFailure())
            return;
        char pattern[] = "/tmp/talvera-keychange-XXXXXX";
        const char* made = ::mkdtemp(pattern);
        ASSERT_NE(made, nullptr);
        m_Root = made;
        m_StoreA = m_Root + "/alice-keys";
        m_StoreB = m_Root + "/bob-keys";
        ASSERT_TRUE(wxFileName::Mkdir(wxString::FromUTF8(m_StoreA)));
        ASSERT_TRUE(wxFileName::Mkdir(wxString::FromUTF8(m_StoreB)));
        // No "Keys" folder beside the program: only the stores set here are used.
        m_Context.m_ProgramFolder = wxString::FromUTF8(m_Root);

        m_SavedAccountServices = GetAccountServices();
        m_Installed = true;
        m_SavedHandlers = GetDispatchHandlers();
        m_SavedDialogs = GetKeyWindowDialogs();
        m_SavedBoxes = SetErrorMessageHandler([this](wxWindow*, const wxString& caption, const wxString&) {
            m_Boxes.push_back(caption.utf8_string());
        });
        InstallAccountServices();
        InstallKeyWindowHandlers();
        // Every key notice reads the alert settings first: counting those tells when a notice
        // has been handled (and any window it opens exists).
        CDispatchHandlers& handlers = GetDispatchHandlers();
        handlers.m_GetKeyAlertSettings = [this, read = handlers.m_GetKeyAlertSettings](CClientCore& account) {
            ++m_Notices[account.GetUserId()];
            return read(account);
        };
        // Nothing in this story asks a question or opens a chooser.
        GetKeyWindowDialogs().m_AskYesNo = [](wxWindow*, const wxString& caption, const wxString&) {
            ADD_FAILURE() << "unexpected question " << caption;
            return false;
        };
        GetKeyWindowDialogs().m_ChooseFolder = [](wxWindow*, const wxString& title) {
            ADD_FAILURE() << "unexpected chooser " << title;
            return wxString();
        };
        GetDirectConnectionServices().m_IdentityExchange = std::make_shared<CIdentityKeyExchangeService>();
    }

    void TearDown() override
    {
        for (wxWindow* window : wxTopLevelWindows)
            for (const char* name : kKeyWindowNames)
                if (window->GetName() == name && !window->IsBeingDeleted())
                    window->Destroy();
        wxTheApp->ProcessIdle();
        DirectConnectionFixture::TearDown();
        if (m_Installed) {
            GetAccountServices() = m_SavedAccountServices;
            GetDispatchHandlers() = m_SavedHandlers;
            GetKeyWindowDialogs() = m_SavedDialogs;
            SetErrorMessageHandler(m_SavedBoxes);
        }
        if (!m_Root.empty())
            wxFileName::Rmdir(wxString::FromUTF8(m_Root), wxPATH_RMDIR_RECURSIVE);
    }

    // The account's encryption group (plugged in here when the account has none yet) on its own
    // key store, holding the identity pair.
    CEncryptionPreferences& GiveIdentity(CClientCore& account, const CIdentityPair& pair, const std::string& store)
    {
        if (!GetEncryptionPreferences(account.GetPreferences()))
            account.GetPreferences().SetEncryptionGroup(std::make_unique<CEncryptionPreferences>(
                m_Context, account.GetCryptoKeys(), [&account] { return account.GetMaxKeyBits(); }));
        CEncryptionPreferences& encryption = *GetEncryptionPreferences(account.GetPreferences());
        encryption.SetPublicKeyStore(wxString::FromUTF8(store));
        encryption.SetKeyPair(pair.Public, pair.Private);
        EXPECT_TRUE(account.GetCryptoKeys().HasIdentityKeys());
        return encryption;
    }

    // Open key windows (not being destroyed), by name.
    static std::vector<wxWindow*> KeyWindows(const char* name = nullptr)
    {
        std::vector<wxWindow*> found;
        for (wxWindow* window : wxTopLevelWindows)
            for (const char* known : kKeyWindowNames)
                if (window->GetName() == known && (!name || window->GetName() == name) && !window->IsBeingDeleted())
                    found.push_back(window);
        return found;
    }

    // Sends one message from `from` to `to` and waits until it arrived.
    void Exchange(CClientCore& from, std::int32_t to, const std::string& text)
    {
        const std::size_t before = MessagesFor(to).size();
        Send(from, to, text, std::to_string(++m_Number));
        ASSERT_TRUE(WaitForMessages(to, before + 1));
        EXPECT_EQ(MessagesFor(to).back().Text, text);
    }

    // The same over a new connection: also waits until both accounts handled the key notice of
    // that connection, so that any window it opens exists.
    void ConnectAndExchange(CClientCore& from, std::int32_t to, const std::string& text)
    {
        const int noticesA = m_Notices[kAliceId];
        const int noticesB = m_Notices[kBobId];
        Exchange(from, to, text);
        ASSERT_TRUE(
            TestSupport::PumpUntil([&] { return m_Notices[kAliceId] > noticesA && m_Notices[kBobId] > noticesB; }))
            << "key notices not handled";
    }

    // Ends the connection from Alice's side and waits until bob's end noticed.
    void Disconnect()
    {
        CDirectConnection* atBob = ConnectionOf(Bob(), kAliceId);
        ASSERT_NE(atBob, nullptr);
        DropPeerConnection(&Alice(), Alice().GetContactList().FindContact(kBobId).get());
        ASSERT_TRUE(TestSupport::PumpUntil([&] { return !atBob->IsConnected(); }));
    }

    void ExpectConnectedWith(std::int32_t aliceStatus, std::int32_t bobStatus)
    {
        CDirectConnection* atAlice = ConnectionOf(Alice(), kBobId);
        CDirectConnection* atBob = ConnectionOf(Bob(), kAliceId);
        ASSERT_NE(atAlice, nullptr);
        ASSERT_NE(atBob, nullptr);
        ASSERT_TRUE(TestSupport::PumpUntil([&] { return atAlice->IsConnected() && atBob->IsConnected(); }));
        EXPECT_EQ(atAlice->GetPeerKeyStatus(), aliceStatus);
        EXPECT_EQ(atBob->GetPeerKeyStatus(), bobStatus);
        EXPECT_TRUE(atAlice->IsPeerKeyVerified());
        EXPECT_TRUE(atBob->IsPeerKeyVerified());
    }

    std::string m_Root;
    std::string m_StoreA;
    std::string m_StoreB;
    CPreferenceContext m_Context;
    std::map<std::int32_t, int> m_Notices;
    std::vector<std::string> m_Boxes;
    int m_Number = 0;

private:
    bool m_Installed = false;
    CAccountServices m_SavedAccountServices;
    CDispatchHandlers m_SavedHandlers;
    CKeyWindowDialogs m_SavedDialogs;
    CErrorMessageHandler m_SavedBoxes;
};
